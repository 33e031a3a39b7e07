/*
 * Plays all notes on MIDI channel 1, where they share one pitch wheel and one set of expression
 * values, so a single lead voice steers both. Each block, renderMonoBend sends the set-up if
 * needed, chases after a jump, then runs note-offs, note-ons and the continuous curves in that
 * order. The voice table says which notes sound, and the last sent bend and lane values let later
 * steps send just the changes. Once playback stops, the flush, the idle reset and the recentring
 * bring the channel back to rest.
 */
#include "processor/MidiBytes.h"
#include "processor/MidiEngine.h"

#include <algorithm>
#include <cmath>

using quirkstave::NoteData;
using namespace playednotes;

namespace
{
// Caps the notes the chase may match to held voices, which also bounds its fixed array of handled
// indices.
constexpr int maxChaseClaims = 256;
constexpr std::array<int, 3> monoDefaults { 0, 64, 64 }; // pressure, CC 74, CC 10

// Maps a beat to a sample of the block, rounding down: in a block from beat 4.0 to 4.5 with 480
// samples, beat 4.25 gives 240. Beats outside the block go to its first or last sample, and a
// block of almost no length gives 0. Needs at least one sample, or the clamp's bounds cross.
int sampleOfBeat (double beat, double startBeat, double endBeat, int numSamples) noexcept
{
    if (endBeat - startBeat <= 0.0001)
        return 0;

    const double s = std::floor ((beat - startBeat) / (endBeat - startBeat) * numSamples);
    return (int) std::clamp (s, 0.0, (double) (numSamples - 1));
}

// Lane kinds are numbered alike throughout: 0 pressure, 1 slide, 2 pan.
double laneAt (const NoteData& note, int kind, double beat) noexcept
{
    return kind == 0 ? note.pressureAtBeat (beat, true)
                     : (kind == 1 ? note.slideAtBeat (beat, true) : note.panAtBeat (beat, true));
}
} // namespace

void MidiEngine::renderMonoBend (juce::MidiBuffer& out, NoteView notes, const Block& block)
{
    const int solo = soloCount.load (std::memory_order_relaxed);
    // Read before lastBlockEnd is overwritten below; both the jump test and the gap window need
    // the old value.
    const double previousEnd = lastBlockEnd;
    // Coming from a stop, or starting more than 0.1 beat from the last end, counts as a jump.
    // After an end at 8.0, a start at 8.05 plays on, while 8.2 chases.
    bool jump = ! wasPlaying || (previousEnd >= 0.0 && std::abs (block.start - previousEnd) > 0.1);
    wasPlaying = true;
    lastBlockEnd = block.end;

    // The exchange takes the request and clears it in one step, so one made at the same time is
    // not lost. A full reset forces both the range message and a chase.
    if (fullResetRequest.exchange (0, std::memory_order_acq_rel) != 0)
    {
        jump = true;
        rangesSent = false;
    }

    bool wheelCentred = false;

    if (! setupSent || ! rangesSent)
    {
        midibytes::bendRangeRpn (out, 1, (int) monoBendRange, false, 0);
        midibytes::pitchBend (out, 1, 8192, 0);
        monoLastBend = 8192;
        wheelCentred = true;
        setupSent = rangesSent = true;
    }

    // The exchange stands left of the ||, so a pending request is used up even when a jump already
    // forces the chase; otherwise the next block would chase again.
    const bool resync = resyncRequest.exchange (0, std::memory_order_acq_rel) != 0 || jump;

    if (resync)
    {
        monoChase (out, notes, block.start, block.samples, solo);
    }
    else if (wheelCentred)
    {
        // A new range while notes sound: the set-up centred the wheel, so the lead's bend (in the
        // new range) goes out again at once rather than at the next change.
        const int lead = monoLeadVoice (notes);

        if (const NoteData* leadNote = lead >= 0 ? lookUp (monoVoices[(size_t) lead], notes) : nullptr)
            midibytes::pitchBend (out, 1, monoLastBend = monoBendFor (*leadNote, block.start), 0);
    }

    // Note-offs go first so that voices ending in this block are free before a new note has to
    // steal one.
    monoNoteOffs (out, notes, block);

    // A small forward gap is no jump, so notes that start inside it are still picked up. With the
    // last end at 8.0 and this block from 8.05, a note at 8.02 starts at the top of this block.
    // After a resync the chase has already covered such notes.
    const bool gapWindow = ! resync && previousEnd >= 0.0 && previousEnd < block.start;
    const int latestNoteOn = monoNoteOns (out, notes, block, gapWindow ? previousEnd : block.start, solo);

    if (block.end - block.start >= 0.0001)
        monoContinuous (out, notes, block, latestNoteOn);

    for (auto& v : monoVoices)
        v.noteOnSample = -1;
}

