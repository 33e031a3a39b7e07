/*
 * Drives the guided setup tick by tick through a fake host that supplies pitch extremes and
 * spectral shapes and records what the setup applies, saves and announces. A test opens a group,
 * starts a step, feeds ticks, and lets RECORD or the countdown end the take; finished groups are
 * written to the host's profile and the walk moves to the next incomplete one. Group 0 is VOLUME,
 * 1 PITCH and 2 VOWELS, and -1 means that none is open. Tick counts matter throughout: the pitch
 * countdown, the six-tick vowel hold and the nine quiet ticks between holds decide when something
 * completes.
 */
#include "voice/setup/GuidedSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace quirkstave
{
namespace
{
struct FakeSetupHost : GuidedSetupHost
{
    // current is the live profile the setup edits in place; kept is a copy taken at each save.
    // Comparing against kept shows that a value was saved and not merely applied.
    VoiceProfile current, kept;
    int applies = 0, saves = 0;
    std::vector<std::pair<juce::String, juce::String>> notices;
    bool input = false;
    int inputCalls = 0;
    std::deque<std::pair<float, float>> extremes; // one pair per take; empty gives none
    std::array<float, 16> shape{};
    bool shapeReadable = true;
    bool gainEnabled = false, same = false, anchor = false;
    float gain = 0.0f;
    std::array<float, 3> shown{{0.0f, 0.0f, 0.0f}};

    VoiceProfile& profile () override { return current; }
    void applyProfile () override { ++applies; }
    void saveCurrentProfile () override
    {
        ++saves;
        kept = current;
    }
    void showNotice (const juce::String& t, const juce::String& d) override { notices.emplace_back (t, d); }
    bool isVoiceInputActive () override { return input; }
    void setVoiceInputActive (bool on) override
    {
        input = on;
        ++inputCalls;
    }
    void takePitchExtremes (float& lo, float& hi) override
    {
        // Zero for both ends means that no pitch was heard, which is also what an exhausted queue
        // reports.
        lo = hi = 0.0f;
        if (! extremes.empty ())
        {
            std::tie (lo, hi) = extremes.front ();
            extremes.pop_front ();
        }
    }
    bool readShapeTemplate (std::array<float, 16>& v) override
    {
        v = shape;
        return shapeReadable;
    }
    bool gainControlEnabled () override { return gainEnabled; }
    float gainDb () override { return gain; }
    void setGainDb (float db) override { gain = db; }
    bool gateSame () override { return same; }
    bool anchorQuiet () override { return anchor; }
    void showLevelControls (float on, float off, float floor) override { shown = {on, off, floor}; }
    bool noticed (const juce::String& title) const
    {
        // Looks through the whole history, so a test that needs a fresh notice has to clear
        // notices first.
        return std::any_of (notices.begin (), notices.end (), [&] (const auto& n) { return n.first == title; });
    }
};

float linear (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

GuidedSetupTickInput atLevel (float level)
{
    GuidedSetupTickInput in;
    in.level = level;
    return in;
}

/** Records VOLUME step s at a constant level for n ticks through RECORD, the timer and RECORD. */
void recordLevel (GuidedSetup& setup, int step, float level, int ticks = 20)
{
    // toggleStepCapture acts on the open group, so the group is set before the step starts. The
    // second toggle ends the take and evaluates it.
    setup.setupGroup = GuidedSetup::volume;
    setup.toggleStepCapture (step);
    for (int i = 0; i < ticks; ++i)
        setup.tick (atLevel (level));
    setup.toggleStepCapture (step);
}

/** A PITCH take: the engine reports these lowest/highest pitches on successive ticks; the
    countdown ends it. */
void recordPitch (FakeSetupHost& host, GuidedSetup& setup, int step, const std::vector<std::pair<float, float>>& ticks)
{
    setup.setupGroup = GuidedSetup::pitch;
    host.extremes.clear ();
    // Starting a take uses up one pair. Without this extra entry the first sung frame would be
    // lost and a count such as 7 against 8 frames would be off by one.
    host.extremes.push_back ({0.0f, 0.0f}); // what start takes and zeroes
    for (auto t : ticks)
        host.extremes.push_back (t);
    setup.toggleStepCapture (step);
    // The ticks run for the full countdown even when the queue is shorter; the rest report no
    // pitch. No second toggle follows, since it would start another take.
    for (int i = 0; i < GuidedSetup::pitchCountdownTicks; ++i)
        setup.tick (atLevel (0.2f));
}

std::vector<std::pair<float, float>> held (float note, int n)
{
    // Lowest and highest are equal, which stands for a perfectly steady note.
    return std::vector<std::pair<float, float>> ((size_t) n, {note, note});
}

/** Sings hold h of a vowel with these formants (Hz) for ticks voiced ticks. */
void singHold (GuidedSetup& setup, float f1, float f2, float note, int ticks = 8)
{
    GuidedSetupTickInput in;
    in.level = 0.3f;
    in.f1 = f1;
    in.f2 = f2;
    // The positions are fractions of 1000 Hz and 3000 Hz here; the result texts show them as
    // percentages, so 270 Hz reads 27% and 2290 Hz reads 76%.
    in.f1Position = f1 / 1000.0f;
    in.f2Position = f2 / 3000.0f;
    in.brightness = 0.5f;
    in.resonance = 0.25f;
    in.soundingNote = note;
    // A hold is accepted on its sixth voiced tick, so the default of eight passes it by two. The
    // quiet ticks afterwards use up the delay before the next hold can start.
    for (int i = 0; i < ticks; ++i)
        setup.tick (in);
    // The armed next hold waits for nine quiet ticks.
    for (int i = 0; i < 9; ++i)
        setup.tick (atLevel (0.0f));
}
} // namespace

TEST (GuidedSetup, VolumeTakesDeriveGatesLoudnessAndGain)
{
    struct Case
    {
        const char* name;
        float roomDb, quietDb, loudDb;
        bool gainEnabled, gateSame, anchor;
        float gateOn, gateOff, floor, gain;
    };
    // First row: note on is 8 dB below the quiet take, note off 6 dB below that, and the floor 3
    // dB below quiet, giving -48, -54 and -43. In the loud room -45 - 8 = -53 would lie under the
    // noise, so note on goes halfway between -50 and -45. In the last row 14 dB of gain lifts the
    // loud take from -20 to -6 and moves the other levels by the same 14.
    const Case cases[] = {
        {"silent room", -200.0f, -40.0f, -10.0f, false, false, false, -48.0f, -54.0f, -43.0f, 0.0f},
        {"loud room: midpoint", -50.0f, -45.0f, -10.0f, false, false, false, -47.5f, -49.5f, -48.0f, 0.0f},
        {"note off follows note on", -200.0f, -40.0f, -10.0f, false, true, false, -48.0f, -48.0f, -43.0f, 0.0f},
        {"quiet anchored to the gate", -200.0f, -40.0f, -10.0f, false, false, true, -48.0f, -54.0f, -48.0f, 0.0f},
        {"gain raises every level", -200.0f, -40.0f, -20.0f, true, false, false, -34.0f, -40.0f, -29.0f, 14.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeSetupHost host;
        host.gainEnabled = c.gainEnabled;
        host.same = c.gateSame;
        host.anchor = c.anchor;
        GuidedSetup setup (host);
        // The -200 dB row passes an exact 0, since linear (-200) would still be a tiny positive
        // level.
        recordLevel (setup, 0, c.roomDb < -150.0f ? 0.0f : linear (c.roomDb));
        recordLevel (setup, 1, linear (c.quietDb));
        EXPECT_FALSE (host.current.haveLevels) << "nothing is applied before the third take";
        recordLevel (setup, 2, linear (c.loudDb));
        const auto& p = host.current;
        ASSERT_TRUE (p.haveLevels && p.haveChain);
        EXPECT_NEAR (p.gateOnDb, c.gateOn, 0.01f);
        EXPECT_NEAR (p.gateOffDb, c.gateOff, 0.01f);
        EXPECT_NEAR (p.loudFloorDb, c.floor, 0.01f);
        EXPECT_NEAR (host.gain, c.gain, 0.01f);
        // With gain control off the profile's gain entry reads 999 and host.gain stays at 0.
        EXPECT_FLOAT_EQ (p.inputGainDb, c.gainEnabled ? c.gain : 999.0f);
        EXPECT_NEAR (host.shown[0], c.gateOn, 0.01f);
        EXPECT_EQ (host.kept.gateOnDb, p.gateOnDb) << "the applied group is kept";
        EXPECT_TRUE (host.noticed ("Gates set from your voice"));
        EXPECT_FALSE (host.input) << "the setup switched the input on and off again";
        // The shift moves the derived levels only: the loud take still reads what was heard.
        EXPECT_EQ (setup.slot (0, 2).result, "loud " + juce::String (c.loudDb, 1) + " dB");
    }
}

TEST (GuidedSetup, AStepStoppedBeforeATickHasNoSignalAndTheNextStepIsCurrent)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.setupGroup = GuidedSetup::volume;
    setup.toggleStepCapture (0);
    EXPECT_TRUE (host.input);
    // Stopping without a tick leaves the take unmeasured, yet the walk still goes on to step 1.
    setup.toggleStepCapture (0);
    EXPECT_FALSE (setup.slot (0, 0).done);
    EXPECT_EQ (setup.slot (0, 0).result, "no signal");
    EXPECT_EQ (setup.currentStep[0], 1);
    EXPECT_FLOAT_EQ (setup.slot (0, 0).levelDb, -100.0f);

    // A second recording replaces the first.
    recordLevel (setup, 1, linear (-30.0f));
    // The softer second take must win; keeping the louder of the two would leave -30.0.
    recordLevel (setup, 1, linear (-36.0f));
    EXPECT_EQ (setup.slot (0, 1).result, "quiet -36.0 dB");
    EXPECT_EQ (setup.groupSummaryText (0), "1 of 3 takes");
}

TEST (GuidedSetup, PitchHoldsAreEvaluatedAsTheRulesSay)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> low, high;
        int pickedLow, pickedHigh; // -1: none
        const char* refusal;
    };
    // Eight frames are enough to be evaluated, but these climb from 50 to 64 in steps of two, so
    // no note is held.
    auto spread = std::vector<std::pair<float, float>> ();
    for (int i = 0; i < 8; ++i)
        spread.push_back ({50.0f + 2 * i, 50.0f + 2 * i});
    // A held low note with a weaker lower note two empty notes below it: the walk reaches it.
    auto reach = held (45.0f, 30);
    for (int i = 0; i < 6; ++i)
        reach.push_back ({41.0f, 41.0f});
    // Four empty notes end the walk before a note further down.
    auto gap = held (45.0f, 30);
    for (int i = 0; i < 6; ++i)
        gap.push_back ({40.0f, 40.0f});
    const Case cases[] = {
        {"seven frames", held (45.0f, 7), {}, -1, -1, "no pitch heard - sing during the countdown"},
        {"eight spread frames", spread, {}, -1, -1, "hold the low note steadier"},
        {"two semitones apart", held (45.0f, 30), held (47.0f, 30), 0, 0,
         "both notes were the same - redo the high one"},
        {"three apart", held (45.0f, 30), held (48.0f, 30), 45, 48, ""},
        {"sung the other way round", held (60.0f, 30), held (45.0f, 30), 45, 60, ""},
        {"the walk reaches past three empty notes", reach, held (60.0f, 30), 41, 60, ""},
        {"four empty notes end the walk", gap, held (60.0f, 30), 45, 60, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeSetupHost host;
        GuidedSetup setup (host);
        recordPitch (host, setup, 0, c.low);
        // Rows without a high take are refused on the low one, so the high step is left out.
        if (! c.high.empty ())
            recordPitch (host, setup, 1, c.high);
        EXPECT_EQ (setup.refusal, juce::String (c.refusal));
        // A refused single take leaves -1 in pickedNote, while a pair refused for being too close
        // leaves pickedLow and pickedHigh at 0. That is why acceptance is tested as above 0.
        if (c.pickedLow < 0)
        {
            EXPECT_EQ (setup.pickedNote[0], -1);
        }
        else
        {
            EXPECT_EQ ((int) setup.pickedLow, c.pickedLow);
            EXPECT_EQ ((int) setup.pickedHigh, c.pickedHigh);
        }
        const bool accepted = c.pickedLow > 0;
        EXPECT_EQ (host.noticed ("Range set from your voice"), accepted);
        EXPECT_EQ (host.noticed ("Take not usable - " + juce::String (c.refusal)), ! accepted);
        if (accepted)
        {
            // The stored range is wider than the sung one, by 3 semitones below and 5 above: 45
            // and 48 become 42 and 53.
            EXPECT_FLOAT_EQ (host.current.pitchLoNote, (float) c.pickedLow - 3.0f);
            EXPECT_FLOAT_EQ (host.current.pitchHiNote, (float) c.pickedHigh + 5.0f);
        }
    }
}

TEST (GuidedSetup, ACountdownStopEvaluatesLikeRecordAndShowsTheSecondsLeft)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.setupGroup = GuidedSetup::pitch;
    // The first pair is the one that starting the take uses up.
    host.extremes = {{0.0f, 0.0f}};
    for (auto t : held (52.0f, 20))
        host.extremes.push_back (t);
    setup.toggleStepCapture (0);
    EXPECT_EQ (setup.countdown, 150);
    for (int i = 0; i < 20; ++i)
        setup.tick (atLevel (0.1f));
    setup.toggleStepCapture (0); // RECORD again
    // The result is read after 20 of the 150 ticks. The second host gets the same 20 frames but
    // runs the countdown out, and both ways must pick 52.
    const int byRecord = setup.pickedNote[0];

    FakeSetupHost host2;
    GuidedSetup timed (host2);
    recordPitch (host2, timed, 0, held (52.0f, 20));
    EXPECT_EQ (byRecord, 52);
    EXPECT_EQ (timed.pickedNote[0], byRecord);
    EXPECT_FALSE (timed.isCapturing ());
    EXPECT_EQ (timed.currentStep[1], 1) << "the high step is next";
    EXPECT_EQ (timed.slot (1, 0).result, "E4   165 Hz");
    timed.toggleStepCapture (1);
    // The low take ended on a sung note, so a value carried over would show up here.
    EXPECT_FLOAT_EQ (timed.liveNote, 0.0f) << "a new take shows no note of the last one";
}

