/*
 * Checks the analysis functions beneath the scanner on generated samples: transform choice, peak
 * finding, column timing and merging, blending, time stretching, the centre pitch and the FFT
 * wrapper. Most tests make a tone of known pitch, analyse it and look at a column in the middle,
 * away from the edges of the audio. Peaks are stored in one flat list, and peakOffsets marks where
 * each column's share begins and ends. The cancel flag is passed by reference, so a test that sets
 * it beforehand gets the cancelled result without any race.
 */
#include "scan/SpectralAnalysis.h"
#include "tests/scan/ScanTestFiles.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quirkstave;
using namespace quirkstave::scan;

namespace
{
float strongestPeak (const SpectralAnalysisResult& r, int column)
{
    return test::strongestPeakPitch (r.peaks, r.peakOffsets, column);
}

// A default context for tests to use as it is or to change field by field.
SpectralSourceContext timing ()
{
    return {};
}
} // namespace

TEST (SpectralAnalysis, DetailChoicesGiveTheirTransformSizesAndHops)
{
    struct Case
    {
        int detail, size, order;
    };
    // Sizes are two to the power of the order throughout. The choices 9 and -1 show that a value
    // outside the list falls back to 2048 instead of failing.
    for (const auto& c : {Case{0, 1024, 10}, Case{1, 2048, 11}, Case{2, 4096, 12}, Case{3, 8192, 13}, Case{4, 512, 9},
                          Case{5, 4096, 12}, Case{9, 2048, 11}, Case{-1, 2048, 11}})
    {
        EXPECT_EQ (fftSizeForDetail (c.detail), c.size) << c.detail;
        EXPECT_EQ (fftOrderForDetail (c.detail), c.order) << c.detail;
    }
    // Overlap choice k divides the size by two to the power k, so 4096 at choice 3 hops 512
    // samples. An unlisted choice such as 7 gets the quarter hop of choice 2.
    EXPECT_EQ (hopForOverlap (4096, 1), 2048);
    EXPECT_EQ (hopForOverlap (4096, 2), 1024);
    EXPECT_EQ (hopForOverlap (4096, 3), 512);
    EXPECT_EQ (hopForOverlap (4096, 4), 256);
    EXPECT_EQ (hopForOverlap (4096, 7), 1024);
}

TEST (SpectralAnalysis, AReassignedPeakFindsATuneBetweenBinsAndTheCellsFollowIt)
{
    // 445.3 Hz lies between the transform's bins; reassignment places it at 69.207.
    const double rate = 48000.0;
    const auto x = test::sine (445.3, rate, 48000);
    SpectralAnalysisResult r;
    std::atomic<bool> cancel{false};
    ASSERT_TRUE (analyseRange (x.data (), (int) x.size (), rate, 120.0, 0.0, 4096, 12, 1024, r, 0, cancel, timing ()));
    const double expected = 12.0 * std::log2 (445.3 / 440.0) + 69.0;
    const int middle = r.columns / 2;
    EXPECT_NEAR (strongestPeak (r, middle), expected, 0.05);
    // Cells are stored column after column, spectralBins to a column, so this points at the middle
    // column's lowest cell.
    const float* cells = r.magnitudes.data () + (size_t) middle * spectralBins;
    const int loudest = (int) (std::max_element (cells, cells + spectralBins) - cells);
    // The cells start at pitch 21 with four to a semitone: (69.207 - 21) * 4 = 192.83, which
    // rounds to cell 193.
    EXPECT_EQ (loudest, (int) std::lround ((expected - 21.0) * 4.0));
    EXPECT_FLOAT_EQ (cells[loudest], 1.0f) << "each column is levelled against its own maximum";
    // Levelled cells peak at 1 however quiet the column is, so its loudness has to be kept
    // separately.
    EXPECT_GT (r.columnLevels[(size_t) middle], 0.5f);
    // One entry more than there are columns, so the last column's peaks also have an end to stop
    // at.
    EXPECT_EQ ((int) r.peakOffsets.size (), r.columns + 1);
}

