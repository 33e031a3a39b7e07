/*
 * Feeds the voice engine hand-made analysis frames, one hop at a time, and checks which trigger
 * pad answers and with what note, velocity and verdict. No audio is analysed: shapeOf gives a
 * timbre, noise wraps it in a frame, padFor makes a pad that knows the same timbre, and Rig joins
 * an engine to a list of the messages it sends. Time passes only by frames, so the number of loud
 * and quiet ones decides what a test sees: an onset, the decision on the third frame, the note
 * off, a guard or a hold-off.
 */
#include "voice/VoiceEngine.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quirkstave;

namespace
{
using Pad = VoiceEngine::TriggerPad;

// The vector is scaled to unit length and different seeds point in different directions, so seeds
// 1 and 5 can serve as two unlike sounds. Seed 0 would give all zeros and then 0/0.
std::array<float, 16> shapeOf (int seed)
{
    std::array<float, 16> s{};
    float norm = 0.0f;
    for (size_t k = 0; k < 16; ++k)
    {
        s[k] = std::sin ((float) (k + 1) * (float) seed * 0.7f);
        norm += s[k] * s[k];
    }
    for (auto& v : s)
        v /= std::sqrt (norm);
    return s;
}

// shapeValid is true even for the silent frames quiet makes with an all-zero shape: silence is
// told by the level, not by the flag.
PitchTracker::Frame noise (float peak, const std::array<float, 16>& shape, float clarity = 0.1f)
{
    PitchTracker::Frame f;
    f.peak = peak;
    f.rms = peak * 0.5f;
    f.clarity = clarity;
    f.shape = shape;
    f.shapeValid = true;
    f.brightness = 0.5f;
    return f;
}

// The brightness range takes in the 0.5 that noise reports, so brightness rules no pad out. Fields
// not set here keep the pad's defaults, and each test changes just those it is about.
Pad padFor (const std::array<float, 16>& shape, int note)
{
    Pad p;
    p.legacyShape = shape;
    p.note = note;
    p.armed = true;
    p.brightLo = 0.0f;
    p.brightHi = 1.0f;
    return p;
}

struct Rig
{
    explicit Rig (std::vector<Pad> pads)
    {
        // The callback holds this Rig's address, so a Rig must stay where it was built and not be
        // copied or moved.
        engine.prepare (48000.0, 128, 48.0, [this] (const juce::MidiMessage& m) { sent.push_back (m); });
        engine.setTriggerPads (pads.data (), (int) pads.size ());
        engine.triggersActive = true;
    }
    // Three loud frames are just enough for a decision. The six quiet ones are one too few to end
    // the note, so a test that wants the note off must add more.
    void hit (float peak, const std::array<float, 16>& shape, int frames = 3, float clarity = 0.1f)
    {
        for (int i = 0; i < frames; ++i)
            engine.processFrame (noise (peak, shape, clarity));
        quiet (6);
    }
    void quiet (int frames)
    {
        for (int i = 0; i < frames; ++i)
            engine.processFrame (noise (0.0f, {}));
    }
    std::vector<juce::MidiMessage> noteOns () const
    {
        std::vector<juce::MidiMessage> out;
        for (const auto& m : sent)
            if (m.isNoteOn ())
                out.push_back (m);
        return out;
    }

    VoiceEngine engine;
    std::vector<juce::MidiMessage> sent;
};
} // namespace