TEST (GuidedSetup, GroupsMoveOnCyclicallyAndSetupModeEnds)
{
    // Entering with everything complete opens VOLUME and reads EXIT.
    {
        FakeSetupHost host;
        host.current.haveLevels = true;
        host.current.pitchLoNote = 40.0f;
        host.current.pitchHiNote = 70.0f;
        for (auto& v : host.current.vowels)
            for (auto& s : v.shapes)
                s.reps = 1, s.f0 = 200.0f;
        GuidedSetup setup (host);
        setup.toggleSetupMode ();
        EXPECT_EQ (setup.setupGroup, 0);
        EXPECT_EQ (setup.startButtonText (), "EXIT");
        EXPECT_EQ (setup.completedGroups (), 3);
    }
    // Completing PITCH with VOWELS complete and VOLUME not makes VOLUME current.
    {
        FakeSetupHost host;
        for (auto& v : host.current.vowels)
            for (auto& s : v.shapes)
                s.reps = 1, s.f0 = 200.0f;
        GuidedSetup setup (host);
        setup.toggleSetupMode ();
        EXPECT_EQ (setup.setupGroup, 0);
        recordPitch (host, setup, 0, held (45.0f, 30));
        recordPitch (host, setup, 1, held (60.0f, 30));
        // The group after PITCH is VOWELS, which is already complete, so the search wraps round to
        // VOLUME.
        EXPECT_EQ (setup.setupGroup, 0);
        EXPECT_TRUE (setup.setupMode);
        EXPECT_FALSE (host.noticed ("Setup complete"));
        // The last group completes the walk.
        recordLevel (setup, 0, 0.001f);
        recordLevel (setup, 1, 0.02f);
        recordLevel (setup, 2, 0.3f);
        EXPECT_EQ (setup.setupGroup, -1);
        EXPECT_FALSE (setup.setupMode);
        EXPECT_EQ (setup.startButtonText (), "START GUIDED SETUP");
        EXPECT_TRUE (host.noticed ("Setup complete"));
    }
    // Outside setup mode the last group is applied and kept without the notice.
    {
        FakeSetupHost host;
        host.current.haveLevels = true;
        for (auto& v : host.current.vowels)
            for (auto& s : v.shapes)
                s.reps = 1, s.f0 = 200.0f;
        GuidedSetup setup (host);
        recordPitch (host, setup, 0, held (45.0f, 30));
        recordPitch (host, setup, 1, held (60.0f, 30));
        EXPECT_EQ (setup.setupGroup, -1);
        EXPECT_FALSE (host.noticed ("Setup complete"));
        // 60 + 5 semitones of margin, read from the saved copy.
        EXPECT_FLOAT_EQ (host.kept.pitchHiNote, 65.0f);
    }
    // A redo of a complete group applies it again and stays on it.
    {
        FakeSetupHost host;
        GuidedSetup setup (host);
        recordLevel (setup, 0, 0.001f);
        recordLevel (setup, 1, 0.02f);
        recordLevel (setup, 2, 0.3f);
        EXPECT_EQ (setup.setupGroup, 1);
        // Finishing VOLUME moved the walk on to PITCH, so the group has to be opened again before
        // its step can be redone.
        setup.setupGroup = 0;
        const int saves = host.saves;
        setup.redoStep (1);
        for (int i = 0; i < 10; ++i)
            setup.tick (atLevel (0.05f));
        setup.toggleStepCapture (1);
        EXPECT_EQ (setup.setupGroup, 0);
        // One take is enough to save again, because the other two VOLUME takes are still done. The
        // walk stays on the group instead of moving on.
        EXPECT_EQ (host.saves, saves + 1);
        EXPECT_NEAR (host.current.quietPeakDb, GuidedSetup::levelDb (0.05f), 0.01f);
    }
}

