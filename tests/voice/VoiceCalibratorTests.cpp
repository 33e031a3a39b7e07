/*
 * Drives VoiceCalibrator with hand-made pitch frames instead of audio and checks the step, the
 * texts and the profile it exposes. The helpers build on each other: one frame of room noise or
 * singing, a repeated frame, and a full take with the pause that closes it. The number of frames
 * is the clock, since 450 frames stand for 1.2 s at 48 kHz, which makes a frame 128 samples. The
 * tests that sing feed 450 quiet frames first, because the run begins with the room step.
 */
#include "voice/VoiceCalibrator.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
PitchTracker::Frame room (float rms)
{
    PitchTracker::Frame f;
    f.rms = rms;
    return f;
}

PitchTracker::Frame sung (float f1, float f2, float pitch = 60.0f)
{
    PitchTracker::Frame f;
    f.rms = 0.1f;
    f.peak = 0.4f;
    f.clarity = 0.9f;
    f.pitchNote = pitch;
    f.f1Hz = f1;
    f.f2Hz = f2;
    f.brightness = 0.4f;
    f.resonance = 0.5f;
    f.shapeValid = true;
    // Sixteen entries of 0.25 have squares that add up to 16 * 0.0625 = 1. The shape already has
    // unit length, so normalising leaves 0.25, the value expected in the finished profile.
    f.shape.fill (0.25f);
    return f;
}

void feed (VoiceCalibrator& c, const PitchTracker::Frame& f, int frames, double rate = 48000.0)
{
    for (int i = 0; i < frames; ++i)
        c.processFrame (f, rate);
}

// One accepted hold at 48 kHz: 158 voiced frames (421 ms) and a 120 ms pause (45 frames).
void hold (VoiceCalibrator& c, float f1, float f2, float pitch = 60.0f)
{
    feed (c, sung (f1, f2, pitch), 158);
    feed (c, room (0.001f), 45);
}
} // namespace

// 1.2 s is 57600 samples at 48 kHz and 115200 at 96 kHz, which gives 450 and 900 frames of 128.
// Feeding one frame less and then the last one pins the change of step to the exact frame.
TEST (VoiceCalibrator, TheRoomStepTakesOnePointTwoSecondsAndRepeatsWhenNoisy)
{
    struct Case
    {
        double rate;
        int frames;
    };
    for (const auto c : {Case{48000.0, 450}, Case{96000.0, 900}})
    {
        VoiceCalibrator cal;
        cal.start ();
        EXPECT_EQ (cal.stepText (), "Step 1 of 6   Stay quiet");
        feed (cal, room (0.001f), c.frames - 1, c.rate);
        EXPECT_EQ (cal.step.load (), VoiceCalibrator::roomNoise) << c.rate;
        feed (cal, room (0.001f), 1, c.rate);
        EXPECT_EQ (cal.step.load (), VoiceCalibrator::vowelHolds) << c.rate;
        // An rms of 0.001 is 20 * log10 (0.001) = -60 dB.
        EXPECT_NEAR (cal.getProfile ().noiseFloorDb, -60.0f, 0.01f);
    }

    VoiceCalibrator noisy;
    noisy.start ();
    // The limit is approached from both sides: 0.0201 is refused, 0.02 passes. After a refusal the
    // room step measures again by itself, so another 450 frames are enough without a second start
    // ().
    feed (noisy, room (0.0201f), 450);
    EXPECT_EQ (noisy.step.load (), VoiceCalibrator::roomNoise);
    EXPECT_TRUE (noisy.tooNoisy.load ());
    EXPECT_EQ (noisy.stepText (), "Step 1 of 6   Too much noise - wait for quiet");
    feed (noisy, room (0.02f), 450);
    EXPECT_EQ (noisy.step.load (), VoiceCalibrator::vowelHolds) << "0.02 passes";
    EXPECT_EQ (noisy.stepText (), "Step 2 of 6   Sing OO   as in b-OO-t   -  LOW note");
    EXPECT_EQ (noisy.instructionText (), "Comfortably LOW pitch. Hold about a second, then pause.   Hold 1 of 4");
}

TEST (VoiceCalibrator, AHoldNeedsFourHundredTwentyMillisecondsAndFiveF2Readings)
{
    VoiceCalibrator cal;
    cal.start ();
    feed (cal, room (0.001f), 450);
    ASSERT_EQ (cal.step.load (), VoiceCalibrator::vowelHolds);

    feed (cal, sung (300.0f, 800.0f), 157); // 418.7 ms
    // The pause closes a take, so holdIndex is read after the 45 quiet frames and not straight
    // after the singing.
    feed (cal, room (0.001f), 45);
    EXPECT_EQ (cal.holdIndex.load (), 0) << "too short";

    // An F2 of -1 stands for a frame without a reading. It still counts as voiced time, so 153 + 5
    // frames reach the 158 that a hold needs.
    feed (cal, sung (300.0f, 800.0f), 153);
    feed (cal, sung (300.0f, -1.0f), 5);
    feed (cal, room (0.001f), 45);
    EXPECT_EQ (cal.holdIndex.load (), 1) << "158 frames with F2 readings";

    // The length is again 158 frames, but with four F2 readings, one fewer than required.
    feed (cal, sung (300.0f, -1.0f), 154);
    feed (cal, sung (300.0f, 800.0f), 4);
    feed (cal, room (0.001f), 45);
    EXPECT_EQ (cal.holdIndex.load (), 1) << "four F2 readings reject it";
    EXPECT_FLOAT_EQ (cal.progress.load (), 0.0f);
}

