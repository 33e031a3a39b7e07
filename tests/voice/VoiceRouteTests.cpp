/*
 * Follows a control value along the path from voice to MIDI: the curve that shapes it, the
 * smoother that steadies it, the sender that turns it into bytes, and then whole notes that use
 * all of these together. The first stages are called directly with chosen numbers, so their
 * results can be worked out by hand. The later tests go through Rig, which moves the sample clock,
 * runs one frame and records what is sent. State carried between calls matters throughout: the
 * smoother keeps a run count, and the sender keeps the last value it sent.
 */
#include "voice/VoiceEngine.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quirkstave;

namespace
{
PitchTracker::Frame sung (float pitch, float rms = 0.2f, float brightness = 0.5f)
{
    PitchTracker::Frame f;
    f.pitchNote = pitch;
    f.clarity = 0.9f;
    f.peak = 0.3f;
    f.rms = rms;
    f.brightness = brightness;
    f.peakIndex = 512;
    return f;
}

PitchTracker::Frame silence ()
{
    PitchTracker::Frame f;
    return f;
}

// 48 kHz, hop 128: 2.67 ms frames. Records what the engine sends.
struct Rig
{
    Rig ()
    {
        // The callback captures this, so a Rig must not be copied or moved after construction.
        engine.prepare (48000.0, 128, 48.0, [this] (const juce::MidiMessage& m) { sent.push_back (m); });
    }
    void feed (const PitchTracker::Frame& f, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            clock += 128;
            engine.sampleClock = clock;
            engine.processFrame (f);
        }
    }
    // Collects matching messages from all channels. The result is a copy, so it does not change
    // when later frames send more, and a loop that waits for a message has to call this again.
    std::vector<juce::MidiMessage> controllers (int number) const
    {
        std::vector<juce::MidiMessage> out;
        for (const auto& m : sent)
            if (m.isController () && m.getControllerNumber () == number)
                out.push_back (m);
        return out;
    }
    std::vector<juce::MidiMessage> pressures () const
    {
        std::vector<juce::MidiMessage> out;
        for (const auto& m : sent)
            if (m.isChannelPressure ())
                out.push_back (m);
        return out;
    }

    VoiceEngine engine;
    std::vector<juce::MidiMessage> sent;
    std::uint64_t clock = 0;
};

// Turns messages into plain numbers, so one comparison covers the status byte with its channel,
// the data bytes, the order and the count.
std::vector<std::vector<int>> bytesOf (const std::vector<juce::MidiMessage>& messages)
{
    std::vector<std::vector<int>> out;
    for (const auto& m : messages)
        out.push_back (std::vector<int> (m.getRawData (), m.getRawData () + m.getRawDataSize ()));
    return out;
}
} // namespace

