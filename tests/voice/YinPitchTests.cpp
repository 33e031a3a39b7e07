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

TEST (YinPitch, EachFramesLevelsAreThoseOfItsOwnWindowAndHop)
{
    // A tone whose level steps every 0.1 s, at rates whose hop is a small part of the window, and
    // at one whose hop is longer than the window.
    for (const double rate : {16000.0, 48000.0, 6'000'000.0})
    {
        const int count = (int) (rate * (rate > 1e6 ? 0.3 : 1.3));
        auto x = sine (330.0, rate, count);
        for (int i = 0; i < count; ++i)
            x[(size_t) i] *= (float) (0.05 + 0.1 * ((int) (i / (rate * 0.1)) % 4));
        const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
        ASSERT_FALSE (e.frames.empty ()) << rate;
        const auto levelDb = [&] (std::int64_t from, std::int64_t length)
        {
            double sum = 0.0;
            for (std::int64_t i = std::max<std::int64_t> (from, 0); i < std::min<std::int64_t> (from + length, count);
                 ++i)
                sum += (double) x[(size_t) i] * x[(size_t) i];
            return 20.0 * std::log10 (std::max (std::sqrt (sum / (double) length), 1e-6));
        };
        for (size_t k = 0; k < e.frames.size (); ++k)
        {
            const std::int64_t start = e.firstFrameStart + (std::int64_t) k * e.hop;
            ASSERT_NEAR (e.frames[k].windowDb, levelDb (start, e.window), 1e-3) << rate << ", frame " << k;
            // A hop is cut where the zeros after the input end, a window's length after it.
            const std::int64_t hopLength = std::min<std::int64_t> (e.hop, count + e.window - start);
            ASSERT_NEAR (e.frames[k].hopDb, levelDb (start, hopLength), 1e-3) << rate << ", frame " << k;
        }
    }
}

TEST (YinPitch, ADipIsFoundWhateverTheCandidateThreshold)
{
    // A gliding tone of three harmonics under noise: its dips lie anywhere from near 0 to the
    // threshold. A threshold above 1 lists every dip of every lag; the default one lists those
    // below it, which are the only ones that vote, so frames whose best dip is well below the
    // default threshold come out the same.
    const double rate = 48000.0;
    auto x = quirkstave::test::whiteNoise ((int) rate * 2, 0.3f, 3);
    double phase = 0.0;
    for (size_t i = 0; i < x.size (); ++i)
    {
        phase += 2.0 * M_PI * (90.0 + 400.0 * (double) i / (double) x.size ()) / rate;
        x[i] += (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase));
    }
    YinConfig everyDip;
    everyDip.candidateThreshold = 1.5f;
    const auto all = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, everyDip, nullptr);
    const auto some = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
    ASSERT_EQ (all.frames.size (), some.frames.size ());
    int compared = 0;
    for (size_t k = 0; k < all.frames.size (); ++k)
    {
        const auto &a = all.frames[k], &b = some.frames[k];
        if (a.periodicity < 0.45f)
            continue;
        ++compared;
        ASSERT_EQ (a.periodicity, b.periodicity) << k;
        ASSERT_EQ (a.count, b.count) << k;
        for (int c = 0; c < a.count; ++c)
        {
            ASSERT_EQ (a.candidates[c].hz, b.candidates[c].hz) << k;
            ASSERT_EQ (a.candidates[c].probability, b.candidates[c].probability) << k;
        }
        ASSERT_EQ (a.confidence, b.confidence) << k;
    }
    EXPECT_GT (compared, (int) all.frames.size () / 2);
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

TEST (YinPitch, ABandBelowTheWindowsLagsStillGivesFramesWithoutCandidates)
{
    // 1..2 Hz: every lag of the band lies past the longest window's reach. The input itself is
    // valid, so the tracker answers with frames that hold no candidate, not with no evidence.
    const auto x = sine (220.0, 44100.0, 44100);
    YinConfig config;
    config.minHz = 1.0;
    config.maxHz = 2.0;
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), 44100.0, config, nullptr);
    ASSERT_FALSE (e.frames.empty ());
    for (const auto& f : e.frames)
        EXPECT_EQ (f.count, 0);
}

TEST (YinPitch, BandsWhoseShortestLagLiesBeyondAWindowsLongestStayInsideTheirBuffers)
{
    // Run under a memory checker: the dip search of a window whose shortest lag lies past its
    // longest must not touch its buffers beyond that longest lag.
    struct Case
    {
        double minHz, maxHz;
        const char* window;
    };
    const auto x = sine (220.0, 44100.0, 44100);
    for (const auto& c : {Case{5.0, 5.377, "main"}, Case{30.0, 40.0, "short"}, Case{1.0, 2.0, "both"}})
    {
        YinConfig config;
        config.minHz = c.minHz;
        config.maxHz = c.maxHz;
        const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), 44100.0, config, nullptr);
        ASSERT_FALSE (e.frames.empty ()) << c.window;
    }
}

TEST (YinPitch, ABandReachingDownAlmostToZeroStillFindsATone)
{
    // The period of so low a pitch, in samples, lies past the largest int: the window's longest
    // lag still bounds the search.
    const auto x = sine (220.0, 44100.0, 44100);
    YinConfig config;
    config.minHz = 1e-7;
    config.maxHz = 4200.0;
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), 44100.0, config, nullptr);
    ASSERT_FALSE (e.frames.empty ());
    EXPECT_EQ (e.window, 16384);
    EXPECT_DOUBLE_EQ (e.lowestHz, 44100.0 / (16384 / 2 - 2));
    const auto& f = e.frames[e.frames.size () / 2];
    ASSERT_GE (f.count, 1);
    EXPECT_NEAR (f.candidates[0].hz, 220.0, 2.0);
}

TEST (YinPitch, ABandBelowTheWindowsReachReportsItsOwnHighestPitch)
{
    // The band's shortest lag lies past the window, yet the evidence still names the band's top.
    const auto x = sine (220.0, 44100.0, 44100);
    YinConfig config;
    config.minHz = 1.0;
    config.maxHz = 2.0;
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), 44100.0, config, nullptr);
    ASSERT_FALSE (e.frames.empty ());
    EXPECT_DOUBLE_EQ (e.highestHz, 44100.0 / (22050 - 1));
}

TEST (YinPitch, AVeryLowSampleRateStaysInsideTheSpectrum)
{
    // At a hundredth of a hertz the flatness band's upper bin, in bins, lies past the largest int.
    const auto x = sine (0.0001, 0.01, 8000);
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), 0.01, YinConfig (), nullptr);
    EXPECT_FALSE (e.frames.empty ());
}

TEST (YinPitch, AVeryHighSampleRateStillGivesEvidence)
{
    // At a terahertz the hop, 5.5 milliseconds in samples, lies past the largest int.
    const auto x = sine (1e9, 1e12, 8000);
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), 1e12, YinConfig (), nullptr);
    EXPECT_FALSE (e.frames.empty ());
}

TEST (YinPitch, AToneAtAVanishingRateStillEnds)
{
    // At a rate this small the tone's pitch, taken as a float, is 0: its period must not become
    // an endless doubling.
    const double rate = 1e-44;
    const auto x = sine (rate / 100.0, rate, 8000);
    YinConfig config;
    config.minHz = 1e-48;
    config.maxHz = 1e-44;
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, config, nullptr);
    EXPECT_FALSE (e.frames.empty ());
}
