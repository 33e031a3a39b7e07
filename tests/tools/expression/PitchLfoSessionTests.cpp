/*
 * Exercises PitchLfoSession on one bent note: opening a run of pitch points, previewing into the
 * model, then applying, baking, removing or cancelling. The session keeps the original points from
 * open, so cancel and apply can both put the note's own curve back, and the LFO carries its
 * rendering separately. Undo pushes are counted to show that only finished edits are recorded. The
 * last tests cover the cycle and rate limits, repeating the last LFO, a length change during an
 * edit and the handles at the edges of the span.
 */
#include "tools/expression/PitchLfoSession.h"

#include "model/CurveMath.h"
#include "model/LfoRendering.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// A 2-beat note with five points at 0, 0.25, 0.5, 0.75 and 1, rising by 0.5 each. Run 1 to 3
// therefore covers 0.25 to 0.75, or beats 0.5 to 1.5.
struct Session : ::testing::Test
{
    NoteSequence seq;
    PitchLfoSession session{seq};
    int id = 0;
    LfoDialogValues values;

    Session ()
    {
        NoteData n;
        n.len = 2.0;
        for (int i = 0; i < 5; ++i)
        {
            PitchPoint p;
            p.t = i / 4.0;
            p.p = i * 0.5;
            n.PP.push_back (p);
        }
        id = seq.addNote (n);
        values.cycles = 4.0;
        values.depth = 1.0;
        values.shape = {AutomationPoint{0.0, 0.0}, AutomationPoint{0.25, 1.0}, AutomationPoint{0.75, -1.0},
                        AutomationPoint{1.0, 0.0}};
    }

    NoteData note () const
    {
        NoteData n;
        seq.getNote (id, n);
        return n;
    }

    /** Renders the dialog's LFO over the open span and previews it, as the dialog would. */
    void previewOnce ()
    {
        auto lfo = session.currentLfo (values);
        // The LFO is rendered over the points saved at open. The note's current points would be
        // wrong as a base, because after a first preview they already contain an LFO.
        const auto base = session.originalPoints;
        session.preview (renderPitchLfo (lfo, [&base] (double t) { return evaluatePitchCurve (base, t); }), true);
    }
};

// Exact comparison of t, p and org. Handles are not compared, so they need checks of their own.
bool samePoints (const PitchCurve& a, const PitchCurve& b)
{
    if (a.size () != b.size ())
        return false;
    for (size_t i = 0; i < a.size (); ++i)
        if (a[i].t != b[i].t || a[i].p != b[i].p || a[i].org != b[i].org)
            return false;
    return true;
}
} // namespace

TEST_F (Session, OpeningRefusesBackwardsAndOutOfRangeRuns)
{
    EXPECT_FALSE (session.open (id, -1, 3));
    EXPECT_FALSE (session.open (id, 1, 5)) << "the end index must be below the point count";
    EXPECT_FALSE (session.open (id, 3, 3)) << "start at its end";
    EXPECT_FALSE (session.open (id, 3, 1)) << "start after its end";
    EXPECT_FALSE (session.open (999, 0, 1));
    EXPECT_TRUE (session.open (id, 1, 2)) << "a short span opens";
}

TEST_F (Session, ApplyIsOneUndoStepAndCancelLeavesNothing)
{
    const auto before = note ();
    // The count of pushes is compared with this starting value, so whatever the setup recorded
    // doesn't matter.
    const auto undo = seq.getUndoPushCount ();
    ASSERT_TRUE (session.open (id, 1, 3));
    previewOnce ();
    // The rendering needs more points than the run it replaces, which makes the growing count a
    // sign that the preview has reached the note.
    EXPECT_GT (note ().PP.size (), before.PP.size ()) << "the preview is in the model";
    EXPECT_EQ (seq.getUndoPushCount (), undo);
    session.cancel ();
    EXPECT_TRUE (samePoints (note ().PP, before.PP));
    EXPECT_TRUE (note ().LFO.empty ());
    EXPECT_EQ (seq.getUndoPushCount (), undo) << "Cancel takes no undo step";

    ASSERT_TRUE (session.open (id, 1, 3));
    previewOnce ();
    session.apply (values);
    EXPECT_FALSE (session.isOpen ());
    EXPECT_EQ (seq.getUndoPushCount (), undo + 1);
    auto applied = note ();
    ASSERT_EQ (applied.LFO.size (), 1u);
    // The preview had replaced these points, so apply must restore them before it stores the LFO
    // with its rendering in GP.
    EXPECT_TRUE (samePoints (applied.PP, before.PP)) << "the note keeps its own points under the LFO";
    EXPECT_FALSE (applied.LFO[0].GP.empty ());
    EXPECT_TRUE (session.hasLastApplied);
    seq.undo ();
    EXPECT_TRUE (note ().LFO.empty ());
    EXPECT_TRUE (samePoints (note ().PP, before.PP));
}

