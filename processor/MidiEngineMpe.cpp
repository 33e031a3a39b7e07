/*
 * Plays notes as MPE: a sounding note holds one voice, and voice i speaks on channel i + 2, so
 * bend, pressure, slide and pan can move per note. renderMpe fixes the order within a block: zone
 * set-up, resync after a start or jump, note-offs, note-ons, then the curves. The voices array
 * carries the state between blocks: the note held, its beat bounds and the last values sent,
 * against which later ones are compared. activeCount follows starts and releases, and
 * noteOnCounter numbers the starts so that the oldest voice can be stolen.
 */
#include "processor/EngineDebugLog.h"
#include "processor/MidiBytes.h"
#include "processor/MidiEngine.h"

#include <algorithm>
#include <cmath>

using quirkstave::NoteData;
using namespace playednotes;

namespace
{
// Notes considered for keeping their voice when a chase re-maps what sounds.
constexpr int maxChaseClaims = 256;

juce::String beats (double b)
{
    return juce::String (b, 4);
}

// The modulation that acts on one lane (pressure or slide) of one note.
struct LaneModulation
{
    // With these defaults isActive() is false and value() only scales the lane to 0..127.
    bool follow = false, absolute = false;
    int live = 0, reference = 0;
    bool slotOverride = false, globalOverride = false;
    float slotValue = 0.0f, globalValue = 0.0f;
    // Gains multiply the lane, while offsets are added after scaling and so count in MIDI steps.
    float globalGain = 1.0f, slotGain = 1.0f, globalOffset = 0.0f, slotOffset = 0.0f;

    static LaneModulation pressure (const MidiEngine::Modulation& m, const MidiEngine::ModulationRecord& slot) noexcept
    {
        const auto& g = m.global;
        // The braces fill the fields by position, so this order must match the declarations above.
        return { m.followPressure, m.pressureAbsolute, m.pressureValue, m.pressureReference,
                 slot.pressureOverride, g.pressureOverride, slot.pressureOverrideValue, g.pressureOverrideValue,
                 g.pressureGain, slot.pressureGain, g.pressureOffset, slot.pressureOffset };
    }

    static LaneModulation slide (const MidiEngine::Modulation& m, const MidiEngine::ModulationRecord& slot) noexcept
    {
        const auto& g = m.global;
        return { m.followSlide, m.slideAbsolute, m.slideValue, m.slideReference,
                 slot.slideOverride, g.slideOverride, slot.slideOverrideValue, g.slideOverrideValue,
                 g.slideGain, slot.slideGain, g.slideOffset, slot.slideOffset };
    }

    // False means the lane needs sending only if the note has data of its own; mpeContinuous tests
    // both.
    bool isActive() const noexcept
    {
        return follow || globalOverride || slotOverride || globalOffset != 0.0f || slotOffset != 0.0f
               || globalGain != 1.0f || slotGain != 1.0f;
    }

    /** The MIDI value 0..127 for a lane value 0..1 of the note. */
    int value (double base) const noexcept
    {
        double v;

        // A slot override beats a global one, and either replaces lane, gain and live control. The
        // offsets below still apply to an override.
        if (slotOverride)
            v = slotValue;
        else if (globalOverride)
            v = globalValue;
        else
        {
            v = (double) globalGain * base * 127.0 * (double) slotGain;

            // The live control counts only while both offsets are zero. Relative mode adds its
            // travel: base 0.5 gives 63.5, and live 80 against reference 64 makes 79.5, sent as
            // 80. Absolute mode drops the lane and sends the live value.
            if (follow && globalOffset == 0.0f && slotOffset == 0.0f)
                v = absolute ? (double) live : std::clamp ((double) live + v - reference, 0.0, 127.0);
        }

        const double total = std::round ((double) globalOffset + v + (double) slotOffset);
        // A NaN or infinite total becomes 0 before the cast, which would otherwise be undefined.
        return (int) std::clamp (std::isfinite (total) ? total : 0.0, 0.0, 127.0);
    }
};

// Serves as the slot record when group records are off, so the lane code can take a reference
// either way.
const MidiEngine::ModulationRecord neutralRecord {};

// Maps a beat to a sample in the block: beat 4.25 in a block from 4.0 to 4.5 with 480 samples
// gives 240. Beats before the block land on 0, later ones on the last sample.
int sampleOfBeat (double beat, double startBeat, double endBeat, int numSamples) noexcept
{
    // Keeps the division below away from a block of almost no length.
    if (endBeat - startBeat <= 0.0001)
        return 0;

    const double s = std::floor ((beat - startBeat) / (endBeat - startBeat) * numSamples);
    return (int) std::clamp (s, 0.0, (double) (numSamples - 1));
}
} // namespace

