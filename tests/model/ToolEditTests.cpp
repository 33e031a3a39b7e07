/*
 * Checks the NoteSequence calls that editing tools use: dragging points, changing a note's span,
 * previewing with undo steps, shifting controller points and turning a chop into separate notes.
 * Tests store a note or lane, make the call and read back a copy by id. Indices returned by a call
 * name places in the list after it was sorted, and LFO anchors must follow their points in the
 * same way. Bad ids and indices are answered with -1, 0, false or an empty result, depending on
 * the call.
 */
#include "model/NoteSequence.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData noteOf (const NoteSequence& seq, int id)
{
    NoteData n;
    EXPECT_TRUE (seq.getNote (id, n));
    return n;
}

// Each pitch is ten times its time, so a point can be recognised by its pitch after the list has
// been sorted.
int noteWithPoints (NoteSequence& seq, std::initializer_list<double> times)
{
    NoteData n;
    n.start = 0.0;
    n.len = 2.0;

    for (const double t : times)
        n.PP.push_back ({t, t * 10.0});

    return seq.addNote (n);
}
} // namespace

// A moved point may pass others, so the call returns its new index, or -1 if the note or point
// does not exist.
TEST (ToolEdits, MovePitchPointResortsAndCarriesAnchors)
{
    NoteSequence seq;
    NoteData n;
    n.PP = {{0.2, 0.0}, {0.5, 1.0}, {0.8, 2.0}};
    PitchLfo lfo;
    // Anchors on the points at 0.5 and 0.2, in reverse order. When the point at 0.2 goes to 0.6,
    // the two swap places and the anchors change from 1 and 0 to 0 and 1.
    lfo.ai0 = 1;
    lfo.ai1 = 0;
    n.LFO.push_back (lfo);
    const int id = seq.addNote (n);

    EXPECT_EQ (seq.movePitchPoint (id, 0, 0.6, 5.0), 1);
    const auto moved = noteOf (seq, id);
    ASSERT_EQ (moved.PP.size (), 3u);
    EXPECT_DOUBLE_EQ (moved.PP[0].t, 0.5);
    EXPECT_DOUBLE_EQ (moved.PP[1].t, 0.6);
    EXPECT_DOUBLE_EQ (moved.PP[1].p, 5.0);
    EXPECT_DOUBLE_EQ (moved.PP[2].t, 0.8);
    EXPECT_EQ (moved.LFO[0].ai0, 0);
    EXPECT_EQ (moved.LFO[0].ai1, 1);

    struct Case
    {
        int index;
        double time;
        int result;
        double storedTime;
    };

    // The rows are a time past the end, held at 1.0; an index below the list; an index just past
    // it; and a time equal to a neighbour's, where the index stays 1.
    for (const auto& c : {Case{2, 1.7, 2, 1.0}, Case{-1, 0.5, -1, 0.0}, Case{3, 0.5, -1, 0.0}, Case{1, 0.2, 1, 0.2}})
    {
        NoteSequence s;
        const int nid = noteWithPoints (s, {0.2, 0.5, 0.8});
        EXPECT_EQ (s.movePitchPoint (nid, c.index, c.time, 0.0), c.result) << c.index << " " << c.time;

        if (c.result >= 0)
        {
            EXPECT_DOUBLE_EQ (noteOf (s, nid).PP[(std::size_t) c.result].t, c.storedTime);
        }
    }

    // Equal times keep their order: point 1 lands on 0.2 after point 0.
    NoteSequence same;
    const int sid = noteWithPoints (same, {0.2, 0.5, 0.8});
    same.movePitchPoint (sid, 1, 0.2, 7.0);
    EXPECT_DOUBLE_EQ (noteOf (same, sid).PP[1].p, 7.0);
    EXPECT_EQ (same.movePitchPoint (12345, 0, 0.1, 0.0), -1);
}