TEST (GuidedSetup, HeadersAndStepRowsFollowClicks)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.clickGroup (1);
    EXPECT_EQ (setup.setupGroup, 1);
    EXPECT_TRUE (setup.clickStepRow (1));
    EXPECT_EQ (setup.currentStep[1], 1);
    setup.toggleStepCapture (1);
    // The return value tells whether the click was taken; during a capture the current step must
    // stay put.
    EXPECT_FALSE (setup.clickStepRow (0)) << "no step change while one is captured";
    setup.clickGroup (1);
    EXPECT_EQ (setup.setupGroup, 1) << "the open group stays open while it captures";
    setup.clickGroup (0);
    EXPECT_EQ (setup.setupGroup, 0);
    EXPECT_TRUE (setup.isCapturing (1, 1)) << "the capture goes on";
    setup.clickGroup (1);
    // The capture has to end first, since a click on the open group's header closes it only when
    // nothing is being recorded there.
    setup.toggleStepCapture (1);
    setup.clickGroup (1);
    EXPECT_EQ (setup.setupGroup, -1);
}

TEST (GuidedSetup, ATakeEndingWhileAnotherHeaderIsOpenAppliesTheGroupItMeasured)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    recordPitch (host, setup, 0, held (48.0f, 20));
    // The queue is filled by hand and not through recordPitch, because the header click has to
    // come in the middle of the countdown.
    host.extremes = {{0.0f, 0.0f}};
    for (auto t : held (72.0f, 20))
        host.extremes.push_back (t);
    setup.toggleStepCapture (1);
    for (int i = 0; i < 20; ++i)
        setup.tick (atLevel (0.2f));
    setup.clickGroup (GuidedSetup::volume); // the levels opened while the high note is held
    const int saves = host.saves;
    // Starting at 20 makes the total exactly the countdown, so the take ends on the last tick of
    // this loop.
    for (int i = 20; i < GuidedSetup::pitchCountdownTicks; ++i)
        setup.tick (atLevel (0.2f));
    ASSERT_FALSE (setup.isCapturing ());
    EXPECT_TRUE (host.noticed ("Range set from your voice"));
    // 48 - 3 = 45, and 72 + 5 = 77 below. The finished take belongs to the group it was started
    // in, although VOLUME is the one open.
    EXPECT_FLOAT_EQ (host.kept.pitchLoNote, 45.0f) << "the pitch range is kept, not the unmeasured levels";
    EXPECT_FLOAT_EQ (host.kept.pitchHiNote, 77.0f);
    EXPECT_EQ (host.saves, saves + 1);
    EXPECT_FALSE (host.noticed ("Gates set from your voice"));
    EXPECT_EQ (setup.setupGroup, GuidedSetup::vowels) << "the walk moves on from the group it measured";
}

