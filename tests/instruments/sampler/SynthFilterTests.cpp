/*
 * Runs SynthFilter through its public calls and compares the sound it returns with closed
 * formulas, with a Python evaluation of the transfer functions, and with the filter itself driven
 * another way. makeFilter prepares and sets up a filter, which then carries its state from call to
 * call; runFrame and gainDb both feed it through processBlock, which overwrites its input buffers.
 * Tests that compare two filters therefore copy one before any audio has run, and keep the input
 * in a separate buffer.
 */
#include "instruments/SynthFilter.h"
#include "tests/support/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace quirkstave;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The drive is left at the filter's default of 0, so a test that wants shaping sets it afterwards.
// The type is stored as given, with no range check here, which lets tests pass 99 to get the drive
// stage without a filter behind it.
SynthFilter makeFilter (int type, double cutoff, double resonance, double rate = 48000.0)
{
    SynthFilter f;
    f.prepare (rate);
    f.type = type;
    f.enabled = true;
    f.setCutoff (cutoff);
    f.setResonance (resonance);
    return f;
}

/** One frame through the block path the voices run: `x` on `channel`, silence on the other. */
float runFrame (SynthFilter& f, float x, int channel)
{
    float frame[2] = {0.0f, 0.0f};
    // Masking with 1 keeps the index inside the two-element frame.
    frame[channel & 1] = x;
    f.processBlock (&frame[0], &frame[1], 1);
    return frame[channel & 1];
}

/** Steady-state gain in dB of a sine at `hz` through the left channel: the output after a second of
    settling is fitted by least squares with a sine and a cosine. */
double gainDb (SynthFilter& f, double hz, double rate = 48000.0)
{
    const double amplitude = 0.25;
    // At 48 kHz this is 48000 frames for the transient to die away and 24000 frames to measure. At
    // 30 Hz, the lowest tone used, the measured half second still holds 15 whole cycles.
    const int settle = (int) rate, window = (int) rate / 2;
    const double w = 2.0 * pi * hz / rate;
    std::vector<float> left ((size_t) (settle + window)), right (left.size ());
    for (size_t n = 0; n < left.size (); ++n)
        left[n] = (float) (amplitude * std::sin (w * (double) n));
    f.processBlock (left.data (), right.data (), (int) left.size ());
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int n = settle; n < settle + window; ++n)
    {
        const auto y = (double) left[(size_t) n];
        const auto s = std::sin (w * n), c = std::cos (w * n);
        ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
    }
    // Solves the two normal equations of the fit for the sine part a and the cosine part b. The
    // determinant vanishes when sine and cosine cannot be told apart on the samples, as at 0 Hz or
    // half the rate, so hz has to lie strictly between them.
    const auto det = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    // The hypotenuse drops the phase shift, leaving the output amplitude. An amplitude of 0.125
    // against the input's 0.25 gives about -6.02 dB.
    return 20.0 * std::log10 (std::hypot (a, b) / amplitude);
}

// The bilinear transform of the analogue prototypes, prewarped at the cutoff, and the comb's
// difference equation with its linearly interpolated tap, evaluated on the unit circle.
const char* referenceScript = R"PY(
import sys, numpy as np
worst = 0.0
for line in open(sys.argv[1]):
    t, r, fc, fs, f, measured = line.split()
    t = int(t); r, fc, fs, f, measured = map(float, (r, fc, fs, f, measured))
    g = np.tan(np.pi * min(fc, 0.49 * fs) / fs)
    k = 1.0 / (0.5 * 10 ** (1.8 * r))
    z = np.exp(1j * 2 * np.pi * f / fs)
    s = (z - 1) / (z + 1) / g
    res = s * s + k * s + 1
    crit = s * s + 2 * s + 1
    if t == 0: h = 1 / res
    elif t == 1: h = 1 / crit / res
    elif t == 2: h = s * s / res
    elif t == 3: h = k * s / res
    elif t == 4: h = (s * s + 1) / res
    elif t == 5: h = (s * s / crit) * (s * s / res)
    elif t == 6: h = (k * s / res) ** 2
    elif t == 7: h = 1 + 2.98 * k * s / res
    else:
        fb = 0.71 * r + 0.25
        n = int(np.floor(fs / 20)) + 8
        d = max(min(fs / fc, n - 4), 2)
        m0 = int(np.ceil(d)); frac = m0 - d
        tap = (1 - frac) * z ** -m0 + frac * z ** -(m0 - 1)
        sign = 1 if t == 8 else -1
        h = (1 - fb) / (1 - sign * fb * tap)
    worst = max(worst, abs(20 * np.log10(abs(h)) - measured))
