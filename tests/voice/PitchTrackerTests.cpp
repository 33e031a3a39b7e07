/*
 * Feeds synthetic signals to PitchTracker and checks the frames it returns: pitch, clarity, level,
 * clipping, spectral colour and growl. Samples go in through processSamples, which collects frames
 * in a vector, or one at a time through pushSample, which says when a frame is ready. A tracker is
 * prepared with a rate and hop before use and carries its state from call to call. The two track
 * helpers reflect this: one continues a given tracker, the other starts a fresh one.
 */
#include "voice/PitchTracker.h"

#include "tests/support/AllocationCounter.h"
#include "tests/voice/VoiceTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quirkstave;
using quirkstave::test::hzToNote;
using quirkstave::test::sine;
using quirkstave::test::whiteNoise;

namespace
{
// Does not reset the tracker, so successive calls act as one continuous signal. The silence and
// growl tests rely on that.
std::vector<PitchTracker::Frame> track (PitchTracker& t, const std::vector<float>& x)
{
    std::vector<PitchTracker::Frame> frames;
    t.processSamples (x.data (), (int) x.size (), frames);
    return frames;
}

std::vector<PitchTracker::Frame> track (const std::vector<float>& x, double rate, int hop = 128, int decimation = 1)
{
    PitchTracker t;
    t.pitchDecimation = decimation;
    t.prepare (rate, hop);
    return track (t, x);
}
} // namespace

TEST (PitchTracker, TonesAcrossTheVoiceRangeAreFoundToAFewCents)
{
    struct Case
    {
        double hz, rate;
        int decimation;
    };
    // The tones stay inside the lag range but come close to its ends: 90 Hz at 44.1 kHz has a
    // period of 490 samples against a limit of 512, and 950 Hz at 48 kHz one of about 50.5.
    // Decimation by 4 turns 48 kHz into 12 kHz, where 100 Hz repeats after 120 samples.
    const Case cases[] = {{90.0, 44100.0, 1},  {110.0, 48000.0, 1}, {220.0, 48000.0, 1}, {440.0, 44100.0, 1},
                          {440.0, 48000.0, 1}, {700.0, 48000.0, 1}, {950.0, 48000.0, 1}, {120.0, 96000.0, 2},
                          {440.0, 96000.0, 2}, {100.0, 48000.0, 4}};
    for (const auto& c : cases)
    {
        const auto frames = track (sine (c.hz, c.rate, (int) c.rate / 2), c.rate, 128, c.decimation);
        ASSERT_GT (frames.size (), 20u);
        // The first ten frames, 1280 samples' worth of hops, are not judged. From then on each
        // frame must be within 3 cents.
        for (size_t i = 10; i < frames.size (); ++i)
        {
            ASSERT_NEAR (frames[i].pitchNote, hzToNote (c.hz), 0.03) << c.hz << " Hz at " << c.rate << ", frame " << i;
            ASSERT_GT (frames[i].clarity, 0.95f) << c.hz;
        }
    }
}

TEST (PitchTracker, TheLagRangeBoundsThePitch)
{
    PitchTracker t;
    t.prepare (44100.0, 256);
    // 44100 / 1000 gives a shortest lag of 44. A 70 Hz floor would need lag 630, but the longest
    // is capped at 512, which is 86.1 Hz; the 75 Hz tone below would need lag 588.
    EXPECT_EQ (t.getMinLag (), 44);
    EXPECT_EQ (t.getMaxLag (), 512);
    for (const auto& f : track (sine (75.0, 44100.0, 22050), 44100.0))
        ASSERT_EQ (f.pitchNote, 0.0f) << "75 Hz lies below 86 Hz";
    // At 96 kHz lags of at most 512 reach down to 187.5 Hz only; decimation by two reaches the voice.
    for (const auto& f : track (sine (120.0, 96000.0, 48000), 96000.0, 128, 1))
        ASSERT_NE (std::lround (f.pitchNote), 51);
}