TEST (ToolEdits, SetNoteSpan)
{
    struct Case
    {
        double start, length;
        double storedStart, storedLength;
        double pointTime, handle;
    };

    // A note of length 2 at beat 0 with a pitch point at 0.5 (handle hix 0.2).
    for (const auto& c :
         {Case{0.0, 4.0, 0.0, 4.0, 0.25, 0.1}, Case{-1.0, 2.0, 0.0, 2.0, 0.5, 0.2},
          Case{0.0, 0.001, 0.0, 0.015625, 1.0, 0.2 * 2.0 / 0.015625}, Case{3.0, 2.0, 3.0, 2.0, 0.5, 0.2}})
    {
        NoteSequence seq;
        NoteData n;
        n.len = 2.0;
        n.PP = {{0.5, 1.0, 0.2}};
        n.PressP = {{0.0, 0.1}, {0.5, 0.5}, {1.0, 0.9}};
        const int id = seq.addNote (n);
        seq.setNoteSpan (id, c.start, c.length);
        const auto out = noteOf (seq, id);
        EXPECT_DOUBLE_EQ (out.start, c.storedStart);
        EXPECT_DOUBLE_EQ (out.len, c.storedLength);
        EXPECT_NEAR (out.PP[0].t, c.pointTime, 1e-12) << c.length;
        EXPECT_NEAR (out.PP[0].hix, c.handle, 1e-9) << c.length;
        EXPECT_DOUBLE_EQ (out.PressP.front ().t, 0.0);
        EXPECT_DOUBLE_EQ (out.PressP.back ().t, 1.0); // the edge point stays at the edge
    }

    // An expression LFO reaching the end takes the trailing point with it.
    NoteSequence seq;
    NoteData n;
    n.len = 2.0;
    n.PressP = {{0.0, 0.1}, {1.0, 0.9}};
    ExpressionLfo lfo;
    lfo.type = 0;
    lfo.t0 = 0.5;
    // The LFO ends on the last pressure point. If that point were pinned to the new edge, the
    // LFO's end would part from it, so both keep beat 2, which is 0.5 of the new 4 beats.
    lfo.t1 = 1.0;
    n.ExprLFO.push_back (lfo);
    const int id = seq.addNote (n);
    seq.setNoteSpan (id, 0.0, 4.0);
    EXPECT_DOUBLE_EQ (noteOf (seq, id).PressP.back ().t, 0.5);
}

TEST (ToolEdits, ReplaceNoteKeepsTheIdAndSmallSetters)
{
    NoteSequence seq;
    const int id = seq.addNoteAt (60, 0, 1);
    NoteData other = noteOf (seq, id);
    // The id inside the passed note is ignored: the content goes to the note named in the call,
    // and no note 999 appears.
    other.id = 999;
    other.nn = 72;
    seq.replaceNote (id, other);
    EXPECT_EQ (noteOf (seq, id).nn, 72);
    EXPECT_FALSE (seq.getNote (999, other));

    seq.setNoteOutputChannel (id, 40);
    // Output channels are counted from 0, so 15 is the highest and 40 is stored as that.
    EXPECT_EQ (noteOf (seq, id).och, 15);

    // Makes a group on the first call and returns the same one afterwards. Another note gets a
    // group of its own, and an unknown id gives 0.
    const int group = seq.ensureSmartLinkGroup (id);
    EXPECT_GT (group, 0);
    EXPECT_EQ (seq.ensureSmartLinkGroup (id), group);
    EXPECT_NE (seq.ensureSmartLinkGroup (seq.addNoteAt (61, 0, 1)), group);
    EXPECT_EQ (seq.ensureSmartLinkGroup (4242), 0);

    NoteData chopped = noteOf (seq, id);
    chopped.hasChop = true;
    chopped.Chop.slices = 9;
    chopped.Chop.rs = 0.3;
    seq.replaceNote (id, chopped);
    seq.clearNoteChop (id);
    EXPECT_FALSE (noteOf (seq, id).hasChop);
    // Clearing also puts the chop's values back to their defaults, so a chop switched on later
    // does not start with the old 9 slices.
    EXPECT_EQ (noteOf (seq, id).Chop.slices, 4);
    EXPECT_DOUBLE_EQ (noteOf (seq, id).Chop.rs, 0.0);
}