void MidiEngine::renderMpe (juce::MidiBuffer& out, NoteView notes, const Block& block)
{
    const int solo = soloCount.load (std::memory_order_relaxed);

    // Resync decision
    const bool resyncAsked = resyncRequest.exchange (0, std::memory_order_acq_rel) != 0;
    // Reading and clearing in one step makes a request act once, and one raised during this block
    // waits for the next.
    const bool fullReset = fullResetRequest.exchange (0, std::memory_order_acq_rel) != 0;

    if (fullReset)
        rangesSent = false;

    const double previousEnd = lastBlockEnd;
    bool jump = ! wasPlaying;

    if (previousEnd >= 0.0)
    {
        const double gap = block.start - previousEnd;
        // Going back is tolerated up to half a block (at least 0.001 beats) and going forward up
        // to 0.1 beats. With blocks of 0.02 beats, a step back of 0.015 resyncs, while a skip
        // ahead of 0.05 does not and is covered by the wider note-on window below.
        jump = jump || gap < -std::max (0.5 * (block.end - block.start), 0.001) || std::abs (gap) > 0.1;
    }

    const bool resync = resyncAsked || fullReset || jump;
    lastBlockEnd = block.end;
    wasPlaying = true;

    // Zone set-up
    if (! setupSent)
    {
        sendZoneSetup (out);
        setupSent = rangesSent = true;
    }
    else if (! rangesSent)
    {
        sendMpeBendRanges (out);
        rangesSent = true;
    }

    // Starts in this call get serials from this number on, so allocMpeVoice cannot steal a voice
    // that began in the same block. With the counter at 40, voices numbered 41 and up are
    // protected.
    stealThreshold = noteOnCounter + 1;

    if (resync)
        resyncMpe (out, notes, block.start, ! fullReset, block.samples, solo);

    // Runs before the note-ons so that voices ending here are free for the notes that start.
    mpeNoteOffs (out, notes, block);

    // After a small forward gap the window reaches back to the previous end, or notes starting
    // inside the gap would be missed. A resync has already chased what sounds, so it needs no
    // wider window.
    const bool gapWindow = ! resync && previousEnd >= 0.0 && previousEnd < block.start;
    mpeNoteOns (out, notes, block, gapWindow ? previousEnd : block.start, solo);

    if (block.end - block.start >= 0.0001)
        mpeContinuous (out, notes, block);

    for (auto& v : voices)
    {
        // Counts down to the refresh across blocks. At 0 it fires on the next block's first step,
        // while -1 means it is done and stays untouched.
        if (v.forcedRefresh > 0)
            v.forcedRefresh = std::max (0, v.forcedRefresh - block.samples);

        // The sample belonged to this block; -1 lets mpeContinuous update the voice from sample 0
        // of the next one.
        v.noteOnSample = -1;
    }
}

void MidiEngine::sendZoneSetup (juce::MidiBuffer& out)
{
    // MPE configuration message: lower zone with 14 member channels.
    midibytes::controller (out, 1, 101, 0, 0);
    // Controllers 101 and 100 select the registered parameter, so they must precede the data entry
    // on 6 and 38.
    midibytes::controller (out, 1, 100, 6, 0);
    midibytes::controller (out, 1, 6, numMpeVoices, 0);
    midibytes::controller (out, 1, 38, 0, 0);
    // Must follow the configuration message, because a receiver resets its bend ranges to defaults
    // on getting one.
    sendMpeBendRanges (out);
    midibytes::pitchBend (out, 1, 8192, 0);
}