TEST (PitchTracker, DigitalSilenceGivesUnsetFrames)
{
    PitchTracker t;
    t.levelWindow = 5; // used as 16
    t.prepare (48000.0, 128);
    const auto frames = track (t, std::vector<float> (4096, 0.0f));
    ASSERT_FALSE (frames.empty ());
    for (const auto& f : frames)
    {
        EXPECT_EQ (f.rms, 0.0f);
        EXPECT_EQ (f.peak, 0.0f);
        // In silence the peak stays at the first sample of the level window, which covers the
        // newest 16 of the 1024 samples. The index therefore shows how large a level window was
        // really used.
        EXPECT_EQ (f.peakIndex, 1024 - 16);
        EXPECT_EQ (f.clip, 0.0f);
        EXPECT_EQ (f.pitchNote, 0.0f);
        EXPECT_EQ (f.jaw, -1.0f);
        EXPECT_EQ (f.vowelClass, -1);
        EXPECT_EQ (f.envelopeBalance, 0.5f);
    }
    // The new size takes effect without another prepare. Clamped to the whole 1024 samples, the
    // level window starts at index 0.
    t.levelWindow = 4000; // used as 1024
    const auto more = track (t, std::vector<float> (256, 0.0f));
    ASSERT_FALSE (more.empty ());
    EXPECT_EQ (more.back ().peakIndex, 0);
}

TEST (PitchTracker, ClippingIsMeasuredAboveTheThreshold)
{
    struct Case
    {
        float magnitude, clip;
    };
    for (const auto c : {Case{1.0f, 1.0f}, Case{0.85f, 0.5f}, Case{0.6f, 0.0f}})
    {
        std::vector<float> square (2048);
        // The sign flips every 50 samples while the magnitude stays constant, so all samples are
        // equally far over or under the threshold. The 0.85 case shows that clip is graded, not on
        // or off.
        for (size_t i = 0; i < square.size (); ++i)
            square[i] = (i / 50) % 2 == 0 ? c.magnitude : -c.magnitude;
        const auto frames = track (square, 48000.0);
        ASSERT_FALSE (frames.empty ());
        EXPECT_NEAR (frames.back ().clip, c.clip, 1e-5f) << c.magnitude;
    }
}

TEST (PitchTracker, TheFirstFrameFillsTheWindowAndLaterOnesFollowEveryHop)
{
    for (const int hop : {64, 128, 256, 1000})
    {
        PitchTracker t;
        t.prepare (48000.0, hop);
        const auto x = sine (300.0, 48000.0, 6000);
        PitchTracker::Frame frame;
        std::vector<int> at;
        for (int i = 0; i < (int) x.size (); ++i)
            if (t.pushSample (x[(size_t) i], frame))
            {
                at.push_back (i + 1);
                // i + 1 samples have been pushed by now, so the frame's window began 1024 before
                // that; the first frame starts at sample 0.
                EXPECT_EQ (frame.startSample, i + 1 - 1024);
            }
        ASSERT_GE (at.size (), 2u) << hop;
        EXPECT_EQ (at[0], 1024) << hop;
        for (size_t k = 1; k < at.size (); ++k)
            EXPECT_EQ (at[k] - at[k - 1], hop) << hop;
    }
    PitchTracker clamped;
    clamped.prepare (48000.0, 8);
    EXPECT_EQ (clamped.getHop (), 64);
}

TEST (PitchTracker, SpectralColourOfAToneAndOfNoise)
{
    const auto tone = track (sine (1000.0, 44100.0, 8192), 44100.0);
    ASSERT_FALSE (tone.empty ());
    // Brightness runs on a logarithmic scale from 0 at 450 Hz to 1 at 1500 Hz, since 1500 / 450 =
    // 10/3. A 1000 Hz tone lands at about 0.66.
    EXPECT_NEAR (tone.back ().brightness, std::log (1000.0 / 450.0) / std::log (10.0 / 3.0), 0.02);
    EXPECT_LT (tone.back ().highBandRatio, 0.02f);

    const auto noise = track (whiteNoise (44100), 44100.0);
    float mean = 0.0f;
    for (const auto& f : noise)
        mean += f.highBandRatio;
    mean /= (float) noise.size ();
    // White noise has equal power per Hz, so the ratio is that of the bandwidths: 4000 / 8900, or
    // about 0.45. It is averaged over all frames because single ones scatter.
    EXPECT_NEAR (mean, (9000.0 - 5000.0) / (9000.0 - 100.0), 0.03);
    for (const auto& f : noise)
        ASSERT_EQ (f.pitchNote, 0.0f) << "noise has no pitch";
}