TEST (TriggerMatching, AMatchingHitPlaysThePadsNoteAndEndsItSevenFramesLater)
{
    const auto kick = shapeOf (1);
    Rig rig ({padFor (kick, 36)});
    rig.engine.hostBeat = 3.5;
    rig.engine.processFrame (noise (0.3f, kick));
    rig.engine.processFrame (noise (0.3f, kick));
    EXPECT_TRUE (rig.noteOns ().empty ()) << "decided on the third frame";
    rig.engine.processFrame (noise (0.3f, kick));
    ASSERT_EQ (rig.noteOns ().size (), 1u);
    const auto on = rig.noteOns ()[0];
    EXPECT_EQ (on.getChannel (), 16);
    EXPECT_EQ (on.getNoteNumber (), 36);
    EXPECT_EQ (on.getVelocity (), 127) << "-10 dB against a pad taught at -30";
    EXPECT_EQ (rig.engine.diagnosis.verdict, 1);
    EXPECT_EQ (rig.engine.hitCounter.load (), 1u);

    const auto before = rig.sent.size ();
    rig.quiet (6);
    EXPECT_EQ (rig.sent.size (), before) << "still sounding six frames later";
    rig.quiet (1);
    ASSERT_EQ (rig.sent.size (), before + 1);
    EXPECT_TRUE (rig.sent.back ().isNoteOff ());

    // copyTriggerHits is given no size, so each array has room for the log's full 256 entries.
    std::int64_t samples[256];
    int notes[256], velocities[256];
    ASSERT_EQ (rig.engine.copyTriggerHits (0, samples, notes, velocities), 1);
    EXPECT_EQ (notes[0], 36);
    EXPECT_EQ (velocities[0], 127);
    // The hit count works as a bookmark: a copy that starts from it holds later hits only.
    const auto taken = rig.engine.getTriggerHitCount ();
    EXPECT_EQ (rig.engine.copyTriggerHits (taken, samples, notes, velocities), 0) << "hits before the take are left";
}

TEST (TriggerMatching, VerdictsKeepTheWrongHitsSilent)
{
    const auto kick = shapeOf (1), snare = shapeOf (5);
    struct Case
    {
        const char* what;
        std::vector<Pad> pads;
        std::array<float, 16> sound;
        float peak, clarity;
        int verdict;
    };
    auto reject = padFor (kick, 40);
    reject.isReject = true;
    // The same shape under another note: neither pad can win, so neither plays.
    auto twin = padFor (kick, 38);
    auto dim = padFor (kick, 36);
    // The case's peak of 0.15 is about -16.5 dB, some 10 dB under this level and far outside the 2
    // dB tolerance.
    dim.levelDb = -6.0f;
    dim.levelTolDb = 2.0f;
    auto never = padFor (kick, 36);
    never.templateCount = -1;
    auto disarmed = padFor (kick, 36);
    disarmed.armed = false;
    // The last two cases match, with verdict 1, and still must send and log nothing, since 300 and
    // -1 lie outside MIDI's 0 to 127. Verdict 1 alone does not prove that a note was played.
    const Case cases[] = {
        {"no armed pad", {disarmed}, kick, 0.3f, 0.1f, 0},
        {"not similar", {padFor (kick, 36)}, snare, 0.3f, 0.1f, 2},
        {"two pads match", {padFor (kick, 36), twin}, kick, 0.3f, 0.1f, 3},
        {"too quiet", {dim}, kick, 0.15f, 0.1f, 4},
        {"sounds sung", {padFor (kick, 36)}, kick, 0.3f, 0.9f, 5},
        {"a Reject pad", {reject}, kick, 0.3f, 0.1f, 10},
        {"never matches", {never}, kick, 0.3f, 0.1f, 2},
        {"a kit's note above MIDI's", {padFor (kick, 300)}, kick, 0.3f, 0.1f, 1},
        {"a kit's note below MIDI's", {padFor (kick, -1)}, kick, 0.3f, 0.1f, 1},
    };
    for (const auto& c : cases)
    {
        // A new Rig for each case, so no guard or sounding note carries over.
        Rig rig (c.pads);
        rig.hit (c.peak, c.sound, 3, c.clarity);
        EXPECT_EQ (rig.engine.diagnosis.verdict, c.verdict) << c.what;
        EXPECT_TRUE (rig.noteOns ().empty ()) << c.what;
        // With the six frames from hit this makes 16, well past the seven after which a note off
        // would come.
        rig.quiet (10);
        EXPECT_TRUE (rig.sent.empty ()) << c.what << ": no note off either";
        std::int64_t samples[256];
        int notes[256], velocities[256];
        EXPECT_EQ (rig.engine.copyTriggerHits (0, samples, notes, velocities), 0) << c.what << ": nothing logged";
    }

    // A second hit inside the pad's guard.
    auto guarded = padFor (kick, 36);
    // The second hit starts nine frames after the first, well inside these 40.
    guarded.guardFrames = 40;
    Rig rig ({guarded});
    rig.hit (0.3f, kick);
    ASSERT_EQ (rig.noteOns ().size (), 1u);
    rig.hit (0.3f, kick);
    EXPECT_EQ (rig.engine.diagnosis.verdict, 7);
    EXPECT_EQ (rig.noteOns ().size (), 1u);
}