TEST (GuidedSetup, VowelHoldsFillTheProfileAndAreScored)
{
    FakeSetupHost host;
    host.shape.fill (0.5f);
    GuidedSetup setup (host);
    setup.toggleSetupMode ();
    // Setup mode opened VOLUME, the first incomplete group, so VOWELS is opened by hand.
    setup.setupGroup = GuidedSetup::vowels;
    // OO and OH sung the same: the closeness penalty is full and the verdict names them.
    const float f1[5] = {300.0f, 300.0f, 730.0f, 530.0f, 270.0f};
    const float f2[5] = {870.0f, 870.0f, 1090.0f, 1840.0f, 2290.0f};
    setup.clickHold (0);
    ASSERT_TRUE (setup.vowelRunning);
    for (int h = 0; h < 10; ++h)
    {
        EXPECT_EQ (setup.currentHold, h);
        // Hold h belongs to vowel h / 2; even holds are the low note and odd ones the high note.
        // Hold 9 is thus the high note of the fifth vowel.
        singHold (setup, f1[h / 2], f2[h / 2], h % 2 == 0 ? 48.0f : 60.0f);
    }
    EXPECT_FALSE (setup.vowelRunning);
    EXPECT_EQ (setup.doneHolds (), 10);
    const auto& oo = host.current.vowels[0];
    // The low and the high hold both count towards the same vowel record, and its formants combine
    // the two.
    EXPECT_EQ (oo.reps, 2);
    EXPECT_FLOAT_EQ (oo.f1, 300.0f);
    EXPECT_FLOAT_EQ (oo.shapes[1].v[3], 0.5f);
    // shapes[1] is the high hold; note 60 is 261.63 Hz.
    EXPECT_NEAR (oo.shapes[1].f0, 261.63f, 0.05f);
    EXPECT_NEAR (oo.brightness, 0.5f, 1e-6f);
    // W 0, C 40, R 0: 60.
    EXPECT_EQ (setup.score, 60);
    EXPECT_EQ (setup.verdict, "OO and OH sit close - exaggerate one and redo it");
    EXPECT_EQ (setup.setupGroup, 0) << "VOLUME is next";
    EXPECT_TRUE (setup.setupMode);
    EXPECT_FALSE (host.noticed ("Setup complete"));
    EXPECT_EQ (setup.groupSummaryText (2), "10 of 10 holds");
    EXPECT_EQ (setup.vowelResultText (9), "EE high   F1 27%   F2 76%");

    // A redo of the circle the user picks ends with "Take replaced" and keeps the group.
    setup.setupGroup = GuidedSetup::vowels;
    setup.clickHold (9);
    setup.redoStep (0);
    EXPECT_EQ (setup.currentHold, 9);
    // The record drops from 2 to 1 before anything new is sung, so the old measurement cannot mix
    // with the redo.
    EXPECT_EQ (host.current.vowels[4].reps, 1) << "the hold's measurement is gone at once";
    singHold (setup, 270.0f, 2290.0f, 60.0f);
    EXPECT_TRUE (host.noticed ("Take replaced"));
    EXPECT_EQ (host.notices.back ().second, "EE high   F1 27%   F2 76%   score 60/100");

    // RESET ALL empties the vowel records.
    setup.resetVowelTakes ();
    EXPECT_EQ (host.current.vowels[2].reps, 0);
    EXPECT_EQ (setup.lastAcceptedHold, -1);
    EXPECT_EQ (setup.score, -1);
}