TEST (VoiceCalibrator, FiveVowelsOfFourHoldsFillTheProfile)
{
    VoiceCalibrator cal;
    cal.start ();
    feed (cal, room (0.001f), 450);
    const float f1s[] = {300.0f, 450.0f, 750.0f, 550.0f, 280.0f};
    const float f2s[] = {800.0f, 900.0f, 1150.0f, 1800.0f, 2300.0f};
    for (int v = 0; v < 5; ++v)
    {
        EXPECT_FLOAT_EQ (cal.measuredF1[(size_t) v].load (), 0.0f) << "nothing published before its holds";
        // F1 rises by 1 Hz per hold: the first vowel gives 300, 301, 302 and 303, so the upper
        // median is 302 and the spread 3. Two holds at pitch 57 (220 Hz) and two at 69 (440 Hz)
        // put two takes into each register.
        for (int h = 0; h < 4; ++h)
            hold (cal, f1s[v] + (float) h, f2s[v], h < 2 ? 57.0f : 69.0f);
        // Published for the panel's card while the run goes on.
        EXPECT_FLOAT_EQ (cal.measuredF1[(size_t) v].load (), f1s[v] + 2.0f);
        EXPECT_FLOAT_EQ (cal.measuredF2[(size_t) v].load (), f2s[v]);
        EXPECT_EQ (cal.measuredTakes[(size_t) v].load (), 4);
    }
    ASSERT_EQ (cal.step.load (), VoiceCalibrator::finished);
    EXPECT_TRUE (cal.profileReady.load ());
    EXPECT_EQ (cal.stepText (), "Profile captured");
    const auto& p = cal.getProfile ();
    EXPECT_TRUE (p.hasAllVowels ());
    EXPECT_TRUE (p.haveLevels);
    EXPECT_NEAR (p.loudPeakDb, 20.0f * std::log10 (0.4f), 0.01f);
    for (int v = 0; v < 5; ++v)
    {
        const auto& r = p.vowels[(size_t) v];
        EXPECT_EQ (r.reps, 4);
        EXPECT_FLOAT_EQ (r.f1, f1s[v] + 2.0f) << "the upper median of four";
        EXPECT_FLOAT_EQ (r.f1Spread, 3.0f);
        EXPECT_FLOAT_EQ (r.f2, f2s[v]);
        EXPECT_EQ (r.shapes[0].reps, 2);
        EXPECT_EQ (r.shapes[1].reps, 2);
        EXPECT_NEAR (r.shapes[1].f0, 440.0f, 0.01f) << "pitch 69 is 440 Hz";
        EXPECT_NEAR (r.shapes[0].v[0], 0.25f, 1e-5f) << "unit length";
    }
    // The first call takes the captured profile and returns the calibrator to idle; the second
    // finds nothing left to apply.
    EXPECT_TRUE (cal.markApplied ());
    EXPECT_FALSE (cal.markApplied ());
    EXPECT_EQ (cal.step.load (), VoiceCalibrator::idle);
    cal.start ();
    EXPECT_FLOAT_EQ (cal.measuredF2[4].load (), 0.0f) << "a new run shows none of the last one's";
}

TEST (VoiceCalibrator, AVowelWithTwoHoldsEndsAfterFourteenSeconds)
{
    VoiceCalibrator cal;
    cal.start ();
    feed (cal, room (0.001f), 450);
    // A hold is 158 + 45 = 203 frames, so the two use up 406 of the vowel's 5250. The 450 frames
    // of the room step do not count toward them.
    hold (cal, 300.0f, 800.0f);
    hold (cal, 310.0f, 810.0f);
    // 14 s is 5250 frames from the vowel's start; 406 went by.
    feed (cal, room (0.001f), 5250 - 406);
    EXPECT_EQ (cal.vowelIndex.load (), 0) << "not yet past 14 s";
    feed (cal, room (0.001f), 1);
    EXPECT_EQ (cal.vowelIndex.load (), 1);
    EXPECT_EQ (cal.getProfile ().vowels[0].reps, 2);

    // A vowel without any accepted hold keeps listening.
    feed (cal, room (0.001f), 10000);
    EXPECT_EQ (cal.vowelIndex.load (), 1);
    cal.cancel ();
    EXPECT_FALSE (cal.isRunning ());
    const int seen = cal.framesSeen.load ();
    feed (cal, room (0.001f), 10);
    EXPECT_EQ (cal.framesSeen.load (), seen) << "a cancelled calibration hears nothing";
}
