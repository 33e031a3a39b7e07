/*
 * Drives LaneLfoSession through its cycle of open, preview, then apply or cancel, on a note's
 * expression lanes and on CC lanes. A preview is written into the sequence itself, so the tests
 * snapshot the note or lane first and compare afterwards to show that the lane's own points
 * return. Undo steps are counted throughout: previews and cancels must add none, while apply, bake
 * and delete add one each. Expression runs lie on the note's 0 to 1 scale and CC runs in beats,
 * but the dialog sees both as a pitch curve.
 */
#include "tools/expression/LaneLfoSession.h"

#include "model/NoteSequenceEdit.h"
#include "tools/generators/CurveShapes.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Compares with exact equality, since restored points must be the very values that were saved, not
// close ones. Only t, v, hox and hiy are looked at, so a difference in another handle field goes
// unnoticed.
bool samePoints (const std::vector<AutomationPoint>& a, const std::vector<AutomationPoint>& b)
{
    if (a.size () != b.size ())
        return false;
    for (size_t i = 0; i < a.size (); ++i)
        if (a[i].t != b[i].t || a[i].v != b[i].v || a[i].hox != b[i].hox || a[i].hiy != b[i].hiy)
            return false;
    return true;
}

PitchPoint rendered (double t, double p, double hox = 0.0)
{
    PitchPoint point;
    point.t = t, point.p = p, point.hox = hox;
    return point;
}

// The pressure lane has six points at 0, 0.2, 0.4, 0.6, 0.8 and 1 with values 0.2 to 0.7, so index
// 1 holds 0.3 and index 5 is the last valid one. The session keeps working on seq, which therefore
// has to be declared before it.
struct LaneLfoFixture : ::testing::Test
{
    NoteSequence seq;
    LaneLfoSession session{seq};
    int id = 0;
    LfoDialogValues values;

    LaneLfoFixture ()
    {
        NoteData n;
        n.len = 4.0;
        id = seq.addNote (n);
        std::vector<AutomationPoint> lane;
        for (int i = 0; i < 6; ++i)
            lane.push_back ({i / 5.0, 0.2 + 0.1 * i});
        seq.setPressurePoints (id, lane);
        seq.setSlidePoints (id, {{0.0, 0.5}, {1.0, 0.5}});
        values.cycles = 3.0;
        values.depth = 2.0;
        values.shape = sineShapePoints (); // what the dialog starts with
    }

    // Returns a copy, so a result held in a test is a snapshot that later previews and undos don't
    // touch.
    NoteData note () const
    {
        NoteData n;
        seq.getNote (id, n);
        return n;
    }
    std::size_t undoSteps () { return NoteSequence::ScopedEdit (seq).getUndoStepCount (); }
    // An unknown id gives a default lane, so a wrong id shows up as empty point and LFO lists
    // rather than as a crash.
    CCAutomationLane lane (int laneId) const
    {
        for (const auto& l : seq.getCCLanesCopy ())
            if (l.id == laneId)
                return l;
        return {};
    }
    /** What the dialog would render over the open span. */
    PitchCurve render () const { return renderPitchLfo (session.dialogSpan (), session.baseFunction ()); }
};
} // namespace

TEST (LaneLfoScale, TheDialogSeesSixSemitonesEitherSideOfTheMiddle)
{
    EXPECT_EQ (laneValueToDialog (0.5), 0.0);
    // The lane's 0 to 1 range maps to -6 to 6 semitones: value = 0.5 + p / 12, clamped. So 7 would
    // give 1.083 and becomes 1, -7 becomes 0, and 3 gives 0.75. Time offsets such as hox are not
    // scaled by this.
    const auto back = dialogPointsToLane ({rendered (0.1, 7.0), rendered (0.2, -7.0), rendered (0.3, 3.0, 0.05)});
    EXPECT_EQ (back[0].v, 1.0);
    EXPECT_EQ (back[1].v, 0.0);
    EXPECT_EQ (back[2].v, 0.75);
    EXPECT_EQ (back[2].hox, 0.05);
    // A CC run from beat 2 to 6: dialog time 0.25 is beat 3, an x offset of 0.1 is 0.4 beat.
    const auto beats = dialogPointsToLane ({rendered (0.25, 0.0, 0.1)}, 2.0, 4.0);
    EXPECT_DOUBLE_EQ (beats[0].t, 3.0);
    EXPECT_DOUBLE_EQ (beats[0].hox, 0.4);
}

