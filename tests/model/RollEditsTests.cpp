/*
 * Checks the edits that NoteSequence makes to stored notes and controller lanes, and one split
 * made directly on an ExpressionLfo. The NoteSequence tests build a note or lane, store it, apply
 * an edit by id and then read a copy back, so what they compare is the stored result and not the
 * local object. Point times inside a note are shares of its length from 0 to 1, while note starts,
 * note lengths and controller points are in beats. Several tests also compare getVersion before
 * and after a call, because an edit that changes nothing is mostly expected to publish nothing.
 * LFO anchors are indices into a point list, so edits that reorder or insert points have to
 * renumber them.
 */
#include "model/NoteSequence.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
AutomationPoint lanePoint (double t, double v)
{
    AutomationPoint p;
    p.t = t, p.v = v;
    return p;
}

// The two handles are mirrored: handleX 0.1 gives hix -0.1 and hox 0.1. Left at 0, the point has
// no horizontal handle offset on either side.
PitchPoint pitchPoint (double t, double p, double handleX = 0.0)
{
    PitchPoint point;
    point.t = t, point.p = p, point.hix = -handleX, point.hox = handleX;
    return point;
}

// A missing id is recorded as a failure but does not stop the test, so the caller goes on with the
// note as it stands after the failed lookup.
NoteData noteById (const NoteSequence& s, int id)
{
    NoteData n;
    EXPECT_TRUE (s.getNote (id, n));
    return n;
}
} // namespace

// The bend limits the key as well as the note itself. The curve reaches 5 semitones up and 3 down,
// so the key must stay within 0 + 3 and 127 - 5: a move to 126 lands on 122, and a move to 1 lands
// on 3. A start below zero becomes 0.
TEST (RollEdits, MoveKeepsTheBentCurveInsideTheKeysAndTheStartAtZeroOrLater)
{
    struct Case
    {
        int to;
        double start;
        int expectedKey;
        // NaN compares false with everything, so a plain "less than zero" test would let it
        // through. The last row requires it to end up as 0.
        double expectedStart;
    } cases[] = {{126, 1.0, 122, 1.0}, {1, 2.0, 3, 2.0}, {60, -2.0, 60, 0.0}, {60, std::nan (""), 60, 0.0}};
    for (const auto& c : cases)
    {
        NoteSequence s;
        const int id = s.addNote (noteOf (60, 4.0, 1.0).withPitch ({pitchPoint (0.0, 5.0), pitchPoint (1.0, -3.0)}));
        s.moveNote (id, c.to, c.start);
        const auto n = noteById (s, id);
        EXPECT_EQ (n.nn, c.expectedKey) << "to " << c.to;
        EXPECT_EQ (n.start, c.expectedStart) << "to " << c.to;
    }
}

// A length change keeps a pitch point at its beat by scaling its share with old length / new
// length. From 2 beats to 1 the factor is 2: 0.25 becomes 0.5, while 0.75 would become 1.5 and is
// held at 1.0.
TEST (RollEdits, LengthKeepsPointsAtTheirBeatsAndLanesPinned)
{
    NoteSequence s;
    auto source = noteOf (60, 0.0, 2.0).withPitch ({pitchPoint (0.25, 1.0, 0.1), pitchPoint (0.75, 2.0, 0.1)});
    // Marks pressure as the one edited lane. Its curve then survives the length change, while
    // slide comes back as a flat pair of points at 0.5.
    source.withPressure ({lanePoint (0.0, 0.2), lanePoint (0.5, 0.9), lanePoint (1.0, 0.4)})
        .withEditedCurves (true, false, false);
    const int id = s.addNote (source);
    s.setNoteLength (id, 1.0);
    auto n = noteById (s, id);
    ASSERT_EQ (n.PP.size (), 2u);
    EXPECT_DOUBLE_EQ (n.PP[0].t, 0.5);
    EXPECT_DOUBLE_EQ (n.PP[1].t, 1.0) << "past the new end the point gathers at the end";
    EXPECT_DOUBLE_EQ (n.PP[0].hox, 0.2) << "handle x offsets double with the halved length";
    ASSERT_EQ (n.PressP.size (), 3u);
    // The middle pressure point lay at beat 1 of 2, which is now the end of the note, so it shares
    // time 1.0 with the pinned end point. Both stay in the list; points that meet are not merged.
    EXPECT_DOUBLE_EQ (n.PressP[1].t, 1.0);
    EXPECT_DOUBLE_EQ (n.PressP[2].t, 1.0) << "the end point stays pinned";
    EXPECT_EQ (n.SlideP.size (), 2u) << "an unedited lane is flat again";
    EXPECT_DOUBLE_EQ (n.SlideP[0].v, 0.5);

    // The shortest length is 1/64 beat, so 0.001 is raised to 0.015625.
    s.setNoteLength (id, 0.001);
    EXPECT_DOUBLE_EQ (noteById (s, id).len, 1.0 / 64.0);

    // A length of 0.00005 is too small to be a useful divisor or ratio. Scaling by 0.00005 / 2
    // would squeeze the point from 0.5 to 0.0000125, right at the start of the note.
    const int tiny = s.addNote (noteOf (60, 0.0, 0.00005).withPitch ({pitchPoint (0.5, 1.0)}));
    s.setNoteLength (tiny, 2.0);
    EXPECT_DOUBLE_EQ (noteById (s, tiny).PP[0].t, 0.5) << "a note with no length changes only its length";
}