print(worst)
)PY";
} // namespace

TEST (SynthFilter, NewFilterHoldsItsDefaults)
{
    SynthFilter f;
    EXPECT_EQ (f.type, SynthFilter::lowPass12);
    EXPECT_FALSE (f.enabled);
    EXPECT_EQ (f.getCutoff (), 20000.0);
    EXPECT_EQ (f.getResonance (), 0.0);
    EXPECT_EQ (f.getDrive (), 0.0);
    EXPECT_EQ (f.getDamping (), 2.0);
    EXPECT_EQ (f.getCombDelay (), 2.0);
    EXPECT_EQ (f.getCombFeedback (), 0.25);
    EXPECT_EQ (f.getSampleRate (), 44100.0);
    EXPECT_EQ (f.getCombLength (), 0);
}

TEST (SynthFilter, GainsAtTheCutoffAreTheOnesTheTypesPromise)
{
    struct Case
    {
        int type;
        double resonance, expectedDb;
    };
    // At the cutoff s = j, so s * s + 1 cancels and the denominator is just k * j. That leaves 1 /
    // k for the low-pass and high-pass, one half at resonance 0 where k = 2. The band-pass gives k
    // / k = 1 at any resonance, and the peak adds 2.98 times that to the direct signal, making
    // 3.98 or about 12 dB.
    const Case cases[] = {
        {SynthFilter::lowPass12, 0.0, -6.0206}, // Q = 0.5: |H| = 1/2
        {SynthFilter::bandPass12, 0.0, 0.0},
        {SynthFilter::bandPass12, 1.0, 0.0},
        {SynthFilter::peak, 0.0, 20.0 * std::log10 (3.98)},
        {SynthFilter::peak, 0.7, 20.0 * std::log10 (3.98)},
        {SynthFilter::highPass12, 0.0, -6.0206},
    };
    for (const auto& c : cases)
    {
        auto f = makeFilter (c.type, 1000.0, c.resonance);
        EXPECT_NEAR (gainDb (f, 1000.0), c.expectedDb, 0.01) << "type " << c.type << " r " << c.resonance;
    }
}

// Measures 144 gains per type (3 resonances, 2 cutoffs, 24 tones), writes them as a table, and
// lets the Python script compute the same gains from the transfer functions. The script prints
// only the largest difference in dB, so one number decides the test. Type numbers are written as
// integers, and the script's branches depend on their order.
TEST (SynthFilter, EveryTypeMatchesAnIndependentEvaluationOfItsPrototype)
{
    const auto table = juce::File::createTempFile (".txt");
    juce::String rows;
    for (int type = 0; type < SynthFilter::numTypes; ++type)
        for (double r : {0.0, 0.5, 1.0})
            for (double fc : {1000.0, 5000.0})
                for (int i = 0; i < 24; ++i) // a sine stepped over 30 Hz .. 20 kHz
                {
                    // The steps are geometric: i = 0 gives 30 Hz, i = 23 gives 20 kHz, and each
                    // tone is about 1.33 times the one before.
                    const auto hz = 30.0 * std::pow (20000.0 / 30.0, i / 23.0);
                    auto f = makeFilter (type, fc, r);
                    // The column order must match what the script unpacks: type, resonance,
                    // cutoff, rate, tone, measured gain. The literal 48000 stands for the default
                    // rate of makeFilter and gainDb, so the three have to change together.
                    rows << type << " " << r << " " << fc << " 48000 " << juce::String (hz, 6) << " "
                         << juce::String (gainDb (f, hz), 8) << "\n";
                }
    ASSERT_TRUE (table.replaceWithText (rows));

    juce::ChildProcess reference;
    ASSERT_TRUE (
        reference.start (juce::StringArray{QUIRKSTAVE_SYSTEM_PYTHON, "-c", referenceScript, table.getFullPathName ()}));
    // This waits for the script to finish, so the table can be deleted afterwards and the exit
    // code is final.
    const auto output = reference.readAllProcessOutput ();
    table.deleteFile ();
    ASSERT_EQ (reference.getExitCode (), 0u) << output;
    EXPECT_LT (output.trim ().getDoubleValue (), 0.05) << output;
    // Text without a leading number parses as 0, which would satisfy the bound above, so the
    // output may contain only characters that occur in a printed number.
    EXPECT_TRUE (output.trim ().containsOnly ("0123456789.e-")) << output;
}