TEST (VoiceRoutes, CurveTablesResampleIntoTheInactiveHalfAndInterpolate)
{
    RouteCurve curve;
    resetCurveTable (curve);
    for (const float x : {0.0f, 0.3f, 0.77f, 1.0f})
        EXPECT_NEAR (readCurveTable (curve, x), x, 1.0e-6f) << "identity at " << x;
    EXPECT_FLOAT_EQ (readCurveTable (curve, -2.0f), 0.0f);
    EXPECT_FLOAT_EQ (readCurveTable (curve, 5.0f), 1.0f);

    const int before = curve.activeIndex.load ();
    const float one = 0.7f;
    // One point does not describe a curve, so the call returns with the active table still in use.
    // From two points on, the table is resampled and activeIndex moves to the other half.
    writeCurveTable (curve, &one, 1);
    EXPECT_EQ (curve.activeIndex.load (), before) << "a single point changes nothing";

    const float peak[] = {0.0f, 1.0f, 0.0f};
    writeCurveTable (curve, peak, 3);
    EXPECT_NE (curve.activeIndex.load (), before);
    EXPECT_FLOAT_EQ (readCurveTable (curve, 0.5f), 1.0f);
    // The three points sit at 0, 0.5 and 1, so 0.25 is halfway up the rising side and reads 0.5.
    EXPECT_FLOAT_EQ (readCurveTable (curve, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ (readCurveTable (curve, 1.0f), 0.0f);

    const float wild[] = {-3.0f, 4.0f};
    writeCurveTable (curve, wild, 2);
    EXPECT_FLOAT_EQ (readCurveTable (curve, 0.0f), 0.0f) << "values are clamped to 0..1";
    EXPECT_FLOAT_EQ (readCurveTable (curve, 1.0f), 1.0f);
}

TEST (VoiceRoutes, TheSmootherFollowsASteadyMoveFastAndAWobbleSlowly)
{
    // A frame lasts 2.667 ms. With a smoothing of 0.35 the slow time constant is 0.35 * 370 + 30 =
    // 159.5 ms, which covers about 1.7 % of the remaining distance per frame; the fast one of 12
    // ms covers about 20 %.
    const double fp = 128.0 * 1000.0 / 48000.0;
    const double slow = 1.0 - std::exp (-fp / (0.35 * 370.0 + 30.0));
    const double fast = 1.0 - std::exp (-fp / 12.0);
    int run = 0;
    // run is passed by reference and belongs to the caller, who must keep one per route. It counts
    // successive frames that move the same way, and its sign gives the direction.
    float v = VoiceEngine::smoothRoute (0.0f, 1.0f, 0.35f, fp, run);
    EXPECT_EQ (run, 1);
    EXPECT_NEAR (v, slow, 1.0e-6) << "a first step is slow";
    v = VoiceEngine::smoothRoute (v, 1.0f, 0.35f, fp, run);
    v = VoiceEngine::smoothRoute (v, 1.0f, 0.35f, fp, run);
    EXPECT_EQ (run, 3);
    const float before = v;
    v = VoiceEngine::smoothRoute (v, 1.0f, 0.35f, fp, run);
    EXPECT_NEAR (v - before, fast * (1.0 - before), 1.0e-5) << "three frames of a large move: the fast constant";

    // A long run alone does not bring the fast constant: a distance of 0.02 stays slow even at a
    // count of 5, and the count still goes on to 6.
    run = 5;
    const float wobble = VoiceEngine::smoothRoute (0.5f, 0.52f, 0.35f, fp, run);
    EXPECT_NEAR (wobble - 0.5f, slow * 0.02, 1.0e-6) << "below the threshold: slow";
    EXPECT_EQ (run, 6);
    run = 4;
    VoiceEngine::smoothRoute (0.5f, 0.4f, 0.35f, fp, run);
    // The count goes from 4 straight to -1, not down to 3, so a value that swings back and forth
    // never builds up a run.
    EXPECT_EQ (run, -1) << "a turn restarts the count";
    VoiceEngine::smoothRoute (0.5f, 0.50005f, 0.35f, fp, run);
    EXPECT_EQ (run, 0) << "no move clears it";
}

TEST (VoiceRoutes, ANegativeSmoothingFromASketchCannotRunAway)
{
    const double fp = 128.0 / 48.0;
    int run = 0;
    float v = 0.0f;
    // Put into the slow formula as it is, -5 would give -5 * 370 + 30 = -1820 ms. The factor 1 -
    // exp (-fp / tau) would then be negative and push the value away from its target.
    for (int i = 0; i < 2000; ++i)
        v = VoiceEngine::smoothRoute (v, 1.0f, -5.0f, fp, run);
    EXPECT_TRUE (std::isfinite (v));
    EXPECT_NEAR (v, 1.0f, 1.0e-3f) << "it behaves as no smoothing at all";
}

TEST (VoiceRoutes, TheSenderQuantisesScopesAndPairs)
{
    struct Case
    {
        const char* what;
        int target;
        float value;
        bool cc14;
        int scope;
        bool invert;
        std::vector<std::vector<int>> bytes;
    };
    // 0xD is channel pressure and 0xB a controller; the low digit is the channel, 0 for channel 1
    // and F for channel 16. In 7 bits 0.5 * 127 = 63.5 rounds to 64. In 14 bits 0.5 * 16383 rounds
    // to 8192, which splits into 64 and 0. The low half goes to the controller number plus 32, so
    // only numbers up to 31 can form a pair.
    const Case cases[] = {
        {"pressure never below 10", -1, 0.0f, false, 0, false, {{0xDF, 10}}},
        {"pressure full", -1, 1.0f, false, 0, false, {{0xDF, 127}}},
        {"both channels", 11, 0.5f, false, 0, false, {{0xB0, 11, 64}, {0xBF, 11, 64}}},
        {"scope 1 is both", 11, 0.5f, false, 1, false, {{0xB0, 11, 64}, {0xBF, 11, 64}}},
        {"scope 4 is both", 11, 0.5f, false, 4, false, {{0xB0, 11, 64}, {0xBF, 11, 64}}},
        {"scope 2: channel 1 only", 11, 0.5f, false, 2, false, {{0xB0, 11, 64}}},
        {"scope 3: channel 16 only", 11, 0.5f, false, 3, false, {{0xBF, 11, 64}}},
        {"slide only on 16", 74, 1.0f, false, 2, false, {{0xBF, 74, 127}}},
        {"slide stays 7-bit", 74, 1.0f, true, 0, false, {{0xBF, 74, 127}}},
        {"inverted", 11, 1.0f, false, 3, true, {{0xBF, 11, 0}}},
        {"14-bit pair", 1, 1.0f, true, 0, false, {{0xB0, 1, 127}, {0xB0, 33, 127}, {0xBF, 1, 127}, {0xBF, 33, 127}}},
        {"14-bit middle", 1, 0.5f, true, 3, false, {{0xBF, 1, 64}, {0xBF, 33, 0}}},
        {"above 31 stays 7-bit", 40, 1.0f, true, 3, false, {{0xBF, 40, 127}}},
        {"a target past 127 names nothing", 200, 1.0f, false, 0, false, {}},
        {"a target below -1 names nothing", -9, 1.0f, false, 0, false, {}},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.engine.cc14bit = c.cc14;
        rig.engine.routeCcScope[VoiceEngine::pitchRoute] = c.scope;
        rig.engine.routeInvert[VoiceEngine::pitchRoute] = c.invert;
        // -1 is no possible output value, so the first call has to send. The sender stores what it
        // sent in last, and that is how the second call recognises an unchanged value.
        int last = -1;
        rig.engine.sendRoute (c.target, c.value, last, VoiceEngine::pitchRoute);
        EXPECT_EQ (bytesOf (rig.sent), c.bytes) << c.what;
        rig.engine.sendRoute (c.target, c.value, last, VoiceEngine::pitchRoute);
        EXPECT_EQ (rig.sent.size (), c.bytes.size ()) << c.what << ": an unchanged value is not sent again";
    }

    Rig muted;
    muted.engine.expressionMuted = true;
    int last = -1;
    muted.engine.sendRoute (-1, 0.5f, last, 0);
    EXPECT_TRUE (muted.sent.empty ());
}

TEST (VoiceRoutes, TheVowelPullMovesTowardTheNearestTarget)
{
    VoiceEngine e;
    float j = 0.34f, t = 0.17f; // 0.2 from OO at (0.14, 0.17)
    e.snapVowel (j, t);
    EXPECT_FLOAT_EQ (j, 0.34f) << "no pull without vowelTune";
    e.vowelTune = 1.0f;
    e.snapVowel (j, t);
    // The distance to OO is 0.2, squared 0.04, so the weight is exp (-0.04 / 0.0968), about 0.66,
    // and the first coordinate moves from 0.34 to about 0.208. The second already equals the
    // target's and stays.
    const float h = std::exp (-0.04f / 0.0968f);
    EXPECT_NEAR (h, 0.66f, 0.005f);
    EXPECT_NEAR (j, 0.34f + (0.14f - 0.34f) * h, 1.0e-5f);
    EXPECT_NEAR (t, 0.17f, 1.0e-6f);

    float cj = 0.06f + 0.001f, ct = 0.93f; // on top of EE
    e.snapVowel (cj, ct);
    // This close to the target the weight is nearly 1, so the limit of 0.85 decides: 0.061 -
    // 0.00085 = 0.06015.
    EXPECT_NEAR (cj, 0.061f - 0.001f * 0.85f, 1.0e-6f) << "at most 0.85 of the way";
}

TEST (VoiceRoutes, ASungNoteSendsPressureAndSlideAndSilenceKeepsPressureAtTen)
{
    Rig rig;
    // An rms of 0.0001 is -80 dB, so the pressure value sits near the bottom of its range, while
    // the clarity and the peak of the frame still let a note start.
    rig.feed (sung (60.0f, 0.0001f, 0.8f), 60); // voiced but almost silent
    ASSERT_EQ (rig.engine.getCurrentNote (), 60);
    const auto pressure = rig.pressures ();
    ASSERT_FALSE (pressure.empty ());
    for (const auto& m : pressure)
    {
        EXPECT_EQ (m.getChannel (), 16);
        EXPECT_GE (m.getChannelPressureValue (), 10);
    }
    const auto slide = rig.controllers (74);
    ASSERT_FALSE (slide.empty ());
    EXPECT_EQ (slide.back ().getChannel (), 16);
    EXPECT_NEAR (slide.back ().getControllerValue (), 0.8 * 127, 4.0) << "the mouth follows brightness";
    EXPECT_NEAR (rig.engine.routeValueForCc (74), 0.8f, 0.03f);
    EXPECT_FLOAT_EQ (rig.engine.routeValueForCc (11), -1.0f) << "the pitch route is off";
    EXPECT_TRUE (rig.controllers (11).empty ());

    // A new note sends its first values again even when they did not change.
    rig.feed (silence (), 60);
    ASSERT_EQ (rig.engine.getCurrentNote (), -1);
    rig.sent.clear ();
    rig.feed (sung (60.0f, 0.0001f, 0.8f), 60);
    EXPECT_FALSE (rig.controllers (74).empty ());
    EXPECT_FALSE (rig.pressures ().empty ());
}

TEST (VoiceRoutes, APitchRouteFollowsTheVoiceRangeAndAReleaseSendsZeroLater)
{
    Rig rig;
    rig.engine.routes[VoiceEngine::pitchRoute].on = true;
    rig.engine.routes[VoiceEngine::growlRoute].on = false;
    rig.engine.routeReleaseMs[VoiceEngine::growlRoute] = 100;
    rig.engine.routes[VoiceEngine::growlRoute].target = 16;
    // 400 frames are a little over a second, which gives the smoother time to settle before the
    // last value is compared.
    rig.feed (sung (72.0f), 400);
    const auto pitch = rig.controllers (11);
    ASSERT_FALSE (pitch.empty ());
    // 72 in 36..84 is three quarters up.
    EXPECT_NEAR (pitch.back ().getControllerValue (), 0.75 * 127, 2.0);

    rig.sent.clear ();
    const auto released = rig.clock;
    rig.engine.releaseNote (0);
    int frames = 0;
    while (rig.controllers (16).empty () && frames < 200)
    {
        rig.feed (silence ());
        ++frames;
    }
    ASSERT_FALSE (rig.controllers (16).empty ()) << "the release reaches a route that is off";
    EXPECT_EQ (rig.controllers (16)[0].getControllerValue (), 0);
    const double ms = (double) (rig.clock - released) * 1000.0 / 48000.0;
    // 100 ms is 37.5 frames, so the zero can only go out on a frame boundary near that time. The
    // tolerance of 3 ms is just over one frame.
    EXPECT_NEAR (ms, 100.0, 3.0);
    EXPECT_FLOAT_EQ (rig.engine.routeDisplayOut[VoiceEngine::growlRoute].load (), 0.0f);
}

TEST (VoiceRoutes, HeldFramesWithEveryRouteOnAllocateNothing)
{
    Rig rig;
    for (auto& r : rig.engine.routes)
        r.on = true;
    rig.engine.cc14bit = true;
    // Reserving keeps push_back from growing the vector inside the scope. The first 40 frames
    // bring the note in before counting starts, and the changed pitch, level and brightness
    // afterwards give the routes new values to send.
    rig.sent.reserve (100000);
    rig.feed (sung (60.0f), 40);
    test::AllocationScope scope;
    rig.feed (sung (61.0f, 0.3f, 0.2f), 200);
    EXPECT_EQ (scope.count (), 0u);
}
