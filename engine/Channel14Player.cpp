/*
 * Turns a list of notes into note-ons and note-offs for one block at a time, using 16 voices that
 * persist between blocks. Each call first settles the voices already sounding, then gathers the
 * notes that start or must be picked up here, starts them in beat order, and ends those that
 * finish within the block. The block's start, length and sample count are stored first because
 * beatToSample reads them. The end of the last block shows whether the playhead moved on normally
 * or jumped.
 */
#include "engine/Channel14Player.h"

#include "engine/MidiBytes.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

using quirkstave::NoteData;

namespace
{
constexpr int channel14 = 14;
constexpr double sameStart = 1e-6;
} // namespace

bool Channel14Player::anyActive () const noexcept
{
    return std::any_of (voices.begin (), voices.end (), [] (const Voice& v) { return v.active; });
}

int Channel14Player::beatToSample (double beat) const noexcept
{
    if (length <= 1e-12 || samples < 2)
        return 0;

    const double s = std::trunc ((beat - b0) / length * samples);
    // clamp lets NaN through, and converting NaN to int is undefined, so it is caught first.
    return std::isnan (s) ? 0 : (int) std::clamp (s, 0.0, (double) (samples - 1));
}

void Channel14Player::endVoice (juce::MidiBuffer& output, Voice& voice, int sample)
{
    midibytes::noteOff (output, channel14, voice.key, 0, sample);
    voice.active = false;
    voice.startedThisCall = false;
}

// Covers only voices started in this call; older ones are settled before any note starts.
// Inclusive also ends a voice that stops exactly at the given beat.
void Channel14Player::endDueVoices (juce::MidiBuffer& output, double beat, bool inclusive)
{
    for (auto& v : voices)
        if (v.active && v.startedThisCall && (inclusive ? v.endBeat <= beat : v.endBeat < beat))
            endVoice (output, v, beatToSample (std::max (v.endBeat, b0)));
}

void Channel14Player::process (bool playing, double blockStart, double blockLength, int numSamples, NoteView notes,
                               juce::MidiBuffer& output, StartOffsets& startOffsets)
{
    b0 = blockStart;
    length = blockLength;
    samples = numSamples;

    for (auto& v : voices)
        v.startedThisCall = false;

    if (! playing)
    {
        // Stopping releases every voice at the first sample, and the cleared wasPlaying makes the
        // next playing block count as a jump.
        for (auto& v : voices)
            if (v.active)
                endVoice (output, v, 0);

        wasPlaying = false;
        return;
    }

    const double b1 = b0 + length;
    // Small differences between blocks are tolerated: 0.15 beats for a block of 0.1, and at least
    // 0.02 for very short ones. Anything beyond that is a jump, forwards or backwards.
    const bool jump = ! wasPlaying || std::abs (b0 - lastBlockEnd) > std::max (1.5 * length, 0.02);
    const auto endOf = [] (const NoteData& note) { return playednotes::endOf (note); };

    // Voices whose note is still there keep sounding, with its current end.
    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        const NoteData* match = nullptr;

        for (std::size_t i = 0; i < notes.size () && match == nullptr; ++i)
            if (notes[i].nn == v.key && std::abs (notes[i].start - v.startBeat) <= sameStart)
                match = &notes[i];

        // A note whose end is no longer a number would never reach it.
        if (match != nullptr && ! jump && std::isfinite (endOf (*match)))
            v.endBeat = endOf (*match);
        else
            endVoice (output, v, 0);
    }

    // An end edited to lie before this block is raised to b0 and so falls on sample 0. An end
    // exactly at b1 is left for the next block.
    for (auto& v : voices)
        if (v.active && v.endBeat < b1)
            endVoice (output, v, beatToSample (std::max (v.endBeat, b0)));

    // Up to 16 candidates, ordered by start (stable).
    std::array<const NoteData*, numVoices> candidates{};
    int count = 0;

    // Takes the first 16 that qualify in list order; sorting happens among those only.
    for (std::size_t i = 0; i < notes.size () && count < numVoices; ++i)
    {
        const auto& note = notes[i];
        const double end = endOf (note);

        // The key indexes the start-offset table, so it is checked before anything else.
        if (! midibytes::isValidKey (note.nn) || ! std::isfinite (note.start) || ! std::isfinite (end)
            || ! (end > note.start))
            continue;

        const bool playingAlready =
            std::any_of (voices.begin (), voices.end (),
                         [&note] (const Voice& v)
                         { return v.active && v.key == note.nn && std::abs (note.start - v.startBeat) <= sameStart; });

        if (playingAlready)
            continue;

        const bool startsInBlock = b0 <= note.start && note.start < b1;
        // Picks up a note already under way, but only after a jump; in steady playback such a note
        // is either sounding or was passed over at its start.
        const bool chased = jump && note.start <= b0 && b0 < end;

        if (! startsInBlock && ! chased)
            continue;

        int at = count++;

        // Insertion sort. The strict comparison keeps equal starts in list order: 4.5, 4.25, 4.5
        // becomes 4.25, then the first 4.5, then the second.
        while (at > 0 && candidates[(size_t) at - 1]->start > note.start)
        {
            candidates[(size_t) at] = candidates[(size_t) at - 1];
            --at;
        }

        candidates[(size_t) at] = &note;
    }

    for (int c = 0; c < count; ++c)
    {
        const auto& note = *candidates[(size_t) c];
        // Ends voices due by this start before looking for a free one, so their slots can be
        // reused and a repeated key gets its note-off before the new note-on.
        endDueVoices (output, std::max (b0, note.start), true);

        const auto free = std::find_if (voices.begin (), voices.end (), [] (const Voice& v) { return ! v.active; });

        // With all 16 voices busy the note is dropped, and the later ones are still tried.
        if (free == voices.end ())
            continue;

        free->active = true;
        free->startedThisCall = true;
        free->key = note.nn;
        free->startBeat = note.start;
        free->endBeat = endOf (note);

        // At least 1, because MIDI reads a note-on with velocity 0 as a note-off.
        const int velocity = std::clamp (note.vel, 1, 127);

        if (note.start >= b0)
        {
            // Written even when zero, so an offset left by an earlier chase of this key can't
            // carry over.
            startOffsets[(size_t) note.nn] = 0.0;
            midibytes::noteOn (output, channel14, note.nn, velocity, beatToSample (note.start));
        }
        else
        {
            // A note from beat 7 to 9 met at b0 = 8 stores 1.0 and starts at sample 0.
            startOffsets[(size_t) note.nn] = std::max (0.0, b0 - note.start);
            midibytes::noteOn (output, channel14, note.nn, velocity, 0);
        }
    }

    // Finishes notes that both start and end inside this block, such as 4.1 to 4.2 in a block from
    // 4 to 4.5.
    endDueVoices (output, b1, false);
    lastBlockEnd = b1;
    wasPlaying = true;
}

} // namespace quirkstave
