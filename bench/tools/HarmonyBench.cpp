#include "tests/support/TempHome.h"
#include "tools/harmony/Stamps.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

/** Writes 1,000 patterns of 16 notes into the library's folder; false (the run skipped) when one
    could not be written. */
bool saveThousandPatterns (StampLibrary& library, benchmark::State& state)
{
    library.rescan ();
    for (int i = 0; i < 1000; ++i)
    {
        auto stamp = patternOf (16, i);
        if (library.saveStamp (stamp).failed ())
        {
            state.SkipWithError ("a stamp was not written");
            return false;
        }
    }
    return true;
}

/** A rescan of the stamp folder holding 1,000 patterns of 16 notes each (goal: 100 ms, else a
    worker). */
void BM_RescanThousandStamps (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    StampLibrary library;
    if (! saveThousandPatterns (library, state))
        return;
    for (auto _ : state)
        library.rescan ();
    state.counters["stamps"] = (double) library.size ();
}

/** The message thread's share of a rescan on the helpers of the same 1,000 patterns: starting it
    (the list empties, the job is handed over). The reading itself is BM_RescanThousandStamps, on a
    helper; the swap that ends it is BM_SwapInThousandStamps. */
void BM_StartRescanThousandStamps (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    StampLibrary library;
    if (! saveThousandPatterns (library, state))
        return;
    for (auto _ : state)
    {
        bool done = false;
        const auto started = std::chrono::steady_clock::now ();
        library.startRescan ([&done] { done = true; });
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now () - started).count ());
        const auto until = juce::Time::getMillisecondCounter () + 20000;
        while (! done && juce::Time::getMillisecondCounter () < until)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (2);
    }
    state.counters["stamps"] = (double) library.size ();
}

/** The swap that ends a rescan on the message thread: 1,000 read patterns moved into the list and
    the tag list rebuilt. */
void BM_SwapInThousandStamps (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<Stamp> read;
    for (int i = 0; i < 1000; ++i)
        read.push_back (patternOf (16, i));
    StampLibrary library;
    for (auto _ : state)
    {
        state.PauseTiming ();
        auto list = read;
        state.ResumeTiming ();
        library.stamps = std::move (list);
        library.rebuildTagList ();
    }
    state.counters["tags"] = (double) library.tagList.size ();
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
BENCHMARK (BM_StartRescanThousandStamps)->UseManualTime ()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SwapInThousandStamps)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PlaceTwoHundredNotePattern)->Unit (benchmark::kMillisecond);
