/*
 * Runs processBlock for a long stretch on the benchmark thread while a second thread keeps
 * changing pitch curves in the sequence being played. The two share three atomics: the block count
 * paces the editor, the edit count picks its next note and curve, and the done flag ends it. Each
 * block is timed by wall clock and by thread CPU time, and both are held against the block's
 * real-time budget. The editor is joined before the counters are filled in.
 */
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TransportAndPreview.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

using namespace quirkstave;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr double budgetMs = blockSize / sampleRate * 1000.0; // 2.67 ms

// Time this thread spent on the CPU: tells a slow block from one that was merely preempted.
double threadCpuMs ()
{
    timespec ts{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1.0e6;
}

quirkstave::AutomationPoint point (double t, double v)
{
    quirkstave::AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}

// 1,000 notes over 64 beats, each with a 12-point pitch curve and pressure and slide curves.
std::vector<quirkstave::NoteData> makeNotes ()
{
    quirkstave::PitchCurve pitch;
    for (int k = 0; k < 12; ++k)
        pitch.push_back ({k / 11.0, std::sin (k * 0.7) * 2.0});
    quirkstave::AutomationCurve pressure, slide;
    for (int k = 0; k < 8; ++k)
    {
        pressure.push_back (point (k / 7.0, 0.5 + 0.4 * std::sin (k)));
        slide.push_back (point (k / 7.0, 0.5 + 0.4 * std::cos (k)));
    }

    // Starts 0.064 apart fill the 64 beats. Lengths cycle from 0.5 to 1.5 and average 1.0, so
    // about 1.0 / 0.064 = 15 to 16 notes sound at once.
    std::vector<quirkstave::NoteData> notes;
    notes.reserve (1000);
    for (int i = 0; i < 1000; ++i)
        notes.push_back (quirkstave::test::noteOf (40 + i % 48, i * 0.064, 0.5 + (i % 5) * 0.25)
                             .withVelocity (60 + i % 60)
                             .withPitch (pitch)
                             .withPressure (pressure)
                             .withSlide (slide)
                             .withEditedCurves (true, true, false));
    return notes;
}
} // namespace

// The whole block as the host runs it, MPE output, empty effect chain, while another thread
// publishes an edit every 12.5 blocks (30 Hz of audio time).
static void BM_ProcessBlockSoak (benchmark::State& state)
{
    QuirkstaveAudioProcessor p;
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    auto notes = makeNotes ();
    p.getParts ().getMainSequence ().setNotes (notes);
    p.setLoopRange (0.0, 64.0);
    p.getTransportAndPreview ().start (0.0);

    std::atomic<int> blocks{0};
    std::atomic<bool> done{false};
    std::atomic<int> edits{0};
    const auto ids = p.getParts ().getMainSequence ().getNotesCopy (); // ids stay; only curves change
    std::thread editor (
        [&]
        {
            int nextEdit = 12;
            quirkstave::PitchCurve curve{{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
            while (! done.load ())
            {
                // Both sides are doubled to keep the half block in whole numbers. The steps of 13
                // and 12 then alternate: edits fall due at 13, 26, 38 and 51 blocks, 12.5 apart on
                // average. A late editor catches up, since the next mark counts from the last mark
                // and not from the current block.
                if (blocks.load () * 2 < nextEdit * 2 + 1)
                {
                    std::this_thread::yield ();
                    continue;
                }
                nextEdit += (edits.load () % 2 == 0) ? 13 : 12;
                // The middle point moves through 0 to 3.0 in steps of 0.5, so an edit differs from
                // the one before, and the note index walks through all 1,000 notes in turn.
                curve[1].p = (edits.load () % 7) * 0.5;
                p.getParts ().getMainSequence ().setPitchPoints (ids[(size_t) (edits.load () % 1000)].id, curve);
                ++edits;
            }
        });

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    double sumMs = 0.0, maxMs = 0.0, maxCpuMs = 0.0;
    int over = 0, overCpu = 0, count = 0;
    for (auto _ : state)
    {
        midi.clear ();
        const double c0 = threadCpuMs ();
        const auto t0 = std::chrono::steady_clock::now ();
        p.processBlock (audio, midi);
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t0).count ();
        const double cpuMs = threadCpuMs () - c0;
        maxCpuMs = std::max (maxCpuMs, cpuMs);
        overCpu += cpuMs > budgetMs;
        benchmark::DoNotOptimize (midi);
        // Counted in blocks and not in elapsed time, so the edit rate follows the audio even when
        // the loop runs faster than real time.
        ++blocks;
        sumMs += ms;
        maxMs = std::max (maxMs, ms);
        over += ms > budgetMs;
        ++count;
    }
    // The editor uses the processor, the ids and the atomics by reference, so it must have ended
    // before they go out of scope. After the join the edit count is final too.
    done = true;
    editor.join ();

    state.counters["mean_ms"] = sumMs / std::max (1, count);
    state.counters["max_ms"] = maxMs;
    state.counters["over_budget"] = over;
    state.counters["max_cpu_ms"] = maxCpuMs;
    state.counters["over_budget_cpu"] = overCpu;
    state.counters["budget_ms"] = budgetMs;
    state.counters["edits"] = edits.load ();
    state.counters["silent"] = (double) p.getSilentBlockCount ();
}
// At 375 blocks a second this is about 267 seconds of audio and, if the editor keeps up, some
// 8,000 edits.
BENCHMARK (BM_ProcessBlockSoak)->Iterations (100000)->Unit (benchmark::kMicrosecond);
