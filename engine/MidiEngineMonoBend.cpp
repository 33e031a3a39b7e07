/*
 * Renders one block of MonoBend playback on channel 1. The block is first classed as a
 * continuation or a jump, the range and wheel set-up goes out if it is due, and a resync chases
 * what should sound. Note-offs, note-ons and continuous values follow in that order, so voices
 * that end are free before new notes ask for one. The stages share the voice pool and the last
 * sent wheel and lane values; the latter must match what went out, because later changes are
 * measured against them.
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
using namespace midienginedetail;

void MidiEngine::renderMonoBend (MidiEventSink& out, NoteView notes, const Block& block)
{
    const int solo = soloCount.load (std::memory_order_relaxed);
    const double previousEnd = lastBlockEnd;
    // A gap or overlap of up to 0.1 beat still counts as continuous. With a previous end of 4.0
    // and a start of 4.05, the note-on window below opens at 4.0, so a note at 4.02 still starts,
    // clamped to the front of the block.
    bool jump = ! wasPlaying || (previousEnd >= 0.0 && std::abs (block.start - previousEnd) > 0.1);
    wasPlaying = true;
    lastBlockEnd = block.end;

    const bool fullReset = fullResetRequest.exchange (0, std::memory_order_acq_rel) != 0;

    if (fullReset)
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

    // The exchange stands first so that a pending request is consumed even when jump is already
    // true; behind the || it would survive and cause a second chase in the next block.
    const bool resync = resyncRequest.exchange (0, std::memory_order_acq_rel) != 0 || jump;

    if (resync)
    {
        monoChase (out, notes, block.start, block.samples, solo, ! fullReset);
    }
    else if (wheelCentred)
    {
        // A new range while notes sound: the set-up centred the wheel, so the lead's bend (in the
        // new range) goes out again at once rather than at the next change.
        const int lead = monoLeadVoice (notes);

        if (const NoteData* leadNote = lead >= 0 ? lookUp (monoVoices[(size_t) lead], notes) : nullptr)
            midibytes::pitchBend (out, 1, monoLastBend = monoBendFor (*leadNote, block.start), 0);
    }

    monoNoteOffs (out, notes, block);

    const bool gapWindow = ! resync && previousEnd >= 0.0 && previousEnd < block.start;
    const int latestNoteOn = monoNoteOns (out, notes, block, gapWindow ? previousEnd : block.start, solo);

    if (block.end - block.start >= 0.0001)
        monoContinuous (out, notes, block, latestNoteOn);

    // These samples count from the start of this block and mean nothing in the next one.
    for (auto& v : monoVoices)
        v.noteOnSample = -1;
}

// A voice whose note is no longer found is released at sample 0 with velocity 0.
void MidiEngine::monoNoteOffs (MidiEventSink& out, NoteView notes, const Block& block)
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

            // An unedited note ends at its own end. An edited one that still covers the block
            // start keeps sounding with its new bounds; one that no longer does is released at the
            // block start.
            if (note->start == v.startBeat && end == v.endBeat)
            {
                offBeat = end;
            }
            else if (note->start <= block.start && block.start < end)
            {
                v.startBeat = note->start;
                v.endBeat = end;
                offBeat = end;
            }
            else
            {
                offBeat = block.start;
            }

            // An end exactly on the block end is left to the next block, where it falls on sample
            // 0.
            if (offBeat >= block.end)
                continue;

            sample = sampleOfBeat (offBeat, block.start, block.end, block.samples);
        }

        midibytes::noteOff (out, 1, v.key, velocity, sample);
        freeMonoVoice (v);
    }

    storeMonoActiveCount ();
}

// Returns the sample of the latest note-on, or -1 if no note started.
int MidiEngine::monoNoteOns (MidiEventSink& out, NoteView notes, const Block& block, double windowStart, int solo)
{
    int latest = -1;

    forEachStartingIn (
        notes, windowStart, block.end,
        [&] (std::size_t i)
        {
            const auto& note = notes[i];

            if (checkStart (note, solo, monoVoices) != StartCheck::start)
                return;

            const int s = sampleOfBeat (note.start, block.start, block.end, block.samples);
            // Wheel and lane values go out one sample ahead of the note-on, so the attack already
            // has its pitch. For s = 0 the note-on moves to sample 1 instead, if the block has
            // one.
            const int p = std::max (0, s - 1);

            for (auto& v : monoVoices)
            {
                // Channel 1 cannot tell two notes on one key apart, so the old one ends before the
                // new one begins.
                if (v.active && v.key == note.nn)
                {
                    midibytes::noteOff (out, 1, v.key, 0, std::max (0, s - 1));
                    freeMonoVoice (v);
                }
            }

            const int index = allocMonoVoice (out, s);
            auto& v = monoVoices[(size_t) index];
            const int m = s < 1 ? std::min (1, block.samples - 1) : s;
            takeMonoNote (v, note, i, m);

            if (monoLeadVoice (notes) == index)
            {
                const int target = monoBendFor (note, note.start);
                const int delta = target - monoLastBend;

                // A large wheel move is spread over up to 8 samples before p. From 8192 to 8592
                // with p = 3, the wheel gets 8292, 8392 and 8492 at samples 0 to 2, then 8592 at
                // 3. monoLastBend must stay unchanged until the ramp is done, as each step is
                // measured from it.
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

            // The lower limit is 1 because a note-on with velocity 0 means note-off.
            midibytes::noteOn (out, 1, note.nn, std::clamp (note.vel, 1, 127), m);
            v.lastPolyPressure = -1;

            if (polyAftertouch && hasLaneData (note, 0))
            {
                v.lastPolyPressure = midibytes::truncatedLaneValue (note.pressureAtBeat (note.start, true));
                midibytes::polyPressure (out, 1, note.nn, v.lastPolyPressure, m);
            }

            latest = std::max (latest, m);
            storeMonoActiveCount ();
        });

    return latest;
}

void MidiEngine::monoContinuous (MidiEventSink& out, NoteView notes, const Block& block, int latestNoteOn)
{
    const int n = block.samples;
    const auto grid = updateGrid (n);
    const int first = latestNoteOn + 1;

    // The lead is chosen once, after this block's note-ons. Updating samples before the latest of
    // them could apply a new lead's values before it sounds.
    const int lead = monoLeadVoice (notes);
    const NoteData* leadNote = lead >= 0 ? lookUp (monoVoices[(size_t) lead], notes) : nullptr;

    const auto update = [&] (int t)
    {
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
            // With poly aftertouch on, pressure goes out per key, so the channel pressure lane
            // falls through to its rest value. Without a lead the lanes also return to rest, while
            // the wheel stays where it is.
            const bool skipped = kind == 0 && polyAftertouch;

            if (! skipped && leadNote != nullptr && hasLaneData (*leadNote, kind))
            {
                const int value = midibytes::truncatedLaneValue (laneAt (*leadNote, kind, b));

                if (value != monoLastValue[(size_t) kind])
                    sendMonoExpression (out, kind, value, t);
            }
            else if (monoNonDefault[(size_t) kind])
            {
                sendMonoExpression (out, kind, monoDefaults[(size_t) kind], t);
            }
        }
    };

    // In a block of 128 samples the stride is 32, so a note-on at 40 gives updates at 41, 64 and
    // 96.
    if (latestNoteOn >= 0 && first < n)
        update (first);

    for (int j = 0; j < grid.steps; ++j)
    {
        const int t = j * grid.stride;

        if (t < n && t > first)
            update (t);
    }
}

} // namespace quirkstave
