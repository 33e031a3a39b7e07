/*
 * Plays notes as MPE, one note per voice, with voice i on channel i + 2 and channel 1 for the zone
 * set-up. renderMpe takes each block in a fixed order: resync after a jump or a request,
 * note-offs, note-ons, then continuous expression, so channels freed by note-offs are available to
 * the note-ons. Serial numbers for note-ons and releases decide which voice is reused or stolen.
 * The last values sent are kept in each voice, so that later steps send only changes.
 */
#include "engine/EngineDebugLog.h"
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

void MidiEngine::renderMpe (MidiEventSink& out, NoteView notes, const Block& block)
{
    const int solo = soloCount.load (std::memory_order_relaxed);

    // Resync decision
    const bool resyncAsked = resyncRequest.exchange (0, std::memory_order_acq_rel) != 0;
    // Both exchanges run in every call, so a request is used up exactly once, even when a jump
    // would have caused the resync anyway.
    const bool fullReset = fullResetRequest.exchange (0, std::memory_order_acq_rel) != 0;

    if (fullReset)
        rangesSent = false;

    const double previousEnd = lastBlockEnd;
    bool jump = ! wasPlaying;

    if (previousEnd >= 0.0)
    {
        const double gap = block.start - previousEnd;
        // Backwards, half a block is tolerated but at least 0.001 beat: with blocks of 0.02 beat,
        // a start 0.015 beat early is a jump and 0.005 is not. Forwards up to 0.1 beat passes as a
        // small gap, which the note-on window covers below.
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

    // Set before any note starts in this block. With the counter at 41 the threshold is 42: voices
    // up to 41 may be stolen, while this block's own notes get 42 and up and are spared.
    stealThreshold = noteOnCounter + 1;

    if (resync)
        resyncMpe (out, notes, block.start, ! fullReset, block.samples, solo);

    mpeNoteOffs (out, notes, block);

    // After a small gap the window reaches back to the previous end, so notes starting inside the
    // gap are not lost: previous end 4.00 and start 4.05 search from 4.00. After a resync this is
    // unnecessary, as it has already started what covers the block's start.
    const bool gapWindow = ! resync && previousEnd >= 0.0 && previousEnd < block.start;
    mpeNoteOns (out, notes, block, gapWindow ? previousEnd : block.start, solo);

    if (block.end - block.start >= 0.0001)
        mpeContinuous (out, notes, block);

    for (auto& v : voices)
    {
        // Carries the countdown into the next block: 128 minus a block of 64 leaves 64. An overdue
        // refresh stops at 0 and fires at the next block's first step; -1 means already done and
        // stays.
        if (v.forcedRefresh > 0)
            v.forcedRefresh = std::max (0, v.forcedRefresh - block.samples);

        // Lets a held voice take part from step 0 of the next block, since mpeContinuous skips
        // voices whose noteOnSample is not below the step.
        v.noteOnSample = -1;
    }
}

void MidiEngine::sendZoneSetup (MidiEventSink& out)
{
    // MPE configuration message: lower zone with 14 member channels.
    midibytes::controller (out, 1, 101, 0, 0);
    midibytes::controller (out, 1, 100, 6, 0);
    // Data entry writes to the parameter that controllers 101 and 100 selected just before, so
    // this order must stay.
    midibytes::controller (out, 1, 6, numMpeVoices, 0);
    midibytes::controller (out, 1, 38, 0, 0);
    // Must follow the configuration message, which puts a receiver's bend ranges back to their
    // defaults.
    sendMpeBendRanges (out);
    midibytes::pitchBend (out, 1, 8192, 0);
}

void MidiEngine::sendMpeBendRanges (MidiEventSink& out)
{
    const int master = masterRangeEnabled ? (int) masterBendRange : 0;
    midibytes::bendRangeRpn (out, 1, master, true, 0);

    for (int channel = 2; channel <= 15; ++channel)
        midibytes::bendRangeRpn (out, channel, (int) mpeBendRange, true, 0);
}

//==============================================================================
void MidiEngine::mpeNoteOffs (MidiEventSink& out, NoteView notes, const Block& block)
{
    const bool moving = notesBeingMoved.load (std::memory_order_relaxed);

    for (int i = 0; i < numMpeVoices; ++i)
    {
        auto& v = voices[(size_t) i];

        if (! v.active)
            continue;

        // A null result means the note is gone; its voice is released with velocity 0.
        const auto* note = lookUp (v, notes);
        int releaseVelocity = 0;

        if (note != nullptr)
        {
            const double end = endOf (*note);
            releaseVelocity = std::clamp (note->relVel, 0, 127);

            if (note->start == v.startBeat && end == v.endBeat)
            {
                // The end is tested against the block's start only. A note ending at 4.00 stays on
                // through the block 3.99 to 4.01 and is released at sample 0 of the next one.
                if (block.start < end)
                    continue;
            }
            else if ((block.start >= note->start && block.start < end) || moving)
            {
                // The note was moved or resized while sounding. If it still covers the block's
                // start, or notes are being moved right now, the voice takes the new times and
                // rings on instead of being cut.
                v.startBeat = note->start;
                v.endBeat = end;
                continue;
            }
        }

        midibytes::noteOff (out, i + 2, v.key, releaseVelocity, 0);
        freeMpeVoice (i);
        --activeCount;
        storeActiveCount ();
    }
}

void MidiEngine::mpeNoteOns (MidiEventSink& out, NoteView notes, const Block& block, double windowStart, int solo)
{
    auto& log = engineDebugLogStream ();

    forEachStartingIn (
        notes, windowStart, block.end,
        [&] (std::size_t i)
        {
            const auto& note = notes[i];
            // Also filters notes that already have a voice, such as one a resync started at this
            // block's first beat.
            const auto check = checkStart (note, solo, voices);

            if (check != StartCheck::start)
            {
                if (check == StartCheck::alreadySounding && log.isEnabled ())
                    log.writeFormatted ("ENG skip-active id=%d note=%d startBeat=%.4f", note.id, note.nn, note.start);
                return;
            }

            const int s = sampleOfBeat (note.start, block.start, block.end, block.samples);
            // Expression goes one sample ahead of the note-on, so the attack already has its own
            // bend: s = 100 gives 99 and 100. At s = 0 the note-on moves to sample 1 instead, if
            // the block is long enough. A stolen voice's note-off also lands on p.
            const int p = std::max (0, s - 1);
            const int voice = allocMpeVoice (out, p);

            if (voice < 0)
                return;

            voices[(size_t) voice].hint = i;

            if (log.isEnabled ())
                log.writeFormatted ("ENG note-on id=%d note=%d ch=%d smp=%d startBeat=%.4f block=[%.4f,%.4f)", note.id,
                                    note.nn, voice + 2, s, note.start, block.start, block.end);

            const int n = s < 1 ? std::min (1, block.samples - 1) : s;
            startMpeVoice (out, voice, note, note.start, p, n);
        });
}

// Expects a voice from allocMpeVoice. exprBeat is the beat at which the curves are read: the
// note's start normally, the current beat when a resync joins the note midway.
void MidiEngine::startMpeVoice (MidiEventSink& out, int voice, const NoteData& note, double exprBeat, int exprSample,
                                int noteOnSample)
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
    // The next multiple of 128 samples after the note-on, counted from subBlockOffset's origin and
    // expressed relative to this sub-block. Offset 64 and note-on 100 make 164, the next multiple
    // is 256, and 256 - 64 gives 192.
    v.forcedRefresh = (subBlockOffset + noteOnSample) / 128 * 128 + 128 - subBlockOffset;

    const auto e = mpeExpressionAt (note, exprBeat);
    v.lastBend = e.bend;
    v.lastPressure = e.pressure;
    v.lastSlide = e.slide;
    v.lastPan = e.pan;

    // The note-on comes last because both samples can be equal, and then only the order of sending
    // puts the expression first.
    midibytes::pitchBend (out, channel, v.lastBend, exprSample);
    midibytes::channelPressure (out, channel, v.lastPressure, exprSample);
    midibytes::controller (out, channel, 74, v.lastSlide, exprSample);
    midibytes::controller (out, channel, 10, v.lastPan, exprSample);
    midibytes::noteOn (out, channel, note.nn, velocityFor (note), noteOnSample);

    ++activeCount;
    storeActiveCount ();
}