// Rebasing moves whole semitones from the curve into the key, so the sounding pitch stays the
// same. The plain form returns false when it cannot do this in full; the clamped form moves as
// much as the key range allows.
TEST (RollEdits, RebaseFoldsWholeSemitonesPlainOrClamped)
{
    NoteSequence s;
    const int high = s.addNote (noteOf (120, 0.0, 1.0).withPitch ({pitchPoint (0.0, 12.4)}));
    EXPECT_FALSE (s.rebaseNoteOnFirstPoint (high)) << "132 is past the keys";
    s.rebaseNoteOnFirstPointClamped (high);
    auto n = noteById (s, high);
    // Of the 12 whole semitones only 7 fit between 120 and 127, so the curve keeps 12.4 - 7 = 5.4.
    EXPECT_EQ (n.nn, 127);
    EXPECT_NEAR (n.PP[0].p, 5.4, 1e-9);

    const int late = s.addNote (noteOf (60, 0.0, 1.0).withPitch ({pitchPoint (0.3, 5.0)}));
    EXPECT_FALSE (s.rebaseNoteOnFirstPoint (late)) << "the curve starts from 0 before its first point";

    const int plain = s.addNote (noteOf (60, 0.0, 1.0).withPitch ({pitchPoint (0.0, 2.2), pitchPoint (1.0, 3.0)}));
    EXPECT_TRUE (s.rebaseNoteOnFirstPoint (plain));
    n = noteById (s, plain);
    // 2.2 rounds to 2, which the key takes over (60 + 2). The same 2 comes off every point of this
    // curve, so the last one goes from 3.0 to 1.0.
    EXPECT_EQ (n.nn, 62);
    EXPECT_NEAR (n.PP[1].p, 1.0, 1e-9);
}

// Two different rules for an unknown id: removeNote still raises the version, while
// setNoteFineTune leaves it alone. Code that waits for a new version after a removal can rely on
// the first.
TEST (RollEdits, RemoveAlwaysPublishesAndFineTuneIsClamped)
{
    NoteSequence s;
    const int id = s.addNote (noteOf (60, 0.0, 1.0));
    const auto v = s.getVersion ();
    s.removeNote (12345);
    EXPECT_GT (s.getVersion (), v);
    s.setNoteFineTune (id, 0.9);
    // Fine tune goes up to half a semitone, so 0.9 is stored as 0.5.
    EXPECT_DOUBLE_EQ (noteById (s, id).mp, 0.5);
    const auto before = s.getVersion ();
    s.setNoteFineTune (999, 0.1);
    EXPECT_EQ (s.getVersion (), before) << "an unknown id publishes nothing";
}