void MidiEngine::sendMpeBendRanges (juce::MidiBuffer& out)
{
    // Range 0 keeps the master channel's wheel from bending the zone when its range is switched
    // off.
    const int master = masterRangeEnabled ? (int) masterBendRange : 0;
    midibytes::bendRangeRpn (out, 1, master, true, 0);

    for (int channel = 2; channel <= 15; ++channel)
        midibytes::bendRangeRpn (out, channel, (int) mpeBendRange, true, 0);
}

//==============================================================================
void MidiEngine::mpeNoteOffs (juce::MidiBuffer& out, NoteView notes, const Block& block)
{
    const bool moving = notesBeingMoved.load (std::memory_order_relaxed);

    for (int i = 0; i < numMpeVoices; ++i)
    {
        auto& v = voices[(size_t) i];

        if (! v.active)
            continue;

        const auto* note = lookUp (v, notes);
        int releaseVelocity = 0;

        if (note != nullptr)
        {
            const double end = endOf (*note);
            releaseVelocity = std::clamp (note->relVel, 0, 127);

            // An unedited note is held until a block starts at or after its end. A note ending
            // inside a block is therefore released at sample 0 of the next one.
            if (note->start == v.startBeat && end == v.endBeat)
            {
                if (block.start < end)
                    continue;
            }
            else if ((block.start >= note->start && block.start < end) || moving)
            {
                v.startBeat = note->start;
                v.endBeat = end;
                continue;
            }
        }

        // Reached when the note has ended, was moved away or is no longer found; in the last case
        // the release velocity is 0.
        midibytes::noteOff (out, i + 2, v.key, releaseVelocity, 0);
        freeMpeVoice (i);
        --activeCount;
        storeActiveCount();
    }
}

void MidiEngine::mpeNoteOns (juce::MidiBuffer& out, NoteView notes, const Block& block, double windowStart, int solo)
{
    auto& log = engineDebugLogStream();

    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        // The window is half open: a note starting exactly at block.end belongs to the next block.
        if (! (note.start >= windowStart && note.start < block.end) || ! isPlayable (note, solo))
            continue;

        if (! midibytes::isValidKey (note.nn))
        {
            skipBadKey (note);
            continue;
        }

        // A note can already sound here, for instance when resyncMpe has just started one that
        // begins at block.start. Without this test it would start twice.
        const bool held = std::any_of (voices.begin(), voices.end(), [&note] (const MpeVoice& v) {
            return v.active && isSameNote (note, v.noteId, v.pieceKey);
        });

        if (held)
        {
            if (log.isEnabled())
                log.log ("ENG skip-active id=" + juce::String (note.id) + " note=" + juce::String (note.nn)
                         + " startBeat=" + beats (note.start));
            continue;
        }

        const int s = sampleOfBeat (note.start, block.start, block.end, block.samples);
        // Expression goes one sample ahead of the note-on so that the note begins with its own
        // values: s = 240 gives 239 and 240.
        const int p = std::max (0, s - 1);
        const int voice = allocMpeVoice (out, p);

        if (voice < 0)
            continue;

        voices[(size_t) voice].hint = i;

        if (log.isEnabled())
            log.log ("ENG note-on id=" + juce::String (note.id) + " note=" + juce::String (note.nn) + " ch="
                     + juce::String (voice + 2) + " smp=" + juce::String (s) + " startBeat=" + beats (note.start)
                     + " block=[" + beats (block.start) + "," + beats (block.end) + ")");

        // At sample 0 there is no room in front, so the note-on moves to sample 1. In a block of
        // one sample both fall on 0 and rely on the order of adding.
        const int n = s < 1 ? std::min (1, block.samples - 1) : s;
        startMpeVoice (out, voice, note, note.start, p, n);
    }
}

