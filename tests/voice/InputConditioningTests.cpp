/*
 * Feeds constants, sines, an impulse and non-finite samples to the live conditioning chain and to
 * its per-sample offline counterpart, and compares gain, filters, auto gain and dynamics curve
 * with values worked out by hand. A typical test switches off the stages it does not examine,
 * sends a signal through in blocks and reads the processed copy or the chain's published gain.
 * Filters and gain carry state from block to block, so independent cases each build a new chain,
 * while tests of freezing or recovery keep the same one on purpose.
 */
#include "voice/Decibels.h"
#include "voice/InputConditioning.h"

#include "tests/support/AllocationCounter.h"
#include "tests/voice/VoiceTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace quirkstave;
using quirkstave::test::sine;
using quirkstave::test::whiteNoise;

namespace
{
// A chain whose filters and curve are off, so that only the stage under test acts.
void plain (InputConditioning& c)
{
    c.lowCutHz = 0.0f;
    c.highCutHz = 0.0f;
    c.curveEnabled = false;
}

// Takes x by value because process works in place, so the caller's signal stays untouched. The
// last block is whatever remains: 48000 samples make 93 blocks of 512 and one of 384.
std::vector<float> run (InputConditioning& c, std::vector<float> x, double fs, int block = 512)
{
    for (size_t i = 0; i < x.size (); i += (size_t) block)
        c.process (x.data () + i, (int) std::min ((size_t) block, x.size () - i), fs);
    return x;
}

// Starts at from so that a filter's settling can be left out. from must be below the size, or the
// mean divides zero by zero.
double rmsOf (const std::vector<float>& x, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < x.size (); ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / (double) (x.size () - from));
}
} // namespace

TEST (GainToDecibels, FloorsAtTheGivenFloor)
{
    EXPECT_FLOAT_EQ (gainToDecibels (1.0f, -100.0f), 0.0f);
    EXPECT_NEAR (gainToDecibels (0.1f, -100.0f), -20.0f, 1e-5f);
    EXPECT_EQ (gainToDecibels (0.0f, -60.0f), -60.0f);
    // Zero and negative gains have no logarithm and take the floor directly; 1e-9 has one, -180
    // dB, and is raised to the floor.
    EXPECT_EQ (gainToDecibels (-1.0f, -60.0f), -60.0f);
    EXPECT_EQ (gainToDecibels (1e-9f, -60.0f), -60.0f);
}

TEST (InputConditioning, ManualGainIsAppliedOnlyBeyondAHundredthOfADecibel)
{
    struct Case
    {
        float db, factor;
    };
    // Without the dead band 0.005 dB would be a factor of 1.000576 and turn 0.25 into 0.250144,
    // well outside the tolerance of 1e-5, so the first two cases do tell skipping from applying.
    for (const auto c :
         {Case{0.005f, 1.0f}, Case{-0.005f, 1.0f}, Case{6.0f, 1.99526f}, Case{-100.0f, 0.0f}, Case{-120.0f, 0.0f}})
    {
        InputConditioning chain;
        plain (chain);
        chain.inputGainDb = c.db;
        const auto out = run (chain, std::vector<float> (256, 0.25f), 48000.0);
        EXPECT_NEAR (out[100], 0.25f * c.factor, 1e-5f) << c.db;
    }
}

TEST (InputConditioning, FilterCornersSwitchOnAtTheirThresholds)
{
    // An inactive filter passes a tone far beyond its corner; an active one removes it.
    struct Case
    {
        const char* name;
        float lowCut, highCut;
        double hz;
        bool passes;
    };
    // A two-pole cut falls by about the square of the distance to its corner: 8000 Hz against 1000
    // leaves near 1/64, and 5 Hz against 55 near 1/121, both under the 0.05 limit.
    const Case cases[] = {
        {"high cut 999 Hz is off", 0.0f, 999.0f, 8000.0, true},
        {"high cut 1000 Hz is on", 0.0f, 1000.0f, 8000.0, false},
        {"low cut 29.9 Hz is off", 29.9f, 0.0f, 5.0, true},
        {"low cut 55 Hz is on", 55.0f, 0.0f, 5.0, false},
    };
    for (const auto& c : cases)
    {
        InputConditioning chain;
        plain (chain);
        chain.lowCutHz = c.lowCut;
        chain.highCutHz = c.highCut;
        const auto out = run (chain, sine (c.hz, 48000.0, 48000), 48000.0);
        // Only the second half second counts, after the filter has settled. The divisor is the RMS
        // of a sine of amplitude 0.5, and 24000 samples hold two and a half periods of 5 Hz, so
        // the slow tone is measured over whole half periods too.
        const double ratio = rmsOf (out, 24000) / (0.5 / std::sqrt (2.0));
        if (c.passes)
            EXPECT_NEAR (ratio, 1.0, 0.01) << c.name;
        else
            EXPECT_LT (ratio, 0.05) << c.name;
    }
}