TEST (PitchTracker, ASubharmonicDrivesGrowlThatThenDecays)
{
    // A 220 Hz voice with a weak subharmonic: it correlates at half the period it is heard at.
    const double rate = 48000.0;
    std::vector<float> x ((size_t) rate);
    for (size_t i = 0; i < x.size (); ++i)
        x[i] = 0.4f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / rate)
               + 0.1f * (float) std::sin (2.0 * M_PI * 110.0 * (double) i / rate);
    PitchTracker t;
    t.prepare (rate, 128);
    const auto growling = track (t, x);
    ASSERT_FALSE (growling.empty ());
    const float held = growling.back ().growl;
    EXPECT_GT (held, 0.5f);

    // Twenty falls by 0.9 leave 0.9^20, about 0.12 of the held value, well below the 0.3 tested.
    track (t, std::vector<float> (128 * 20, 0.0f)); // 20 silent hops: the hold falls by 0.9 each
    // 1024 samples fill the window exactly, so the last frame sees neither the silence nor the
    // subharmonic.
    const auto after = track (t, sine (220.0, rate, 1024, 0.4f));
    ASSERT_FALSE (after.empty ());
    EXPECT_LT (after.back ().growl, held * 0.3f) << "silent hops let the hold fall";

    EXPECT_LT (track (sine (220.0, rate, 24000, 0.4f), rate).back ().growl, 0.05f) << "a pure tone does not growl";
}

TEST (PitchTracker, AHopAllocatesNothing)
{
    PitchTracker t;
    t.prepare (48000.0, 128);
    const auto x = sine (220.0, 48000.0, 48000);
    PitchTracker::Frame frame;
    // From the first sample: the transforms were planned when the tracker was made.
    test::AllocationScope scope;
    int frames = 0;
    for (size_t i = 0; i < x.size (); ++i)
        frames += t.pushSample (x[i], frame) ? 1 : 0;
    EXPECT_EQ (scope.count (), 0u);
    // Proves that the loop did real work: (48000 - 1024) / 128 + 1 = 368 frames are due.
    EXPECT_GT (frames, 300);
}

// Every lag of a hop's normalised square difference is the double-precision sum of the window's
// products over the two energy terms, stored as float: read back through bestCorrelation.
TEST (PitchTracker, EveryLagOfTheNormalisedDifferenceIsTheDoubleSum)
{
    struct Case
    {
        double hz, rate;
        float noise;
    };
    for (const auto c : {Case{220.0, 48000.0, 0.05f}, Case{440.0, 44100.0, 0.0f}, Case{130.0, 48000.0, 0.2f}})
    {
        PitchTracker t;
        t.prepare (c.rate, 128);
        // One window plus 30 whole hops, so that a frame falls on the very last sample and its
        // window can be rebuilt from the end of x.
        auto x = sine (c.hz, c.rate, 1024 + 128 * 30, 0.4f);
        const auto n = whiteNoise ((int) x.size (), c.noise, 3);
        for (size_t i = 0; i < x.size (); ++i)
            x[i] += n[i] + 0.15f * (float) std::sin (2.0 * M_PI * 3.0 * c.hz * (double) i / c.rate);
        const auto frames = track (t, x);
        ASSERT_FALSE (frames.empty ());
        ASSERT_GT (frames.back ().pitchNote, 0.0f) << c.hz;
        // The last frame came with the last sample: its window is the newest 1024.
        const float* w = x.data () + x.size () - 1024;
        // The same bounds as the tracker's lag range: 48 to 512 at 48 kHz, 44 to 512 at 44.1 kHz.
        const int lo = std::max (2, (int) (c.rate / 1000.0)), hi = std::min (512, (int) (c.rate / 70.0));
        int off = 0;
        double worst = 0.0;
        for (int tau = lo; tau <= hi; ++tau)
        {
            double r = 0.0, m = 0.0;
            // Both samples of a pair must lie inside the window, so longer lags have fewer
            // products: 512 of them at lag 512.
            for (int j = 0; j <= 1023 - tau; ++j)
            {
                r += (double) w[j] * w[j + tau];
                m += (double) w[j] * w[j] + (double) w[j + tau] * w[j + tau];
            }
            // Negative correlations count as 0, and so does a window with almost no energy, which
            // avoids dividing by zero.
            const float want = std::max (0.0f, m > 1e-12 ? (float) (2.0 * r / m) : 0.0f);
            const float got = t.bestCorrelation (tau, 0);
            const double ulp = std::nextafter (std::abs (want), 2.0f) - std::abs (want);
            const double diff = std::abs ((double) got - want);
            worst = std::max (worst, diff);
            // Two float steps are allowed at the size of the wanted value. The small constant
            // matters where that value is 0 and a step is vanishingly small.
            off += diff > 2.0 * ulp + 1e-12 ? 1 : 0;
        }
        EXPECT_EQ (off, 0) << c.hz << " Hz: lags off the double sums, worst by " << worst;
    }
}
