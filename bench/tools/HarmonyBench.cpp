#include "tests/support/TempHome.h"
#include "tools/harmony/Stamps.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** A pattern of n notes over n / 4 beats, each with a short bend and a pressure swell. */
Stamp patternOf (int n, int index)
{
    std::vector<NoteData> notes;
    for (int i = 0; i < n; ++i)
    {
        NoteData note;
        note.nn = 48 + (i * 5) % 24;
        note.start = 0.25 * i;
        note.len = 0.5;
        note.vel = 90;
        note.PP = {{0.0, 0.0}, {0.5, 0.3 * std::sin (i)}, {1.0, 0.0}};
        note.PressP = {{0.0, 0.2}, {1.0, 0.8}};
        notes.push_back (note);
    }
    auto stamp = Stamp::fromNotes (notes);
    stamp.name = "Pattern " + juce::String (index);
    stamp.tags = {"bench", index % 2 == 0 ? "even" : "odd"};
    return stamp;
}

/** A rescan of the stamp folder holding 1,000 patterns of 16 notes each (goal: 100 ms, else a
    worker). */
void BM_RescanThousandStamps (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    StampLibrary library;
    library.rescan ();
    for (int i = 0; i < 1000; ++i)
    {
        auto stamp = patternOf (16, i);
        if (library.saveStamp (stamp).failed ())
        {
            state.SkipWithError ("a stamp was not written");
            return;
        }
    }
    for (auto _ : state)
        library.rescan ();
    state.counters["stamps"] = (double) library.size ();
}

/** A 200-note pattern placed into a pattern of 2,000 notes as one batch (goal: 50 ms). */
void BM_PlaceTwoHundredNotePattern (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto stamp = patternOf (200, 0);
    NoteSequence sequence;
    std::vector<NoteData> base;
    for (int i = 0; i < 2000; ++i)
    {
        NoteData n;
        n.nn = 40 + i % 40;
        n.start = 0.5 * i;
        n.len = 0.5;
        base.push_back (n);
    }
    std::size_t placed = 0;
    for (auto _ : state)
    {
        state.PauseTiming ();
        sequence.setNotes (base);
        state.ResumeTiming ();
        placed = placeStampNotes (sequence, stamp, 64.0, 60).size ();
    }
    state.counters["placed"] = (double) placed;
}
} // namespace

BENCHMARK (BM_RescanThousandStamps)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlaceTwoHundredNotePattern)->Unit (benchmark::kMillisecond);
