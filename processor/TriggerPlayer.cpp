/*
 * Turns keys in the host MIDI into playback of song regions that begin at a cue's beat. keyPass
 * matches keys to cues, takes the messages it uses out of the stream and stores controller values.
 * In poly mode a key claims a slot, and buildWindows places copies of the notes pass by pass on
 * the transport's timeline. Otherwise the transport itself jumps to the cue, and
 * advanceOwnTransport and monoLoop keep it inside the region. applyRoutes turns the stored values
 * into modulation, so it needs the state that keyPass left for the block.
 */
#include "processor/TriggerPlayer.h"
#include "processor/MidiInputRecord.h"

#include "engine/EngineDebugLog.h"
#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Packs pass, slot and note id into one int: 20 bits of id, 3 of slot and 8 of pass. Pass 2, slot
// 3 and id 5 give (2 * 8 + 3) << 20 plus 5, which is 19922949. The largest result is 2147483647,
// so an id is never negative, and passes 256 apart share their ids.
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

// Grows the storage but never shrinks it, then empties the list. After this, next only hands out
// entries that exist, so adding a note does not resize the vector.
void TriggerMergedNotes::reserve ()
{
    if ((int) notes.size () < capacity)
        notes.resize ((size_t) capacity);
    count = 0;
}

// Returns the entry at count without claiming it: the caller fills it and then raises count. A
// full list counts the note in dropped and returns null, which both callers answer with false.
NoteData* TriggerMergedNotes::next () noexcept
{
    if (count >= (int) notes.size ())
    {
        ++dropped;
        return nullptr;
    }
    return &notes[(size_t) count];
}

// Places one note of a region for pass k and returns whether it was added. Note times are relative
// to the region; b is the region beat at which this pass begins, while passStart, passEnd and the
// block limits are transport beats. The rejections come before next, so a note outside the block
// takes no storage.
bool TriggerMergedNotes::emitTriggerCue (const NoteContext& c, int k, double b, double passStart,
                                         double passEnd) noexcept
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

    // A note already under way at b starts with the pass, and virtualStart keeps the place where
    // it would have begun uncut. For a note from 1 to 3 with b = 2, passStart = 10 and no head
    // clip, start is 10 and virtualStart is 9. Its end is then 9 + 2 = 11, not 12.
    const double start = std::max (c.noteStart - b, 0.0) + passStart;
    const double virtualStart = start - (std::max (b - c.noteStart, 0.0) + c.headClip);
    // In tie mode a note held across the region's end is gated by the note that sounds at the
    // loop-back point; otherwise it ends with itself or the pass, whichever comes first.
    double end = std::min (passEnd, virtualStart + source.len);
    const double tieEnd = c.tieMode && c.tieEnd != nullptr ? (*c.tieEnd)[(size_t) pitch] : -1.0;
    // 1e9 stands for an open end: the note at the loop-back point itself reaches the region's end,
    // so the pitch sounds through each pass. A shorter one ends in the next pass: with loopBack 0,
    // tieEnd 1 and passEnd 14 the gate closes at 15.
    if (c.tieMode && c.noteStart < L - 1e-6 && L - 1e-6 <= c.noteEnd && tieEnd >= 0.0)
        end = tieEnd >= L - 1e-6 ? 1e9 : std::min (tieEnd - c.loopBack, c.loopPeriod) + passEnd;
    if (end <= c.blockStart)
        return false;
    // A key pressed part-way into the region has slotStart later than the pass start, so a note
    // already under way appears at the key press and not before it.
    const double appearAt = std::max (c.slotStart, start);
    if (appearAt >= c.blockEnd)
        return false;

    auto* copy = next ();
    if (copy == nullptr)
        return false;
    *copy = source; // assigns into storage kept from earlier blocks
    copy->start = appearAt;
    copy->curveOriginBeat = virtualStart;
    // A cut at the pass end would hold every note to the end of the region.
    copy->cutEndBeat = end;
    copy->id = packTriggerNoteId (k, c.slot, source.id);
    auto& log = engineDebugLogStream ();
    if (log.isEnabled ())
        log.writeFormatted ("  TRIG emit slot=%d k=%d note=%d appearAt=%.4f gateEnd=%.4f id=%d", c.slot, k, pitch,
                            appearAt, passEnd, copy->id);
    ++count;
    return true;
}

// Adds a note at a given start without any looping, as pass 0 of the slot. Everything except start
// and id stays as in the source note.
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