// Reads the note's own curves. The pressure and slide modulation in mod is left out and comes in
// with mpeContinuous. Pan uses the same conversion there, so a steady lane causes no extra
// message.
MidiEngine::MpeExpression MidiEngine::mpeExpressionAt (const NoteData& note, double beat) const noexcept
{
    return {bendFromSemitones (note.pitchOffsetAtBeat (beat) + note.mp),
            midibytes::roundedLaneValue (note.pressureAtBeat (beat, true)),
            midibytes::roundedLaneValue (note.slideAtBeat (beat, true)),
            midibytes::truncatedLaneValue (note.panAtBeat (beat, true))};
}

// An override replaces the note's velocity, otherwise the offset is added and the fraction
// dropped: 100 with -20.5 gives 79. The result stays at 1 or more, as velocity 0 would end the
// note; a non-finite sum also gives 1.
int MidiEngine::velocityFor (const NoteData& note) const noexcept
{
    const auto& record = mod.useGroupRecords ? slotRecordFor (note.id) : mod.global;
    const double v = record.velocityOverride ? std::trunc ((double) record.velocityOverrideValue)
                                             : std::trunc ((double) record.velocityOffset + note.vel);
    return (int) std::clamp (std::isfinite (v) ? v : 1.0, 1.0, 127.0);
}

