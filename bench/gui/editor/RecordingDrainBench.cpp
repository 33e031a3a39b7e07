/*
 * Times RecordingDrain under two loads: one tick over many notes with dense curves, and the close
 * of a very long CC take. Both benchmarks hand their data to the processor while the timer is
 * paused, then time the call on the drain that works through it.
 */
#include "gui/editor/RecordingDrain.h"
#include "model/NoteSequence.h"
#include "processor/InterfaceRings.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
struct BenchEnvironment
{
    test::TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;

    static BenchEnvironment& get ()
    {
        static BenchEnvironment environment;
        return environment;
    }
};

// Needs at least two points, as the position divides by points - 1: with 2,000 points, k = 1999
// gives exactly 1. Pitch stays within 0.4 either side of 0, and pressure between 0.1 and 0.9.
NoteData freshTake (int i, int points)
{
    NoteData n;
    n.nn = 40 + i % 40;
    n.start = i * 0.5;
    n.len = 0.5;
    n.freshTake = true;
    for (int k = 0; k < points; ++k)
    {
        const double t = k / (double) (points - 1);
        n.PP.push_back (PitchPoint{t, 0.4 * std::sin (t * 40.0)});
        n.PressP.push_back (AutomationPoint{t, 0.5 + 0.4 * std::sin (t * 9.0)});
    }
    return n;
}

/** One tick that drains 48 fresh takes of 2,000 pitch and pressure points each. */
void BM_DrainOf48TakesWith2000PointCurves (benchmark::State& state)
{
    BenchEnvironment::get ();
    QuirkstaveAudioProcessor processor;
    RecordingDrain drain (processor, {});
    std::vector<NoteData> takes;
    for (int i = 0; i < 48; ++i)
        takes.push_back (freshTake (i, 2000));
    juce::uint32 now = 1000;
    for (auto _ : state)
    {
        state.PauseTiming ();
        // Empties the sequence so that every round drains into the same state instead of one that
        // grows.
        processor.getParts ().getMainSequence ().clear ();
        // Each take is copied by value and the copy moved away, which leaves the originals whole
        // for the next round.
        for (auto take : takes)
            processor.getParts ().getRecordedNotes ().push (std::move (take));
        state.ResumeTiming ();
        drain.tick (now += 33);
    }
}
BENCHMARK (BM_DrainOf48TakesWith2000PointCurves)->Unit (benchmark::kMillisecond);

/** The end of a CC take of one million points on one lane. */
void BM_CcTakeOfAMillionPoints (benchmark::State& state)
{
    BenchEnvironment::get ();
    auto& settings = AppSettings::instance ();
    settings.recordSimplifyMode = 1;
    for (auto _ : state)
    {
        state.PauseTiming ();
        // Built anew in each round, so no lane or point of an earlier take is left.
        QuirkstaveAudioProcessor processor;
        RecordingDrain drain (processor, {});
        processor.getParts ().getMainSequence ().addCCLane (1, "Mod", 0, 1);
        // 250 blocks of 4,000 events make the million. The tick after each block lets the drain
        // work in portions, and beats run on across blocks: block 1 starts at 4.0.
        for (int block = 0; block < 250; ++block)
        {
            for (int i = 0; i < 4000; ++i)
            {
                const double beat = (block * 4000 + i) * 0.001;
                processor.pushAudioToGuiMidiEvent (CCEventRecord{1, 1, beat, 0.5 + 0.4 * std::sin (beat)});
            }
            drain.tick (1000);
        }
        state.ResumeTiming ();
        drain.ccTake ();
    }
}
// The count is fixed because the library picks it from timed work alone and would not see the cost
// of feeding a million events.
BENCHMARK (BM_CcTakeOfAMillionPoints)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