TEST (RollEdits, ExpressionCopyKeepsOrStretchesTheCurves)
{
    NoteSequence s;
    auto source = noteOf (60, 0.0, 2.0).withPressure ({lanePoint (0.0, 0.0), lanePoint (1.0, 1.0)});
    source.withEditedCurves (true, false, false).withPitch ({pitchPoint (0.0, 1.0)});
    // Keeps the two-beat note as it was before the edit. The stored note is about to be shortened,
    // and the copy below needs the full curves to cut from.
    NoteData original = source;
    const int id = s.addNote (original);
    original.id = id;

    // Keep: the note shrinks to its second beat; the ramp keeps its beats.
    s.setNoteSpan (id, 1.0, 1.0);
    // With false the source curve is cut at the target's span and not squeezed into it. The target
    // covers beats 1 to 2 of a ramp that rises from 0 to 1 over beats 0 to 2, so it starts at 0.5
    // and ends at 1.0.
    s.copyExpressionFrom (id, original, false);
    auto n = noteById (s, id);
    ASSERT_GE (n.PressP.size (), 2u);
    EXPECT_NEAR (n.PressP.front ().t, 0.0, 1e-9);
    EXPECT_NEAR (n.PressP.front ().v, 0.5, 1e-6);
    EXPECT_NEAR (n.PressP.back ().v, 1.0, 1e-6);

    // Keep leaves an unedited lane as the target has it; stretch copies everything.
    ChopSettings chop;
    chop.slices = 7;
    NoteData chopped = noteOf (60, 0.0, 1.0).withChop (chop);
    const int other = s.addNote (noteOf (62, 0.0, 2.0));
    // The chop follows the same flag as the curves: false leaves the target without one, true
    // brings it over with its 7 slices.
    s.copyExpressionFrom (other, chopped, false);
    EXPECT_FALSE (noteById (s, other).hasChop);
    s.copyExpressionFrom (other, chopped, true);
    EXPECT_TRUE (noteById (s, other).hasChop);
    EXPECT_EQ (noteById (s, other).Chop.slices, 7);

    // An expression LFO wholly cut away disappears; one crossing the new start loses its anchors.
    ExpressionLfo early, crossing;
    // In the two-beat source this one ends at beat 0.6, before the new start at beat 1, so nothing
    // of it is left.
    early.t0 = 0.0, early.t1 = 0.3;
    // Runs from beat 0.5 to beat 1.8. Measured from the new start at beat 1 with a length of 1,
    // what remains is 0 to 0.8.
    crossing.t0 = 0.25, crossing.t1 = 0.9, crossing.ai0 = 0, crossing.ai1 = 1;
    NoteData lfos = noteOf (60, 0.0, 2.0).withExpressionLfo (early).withExpressionLfo (crossing);
    const int third = s.addNote (lfos);
    s.setNoteSpan (third, 1.0, 1.0);
    s.copyExpressionFrom (third, lfos, false);
    n = noteById (s, third);
    ASSERT_EQ (n.ExprLFO.size (), 1u);
    EXPECT_NEAR (n.ExprLFO[0].t0, 0.0, 1e-9);
    EXPECT_NEAR (n.ExprLFO[0].t1, 0.8, 1e-9);
    // The LFO now starts at the cut and no longer at the point it was anchored on, so the start
    // anchor becomes -1, which stands for no point.
    EXPECT_EQ (n.ExprLFO[0].ai0, -1);

    // Cut at both ends, the LFO keeps the cycles of the middle it still covers.
    ExpressionLfo whole;
    // Eight cycles over 4 beats are 2 per beat. The target covers beats 1 to 3, so 2 beats are
    // left and 4 cycles with them; keeping all 8 would double the rate.
    whole.t0 = 0.0, whole.t1 = 1.0, whole.cy = 8.0;
    NoteData wide = noteOf (60, 0.0, 4.0).withExpressionLfo (whole);
    const int fourth = s.addNote (wide);
    s.setNoteSpan (fourth, 1.0, 2.0);
    s.copyExpressionFrom (fourth, wide, false);
    n = noteById (s, fourth);
    ASSERT_EQ (n.ExprLFO.size (), 1u);
    EXPECT_NEAR (n.ExprLFO[0].t0, 0.0, 1e-9);
    EXPECT_NEAR (n.ExprLFO[0].t1, 1.0, 1e-9);
    EXPECT_NEAR (n.ExprLFO[0].cy, 4.0, 1e-9) << "half the span, half the cycles";
}