TEST (SynthFilter, CombDelaysFollowTheCutoffWithinTheRing)
{
    struct Case
    {
        double rate, cutoff;
        int expectedDelay;
    };
    // The delay is rate / cutoff: 48000 / 100 = 480 and 48000 / 20 = 2400. The latter still fits
    // the ring of 48000 / 20 + 8 = 2408 samples.
    const Case cases[] = {
        {48000.0, 100.0, 480}, {48000.0, 20.0, 2400}, {22050.0, 20000.0, 2}, // 1.1 samples is raised to 2
    };
    for (const auto& c : cases)
    {
        auto f = makeFilter (SynthFilter::combPlus, c.cutoff, 0.0, c.rate);
        EXPECT_EQ (f.getCombLength (), (int) std::floor (c.rate / 20.0) + 8);
        int firstEcho = -1;
        // runFrame is called before n > 0 is tested, so the impulse does enter the filter at n = 0
        // but its direct output is not taken for an echo. The 3000 frames reach past the longest
        // expected delay; if nothing comes back, firstEcho stays -1 and the comparison fails.
        for (int n = 0; n < 3000 && firstEcho < 0; ++n)
            if (runFrame (f, n == 0 ? 1.0f : 0.0f, 0) != 0.0f && n > 0)
                firstEcho = n;
        EXPECT_EQ (firstEcho, c.expectedDelay) << c.rate << " Hz, cutoff " << c.cutoff;
    }

    // The impulse and its first echo carry (1 - fb) and (1 - fb) fb, of opposite signs for Comb -.
    auto minus = makeFilter (SynthFilter::combMinus, 100.0, 0.0);
    EXPECT_FLOAT_EQ (runFrame (minus, 1.0f, 1), 0.75f);
    // Frames 1 to 479 must be exactly silent, which makes the next call frame 480, where the echo
    // of -0.1875 is due. Channel 1 is used here, while the cases above use channel 0.
    for (int n = 1; n < 480; ++n)
        ASSERT_EQ (runFrame (minus, 0.0f, 1), 0.0f);
    EXPECT_FLOAT_EQ (runFrame (minus, 0.0f, 1), -0.75f * 0.25f);
}

// Without prepare the comb has a length of 0 and so no delay line to read. The input must come
// back bit for bit, not scaled by 1 - fb = 0.75 as a running comb would do.
TEST (SynthFilter, UnpreparedCombPassesTheSignalThrough)
{
    SynthFilter f;
    f.type = SynthFilter::combPlus;
    f.enabled = true;
    EXPECT_EQ (runFrame (f, 0.3f, 0), 0.3f);
}

TEST (SynthFilter, DriveShapesAndOffReturnsTheInputAtOnce)
{
    auto f = makeFilter (99, 1000.0, 0.0); // an unknown type passes the driven signal
    f.setDrive (1.0);
    // Dividing by tanh (5) maps full scale onto itself, so 1 stays 1 and -1 stays -1, while 0.5
    // rises to about 0.987 and 0.1 to about 0.462.
    for (float x : {1.0f, -1.0f, 0.5f, 0.1f})
        EXPECT_FLOAT_EQ (runFrame (f, x, 0), (float) (std::tanh (5.0 * x) / std::tanh (5.0)));
    f.setDrive (0.0);
    EXPECT_EQ (runFrame (f, 0.7f, 0), 0.7f);

    auto lp = makeFilter (SynthFilter::lowPass12, 500.0, 0.3);
    lp.setDrive (1.0);
    // Charges the low-pass with a constant 1, which the drive curve leaves at 1, so that there is
    // a state to keep across the switch-off.
    for (int n = 0; n < 100; ++n)
        runFrame (lp, 1.0f, 0);
    lp.enabled = false;
    EXPECT_EQ (runFrame (lp, 0.123f, 0), 0.123f); // raw, not driven
    lp.enabled = true;
    // The held state continues: a constant input keeps the low-pass near its settled level.
    EXPECT_GT (runFrame (lp, 1.0f, 0), 0.5f);
}

