/*
 * Feeds made-up hits to teachTriggerHit and follows how the pad and its teaching state change:
 * takes accepted, held back, learned as a variant, redone or refused because the pad is full. It
 * also steps through the counters by which readTeachHit and readTriggerDecision tell a finished
 * record from one being written, and fixes the wording of the decision texts. The last test lays
 * takes out at chosen angles, so that the similarities takeStripLook works from are known in
 * advance.
 */
#include "voice/setup/TriggerTeaching.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** A hit whose template points along one axis (cosine 0 to any other axis). */
TriggerHit hitAlong (int axis, float brightness = 0.5f, float peak = 0.5f)
{
    // The level at the decision is half the peak, about 6 dB lower. Brightness is a separate field
    // and does not affect the direction of values.
    TriggerHit h;
    h.values[(size_t) axis] = 1.0f;
    h.peak = peak;
    h.peakAtDecision = peak * 0.5f;
    h.brightness = brightness;
    return h;
}
} // namespace

TEST (TriggerTeaching, TheFirstTwoTakesAreAlwaysAcceptedAndTheThirdIsChecked)
{
    // The state must be the same object from hit to hit, because it carries the held-back take
    // that a later hit is compared with.
    TriggerPad pad;
    TriggerTeachState state;
    EXPECT_EQ (teachTriggerHit (pad, state, hitAlong (0)).kind, TriggerTeachResult::accepted);
    EXPECT_EQ (teachTriggerHit (pad, state, hitAlong (1)).kind, TriggerTeachResult::accepted);
    EXPECT_EQ (pad.takeCount, 2);
    // Axis 2 is at right angles to both earlier takes, so the best match is 0.00 against the 0.26
    // needed. The pad stays at two takes and the hit waits in the state.
    const auto third = teachTriggerHit (pad, state, hitAlong (2));
    EXPECT_EQ (third.kind, TriggerTeachResult::heldBack);
    EXPECT_EQ (third.title, "Take held back");
    EXPECT_TRUE (third.detail.startsWith ("Matched the earlier takes at 0.00, needed 0.26.")) << third.detail;
    EXPECT_EQ (pad.takeCount, 2);
    // The same sound again: a variant of two takes.
    const auto again = teachTriggerHit (pad, state, hitAlong (2));
    EXPECT_TRUE (again.variant);
    EXPECT_EQ (again.title, "New variant learned");
    EXPECT_EQ (pad.takeCount, 4);
    EXPECT_EQ (pad.tmplN, 3) << "the held take is no running-mean take";
}

