/*
 * Keeps pitch, pressure, slide, pan and extra controllers of sounding MPE voices up to date within
 * a block. mpeContinuous walks the block in steps and, at each one, works out the values of each
 * voice and sends those that differ from the last sent. LaneModulation merges overrides, gains,
 * offsets and live input into one MIDI value for pressure or slide. It builds on startMpeVoice,
 * which fills the last values and schedules one forced refresh per note.
 */
#include "engine/MidiBytes.h"
#include "engine/MidiEngine.h"
#include "engine/MidiEngineDetail.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

using quirkstave::NoteData;
using namespace playednotes;

namespace
{
// The modulation that acts on one lane (pressure or slide) of one note.
struct LaneModulation
{
    bool follow = false, absolute = false;
    // In relative mode only the difference counts: live 80 with reference 64 raises the lane by
    // 16.
    int live = 0, reference = 0;
    bool slotOverride = false, globalOverride = false;
    float slotValue = 0.0f, globalValue = 0.0f;
    float globalGain = 1.0f, slotGain = 1.0f, globalOffset = 0.0f, slotOffset = 0.0f;

    // The list is matched to the fields purely by position. Many neighbours share a type, so a
    // changed field order would still compile with values swapped; keep both factories in step
    // with the fields.
    static LaneModulation pressure (const MidiEngine::Modulation& m, const MidiEngine::ModulationRecord& slot) noexcept
    {
        const auto& g = m.global;
        return {m.followPressure,           m.pressureAbsolute,      m.pressureValue,
                m.pressureReference,        slot.pressureOverride,   g.pressureOverride,
                slot.pressureOverrideValue, g.pressureOverrideValue, g.pressureGain,
                slot.pressureGain,          g.pressureOffset,        slot.pressureOffset};
    }

    static LaneModulation slide (const MidiEngine::Modulation& m, const MidiEngine::ModulationRecord& slot) noexcept
    {
        const auto& g = m.global;
        return {m.followSlide,   m.slideAbsolute,         m.slideValue,         m.slideReference, slot.slideOverride,
                g.slideOverride, slot.slideOverrideValue, g.slideOverrideValue, g.slideGain,      slot.slideGain,
                g.slideOffset,   slot.slideOffset};
    }

    // False only when each setting is neutral, so that the caller can leave a lane alone that has
    // neither modulation nor data.
    bool isActive () const noexcept
    {
        return follow || globalOverride || slotOverride || globalOffset != 0.0f || slotOffset != 0.0f
               || globalGain != 1.0f || slotGain != 1.0f;
    }

    /** The MIDI value 0..127 for a lane value 0..1 of the note. */
    int value (double base) const noexcept
    {
        double v;

        // The slot's override beats the global one. Both replace gains and live input, but the
        // offsets are still added at the end: override 100 with global offset 10 gives 110.
        if (slotOverride)
            v = slotValue;
        else if (globalOverride)
            v = globalValue;
        else
        {
            v = (double) globalGain * base * 127.0 * (double) slotGain;

            // Live input counts only while both offsets are 0. With base 0.5 and gains of 1, v is
            // 63.5; live 80 and reference 64 make it 79.5, which rounds to 80.
            if (follow && globalOffset == 0.0f && slotOffset == 0.0f)
                v = absolute ? (double) live : std::clamp ((double) live + v - reference, 0.0, 127.0);
        }

        const double total = std::round ((double) globalOffset + v + (double) slotOffset);
        // Non-finite totals become 0 first, because converting NaN to int is undefined.
        return (int) std::clamp (std::isfinite (total) ? total : 0.0, 0.0, 127.0);
    }
};

const MidiEngine::ModulationRecord neutralRecord{};
} // namespace