TEST (SynthFilter, DriveCurveIsTanhToFloatPrecision)
{
    // The drive stage evaluates its own tanh: across the inputs a voice can send (and past them),
    // at every drive, it must land where the library's tanh does, to the float's last bit.
    for (double drive : {0.05, 0.3, 0.5, 1.0})
    {
        auto f = makeFilter (99, 1000.0, 0.0);
        f.setDrive (drive);
        const double gain = 4.0 * drive + 1.0;
        std::vector<float> in (400001), left (in.size ()), right (in.size ());
        for (size_t n = 0; n < in.size (); ++n)
        {
            const auto i = (int) n - 200000;
            // The ramp covers -5 to 5 in steps of 2.5e-5, and every seventh value is stretched
            // eightfold to reach almost 40 either way. This tests the steep middle densely and the
            // flat ends as well.
            in[n] = (float) i * 2.5e-5f * (i % 7 == 0 ? 8.0f : 1.0f);
        }
        left = in;
        f.processBlock (left.data (), right.data (), (int) left.size ());
        double worst = 0.0;
        for (size_t n = 0; n < in.size (); ++n)
        {
            const auto x = (double) in[n];
            // Drive is also the mix between the shaped and the plain signal. At drive 0.3 the gain
            // is 2.2, and an input of 1 gives 0.3 + 0.7 = 1.
            const double expected = drive * std::tanh (x * gain) / std::tanh (gain) + (1.0 - drive) * x;
            // The error is absolute up to a magnitude of 1 and relative above it, because float
            // spacing grows with the value. The bound of 1.2e-7 is just over 2^-23.
            const double error = std::abs ((double) left[n] - expected) / std::max (1.0, std::abs (expected));
            worst = std::max (worst, error);
        }
        EXPECT_LT (worst, 1.2e-7) << "drive " << drive;
    }
}

TEST (SynthFilter, TheStateVariableTypesDriveThroughTheSameCurve)
{
    // Those types drive a block in lanes of their own: what they filter must be what the plain
    // drive gives, as if that driven signal came in undriven.
    std::vector<float> in (3000);
    juce::Random random (5);
    for (auto& x : in)
        x = random.nextFloat () * 6.0f - 3.0f;
    // The loop stops before combPlus, which leaves the comb types out.
    for (int type = 0; type < SynthFilter::combPlus; ++type)
    {
        auto shaper = makeFilter (99, 1000.0, 0.0), driven = makeFilter (type, 3000.0, 0.4);
        // Copied before the drive is set, so it has the same type, cutoff and resonance but a
        // drive of 0.
        auto undriven = driven;
        shaper.setDrive (0.6);
        driven.setDrive (0.6);
        auto shapedLeft = in, shapedRight = in, left = in, right = in;
        // Shapes the buffers in place, and the next call filters that result. Swapping the two
        // calls would filter first and drive afterwards, which gives a different signal.
        shaper.processBlock (shapedLeft.data (), shapedRight.data (), (int) in.size ());
        undriven.processBlock (shapedLeft.data (), shapedRight.data (), (int) in.size ());
        driven.processBlock (left.data (), right.data (), (int) in.size ());
        for (size_t n = 0; n < in.size (); ++n)
            ASSERT_NEAR (left[n], shapedLeft[n], 1.0e-5 * std::max (1.0f, std::abs (shapedLeft[n])))
                << "type " << type << " frame " << n;
    }
}

TEST (SynthFilter, OutOfRangeSettingsAreClampedAndStayFinite)
{
    auto f = makeFilter (SynthFilter::lowPass24, 30000.0, 5.0, 44100.0);
    EXPECT_EQ (f.getCutoff (), 20000.0);
    EXPECT_EQ (f.getResonance (), 1.0);
    f.setCutoff (-5.0);
    EXPECT_EQ (f.getCutoff (), 20.0);
    f.setDrive (-3.0);
    EXPECT_EQ (f.getDrive (), 0.0);

    for (int type = 0; type < SynthFilter::numTypes; ++type)
        for (double cutoff : {20.0, 20000.0})
        {
            auto g = makeFilter (type, cutoff, 1.0, 44100.0);
            g.setDrive (1.0);
            std::vector<float> left (4000), right (4000);
            // The sign flips every frame, a tone at half the sample rate and far beyond full
            // scale. With full drive no plain signal is mixed in, so the filter stage receives
            // about 1.0001 in size while running at maximum resonance and at either end of the
            // cutoff range.
            for (size_t n = 0; n < left.size (); ++n)
                left[n] = right[n] = (n & 1) ? 100000.0f : -100000.0f;
            g.processBlock (left.data (), right.data (), (int) left.size ());
            for (size_t n = 0; n < left.size (); ++n)
                ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << "type " << type;
        }
}