TEST_F (LaneLfoFixture, PreviewStandsInForTheRunAndCancelLeavesNoTrace)
{
    const auto before = note ();
    // A run needs its start before its end, an end index that exists (6 is one past the last of
    // six points) and a note that is in the sequence.
    EXPECT_FALSE (session.openExpression (id, 1, 3, 3));
    EXPECT_FALSE (session.openExpression (id, 1, 1, 6));
    EXPECT_FALSE (session.openExpression (id + 99, 1, 1, 4));
    ASSERT_TRUE (session.openExpression (id, 1, 1, 4));
    // The span starts from the lane value at the run's first index: 0.3 becomes (0.3 - 0.5) * 12 =
    // -2.4 semitones.
    EXPECT_NEAR (session.dialogSpan ().p0, laneValueToDialog (0.3), 1e-12);

    // Four rendered points take the place of the four points at indices 1 to 4, so the lane still
    // has six. Points 0 and 5 lie outside the run and must keep their values.
    session.preview ({rendered (0.2, 7.0), rendered (0.4, -7.0), rendered (0.6, 0.0), rendered (0.8, 1.2)});
    auto lane = note ().PressP;
    ASSERT_EQ (lane.size (), 6u);
    EXPECT_EQ (lane[0].v, before.PressP[0].v);
    EXPECT_EQ (lane[1].v, 1.0);
    EXPECT_EQ (lane[2].v, 0.0);
    EXPECT_EQ (lane[3].v, 0.5);
    EXPECT_EQ (lane[5].v, before.PressP[5].v);
    EXPECT_TRUE (session.endpointsValid);
    // The session remembers the last point it wrote, here 1.2 semitones or about 0.6 on the lane.
    EXPECT_EQ (session.lastPoint.v, lane[4].v);

    session.preview ({}); // fewer than two points: the straight run
    // Two points outside the run plus the two ends of the straight run.
    EXPECT_EQ (note ().PressP.size (), 2u + 2u);

    session.cancel ();
    EXPECT_TRUE (samePoints (note ().PressP, before.PressP));
    EXPECT_TRUE (note ().ExprLFO.empty ());
    EXPECT_EQ (undoSteps (), 0u);
}

TEST_F (LaneLfoFixture, ApplyIsOneUndoStepAndReplacesOnlyOverlapsOfItsLane)
{
    // Both LFOs overlap the run from 0.2 to 0.8, but only the one of the same lane may go. The
    // lane number given to openExpression is one above the stored type: lane 1 is type 0 and lane
    // 2 is type 1.
    ExpressionLfo other, sameLane;
    other.type = 1, other.t0 = 0.3, other.t1 = 0.5;
    sameLane.type = 0, sameLane.t0 = 0.5, sameLane.t1 = 0.9;
    seq.addExpressionLfo (id, other);
    seq.addExpressionLfo (id, sameLane);
    const auto before = note ();

    ASSERT_TRUE (session.openExpression (id, 1, 1, 4));
    session.preview (render ());
    session.apply (values);
    EXPECT_FALSE (session.isOpen ());
    // Adding the note and the two LFOs in the setup records no undo step, so this single one
    // belongs to apply.
    EXPECT_EQ (undoSteps (), 1u);
    const auto after = note ();
    EXPECT_TRUE (samePoints (after.PressP, before.PressP)) << "the lane's own points are never changed";
    ASSERT_EQ (after.ExprLFO.size (), 2u);
    EXPECT_EQ (after.ExprLFO[0].type, 1) << "another lane's LFO stays";
    // The replaced LFO was also at index 1; the new one is told apart by its anchor indices and by
    // the cycles taken from the dialog values.
    const auto& lfo = after.ExprLFO[1];
    EXPECT_EQ (lfo.type, 0);
    EXPECT_EQ (lfo.ai0, 1);
    EXPECT_EQ (lfo.ai1, 4);
    EXPECT_EQ (lfo.cy, 3.0);
    ASSERT_FALSE (lfo.EAP.empty ());
    for (const auto& p : lfo.EAP)
        EXPECT_TRUE (p.v >= 0.0 && p.v <= 1.0 && p.t >= lfo.t0 - 1e-9 && p.t <= lfo.t1 + 1e-9);

    // One undo has to take back both halves of apply: the new LFO goes and the overlapped one
    // returns.
    seq.undo ();
    EXPECT_TRUE (samePoints (note ().PressP, before.PressP));
    EXPECT_EQ (note ().ExprLFO.size (), 2u);
    EXPECT_EQ (note ().ExprLFO[1].t0, 0.5) << "the replaced LFO is back";
}