// exprBeat is where the curves are read: the note's start for a normal start, the playhead for a
// chased note, which then begins in mid-curve.
void MidiEngine::startMpeVoice (juce::MidiBuffer& out, int voice, const NoteData& note, double exprBeat,
                                int exprSample, int noteOnSample)
{
    auto& v = voices[(size_t) voice];
    const int channel = voice + 2;

    v.noteOnSerial = ++noteOnCounter;
    v.active = true;
    v.noteId = note.id;
    v.pieceKey = note.pieceKey;
    v.key = note.nn;
    v.startBeat = note.start;
    v.endBeat = endOf (note);
    v.noteOnSample = noteOnSample;
    // Picks the next multiple of 128 samples after the note-on, counted with subBlockOffset.
    // Offset 0 and sample 200 give 256; offset 100 and sample 50 give 156. The result is relative
    // to this sub-block.
    v.forcedRefresh = (subBlockOffset + noteOnSample) / 128 * 128 + 128 - subBlockOffset;

    v.lastBend = bendFromSemitones (note.pitchOffsetAtBeat (exprBeat) + note.mp);
    // Pressure and slide start from the note's own lanes. Modulation joins at the first
    // mpeContinuous step after the note-on, which sends a value only if it differs from these.
    v.lastPressure = midibytes::roundedLaneValue (note.pressureAtBeat (exprBeat, true));
    v.lastSlide = midibytes::roundedLaneValue (note.slideAtBeat (exprBeat, true));
    v.lastPan = midibytes::truncatedLaneValue (note.panAtBeat (exprBeat, true));

    midibytes::pitchBend (out, channel, v.lastBend, exprSample);
    midibytes::channelPressure (out, channel, v.lastPressure, exprSample);
    midibytes::controller (out, channel, 74, v.lastSlide, exprSample);
    midibytes::controller (out, channel, 10, v.lastPan, exprSample);
    midibytes::noteOn (out, channel, note.nn, velocityFor (note), noteOnSample);

    ++activeCount;
    storeActiveCount();
}

int MidiEngine::velocityFor (const NoteData& note) const noexcept
{
    // With group records the slot replaces the global record here, whereas the lanes in
    // mpeContinuous combine both.
    const auto& record = mod.useGroupRecords ? slotRecordFor (note.id) : mod.global;
    const double v = record.velocityOverride ? std::trunc ((double) record.velocityOverrideValue)
                                             : std::trunc ((double) record.velocityOffset + note.vel);
    // The floor is 1 because a note-on with velocity 0 means note-off. Velocity 100 with offset
    // -20.5 gives 79.
    return (int) std::clamp (std::isfinite (v) ? v : 1.0, 1.0, 127.0);
}

const MidiEngine::ModulationRecord& MidiEngine::slotRecordFor (int noteId) const noexcept
{
    // Bits 20 to 22 of the id choose the slot, so the index stays within 0..7: id 0x300005 uses
    // slot 3.
    return mod.slots[(size_t) ((noteId >> 20) & 7)];
}

// Returns a voice that is not yet active, or -1. The caller must start it before allocating again,
// since startMpeVoice is what marks it taken.
int MidiEngine::allocMpeVoice (juce::MidiBuffer& out, int sample)
{
    int chosen = -1;

    for (int k = 0; k < numMpeVoices; ++k)
    {
        const int i = (cursor + k) % numMpeVoices;
        const auto& v = voices[(size_t) i];

        // Prefers the free voice released longest ago, which leaves recent releases time to ring
        // out. The strict comparison settles ties in favour of the first one from the cursor on.
        if (! v.active && (chosen < 0 || v.releaseSerial < voices[(size_t) chosen].releaseSerial))
            chosen = i;
    }

    if (chosen < 0)
    {
        for (int i = 0; i < numMpeVoices; ++i)
        {
            const auto& v = voices[(size_t) i];

            if (v.noteOnSerial < stealThreshold
                && (chosen < 0 || v.noteOnSerial < voices[(size_t) chosen].noteOnSerial))
                chosen = i;
        }

        // All voices began in this block, so the new note is dropped.
        if (chosen < 0)
            return -1;

        midibytes::noteOff (out, chosen + 2, voices[(size_t) chosen].key, 0, sample);
        freeMpeVoice (chosen);
        --activeCount;
        storeActiveCount();
    }

    cursor = (chosen + 1) % numMpeVoices;
    return chosen;
}