TEST (TriggerTeaching, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<void ()> run;
    };
    const std::vector<Case> cases{
        {"a bright take needs only 0.18",
         []
         {
             TriggerPad pad;
             TriggerTeachState state;
             auto a = hitAlong (0, 0.7f), b = hitAlong (0, 0.7f);
             teachTriggerHit (pad, state, a);
             teachTriggerHit (pad, state, b);
             // Values (1, 5) against (1, 0) give 1 / sqrt (26) = 0.196. That clears the 0.18 of a
             // bright take but would miss the 0.26 asked of the takes at brightness 0.5 in the
             // test above.
             auto c = hitAlong (0, 0.7f);
             c.values[1] = 5.0f; // cosine about 0.196
             const auto r = teachTriggerHit (pad, state, c);
             EXPECT_EQ (r.kind, TriggerTeachResult::accepted);
             EXPECT_NEAR (r.need, 0.18, 1e-9);
         }},
        {"a miss at 11 takes is always held back",
         []
         {
             TriggerPad pad;
             TriggerTeachState state;
             for (int i = 0; i < 11; ++i)
                 teachTriggerHit (pad, state, hitAlong (0));
             // Plants a held take equal to the next hit, so the pair would otherwise qualify as a
             // variant. A variant adds two takes, and 11 + 2 would exceed the pad's twelve.
             state.held.values = hitAlong (5).values;
             state.held.valid = true;
             EXPECT_EQ (teachTriggerHit (pad, state, hitAlong (5)).kind, TriggerTeachResult::heldBack);
         }},
        {"at 10 takes a variant fills the pad",
         []
         {
             TriggerPad pad;
             TriggerTeachState state;
             // Peaks climb from 0.05 to 0.95, so these takes do not share one loudness.
             for (int i = 0; i < 10; ++i)
                 teachTriggerHit (pad, state, hitAlong (0, 0.2f, 0.05f + 0.1f * (float) i));
             // The first hit on the new axis is held back; its repeat stores both, and 10 + 2
             // fills the pad exactly.
             teachTriggerHit (pad, state, hitAlong (5, 0.2f));
             const auto r = teachTriggerHit (pad, state, hitAlong (5, 0.2f));
             EXPECT_EQ (pad.takeCount, 12);
             EXPECT_EQ (r.kind, TriggerTeachResult::finished);
         }},
        {"a reject pad takes everything",
         []
         {
             TriggerPad pad;
             pad.type = 5;
             TriggerTeachState state;
             TriggerTeachResult r;
             // Twelve hits on twelve different axes have nothing in common. An ordinary pad would
             // hold back the third, but noises need not resemble one another.
             for (int i = 0; i < 12; ++i)
                 r = teachTriggerHit (pad, state, hitAlong (i % 16));
             EXPECT_EQ (r.title, "Noises taught");
             EXPECT_EQ (r.detail, "12 noises learned - when one is heard live, the system stays SILENT.");
         }},
        {"twelve Kick takes move an Auto guard of 30 and warn of one loudness",
         []
         {
             TriggerPad pad;
             TriggerTeachState state;
             TriggerTeachResult r;
             // Brightness 0.2 makes the takes sound like a Kick, whose default guard is 45. The
             // guard moves but type stays 0, so the pad remains Auto. Equal peaks bring on the
             // loudness warning.
             for (int i = 0; i < 12; ++i)
                 r = teachTriggerHit (pad, state, hitAlong (0, 0.2f));
             EXPECT_EQ (pad.type, 0);
             EXPECT_EQ (pad.guardMs, 45.0f);
             EXPECT_TRUE (r.detail.startsWith ("12 takes learned. Sounds like a Kick. Play it! Heads-up:")) << r.detail;
             EXPECT_TRUE (r.disarm);
             // A thirteenth hit is turned away, even though it matches the takes perfectly.
             EXPECT_EQ (teachTriggerHit (pad, state, hitAlong (0)).kind, TriggerTeachResult::full);
         }},
        {"a guard of 31 stays",
         []
         {
             TriggerPad pad;
             // One off the default of 30, so it counts as a chosen value, and the guess must not
             // overwrite it.
             pad.guardMs = 31.0f;
             TriggerTeachState state;
             for (int i = 0; i < 12; ++i)
                 teachTriggerHit (pad, state, hitAlong (0, 0.2f, 0.01f + 0.08f * (float) i));
             EXPECT_EQ (pad.guardMs, 31.0f);
         }},
        {"a kit's negative mean count starts the mean afresh",
         []
         {
             TriggerPad pad;
             // With a count of -1, counting the new take in would make the divisor 0, and the old
             // sevens would leak into the mean. The count has to restart at 0, so that the first
             // take replaces the mean outright.
             pad.tmplN = -1;
             pad.tmpl.fill (7.0f);
             TriggerTeachState state;
             EXPECT_EQ (teachTriggerHit (pad, state, hitAlong (2)).kind, TriggerTeachResult::accepted);
             EXPECT_EQ (pad.tmplN, 1);
             EXPECT_EQ (pad.tmpl[2], 1.0f) << "the one take is the whole mean";
             EXPECT_EQ (pad.tmpl[0], 0.0f);
         }},
        {"replacing take 3 keeps the count",
         []
         {
             TriggerPad pad;
             TriggerTeachState state;
             for (int i = 0; i < 12; ++i)
                 teachTriggerHit (pad, state, hitAlong (0));
             // replaceTake counts from 0 while the title counts from 1, so 2 is shown as take 3.
             // The hit on axis 3 matches none of the takes and the pad is full, yet a redo accepts
             // it. Afterwards the index returns to -1, so the next hit is not taken as another
             // redo.
             state.replaceTake = 2;
             const auto r = teachTriggerHit (pad, state, hitAlong (3));
             EXPECT_EQ (r.kind, TriggerTeachResult::replaced);
             EXPECT_EQ (r.title, "Take 3 redone");
             EXPECT_EQ (pad.takeCount, 12);
             EXPECT_EQ (pad.templates[2][3], 1.0f);
             EXPECT_EQ (state.replaceTake, -1);
             EXPECT_TRUE (r.disarm);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.run ();
    }
}

// The test plays the writer itself, one step at a time. An odd sequence number means that writing
// is under way, and an even one that differs from the last seen means a new record.
TEST (TriggerTeaching, ATornOrStaleRecordIsNotRead)
{
    VoiceEngine engine;
    // Starting from the current number makes an untouched engine count as nothing new.
    std::uint32_t last = engine.teachSequence.load ();
    TriggerHit hit;
    EXPECT_FALSE (readTeachHit (engine, last, hit)) << "nothing new";
    engine.teachSequence.fetch_add (1);
    EXPECT_FALSE (readTeachHit (engine, last, hit)) << "odd: being written";
    engine.teachRecord.onsetPeak = 0.4f;
    engine.teachRecord.deltas[0] = 0.25f;
    // This second step makes the number even again and so publishes the fields set above. They
    // have to be written before it.
    engine.teachSequence.fetch_add (1);
    ASSERT_TRUE (readTeachHit (engine, last, hit));
    EXPECT_EQ (hit.peak, 0.4f);
    EXPECT_EQ (hit.values[16], 0.25f) << "the changes follow the 16 means";
    EXPECT_FALSE (readTeachHit (engine, last, hit)) << "read once";
}

TEST (TriggerTeaching, DecisionReadoutsAndAdvice)
{
    VoiceEngine::TriggerDiagnosis d;
    // One record serves the whole table: its brightness 0.20 lies under the range 0.30 to 0.50 and
    // its tilt 0.05 under tiltLo 0.1, so switching the verdict alone is enough to bring out the
    // different advice.
    d.bestSimilarity = 0.61f, d.threshold = 0.7f, d.levelDb = -23.7f, d.padLevelDb = -10.0f, d.maxClarity = 0.42f;
    d.brightness = 0.2f, d.tilt = 0.05f, d.brightLo = 0.3f, d.brightHi = 0.5f, d.tiltLo = 0.1f;
    struct Case
    {
        int verdict;
        const char* advice;
    };
    // Verdicts 0 and 1 give no advice. 42, which stands for a number with no text of its own, gets
    // the same words as 10.
    const std::vector<Case> cases{
        {0, ""},
        {1, ""},
        {2, "Close to Kick but under its bar. If that WAS it, click a chip to reteach one take."},
        {4, "Too quiet for Kick: hit harder, or CLEAR and teach softer takes."},
        {6, "Came DARKER than Kick's takes (tone 0.20 vs 0.30-0.50). Brighten it - or add dark takes."},
        {8, "Thinner (less low-end body) than Kick's takes. If it was real, add it as a take."},
        {10, "Matched your Reject pad - silent on purpose."},
        {42, "Matched your Reject pad - silent on purpose."},
    };
    for (const auto& c : cases)
    {
        d.verdict = c.verdict;
        EXPECT_EQ (triggerDecisionAdvice (d, "Kick"), c.advice) << c.verdict;
    }
    // The level -23.7 prints as -23, cut and not rounded, and the floor shown is 20 dB under the
    // pad level of -10.
    d.verdict = 2;
    EXPECT_EQ (triggerDecisionReadout (d, "Kick"),
               "shape too far   score 0.61 / bar 0.70   -23 dB (floor -30)   clar 0.42   br 0.20 bal 0.05   Kick");
    // Same verdict, other advice: at 0.61 the score was 0.09 under the bar and counted as close,
    // while 0.50 is 0.20 under and does not.
    d.bestSimilarity = 0.5f;
    EXPECT_EQ (triggerDecisionAdvice (d, "Kick"), "Not close to anything taught.");

    // Decisions carry a second counter that the writer raises last. A record is readable when the
    // first is even and new and the second has caught up, here when both stand at 2.
    VoiceEngine engine;
    std::uint32_t seen = 0;
    VoiceEngine::TriggerDiagnosis out;
    EXPECT_FALSE (readTriggerDecision (engine, seen, out));
    engine.diagnosis.verdict = 7;
    engine.diagnosisSequence.fetch_add (1);
    EXPECT_FALSE (readTriggerDecision (engine, seen, out)) << "being written";
    engine.diagnosisSequence.fetch_add (1);
    EXPECT_FALSE (readTriggerDecision (engine, seen, out)) << "the second counter has not caught up";
    engine.diagnosisSequenceEnd.fetch_add (2);
    ASSERT_TRUE (readTriggerDecision (engine, seen, out));
    EXPECT_EQ (out.verdict, 7);
    EXPECT_FALSE (readTriggerDecision (engine, seen, out)) << "once";
}

namespace
{
/** A take whose template is a unit vector at an angle in the first plane: two takes' similarity
    is the cosine of their angles' difference. */
void setTake (TriggerPad& pad, int take, double angle)
{
    // The fill clears what an earlier call left, so the vector has length 1. takeCount can grow
    // here but not shrink, which is why the test below lowers it by hand.
    pad.templates[(size_t) take].fill (0.0f);
    pad.templates[(size_t) take][0] = (float) std::cos (angle);
    pad.templates[(size_t) take][1] = (float) std::sin (angle);
    pad.takeCount = std::max (pad.takeCount, take + 1);
}
} // namespace

TEST (TakeStripLook, TheOddTakeShowsAmberAndATakeLikeAnotherPadsIsConfusable)
{
    // Consistency: 0, 0.1 and 1.0 rad; the third is the odd one, the rest as alike as the pad gets.
    std::vector<TriggerPad> pads (2);
    // The nearest matches are cos (0.1) = 0.995 for the first two takes and cos (0.9) = 0.622 for
    // the third. Scaled between the pad's worst and best, they give 1, 1 and 0.
    setTake (pads[0], 0, 0.0);
    setTake (pads[0], 1, 0.1);
    setTake (pads[0], 2, 1.0);
    auto look = takeStripLook (pads, 0);
    EXPECT_FLOAT_EQ (look[0].consistency, 1.0f);
    EXPECT_FLOAT_EQ (look[1].consistency, 1.0f);
    EXPECT_FLOAT_EQ (look[2].consistency, 0.0f);
    EXPECT_FLOAT_EQ (look[3].consistency, 1.0f) << "no take there";
    pads[0].takeCount = 1;
    EXPECT_FLOAT_EQ (takeStripLook (pads, 0)[0].consistency, 1.0f) << "one take is all alike";
    // Each of two takes has the other as its nearest, so worst equals best and there is no range
    // to scale by. The result has to be 1.
    pads[0].takeCount = 2;
    setTake (pads[0], 1, 0.3);
    EXPECT_FLOAT_EQ (takeStripLook (pads, 0)[1].consistency, 1.0f) << "two takes are equally alike";

    // Confusion: the other pad's best match against the threshold max (nearest + 0.05, 0.65).
    struct Case
    {
        // Worked thresholds: a single take has no nearest, so 0.65 applies. Own similarity 0.60
        // gives 0.65 as well, and 0.90 gives 0.95, which parts 0.94 from 0.96. With 0.99 the
        // threshold is 1.04, which no similarity can reach.
        int ownTakes;
        double ownSimilarity, otherSimilarity;
        bool confusable;
    } cases[] = {
        {1, 0.0, 0.64, false},  {1, 0.0, 0.66, true},   {2, 0.60, 0.66, true}, {2, 0.60, 0.64, false},
        {2, 0.99, 0.64, false}, {2, 0.90, 0.94, false}, {2, 0.90, 0.96, true},
    };
    for (const auto& c : cases)
    {
        // acos turns a wanted similarity into an angle. For 0.90 and 0.96 the takes stand at 0.451
        // and -0.284 rad, so take 0 sees exactly those two values and take 1 sees the other pad at
        // 0.742.
        std::vector<TriggerPad> two (2);
        setTake (two[0], 0, 0.0);
        if (c.ownTakes > 1)
            setTake (two[0], 1, std::acos (c.ownSimilarity));
        // On the far side of take 0, so take 1 matches it less.
        setTake (two[1], 0, -std::acos (c.otherSimilarity));
        EXPECT_EQ (takeStripLook (two, 0)[0].confusable, c.confusable)
            << c.ownTakes << " takes at " << c.ownSimilarity << ", other " << c.otherSimilarity;
    }

    // A pad without takes is never matched, and no selected pad shows nothing.
    std::vector<TriggerPad> untaught (2);
    // Both pads hold the same template, a perfect match, so the takeCount of 0 set below is what
    // keeps the second pad from being compared.
    setTake (untaught[0], 0, 0.0);
    setTake (untaught[1], 0, 0.0);
    untaught[1].takeCount = 0;
    EXPECT_FALSE (takeStripLook (untaught, 0)[0].confusable);
    // -1 and 5 both lie outside the two pads and must be caught before they are used as an index.
    EXPECT_FALSE (takeStripLook (untaught, -1)[0].confusable);
    EXPECT_FALSE (takeStripLook (untaught, 5)[0].confusable);
}