TEST_F (LaneLfoFixture, ANewEditCancelsTheOpenOneFirst)
{
    const auto before = note ();
    ASSERT_TRUE (session.openExpression (id, 1, 1, 4));
    session.preview ({rendered (0.2, 7.0), rendered (0.8, 7.0)});
    // Opening the slide lane while the pressure preview is still in the note has to restore the
    // pressure points first, otherwise they would be lost once the session saves the new lane's
    // originals.
    ASSERT_TRUE (session.openExpression (id, 2, 0, 1));
    EXPECT_TRUE (samePoints (note ().PressP, before.PressP)) << "the first preview does not stay behind";
    session.cancel ();
    EXPECT_EQ (undoSteps (), 0u);
}

TEST_F (LaneLfoFixture, EditCancelPutsTheLfoBackAtTheEndAndUndoAfterApplyRestoresIt)
{
    ASSERT_TRUE (session.openExpression (id, 1, 1, 3));
    session.preview (render ());
    session.apply (values);
    // A slide LFO after the pressure one gives the list an order, so that the move to the end on
    // cancel can be seen.
    ExpressionLfo slide;
    slide.type = 1;
    seq.addExpressionLfo (id, slide);
    const auto before = note ();
    const auto steps = undoSteps ();
    ASSERT_EQ (before.ExprLFO.size (), 2u);

    // Editing reopens the run from the anchor indices stored in the LFO, 1 and 3, and takes the
    // LFO out of the note's list until apply or cancel.
    const auto loaded = session.editExpressionLfo (id, 0);
    ASSERT_TRUE (loaded.has_value ());
    EXPECT_EQ (loaded->cy, 3.0);
    EXPECT_EQ (session.i0, 1);
    EXPECT_EQ (session.i1, 3);
    EXPECT_EQ (note ().ExprLFO.size (), 1u) << "off the note while the dialog shows it";
    session.preview (render ());
    session.cancel ();
    ASSERT_EQ (note ().ExprLFO.size (), 2u);
    EXPECT_EQ (note ().ExprLFO[0].type, 1);
    EXPECT_EQ (note ().ExprLFO[1].type, 0) << "back, at the end of the list";
    EXPECT_TRUE (samePoints (note ().ExprLFO[1].EAP, before.ExprLFO[0].EAP));
    EXPECT_EQ (undoSteps (), steps);

    // Index 1, because the cancel above moved the LFO behind the slide one. There is no preview
    // before this apply, so apply must not depend on one.
    ASSERT_TRUE (session.editExpressionLfo (id, 1).has_value ());
    values.cycles = 5.0;
    session.apply (values);
    EXPECT_EQ (undoSteps (), steps + 1);
    EXPECT_EQ (note ().ExprLFO.back ().cy, 5.0);
    // The LFO was already off the note when apply recorded its step, yet the undo state must
    // contain it with its earlier 3 cycles.
    seq.undo ();
    ASSERT_EQ (note ().ExprLFO.size (), 2u) << "undo gives the LFO as it was before the edit";
    EXPECT_EQ (note ().ExprLFO[1].cy, 3.0);
}