TEST (GuidedSetup, AHoldThatBreaksStartsAgainFromZero)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.setupGroup = GuidedSetup::vowels;
    setup.clickHold (4);
    GuidedSetupTickInput in;
    in.level = 0.3f, in.f1 = 700.0f, in.f2 = 1100.0f;
    for (int i = 0; i < 5; ++i)
        setup.tick (in);
    EXPECT_EQ (setup.sums.f1Count, 5);
    // Five ticks are counted while the text reads 4/6, one behind the counter.
    EXPECT_EQ (setup.slot (2, 0).result, "F1 700   F2 1100   4/6");
    // One quiet tick clears the sums. If it did not, the five ticks that follow would bring the
    // count to ten and complete the hold too early.
    setup.tick (atLevel (0.01f));
    EXPECT_EQ (setup.sums.f1Count, 0);
    for (int i = 0; i < 5; ++i)
        setup.tick (in);
    EXPECT_FALSE (setup.holds[4].done);
    setup.tick (in);
    EXPECT_TRUE (setup.holds[4].accepted);
    EXPECT_EQ (setup.currentHold, 5);
    // The delay is set on acceptance, so the end of this vowel cannot run on into hold 5.
    EXPECT_EQ (setup.armDelay, 9);

    // Without a second formant the hint asks for a more open vowel.
    FakeSetupHost host2;
    GuidedSetup other (host2);
    other.setupGroup = GuidedSetup::vowels;
    other.clickHold (0);
    // With F1 still at 700 Hz the voice is heard but F2 makes no progress. The hint must be
    // showing by tick 47.
    in.f2 = 0.0f;
    for (int i = 0; i < 47; ++i)
        other.tick (in);
    EXPECT_TRUE (other.slot (2, 0).result.endsWith ("   no F2 - try a more open vowel or closer mic"));
}

