/*
 * Supplies chop rhythms from tables written here, from a MIDI file built and reread in memory, and
 * from MIDI files in a folder. Both MIDI routes go through rhythmFromMidiFile, which pairs
 * note-ons with note-offs and gives their times in beats, so built-in and user files follow the
 * same rules. A MIDI source that yields no hits is left out of the lists.
 */
#include "tools/generators/ChopRhythms.h"

#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quirkstave
{

namespace
{
// A rhythm file holding megabytes of notes is no rhythm: its matching of note-offs grows with the
// square of the open notes, so it is not read at all.
constexpr juce::int64 maxRhythmFileBytes = 1024 * 1024;

ChopRhythm named (const char* name, double length, std::vector<std::pair<double, double>> hits)
{
    ChopRhythm r;
    r.name = name;
    r.lengthBeats = length;
    r.hits = std::move (hits);
    return r;
}

// The ninth built-in travels as a small MIDI file, read the way a user's file is.
juce::MidiFile varnelRhythmFile ()
{
    const std::pair<double, double> hits[] = {{0, 0.25},      {0.625, 0.875}, {1, 1.25},     {1.625, 1.875}, {2, 2.25},
                                              {2.625, 2.875}, {3, 3.25},      {3.3125, 3.5}, {3.625, 3.875}};
    juce::MidiMessageSequence track;

    for (const auto& [s, e] : hits)
    {
        // At 480 ticks per beat these times fall on whole ticks, 0.625 on 300 and 3.3125 on 1590,
        // so writing the file rounds nothing.
        track.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), s * 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 36), e * 480.0);
    }

    track.updateMatchedPairs ();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    juce::MemoryOutputStream bytes;
    file.writeTo (bytes, 1);
    // The stream reads the bytes in place without copying them, so they must outlive it.
    juce::MemoryInputStream in (bytes.getData (), bytes.getDataSize (), false);
    juce::MidiFile read;
    read.readFrom (in);
    return read;
}
} // namespace

ChopRhythm rhythmFromMidiFile (const juce::MidiFile& source)
{
    // The conversion to seconds rewrites the timestamps in place, so it needs a copy of the const
    // source.
    auto file = source;
    file.convertTimestampTicksToSeconds ();
    ChopRhythm rhythm;
    // This tempo stands when the tracks hold no usable tempo event.
    double bpm = 120.0;

    for (int t = 0; t < file.getNumTracks (); ++t)
    {
        const auto* track = file.getTrack (t);

        for (int i = 0; i < track->getNumEvents (); ++i)
        {
            const auto& m = track->getEventPointer (i)->message;

            if (m.isTempoMetaEvent ())
            {
                const double secondsPerQuarter = m.getTempoSecondsPerQuarterNote ();

                // A tempo of 0 (or worse) makes every time infinite: the file's tempo is skipped.
                if (secondsPerQuarter > 0.0 && std::isfinite (secondsPerQuarter))
                    bpm = 60.0 / secondsPerQuarter;

                break;
            }
        }
    }

    // Turns seconds back into beats: at 90 BPM a beat lasts 2/3 of a second, so a note at 2
    // seconds falls on beat 3.
    const double secondsPerBeat = 60.0 / bpm;
    // Start beats of sounding notes by note number, shared by all tracks. A repeated note-on
    // replaces the start: on at 0, on at 1, off at 2 gives the hit (1, 2).
    std::map<int, double> open;
    double lastEnd = 0.0;

    for (int t = 0; t < file.getNumTracks (); ++t)
    {
        const auto* track = file.getTrack (t);

        for (int i = 0; i < track->getNumEvents (); ++i)
        {
            const auto& m = track->getEventPointer (i)->message;
            const double beat = m.getTimeStamp () / secondsPerBeat;

            if (! std::isfinite (beat))
                continue;

            // JUCE reports a note-on with velocity 0 as a note-off by default, so files that end
            // notes that way pair up too.
            if (m.isNoteOn ())
            {
                open[m.getNoteNumber ()] = beat;
            }
            else if (m.isNoteOff ())
            {
                const auto found = open.find (m.getNoteNumber ());

                if (found == open.end ())
                    continue;

                rhythm.hits.emplace_back (found->second, beat);
                // Erasing the entry keeps a second note-off from producing another hit.
                open.erase (found);
                lastEnd = std::max (lastEnd, beat);
            }
        }
    }

    // Hits were collected in the order they ended; rhythmSlices relies on start order to stop
    // early.
    std::sort (rhythm.hits.begin (), rhythm.hits.end ());
    // Rounds up to whole bars: a last end at 3.875 gives 4 beats, one at 4.5 gives 8.
    rhythm.lengthBeats = 4.0 * std::ceil (lastEnd / 4.0);

    // Without hits the length would be 0, and later code divides by it.
    if (rhythm.lengthBeats < 1.0)
        rhythm.lengthBeats = 4.0;

    return rhythm;
}

