/*
 * Turns selected notes into rhythm hits and stores them as a MIDI file. rhythmHitsFromNotes shifts
 * the notes to a common origin, rhythmMidiFileBytes sorts, merges and trims the hits into a single
 * track, and writeRhythmMidiFile puts those bytes on disk.
 */
#include "tools/edits/RhythmFile.h"
#include "settings/AtomicFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{

std::vector<RhythmHit> rhythmHitsFromNotes (const std::vector<NoteData>& notes, const std::set<int>& selected)
{
    std::vector<RhythmHit> hits;
    double earliest = 1e300;

    for (const auto& n : notes)
        if (selected.count (n.id) != 0 && n.len > 0.0)
        {
            hits.emplace_back (n.start, n.start + n.len);
            earliest = std::min (earliest, n.start);
        }

    if (hits.empty ())
        return hits;

    // Rounding down to a whole beat keeps the position within the beat: an earliest start of 4.5
    // gives a hit at 0.5. The small addition lets 3.9999995 count as beat 4.
    const double origin = std::floor (earliest + 0.000001);

    for (auto& [s, e] : hits)
    {
        s -= origin;
        e -= origin;
    }

    return hits;
}

juce::MemoryBlock rhythmMidiFileBytes (std::vector<RhythmHit> hits)
{
    // Merging looks at the last kept hit and trimming at the next one, so both rely on ascending
    // starts.
    std::sort (hits.begin (), hits.end ());
    std::vector<RhythmHit> kept;

    for (const auto& hit : hits)
    {
        if (! kept.empty () && std::abs (hit.first - kept.back ().first) < 0.0001)
            kept.back ().second = std::max (kept.back ().second, hit.second);
        else
            kept.push_back (hit);
    }

    // All hits share one key, so an overlapping note-off would end the following hit as well.
    for (std::size_t i = 0; i + 1 < kept.size (); ++i)
        kept[i].second = std::min (kept[i].second, kept[i + 1].first);

    auto ticks = [] (double beats) { return (int) std::round (beats * 960.0); };
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    bool any = false;

    for (const auto& [s, e] : kept)
    {
        if (e - s < 0.001)
            continue;

        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), ticks (s));
        // Added before the next hit's note-on, so where both fall on one tick the earlier note
        // ends first.
        track.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0), ticks (e));
        any = true;
    }

    if (! any)
        return {};

    track.updateMatchedPairs ();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::MemoryOutputStream out;

    if (! file.writeTo (out, 1))
        return {};

    return out.getMemoryBlock ();
}

bool writeRhythmMidiFile (const juce::File& target, const std::vector<RhythmHit>& hits)
{
    const auto bytes = rhythmMidiFileBytes (hits);

    // Tested before the folder is made, so an empty rhythm leaves the disk untouched.
    if (bytes.isEmpty ())
        return false;

    if (! target.getParentDirectory ().createDirectory ())
        return false;

    AtomicWriteOptions options;
    options.skipIfUnchanged = false;
    options.replaceAttempts = 5;
    options.retryDelayMs = 100;
    return writeFileAtomically (target, bytes, options).wasOk ();
}

juce::String rhythmFileName (const juce::String& typed)
{
    return juce::File::createLegalFileName (typed.trim ());
}

} // namespace quirkstave