const MidiEngine::ModulationRecord& MidiEngine::slotRecordFor (int noteId) const noexcept
{
    // Bits 20 to 22 of the id choose the slot: 3145733 is 3 * 1048576 + 5 and gives slot 3. The
    // mask keeps the index within 0..7.
    return mod.slots[(size_t) ((noteId >> 20) & 7)];
}

// Prefers the free voice released longest ago, whose last note has had the most time to fade
// before new bends reach its channel. Starting at cursor makes equal serials go round in turn.
// With no free voice the oldest one below stealThreshold is stolen; -1 means every voice was
// started in this block, and the caller must drop the note.
int MidiEngine::allocMpeVoice (MidiEventSink& out, int sample)
{
    int chosen = -1;

    for (int k = 0; k < numMpeVoices; ++k)
    {
        const int i = (cursor + k) % numMpeVoices;
        const auto& v = voices[(size_t) i];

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

        if (chosen < 0)
            return -1;

        midibytes::noteOff (out, chosen + 2, voices[(size_t) chosen].key, 0, sample);
        freeMpeVoice (chosen);
        --activeCount;
        storeActiveCount ();
    }

    cursor = (chosen + 1) % numMpeVoices;
    return chosen;
}

//==============================================================================
void MidiEngine::resyncMpe (MidiEventSink& out, NoteView notes, double beat, bool keep, int numSamples, int solo)
{
    ChaseClaims<numMpeVoices> claims;

    if (! keep || ! keepVoicesOnJump)
    {
        // claims stays empty on this path, so every note covering the beat is started anew below.
        releaseAllMpe (out);
    }
    else
    {
        claimChasedVoices (voices, notes, beat, solo, claims,
                           [&] (int k, MpeVoice& v, const NoteData& note)
                           {
                               const int channel = k + 2;
                               const auto e = mpeExpressionAt (note, beat);

                               // A kept voice gets no new note-on. Only values that differ at the
                               // new beat are sent, and the assignment inside the call keeps the
                               // stored value equal to what went out.
                               if (e.bend != v.lastBend)
                                   midibytes::pitchBend (out, channel, v.lastBend = e.bend, 0);
                               if (e.pressure != v.lastPressure)
                                   midibytes::channelPressure (out, channel, v.lastPressure = e.pressure, 0);
                               if (e.slide != v.lastSlide)
                                   midibytes::controller (out, channel, 74, v.lastSlide = e.slide, 0);
                               if (e.pan != v.lastPan)
                                   midibytes::controller (out, channel, 10, v.lastPan = e.pan, 0);
                           });

        for (int k = 0; k < numMpeVoices; ++k)
        {
            // An active voice that no note claimed does not belong at the new beat and ends here,
            // which also frees its channel for the notes started below.
            if (voices[(size_t) k].active && ! claims.voice[(size_t) k])
            {
                midibytes::noteOff (out, k + 2, voices[(size_t) k].key, 0, 0);
                freeMpeVoice (k);
                --activeCount;
            }
        }
    }

    const int noteOnSample = std::min (1, numSamples - 1);

    for (std::size_t i = 0; i < notes.size (); ++i)
    {
        // A claimed note is already sounding in its kept voice; starting it here would double it.
        if (! coversBeat (notes, i, beat, solo) || claims.hasNote (i))
            continue;

        const auto& note = notes[i];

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

    // Publishes the count after the release loop above, which lowers activeCount without storing
    // it.
    storeActiveCount ();
}

} // namespace quirkstave
