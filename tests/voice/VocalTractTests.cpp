/*
 * Runs the pitch tracker's formant and vowel analysis on synthetic sounds whose resonances are
 * known from their making. vowel builds a signal, analyse sends it through a tracker in one call,
 * and lastWith picks the latest frame that meets a condition. The checks follow the result from
 * formants and unit-length shape to jaw, tongue and calibrated vowel class, where a negative value
 * means there is none. A tracker carries state from frame to frame, so each independent sound gets
 * a new one.
 */
#include "voice/PitchTracker.h"

#include "tests/support/AllocationCounter.h"
#include "tests/voice/VoiceTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;

/** A sung vowel: a 150 Hz pulse train through two resonators at the formants. */
std::vector<float> vowel (double f1, double f2, float amplitude = 0.3f, int count = 48000)
{
    std::vector<float> x ((size_t) count, 0.0f);
    // One pulse every 320 samples is 48000 / 320 = 150 Hz.
    for (int i = 0; i < count; i += 320)
        x[(size_t) i] = 1.0f;
    // The resonators run in series: each pass filters x in place, so the second formant shapes the
    // first one's output. y1 and y2 start from zero in each pass.
    for (const double f : {f1, f2})
    {
        // The pole radius for a bandwidth of 90 Hz, about 0.994. It must stay below 1 or the
        // resonator would ring without end.
        const double r = std::exp (-juce::MathConstants<double>::pi * 90.0 / rate);
        const double c = 2.0 * r * std::cos (2.0 * juce::MathConstants<double>::pi * f / rate);
        double y1 = 0.0, y2 = 0.0;
        for (auto& v : x)
        {
            const double y = v + c * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            v = (float) y;
        }
    }
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max (peak, std::abs (v));
    // Scaled last, because the resonators' gain depends on the formants; the peak then equals
    // amplitude for any vowel.
    for (auto& v : x)
        v *= amplitude / peak;
    return x;
}

std::vector<PitchTracker::Frame> analyse (PitchTracker& tracker, const std::vector<float>& x)
{
    std::vector<PitchTracker::Frame> frames;
    tracker.processSamples (x.data (), (int) x.size (), frames);
    return frames;
}

// With no match the result is a default frame, so callers check it before relying on its fields.
// pred is a plain function pointer and takes only lambdas without captures.
PitchTracker::Frame lastWith (const std::vector<PitchTracker::Frame>& frames, bool (*pred) (const PitchTracker::Frame&))
{
    for (auto it = frames.rbegin (); it != frames.rend (); ++it)
        if (pred (*it))
            return *it;
    return {};
}
} // namespace

TEST (VocalTract, FormantsOfSungVowelsBecomeJawAndTongue)
{
    struct Case
    {
        const char* name;
        double f1, f2;
    };
    const Case cases[] = {{"AH", 750.0, 1150.0}, {"EE", 300.0, 2250.0}, {"OO", 320.0, 850.0}};
    std::vector<PitchTracker::Frame> last;
    for (const auto& c : cases)
    {
        // The jaw and tongue move in limited steps, so a tracker shared between vowels would carry
        // the last one's position into the next.
        PitchTracker tracker;
        tracker.prepare (rate, 256);
        const auto frames = analyse (tracker, vowel (c.f1, c.f2));
        const auto f = frames.back ();
        EXPECT_TRUE (f.shapeValid) << c.name;
        EXPECT_NEAR (f.f1Hz, c.f1, c.f1 * 0.15) << c.name;
        EXPECT_NEAR (f.f2Hz, c.f2, c.f2 * 0.15) << c.name;
        EXPECT_GE (f.jaw, 0.0f) << c.name;
        EXPECT_GE (f.tongue, 0.0f) << c.name;
        EXPECT_GT (f.resonance, 0.0f) << c.name;
        last.push_back (f);
    }
    EXPECT_GT (last[0].jaw, last[1].jaw + 0.3f) << "AH opens the jaw more than EE";
    EXPECT_GT (last[1].tongue, last[0].tongue + 0.3f) << "EE raises the tongue more than AH";
    EXPECT_LT (last[2].tongue, last[0].tongue) << "OO is a back vowel";
}