//==============================================================================
namespace quirkstave
{

namespace
{
constexpr std::uint8_t noSlot = 255;

bool isChannelSixteen (const juce::uint8* d) noexcept
{
    return (d[0] & 0x0f) == 15;
}

// Gives the sync grid in quarter-note beats for the settings that depend on the bar: setting 3
// with 3 beats per bar gives 6. Zero means no grid, and phaseFor then starts the region at its
// beginning.
double syncPeriod (int sync, double beatsPerBar) noexcept
{
    switch (sync)
    {
        case 1:
            return 2.0;
        case 2:
            return beatsPerBar;
        case 3:
            return 2.0 * beatsPerBar;
        case 4:
            return 4.0 * beatsPerBar;
        case 5:
            return 8.0 * beatsPerBar;
        case 6:
            return 16.0 * beatsPerBar;
        case 7:
            return 32.0 * beatsPerBar;
        default:
            return 0.0;
    }
}

double endOfNote (const NoteData& n) noexcept
{
    return playednotes::endOf (n);
}
} // namespace

// Maps e, the beats elapsed since the region began, to a beat of the song. The first pass runs the
// full length, later ones only from loopBack to the end. With offset 8, length 4 and loopBack 1, e
// = 5 gives 1 + 8 + fmod (1, 3) = 10. A length near zero never wraps, and a loopBack at or past
// the end loops the whole region.
double wrapLoopBeat (double e, double offset, double length, double loopBack) noexcept
{
    if (length <= 1e-6 || e < length)
        return e + offset;
    if (length - loopBack > 1e-6)
        return loopBack + offset + std::fmod (e - length, length - loopBack);
    return offset + std::fmod (e - length, length);
}

TriggerPlayer::TriggerPlayer () noexcept
{
    noteToSlot.fill (noSlot);
    noteToCue.fill (-1);
    tieEnd.fill (-1.0);
}

// Finds the region's length in the order end beat, loop length, notes; loopLengthFirst puts the
// loop length ahead of the end beat. The mono methods pass true and the poly slots false, so a cue
// that has both can differ in length between the modes.
double TriggerPlayer::regionLength (const PublishedTriggerCues::Entry& cue, NoteView notes, double beatsPerBar,
                                    bool loopLengthFirst) noexcept
{
    if (loopLengthFirst && cue.loopDur > 0.0)
        return cue.loopDur;
    if (cue.endBeat > cue.beat)
        return cue.endBeat - cue.beat;
    if (cue.loopDur > 0.0)
        return cue.loopDur;
    const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
    double latest = cue.beat + bar;
    for (std::size_t i = 0; i < notes.size (); ++i)
    {
        const auto& n = notes[i];
        const double end = endOfNote (n);
        // Without a set length the region lasts at least one bar and reaches the last end among
        // notes that start within 64 beats of the cue. The result is rounded up to whole bars: a
        // cue at 4 with a last end at 13 and 4-beat bars gives 12.
        if (end > cue.beat && n.start < cue.beat + 64.0)
            latest = std::max (latest, end);
    }
    latest = std::min (latest, cue.beat + 64.0);
    // The small subtraction keeps a length that is a whole number of bars, give or take rounding,
    // from gaining another bar. Rounding follows the 64-beat limit, so 3-beat bars can yield 66.
    return std::ceil ((latest - cue.beat) / bar - 1e-9) * bar;
}

// Returns the index of the cue that the key fires and copies its entry, or returns -1 and leaves
// entry alone. Without cues the key acts as cue 0 with default settings, provided triggerNote is
// -1 or equals it.
int TriggerPlayer::matchCue (const Block& block, int key, PublishedTriggerCues::Entry& entry) const noexcept
{
    if (block.cues == nullptr || block.cues->count == 0)
    {
        if (block.triggerNote != -1 && block.triggerNote != key)
            return -1;
        entry = PublishedTriggerCues::Entry{};
        return 0;
    }
    const auto& c = *block.cues;
    for (int i = 0; i < c.count; ++i)
    {
        const auto& e = c.entries[(size_t) i];
        // The first match in list order wins, so an earlier cue with allOctaves beats a later one
        // with the exact key. The double modulo brings a negative note into 0 to 11: -1 becomes
        // 11, as -1 % 12 is -1 in C++.
        if (e.enabled && ! e.anyKey && (e.note == key || (e.allOctaves && ((e.note % 12) + 12) % 12 == key % 12)))
        {
            entry = e;
            return i;
        }
    }
    // Cues for any key come in a second pass, so they fire only when no specific cue took the key,
    // wherever they stand in the list.
    for (int i = 0; i < c.count; ++i)
        if (c.entries[(size_t) i].enabled && c.entries[(size_t) i].anyKey)
        {
            entry = c.entries[(size_t) i];
            return i;
        }
    return -1;
}

// Returns how many beats into the region the key enters. Keys on channel 14 take the value stored
// for them in notePhase; other keys follow the cue's grid, measured on the host's position if it
// plays and on the own transport otherwise. With neither running the region starts at its
// beginning.
double TriggerPlayer::phaseFor (const Block& block, const PublishedTriggerCues::Entry& cue, int channel, int key,
                                const Transport& transport) const noexcept
{
    if (channel == 14)
        return std::max (0.0, notePhase[(size_t) key]);
    const double period = syncPeriod (cue.sync, block.beatsPerBar);
    if (period <= 0.0)
        return 0.0;
    double reference;
    if (block.hostPlaying && block.hostHasPosition)
        reference = std::max (0.0, block.hostPosition);
    else if (transport.isPlaying ())
        reference = std::max (0.0, transport.position ());
    else
        return 0.0;
    const double phase = std::fmod (reference, period);
    // A key up to a tenth of a beat early counts as on the grid. With period 4, a reference of
    // 7.95 gives phase 3.95 and returns 0, while 5 returns 1.
    return period - phase < 0.1 ? 0.0 : phase;
}

// Copies a slot into its atomic view. active is stored last with release order, so a reader that
// loads it as true with acquire order also sees the fields stored before it.
void TriggerPlayer::publishView (int i, int colour) noexcept
{
    const auto& s = slots[(size_t) i];
    auto& v = views[(size_t) i];
    v.origin.store (s.origin, std::memory_order_relaxed);
    v.cueBeat.store (s.cueBeat, std::memory_order_relaxed);
    v.length.store (s.length, std::memory_order_relaxed);
    v.loopBack.store (s.loopBack, std::memory_order_relaxed);
    v.cue.store (s.cue, std::memory_order_relaxed);
    v.colour.store (colour, std::memory_order_relaxed);
    v.active.store (true, std::memory_order_release);
}

void TriggerPlayer::clearView (int i) noexcept
{
    auto& v = views[(size_t) i];
    // Cleared before the fields, the reverse of publishView, so the view is marked inactive first.
    v.active.store (false, std::memory_order_release);
    v.origin.store (0.0, std::memory_order_relaxed);
    v.cueBeat.store (0.0, std::memory_order_relaxed);
    v.length.store (0.0, std::memory_order_relaxed);
    v.loopBack.store (0.0, std::memory_order_relaxed);
    v.cue.store (-1, std::memory_order_relaxed);
    v.colour.store (0, std::memory_order_relaxed);
}

// Tells whether an enabled route listens to this kind of message, which decides whether keyPass
// keeps it from the stream. Controller 74 counts as source 3 and is also found through a source 5
// route set to 74; the controller argument matters for source 5 only.
bool TriggerPlayer::routeWithSource (const Block& block, int source, int controller) const noexcept
{
    if (block.routes == nullptr)
        return false;
    for (const auto& r : block.routes->routes)
    {
        if (! r.enabled)
            continue;
        if (source == 5 && r.source == 5 && r.sourceCC == controller)
            return true;
        if (source == 3 && (r.source == 3 || (r.source == 5 && r.sourceCC == 74)))
            return true;
        if (source != 3 && source != 5 && r.source == source)
            return true;
    }
    return false;
}

// Handles the block's messages in order and leaves in hostMidi only those not consumed, with their
// sample positions. passThrough is the scratch buffer for the rest and is empty again on return.
void TriggerPlayer::keyPass (juce::MidiBuffer& hostMidi, juce::MidiBuffer& passThrough, const Block& block,
                             Transport& transport, MidiEngine& engine, juce::MidiBuffer& engineOut) noexcept
{
    // Together with firedNow this notices a last release even when the key went down and up within
    // one block, where the held count is zero at both ends.
    const bool heldAtStart = heldKeys > 0;
    bool firedNow = false;
    const bool noCues = block.cues == nullptr || block.cues->count == 0;
    passThrough.clear ();

    for (const auto m : hostMidi)
    {
        const auto* d = m.data;
        const int n = m.numBytes;
        // Empty messages, channel 16 and anything longer than three bytes, such as system
        // exclusive, go through untouched. The length test comes first because the channel test
        // reads the first byte.
        if (n < 1 || isChannelSixteen (d) || n > 3)
        {
            passThrough.addEvent (d, n, m.samplePosition);
            continue;
        }
        const int status = d[0] & 0xf0;
        const int channel = (d[0] & 0x0f) + 1;
        bool consumed = false;

        if (status == 0x90 && n >= 3 && d[2] > 0)
        {
            const int key = d[1] & 0x7f;
            PublishedTriggerCues::Entry entry;
            const int cue = matchCue (block, key, entry);
            if (cue >= 0)
            {
                const double phase = phaseFor (block, entry, channel, key, transport);
                if (block.poly)
                {
                    int free = -1;
                    for (int i = 0; i < numSlots && free < 0; ++i)
                        if (! slots[(size_t) i].active)
                            free = i;
                    if (free >= 0)
                    {
                        if (! transport.isPlaying ())
                        {
                            // Slots place their notes on the transport's timeline, so it has to
                            // run. It starts where it stands, since the slot's origin is set
                            // relative to that position.
                            transport.start (transport.position ());
                            startedByTrigger = true;
                        }
                        const double position = transport.position ();
                        auto& s = slots[(size_t) free];
                        s = Slot{};
                        s.active = true;
                        s.cue = cue;
                        // The origin lies back by the phase, so that the region is already phase
                        // beats in when the key goes down. Position 10 and phase 1.5 give origin
                        // 8.5, while start stays 10 and holds back earlier notes.
                        s.origin = position - phase;
                        s.start = position;
                        s.cueBeat = entry.beat;
                        s.length = regionLength (entry, block.notes, block.beatsPerBar, false);
                        // The cue stores its loop-back point as a song beat, the slot as a
                        // distance from the cue's beat. A point at or before the cue means looping
                        // from the start.
                        s.loopBack = entry.loopBack > entry.beat ? entry.loopBack - entry.beat : 0.0;
                        s.keyNote = key;
                        s.keyChannel = channel;
                        s.velocity = d[2];
                        // Tested before noteToCue is written, so a repeated note-on of a held key
                        // does not count twice and one release is enough.
                        if (noteToCue[(size_t) key] < 0)
                            ++heldKeys;
                        noteToSlot[(size_t) key] = (std::uint8_t) free;
                        noteToCue[(size_t) key] = cue;
                        currentCue = cue;
                        currentEntry = entry;
                        publishView (free, entry.colorIndex);
                    }
                }
                else
                {
                    // A second key of a cue that is already held joins it without restarting the
                    // transport; a key of another cue makes it jump.
                    bool sameCueHeld = false;
                    for (int k = 0; k < 128; ++k)
                        if (k != key && noteToCue[(size_t) k] == cue)
                            sameCueHeld = true;
                    if (noteToCue[(size_t) key] < 0)
                        ++heldKeys;
                    noteToCue[(size_t) key] = cue;
                    currentCue = cue;
                    currentEntry = entry;
                    if (! sameCueHeld)
                    {
                        // Without slots, the transport's position is itself the song position, so
                        // the jump goes to the cue's own beat plus the phase.
                        transport.start (entry.beat + phase);
                        startedByTrigger = true;
                    }
                }
                if (channel == 14 && block.songKeys)
                    songKeysHeld = true;
                lastTriggerChannel = channel;
                global.velocity = d[2];
                triggerHeld = true;
                firedNow = true;
                consumed = true;
            }
        }
        else if ((status == 0x80 && n >= 3) || (status == 0x90 && n >= 3 && d[2] == 0))
        {
            const int key = d[1] & 0x7f;
            const bool wasKey = noteToCue[(size_t) key] >= 0;
            if (wasKey)
            {
                noteToCue[(size_t) key] = -1;
                heldKeys = std::max (0, heldKeys - 1);
            }
            if (block.poly)
            {
                const auto s = noteToSlot[(size_t) key];
                if (s != noSlot && slots[(size_t) s].active)
                {
                    // The group is released at the message's sample position, before the slot is
                    // cleared for another key. The slot index names the group.
                    engine.releaseCueGroup (engineOut, m.samplePosition, s);
                    slots[(size_t) s] = Slot{};
                    clearView (s);
                    consumed = true;
                }
                noteToSlot[(size_t) key] = noSlot;
            }
            else if (wasKey)
            {
                consumed = true;
            }
            else if (noCues && (block.triggerNote == -1 || block.triggerNote == key))
            {
                // With no cue list, the release of a permitted key that is not recorded as held
                // clears the whole hold.
                noteToCue.fill (-1);
                heldKeys = 0;
                consumed = true;
            }
        }
        else
        {
            // Controllers of the trigger keys.
            const bool bend = status == 0xe0 && n >= 3;
            const bool pressure = status == 0xd0 && n >= 2;
            const bool controller = status == 0xb0 && n >= 3;
            const bool polyPressure = status == 0xa0 && n >= 3;
            // A bend joins two 7-bit bytes, low byte first: 0 and 64 give 8192, the centre. For
            // the other messages the value is the last byte, which is the second for channel
            // pressure and the third for controllers and key pressure.
            const int value = bend ? (d[1] & 0x7f) | ((d[2] & 0x7f) << 7) : (n >= 2 ? d[n - 1] & 0x7f : 0);
            const int number = controller ? d[1] & 0x7f : -1;

            int learned = 0, learnedController = 1; // the route source this message would be
            // Messages on the channel of the latest trigger key are stored in global even when no
            // route uses them, but are taken from the stream here only if one does.
            if (channel == lastTriggerChannel)
            {
                if (bend)
                {
                    global.bend = value;
                    consumed = routeWithSource (block, 1, -1);
                    learned = 1;
                }
                else if (pressure)
                {
                    global.pressure = value;
                    consumed = routeWithSource (block, 2, -1);
                    learned = 2;
                }
                else if (controller)
                {
                    global.controllers[(size_t) number] = value;
                    if (number == 74)
                        global.cc74 = value;
                    consumed = number == 74 ? routeWithSource (block, 3, 74) : routeWithSource (block, 5, number);
                    learned = number == 74 ? 3 : 5;
                    learnedController = number;
                }
            }
            // Channel 1 bends can serve as a source of their own, whichever channel the keys use.
            // This comes after the test above, so a channel 1 bend offered for learning is
            // reported as source 4 once such a route exists.
            if (bend && channel == 1 && routeWithSource (block, 4, -1))
            {
                global.channelOneBend = value;
                consumed = true;
                learned = 4;
                learnedController = 1;
            }
            if (learned != 0 && block.routeLearn != nullptr)
                block.routeLearn->offerLearnedSource (learned, learnedController);
            // Slots record by key channel, so keys on separate channels keep separate values. Key
            // pressure reaches only slots of its own key, and these messages are consumed whether
            // or not a route reads them.
            for (auto& s : slots)
            {
                if (! s.active || s.keyChannel != channel)
                    continue;
                if (bend)
                    s.bend = value, consumed = true;
                else if (pressure)
                    s.pressure = value, consumed = true;
                else if (polyPressure && (d[1] & 0x7f) == s.keyNote)
                    s.pressure = value, consumed = true;
                else if (controller && number == 74)
                    s.cc74 = value, consumed = true;
            }
        }

        if (! consumed)
            passThrough.addEvent (d, n, m.samplePosition);
    }

    hostMidi.swapWith (passThrough);
    passThrough.clear ();
    // The phases count for one block only, so a channel 14 key in a later block does not inherit
    // an old one.
    notePhase.fill (0.0);
    publishedHeld.store (heldKeys, std::memory_order_relaxed);

    if ((heldAtStart || firedNow) && heldKeys == 0)
    {
        // The last key's release stops the own transport, except after a song's trigger clips:
        // their keys end with every clip, and the song plays on.
        if (startedByTrigger || ! songKeysHeld)
            transport.stop ();
        // Runs after the stop decision because it clears startedByTrigger and songKeysHeld, which
        // that decision reads.
        releaseAll ();
    }
}

// Drops everything about the keys without touching the transport. The key table and count need
// clearing here because releaseAll leaves them; keyPass calls that only once the count is already
// zero.
void TriggerPlayer::resetInput () noexcept
{
    releaseAll ();
    noteToCue.fill (-1);
    heldKeys = 0;
    publishedHeld.store (0, std::memory_order_relaxed);
    notePhase.fill (0.0);
    pendingShift = 0.0;
}

// Ends playback and forgets the stored controller values. With lastTriggerChannel at -1 no message
// matches it, so global stays at its defaults until the next key, apart from a routed channel 1
// bend.
void TriggerPlayer::releaseAll () noexcept
{
    triggerHeld = false;
    startedByTrigger = false;
    songKeysHeld = false;
    currentCue = -1;
    resetSlots ();
    noteToSlot.fill (noSlot);
    global = Captures{};
    lastTriggerChannel = -1;
}

// Forgets the held keys but keeps the slots, the controller values and startedByTrigger. Returns
// true only if keys were counted, so a trigger that was held with a count of zero is cleared and
// still gives false.
bool TriggerPlayer::forgetKeys () noexcept
{
    if (heldKeys == 0 && ! triggerHeld)
        return false;
    const bool counted = heldKeys > 0;
    heldKeys = 0;
    noteToCue.fill (-1);
    publishedHeld.store (0, std::memory_order_relaxed);
    triggerHeld = false;
    currentCue = -1;
    return counted;
}

void TriggerPlayer::resetSlots () noexcept
{
    for (int i = 0; i < numSlots; ++i)
    {
        slots[(size_t) i] = Slot{};
        clearView (i);
    }
}

// Moves the active slots back by the pending beats, once. A slot with origin 20 and a shift of 16
// gets origin 4, so a block start lowered by the same 16 finds the same place in the region.
void TriggerPlayer::applyPendingShift () noexcept
{
    if (pendingShift == 0.0)
        return;
    for (int i = 0; i < numSlots; ++i)
    {
        auto& s = slots[(size_t) i];
        if (! s.active)
            continue;
        s.origin -= pendingShift;
        s.start -= pendingShift;
        views[(size_t) i].origin.store (s.origin, std::memory_order_relaxed);
    }
    pendingShift = 0.0;
}

bool TriggerPlayer::hasActiveSlot () const noexcept
{
    for (const auto& s : slots)
        if (s.active)
            return true;
    return false;
}

// Rebuilds the block's notes from the song for each slot that has begun. Passes are recomputed
// from the slot's origin each time, so no pass counter is carried from block to block.
void TriggerPlayer::buildWindows (const Block& block, double blockStart, double blockEnd, TriggerMergedNotes& merged,
                                  TriggerMergedNotes::Emitter& emit) noexcept
{
    merged.clear ();
    auto& log = engineDebugLogStream ();
    for (int si = 0; si < numSlots; ++si)
    {
        const auto& s = slots[(size_t) si];
        if (! s.active || s.origin > blockStart)
            continue;
        const double L = s.length, cueBeat = s.cueBeat;
        double P = L - s.loopBack, B = s.loopBack;
        // If the loop-back point leaves nothing to repeat, the whole region loops instead, which
        // also keeps the divisions by P below away from zero.
        if (P <= 1e-6)
        {
            P = L;
            B = 0.0;
        }

        const bool tie = block.tieAtLoop && block.loopWhileHeld && L > 0.0;
        // The tables are per pitch and belong to one slot, so they are refilled for each.
        // heldAcrossEnd marks pitches that sound at the region's end, and tieEnd holds the latest
        // end among notes sounding at the loop-back point, or -1. Ghosted notes take no part in
        // them.
        if (tie)
        {
            heldAcrossEnd.fill (false);
            tieEnd.fill (-1.0);
            const double lb = (L - s.loopBack) <= 1e-6 ? 0.0 : s.loopBack;
            for (std::size_t i = 0; i < block.notes.size (); ++i)
            {
                const auto& n = block.notes[i];
                const double end = endOfNote (n);
                if (n.ghosted || end <= cueBeat + 0.001 || n.start >= cueBeat + L)
                    continue;
                const double rs = std::max (n.start - cueBeat, 0.0), re = end - cueBeat;
                const auto pitch = (size_t) std::clamp (n.nn, 0, 127);
                if (rs < L - 1e-6 && re >= L - 1e-6)
                    heldAcrossEnd[pitch] = true;
                if (rs <= lb + 1e-6 && re > lb + 1e-6)
                    tieEnd[pitch] = std::max (tieEnd[pitch], re);
            }
        }

        for (std::size_t i = 0; i < block.notes.size (); ++i)
        {
            const auto& n = block.notes[i];
            const double end = endOfNote (n);
            if (end <= cueBeat + 0.001)
                continue;
            const double rs = std::max (n.start - cueBeat, 0.0), re = end - cueBeat;
            // A region without length plays once: its notes are shifted to the slot's origin and
            // those that overlap the block are added.
            if (L <= 0.0)
            {
                const double start = s.origin + (n.start - cueBeat);
                if (start < blockEnd && start + n.len > blockStart)
                    merged.appendPlaced (n, start, si);
                continue;
            }
            if (rs >= L)
                continue;

            TriggerMergedNotes::NoteContext c;
            c.note = &n;
            c.noteStart = rs;
            c.noteEnd = re;
            c.headClip = std::max (cueBeat - n.start, 0.0);
            c.regionLength = L;
            c.loopPeriod = P;
            c.loopBack = B;
            c.slotStart = s.start;
            c.blockStart = blockStart;
            c.blockEnd = blockEnd;
            c.slot = si;
            c.tieMode = tie;
            c.heldAcrossEnd = &heldAcrossEnd;
            c.tieEnd = &tieEnd;

            const double firstEnd = s.origin + L;
            // The first pass is offered in every block, and emitTriggerCue rejects its notes once
            // their gates are past. Notes tied over the loop keep sounding through this call.
            emit.emitTriggerCue (c, 0, 0.0, s.origin, firstEnd);
            if (! block.loopWhileHeld || P <= 1e-6)
                continue;
            int kStart = 1, kEnd = 0;
            if (blockEnd > firstEnd)
            {
                // Pass k covers firstEnd + (k - 1) * P to firstEnd + k * P. With firstEnd 14, P 4
                // and a block from 19 to 19.5, kStart is 2, the pass from 18 to 22, and kEnd is 3.
                // That extra pass starts after the block and is rejected; at most five passes are
                // tried per note.
                kStart = std::max (1, (int) std::floor ((blockStart - firstEnd) / P) + 1);
                kEnd = (int) std::min ((double) kStart + 4.0, std::ceil ((blockEnd - firstEnd) / P) + 1.0);
            }
            if (log.isEnabled ())
                log.writeFormatted ("TRIG window slot=%d kStart=%d kEnd=%d kBase=%.4f loopSection=%.4f lbo=%.4f "
                                    "block=[%.4f,%.4f)%s",
                                    si, kStart, kEnd, firstEnd, P, B, blockStart, blockEnd,
                                    kEnd == kStart + 4 ? "  <<< PASS CAP HIT" : "");
            for (int k = kStart; k <= kEnd; ++k)
                emit.emitTriggerCue (c, k, B, firstEnd + (k - 1) * P, firstEnd + k * P);
        }
    }
}

// Collects the notes that overlap the current cue's region at their own song beats. No shift is
// needed because the transport itself moves to the cue in this mode.
void TriggerPlayer::collectMonoRegion (const Block& block, TriggerMergedNotes& merged) noexcept
{
    merged.clear ();
    if (currentCue < 0)
        return;
    const double from = currentEntry.beat;
    const double to = from + regionLength (currentEntry, block.notes, block.beatsPerBar, true);
    for (std::size_t i = 0; i < block.notes.size (); ++i)
    {
        const auto& n = block.notes[i];
        if (endOfNote (n) > from && n.start < to)
            merged.appendPlaced (n, n.start, 0);
    }
}

// Gives the loop in song beats. A cue at 8 with length 4 and loop-back 10 loops from 10 to 12; a
// loop-back point outside the region is replaced by the cue's beat. Returns false without a cue,
// without looping or for an empty loop, and in the last case the outputs are already written.
bool TriggerPlayer::monoLoop (const Block& block, double& loopStart, double& loopEnd) const noexcept
{
    if (currentCue < 0 || ! block.loopWhileHeld)
        return false;
    const double end = currentEntry.beat + regionLength (currentEntry, block.notes, block.beatsPerBar, true);
    const double back = currentEntry.loopBack;
    loopStart = (back > currentEntry.beat && back < end) ? back : currentEntry.beat;
    loopEnd = end;
    return loopEnd > loopStart + 1e-6;
}

// Returns the position the transport should take instead of next. In poly mode, or with no current
// cue, next is kept, because the slots do their own looping.
double TriggerPlayer::advanceOwnTransport (const Block& block, double next, bool& wrapped, bool& stop) const noexcept
{
    wrapped = false;
    stop = false;
    if (block.poly || currentCue < 0)
        return next;
    const double end = currentEntry.beat + regionLength (currentEntry, block.notes, block.beatsPerBar, true);
    if (block.loopWhileHeld)
    {
        if (next < end)
            return next;
        double loopStart = 0.0, loopEnd = 0.0;
        wrapped = true;
        if (! monoLoop (block, loopStart, loopEnd))
            return currentEntry.beat;
        // The overshoot is carried into the loop, so timing does not slip at the wrap: next 12.5
        // in a loop from 10 to 12 gives 10 + fmod (2.5, 2) = 10.5.
        return loopStart + std::fmod (next - loopStart, loopEnd - loopStart);
    }
    double lastEnd = 0.0;
    for (std::size_t i = 0; i < block.notes.size (); ++i)
        lastEnd = std::max (lastEnd, endOfNote (block.notes[i]));
    // Without looping, playback runs on past the region's end and stops half a beat after the last
    // note of the block's list has ended.
    stop = next > lastEnd + 0.5;
    return next;
}

// Gives the song beat at which the block starts for the most recently started slot; of slots with
// equal starts the higher index wins. Returns false with no active slot or before that slot's
// origin.
bool TriggerPlayer::laneStart (double blockStart, double& beat) const noexcept
{
    int chosen = -1;
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i].active && (chosen < 0 || slots[(size_t) i].start >= slots[(size_t) chosen].start))
            chosen = i;
    if (chosen < 0)
        return false;
    const auto& s = slots[(size_t) chosen];
    const double e = blockStart - s.origin;
    if (e < 0.0)
        return false;
    beat = wrapLoopBeat (e, s.cueBeat, s.length, s.loopBack);
    return std::isfinite (beat);
}