TEST (InputConditioning, AHighCutAboveTheUsableBandIsComputedAtFortyFivePercentOfTheRate)
{
    InputConditioning::Biquad expected;
    // 0.45 * 44100 = 19845. Both filters start from rest on the same impulse, so equal responses
    // mean equal coefficients.
    expected.setLowPass (19845.0f, 44100.0);
    InputConditioning chain;
    plain (chain);
    chain.highCutHz = 30000.0f;
    auto impulse = std::vector<float> (64, 0.0f);
    impulse[0] = 1.0f;
    auto reference = impulse;
    chain.process (impulse.data (), 64, 44100.0);
    expected.run (reference.data (), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (impulse[(size_t) i], reference[(size_t) i]) << i;
}

TEST (InputConditioning, AutoGainClimbsFastFarFromItsTargetThenSlowly)
{
    const double fs = 48000.0;
    auto tone = sine (441.0, fs, 48000, 0.089f); // target gain 0.89 / 0.089 = 10, +20 dB
    auto at = [&] (double seconds)
    {
        InputConditioning c;
        plain (c);
        c.autoGain = true;
        // Each call replays the tone from the start on a new chain: 0.5 s is 50 blocks of 480. The
        // tone is one second long with 441 whole periods, so starting over after 100 blocks leaves
        // no jump in the wave.
        for (int b = 0; b < (int) std::lround (seconds * fs / 480.0); ++b)
        {
            std::vector<float> block (tone.begin () + (b % 100) * 480, tone.begin () + (b % 100) * 480 + 480);
            c.process (block.data (), 480, fs);
        }
        return c.autoGainDb.load ();
    };
    // 14 dB/s up to a factor of two below the target (14 dB), then 4 dB/s.
    EXPECT_NEAR (at (0.5), 7.0f, 0.2f);
    EXPECT_NEAR (at (1.0), 14.0f, 0.3f);
    // One second brings the gain to 14 dB and the other 0.75 s adds 3 dB at the slower rate.
    EXPECT_NEAR (at (1.75), 17.0f, 0.4f);
    EXPECT_NEAR (at (4.0), 20.0f, 0.1f) << "and it settles on the target";
}

TEST (InputConditioning, SilenceFreezesTheAutoGainAndItsLimitsHold)
{
    InputConditioning chain;
    plain (chain);
    chain.autoGain = true;
    run (chain, sine (441.0, 48000.0, 48000 * 4, 0.089f), 48000.0);
    const float before = chain.autoGainDb.load ();
    EXPECT_NEAR (before, 20.0f, 0.1f);
    run (chain, std::vector<float> (48000 * 30, 0.003f), 48000.0);
    EXPECT_EQ (chain.autoGainDb.load (), before) << "peaks at or below 0.004 move neither envelope nor gain";

    InputConditioning hot;
    plain (hot);
    hot.autoGain = true;
    // The target would be 0.89 / 20 = 0.0445, which lies under the lower limit, so the gain has to
    // stop at 0.05, about -26 dB.
    run (hot, std::vector<float> (48000 * 20, 20.0f), 48000.0);
    EXPECT_NEAR (hot.autoGainDb.load (), 20.0f * std::log10 (0.05f), 0.01f) << "never below 0.05";
}

TEST (InputConditioning, TheDynamicsCurveFollowsItsTable)
{
    // The identity leaves every level between -60 and 0 dB alone.
    for (const float level : {0.001f, 0.01f, 0.1f, 0.5f, 1.0f})
    {
        InputConditioning chain;
        chain.lowCutHz = 0.0f;
        const auto out = run (chain, std::vector<float> (512, level), 48000.0);
        EXPECT_NEAR (out[511] / level, 1.0f, 2e-3f) << level;
    }
    InputConditioning::Curve zeros{};
    for (const float envelope : {0.0001f, 0.001f, 0.01f, 0.5f})
    {
        // An all-zero curve puts out 0.001 whatever comes in, so the gain is 0.001 over the
        // envelope: 0.002 at 0.5. An envelope of 0.0001 is raised to 0.001 first and gives 1, not
        // 10.
        const float expected = std::min (8.0f, 0.001f / std::max (envelope, 0.001f));
        EXPECT_NEAR (InputConditioning::curveGain (zeros, envelope), expected, expected * 1e-4f) << envelope;
    }
    InputConditioning chain;
    chain.lowCutHz = 0.0f;
    chain.setDynamicsCurve (zeros);
    EXPECT_EQ (chain.activeCurve (), zeros);
    const auto out = run (chain, std::vector<float> (512, 0.5f), 48000.0);
    EXPECT_NEAR (out[511], 0.001f, 1e-6f) << "everything comes out at -60 dB";
}

TEST (InputConditioning, TheOfflineChainAppliesTheGainAlwaysAndTheFiltersFromTheStart)
{
    InputConditioning live;
    live.inputGainDb = 0.005f; // the live chain would skip it
    live.lowCutHz = 0.0f;
    live.curveEnabled = false;
    InputConditioning::Offline offline (live, 48000.0);
    // About 1.000576; the tolerance of 1e-7 sets it apart from the 1 of a skipped gain.
    EXPECT_NEAR (offline.process (1.0f), std::pow (10.0f, 0.005f / 20.0f), 1e-7f);

    live.lowCutHz = 55.0f;
    InputConditioning::Offline filtered (live, 48000.0);
    float last = 1.0f;
    for (int i = 0; i < 48000; ++i)
        last = filtered.process (0.5f);
    EXPECT_LT (std::abs (last), 1e-4f) << "DC is cut";
}

// Samples that are not numbers count as silence: the chain, its level and the blocks after them
// stay finite, with the dynamics curve and the filters on.
TEST (InputConditioning, SamplesThatAreNotNumbersAreSilenceAndLeaveTheChainSound)
{
    InputConditioning c;
    c.lowCutHz = 80.0f;
    c.highCutHz = 8000.0f;
    c.curveEnabled = true;
    c.autoGain = true;
    auto x = sine (220.0, 48000.0, 2048, 0.5f);
    // In blocks of 512 the bad samples fall into the first three, the infinities next to each
    // other in the second, and the fourth is left to show what state they leave behind.
    for (const size_t i : {10u, 600u, 1500u})
        x[i] = std::numeric_limits<float>::quiet_NaN ();
    x[700] = std::numeric_limits<float>::infinity ();
    x[701] = -std::numeric_limits<float>::infinity ();
    const auto out = run (c, x, 48000.0);
    EXPECT_TRUE (std::all_of (out.begin (), out.end (), [] (float v) { return std::isfinite (v); }));
    EXPECT_TRUE (std::isfinite (c.level.load ()));
    // The same chain goes on, since a NaN caught in a filter's memory or in the envelope would
    // spoil every later block.
    const auto after = run (c, sine (220.0, 48000.0, 4096, 0.5f), 48000.0);
    EXPECT_TRUE (std::all_of (after.begin (), after.end (), [] (float v) { return std::isfinite (v); }));
    EXPECT_GT (rmsOf (after, 2048), 0.05) << "the tone still comes through";

    InputConditioning::Offline offline (c, 48000.0);
    EXPECT_EQ (offline.process (std::numeric_limits<float>::quiet_NaN ()), 0.0f);
    EXPECT_TRUE (std::isfinite (offline.process (0.5f)));
    const InputConditioning::Curve table{};
    EXPECT_TRUE (std::isfinite (InputConditioning::curveGain (table, std::numeric_limits<float>::quiet_NaN ())));
}

TEST (InputConditioning, ABlockAllocatesNothing)
{
    InputConditioning chain;
    chain.autoGain = true;
    chain.highCutHz = 5000.0f;
    auto x = whiteNoise (512);
    // Done before the scope opens, so that work done once is not counted. Later passes run over
    // their own output, which does not matter for a count of allocations.
    chain.process (x.data (), 512, 48000.0); // coefficients computed once
    test::AllocationScope scope;
    for (int b = 0; b < 16; ++b)
        chain.process (x.data (), 512, 48000.0);
    EXPECT_EQ (scope.count (), 0u);
}