TEST_F (Session, EditingAnLfoKeepsItsRenderedPointsInEveryUndoStep)
{
    ASSERT_TRUE (session.open (id, 1, 3));
    previewOnce ();
    session.apply (values);
    const auto withLfo = note ();
    ASSERT_EQ (withLfo.LFO.size (), 1u);

    // Cancel of an edit in place gives the LFO its rendered points back.
    ASSERT_TRUE (session.open (id, 1, 3));
    // Opening the same run as an existing LFO edits that LFO in place instead of starting another
    // one. Its rendered points are emptied for the time of the edit, so cancel has to bring them
    // back.
    EXPECT_EQ (session.editIndex, 0);
    EXPECT_TRUE (note ().LFO[0].GP.empty ()) << "the note shows its own points while the edit opens";
    previewOnce ();
    session.cancel ();
    EXPECT_TRUE (samePoints (note ().LFO[0].GP, withLfo.LFO[0].GP));

    // Apply and Delete each take one step that restores the LFO with its rendered points.
    for (const bool deleting : {false, true})
    {
        ASSERT_TRUE (session.open (id, 1, 3));
        values.cycles = deleting ? 3.0 : 6.0;
        previewOnce ();
        if (deleting)
            session.remove ();
        else
            session.apply (values);
        EXPECT_EQ (note ().LFO.size (), deleting ? 0u : 1u);
        const auto after = note ();
        // The rendered points were already cleared when the edit opened, so a step that simply
        // saved the note's current state would give back an LFO without them.
        seq.undo ();
        ASSERT_EQ (note ().LFO.size (), 1u) << deleting;
        EXPECT_FALSE (note ().LFO[0].GP.empty ()) << deleting << ": the undo step holds the rendered points";
        seq.redo ();
        EXPECT_EQ (note ().LFO.size (), after.LFO.size ());
    }
}

TEST_F (Session, BakeLeavesTheShapeAsPointsAndANewEditCancelsTheOpenOne)
{
    const auto before = note ();
    ASSERT_TRUE (session.open (id, 0, 2));
    previewOnce ();
    // The runs share anchor 2. The first preview has to be undone before the indices 2 and 4 are
    // read, since it changed the number of points.
    ASSERT_TRUE (session.open (id, 2, 4)) << "a second edit replaces the first";
    EXPECT_TRUE (samePoints (note ().PP, before.PP)) << "the first preview did not stay behind";
    previewOnce ();
    // Bake turns the rendering into the note's own points and keeps no LFO, and a single undo
    // returns the original curve.
    session.bake (values);
    const auto baked = note ();
    EXPECT_TRUE (baked.LFO.empty ());
    EXPECT_GT (baked.PP.size (), before.PP.size ());
    seq.undo ();
    EXPECT_TRUE (samePoints (note ().PP, before.PP));
}