TEST (SpectralAnalysis, ColumnsAreTimedInBeatsOfTheProjectOrTheAudiosOwnTempo)
{
    const double rate = 48000.0;
    const auto x = test::sine (440.0, rate, 96000);
    std::atomic<bool> cancel{false};
    struct Case
    {
        double own, offset, expectHop;
    };
    // A hop of 1024 samples at 48 kHz is 0.0213 s: 0.0427 beats at 120, the same at its own 120
    // when the project runs at 60 (the picture keeps to the project's beats).
    for (const auto& c : {Case{-1.0, 0.0, 1024.0 / 48000.0 * 2.0}, Case{-1.0, 3.0, 1024.0 / 48000.0 * 2.0},
                          Case{60.0, 0.0, 1024.0 / 48000.0 * 2.0}})
    {
        auto t = timing ();
        t.ownBpm = c.own;
        t.offsetBeats = c.offset;
        SpectralAnalysisResult r;
        ASSERT_TRUE (analyseRange (x.data (), (int) x.size (), rate, 120.0, 2.0, 4096, 12, 1024, r, 0, cancel, t));
        EXPECT_NEAR (r.beatsPerHop, c.expectHop, 1e-9);
        // A frame is timed at its centre, not its first sample: 2048 samples are 0.0853 beats
        // here. With the range starting at beat 2 and an offset of 3, the first column lies at
        // 5.0853.
        const double centre = 2048.0 / rate * 2.0; // first frame centre, 2 beats per second
        EXPECT_NEAR (r.firstBeat, centre + 2.0 + c.offset, 1e-9);
    }
}

TEST (SpectralAnalysis, ManyFramesMergeIntoAtMost8192ColumnsKeepingEachBinsMaximum)
{
    // 9000 frames of 512 at hop 128 become 4500 columns of two frames each.
    const int n = 512, hop = 128, frames = 9000;
    // The last frame needs its full 512 samples, so the count is one frame plus 8999 hops, which
    // gives exactly 9000 frames.
    const int count = n + (frames - 1) * hop;
    std::vector<float> x ((size_t) count, 0.0f);
    // Loud only in the second frame of column 10 (frames 20 and 21): the column keeps it.
    const auto tone = test::sine (1000.0, 48000.0, n);
    // The raised cosine fades the burst in and out, so its edges add no broadband click. It
    // occupies samples 2688 to 3199, exactly frame 21.
    for (int i = 0; i < n; ++i)
        x[(size_t) (21 * hop + i)] = tone[(size_t) i] * 0.5f * (1.0f - std::cos (6.2831853f * i / (n - 1)));
    SpectralAnalysisResult r;
    std::atomic<bool> cancel{false};
    ASSERT_TRUE (analyseRange (x.data (), count, 48000.0, 120.0, 0.0, n, 9, hop, r, 0, cancel, timing ()));
    EXPECT_EQ (r.columns, 4500);
    EXPECT_NEAR (r.beatsPerColumn, 2.0 * r.beatsPerHop, 1e-12);
    EXPECT_GT (r.columnLevels[10], 0.5f);
    // Column 30 merges frames 60 and 61, which begin at sample 7680, well after the burst, so
    // nothing may leak into it.
    EXPECT_LT (r.columnLevels[30], 0.01f);
}

TEST (SpectralAnalysis, ACancelledAnalysisReportsFalse)
{
    const auto x = test::sine (440.0, 48000.0, 48000);
    SpectralAnalysisResult r;
    std::atomic<bool> cancel{true};
    EXPECT_FALSE (
        analyseRange (x.data (), (int) x.size (), 48000.0, 120.0, 0.0, 1024, 10, 256, r, 0, cancel, timing ()));
}