TEST (SynthFilter, ChannelsKeepSeparateStates)
{
    auto f = makeFilter (SynthFilter::lowPass12, 200.0, 0.0);
    std::vector<float> left (200, 1.0f), right (200, 0.0f);
    f.processBlock (left.data (), right.data (), 200);
    for (auto r : right)
        ASSERT_EQ (r, 0.0f);
    EXPECT_GT (left.back (), 0.5f);
    // The left channel has just been shown to hold a charge, so exact silence after this call
    // proves that reset cleared it.
    f.reset ();
    EXPECT_EQ (runFrame (f, 0.0f, 0), 0.0f);
}

TEST (SynthFilter, ProcessingAllocatesNothing)
{
    auto f = makeFilter (SynthFilter::combMinus, 300.0, 0.6);
    f.setDrive (0.4);
    // Opened after the filter is prepared, so only what follows is counted: changing type and
    // cutoff as well as processing. The buffers in the loop are plain arrays for the same reason.
    test::AllocationScope scope;
    for (int type = 0; type < SynthFilter::numTypes; ++type)
    {
        f.type = type;
        f.setCutoff (300.0 + type * 100.0);
        float left[256], right[256];
        std::fill (std::begin (left), std::end (left), 0.5f);
        std::fill (std::begin (right), std::end (right), -0.5f);
        f.processBlock (left, right, 256);
    }
    EXPECT_EQ (scope.count (), 0u);
}

TEST (SynthFilter, BlocksOfAnyLengthMatchOneFrameAtATime)
{
    std::vector<float> left (1500), right (1500);
    juce::Random random (17);
    for (size_t n = 0; n < left.size (); ++n)
    {
        left[n] = (float) std::sin (0.031 * (double) n) * 0.6f + random.nextFloat () * 0.3f - 0.15f;
        right[n] = random.nextFloat () * 1.6f - 0.8f;
        if (n % 97 == 0) // now and then far into the drive's flat ends, on both sides
            right[n] *= 40.0f;
    }
    const int runs[] = {1, 7, 32, 100, 3, 257, 64};
    for (int type = 0; type < SynthFilter::numTypes; ++type)
        for (double drive : {0.0, 0.45})
        {
            // The copy is taken before any audio, so both filters start from the same state.
            auto byFrame = makeFilter (type, 700.0, 0.55), byBlock = byFrame;
            byFrame.setDrive (drive);
            byBlock.setDrive (drive);
            auto expectedLeft = left, expectedRight = right, l = left, r = right;
            size_t at = 0;
            for (int i = 0; at < l.size (); ++i)
            {
                // The seven lengths repeat, and the minimum cuts the last run to what is left:
                // 1500 frames take 25 runs, the last one 68 frames instead of 100.
                const auto n = std::min<size_t> ((size_t) runs[i % 7], l.size () - at);
                // The cutoff moves between runs, as the voices move it.
                byFrame.setCutoff (700.0 + 90.0 * i);
                byBlock.setCutoff (700.0 + 90.0 * i);
                for (size_t k = at; k < at + n; ++k)
                    byFrame.processBlock (&expectedLeft[k], &expectedRight[k], 1);
                byBlock.processBlock (l.data () + at, r.data () + at, (int) n);
                at += n;
            }
            for (size_t k = 0; k < l.size (); ++k)
            {
                // Compared without a tolerance, so any shortcut processBlock takes for longer runs
                // must give the very same floats as single frames.
                ASSERT_EQ (l[k], expectedLeft[k]) << "type " << type << " drive " << drive << " frame " << k;
                ASSERT_EQ (r[k], expectedRight[k]) << "type " << type << " drive " << drive << " frame " << k;
            }
        }
}