// movePitchPointClamped holds a single point between its neighbours, so its index stays valid
// during a drag. movePitchPoints takes several points at once and lets those pass each other,
// which means sorting the list again and renumbering the LFO anchors.
TEST (RollEdits, OnePointStaysBetweenItsNeighboursAndSeveralMayPassEachOther)
{
    NoteSequence s;
    const int one = s.addNote (
        noteOf (60, 0.0, 1.0)
            .withPitch ({pitchPoint (0.0, 0.0), pitchPoint (0.25, 0.0), pitchPoint (0.5, 0.0), pitchPoint (1.0, 0.0)}));
    s.movePitchPointClamped (one, 1, 0.9, 2.0);
    // The neighbour is at 0.5 and a gap of 0.001 is kept, so a drag to 0.9 stops at 0.499. The
    // pitch is not limited by this and takes the full 2.0.
    EXPECT_NEAR (noteById (s, one).PP[1].t, 0.499, 1e-12);
    EXPECT_EQ (noteById (s, one).PP[1].p, 2.0);
    // The first point has no left neighbour; the start of the note is its limit.
    s.movePitchPointClamped (one, 0, -1.0, 1.0);
    EXPECT_EQ (noteById (s, one).PP[0].t, 0.0);

    NoteData five = noteOf (60, 0.0, 1.0)
                        .withPitch ({pitchPoint (0.0, 0.0), pitchPoint (0.2, 1.0), pitchPoint (0.4, 2.0),
                                     pitchPoint (0.6, 3.0), pitchPoint (1.0, 4.0)});
    PitchLfo lfo;
    // The LFO spans points 3 and 4. Point 3 is the one that gets moved back, so the start anchor
    // has to follow it to a new index.
    lfo.ai0 = 3, lfo.ai1 = 4;
    five.LFO.push_back (lfo);
    const int id = s.addNote (five);
    const auto version = s.getVersion ();
    // Point 2 goes past point 3, which moves back; the stray index is ignored.
    s.movePitchPoints (id, {{2.5, 0.8, 2}, {3.5, 0.3, 3}, {9.0, 0.5, 7}});
    // Each entry above is pitch, time, index. The whole list raises the version by one, so a
    // reader does not see a state in which some of the points have moved and others have not.
    EXPECT_EQ (s.getVersion (), version + 1) << "one publication";
    auto n = noteById (s, id);
    ASSERT_EQ (n.PP.size (), 5u);
    EXPECT_NEAR (n.PP[2].t, 0.3, 1e-12);
    EXPECT_EQ (n.PP[2].p, 3.5);
    EXPECT_NEAR (n.PP[3].t, 0.8, 1e-12);
    EXPECT_EQ (n.PP[3].p, 2.5);
    EXPECT_EQ (n.LFO[0].ai0, 2) << "the anchor follows the point it was on";
    EXPECT_EQ (n.LFO[0].ai1, 4);

    // A moved point never passes an unmoved neighbour.
    s.movePitchPoints (id, {{0.0, 1.5, 3}});
    // The end point at 1.0 was not in the list, so the requested 1.5 stops 0.001 before it.
    EXPECT_NEAR (noteById (s, id).PP[3].t, 0.999, 1e-12);
    // Point 1 dragged before point 0 (unmoved) stops 0.001 after it.
    s.movePitchPoints (id, {{0.0, -0.5, 1}});
    EXPECT_NEAR (noteById (s, id).PP[1].t, 0.001, 1e-12);
}

TEST (RollEdits, DesignSettersClampTheWidthRangeKeepAClearedPointColourAndIgnoreMissingIds)
{
    NoteSequence s;
    const int id = s.addNote (noteOf (60, 0.0, 1.0));
    s.setNoteExpressionColour (id, 4, 2);
    // Replaces the preset gradient 2 chosen on the line before. The colour index 4 is a separate
    // value and stays.
    s.setNoteDesignVector (id, {{0.0f, 0xff000000u}, {1.0f, 0xffffffffu}});
    auto n = noteById (s, id);
    EXPECT_EQ (n.exprCol, 4);
    EXPECT_EQ (n.exprGrad, -1) << "own stops replace the preset";
    EXPECT_EQ (n.ExprGS.size (), 2u);

    // The width range runs from 0 to 2: 5 is stored as 2 and, further down, -1 as 0. The source,
    // controller number and invert flag pass through unchanged.
    s.setNoteExpressionWidth (id, 7, 3, 5, true);
    EXPECT_EQ (noteById (s, id).wRng, 2);
    s.setNoteExpressionWidth (id, 7, 3, -1, true);
    n = noteById (s, id);
    EXPECT_EQ (n.wRng, 0);
    EXPECT_EQ (n.wSrc, 7);
    EXPECT_EQ (n.wCC, 3);
    EXPECT_TRUE (n.wInv);

    s.setNotePointColour (id, 0xffef4444u);
    // Clearing turns off hasPointColour and leaves ptCol in place, so readers must check the flag
    // before they use the colour.
    s.clearNotePointColour (id);
    n = noteById (s, id);
    EXPECT_FALSE (n.hasPointColour);
    EXPECT_EQ (n.ptCol, 0xffef4444u) << "kept for a later Custom";

    // Taken once before all seven calls, so a single setter that published for a missing note
    // would fail the check at the end.
    const auto version = s.getVersion ();
    s.setNoteExpressionColour (id + 99, 1, 0);
    s.setNoteDesignVector (id + 99, {});
    s.setNoteExpressionCcLane (id + 99, 1);
    s.setNoteExpressionWidth (id + 99, 1, -1, 0, false);
    s.setNoteThickness (id + 99, 2.0f);
    s.setNotePointColour (id + 99, 0xff000000u);
    s.clearNotePointColour (id + 99);
    EXPECT_EQ (s.getVersion (), version) << "an id no note has publishes nothing";
}

