/*
 * Times MIDI export and import on note data drawn from fixed seeds, so repeated runs work on the
 * same input. The export benchmarks build their notes in memory ahead of the timed loop; one times
 * the whole render, the other a single stage picked by its argument. The import benchmarks go
 * through a file in the temporary directory, which the first caller for a given note count writes
 * and later callers and later runs read again. The mido benchmark gives Python that same file, so
 * its time can be set beside the C++ importer's.
 */
#include "noteio/MidiExport.h"
#include "noteio/MidiImport.h"
#include "noteio/SmfWriter.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// Starts are 0.5 apart and lengths run from 1.0 up to 2.0, so each note overlaps the next and up
// to four sound together. bendPoints must be at least 2, because the point positions are divided
// by bendPoints - 1: with 80 points the last one lands on 79 / 79 = 1.0, the end of the note.
std::vector<NoteData> expressiveNotes (int count, int bendPoints)
{
    juce::Random random (7);
    std::vector<NoteData> notes;
    notes.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        // One draw after another, in this order: the same seed gives the same notes.
        const int key = 40 + random.nextInt (40);
        const double length = 1.0 + random.nextDouble ();
        PitchCurve pitch;
        for (int p = 0; p < bendPoints; ++p)
            pitch.push_back ({p / double (bendPoints - 1), random.nextDouble () * 4.0 - 2.0});
        AutomationCurve pressure, slide;
        for (int p = 0; p < 8; ++p)
        {
            pressure.push_back ({p / 7.0, random.nextDouble ()});
            slide.push_back ({p / 7.0, random.nextDouble ()});
        }
        notes.push_back (test::noteOf (key, i * 0.5, length)
                             .withPitch (std::move (pitch))
                             .withPressure (std::move (pressure))
                             .withSlide (std::move (slide))
                             .withEditedCurves (true, true, false));
    }

    return notes;
}

/** Export of 4,000 notes with 80 bend points each, MPE, pressure and slide on (pan off). */
void exportMpe (benchmark::State& state)
{
    const auto notes = expressiveNotes ((int) state.range (0), 80);
    MidiExportOptions options;
    options.includePan = false;
    size_t bytes = 0;

    for (auto _ : state)
    {
        // The render is repeated from the same notes on each pass, so the byte count kept after
        // the loop stands for any of them.
        auto file = renderMidiExport (options, notes, {});
        bytes = file.getSize ();
        benchmark::DoNotOptimize (file.getData ());
    }

    state.counters["bytes"] = (double) bytes;
}
BENCHMARK (exportMpe)->Arg (4000)->Unit (benchmark::kMillisecond);

/** The parts of the export above: note preparation, the event streams, the file bytes. */
void exportParts (benchmark::State& state)
{
    const auto notes = expressiveNotes (4000, 80);
    MidiExportOptions options;
    options.includePan = false;
    // Rendered once outside the loop, so the default case below times the byte writing alone.
    const auto tracks = renderMidiExportTracks (options, notes, {});

    for (auto _ : state)
    {
        switch (state.range (0))
        {
            case 0:
                benchmark::DoNotOptimize (prepareExportNotes (notes, options).notes.data ());
                break;
            case 1:
                benchmark::DoNotOptimize (renderMidiExportTracks (options, notes, {}).data ());
                break;
            default:
                benchmark::DoNotOptimize (writeStandardMidiFile (tracks, 480).getData ());
                break;
        }
    }
}
BENCHMARK (exportParts)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