TEST (TriggerMatching, VelocityFollowsTheLevelOrStaysAtAHundred)
{
    const auto click = shapeOf (2);
    auto soft = padFor (click, 42);
    soft.levelDb = -20.0f;
    Rig rig ({soft});
    // About 0.0501, 6 dB under the pad's level. The factor 1.001 keeps float rounding from
    // dropping the peak below that edge.
    rig.hit (std::pow (10.0f, -26.0f / 20.0f) * 1.001f, click); // dbMin - bloomDb
    ASSERT_EQ (rig.noteOns ().size (), 1u);
    EXPECT_EQ (rig.noteOns ()[0].getVelocity (), 25);

    auto fixed = padFor (click, 42);
    fixed.vel = false;
    Rig flat ({fixed});
    flat.hit (0.3f, click);
    ASSERT_EQ (flat.noteOns ().size (), 1u);
    EXPECT_EQ (flat.noteOns ()[0].getVelocity (), 100);
}

TEST (TriggerMatching, TeachingCapturesEachOnsetAndNeverPlays)
{
    const auto hat = shapeOf (3);
    Rig rig ({padFor (hat, 42)});
    rig.engine.teachCapture = true;
    rig.engine.triggersActive = false;
    for (int i = 0; i < 4; ++i)
        rig.engine.processFrame (noise (0.03f, hat)); // above the teaching threshold only
    rig.quiet (8);
    // The sequence rises by two a record, so 2 stands for one record and 4 for two.
    EXPECT_EQ (rig.engine.teachSequence.load (), 2u) << "one record";
    EXPECT_NEAR (rig.engine.teachRecord.onsetPeak, 0.03f, 1e-6f);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_NEAR (rig.engine.teachRecord.means[k], hat[k], 1e-5f);
    rig.hit (0.3f, hat, 3);
    EXPECT_EQ (rig.engine.teachSequence.load (), 2u) << "a new onset waits 40 frames after a capture";
    rig.quiet (40);
    rig.hit (0.3f, hat, 3);
    rig.quiet (8);
    EXPECT_EQ (rig.engine.teachSequence.load (), 4u);
    EXPECT_TRUE (rig.noteOns ().empty ()) << "teaching never plays";
}

TEST (TriggerMatching, AHitHoldsOffASungNoteAndMatchingAllocatesNothing)
{
    const auto kick = shapeOf (1);
    Rig rig ({padFor (kick, 36)});
    // The callback's push_back runs inside the counted scope below, so the list gets its room
    // first; its own growth would otherwise be counted against the engine.
    rig.sent.reserve (1000);
    rig.engine.processFrame (noise (0.3f, kick));
    rig.engine.processFrame (noise (0.3f, kick));
    // Opened after two frames, so that it covers the third, where the pad is matched and the note
    // on is sent.
    test::AllocationScope scope;
    rig.engine.processFrame (noise (0.3f, kick));
    EXPECT_EQ (scope.count (), 0u);
    ASSERT_EQ (rig.noteOns ().size (), 1u);

    PitchTracker::Frame sung = noise (0.4f, kick, 0.95f);
    sung.pitchNote = 60.0f;
    for (int i = 0; i < 12; ++i)
        rig.engine.processFrame (sung);
    EXPECT_EQ (rig.engine.getCurrentNote (), -1) << "the hold-off keeps the voice quiet for 14 frames";
    for (int i = 0; i < 40; ++i)
        rig.engine.processFrame (sung);
    EXPECT_EQ (rig.engine.getCurrentNote (), 60);
}