TEST (SpectralAnalysis, TheBlendFindsLowAndHighTonesOnTheFinestGrid)
{
    const double rate = 48000.0;
    // The two tones are pitches 45 and 105, five octaves apart. At 0.3 each their sum stays within
    // 0.6, below full scale.
    auto low = test::sine (110.0, rate, 48000, 0.3f);
    const auto high = test::sine (3520.0, rate, 48000, 0.3f);
    for (size_t i = 0; i < low.size (); ++i)
        low[i] += high[i];
    SpectralSourceContext cx;
    cx.sampleRate = rate;
    cx.fftSize = 4096;
    cx.hopSize = 1024;
    for (int mode : {0, 1, 2})
    {
        cx.blendMode = mode;
        SpectralAnalysisResult r;
        std::atomic<bool> cancel{false};
        ASSERT_TRUE (analyseBlend (low.data (), (int) low.size (), cx, r, cancel));
        // The 512-point analysis at hop 128 has the most columns.
        EXPECT_EQ (r.columns, (48000 - 512) / 128 + 1) << mode;
        const int c = r.columns / 2;
        bool sawLow = false, sawHigh = false;
        // Goes through all the column's peaks, since the strongest one alone could confirm just
        // one of the two tones.
        for (int k = r.peakOffsets[(size_t) c]; k < r.peakOffsets[(size_t) c + 1]; ++k)
        {
            sawLow = sawLow || std::abs (r.peaks[(size_t) k].pitch - 45.0f) < 0.3f;
            sawHigh = sawHigh || std::abs (r.peaks[(size_t) k].pitch - 105.0f) < 0.3f;
        }
        EXPECT_TRUE (sawLow) << mode;
        EXPECT_TRUE (sawHigh) << mode;
    }
}

TEST (SpectralAnalysis, TheStretchKeepsThePitchAndScalesTheLength)
{
    const auto x = test::sine (440.0, 48000.0, 48000);
    std::atomic<bool> cancel{false};
    struct Case
    {
        double ratio;
        size_t length;
    };
    // The ratio is output length over input length: 48000 * 1.25 = 60000 and 48000 * 0.8 = 38400.
    for (const auto& c : {Case{1.25, 60000}, Case{0.8, 38400}})
    {
        const auto y = timeStretchWsola (x, c.ratio, cancel);
        ASSERT_EQ (y.size (), c.length);
        SpectralAnalysisResult r;
        ASSERT_TRUE (analyseRange (y.data (), (int) y.size (), 48000.0, 120.0, 0.0, 4096, 12, 1024, r, 0, cancel, {}));
        // Plain resampling by 1.25 would move the tone by nearly four semitones, so a tolerance of
        // 0.1 shows that the pitch really is kept.
        EXPECT_NEAR (strongestPeak (r, r.columns / 2), 69.0, 0.1) << c.ratio;
    }
    EXPECT_EQ (timeStretchWsola (std::vector<float> (8000, 0.1f), 2.0, cancel).size (), 8000u) << "too short: a copy";
    EXPECT_EQ (timeStretchWsola (x, 30.0, cancel).size (), x.size ()) << "ratio out of range: a copy";
    std::atomic<bool> stopNow{true};
    // Cancelling gives an empty result, while a refused stretch gives a copy, so a caller can tell
    // the two apart.
    EXPECT_TRUE (timeStretchWsola (x, 1.5, stopNow).empty ());
}

TEST (SpectralAnalysis, TheCentrePitchIsTheLevelWeightedMedianOfLoudColumns)
{
    SpectralAnalysisResult r;
    r.columns = 4;
    r.magnitudes.assign (4 * spectralBins, 0.0f);
    r.columnLevels = {1.0f, 0.9f, 0.02f, 0.3f};
    const int bins[] = {192, 200, 40, 100}; // notes 69, 71, 31, 46
    // One full cell per column fixes its pitch at 21 + bin / 4: bin 192 is 69. The levels then
    // serve as the weights.
    for (int c = 0; c < 4; ++c)
        r.magnitudes[(size_t) (c * spectralBins + bins[c])] = 1.0f;
    // Column 2 is below 5 %; by bin: 100 (0.3), 192 (1.0), 200 (0.9); half of 2.2 is reached at 192.
    EXPECT_DOUBLE_EQ (spectralCentrePitch (r), 69.0);
    r.columnLevels = {0.0f, 0.0f, 0.0f, 0.0f};
    // With no column loud enough there is no median. -1 can't be mistaken for a pitch, because the
    // cells begin at 21.
    EXPECT_DOUBLE_EQ (spectralCentrePitch (r), -1.0);
}