// Ends each voice whose note finishes in this block, checking it against the current note list so
// that edits during playback take effect. A voice whose note is no longer found ends at sample 0
// with velocity 0.
void MidiEngine::monoNoteOffs (juce::MidiBuffer& out, NoteView notes, const Block& block)
{
    for (auto& v : monoVoices)
    {
        if (! v.active)
            continue;

        const auto* note = lookUp (v, notes);
        double offBeat = 0.0;
        int velocity = 0;
        int sample = 0;

        if (note != nullptr)
        {
            const double end = endOf (*note);
            velocity = std::clamp (note->relVel, 0, 127);

            if (note->start == v.startBeat && end == v.endBeat)
            {
                offBeat = end;
            }
            else if (note->start <= block.start && block.start < end)
            {
                // The note was edited but still covers the block start, so the voice sounds on
                // with the new times. A voice held for 4.0 to 6.0 whose note now ends at 5.0 stops
                // at 5.0.
                v.startBeat = note->start;
                v.endBeat = end;
                offBeat = end;
            }
            else
            {
                // The edited note no longer covers the block start, so its voice ends at once.
                offBeat = block.start;
            }

            // An end exactly on the block's end belongs to the next block, matching the half-open
            // window for starts.
            if (offBeat >= block.end)
                continue;

            sample = sampleOfBeat (offBeat, block.start, block.end, block.samples);
        }

        midibytes::noteOff (out, 1, v.key, velocity, sample);
        v.active = false;
        v.noteId = -1;
        v.pieceKey = 0;
        --monoActiveCount;
    }

    storeMonoActiveCount();
}

// Starts the notes whose start lies in the window and returns the sample of the latest note-on, or
// -1 for none. monoContinuous uses that to stay behind the new notes.
int MidiEngine::monoNoteOns (juce::MidiBuffer& out, NoteView notes, const Block& block, double windowStart, int solo)
{
    int latest = -1;

    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (! (note.start >= windowStart && note.start < block.end) || ! isPlayable (note, solo))
            continue;

        if (! midibytes::isValidKey (note.nn))
        {
            skipBadKey (note);
            continue;
        }

        // The chase, or an earlier block that overlaps this one, may already have started the
        // note.
        const bool held = std::any_of (monoVoices.begin(), monoVoices.end(), [&note] (const MonoVoice& v) {
            return v.active && isSameNote (note, v.noteId, v.pieceKey);
        });

        if (held)
            continue;

        const int s = sampleOfBeat (note.start, block.start, block.end, block.samples);
        // Bend and expression go one sample ahead of the note-on, so the note begins at its own
        // pitch.
        const int p = std::max (0, s - 1);

        // A key can sound just once on the channel, so a voice already on this key is ended before
        // the new note-on.
        for (auto& v : monoVoices)
        {
            if (v.active && v.key == note.nn)
            {
                midibytes::noteOff (out, 1, v.key, 0, std::max (0, s - 1));
                v.active = false;
                v.noteId = -1;
                v.pieceKey = 0;
                --monoActiveCount;
            }
        }

        const int index = allocMonoVoice (out, s);
        auto& v = monoVoices[(size_t) index];
        // A note on sample 0 moves to sample 1 to leave room for its bend at 0. In a block of one
        // sample both share sample 0, and the order of sending decides.
        const int m = s < 1 ? std::min (1, block.samples - 1) : s;
        v.active = true;
        v.noteId = note.id;
        v.pieceKey = note.pieceKey;
        v.key = note.nn;
        v.startBeat = note.start;
        v.endBeat = endOf (note);
        v.noteOnSample = m;
        v.hint = i;
        ++monoActiveCount;

        // The voice is entered in the table before this question, because the lead is picked from
        // the table. A note that does not become lead leaves the wheel alone.
        if (monoLeadVoice (notes) == index)
        {
            const int target = monoBendFor (note, note.start);
            const int delta = target - monoLastBend;

            // A large wheel move is spread over up to 8 samples before the target. With p at 3 and
            // a delta of 400, g is 3 and the offsets 100, 200 and 300 go out at samples 0, 1 and
            // 2, then the target at 3. monoLastBend stays fixed during the loop because each step
            // is measured from it.
            if (std::abs (delta) > 85 && p > 1)
            {
                const int g = std::min (8, p);

                for (int k = 1; k <= g; ++k)
                {
                    const int step = (int) std::trunc ((double) k / (g + 1) * delta);
                    midibytes::pitchBend (out, 1, std::clamp (step + monoLastBend, 0, 16383), p - g + k - 1);
                }
            }

            midibytes::pitchBend (out, 1, target, p);
            monoLastBend = target;
            sendMonoExpressionAt (out, note, note.start, p);
        }

        midibytes::noteOn (out, 1, note.nn, std::clamp (note.vel, 1, 127), m);
        // No real pressure is -1, so the first value read later counts as a change.
        v.lastPolyPressure = -1;

        if (polyAftertouch && hasLaneData (note, 0))
        {
            v.lastPolyPressure = midibytes::truncatedLaneValue (note.pressureAtBeat (note.start, true));
            midibytes::polyPressure (out, 1, note.nn, v.lastPolyPressure, m);
        }

        latest = std::max (latest, m);
        storeMonoActiveCount();
    }

    return latest;
}