std::vector<ChopRhythm> builtInChopRhythms ()
{
    std::vector<ChopRhythm> list;
    {
        std::vector<std::pair<double, double>> hits;
        bool longStep = true;

        for (double start = 0.0; start < 4.0; longStep = ! longStep)
        {
            // Long and short steps alternate and each sounds for 85 percent of its step, so the
            // first hits are 0 to 0.6375 and 0.75 to 0.9625.
            const double step = longStep ? 0.75 : 0.25;
            hits.emplace_back (start, std::min (4.0, start + 0.85 * step));
            start += step;
        }

        list.push_back (named ("Dotted 8th", 4, hits));
    }
    {
        std::vector<std::pair<double, double>> swing, offBeat;

        for (int i = 0; i < 4; ++i)
        {
            swing.emplace_back (i, i + 0.58);
            swing.emplace_back (i + 0.667, i + 0.9);
            offBeat.emplace_back (i + 0.5, i + 0.9);
        }

        list.push_back (named ("Swing", 4, swing));
        list.push_back (named ("Off-Beat", 4, offBeat));
    }
    list.push_back (named ("Tresillo", 4, {{0, 0.7}, {0.75, 1.45}, {1.5, 2}, {2, 2.7}, {2.75, 3.45}, {3.5, 4}}));
    list.push_back (named ("Clave", 4, {{0, 0.2}, {0.75, 0.95}, {1.5, 1.7}, {2, 2.2}, {3, 3.2}}));
    list.push_back (named ("Trap", 4,
                           {{0, 0.18},
                            {0.5, 0.56},
                            {0.625, 0.685},
                            {1, 1.18},
                            {1.5, 1.68},
                            {1.75, 1.93},
                            {2, 2.18},
                            {2.5, 2.56},
                            {2.625, 2.685},
                            {2.75, 2.93},
                            {3, 3.18},
                            {3.5, 3.68},
                            {3.75, 3.93}}));
    // The one built-in that is 3 beats long, so a pass of it wraps sooner than the others.
    list.push_back (named ("Waltz", 3, {{0, 0.85}, {1, 1.6}, {2, 2.6}}));
    {
        std::vector<std::pair<double, double>> hits;

        // Five of eight half-beat steps sound, each for 85 percent of its step, or 0.425 beats.
        for (const int s : {0, 1, 3, 4, 6})
            hits.emplace_back (s * 0.5, s * 0.5 + 0.425);

        list.push_back (named ("Euclidean", 4, hits));
    }

    auto varnel = rhythmFromMidiFile (varnelRhythmFile ());

    if (! varnel.hits.empty ())
    {
        varnel.name = "VarnelRhythm";
        list.push_back (std::move (varnel));
    }

    return list;
}

juce::File rhythmsFolder ()
{
    return checkedChild (currentAppDataFolder (), "Rhythms");
}

std::vector<ChopRhythm> readUserRhythms (const juce::File& folder)
{
    std::vector<ChopRhythm> list;

    if (! folder.isDirectory ())
    {
        // A folder made just now has nothing to list, so the empty result is returned at once.
        folder.createDirectory ();
        return list;
    }

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.mid;*.midi");
    // The order of a directory search is not guaranteed; sorting keeps list positions the same
    // from one read to the next.
    std::sort (files.begin (), files.end (),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName ().compareIgnoreCase (b.getFullPathName ()) < 0; });

    for (const auto& file : files)
    {
        const auto in = openRegularFile (file, maxRhythmFileBytes);
        juce::MidiFile midi;

        // One file that cannot be opened or parsed is passed over and the rest are still read.
        if (in == nullptr || ! midi.readFrom (*in))
            continue;

        auto rhythm = rhythmFromMidiFile (midi);

        if (rhythm.hits.empty ())
            continue;

        rhythm.name = file.getFileNameWithoutExtension ();
        list.push_back (std::move (rhythm));
    }

    return list;
}

} // namespace quirkstave
