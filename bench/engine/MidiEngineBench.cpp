/*
 * Measures how long MidiEngine takes to render one block from a dense, heavily automated sketch,
 * and whether it allocates while doing so. A static object registers the benchmarks; each takes
 * the cached sketch, warms the engine up and then times consecutive blocks by hand. The sketch
 * cache and its builder are unsynchronised, so the benchmarks must run one at a time.
 */
#include "engine/MidiEngine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace quirkstave;

using quirkstave::NoteData;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr double noteSpacing = 0.5;           // beats between note starts
constexpr double noteLength = 14 * 0.5 - 0.1; // so that 14 notes always overlap
constexpr double startBeat = 20.0;            // begin with every voice busy
constexpr int curvePoints = 50;
constexpr int layerPoints = 16;

quirkstave::AutomationCurve wavyCurve (int seed)
{
    quirkstave::AutomationCurve c;

    for (int i = 0; i < curvePoints; ++i)
    {
        quirkstave::AutomationPoint p;
        p.t = i / (double) (curvePoints - 1);
        // Stays within 0.1..0.9; the seed shifts the phase, so neighbouring notes and lanes get
        // different curves.
        p.v = 0.5 + 0.4 * std::sin (i * 0.7 + seed);
        c.push_back (p);
    }

    return c;
}

// Needs at least two points, as a single one would divide zero by zero. The values stay within
// plus or minus depth.
quirkstave::PitchCurve pitchCurve (int points, double depth, int seed)
{
    quirkstave::PitchCurve c;

    for (int i = 0; i < points; ++i)
    {
        quirkstave::PitchPoint p;
        p.t = i / (double) (points - 1);
        p.p = depth * std::sin (i * 0.9 + seed);
        c.push_back (p);
    }

    return c;
}

/** Notes every half beat, each with 50-point pressure, slide and pan curves, a pitch curve and one
    expression layer per lane. Built once per note count and kept, since the big sets are large. */
const std::vector<NoteData>& sketch (int count)
{
    static int builtFor = -1;
    static std::unique_ptr<std::vector<NoteData>> notes;

    if (builtFor != count)
    {
        // Frees the old set before the new one is built, so two big sets never share memory.
        notes.reset ();
        notes = std::make_unique<std::vector<NoteData>> ();
        notes->reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            // 7 and 48 share no factor, so the keys 36..83 all pass before one repeats, 24 beats
            // later. With notes of 6.9 beats, no two sounding notes share a key.
            auto n = quirkstave::test::noteOf (36 + (i * 7) % 48, i * noteSpacing, noteLength)
                         .withId (i + 1)
                         .withVelocity (64 + i % 64)
                         .withPitch (pitchCurve (8, 1.0, i))
                         .withPressure (wavyCurve (i))
                         .withSlide (wavyCurve (i + 1))
                         .withPan (wavyCurve (i + 2))
                         .withEditedCurves (true, true, true);

            for (int lane = 0; lane < 3; ++lane)
            {
                quirkstave::ExpressionLayer layer;
                layer.ln = lane;
                layer.cb = 1;
                layer.XG = pitchCurve (layerPoints, 0.2, i + lane);
                n.withLayer (std::move (layer));
            }

            notes->push_back (n);
        }

        builtFor = count;
    }

    return *notes;
}

void renderBlocks (benchmark::State& state, int noteCount, int blockSize, bool indexed = true)
{
    // The processor's note view changes generation only when the snapshot does; without one the
    // engine reads every note's start in every block.
    const NoteView notes (sketch (noteCount), indexed ? 1 : 0);
    // 128 samples at 48 kHz and 120 bpm are 0.00533 beats.
    const double beatsPerBlock = blockSize / sampleRate * tempo / 60.0;

    MidiEngine engine;
    engine.prepare (sampleRate, blockSize);
    juce::MidiBuffer out;
    // Room made ahead of the timed loop, since growth of the buffer inside a render would count as
    // the engine's allocation.
    out.ensureSize (1 << 16);

    double beat = startBeat;
    const auto render = [&]
    {
        out.clear ();
        engine.renderBlock (out, notes, beat, beat + beatsPerBlock, blockSize, true);
        // The next block starts exactly where this one ended, so the engine sees continuous
        // playback and not a jump.
        beat += beatsPerBlock;
    };

    // The first block chases 14 notes; a few more settle the voices.
    for (int i = 0; i < 64; ++i)
        render ();

    std::vector<double> micros;
    micros.reserve ((size_t) state.max_iterations);
    std::size_t allocations = 0;

    for (auto _ : state)
    {
        quirkstave::test::AllocationScope scope;
        const auto t0 = std::chrono::steady_clock::now ();
        render ();
        const auto t1 = std::chrono::steady_clock::now ();
        // Read before the bookkeeping below, which therefore stays out of the count.
        allocations += scope.count ();

        const double seconds = std::chrono::duration<double> (t1 - t0).count ();
        state.SetIterationTime (seconds);
        micros.push_back (seconds * 1e6);
    }

    std::sort (micros.begin (), micros.end ());
    double sum = 0.0;

    for (double m : micros)
        sum += m;

    // The time the block lasts when played, 2667 microseconds for 128 samples; budget_pct is the
    // mean's share of it.
    const double budget = blockSize / sampleRate * 1e6;
    state.counters["mean_us"] = sum / (double) micros.size ();
    // Relies on the sort above: of 20000 samples it picks index 19799.
    state.counters["p99_us"] = micros[(size_t) ((double) (micros.size () - 1) * 0.99)];
    state.counters["max_us"] = micros.back ();
    state.counters["budget_pct"] = sum / (double) micros.size () / budget * 100.0;
    state.counters["allocs"] = (double) allocations;
    state.counters["voices"] = engine.getActiveVoiceCount ();
}

/** One benchmark per note count and block size; each plays forward through the sketch without
    wrapping, so every block is an ordinary steady-state block. */
struct Registration
{
    Registration ()
    {
        for (int count : {1000, 10000, 50000})
        {
            for (int block : {32, 128, 512, 2048})
            {
                const double beatsPerBlock = block / sampleRate * tempo / 60.0;
                // Leaves out the warm-up blocks and the sketch's tail, where no new notes would
                // replace those ending. With 1000 notes and 2048 samples, 467.6 beats at 0.0853 a
                // block give 5480 blocks; the other combinations reach the cap of 20000.
                const double span = count * noteSpacing - startBeat - noteLength - 64 * beatsPerBlock;
                const auto blocks = (benchmark::IterationCount) std::min (20000.0, span / beatsPerBlock);
                const auto name =
                    "MidiEngine_renderBlock/notes:" + std::to_string (count) + "/block:" + std::to_string (block);

                benchmark::RegisterBenchmark (name.c_str (),
                                              [count, block] (benchmark::State& s) { renderBlocks (s, count, block); })
                    ->UseManualTime ()
                    ->Iterations (blocks)
                    ->Unit (benchmark::kMicrosecond);
            }
        }

        for (int count : {10000, 50000})
        {
            const auto name = "MidiEngine_renderBlock_unindexed/notes:" + std::to_string (count) + "/block:128";
            benchmark::RegisterBenchmark (name.c_str (),
                                          [count] (benchmark::State& s) { renderBlocks (s, count, 128, false); })
                ->UseManualTime ()
                ->Iterations (20000)
                ->Unit (benchmark::kMicrosecond);
        }
    }
};

// Constructed during static initialisation, so the benchmarks are registered before main starts.
const Registration registration;
} // namespace