// Follows the curves at a few points of the block: pressure per voice when poly aftertouch is on,
// and the lead's bend and lanes for the channel. Values go out just when they differ from the last
// one sent.
void MidiEngine::monoContinuous (juce::MidiBuffer& out, NoteView notes, const Block& block, int latestNoteOn)
{
    const int n = block.samples;
    // One step per 32 samples or part of it, at most 16: 480 samples give 15 steps with a stride
    // of 32, and 1024 give 16 with a stride of 64.
    const int steps = std::clamp ((n + 31) / 32, 1, 16);
    const int stride = std::max (1, n / steps);
    // Updates start after the latest note-on. The stored last values may already be that note's,
    // so comparing them at an earlier sample would be wrong.
    const int first = latestNoteOn + 1;

    const int lead = monoLeadVoice (notes);
    const NoteData* leadNote = lead >= 0 ? lookUp (monoVoices[(size_t) lead], notes) : nullptr;

    const auto update = [&] (int t) {
        const double b = (double) t / n * (block.end - block.start) + block.start;

        if (polyAftertouch)
        {
            for (auto& v : monoVoices)
            {
                if (! v.active)
                    continue;

                const auto* note = lookUp (v, notes);

                if (note == nullptr || ! hasLaneData (*note, 0))
                    continue;

                const int value = midibytes::truncatedLaneValue (note->pressureAtBeat (b, true));

                if (value != v.lastPolyPressure)
                    midibytes::polyPressure (out, 1, v.key, v.lastPolyPressure = value, t);
            }
        }

        if (leadNote != nullptr)
        {
            const int bend = monoBendFor (*leadNote, b);

            if (bend != monoLastBend)
                midibytes::pitchBend (out, 1, monoLastBend = bend, t);
        }

        for (int kind = 0; kind < 3; ++kind)
        {
            // With poly aftertouch on, pressure travels per key, so the channel pressure is merely
            // taken back to its default if it was off it.
            const bool skipped = kind == 0 && polyAftertouch;

            if (! skipped && leadNote != nullptr && hasLaneData (*leadNote, kind))
            {
                const int value = midibytes::truncatedLaneValue (laneAt (*leadNote, kind, b));

                if (value != monoLastValue[(size_t) kind])
                    sendMonoExpression (out, kind, value, t);
            }
            else if (monoNonDefault[(size_t) kind])
            {
                // The lead has no such lane, so a value left by an earlier lead is reset. Sending
                // clears the flag, so this happens once.
                sendMonoExpression (out, kind, monoDefaults[(size_t) kind], t);
            }
        }
    };

    if (latestNoteOn >= 0 && first < n)
        update (first);

    for (int j = 0; j < steps; ++j)
    {
        const int t = j * stride;

        if (t < n && t > first)
            update (t);
    }
}

