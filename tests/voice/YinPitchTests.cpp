#include "voice/YinPitch.h"

#include "tests/voice/VoiceTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quirkstave::extract;
using quirkstave::test::sine;

TEST (YinPitch, WindowHopAndShortWindowFollowTheRateAndTheLowestPitch)
{
    struct Case
    {
        double rate, minHz;
        int window, hop, shortWindow;
    };
    const Case cases[] = {{44100.0, 30.0, 8192, 128, 2048},
                          {48000.0, 100.0, 2048, 256, 0},
                          {96000.0, 100.0, 4096, 512, 0},
                          {48000.0, 30.0, 8192, 256, 2048},
                          {16000.0, 30.0, 2048, 64, 512}};
    for (const auto& c : cases)
    {
        YinConfig config;
        config.minHz = c.minHz;
        const auto x = sine (220.0, c.rate, (int) c.rate / 4);
        const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), c.rate, config, nullptr);
        EXPECT_EQ (e.window, c.window) << c.rate << " " << c.minHz;
        EXPECT_EQ (e.hop, c.hop) << c.rate;
        EXPECT_EQ (e.shortWindow, c.shortWindow) << c.rate << " " << c.minHz;
        EXPECT_EQ (e.centreOffset, c.window / 2);
        EXPECT_EQ (e.firstFrameStart, -c.window / 2);
        EXPECT_EQ (e.sampleCount, (std::int64_t) x.size ());
        EXPECT_EQ (e.frames.size (), (x.size () + (size_t) c.window / 2) / (size_t) c.hop + 1);
        EXPECT_EQ (e.engineTag, "native-yin/2");
    }
}

TEST (YinPitch, ASteadyToneGetsEveryVote)
{
    for (const double hz : {70.0, 110.0, 220.0, 440.0, 1000.0})
        for (const double rate : {48000.0, 96000.0})
        {
            const auto x = sine (hz, rate, (int) rate);
            const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
            ASSERT_FALSE (e.frames.empty ());
            // Frames whose windows lie wholly inside the tone.
            const size_t from = (size_t) (e.window / e.hop) + 1, to = e.frames.size () - from;
            for (size_t k = from; k < to; ++k)
            {
                const auto& f = e.frames[k];
                ASSERT_EQ (f.count, 1) << hz << " Hz at " << rate << ", frame " << k;
                ASSERT_FLOAT_EQ (f.candidates[0].probability, 1.0f);
                ASSERT_NEAR (1200.0 * std::log2 (f.candidates[0].hz / hz), 0.0, 3.0) << hz << " Hz, frame " << k;
                ASSERT_GT (f.confidence, 0.8f);
                ASSERT_GT (f.periodicity, 0.95f);
            }
        }
}

TEST (YinPitch, SilenceHasNoCandidatesAndOnlyTheFirstRiseScores)
{
    const double rate = 48000.0;
    std::vector<float> x ((size_t) rate, 0.0f);
    const auto silent = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
    ASSERT_FALSE (silent.frames.empty ());
    for (const auto& f : silent.frames)
    {
        ASSERT_EQ (f.count, 0);
        ASSERT_EQ (f.confidence, 0.0f);
        ASSERT_EQ (f.windowDb, -120.0f);
        ASSERT_EQ (f.hopDb, -120.0f);
        ASSERT_EQ (f.onset, 0.0f);
    }

    const auto tone = sine (220.0, rate, 24000);
    std::copy (tone.begin (), tone.end (), x.begin () + 24000);
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
    int onsets = 0;
    size_t at = 0;
    for (size_t k = 0; k < e.frames.size (); ++k)
        if (e.frames[k].onset > 0.0f)
        {
            ++onsets;
            at = k;
            EXPECT_EQ (e.frames[k].onset, 8.0f) << "a rise out of silence scores 8";
        }
    EXPECT_EQ (onsets, 1);
    const double onsetTime = ((double) at * e.hop + (double) e.firstFrameStart) / rate; // its window start
    EXPECT_NEAR (onsetTime, 0.5, 0.03);
}

TEST (YinPitch, BadInputGivesEmptyEvidence)
{
    const auto x = sine (220.0, 48000.0, 4800);
    std::atomic<bool> cancel{true};
    YinConfig inverted;
    inverted.minHz = 500.0;
    inverted.maxHz = 400.0;
    YinConfig noLow;
    noLow.minHz = 0.0;
    YinConfig small;
    small.sampleLimit = 4799;
    struct Case
    {
        const char* name;
        const float* data;
        std::int64_t count;
        double rate;
        YinConfig config;
        const std::atomic<bool>* cancel;
    };
    const Case cases[] = {
        {"no samples", nullptr, 4800, 48000.0, YinConfig (), nullptr},
        {"no count", x.data (), 0, 48000.0, YinConfig (), nullptr},
        {"no rate", x.data (), 4800, 0.0, YinConfig (), nullptr},
        {"rate not finite", x.data (), 4800, std::numeric_limits<double>::quiet_NaN (), YinConfig (), nullptr},
        {"min not above 0", x.data (), 4800, 48000.0, noLow, nullptr},
        {"min above max", x.data (), 4800, 48000.0, inverted, nullptr},
        {"too long", x.data (), 4800, 48000.0, small, nullptr},
        {"cancelled", x.data (), 4800, 48000.0, YinConfig (), &cancel},
    };
    for (const auto& c : cases)
    {
        const auto e = yinTrackPitch (c.data, c.count, c.rate, c.config, c.cancel);
        EXPECT_TRUE (e.frames.empty ()) << c.name;
        EXPECT_EQ (e.hop, 0) << c.name;
        EXPECT_EQ (e.sampleRate, 0.0) << c.name;
    }
}