/** A file of n notes over 16 channels, n / 100 note-ons never ended, n pitch bends. */
juce::File importFixture (int noteCount)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("noteio-bench-v2-" + juce::String (noteCount) + ".mid");
    // An existing file is taken as it is, without a look at its content. A change to the events
    // generated below therefore needs a new file name, or machines that ran the benchmark before
    // go on measuring the old file.
    if (file.existsAsFile ())
        return file;

    SmfTrack track;
    juce::Random random (3);
    for (int i = 0; i < noteCount; ++i)
    {
        const double tick = i * 60.0;
        // A channel comes round again after 16 notes, 960 ticks later, while a note ends after
        // 200. No key is struck again on its channel while it still sounds, so each note-off has
        // one note-on it can belong to.
        const int ch = i % 16;
        const int key = 40 + random.nextInt (50);
        track.add (tick, (std::uint8_t) (0x90 | ch), (std::uint8_t) key, 100);
        track.add (tick + 10, (std::uint8_t) (0xE0 | ch), 0, (std::uint8_t) random.nextInt (128));
        track.add (tick + 200, (std::uint8_t) (0x80 | ch), (std::uint8_t) key, 0);
    }
    // Keys the notes never use, so these stay open to the end (1,248 fit on 16 channels).
    for (int i = 0; i < noteCount / 100; ++i)
    {
        // Sixteen notes, one per channel, share a slot before the next key is used. Slots 0 to 39
        // are keys 0 to 39 and slots 40 to 77 are keys 90 to 127, around the 40 to 89 drawn above.
        // For i = 999 the slot is 62, which gives key 112 on channel index 7.
        const int slot = (i / 16) % 78;
        const int key = slot < 40 ? slot : slot + 50;
        track.add (i * 50.0, (std::uint8_t) (0x90 | (i % 16)), (std::uint8_t) key, 90);
    }

    // The events were not added in time order: a note's end at +200 goes in before the next note's
    // start at +60, and the open notes begin at tick 0 again.
    track.sortAndMatch ();
    const auto bytes = writeStandardMidiFile ({track}, 480);
    file.replaceWithData (bytes.getData (), bytes.getSize ());
    return file;
}

void importNotes (benchmark::State& state)
{
    const auto file = importFixture ((int) state.range (0));
    size_t notes = 0;

    for (auto _ : state)
    {
        // Reading and parsing the file are timed together with the import, and each pass starts
        // from an empty MidiFile.
        juce::MidiFile midi;
        readMidiData (file, midi);
        auto result = importMidiFile (midi);
        notes = result.notes.size ();
        benchmark::DoNotOptimize (result.notes.data ());
    }

    state.counters["notes"] = (double) notes;
    state.SetComplexityN (state.range (0));
}
BENCHMARK (importNotes)
    ->Arg (10000)
    ->Arg (25000)
    ->Arg (50000)
    ->Arg (100000)
    ->Unit (benchmark::kMillisecond)
    ->Complexity (benchmark::oN);

/** Debian's mido reading the same file and pairing its notes, timed inside Python (its start left out). */
void importNotesWithMido (benchmark::State& state)
{
    const auto file = importFixture ((int) state.range (0));
    const auto script = juce::String (R"(
import sys, time, mido
start = time.perf_counter()
midi = mido.MidiFile(sys.argv[1])
open_notes, notes, now = {}, 0, 0
for track in midi.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0:
            open_notes.setdefault((m.channel, m.note), []).append(now)
        elif m.type in ('note_off', 'note_on'):
            starts = open_notes.get((m.channel, m.note))
            if starts:
                starts.pop(0)
                notes += 1
print((time.perf_counter() - start) * 1000.0, notes)
)");
    double ms = 0;
    for (auto _ : state)
    {
        juce::ChildProcess p;
        if (! p.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName ()}))
        {
            state.SkipWithError ("python3 does not start");
            return;
        }
        const auto out = p.readAllProcessOutput ();
        // The script prints its milliseconds, a space and the note count, so the text before the
        // first space is the time.
        ms = out.upToFirstOccurrenceOf (" ", false, false).getDoubleValue ();
        // Manual time is given in seconds. The process start and the import of mido lie outside
        // the script's own clock and so outside this figure.
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["mido_ms"] = ms;
}
BENCHMARK (importNotesWithMido)
    ->Arg (10000)
    ->Arg (100000)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime ()
    ->Iterations (3);
} // namespace