// Brings the voices in line with the notes that sound at the beat. Held voices are matched or
// ended, the missing notes get voices, the lead's bend and expression go out at sample 0, and the
// note-ons follow.
void MidiEngine::monoChase (juce::MidiBuffer& out, NoteView notes, double beat, int numSamples, int solo)
{
    const auto covers = [&] (const NoteData& note) {
        return isPlayable (note, solo) && note.start <= beat && beat < endOf (note);
    };

    std::array<bool, numMonoVoices> claimed {}, fresh {};
    std::array<std::size_t, maxChaseClaims> handled {};
    int handledCount = 0;

    // A voice whose key is also wanted at the new place passes to that note without a new attack:
    // key 60 held across a jump into another note on key 60 simply sounds on, with the new note's
    // times.
    if (keepVoicesOnJump)
    {
        int considered = 0;

        for (std::size_t i = 0; i < notes.size() && considered < maxChaseClaims; ++i)
        {
            const auto& note = notes[i];

            if (! covers (note))
                continue;

            ++considered;

            for (int k = 0; k < numMonoVoices; ++k)
            {
                auto& v = monoVoices[(size_t) k];

                if (v.active && ! claimed[(size_t) k] && v.key == note.nn)
                {
                    claimed[(size_t) k] = true;
                    handled[(size_t) handledCount++] = i;
                    v.noteId = note.id;
                    v.pieceKey = note.pieceKey;
                    v.startBeat = note.start;
                    v.endBeat = endOf (note);
                    v.hint = i;
                    break;
                }
            }
        }
    }

    for (int k = 0; k < numMonoVoices; ++k)
    {
        auto& v = monoVoices[(size_t) k];

        if (v.active && ! claimed[(size_t) k])
        {
            midibytes::noteOff (out, 1, v.key, 0, 0);
            v.active = false;
            v.noteId = -1;
            v.pieceKey = 0;
            --monoActiveCount;
        }
    }

    // One sample after the bend, or the same sample if the block has just one.
    const int noteOnSample = std::min (1, numSamples - 1);

    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (! covers (note)
            || std::find (handled.begin(), handled.begin() + handledCount, i) != handled.begin() + handledCount)
            continue;

        if (! midibytes::isValidKey (note.nn))
        {
            skipBadKey (note);
            continue;
        }

        // When several notes on one key cover the beat, the voice goes to a matched note or else
        // the first in the list; the rest stay silent.
        const bool keyHeld = std::any_of (monoVoices.begin(), monoVoices.end(),
                                          [&note] (const MonoVoice& v) { return v.active && v.key == note.nn; });

        if (keyHeld)
            continue;

        const int index = allocMonoVoice (out, 0);
        auto& v = monoVoices[(size_t) index];
        v.active = true;
        v.noteId = note.id;
        v.pieceKey = note.pieceKey;
        v.key = note.nn;
        v.startBeat = note.start;
        v.endBeat = endOf (note);
        v.noteOnSample = noteOnSample;
        v.hint = i;
        fresh[(size_t) index] = true;
        ++monoActiveCount;
    }

    // The lead is known only now that every voice has its note, which is why the note-ons wait for
    // the loop below. A voice reassigned meanwhile sends just the note it ended up with.
    const int lead = monoLeadVoice (notes);

    if (const NoteData* leadNote = lead >= 0 ? lookUp (monoVoices[(size_t) lead], notes) : nullptr)
    {
        monoLastBend = monoBendFor (*leadNote, beat);
        midibytes::pitchBend (out, 1, monoLastBend, 0);
        sendMonoExpressionAt (out, *leadNote, beat, 0);
    }

    for (int k = 0; k < numMonoVoices; ++k)
    {
        auto& v = monoVoices[(size_t) k];

        if (! fresh[(size_t) k] || ! v.active)
            continue;

        const auto* note = lookUp (v, notes);
        midibytes::noteOn (out, 1, v.key, note != nullptr ? std::clamp (note->vel, 1, 127) : 100, noteOnSample);
        v.lastPolyPressure = -1;

        if (polyAftertouch && note != nullptr && hasLaneData (*note, 0))
        {
            v.lastPolyPressure = midibytes::truncatedLaneValue (note->pressureAtBeat (beat, true));
            midibytes::polyPressure (out, 1, v.key, v.lastPolyPressure, noteOnSample);
        }
    }

    storeMonoActiveCount();
}

//==============================================================================
int MidiEngine::allocMonoVoice (juce::MidiBuffer& out, int sample)
{
    // Takes the first free voice, else ends the one with the earliest start beat. Either way the
    // returned voice is inactive, and the caller must fill it in and raise the count.
    for (int k = 0; k < numMonoVoices; ++k)
        if (! monoVoices[(size_t) k].active)
            return k;

    int oldest = 0;

    for (int k = 1; k < numMonoVoices; ++k)
        if (monoVoices[(size_t) k].startBeat < monoVoices[(size_t) oldest].startBeat)
            oldest = k;

    auto& v = monoVoices[(size_t) oldest];
    midibytes::noteOff (out, 1, v.key, 0, sample);
    v.active = false;
    v.noteId = -1;
    v.pieceKey = 0;
    --monoActiveCount;
    return oldest;
}

