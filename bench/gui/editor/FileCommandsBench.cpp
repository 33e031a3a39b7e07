/*
 * Times the editor's file commands: saving a sketch, an autosave tick with nothing due, the drag
 * preview of a MIDI file and its import. Each benchmark takes the shared environment first, then
 * builds a processor and an editor on it, declared in that order so that the editor goes down
 * before the processor it refers to. Filling the sequence and writing the MIDI files happen before
 * the timed loops. The save and import runs also report counters read after their loops.
 */
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// Members go down in reverse order, so the temporary home outlives JUCE's GUI.
struct BenchEnvironment
{
    test::TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;

    static BenchEnvironment& get ()
    {
        // Built on the first call rather than at program load, then shared by the benchmarks until
        // the process exits.
        static BenchEnvironment environment;
        return environment;
    }
};

// Starts lie a quarter beat apart and lengths are half a beat, so neighbours overlap in pairs. The
// batch must be closed after the last note.
void fillNotes (NoteSequence& seq, int count, int pointsPerNote)
{
    seq.beginBatch ();
    for (int i = 0; i < count; ++i)
    {
        NoteData n;
        n.nn = 36 + i % 60;
        n.start = i * 0.25;
        n.len = 0.5;
        for (int k = 0; k < pointsPerNote; ++k)
        {
            PitchPoint p;
            // Spreads the points over 0 to 1: with 8 points, k = 0, 1 and 7 give 0, 1/7 and 1.
            // jmax keeps the divisor at 1 for a single point, which then lands on 0.
            p.t = k / (double) juce::jmax (1, pointsPerNote - 1);
            p.p = (k % 3) * 0.5;
            n.PP.push_back (p);
        }
        seq.addNote (std::move (n));
    }
    seq.endBatch ();
}

/** A type-1 file of one track with count notes, four per beat, through JUCE's writer. */
juce::File writeMidi (const juce::File& folder, int count)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < count; ++i)
    {
        // At 480 ticks a quarter note, 120 ticks is a quarter beat. A pitch returns only after 60
        // notes (7,200 ticks), long after its note-off at tick + 100, so equal pitches never
        // overlap.
        const double tick = i * 120.0;
        track.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 60, (juce::uint8) 100), tick);
        track.addEvent (juce::MidiMessage::noteOff (1, 36 + i % 60), tick + 100.0);
    }
    track.updateMatchedPairs ();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    const auto target = folder.getChildFile ("bench-" + juce::String (count) + ".mid");
    juce::FileOutputStream out (target);
    // JUCE opens an existing file for appending. The library may call a benchmark function several
    // times, so without the rewind and truncate a later call would add a second MIDI file behind
    // the first.
    out.setPosition (0);
    out.truncate ();
    file.writeTo (out);
    return target;
}
} // namespace

// Save of 20,000 notes of 8 pitch points each: the state, the checked write and the rename.
static void BM_SaveSketch20000Notes (benchmark::State& state)
{
    auto& env = BenchEnvironment::get ();
    QuirkstaveAudioProcessor processor;
    fillNotes (processor.getParts ().getMainSequence (), 20000, 8);
    QuirkstaveAudioProcessorEditor editor (processor);
    const auto target = env.home.path ().getChildFile ("bench.qv");
    for (auto _ : state)
        benchmark::DoNotOptimize (editor.getFileCommands ().writeSketchFile (target, true, "save"));
    state.counters["bytes"] = (double) target.getSize ();
}
// Wall time also counts the waiting on the disk, which CPU time would leave out.
BENCHMARK (BM_SaveSketch20000Notes)->Unit (benchmark::kMillisecond)->UseRealTime ();

// The autosave check of a tick that is not due (30 times a second).
static void BM_AutosaveTickNotDue (benchmark::State& state)
{
    BenchEnvironment::get ();
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& files = editor.getFileCommands ();
    files.autosaveTick (); // arms the interval
    for (auto _ : state)
        files.autosaveTick ();
}
BENCHMARK (BM_AutosaveTickNotDue)->Unit (benchmark::kMicrosecond);

// Dragging a 50,000-note MIDI file over the roll: read, converted and shifted for the ghost.
static void BM_DragEnterPreview50000Notes (benchmark::State& state)
{
    auto& env = BenchEnvironment::get ();
    const auto midi = writeMidi (env.home.path (), 50000);
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    for (auto _ : state)
    {
        roll.fileDrops.dragEnter ({midi.getFullPathName ()}, 300, 300);
        benchmark::DoNotOptimize (roll.fileDrops.dropPreviewNotes.size ());
        // Ends the drag within the timed part, so that each round is one whole enter and leave.
        roll.fileDrops.dragExit ();
    }
}
BENCHMARK (BM_DragEnterPreview50000Notes)->Unit (benchmark::kMillisecond)->UseRealTime ();

// Import of a 10,000-note MIDI file: read, one undo step, one batch.
static void BM_Import10000Notes (benchmark::State& state)
{
    auto& env = BenchEnvironment::get ();
    const auto midi = writeMidi (env.home.path (), 10000);
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& files = editor.getFileCommands ();
    files.showMessage = nullptr;
    std::uint64_t publications = 0;
    for (auto _ : state)
    {
        const auto before = processor.getParts ().getMainSequence ().getVersion ();
        files.importNotesFile (midi);
        // Overwritten every round, so the counter tells how far the version moved in the last
        // import alone, not over the run.
        publications = processor.getParts ().getMainSequence ().getVersion () - before;
    }
    state.counters["publications"] = (double) publications;
    state.counters["notes"] = processor.getParts ().getMainSequence ().getNoteCount ();
}
BENCHMARK (BM_Import10000Notes)->Unit (benchmark::kMillisecond)->UseRealTime ();