//==============================================================================
void MidiEngine::resyncMpe (juce::MidiBuffer& out, NoteView notes, double beat, bool keep, int numSamples, int solo)
{
    // Sounding at this beat: the start is included, the end is not.
    const auto covers = [&] (const NoteData& note) {
        return isPlayable (note, solo) && note.start <= beat && beat < endOf (note);
    };

    std::array<bool, numMpeVoices> claimed {};
    std::array<std::size_t, maxChaseClaims> handled {};
    int handledCount = 0;

    // A full reset or the setting turned off ends all voices, and the second loop starts the
    // covered notes afresh.
    if (! keep || ! keepVoicesOnJump)
    {
        releaseAllMpeVoices (out);
    }
    else
    {
        int considered = 0;

        // The limit also bounds handledCount, so handled cannot overflow. Covered notes past it
        // are not matched and start anew below.
        for (std::size_t i = 0; i < notes.size() && considered < maxChaseClaims; ++i)
        {
            const auto& note = notes[i];

            if (! covers (note))
                continue;

            ++considered;

            for (int k = 0; k < numMpeVoices; ++k)
            {
                auto& v = voices[(size_t) k];

                // Matching is by key alone, so a voice can pass to a different note of the same
                // pitch without a new attack. A voice is claimed once, so two notes on one key
                // need two voices.
                if (! v.active || claimed[(size_t) k] || v.key != note.nn)
                    continue;

                claimed[(size_t) k] = true;
                handled[(size_t) handledCount++] = i;
                // The voice takes the new note's identity and bounds, or mpeNoteOffs would judge
                // it by the old note. noteOnSerial stays, so a kept voice still counts as old when
                // one must be stolen.
                v.noteId = note.id;
                v.pieceKey = note.pieceKey;
                v.startBeat = note.start;
                v.endBeat = endOf (note);
                v.hint = i;

                const int channel = k + 2;
                const int bend = bendFromSemitones (note.pitchOffsetAtBeat (beat) + note.mp);
                const int pressure = midibytes::roundedLaneValue (note.pressureAtBeat (beat, true));
                const int slide = midibytes::roundedLaneValue (note.slideAtBeat (beat, true));
                const int pan = midibytes::truncatedLaneValue (note.panAtBeat (beat, true));

                // The voice is already sounding, so only values that differ from the last ones
                // sent go out.
                if (bend != v.lastBend)
                    midibytes::pitchBend (out, channel, v.lastBend = bend, 0);
                if (pressure != v.lastPressure)
                    midibytes::channelPressure (out, channel, v.lastPressure = pressure, 0);
                if (slide != v.lastSlide)
                    midibytes::controller (out, channel, 74, v.lastSlide = slide, 0);
                if (pan != v.lastPan)
                    midibytes::controller (out, channel, 10, v.lastPan = pan, 0);

                break;
            }
        }

        // Unclaimed voices end before the loop below allocates, so it can use them instead of
        // stealing.
        for (int k = 0; k < numMpeVoices; ++k)
        {
            if (voices[(size_t) k].active && ! claimed[(size_t) k])
            {
                midibytes::noteOff (out, k + 2, voices[(size_t) k].key, 0, 0);
                freeMpeVoice (k);
                --activeCount;
            }
        }
    }

    const auto wasHandled = [&] (std::size_t index) {
        return std::find (handled.begin(), handled.begin() + handledCount, index) != handled.begin() + handledCount;
    };

    // Expression goes out at sample 0 and the note-on one sample later, if the block has one.
    const int noteOnSample = std::min (1, numSamples - 1);

    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (! covers (note) || wasHandled (i))
            continue;

        if (! midibytes::isValidKey (note.nn))
        {
            skipBadKey (note);
            continue;
        }

        const int voice = allocMpeVoice (out, 0);

        if (voice < 0)
            continue;

        voices[(size_t) voice].hint = i;
        startMpeVoice (out, voice, note, beat, 0, noteOnSample);
    }

    // Publishes the count once for the releases above that changed activeCount without storing it.
    storeActiveCount();
}

