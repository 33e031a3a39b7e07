/*
 * Times a voice's shaper chain, its filter and the master reverb separately, each fed the same
 * precomputed stereo signal. Setup happens before each loop, while the processors' state lives
 * across iterations, so the loops measure continuous running rather than a fresh start. The
 * shapers and the filter work in place on a chunk that is refilled every time; the reverb reads
 * the signal directly, sample by sample. All report time per stereo sample, with the cost of
 * fetching the input included.
 */
#include "instruments/SynthEffects.h"
#include "instruments/SynthFilter.h"
#include "instruments/SynthReverb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace quirkstave;

// The effects of one voice of the worst patch alone, a 128-sample chunk at a time, so that their
// cost can be followed without the oscillators' noise around it.
namespace
{
constexpr double rate = 48000.0;
constexpr int chunk = 128;

/** A bright two-channel test signal, as a voice's filter hands it on (a second of it). */
std::vector<float> voiceSignal (int channel)
{
    std::vector<float> s ((size_t) rate);
    double phase = 0.0;
    for (size_t n = 0; n < s.size (); ++n)
    {
        // Channel 0 runs at 110 Hz and channel 1 at 113 Hz, so the two sides differ and drift
        // against each other.
        phase += (110.0 + 3.0 * channel) / rate;
        phase -= std::floor (phase);
        // A ramp of amplitude 0.35 plus a sine of 0.25 keeps the signal within 0.6 of zero.
        s[n] = (float) (0.35 * (2.0 * phase - 1.0) + 0.25 * std::sin (6.283185307179586 * 3.01 * phase));
    }
    return s;
}

/** The test signal's next chunk, from the start again once it runs out. */
struct VoiceSource
{
    std::vector<float> left = voiceSignal (0), right = voiceSignal (1);
    size_t at = 0;

    void next (float* l, float* r)
    {
        // Tested before copying, so a chunk never reads past the end. A second is 48000 / 128 =
        // 375 whole chunks, so no tail is dropped before the wrap.
        if (at + chunk > left.size ())
            at = 0;
        std::copy_n (left.begin () + (long) at, chunk, l);
        std::copy_n (right.begin () + (long) at, chunk, r);
        at += chunk;
    }
};

void BM_VoiceShapersSixInSeries (benchmark::State& state)
{
    // Six identical shapers go into the first chain; the second stays empty.
    std::array<std::vector<FxSlot>, 2> chains;
    for (int i = 0; i < 6; ++i)
    {
        FxSlot slot;
        slot.resetToDefaults (FxSlot::shaper);
        chains[0].push_back (slot);
    }
    auto fx = std::make_unique<FxSnapshot> ();
    FxSnapshot::build (*fx, chains);
    const auto crossover = effectSmoothingCoefficients (rate).crossover;
    VoiceSource source;
    // One state per shaper and channel: shaper i uses 2 * i for the left and 2 * i + 1 for the
    // right. Sharing one would mix the histories of different signals.
    std::array<ShaperState, 12> states;
    std::array<float, chunk> left{}, right{}, drive{}, bias{}, low{}, high{}, mix{};
    // Slot 0 can supply the values for all six because every slot was given the same defaults. The
    // arrays hold one value per sample, constant here.
    const auto& c = fx->voiceSlot (0).coefficients;
    drive.fill (c.driveGain);
    bias.fill (c.bias);
    low.fill (c.lowGain);
    high.fill (c.highGain);
    mix.fill (c.mix);
    // Holds pointers into the arrays above, which must outlive it and keep chunk values each.
    const ShaperRun run{drive.data (), bias.data (), low.data (), high.data (), mix.data ()};
    for (auto _ : state)
    {
        // Refilled each time because the shapers overwrite their input; otherwise the output would
        // be shaped again and again.
        source.next (left.data (), right.data ());
        for (int i = 0; i < 6; ++i)
            shaperProcessRunStereo (fx->voiceSlot (i), run, states[(size_t) (2 * i)], states[(size_t) (2 * i + 1)],
                                    left.data (), right.data (), chunk, crossover);
        benchmark::DoNotOptimize (left[0]);
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations () * chunk,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_VoiceShapersSixInSeries);

void BM_VoiceFilterLowPass24Driven (benchmark::State& state)
{
    SynthFilter filter;
    filter.prepare (rate);
    filter.type = SynthFilter::lowPass24;
    filter.enabled = true;
    filter.setCutoff (2000.0);
    filter.setResonance (0.5);
    filter.setDrive (1.0);
    VoiceSource source;
    std::array<float, chunk> left{}, right{};
    for (auto _ : state)
    {
        source.next (left.data (), right.data ());
        filter.processBlock (left.data (), right.data (), chunk);
        benchmark::DoNotOptimize (left[0]);
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations () * chunk,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_VoiceFilterLowPass24Driven);

void BM_MasterReverbPresetThree (benchmark::State& state)
{
    auto reverb = std::make_unique<SynthReverb> ();
    reverb->prepare (rate);
    const auto sourceL = voiceSignal (0), sourceR = voiceSignal (1);
    size_t at = 0;
    for (auto _ : state)
    {
        // Set anew for every chunk, so its cost is part of the result. The third argument comes to
        // about 2.5 and the fifth to about 10.
        reverb->setParameters (3, 0.5, 0.1 * std::pow (300.0, 0.5643), 0.4, 500.0 * 0.1414 * 0.1414, 1.0);
        if (at + chunk > sourceL.size ())
            at = 0;
        // Summing both outputs of every sample makes all the results count, so the compiler cannot
        // discard the work.
        float sum = 0.0f;
        for (int i = 0; i < chunk; ++i, ++at)
        {
            const auto [l, r] = reverb->process (sourceL[at], sourceR[at]);
            sum += l + r;
        }
        benchmark::DoNotOptimize (sum);
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations () * chunk,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_MasterReverbPresetThree);
} // namespace