TEST_F (LaneLfoFixture, BakeAndDeleteAreOneStepEach)
{
    ExpressionLfo lfo;
    lfo.type = 0, lfo.t0 = 0.4, lfo.t1 = 0.6;
    lfo.EAP = {{0.45, 0.9}, {0.55, 0.1}};
    seq.addExpressionLfo (id, lfo);
    auto press = note ().PressP;
    // Two points just before the span start at 0.4 probe the margin of the bake: the one 0.0002
    // away stays, the one 0.00005 away is removed with the span. They are appended out of time
    // order, and the lane must still end up sorted.
    press.push_back ({0.4 - 0.0002, 0.33});
    press.push_back ({0.4 - 0.00005, 0.44});
    seq.setPressurePoints (id, press);

    bakeExpressionLfo (seq, id, 0);
    EXPECT_EQ (undoSteps (), 1u);
    const auto baked = note ();
    EXPECT_TRUE (baked.ExprLFO.empty ());
    EXPECT_TRUE (std::is_sorted (baked.PressP.begin (), baked.PressP.end (),
                                 [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; }));
    auto has = [&] (double t)
    {
        return std::any_of (baked.PressP.begin (), baked.PressP.end (),
                            [t] (const AutomationPoint& p) { return std::abs (p.t - t) < 1e-12; });
    };
    EXPECT_TRUE (has (0.4 - 0.0002));
    EXPECT_FALSE (has (0.4 - 0.00005));
    EXPECT_FALSE (has (0.4)) << "the lane's points under the span go";
    EXPECT_TRUE (has (0.45) && has (0.55));

    // An LFO without rendered points has nothing to put in the lane. Baking it removes the LFO,
    // leaves the lane's points alone and still takes an undo step.
    ExpressionLfo empty;
    seq.addExpressionLfo (id, empty);
    const auto lane = note ().PressP;
    bakeExpressionLfo (seq, id, 0);
    EXPECT_EQ (undoSteps (), 2u);
    EXPECT_TRUE (note ().ExprLFO.empty ());
    EXPECT_TRUE (samePoints (note ().PressP, lane));

    deleteExpressionLfoWithUndo (seq, id, 7);
    EXPECT_EQ (undoSteps (), 3u) << "Delete records its step even for an index out of range";
}