void TriggerPlayer::resetModulation (MidiEngine::Modulation& m) noexcept
{
    m.global = MidiEngine::ModulationRecord{};
    m.slots.fill (MidiEngine::ModulationRecord{});
    m.controllers.fill (MidiEngine::ControllerOutput{});
    m.controllerCount = 0;
    m.useGroupRecords = false;
}

// Rebuilds the modulation from the stored values while a trigger is held; otherwise m is left as
// it was. Routes apply in list order: relative ones add up, and for pitch an override discards
// what earlier routes added.
void TriggerPlayer::applyRoutes (const Block& block, MidiEngine::Modulation& m) noexcept
{
    if (! triggerHeld)
        return;
    resetModulation (m);
    m.useGroupRecords = block.poly;
    if (block.routes == nullptr)
        return;

    for (const auto& r : block.routes->routes)
    {
        if (! r.enabled || r.source <= 0 || r.source > 6 || r.target <= 0 || r.target > 5)
            continue;
        const auto evaluate = [&r] (double raw)
        {
            // Both value widths are scaled to 0 to 1, so one curve serves either. With fewer than
            // two points the scaled value is used as it is.
            double v = r.isFourteenBitSource () ? raw / 16383.0 : raw / 127.0;
            if (r.curve.size () >= 2)
                v = std::clamp (evaluateCurve (r.curve, v), 0.0, 1.0);
            return v;
        };
        // The anchor goes through the same curve as the input, so an input at the anchor yields a
        // relative change of zero. With a straight curve, anchor 0.5 and outputs from -12 to 12,
        // anchorValue is 0 and a full input of 127 gives +12.
        const double a = r.curve.size () >= 2 ? std::clamp (evaluateCurve (r.curve, r.anchor), 0.0, 1.0) : r.anchor;
        const double span = r.outMax - r.outMin;
        const double anchorValue = r.outMin + span * a;
        // A null slot selects the shared values. Channel 1 bend and free controllers are not kept
        // per slot, so they are shared in either case.
        const auto sourceValue = [&] (const Slot* s) -> double
        {
            switch (r.source)
            {
                case 1:
                    return s != nullptr ? s->bend : global.bend;
                case 2:
                    return s != nullptr ? s->pressure : global.pressure;
                case 3:
                    return s != nullptr ? s->cc74 : global.cc74;
                case 4:
                    return global.channelOneBend;
                case 5:
                    return global.controllers[(size_t) std::clamp (r.sourceCC, 0, 127)];
                default:
                    return s != nullptr ? s->velocity : global.velocity;
            }
        };
        const auto apply = [&] (MidiEngine::ModulationRecord& rec, const Slot* s)
        {
            const double absolute = r.outMin + span * evaluate (sourceValue (s));
            const double relative = absolute - anchorValue;
            switch (r.target)
            {
                case 1:
                    rec.pitchOffset = r.override ? (float) absolute : rec.pitchOffset + (float) relative;
                    break;
                case 2:
                    if (r.override)
                        rec.pressureOverride = true, rec.pressureOverrideValue = (float) absolute;
                    else
                        rec.pressureOffset += (float) relative;
                    break;
                case 3:
                    if (r.override)
                        rec.slideOverride = true, rec.slideOverrideValue = (float) absolute;
                    else
                        rec.slideOffset += (float) relative;
                    break;
                case 4:
                    // Controller outputs come only from routes applied to the global record, and
                    // those beyond the array's size are left out. The value and its anchor both go
                    // along, each limited to 0 to 127.
                    if (s == nullptr && &rec == &m.global && m.controllerCount < (int) m.controllers.size ())
                    {
                        auto& out = m.controllers[(size_t) m.controllerCount++];
                        out.active = true;
                        out.controller = r.targetCC;
                        out.value = (int) std::lround (std::clamp (absolute, 0.0, 127.0));
                        out.absolute = r.override;
                        out.anchor = (int) std::lround (std::clamp (anchorValue, 0.0, 127.0));
                    }
                    break;
                case 5:
                    // The setup window offers this target as "Velocity": it moves the velocity of
                    // the notes the route covers as they start.
                    if (r.override)
                        rec.velocityOverride = true, rec.velocityOverrideValue = (float) absolute;
                    else
                        rec.velocityOffset += (float) relative;
                    break;
                default:
                    break;
            }
        };

        // Bind 2 gives each active slot its own values. Bind 1 applies the shared values to the
        // first active slot that plays boundCue. Both depend on slots, which keyPass fills in poly
        // mode only; other bind codes reach the global record.
        if (r.bind == 2)
        {
            for (int i = 0; i < numSlots; ++i)
                if (slots[(size_t) i].active)
                    apply (m.slots[(size_t) i], &slots[(size_t) i]);
        }
        else if (r.bind == 1)
        {
            for (int i = 0; i < numSlots; ++i)
                if (slots[(size_t) i].active && slots[(size_t) i].cue == r.boundCue)
                {
                    apply (m.slots[(size_t) i], nullptr);
                    break;
                }
        }
        else
        {
            apply (m.global, nullptr);
        }
    }
}

} // namespace quirkstave