TEST (TriggerMatching, HitsKeepTheInputSampleOfTheirAttackAndACountSelectsATakesOwn)
{
    const auto kick = shapeOf (1);
    Rig rig ({padFor (kick, 36)});
    std::int64_t start = 0;
    // start moves on by a hop with each frame and so names the sample just after the last one; the
    // expectations at the end count back from it.
    const auto frame = [&] (float peak, int peakIndex)
    {
        auto f = noise (peak, kick);
        f.startSample = start;
        f.peakIndex = peakIndex;
        start += 128;
        rig.engine.processFrame (f);
    };
    // A hit takes nine frames, 1152 samples. The second one, with its peak at 900, therefore
    // belongs at 1152 + 900 = 2052.
    const auto hitAt = [&] (int peakIndex)
    {
        frame (0.3f, peakIndex);
        frame (0.3f, 200); // louder later frames do not move the attack
        frame (0.3f, 10);
        for (int i = 0; i < 6; ++i)
            frame (0.0f, 0);
    };
    hitAt (1000);
    const auto afterFirst = rig.engine.getTriggerHitCount ();
    EXPECT_EQ (afterFirst, 1u);
    hitAt (900);
    hitAt (1023);

    std::int64_t samples[256];
    int notes[256], velocities[256];
    ASSERT_EQ (rig.engine.copyTriggerHits (0, samples, notes, velocities), 3);
    EXPECT_EQ (samples[0], 1000) << "the first frame's loudest sample";
    EXPECT_EQ (samples[1], 9 * 128 + 900);
    EXPECT_EQ (samples[2], 18 * 128 + 1023);
    EXPECT_EQ (notes[2], 36);
    EXPECT_EQ (velocities[2], 127);
    ASSERT_EQ (rig.engine.copyTriggerHits (afterFirst, samples, notes, velocities), 2) << "only the later hits";
    EXPECT_EQ (samples[0], 9 * 128 + 900);
    EXPECT_EQ (rig.engine.copyTriggerHits (rig.engine.getTriggerHitCount (), samples, notes, velocities), 0);

    // A count older than the log's 256 entries gets the newest 256, oldest first.
    for (int i = 0; i < 300; ++i)
        hitAt (i % 1000);
    // The log has now seen 303 hits, and the newest 256 are those with i from 44 to 299. Entry 0
    // began 256 hits before start, entry 255 one hit before it.
    ASSERT_EQ (rig.engine.copyTriggerHits (0, samples, notes, velocities), 256);
    EXPECT_EQ (samples[255], start - 9 * 128 + 299);
    EXPECT_EQ (samples[0], start - 256 * 9 * 128 + 44);
}

// A guard measurement that timed out is over: the next one waits for its own first hit.
TEST (TriggerMatching, AGuardMeasurementAfterATimeOutWaitsForItsOwnHits)
{
    const auto kick = shapeOf (1);
    Rig rig ({padFor (kick, 36)});
    // The result reads -1 while a measurement waits, -2 once it has timed out, and the
    // milliseconds when it succeeds.
    rig.engine.guardResultMs = -1.0f;
    rig.engine.guardMeasuring = true;
    rig.hit (0.3f, kick); // one hit only
    // 900 hops of 128 samples are 2.4 s, long enough for the wait for a second hit to run out.
    rig.quiet (900);
    ASSERT_EQ (rig.engine.guardResultMs.load (), -2.0f);
    ASSERT_FALSE (rig.engine.guardMeasuring.load ());

    // "right-click the knob to retry"
    rig.engine.guardResultMs = -1.0f;
    rig.engine.guardMeasuring = true;
    // If the first hit of the earlier run were still remembered, it would lie over two seconds
    // back and this single frame would time out again.
    rig.quiet (1);
    EXPECT_EQ (rig.engine.guardResultMs.load (), -1.0f) << "no hit yet: nothing to time out";
    EXPECT_TRUE (rig.engine.guardMeasuring.load ());
    rig.hit (0.3f, kick);
    // Three loud frames, six quiet and these 11 put the two onsets 20 frames apart, about 53 ms.
    rig.quiet (11);
    rig.hit (0.3f, kick);
    EXPECT_GT (rig.engine.guardResultMs.load (), 0.0f) << "two hits about 20 frames apart";
}