TEST_F (LaneLfoFixture, CcRunsWorkInBeatsAndKeepTheOrderWritten)
{
    const int laneId = seq.addCCLane (74, "Cutoff", -1);
    {
        NoteSequence::ScopedEdit edit (seq);
        // The lane is edited in place, so republishCCLanes follows inside the same ScopedEdit
        // before the session or lane () reads it. The first two points are 0.0099 beat apart, just
        // under the shortest run allowed.
        edit.editCCLane (laneId)->CCP = {{0.0, 0.1}, {0.0099, 0.2}, {2.0, 0.25}, {6.0, 0.75}, {8.0, 0.5}};
        edit.republishCCLanes ();
    }
    EXPECT_FALSE (session.openCc (laneId, 0, 1)) << "shorter than a hundredth of a beat";
    {
        NoteSequence::ScopedEdit edit (seq);
        // Exactly 0.01 beat is accepted, so the limit is inclusive.
        edit.editCCLane (laneId)->CCP[1].t = 0.01;
        edit.republishCCLanes ();
    }
    EXPECT_TRUE (session.openCc (laneId, 0, 1));
    session.cancel ();

    const auto before = lane (laneId);
    ASSERT_TRUE (session.openCc (laneId, 2, 3));
    // The base curve takes dialog time, where 0 to 1 covers beats 2 to 6. Outside that it holds
    // the end values 0.25 and 0.75, which are -3 and 3 semitones.
    const auto base = session.baseFunction ();
    EXPECT_NEAR (base (-0.5), laneValueToDialog (0.25), 1e-12) << "the base curve clamps to the run";
    EXPECT_NEAR (base (1.5), laneValueToDialog (0.75), 1e-12);
    EXPECT_EQ (session.dialogSpan ().t0, 0.0);
    EXPECT_EQ (session.dialogSpan ().t1, 1.0);

    // A rendering that runs backwards in time lands as it came, not sorted again.
    session.preview ({rendered (0.5, 0.0), rendered (0.25, 0.0, 0.1)});
    const auto shown = lane (laneId).CCP;
    ASSERT_EQ (shown.size (), 5u);
    // Dialog time 0.5 is beat 2 + 0.5 * 4 = 4 and 0.25 is beat 3, so the later beat comes first
    // here. The x offset of 0.1 is stretched by the same 4 beats.
    EXPECT_EQ (shown[2].t, 4.0);
    EXPECT_EQ (shown[3].t, 3.0);
    EXPECT_NEAR (shown[3].hox, 0.4, 1e-12);
    EXPECT_EQ (shown[4].t, 8.0);

    session.apply (values);
    auto after = lane (laneId);
    // Apply puts the lane's own points back in place of the preview and stores the rendering in
    // the LFO, with its span in beats.
    EXPECT_TRUE (samePoints (after.CCP, before.CCP));
    ASSERT_EQ (after.CCLFO.size (), 1u);
    EXPECT_EQ (after.CCLFO[0].t0, 2.0);
    EXPECT_EQ (after.CCLFO[0].t1, 6.0);
    ASSERT_FALSE (after.CCLFO[0].CGP.empty ());
    EXPECT_NEAR (after.CCLFO[0].CGP.front ().t, 2.0, 1e-9);

    // A second LFO over the same span joins the first.
    ASSERT_TRUE (session.openCc (laneId, 2, 3));
    session.apply (values);
    EXPECT_EQ (lane (laneId).CCLFO.size (), 2u);
    EXPECT_EQ (undoSteps (), 2u);

    // Edit then Cancel: the lane as it was, the LFO at the end of the lane's list.
    {
        NoteSequence::ScopedEdit edit (seq);
        // A distinct value marks the first LFO, so its place can be followed once cancel reorders
        // the list.
        edit.editCCLane (laneId)->CCLFO[0].cy = 9.0;
        edit.republishCCLanes ();
    }
    const auto withBoth = lane (laneId);
    ASSERT_TRUE (session.editCcLfo (laneId, 0).has_value ());
    EXPECT_EQ (lane (laneId).CCLFO.size (), 1u);
    session.cancel ();
    ASSERT_EQ (lane (laneId).CCLFO.size (), 2u);
    EXPECT_EQ (lane (laneId).CCLFO[0].cy, withBoth.CCLFO[1].cy);
    EXPECT_EQ (lane (laneId).CCLFO[1].cy, 9.0);
    EXPECT_TRUE (samePoints (lane (laneId).CCLFO[1].CGP, withBoth.CCLFO[0].CGP));
    EXPECT_TRUE (samePoints (lane (laneId).CCP, withBoth.CCP));
    EXPECT_EQ (undoSteps (), 2u);

    // The list was reordered by cancel, so index 0 is now the second LFO. Its points are copied
    // before the bake removes it.
    const auto baked = lane (laneId).CCLFO[0];
    bakeCCLaneLfo (seq, laneId, 0);
    after = lane (laneId);
    EXPECT_EQ (after.CCLFO.size (), 1u);
    // The lane points at beats 2 and 6 sit on the ends of the span and are replaced too, leaving
    // those at 0, 0.01 and 8 around the LFO's points.
    std::vector<AutomationPoint> expected{before.CCP[0], before.CCP[1]};
    expected.insert (expected.end (), baked.CGP.begin (), baked.CGP.end ());
    expected.push_back (before.CCP[4]);
    EXPECT_TRUE (samePoints (after.CCP, expected)) << "before the span, the LFO's points, after it";
    deleteCcLaneLfo (seq, laneId + 50, 0);
    // Two applies, one bake and this delete make four; the direct edits and the cancel added
    // nothing.
    EXPECT_EQ (undoSteps (), 4u) << "Delete records its step even for a lane that is not there";
}