void MidiEngine::mpeContinuous (MidiEventSink& out, NoteView notes, const Block& block)
{
    const int n = block.samples;
    const auto grid = midienginedetail::updateGrid (n);

    // Looked up once per block, so the nested loops below need no search at each step.
    std::array<const NoteData*, numMpeVoices> noteOf{};

    for (int i = 0; i < numMpeVoices; ++i)
        noteOf[(size_t) i] = voices[(size_t) i].active ? lookUp (voices[(size_t) i], notes) : nullptr;

    const auto& g = mod.global;
    const double range = mpeBendRange;

    for (int j = 0; j < grid.steps; ++j)
    {
        const int t = j * grid.stride;

        // Also ends the loop at once for an empty block, before the division by n.
        if (t >= n)
            break;

        const double b = (double) t / n * (block.end - block.start) + block.start;

        for (int i = 0; i < numMpeVoices; ++i)
        {
            auto& v = voices[(size_t) i];
            const auto* note = noteOf[(size_t) i];

            // A voice joins at the first step after its note-on: with a stride of 32 and a note-on
            // at 70, that is 96. Earlier values would reach the channel ahead of the attack.
            if (! v.active || v.noteOnSample >= t || note == nullptr)
                continue;

            const int channel = i + 2;
            const auto& slot = mod.useGroupRecords ? slotRecordFor (note->id) : neutralRecord;
            bool forced = false;

            // Fires once per note at the first step on or after the scheduled sample, and resends
            // pitch, pressure and slide even if unchanged. Pan is sent on change only.
            if (v.forcedRefresh >= 0 && t >= v.forcedRefresh)
            {
                forced = true;
                v.forcedRefresh = -1;
            }

            // Pitch
            {
                const double curve = note->len < 0.0001 ? 0.0 : note->pitchOffsetAtBeat (b);
                double m = (double) g.pitchOffset + (double) slot.pitchOffset;

                // The wheel acts only while the two offsets sum to 0. A wheel at 12288 with
                // reference 8192 and range 48 gives 4096 / 8192 * 48 = 24 semitones.
                if (mod.followWheel && m == 0.0)
                    m = (mod.wheelValue - mod.wheelReference) / 8192.0 * range;

                // Limits the sum, not its parts: an offset of 10 on a curve at 40 stops at a range
                // of 48.
                const double semitones = std::clamp (m + curve + note->mp, -range, range);
                const int bend = midibytes::bendValue (semitones, range);

                if (forced || bend != v.lastBend)
                    midibytes::pitchBend (out, channel, v.lastBend = bend, t);
            }

            const auto pressure = LaneModulation::pressure (mod, slot);

            // With neither modulation nor lane data nothing is sent, not even on a forced refresh,
            // and the value from the note's start stands.
            if (pressure.isActive () || hasLaneData (*note, 0))
            {
                const int value = pressure.value (note->pressureAtBeat (b, true));

                if (forced || value != v.lastPressure)
                    midibytes::channelPressure (out, channel, v.lastPressure = value, t);
            }

            const auto slide = LaneModulation::slide (mod, slot);

            if (slide.isActive () || hasLaneData (*note, 1))
            {
                const int value = slide.value (note->slideAtBeat (b, true));

                if (forced || value != v.lastSlide)
                    midibytes::controller (out, channel, 74, v.lastSlide = value, t);
            }

            if (hasLaneData (*note, 2))
            {
                const int value = midibytes::truncatedLaneValue (note->panAtBeat (b, true));

                if (value != v.lastPan)
                    midibytes::controller (out, channel, 10, v.lastPan = value, t);
            }

            // These have no stored last value, so an active one is sent at every step. In relative
            // mode 64 is the resting point: value 70 with anchor 60 sends 74.
            for (int c = 0; c < std::min (mod.controllerCount, (int) mod.controllers.size ()); ++c)
            {
                const auto& cc = mod.controllers[(size_t) c];

                if (cc.active)
                    midibytes::controller (out, channel, std::clamp (cc.controller, 0, 127),
                                           cc.absolute ? std::clamp (cc.value, 0, 127)
                                                       : std::clamp (cc.value - cc.anchor + 64, 0, 127),
                                           t);
            }
        }
    }
}

} // namespace quirkstave