TEST_F (Session, CyclesRatesAndTheRepeat)
{
    // The count is beats times rate, within limits: 0.25 * 8 = 2; 0.005 * 8 = 0.04 is raised to
    // 0.1; 625 * 8 = 5000 is cut to 1000. With 2 as the last argument, 0.05 * 8 = 0.4 becomes a
    // whole cycle.
    EXPECT_DOUBLE_EQ (lfoCyclesForSpan (0.25, 8.0, 0), 2.0);
    EXPECT_DOUBLE_EQ (lfoCyclesForSpan (0.05, 8.0, 2), 1.0);
    EXPECT_DOUBLE_EQ (lfoCyclesForSpan (0.005, 8.0, 0), 0.1);
    EXPECT_DOUBLE_EQ (lfoCyclesForSpan (625.0, 8.0, 0), 1000.0);

    LastLfoMemory memory;
    PitchLfo lfo;
    lfo.t0 = 0.0;
    lfo.t1 = 0.5;
    lfo.cy = 200.0;
    // The span from 0 to 0.5 of a 2-beat note is one beat, so the rate equals the cycle count
    // before it is limited: 200 is cut to 64 and 0.01 is raised to 0.05.
    memory.rememberLastLfo (lfo, 2.0);
    EXPECT_DOUBLE_EQ (memory.rate, 64.0);
    lfo.cy = 0.01;
    memory.rememberLastLfo (lfo, 2.0);
    EXPECT_DOUBLE_EQ (memory.rate, 0.05);
    lfo.cy = 0.0;
    memory.rememberLastLfo (lfo, 2.0);
    EXPECT_DOUBLE_EQ (memory.rate, 0.05) << "no cycles keep the old rate";

    const auto undo = seq.getUndoPushCount ();
    repeatLastLfo (seq, session, {id});
    EXPECT_EQ (seq.getUndoPushCount (), undo) << "nothing applied yet";
    // A repeat lays whole cycles and at least one: 2.5 becomes 3 and 0.2 becomes 1.
    for (const auto& [cycles, laid] : {std::pair{2.5, 3.0}, std::pair{0.2, 1.0}})
    {
        session.lastApplied = PitchLfo{};
        session.lastApplied.cy = cycles;
        session.lastApplied.SP = values.shape;
        session.hasLastApplied = true;
        // Without clearing, the LFO of the first pass would still be on the note in the second.
        seq.clearPitchLfos (id);
        repeatLastLfo (seq, session, {id});
        ASSERT_EQ (note ().LFO.size (), 1u);
        EXPECT_DOUBLE_EQ (note ().LFO[0].cy, laid) << cycles;
    }
}

TEST_F (Session, ResizingTheNoteKeepsTheSpanAtItsBeats)
{
    ASSERT_TRUE (session.open (id, 1, 3));
    // Going from 2 to 4 beats halves the relative times, so the span from 0.25 to 0.75 becomes
    // 0.125 to 0.375 and still covers beats 0.5 to 1.5. The saved original points shrink in the
    // same way.
    session.adaptToNoteLength (id, 4.0);
    EXPECT_DOUBLE_EQ (session.spanStartTime, 0.125);
    EXPECT_DOUBLE_EQ (session.spanEndTime, 0.375);
    EXPECT_DOUBLE_EQ (session.originalPoints[4].t, 0.5);
    // The session has to remember the length it last adapted to, or a repeated call would halve
    // the times again.
    session.adaptToNoteLength (id, 4.0);
    EXPECT_DOUBLE_EQ (session.spanEndTime, 0.375) << "the same length changes nothing";
}

TEST_F (Session, APreviewLeavesTheAnchorsHandlesOutsideTheSpanAsTheyWere)
{
    // Smooth (unbroken) anchors with handles on both sides.
    auto curve = note ().PP;
    // Anchors 1 and 3 are the ends of the run, each with one handle into the span and one out of
    // it. Distinct values show which side a change touched.
    curve[1].hix = -0.05, curve[1].hiy = 0.3, curve[1].hox = 0.05, curve[1].hoy = -0.3;
    curve[3].hix = -0.04, curve[3].hiy = -0.2, curve[3].hox = 0.04, curve[3].hoy = 0.2;
    seq.setPitchPoints (id, curve);
    const auto before = note ().PP;
    ASSERT_TRUE (session.open (id, 1, 3));
    previewOnce ();
    const auto shown = note ().PP;
    const auto& first = shown[1];
    // One point follows the run, so its end anchor is the last but one, however many points the
    // rendering added.
    const auto& last = shown[shown.size () - 2];
    EXPECT_EQ (first.hix, -0.05);
    EXPECT_EQ (first.hiy, 0.3);
    EXPECT_EQ (last.hox, 0.04);
    EXPECT_EQ (last.hoy, 0.2);
    EXPECT_TRUE (first.broken && last.broken) << "the handles into the span follow the LFO";
    // All four times lie outside the span from 0.25 to 0.75, where the curve must sound as before;
    // they are in the two segments next to the edge anchors.
    for (const double t : {0.05, 0.15, 0.8, 0.95})
        EXPECT_NEAR (evaluatePitchCurve (shown, t), evaluatePitchCurve (before, t), 1e-9) << t;
    session.cancel ();
}