TEST (VocalTract, TheShapeIgnoresLevelAndHissHasNone)
{
    const auto loud = vowel (700.0, 1200.0, 0.5f, 4096);
    auto quiet = loud;
    // 26 dB quieter with the same spectrum, so any difference in shape would come from the level.
    for (auto& v : quiet)
        v *= 0.05f;
    PitchTracker a, b;
    a.prepare (rate, 1024);
    b.prepare (rate, 1024);
    const auto fa = analyse (a, loud), fb = analyse (b, quiet);
    ASSERT_FALSE (fa.empty ());
    ASSERT_TRUE (fa[0].shapeValid && fb[0].shapeValid);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_NEAR (fa[0].shape[k], fb[0].shape[k], 1.0e-3f) << k;
    float norm = 0.0f;
    for (const float v : fa[0].shape)
        norm += v * v;
    EXPECT_NEAR (norm, 1.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (fa[0].envelopeBalance, 0.5f) << "no late half unless asked";

    // Hiss: the energy above 5 kHz dominates.
    std::vector<float> hiss = test::whiteNoise (48000, 0.3f);
    float previous = 0.0f;
    for (auto& v : hiss)
    {
        // The input is kept before v is overwritten: the next difference needs the original
        // sample, not the filtered one.
        const float x = v;
        v = x - previous; // a first difference tilts it to the top
        previous = x;
    }
    PitchTracker c;
    c.prepare (rate, 256);
    for (const auto& f : analyse (c, hiss))
    {
        // Confirms that the stimulus really is top-heavy before the missing shape and formant are
        // put down to that.
        ASSERT_GE (f.highBandRatio, 0.5f);
        EXPECT_FALSE (f.shapeValid);
        EXPECT_LT (f.f1Hz, 0.0f);
    }
}

TEST (VocalTract, JawAndTongueWaitForTheFourthHopAndMoveInSteps)
{
    PitchTracker tracker;
    tracker.prepare (rate, 256);
    auto x = vowel (300.0, 2250.0, 0.3f, 24000);
    const auto open = vowel (800.0, 1200.0, 0.3f, 24000);
    // A closed vowel runs straight into an open one, a jump in F1 that an unlimited jaw would
    // follow at once.
    x.insert (x.end (), open.begin (), open.end ());
    const auto frames = analyse (tracker, x);
    int gated = 0;
    float previous = -1.0f, largest = 0.0f;
    for (const auto& f : frames)
    {
        if (f.f1Hz < 0.0f)
            continue;
        ++gated;
        if (gated <= 3)
        {
            EXPECT_FLOAT_EQ (f.jaw, -1.0f) << "hop " << gated;
        }
        if (f.jaw >= 0.0f && previous >= 0.0f)
            largest = std::max (largest, std::abs (f.jaw - previous));
        // Hops without a jaw leave previous alone, so a step is measured between neighbouring
        // valid values.
        if (f.jaw >= 0.0f)
            previous = f.jaw;
    }
    EXPECT_GT (gated, 100);
    EXPECT_LE (largest, 0.18f + 1.0e-6f) << "at most 0.18 a hop";
    EXPECT_GT (previous, 0.5f) << "the jaw followed the opening";

    const double n = 128.0;
    float peak[3] = {1.0f, 4.0f, 1.0f};
    // The points are spaced evenly in pitch, from 150 Hz at index 0 to 3000 Hz at index 127. Equal
    // neighbours shift the peak neither way, so index 1 gives 150 * 20^(1/127), about 153.6 Hz.
    EXPECT_NEAR (PitchTracker::formantPeakHz (peak, (int) n, 1), 150.0 * std::pow (20.0, 1.0 / (n - 1)), 1.0e-9)
        << "a symmetric peak sits on its point";
}

TEST (VocalTract, CalibratedVowelsAreMatchedWithMarginAndStability)
{
    // Templates taken from the tracker itself: AH in class 3, EE in class 4.
    PitchTracker teacher;
    teacher.prepare (rate, 256);
    const auto ah =
        lastWith (analyse (teacher, vowel (750.0, 1150.0)), [] (const PitchTracker::Frame& f) { return f.shapeValid; });
    PitchTracker teacher2;
    teacher2.prepare (rate, 256);
    const auto ee = lastWith (analyse (teacher2, vowel (300.0, 2250.0)),
                              [] (const PitchTracker::Frame& f) { return f.shapeValid; });
    ASSERT_TRUE (ah.shapeValid && ee.shapeValid);

    PitchTracker::Calibration calibration;
    PitchTracker tracker;
    tracker.loadCalibration (calibration, 0.0);
    EXPECT_EQ (tracker.getActiveSlot (), -1) << "an empty block leaves the slots";
    // 21 ms at 48 kHz is 1008 samples.
    EXPECT_EQ (tracker.levelWindow.load (), (int) (21.0 * 48000.0 / 1000.0)) << "48 kHz when the front end has no rate";

    // A reference into the block, so later changes to slot reach every load that follows.
    auto& slot = calibration.pending;
    slot.count = 2;
    slot.templates[0] = ah.shape;
    slot.classId[0] = 3;
    slot.jaw[0] = 0.9f;
    slot.tongue[0] = 0.4f;
    slot.templates[1] = ee.shape;
    slot.classId[1] = 4;
    slot.jaw[1] = 0.1f;
    slot.tongue[1] = 0.95f;
    tracker.loadCalibration (calibration, 48000.0);
    EXPECT_EQ (tracker.getActiveSlot (), 0);
    tracker.loadCalibration (calibration, 48000.0);
    EXPECT_EQ (tracker.getActiveSlot (), 1) << "a new block fills the other slot";

    // The calibration was loaded before this call and must outlive it, or no frame below would
    // match.
    tracker.prepare (rate, 256);
    const auto frames = analyse (tracker, vowel (750.0, 1150.0));
    int matched = 0;
    for (const auto& f : frames)
    {
        if (f.vowelClass < 0)
            continue;
        ++matched;
        EXPECT_EQ (f.vowelClass, 3);
        EXPECT_GT (f.vowelMargin, 0.0f);
        // Stability grows with the run of matches: 0 on the first, full by the ninth.
        if (matched == 1)
        {
            EXPECT_FLOAT_EQ (f.vowelStability, 0.0f);
        }
        if (matched == 9)
        {
            EXPECT_FLOAT_EQ (f.vowelStability, 1.0f);
        }
    }
    EXPECT_GT (matched, 20);
    // The jaw comes from the matched template's 0.9, not from the formants.
    EXPECT_NEAR (frames.back ().vowelJaw, 0.9f, 0.1f);

    // One class only: the margin is 1.
    slot.count = 1;
    // The second template is still in the block but lies beyond count. With no rival class to
    // compare against, the margin takes its full value.
    PitchTracker single;
    single.loadCalibration (calibration, 48000.0);
    single.prepare (rate, 256);
    const auto one = lastWith (analyse (single, vowel (750.0, 1150.0)),
                               [] (const PitchTracker::Frame& f) { return f.vowelClass >= 0; });
    EXPECT_FLOAT_EQ (one.vowelMargin, 1.0f);
}

TEST (VocalTract, TheLateHalfGivesABalanceAndNothingAllocates)
{
    PitchTracker tracker;
    tracker.prepare (rate, 256);
    tracker.lateShapeEnabled = true;
    const auto x = vowel (750.0, 1150.0, 0.3f, 24000);
    std::vector<PitchTracker::Frame> frames;
    // 24000 samples at a hop of 256 give fewer than 94 frames, so the vector never grows inside
    // the counted scope.
    frames.reserve (200);
    // The first 4096 samples pass uncounted and the scope covers the running state; the second
    // call goes on where this one stops.
    tracker.processSamples (x.data (), 4096, frames);
    test::AllocationScope scope;
    tracker.processSamples (x.data () + 4096, (int) x.size () - 4096, frames);
    EXPECT_EQ (scope.count (), 0u);
    const auto& f = frames.back ();
    EXPECT_TRUE (f.lateShapeValid);
    EXPECT_GT (f.envelopeBalance, 0.0f);
    EXPECT_LT (f.envelopeBalance, 1.0f);
    // 0.5 is the value reported without a late half, so anything else shows that the balance was
    // computed.
    EXPECT_NE (f.envelopeBalance, 0.5f);
}