TEST (SpectralTransforms, EachSizeIsPlannedOnceAndRunsOnFftw)
{
    SpectralTransforms transforms;
    // Orders outside the supported range give a null pointer, so a caller has to check before
    // transforming.
    EXPECT_EQ (transforms.forOrder (-1), nullptr);
    EXPECT_EQ (transforms.forOrder (21), nullptr);
    for (const int order : {9, 12, 13})
    {
        const auto* fft = transforms.forOrder (order);
        ASSERT_NE (fft, nullptr);
        EXPECT_EQ (transforms.forOrder (order), fft) << "a size asked for again is the one planned";
        const int n = 1 << order;
        // The transform works in place on 2n floats. The second half is filled with 7 so that the
        // check after the transform can tell which floats were left alone.
        std::vector<float> x ((size_t) n), buffer ((size_t) (2 * n), 7.0f);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) (std::sin (0.37 * i) + 0.25 * std::cos (1.9 * i + 0.4));
        std::copy (x.begin (), x.end (), buffer.begin ());
        // One float off the alignment FFTW planned for: the same result, read from a copy.
        std::vector<float> shifted ((size_t) (2 * n + 1), 7.0f);
        std::copy (x.begin (), x.end (), shifted.begin () + 1);
        {
            // The scope encloses just the two transforms, so the vectors above and the planning
            // inside forOrder are not counted.
            test::AllocationScope scope;
            fft->performRealOnlyForwardTransform (buffer.data (), true);
            fft->performRealOnlyForwardTransform (shifted.data () + 1, true);
            EXPECT_EQ (scope.count (), 0u) << "FFTW allocates nothing when a transform runs";
        }
        // FFTW's real transform writes bins 0..n/2 alone; JUCE's own writes the whole buffer.
        EXPECT_EQ (buffer[(size_t) (2 * n - 1)], 7.0f) << order;
        // Compares all 2n floats for exact equality, untouched tail included, so the aligned and
        // the shifted route must agree to the last bit.
        EXPECT_TRUE (std::equal (buffer.begin (), buffer.end (), shifted.begin () + 1)) << order;
        // A directly summed Fourier transform serves as the reference. A few bins are enough, the
        // two ends 0 and n / 2 among them, as summing them all would take n * n steps.
        for (const int k : {0, 1, n / 7, n / 2})
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i)
            {
                re += x[(size_t) i] * std::cos (2.0 * M_PI * k * i / n);
                im -= x[(size_t) i] * std::sin (2.0 * M_PI * k * i / n);
            }
            // The allowed error grows with n because the bins are unscaled sums over n samples:
            // about 0.005 at 512 and 0.08 at 8192.
            EXPECT_NEAR (buffer[(size_t) (2 * k)], re, 1e-5 * n) << order << " bin " << k;
            EXPECT_NEAR (buffer[(size_t) (2 * k + 1)], im, 1e-5 * n) << order << " bin " << k;
        }
        {
            test::AllocationScope scope;
            fft->performRealOnlyInverseTransform (buffer.data ());
            fft->performRealOnlyInverseTransform (shifted.data () + 1);
            EXPECT_EQ (scope.count (), 0u);
        }
        // FFTW's own inverse returns the input multiplied by n. Getting x back shows that the
        // wrapper divides by n.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (buffer[(size_t) i], x[(size_t) i], 1e-5f) << order << " sample " << i;
        EXPECT_TRUE (std::equal (buffer.begin (), buffer.begin () + n, shifted.begin () + 1)) << order;
    }
}