TEST (RollEdits, TrimmingANoteByItsEndPointKeepsTheChopSlicesWhereTheyLieInTheChopRange)
{
    // Slice boundaries are shares of the chop range, not of the note: the trim that remaps the
    // note's times leaves them alone, so the chop still plays its slices.
    NoteSequence s;
    NoteData n = noteOf (60, 0.0, 2.0);
    n.PP = {pitchPoint (0.0, 0.0), pitchPoint (0.5, 1.0), pitchPoint (1.0, 0.0)};
    n.hasChop = true;
    // The chop covers the first half of the note. Its boundaries 0, 0.5 and 1 divide that half, so
    // the middle one lies at a quarter of the note.
    n.Chop.rs = 0.0, n.Chop.re = 0.5;
    n.Chop.CSlice = {0.0, 0.5, 1.0};
    const int id = s.addNote (n);
    // The last remaining point is at 0.5 of 2 beats, which gives the new length of 1 beat. Note
    // times are scaled by 2 here; the same scaling would turn the boundary 0.5 into 1.0 and leave
    // the second slice with no width.
    s.deletePitchPoint (id, 2); // the end point: the note ends at its new last point
    const auto trimmed = noteById (s, id);
    ASSERT_NEAR (trimmed.len, 1.0, 1e-9);
    ASSERT_TRUE (trimmed.hasChop);
    ASSERT_EQ (trimmed.Chop.CSlice.size (), 3u);
    EXPECT_DOUBLE_EQ (trimmed.Chop.CSlice[1], 0.5) << "the middle boundary of the chop range moved";
}

// The range includes both ends, so the points at 1, 2 and 3 are copied and the one at 4 is not.
// The copies go to indices 4 to 6 even though their times are earlier than 4, so the lane is out
// of time order until a later edit sorts it. Existing indices stay valid because of this.
TEST (RollEdits, DuplicatedCcPointsAreAppendedAtTheEndOfTheLane)
{
    NoteSequence s;
    const int lane = s.addCCLane (1, "Mod", 0);
    for (double t : {1.0, 2.0, 3.0, 4.0})
        s.addCCPoint (lane, t, 0.5);
    const auto copies = s.duplicateCCPointsInRange (lane, {{1.0, 3.0}});
    ASSERT_EQ (copies.size (), 3u);
    const auto points = s.getCCLanesCopy ().front ().CCP;
    ASSERT_EQ (points.size (), 7u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (copies[(size_t) k].first, 4 + k) << "copy " << k << " is not at the end of the list";
        // A small growing offset keeps each copy just after its original and apart from it: the
        // copies lie at 1 + 1e-7, 2 + 2e-7 and 3 + 3e-7.
        EXPECT_NEAR (points[(size_t) (4 + k)].t, 1.0 + k + (k + 1) * 1e-7, 1e-12);
    }
    EXPECT_DOUBLE_EQ (points[3].t, 4.0) << "the originals keep their places";
}

