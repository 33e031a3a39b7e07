#include "bench/gui/roll/BenchPatterns.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// After a one-note edit the roll refreshes its copy; this is what every edit gesture pays.
void syncAfterOneNoteEdit (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PitchCurve rising;
    for (int p = 0; p < 8; ++p)
        rising.push_back ({p / 7.0, 0.1 * p, 0, 0, 0, 0, false, false});

    std::vector<NoteData> notes;
    for (size_t i = 0; i < (size_t) state.range (0); ++i)
        notes.push_back (test::noteOf (36 + (int) (i % 60), (double) i * 0.25, 0.5).withPitch (rising));

    sequence.setNotes (notes);
    PianoRollEditor roll (sequence);
    roll.syncFromModel ();
    const int id = roll.getNotes ()[notes.size () / 2].id;
    int velocity = 1;

    for (auto _ : state)
    {
        state.PauseTiming ();
        sequence.setNoteVelocity (id, 1 + (velocity++ % 126));
        state.ResumeTiming ();
        roll.syncFromModel ();
        benchmark::DoNotOptimize (roll.getNotes ().data ());
    }
}

// The notes layer looks for stacked notes again after every edit: a sweep by start over notes
// with pitch curves, four voices sounding at once, and every tenth note doubled.
void findStackedAfterAnEdit (benchmark::State& state)
{
    const auto notes = bench::bentChordsWithTwins ((int) state.range (0), true);
    size_t hidden = 0;
    for (auto _ : state)
    {
        const auto sets = findStackedNotes (notes, [] (int) { return false; });
        hidden = sets.hidden.size ();
        benchmark::DoNotOptimize (hidden);
    }
    state.counters["hidden"] = (double) hidden;
}

// Thousands of copies of one bent note on one place (a paste repeated), and a few others.
void findStackedAmongTwins (benchmark::State& state)
{
    std::vector<NoteData> notes;
    for (int i = 0; i < (int) state.range (0); ++i)
        notes.push_back (test::noteOf (60, 4.0, 2.0).withPitch ({{0.0, 0.0}, {1.0, 0.2}}).withId (i + 1));
    for (int i = 0; i < 50; ++i)
        notes.push_back (test::noteOf (48 + i % 24, (double) i * 0.25, 1.0).withId (100000 + i));
    size_t hidden = 0;
    for (auto _ : state)
    {
        const auto sets = findStackedNotes (notes, [] (int id) { return id % 97 == 0; });
        hidden = sets.hidden.size ();
        benchmark::DoNotOptimize (hidden);
    }
    state.counters["hidden"] = (double) hidden;
}
} // namespace

BENCHMARK (syncAfterOneNoteEdit)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (findStackedAfterAnEdit)->Arg (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (findStackedAmongTwins)->Arg (4000)->Unit (benchmark::kMicrosecond);