TEST (GuidedSetup, ProfilesLoadIntoTheWalkAndResetStartsOver)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    struct Case
    {
        float quiet, lo, hi;
        bool levels, range;
    };
    // Notes 40 and 41 are too close to count as a measured range, while 40 and 41.5 are accepted.
    // haveLevels is not set in either case, so whether the levels count as measured has to follow
    // from the stored values.
    for (const auto& c : {Case{-1.0f, 40.0f, 41.0f, false, false}, Case{-30.4f, 40.0f, 41.5f, true, true}})
    {
        host.current.quietPeakDb = c.quiet;
        host.current.noiseFloorDb = -70.4f;
        host.current.pitchLoNote = c.lo;
        host.current.pitchHiNote = c.hi;
        setup.syncSetupFromProfile ();
        EXPECT_EQ (setup.slot (0, 0).done, c.levels);
        EXPECT_EQ (setup.pickedNote[0], c.range ? 40 : -1);
        if (c.levels)
        {
            EXPECT_EQ (setup.slot (0, 0).result, "-70 dB");
            EXPECT_EQ (setup.slot (0, 1).result, "-30 dB");
        }
        if (c.range)
        {
            // 41.5 is shown as F3, the name of note 41, so the fraction is dropped.
            EXPECT_EQ (setup.slot (1, 1).result, "F3");
        }
    }
    setup.setupMode = true;
    setup.resetCalibration ();
    // Read from kept: the reset also saves the emptied profile, so the old calibration does not
    // come back with the next load.
    EXPECT_FLOAT_EQ (host.kept.noiseFloorDb, -100.0f);
    EXPECT_FLOAT_EQ (host.kept.inputGainDb, 999.0f);
    EXPECT_FALSE (setup.setupMode);
    EXPECT_EQ (setup.setupGroup, -1);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ (setup.groupSummaryText (g), "Not measured");
}