// The drag that carries the copies puts the lane back in time order; an LFO anchored on a point
// after the copies stays on that point.
TEST (RollEdits, CarriedCcCopiesSortInWithoutMovingTheLanesLfoAnchors)
{
    NoteSequence s;
    const int lane = s.addCCLane (1, "Mod", 0);
    for (double t : {1.0, 2.0, 3.0, 5.0, 6.0})
        s.addCCPoint (lane, t, 0.5);
    auto lanes = s.getCCLanesCopy ();
    LaneLfo lfo;
    // Anchored on the points at beats 5 and 6, which have indices 3 and 4 for now.
    lfo.t0 = 5.0, lfo.t1 = 6.0, lfo.ai0 = 3, lfo.ai1 = 4;
    lanes.front ().CCLFO = {lfo};
    // getCCLanesCopy returned a copy, so the LFO is part of the sequence only after this call.
    s.setCCLanes (lanes);
    const auto copies = s.duplicateCCPointsInRange (lane, {{1.0, 3.0}});
    ASSERT_EQ (copies.size (), 3u);
    std::vector<std::pair<int, double>> carried;
    for (const auto& [index, time] : copies)
        carried.emplace_back (index, time);
    // The copies land near 1.5, 2.5 and 3.5, all before beat 5. Sorting them in pushes the two
    // anchored points from indices 3 and 4 to 6 and 7.
    s.shiftCcPoints (lane, carried, 0.0, 0.5);
    const auto after = s.getCCLanesCopy ().front ();
    ASSERT_EQ (after.CCP.size (), 8u);
    for (size_t i = 1; i < after.CCP.size (); ++i)
        EXPECT_LE (after.CCP[i - 1].t, after.CCP[i].t) << "the lane is in time order again";
    ASSERT_EQ (after.CCLFO.size (), 1u);
    // Looks the time up through the anchor, so the check holds wherever sorting puts the point.
    EXPECT_DOUBLE_EQ (after.CCP[(size_t) after.CCLFO[0].ai0].t, 5.0);
    EXPECT_DOUBLE_EQ (after.CCP[(size_t) after.CCLFO[0].ai1].t, 6.0);
}

// The split shares out the cycles by width: at 0.4, four cycles become 1.6 and 2.4. EAP holds
// points rendered for the whole LFO, which fit neither part, so both must come back empty.
TEST (RollEdits, SplittingAnExpressionLfoLeavesBothPartsToBeRenderedAgain)
{
    ExpressionLfo lfo;
    lfo.t0 = 0.0, lfo.t1 = 1.0, lfo.cy = 4.0;
    lfo.EAP = {lanePoint (0.0, 0.5), lanePoint (0.25, 1.0), lanePoint (0.5, 0.5), lanePoint (0.75, 0.0),
               lanePoint (1.0, 0.5)};
    // The last two arguments are 1 / 0.4 and 1 / 0.6, the factors that stretch the left and right
    // part to a full length of 1.
    const auto [left, right] = lfo.splitAt (0.4, 2.5, 1.0 / 0.6);
    EXPECT_TRUE (left.EAP.empty ()) << "the left part kept " << left.EAP.size () << " rendered points";
    EXPECT_TRUE (right.EAP.empty ()) << "the right part kept " << right.EAP.size () << " rendered points";
    EXPECT_NEAR (left.cy, 1.6, 1e-9);
    EXPECT_NEAR (right.cy, 2.4, 1e-9);
}

// The second argument picks the lane by LFO type, the third is the index of the inserted point.
// Anchors at or above that index go up by one, those below stay, and LFOs of another type are left
// out.
TEST (RollEdits, APointInsertedIntoALaneMovesOnlyThatLanesLfoAnchorsAtOrAboveIt)
{
    NoteSequence s;
    NoteData note = noteOf (60, 0.0, 4.0);
    note.PressP = {lanePoint (0.0, 0.1), lanePoint (0.5, 0.2), lanePoint (0.6, 0.3), lanePoint (1.0, 0.4)};
    ExpressionLfo pressure, below, slide;
    pressure.type = 0, pressure.ai0 = 1, pressure.ai1 = 3;
    // Sits across the insertion index: anchor 0 is below it and stays, anchor 1 is equal to it and
    // moves to 2.
    below.type = 0, below.ai0 = 0, below.ai1 = 1;
    slide.type = 1, slide.ai0 = 1, slide.ai1 = 3;
    note.ExprLFO = {pressure, below, slide};
    const int id = s.addNote (note);

    const auto version = s.getVersion ();
    // The highest anchor in the note is 3, so index 4 reaches none of them.
    s.shiftExpressionLfoAnchors (id, 0, 4);
    EXPECT_EQ (s.getVersion (), version) << "no anchor at or above the index: nothing published";
    s.shiftExpressionLfoAnchors (id, 0, 1);
    EXPECT_EQ (s.getVersion (), version + 1);
    const auto lfos = noteById (s, id).ExprLFO;
    ASSERT_EQ (lfos.size (), 3u);
    // PressP has four points in this test, so anchor 4 fits a lane only when it holds at least
    // five.
    EXPECT_EQ (std::make_pair (lfos[0].ai0, lfos[0].ai1), std::make_pair (2, 4));
    EXPECT_EQ (std::make_pair (lfos[1].ai0, lfos[1].ai1), std::make_pair (0, 2)) << "the anchor below stays";
    EXPECT_EQ (std::make_pair (lfos[2].ai0, lfos[2].ai1), std::make_pair (1, 3)) << "another lane's LFO stays";
}
