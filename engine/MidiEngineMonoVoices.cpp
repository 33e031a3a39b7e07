/*
 * Lets several notes sound together on MIDI channel 1, where one pitch bend and one set of
 * expression values serve them all. After a jump monoChase releases voices that no longer fit,
 * takes a voice for each note to be joined, lets one lead voice set bend and expression, and sends
 * the note-ons last. takeMonoNote and freeMonoVoice keep monoActiveCount in step with the active
 * flags, so voices should change state through them. The last sent values are remembered, which is
 * how flushMono, monoIdleReset and applyMonoBendRecentre know what must return to its default.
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

void MidiEngine::monoChase (MidiEventSink& out, NoteView notes, double beat, int numSamples, int solo, bool keep)
{
    // Marks the voices taken in this call. Their note-ons wait until the lead voice has set bend
    // and expression, or the attacks would sound with the old values.
    std::array<bool, numMonoVoices> fresh{};
    ChaseClaims<numMonoVoices> claims;

    // A full reset starts every note again, whatever the jump setting says.
    if (keep && keepVoicesOnJump)
        claimChasedVoices (monoVoices, notes, beat, solo, claims, [] (int, MonoVoice&, const NoteData&) {});

    for (int k = 0; k < numMonoVoices; ++k)
    {
        auto& v = monoVoices[(size_t) k];

        if (v.active && ! claims.voice[(size_t) k])
        {
            midibytes::noteOff (out, 1, v.key, 0, 0);
            freeMonoVoice (v);
        }
    }

    // One sample after the bend and the note-offs at sample 0. A block of a single sample gives 0,
    // and the order of sending decides instead.
    const int noteOnSample = std::min (1, numSamples - 1);

    for (std::size_t i = 0; i < notes.size (); ++i)
    {
        if (! coversBeat (notes, i, beat, solo) || claims.hasNote (i))
            continue;

        const auto& note = notes[i];

        if (! midibytes::isValidKey (note.nn))
        {
            skipBadKey (note);
            continue;
        }

        // A note-off on a shared channel names only the key, so two voices on one key could not be
        // ended separately. This also catches keys taken earlier in this loop.
        const bool keyHeld = std::any_of (monoVoices.begin (), monoVoices.end (),
                                          [&note] (const MonoVoice& v) { return v.active && v.key == note.nn; });

        if (keyHeld)
            continue;

        const int index = allocMonoVoice (out, 0);
        takeMonoNote (monoVoices[(size_t) index], note, i, noteOnSample);
        fresh[(size_t) index] = true;
    }

    // Picked after the new voices are taken, so that a note joined just now can lead.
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
        // The lower limit is 1 because a note-on with velocity 0 counts as a note-off.
        midibytes::noteOn (out, 1, v.key, note != nullptr ? std::clamp (note->vel, 1, 127) : 100, noteOnSample);
        // -1 lies outside 0..127 and means that no poly pressure was sent for this note yet.
        v.lastPolyPressure = -1;

        if (polyAftertouch && note != nullptr && hasLaneData (*note, 0))
        {
            v.lastPolyPressure = midibytes::truncatedLaneValue (note->pressureAtBeat (beat, true));
            midibytes::polyPressure (out, 1, v.key, v.lastPolyPressure, noteOnSample);
        }
    }

    storeMonoActiveCount ();
}

//==============================================================================
int MidiEngine::allocMonoVoice (MidiEventSink& out, int sample)
{
    for (int k = 0; k < numMonoVoices; ++k)
        if (! monoVoices[(size_t) k].active)
            return k;

    int oldest = 0;

    // Only reached when all voices are active. The strict comparison keeps the lowest index on a
    // tie: start beats 4, 2, 2 give voice 1.
    for (int k = 1; k < numMonoVoices; ++k)
        if (monoVoices[(size_t) k].startBeat < monoVoices[(size_t) oldest].startBeat)
            oldest = k;

    auto& v = monoVoices[(size_t) oldest];
    midibytes::noteOff (out, 1, v.key, 0, sample);
    freeMonoVoice (v);
    return oldest;
}

// Expects an inactive voice, since it counts monoActiveCount up. The key is copied so that the
// later note-off matches what was sent, even if the note is edited or deleted meanwhile.
void MidiEngine::takeMonoNote (MonoVoice& v, const NoteData& note, std::size_t index, int noteOnSample) noexcept
{
    v.active = true;
    v.noteId = note.id;
    v.pieceKey = note.pieceKey;
    v.key = note.nn;
    v.startBeat = note.start;
    v.endBeat = endOf (note);
    v.noteOnSample = noteOnSample;
    v.hint = index;
    ++monoActiveCount;
}

// Sends nothing: the caller sends the note-off. Call it once per active voice, or the count
// drifts.
void MidiEngine::freeMonoVoice (MonoVoice& v) noexcept
{
    v.active = false;
    v.noteId = -1;
    v.pieceKey = 0;
    --monoActiveCount;
}

// Tries the voices whose note has pitch points first and falls back to all active ones, so an
// older note with a curve leads a newer one without. Returns -1 when no voice is active.
int MidiEngine::monoLeadVoice (NoteView notes) const noexcept
{
    const auto pick = [&] (bool needPitchPoints)
    {
        int best = -1;

        for (int k = 0; k < numMonoVoices; ++k)
        {
            const auto& v = monoVoices[(size_t) k];

            if (! v.active)
                continue;

            if (needPitchPoints)
            {
                const auto* note = lookUp (v, notes);

                if (note == nullptr || note->PP.empty ())
                    continue;
            }

            // std::max only keeps the index valid while best is -1; the test below then succeeds
            // before b is read.
            const auto& b = monoVoices[(size_t) std::max (best, 0)];

            // The latest start wins, then the higher id: ids 7 and 9 both starting at beat 4 give
            // id 9.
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

void MidiEngine::sendMonoExpression (MidiEventSink& out, int kind, int value, int sample)
{
    if (kind == 0)
        midibytes::channelPressure (out, 1, value, sample);
    else
        midibytes::controller (out, 1, kind == 1 ? 74 : 10, value, sample);

    monoLastValue[(size_t) kind] = value;
    monoNonDefault[(size_t) kind] = value != monoDefaults[(size_t) kind];
}

// Without lane data, a value left by an earlier note goes back to its default. With polyAftertouch
// on, kind 0 takes that path too, because pressure is then sent per key.
void MidiEngine::sendMonoExpressionAt (MidiEventSink& out, const NoteData& note, double beat, int sample)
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

void MidiEngine::flushMono (MidiEventSink& output)
{
    for (auto& v : monoVoices)
    {
        if (v.active)
        {
            midibytes::noteOff (output, 1, v.key, 0, 0);
            freeMonoVoice (v);
        }
    }

    midibytes::controller (output, 1, 123, 0, 0);
    // Must read monoLastBend before the next line overwrites it. No bend is sent here; the flag
    // leaves that to applyMonoBendRecentre.
    recentrePending = monoLastBend != 8192;
    monoLastBend = 8192;
    monoLastValue = {-1, -1, -1};
    monoActiveCount = 0;
    storeMonoActiveCount ();
}

void MidiEngine::monoIdleReset (MidiEventSink& out, int numSamples)
{
    if (! std::any_of (monoNonDefault.begin (), monoNonDefault.end (), [] (bool b) { return b; }))
        return;

    monoIdleSamples += std::max (0, numSamples);

    // Counts 1.5 seconds across calls: 72000 samples at 48 kHz, the 141st block of 512.
    if ((double) monoIdleSamples < sampleRate * 1.5)
        return;

    for (int kind = 0; kind < 3; ++kind)
        if (monoNonDefault[(size_t) kind])
            sendMonoExpression (out, kind, monoDefaults[(size_t) kind], 0);
}

void MidiEngine::applyMonoBendRecentre (juce::MidiBuffer& output, const uint8_t* data, int size, int sample,
                                        bool playing)
{
    // The size test comes before data[0] is read. System messages need their own test, since 0xf0
    // has a low nibble of 0 and would pass as channel 1.
    if (playing || outputMode != OutputMode::monoBend || size < 1 || (data[0] & 0x0f) != 0 || data[0] >= 0xf0)
        return;

    const int kind = data[0] & 0xf0;

    if (kind == 0xe0)
    {
        // The player's own bend replaces the old one, so recentring now would undo it.
        recentrePending = false;
        return;
    }

    if (kind == 0x90 && size >= 3 && data[2] > 0 && recentrePending)
    {
        midibytes::pitchBend (output, 1, 8192, sample);
        recentrePending = false;
    }
}

} // namespace quirkstave
