/*
 * Times the expansion of chopped notes into the pieces that are played, in three situations: with
 * storage reserved and reused, with empty storage each time, and with far more ranges than the
 * budget allows. The first two build the same thousand notes, and their argument is the percentage
 * that is chopped. They also report allocations per run, which shows what reserving and reusing
 * the destination and scratch saves.
 */
#include "model/ChopExpansion.h"
#include "model/LfoRendering.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
AutomationPoint point (double t, double v)
{
    AutomationPoint pt;
    pt.t = t;
    pt.v = v;
    return pt;
}

// 1,000 notes of 50 pitch and 50 pressure points; every chopped one has 16 slices and a
// vibrato rendered to 200 points.
std::vector<NoteData> makeNotes (int percentChopped)
{
    PitchLfo vibrato;
    vibrato.t0 = 0.1;
    vibrato.t1 = 0.9;
    vibrato.dp = 0.5;
    vibrato.cy = 66.25; // 3 new points per cycle after the first: 1 + 3 * 66 + 1 = 200
    vibrato.SP = {point (0, 0), point (0.25, 1), point (0.75, -1), point (1, 0)};
    // These two handles bend the long middle segment, putting its control points at 0.35 and 0.65;
    // the outer segments get no handles here.
    vibrato.SP[1].hox = 0.1;
    vibrato.SP[2].hix = -0.1;
    vibrato.xe = true;
    // Rendered once, after every field it depends on is set. Each chopped note is then given this
    // finished vibrato.
    vibrato.GP = renderPitchLfo (vibrato);

    ChopSettings sixteenSlices;
    sixteenSlices.gap = 0.1;
    // Seventeen boundaries from 0 to 1 enclose sixteen equal slices, so the loop includes 16.
    for (int b = 0; b <= 16; ++b)
        sixteenSlices.CSlice.push_back (b / 16.0);

    std::vector<NoteData> notes;
    notes.reserve (1000);

    for (int i = 0; i < 1000; ++i)
    {
        PitchCurve pitch;
        AutomationCurve pressure;

        for (int k = 0; k < 50; ++k)
        {
            PitchPoint pt;
            pt.t = k / 49.0;
            pt.p = (k % 7) * 0.3;
            pt.hox = 0.005;
            pt.hix = -0.005;
            pitch.push_back (pt);
            pressure.push_back (point (k / 49.0, 0.3 + (k % 5) * 0.1));
        }

        auto note = test::noteOf (40 + i % 40, i * 0.5, 2.0)
                        .withId (i + 1)
                        .withPitch (std::move (pitch))
                        .withPressure (std::move (pressure));

        // Spreads the chopped notes evenly: with 10, the first ten of every hundred, 100 in all.
        // The others get neither slices nor vibrato.
        if (i % 100 < percentChopped)
            note.withLfo (vibrato).withChop (sixteenSlices);

        notes.push_back (note);
    }

    return notes;
}

void BM_ExpandChoppedNotes (benchmark::State& state)
{
    const auto source = makeNotes ((int) state.range (0));
    std::vector<NoteData> destination;
    ChopScratch scratch;
    // Done before timing, with the destination and scratch kept across iterations, so the loop
    // measures the warmed-up case.
    reserveChopExpansion (source, destination, scratch);

    std::size_t allocations = 0;

    for (auto _ : state)
    {
        quirkstave::test::AllocationScope scope;
        benchmark::DoNotOptimize (expandChoppedNotesInto (source, destination, scratch));
        allocations += scope.count ();
    }

    state.counters["allocs_per_run"] = benchmark::Counter ((double) allocations / (double) state.iterations ());
    state.counters["notes_out"] = (double) destination.size ();
    // Relies on note 0 having a vibrato, which holds for any percentage above zero. An argument of
    // 0 would leave the LFO list empty and this read invalid.
    state.counters["gp_points"] = (double) source[0].LFO.front ().GP.size ();
}

// The first expansion into an empty destination, for comparison: what warming up costs.
void BM_ExpandChoppedNotesCold (benchmark::State& state)
{
    const auto source = makeNotes ((int) state.range (0));
    std::size_t allocations = 0;

    for (auto _ : state)
    {
        // Declared inside the loop so that each run starts with no storage from the last one.
        std::vector<NoteData> destination;
        ChopScratch scratch;
        quirkstave::test::AllocationScope scope;
        benchmark::DoNotOptimize (expandChoppedNotesInto (source, destination, scratch));
        allocations += scope.count ();
        state.PauseTiming ();
        // The expanded notes are destroyed while the clock is stopped, so that the result shows
        // the cost of filling the destination and not of emptying it.
        destination = {};
        state.ResumeTiming ();
    }

    state.counters["allocs_per_run"] = benchmark::Counter ((double) allocations / (double) state.iterations ());
}

// A hostile sequence: 15,500 minimal notes of 256 full-length rhythm ranges each. The budget
// stops the expansion at its pieces; the rest play whole.
void BM_ExpandPastTheBudget (benchmark::State& state)
{
    ChopSettings rhythm;
    rhythm.mode = 1;
    // All 256 ranges span the whole note, so 15,500 notes ask for 3,968,000 pieces.
    rhythm.CRG.assign (256, ChopRange{0.0, 1.0});
    const NoteData n = test::noteOf (60, 0.0, 1.0).withChop (rhythm);
    std::vector<NoteData> source ((std::size_t) state.range (0), n);
    for (std::size_t i = 0; i < source.size (); ++i)
        source[i].start = (double) i * 0.25;

    std::vector<NoteData> destination;
    ChopScratch scratch;
    ChopExpansionResult result;

    // Nothing is reserved beforehand, so the first iteration also pays for growing the storage;
    // later ones reuse it. The result is kept outside the loop because the counters below read the
    // last run's figures.
    for (auto _ : state)
        benchmark::DoNotOptimize (result = expandChoppedNotesInto (source, destination, scratch));

    state.counters["notes_out"] = (double) destination.size ();
    state.counters["pieces"] = (double) result.pieces;
    state.counters["played_whole"] = (double) result.notesPlayedWhole;
}
} // namespace

BENCHMARK (BM_ExpandPastTheBudget)->Arg (15500)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ExpandChoppedNotes)->Arg (10)->Arg (50)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ExpandChoppedNotesCold)->Arg (10)->Arg (50)->Unit (benchmark::kMicrosecond);