// A tool remembers the serial of the undo step it pushed and can take back that step alone. The
// revert works only while that step is on top, so the tools must be undone in reverse order: B
// returns the channel from 5 to 3, then A from 3 to 0.
TEST (ToolEdits, RevertOnlyTheStepItPushed)
{
    NoteSequence seq;
    const int id = seq.addNoteAt (60, 0, 1);
    seq.pushUndoSnapshot ();
    // Undo followed by redo leaves one step on the undo stack from before the tools. It must
    // outlast both reverts.
    seq.undo ();
    ASSERT_TRUE (seq.canRedo ());
    seq.redo ();

    // Tool A previews.
    seq.pushUndoSnapshot ();
    const auto a = seq.getTopUndoSerial ();
    seq.setNoteOutputChannel (id, 3);
    // Tool B previews on top.
    seq.pushUndoSnapshot ();
    const auto b = seq.getTopUndoSerial ();
    seq.setNoteOutputChannel (id, 5);

    EXPECT_FALSE (seq.revertToLastSnapshot (a)); // B's step is on top: A must not take it
    EXPECT_EQ (noteOf (seq, id).och, 5);
    EXPECT_TRUE (seq.revertToLastSnapshot (b));
    EXPECT_EQ (noteOf (seq, id).och, 3);
    EXPECT_TRUE (seq.revertToLastSnapshot (a));
    EXPECT_EQ (noteOf (seq, id).och, 0);
    // Unlike undo, a revert leaves nothing to redo, so a cancelled preview cannot be brought back.
    EXPECT_FALSE (seq.canRedo ());
    EXPECT_TRUE (seq.canUndo ()); // the step before the tools is still there

    EXPECT_TRUE (seq.revertToLastSnapshot (seq.getTopUndoSerial ()));
    EXPECT_FALSE (seq.canUndo ());
    EXPECT_FALSE (seq.revertToLastSnapshot (seq.getTopUndoSerial ())); // empty: nothing
    // That step was pushed after the note had been added, so going back to it keeps the note.
    EXPECT_EQ (seq.getNoteCount (), 1);
}

// The points are listed once, as pairs of index and original time, and then moved by that list.
// New times come from the listed ones, so three points one beat apart can move by one beat without
// being picked up twice.
TEST (ToolEdits, ShiftCcPointsMovesEachPointOnce)
{
    NoteSequence seq;
    const int lane = seq.addCCLane (1, "Mod", 0);
    seq.appendCCLanePoints (lane, {{1.0, 0.1}, {2.0, 0.2}, {3.0, 0.3}, {9.0, 0.9}});
    auto lanes = seq.getCCLanesCopy ();
    LaneLfo lfo;
    lfo.t0 = 1.0;
    lfo.t1 = 3.0;
    lfo.ai0 = 0;
    lfo.ai1 = 2;
    // This point lies between the LFO's ends and is also in beats, so it has to travel with them.
    lfo.CGP = {{1.5, 0.5}};
    lanes[0].CCLFO.push_back (lfo);
    seq.setCCLanes (lanes);

    // Both ends of the span count: the points at 1 and 3 are in, the one at 9 is out and keeps its
    // place below.
    const auto listed = seq.ccPointsInSpan (lane, 1.0, 3.0);
    ASSERT_EQ (listed.size (), 3u);
    EXPECT_EQ (listed[1], (std::pair<int, double> (1, 2.0)));
    EXPECT_TRUE (seq.ccPointsInSpan (777, 0, 10).empty ());

    // Shifting by one beat in steps: found by time, the point at 1 moved onto 2 would move again.
    const auto version = seq.getCCLanesVersion ();
    seq.shiftCcPoints (lane, listed, 0.0, 1.0);
    EXPECT_GT (seq.getCCLanesVersion (), version);
    const auto out = seq.getCCLanesCopy ()[0];
    ASSERT_EQ (out.CCP.size (), 4u);
    EXPECT_DOUBLE_EQ (out.CCP[0].t, 2.0);
    EXPECT_DOUBLE_EQ (out.CCP[0].v, 0.1);
    EXPECT_DOUBLE_EQ (out.CCP[1].t, 3.0);
    EXPECT_DOUBLE_EQ (out.CCP[2].t, 4.0);
    EXPECT_DOUBLE_EQ (out.CCP[3].t, 9.0);
    // Both anchored points were in the list, so the LFO goes along by one beat, with its inner
    // point from 1.5 to 2.5.
    EXPECT_DOUBLE_EQ (out.CCLFO[0].t0, 2.0);
    EXPECT_DOUBLE_EQ (out.CCLFO[0].t1, 4.0);
    EXPECT_DOUBLE_EQ (out.CCLFO[0].CGP[0].t, 2.5);
}