//==============================================================================
void MidiEngine::mpeContinuous (juce::MidiBuffer& out, NoteView notes, const Block& block)
{
    const int n = block.samples;
    // About one step per 32 samples, at most 16: 100 samples give 4 steps of 25, and 2048 give 16
    // steps of 128.
    const int steps = std::clamp ((n + 31) / 32, 1, 16);
    const int stride = std::max (1, n / steps);

    std::array<const NoteData*, numMpeVoices> noteOf {};

    // Looked up once per block, which holds because no voice starts or ends in this method.
    for (int i = 0; i < numMpeVoices; ++i)
        noteOf[(size_t) i] = voices[(size_t) i].active ? lookUp (voices[(size_t) i], notes) : nullptr;

    const auto& g = mod.global;
    const double range = mpeBendRange;

    for (int j = 0; j < steps; ++j)
    {
        const int t = j * stride;

        // Also leaves before the division by n when the block has no samples.
        if (t >= n)
            break;

        const double b = (double) t / n * (block.end - block.start) + block.start;

        for (int i = 0; i < numMpeVoices; ++i)
        {
            auto& v = voices[(size_t) i];
            const auto* note = noteOf[(size_t) i];

            // Skips steps up to and including the note-on, whose values startMpeVoice has already
            // sent.
            if (! v.active || v.noteOnSample >= t || note == nullptr)
                continue;

            const int channel = i + 2;
            const auto& slot = mod.useGroupRecords ? slotRecordFor (note->id) : neutralRecord;
            bool forced = false;

            // Once per note, at the first step past the mark, bend and any lane being sent go out
            // even if unchanged.
            if (v.forcedRefresh >= 0 && t >= v.forcedRefresh)
            {
                forced = true;
                v.forcedRefresh = -1;
            }

            // Pitch
            {
                const double curve = note->len < 0.0001 ? 0.0 : note->pitchOffsetAtBeat (b);
                double m = (double) g.pitchOffset + (double) slot.pitchOffset;

                // The wheel bends only while the offsets sum to zero. Wheel 12288 against
                // reference 8192 with range 48 gives 24 semitones.
                if (mod.followWheel && m == 0.0)
                    m = (mod.wheelValue - mod.wheelReference) / 8192.0 * range;

                const double semitones = std::clamp (m + curve + note->mp, -range, range);
                const int bend = midibytes::bendValue (semitones, range);

                if (forced || bend != v.lastBend)
                    midibytes::pitchBend (out, channel, v.lastBend = bend, t);
            }

            const auto pressure = LaneModulation::pressure (mod, slot);

            if (pressure.isActive() || hasLaneData (*note, 0))
            {
                const int value = pressure.value (note->pressureAtBeat (b, true));

                if (forced || value != v.lastPressure)
                    midibytes::channelPressure (out, channel, v.lastPressure = value, t);
            }

            const auto slide = LaneModulation::slide (mod, slot);

            if (slide.isActive() || hasLaneData (*note, 1))
            {
                const int value = slide.value (note->slideAtBeat (b, true));

                if (forced || value != v.lastSlide)
                    midibytes::controller (out, channel, 74, v.lastSlide = value, t);
            }

            // Pan takes no modulation, so only the note's own data moves it.
            if (hasLaneData (*note, 2))
            {
                const int value = midibytes::truncatedLaneValue (note->panAtBeat (b, true));

                if (value != v.lastPan)
                    midibytes::controller (out, channel, 10, v.lastPan = value, t);
            }

            for (int c = 0; c < std::min (mod.controllerCount, (int) mod.controllers.size()); ++c)
            {
                const auto& cc = mod.controllers[(size_t) c];

                // No last value is kept for these, so they go out at each step. Relative mode
                // centres on 64: value 90 with anchor 80 sends 74.
                if (cc.active)
                    midibytes::controller (out, channel, std::clamp (cc.controller, 0, 127),
                                           cc.absolute ? std::clamp (cc.value, 0, 127)
                                                       : std::clamp (cc.value - cc.anchor + 64, 0, 127),
                                           t);
            }
        }
    }
}