// Picks the voice that steers the wheel: the latest start among voices with pitch points, or among
// all active ones if none has any; equal starts go to the higher note id. A voice from 4.0 with
// points thus leads one from 5.0 without. Gives -1 when nothing sounds.
int MidiEngine::monoLeadVoice (NoteView notes) const noexcept
{
    const auto pick = [&] (bool needPitchPoints) {
        int best = -1;

        for (int k = 0; k < numMonoVoices; ++k)
        {
            const auto& v = monoVoices[(size_t) k];

            if (! v.active)
                continue;

            if (needPitchPoints)
            {
                const auto* note = lookUp (v, notes);

                if (note == nullptr || note->PP.empty())
                    continue;
            }

            // The max keeps the index valid while nothing is picked; the test below then accepts
            // the voice without comparing.
            const auto& b = monoVoices[(size_t) std::max (best, 0)];

            if (best < 0 || v.startBeat > b.startBeat || (v.startBeat == b.startBeat && v.noteId > b.noteId))
                best = k;
        }

        return best;
    };

    const int withPoints = pick (true);
    return withPoints >= 0 ? withPoints : pick (false);
}

int MidiEngine::monoBendFor (const NoteData& note, double beat) const noexcept
{
    const double curve = note.len < 0.0001 ? 0.0 : note.pitchOffsetAtBeat (beat);
    return midibytes::bendValue (curve + note.mp, monoBendRange);
}

// Sends one lane value and records it along with its non-default flag. The later resets rely on
// that flag, so lane values have to be sent through here.
void MidiEngine::sendMonoExpression (juce::MidiBuffer& out, int kind, int value, int sample)
{
    if (kind == 0)
        midibytes::channelPressure (out, 1, value, sample);
    else
        midibytes::controller (out, 1, kind == 1 ? 74 : 10, value, sample);

    monoLastValue[(size_t) kind] = value;
    monoNonDefault[(size_t) kind] = value != monoDefaults[(size_t) kind];
}

// Sends the note's lanes even if unchanged, and resets the lanes it lacks where an earlier note
// left them off their defaults.
void MidiEngine::sendMonoExpressionAt (juce::MidiBuffer& out, const NoteData& note, double beat, int sample)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        const bool skipped = kind == 0 && polyAftertouch;

        if (hasLaneData (note, kind) && ! skipped)
            sendMonoExpression (out, kind, midibytes::truncatedLaneValue (laneAt (note, kind, beat)), sample);
        else if (monoNonDefault[(size_t) kind])
            sendMonoExpression (out, kind, monoDefaults[(size_t) kind], sample);
    }
}

// Ends every voice and adds controller 123, all notes off. The wheel is not centred here but
// marked for it, and the non-default flags stay set so that monoIdleReset can still act on them.
void MidiEngine::flushMonoBend (juce::MidiBuffer& output)
{
    for (auto& v : monoVoices)
    {
        if (v.active)
        {
            midibytes::noteOff (output, 1, v.key, 0, 0);
            v.active = false;
            v.noteId = -1;
            v.pieceKey = 0;
        }
    }

    midibytes::controller (output, 1, 123, 0, 0);
    // Must be read before the next line overwrites the last bend.
    recentrePending = monoLastBend != 8192;
    monoLastBend = 8192;
    // No lane value is -1, so the next one compared always goes out.
    monoLastValue = { -1, -1, -1 };
    monoActiveCount = 0;
    storeMonoActiveCount();
}

// Returns leftover lane values to their defaults after 1.5 seconds' worth of counted samples,
// which is 72,000 at 48 kHz. The sends clear the flags, so later calls return at once.
void MidiEngine::monoIdleReset (juce::MidiBuffer& out, int numSamples)
{
    if (! std::any_of (monoNonDefault.begin(), monoNonDefault.end(), [] (bool b) { return b; }))
        return;

    monoIdleSamples += std::max (0, numSamples);

    if ((double) monoIdleSamples < sampleRate * 1.5)
        return;

    for (int kind = 0; kind < 3; ++kind)
        if (monoNonDefault[(size_t) kind])
            sendMonoExpression (out, kind, monoDefaults[(size_t) kind], 0);
}

// Carries out the pending centring while stopped, on seeing a channel 1 message. A pitch bend
// cancels it, since the wheel then has a newer position; a note-on sends the centre at its own
// sample. Velocity 0 means a note-off and leaves the request pending.
void MidiEngine::applyMonoBendRecentre (juce::MidiBuffer& output, const uint8_t* data, int size, int sample,
                                        bool playing)
{
    if (playing || outputMode != 1 || size < 1 || (data[0] & 0x0f) != 0 || data[0] >= 0xf0)
        return;

    const int kind = data[0] & 0xf0;

    if (kind == 0xe0)
    {
        recentrePending = false;
        return;
    }

    if (kind == 0x90 && size >= 3 && data[2] > 0 && recentrePending)
    {
        midibytes::pitchBend (output, 1, 8192, sample);
        recentrePending = false;
    }
}