TEST (GuidedSetup, SummariesAndStepTexts)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.pickedLow = 45.0f;
    setup.pickedHigh = 60.0f;
    // Note 45 is 110 Hz and note 60 is 262 Hz, 15 semitones apart. Octave numbers are the note
    // divided by 12, which makes 60 C5 and 45 A3.
    EXPECT_EQ (setup.groupSummaryText (1), "110-262 Hz   A3-C5   15 st");
    for (auto& v : host.current.vowels)
        for (auto& s : v.shapes)
            s.reps = 1, s.f0 = 150.0f;
    // Ten holds are reported although none was sung here; the count comes from the profile's
    // records.
    EXPECT_EQ (setup.groupSummaryText (2), "10 of 10 holds");
    setup.refusal = "hold the low note steadier";
    EXPECT_EQ (setup.levelStepText (1, 0), "no signal") << "no samples wins over the refusal";
    EXPECT_EQ (GuidedSetup::noteName (60), "C5");
    // 128 lies past the highest MIDI note, 127, and gives an empty name.
    EXPECT_EQ (GuidedSetup::noteName (128), "");
    EXPECT_FLOAT_EQ (GuidedSetup::levelDb (0.0f), -90.0f);
    // All three VOLUME takes show the measured values before the group is applied.
    setup.slots[0].done = setup.slots[1].done = setup.slots[2].done = true;
    setup.slots[0].levelDb = -61.26f, setup.slots[1].levelDb = -40.0f, setup.slots[2].levelDb = -9.96f;
    // One decimal, rounded: -61.26 gives -61.3 and -9.96 gives -10.0.
    EXPECT_EQ (setup.groupSummaryText (0), "room -61.3   quiet -40.0   loud -10.0 dB");
}

TEST (GuidedSetup, ThePitchLogIsAppendedWithItsHistograms)
{
    juce::TemporaryFile temp (".log");
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.pitchLogFile = temp.getFile ();
    recordPitch (host, setup, 0, held (60.0f, 20));
    // Three frames are too few, so this take is refused and the log must record the refusal along
    // with the notes heard.
    recordPitch (host, setup, 1, held (61.0f, 3));
    const auto text = temp.getFile ().loadFileAsString ();
    EXPECT_EQ (text.indexOf ("--- glide "), 2);
    EXPECT_TRUE (text.startsWith ("\r\n"));
    // 150 ticks ran but 20 of them had a pitch. The picked range is still 0.0..0.0, because the
    // high take is missing at that point.
    EXPECT_TRUE (text.contains ("   ticks=150   frames=20   picked=0.0..0.0\r\n"));
    EXPECT_TRUE (text.contains ("  REFUSED: no pitch heard - sing during the countdown\r\n"));
    EXPECT_TRUE (text.contains ("  [LOW]\r\n    C5 (262 Hz)  20\r\n"));
    EXPECT_TRUE (text.contains ("  [HIGH]\r\n    C#5 (277 Hz)  3\r\n"));
    EXPECT_TRUE (text.contains ("  seq: 60 60 60"));
    // The first line feed comes directly after the first carriage return, so the line ends are not
    // doubled.
    EXPECT_EQ (text.indexOf ("\n") - 1, text.indexOf ("\r"));

    // juce::Time counts months from 0, so 5 is June. The afternoon hour shows the 12-hour form:
    // 16:05:09 is written 4:05:09pm.
    const juce::Time afternoon (2025, 5, 3, 16, 5, 9, 0, true);
    EXPECT_TRUE (setup.pitchCalibLogRecord (afternoon).contains ("--- glide 3 Jun 2025 4:05:09pm   ticks="));
}

