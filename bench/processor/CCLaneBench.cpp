/*
 * Times renderCCLanes over a sequence of 1,024 dense automation lanes, moving the beat on by one
 * block per pass. The lanes are built and handed to the sequence before the loop. Besides the time
 * it reports the allocations made inside the call and how many MIDI messages came out.
 */
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
// Two beats a second, so a block is 128 / 48000 * 2 = 0.00533 beats and the 64-beat pattern takes
// 12,000 blocks.
constexpr double beatsPerBlock = blockSize / sampleRate * 2.0; // 120 bpm

AutomationPoint point (double t, double v)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}

// A lane of 2,000 points over 64 beats with two LFO spans, on channel 0 (all sixteen channels).
CCAutomationLane makeLane (int i)
{
    // Controllers repeat after 120 lanes, so with 1,024 lanes each number is shared by eight or
    // nine of them.
    CCAutomationLane lane;
    lane.id = i + 1;
    lane.cc = i % 120;
    lane.ch = 0;
    for (int k = 0; k < 2000; ++k)
        lane.CCP.push_back (point (k * 0.032, 0.5 + 0.45 * std::sin (k * 0.05 + i)));
    // The spans cover beats 8 to 16 and 32 to 40, with points 1/32 beat apart.
    for (int s = 0; s < 2; ++s)
    {
        LaneLfo lfo;
        lfo.t0 = 8.0 + s * 24.0;
        lfo.t1 = lfo.t0 + 8.0;
        for (int k = 0; k <= 256; ++k)
            lfo.CGP.push_back (point (lfo.t0 + k * 8.0 / 256.0, 0.5 + 0.4 * std::sin (k * 0.4)));
        lane.CCLFO.push_back (lfo);
    }
    return lane;
}
} // namespace

// 1,024 such lanes, played block after block as the transport runs through the pattern.
static void BM_RenderCCLanes (benchmark::State& state)
{
    QuirkstaveAudioProcessor processor (QuirkstaveAudioProcessor::Edition::instrument);
    std::vector<CCAutomationLane> lanes;
    for (int i = 0; i < 1024; ++i)
        lanes.push_back (makeLane (i));
    processor.getParts ().getMainSequence ().setCCLanes (std::move (lanes));

    juce::MidiBuffer out;
    out.ensureSize (65536);
    double beat = 0.0;
    std::size_t allocations = 0, blocks = 0, messages = 0, maxMessages = 0;
    for (auto _ : state)
    {
        out.clear ();
        {
            // The count is read before the scope closes and covers the render call only.
            test::AllocationScope scope;
            processor.renderCCLanes (beat, beatsPerBlock, blockSize, out);
            allocations += scope.count ();
        }
        const auto n = (std::size_t) out.getNumEvents ();
        messages += n;
        maxMessages = std::max (maxMessages, n);
        ++blocks;
        beat = std::fmod (beat + beatsPerBlock, 64.0);
        benchmark::DoNotOptimize (out);
    }
    state.counters["allocations"] = (double) allocations;
    state.counters["messages/block"] = (double) messages / (double) std::max<std::size_t> (1, blocks);
    state.counters["max messages"] = (double) maxMessages; // 128 changes x 16 channels at most
}
BENCHMARK (BM_RenderCCLanes)->Unit (benchmark::kMicrosecond);
