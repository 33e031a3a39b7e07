#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** A 1200 x 700 roll with 2,000 notes, driven by the roll's own bench steps: each iteration is one
    bench tick followed by the paint it asks for. */
struct StepRoll
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    juce::Image frame{juce::Image::ARGB, 1200, 700, true, juce::SoftwareImageType ()};

    StepRoll ()
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 1200, 700);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        std::vector<NoteData> list;
        for (int i = 0; i < 2000; ++i)
        {
            NoteData n;
            n.nn = 60 + (i * 5) % 24;
            n.start = 0.5 * i;
            n.len = 0.5;
            list.push_back (n);
        }
        sequence.setNotes (list);
        roll.syncFromModel ();
    }
    void paint ()
    {
        juce::Graphics g (frame);
        roll.paint (g);
    }
};

void benchStep (benchmark::State& state)
{
    StepRoll bench;
    const int step = (int) state.range (0);
    // The sweep's side-by-side pictures go to a temporary folder, not the user's settings.
    bench.roll.benchSteps.snapshotFolderOverride =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quirkstave-sweep-bench");
    int tick = 0;
    for (auto _ : state)
    {
        bench.roll.runBenchStep (step, tick++);
        bench.paint ();
    }
    bench.roll.finishBenchRun (step);
    state.counters["step"] = step;
}
// 0 scroll X, 1 scroll Y, 2 zoom X, 3 zoom Y, 4 drag, 5 pops, 6 press cycles, 7 hover sweep.
BENCHMARK (benchStep)->DenseRange (0, 7)->Unit (benchmark::kMillisecond);
} // namespace