TEST (GuidedSetup, RedoInAVowelPassRedoesTheCircleLastClickedAndLeavesTheOthers)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.setupGroup = GuidedSetup::vowels;
    setup.clickHold (0);
    for (int h = 0; h < 3; ++h)
        singHold (setup, 300.0f, 870.0f, 48.0f);
    ASSERT_TRUE (setup.holds[2].done);
    ASSERT_TRUE (setup.vowelRunning);
    setup.clickHold (6); // the user picks another circle and has not sung into it yet
    setup.redoStep (0);
    EXPECT_EQ (setup.currentHold, 6);
    // Hold 2 was the last one accepted, so a redo that went by acceptance instead of the click
    // would have erased it.
    EXPECT_TRUE (setup.holds[2].done) << "the take sung before keeps its measurement";
}

TEST (GuidedSetup, RedoAfterAPassStartedByRecordRedoesTheLastAcceptedHold)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.setupGroup = GuidedSetup::vowels;
    // Starting with RECORD leaves no circle selected, which makes the redo below fall back to the
    // last accepted hold.
    setup.toggleStepCapture (0); // RECORD, no circle clicked
    ASSERT_TRUE (setup.vowelRunning);
    const float f1[5] = {300.0f, 497.0f, 730.0f, 530.0f, 270.0f};
    const float f2[5] = {870.0f, 910.0f, 1090.0f, 1840.0f, 2290.0f};
    for (int h = 0; h < 10; ++h)
        singHold (setup, f1[h / 2], f2[h / 2], h % 2 == 0 ? 48.0f : 60.0f);
    ASSERT_EQ (setup.doneHolds (), 10);
    ASSERT_FALSE (setup.vowelRunning);
    ASSERT_EQ (setup.lastAcceptedHold, 9);

    // Finishing the vowels moved the walk on to another group, so VOWELS is opened again.
    setup.setupGroup = GuidedSetup::vowels;
    EXPECT_EQ (setup.vowelRedoHold (), 9);
    setup.redoStep (0);
    EXPECT_TRUE (setup.vowelRunning) << "REDO starts the pass again on the last accepted hold";
    EXPECT_EQ (setup.currentHold, 9);
    EXPECT_FALSE (setup.holds[9].done);
    EXPECT_EQ (setup.doneHolds (), 9) << "the other holds keep their takes";
    // Cleared so that the notice checked below can come from this redo alone.
    host.notices.clear ();
    singHold (setup, f1[4], f2[4], 60.0f);
    EXPECT_FALSE (setup.vowelRunning);
    EXPECT_TRUE (setup.holds[9].accepted);
    EXPECT_TRUE (host.noticed ("Take replaced"));

    // A circle picked in an earlier pass is forgotten once RECORD begins a new one.
    setup.clickHold (4);
    // The click started a pass, so this toggle ends it and the next one begins a new pass.
    setup.toggleStepCapture (0);
    ASSERT_FALSE (setup.vowelRunning);
    setup.toggleStepCapture (0);
    EXPECT_EQ (setup.selectedHold, -1);
    EXPECT_EQ (setup.vowelRedoHold (), 9) << "nothing sung yet in this pass: the hold accepted last";
}

} // namespace quirkstave

namespace quirkstave
{
namespace
{
TEST (GuidedSetup, AHoldCompletesOnTheTickItsCountsAreReachedWithoutBothFormants)
{
    FakeSetupHost host;
    GuidedSetup setup (host);
    setup.setupGroup = GuidedSetup::vowels;
    setup.clickHold (0);
    GuidedSetupTickInput in;
    in.level = 0.3f, in.f1 = 700.0f, in.f2 = 0.0f;
    // F1 and F2 have separate counts, which need not grow on the same ticks. Six ticks with F1
    // alone leave the F2 count at 0, and the six that follow fill it without clearing F1. A level
    // of 0.3 throughout keeps the hold from breaking in between.
    for (int i = 0; i < 6; ++i)
        setup.tick (in);
    in.f1 = 0.0f, in.f2 = 1100.0f;
    for (int i = 0; i < 6; ++i)
        setup.tick (in);
    EXPECT_TRUE (setup.holds[0].done) << "six ticks with F1 and six with F2 complete the hold";
}
} // namespace
} // namespace quirkstave