// Copies how a note looks and is routed, including its output channel. Opacity and start keep the
// target's own values, here the defaults 1.0 and 0.0.
TEST (ToolEdits, CopyDisplayFromLeavesTimingAndOpacity)
{
    NoteData source;
    source.ghosted = true;
    source.colA = 0xFF010203u;
    source.och = 7;
    source.opac = 0.3f;
    source.start = 5.0;
    source.wInv = true;
    NoteData target;
    target.copyDisplayFrom (source);
    EXPECT_TRUE (target.ghosted);
    EXPECT_EQ (target.colA, 0xFF010203u);
    EXPECT_EQ (target.och, 7);
    EXPECT_TRUE (target.wInv);
    EXPECT_FLOAT_EQ (target.opac, 1.0f);
    EXPECT_DOUBLE_EQ (target.start, 0.0);
}

// Slice boundaries are shares of the chop range from rs to re, and the parts of the note outside
// that range become a head and a tail. The gap is the share cut from the end of a slice: slices of
// 2 beats with a gap of 0.1 last 1.8.
TEST (ChopBake, SlicesHeadsAndTails)
{
    struct Case
    {
        const char* name;
        std::vector<double> slices;
        double rs, re, gap;
        std::vector<std::pair<double, double>> spans; // start, length of the new notes in order
    };

    // In the second row, a range of 0.25 to 0.75 over 4 beats gives a head of 1 beat, a slice of 2
    // and a tail of 1. In the third, head and tail would be 0.002 beats each and are left out, but
    // the slice still starts at 8.002. A full gap leaves no slice any length, so no note is made.
    const std::vector<Case> cases{
        {"two slices", {0.0, 0.5, 1.0}, 0.0, 1.0, 0.1, {{8.0, 1.8}, {10.0, 1.8}}},
        {"head and tail", {0.0, 1.0}, 0.25, 0.75, 0.0, {{8.0, 1.0}, {9.0, 2.0}, {11.0, 1.0}}},
        {"thresholds", {0.0, 1.0}, 0.0005, 0.9995, 0.0, {{8.0 + 0.002, 4.0 * 0.999}}},
        {"a full gap", {0.0, 0.5, 1.0}, 0.0, 1.0, 1.0, {}},
    };

    for (const auto& c : cases)
    {
        NoteSequence seq;
        // Puts another note first, so the chopped one is not found merely by being the first in
        // the list.
        seq.addNoteAt (40, 0, 1);
        NoteData n;
        n.start = 8.0;
        n.len = 4.0;
        n.vel = 77;
        n.hasChop = true;
        n.Chop.CSlice = c.slices;
        n.Chop.rs = c.rs;
        n.Chop.re = c.re;
        n.Chop.gap = c.gap;
        n.LFO.push_back (PitchLfo{});
        const int id = seq.addNote (n);
        // New notes take the ids straight after the chopped one, in order of time, which lets the
        // loop below match ids to spans.
        const int nextId = id + 1;

        const auto ids = seq.bakeChopIntoNotes (id);
        SCOPED_TRACE (c.name);
        ASSERT_EQ (ids.size (), c.spans.size ());
        // The chopped note must be gone once pieces have replaced it. When no piece was made, this
        // line asks for nothing.
        EXPECT_FALSE (seq.getNote (id, n) && ! c.spans.empty ());

        int expectedId = nextId;

        for (std::size_t i = 0; i < c.spans.size (); ++i)
        {
            const auto piece = noteOf (seq, expectedId);
            EXPECT_EQ (ids.count (expectedId), 1u);
            EXPECT_NEAR (piece.start, c.spans[i].first, 1e-9) << i;
            EXPECT_NEAR (piece.len, c.spans[i].second, 1e-9) << i;
            EXPECT_FALSE (piece.hasChop);
            EXPECT_TRUE (piece.LFO.empty ());
            EXPECT_EQ (piece.nn, 0 + n.nn);
            ++expectedId;
        }
    }
}

