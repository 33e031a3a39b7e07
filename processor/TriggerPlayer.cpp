#include "processor/TriggerPlayer.h"

#include "processor/engine/EngineDebugLog.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

int packTriggerNoteId (int k, int slot, int id) noexcept
{
    // Without the modulo, k * 8 << 20 leaves 32 bits once k reaches 256 (two minutes of a
    // one-beat loop).
    const auto pass = (std::uint32_t) (k < 0 ? 0 : k) % 256u;
    const auto group = (pass * 8u + ((std::uint32_t) slot & 7u)) << 20;
    return (int) (group | ((std::uint32_t) id & 0xFFFFFu));
}

TriggerMergedNotes::TriggerMergedNotes ()
{
    reserve ();
}

void TriggerMergedNotes::reserve ()
{
    if ((int) notes.size () < capacity)
        notes.resize ((size_t) capacity);
    count = 0;
}

NoteData* TriggerMergedNotes::next () noexcept
{
    if (count >= (int) notes.size ())
    {
        ++dropped;
        return nullptr;
    }
    return &notes[(size_t) count];
}

bool TriggerMergedNotes::emit (const NoteContext& c, int k, double b, double passStart, double passEnd) noexcept
{
    if (c.note == nullptr)
        return false;
    const auto& source = *c.note;
    const double L = c.regionLength;
    if (b >= c.noteEnd || c.noteStart >= L)
        return false;
    const int pitch = std::clamp (source.nn, 0, 127);
    const bool held = c.tieMode && c.heldAcrossEnd != nullptr && (*c.heldAcrossEnd)[(size_t) pitch];
    if (c.tieMode && k >= 1 && b + 1e-6 >= c.noteStart && held)
        return false; // still sounding from the pass before

    const double start = std::max (c.noteStart - b, 0.0) + passStart;
    const double virtualStart = start - (std::max (b - c.noteStart, 0.0) + c.headClip);
    double gateEnd = passEnd, end = std::min (passEnd, virtualStart + source.len);
    const double tieEnd = c.tieMode && c.tieEnd != nullptr ? (*c.tieEnd)[(size_t) pitch] : -1.0;
    if (c.tieMode && c.noteStart < L - 1e-6 && L - 1e-6 <= c.noteEnd && tieEnd >= 0.0)
    {
        gateEnd = end = tieEnd >= L - 1e-6 ? 1e9 : std::min (tieEnd - c.loopBack, c.loopPeriod) + passEnd;
    }
    if (end <= c.blockStart)
        return false;
    const double appearAt = std::max (c.slotStart, start);
    if (appearAt >= c.blockEnd)
        return false;

    auto* copy = next ();
    if (copy == nullptr)
        return false;
    *copy = source; // assigns into storage kept from earlier blocks
    copy->start = appearAt;
    copy->curveOriginBeat = virtualStart;
    copy->cutEndBeat = gateEnd;
    copy->id = packTriggerNoteId (k, c.slot, source.id);
    auto& log = engineDebugLogStream ();
    if (log.isEnabled ())
        log.writeFormatted ("  TRIG emit slot=%d k=%d note=%d appearAt=%.4f gateEnd=%.4f id=%d", c.slot, k, pitch,
                            appearAt, passEnd, copy->id);
    ++count;
    return true;
}

bool TriggerMergedNotes::appendPlaced (const NoteData& note, double start, int slot) noexcept
{
    auto* copy = next ();
    if (copy == nullptr)
        return false;
    *copy = note;
    copy->start = start;
    copy->id = packTriggerNoteId (0, slot, note.id);
    ++count;
    return true;
}

} // namespace quirkstave