TEST (ChopBake, PiecesTakeTheLookButNotTheOpacity)
{
    NoteSequence seq;
    NoteData n;
    n.len = 2.0;
    n.ghosted = true;
    n.och = 5;
    n.opac = 0.25f;
    n.hasChop = true;
    n.Chop.CSlice = {0.0, 0.5, 1.0};
    n.Chop.gap = 0.0;
    n.Chop.rs = 0.25; // a head and a tail as well as the slices
    n.Chop.re = 0.75;
    const int id = seq.addNote (n);
    const auto ids = seq.bakeChopIntoNotes (id);
    // The range holds two slices, and the quarters before and after it add a head and a tail, so
    // the look is checked on all three kinds of piece.
    ASSERT_EQ (ids.size (), 4u);

    for (const int piece : ids)
    {
        const auto made = noteOf (seq, piece);
        EXPECT_TRUE (made.ghosted) << piece;
        EXPECT_EQ (made.och, 5) << piece;
        EXPECT_FLOAT_EQ (made.opac, 1.0f) << piece;
    }
}

TEST (ChopBake, NothingWithoutAUsableChop)
{
    NoteSequence seq;
    const int plain = seq.addNoteAt (60, 0, 1);
    NoteData one;
    one.hasChop = true;
    // A slice needs two boundaries, so a single one makes none. The note then stays as it was,
    // just like a note without a chop, and no version is published.
    one.Chop.CSlice = {0.5};
    const int single = seq.addNote (one);
    const auto version = seq.getVersion ();
    EXPECT_TRUE (seq.bakeChopIntoNotes (plain).empty ());
    EXPECT_TRUE (seq.bakeChopIntoNotes (single).empty ());
    EXPECT_TRUE (seq.bakeChopIntoNotes (999).empty ());
    EXPECT_EQ (seq.getVersion (), version);
    EXPECT_EQ (seq.getNoteCount (), 2);
}

TEST (ChopBake, PitchCurveAndVelocityOfSlices)
{
    NoteSequence seq;
    NoteData n;
    n.len = 1.0;
    n.vel = 100;
    n.PP = {{0.0, 0.0}, {0.5, 4.0}, {1.0, 0.0}}; // a tent: slices sample it
    n.hasChop = true;
    n.Chop.CSlice = {0.0, 0.5, 1.0};
    n.Chop.gap = 0.0;
    // A velocity curve that is flat at 0.5 halves the note's 100 to 50.
    n.Chop.CVP = {{0.0, 0.5}, {1.0, 0.5}};
    const int id = seq.addNote (n);
    const auto ids = seq.bakeChopIntoNotes (id);
    ASSERT_EQ (ids.size (), 2u);
    // The first slice covers the rising half of the tent, so its own curve goes from 0 at the
    // start to 4 at the end. The second slice would fall from 4 to 0.
    const auto first = noteOf (seq, *ids.begin ());
    EXPECT_EQ (first.vel, 50);
    EXPECT_NEAR (first.PP.front ().p, 0.0, 1e-9);
    EXPECT_NEAR (first.PP.back ().p, 4.0, 1e-9);
    EXPECT_GE (first.PP.size (), 2u);
}
