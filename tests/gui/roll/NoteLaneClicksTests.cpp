/*
 * Drives the pressure lane of the expression panel with simulated pointer input and checks what
 * the presses and drags write into the notes. A test places curves in the sequence, syncs the
 * roll, turns note time and value into a screen position, and sends presses, drags and releases
 * through the roll. It then reads the curves back from the sequence, often with the undo count, to
 * see that one gesture makes one step. Lane selection and snapping live in the panel's state, so
 * tests set them there before the gesture.
 */
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollNotesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;

/** Three notes under the open expression panel's Pressure lane, pressed through the roll. */
struct NoteLaneFixture : test::RollNotesFixture
{
    int a = -1, b = -1, c = -1, menus = 0;
    test::PointerDriver pointer{roll};

    NoteLaneFixture ()
    {
        a = add (60, 2.0, 4.0);
        b = add (64, 2.0, 4.0);
        c = add (67, 2.0, 4.0);
        sequence.setPressurePoints (a, {{0.0, 0.2}, {0.5, 0.6}, {1.0, 0.2}});
        sequence.setPressurePoints (c, {{0.0, 0.3}, {0.501, 0.3}, {1.0, 0.3}});
        // Needed after points are set directly in the sequence, so that the roll works with the
        // new curves before the pointer acts on them.
        roll.syncFromModel ();
        roll.setExpressionPanelOpen (true);
        roll.lanePanel.state ().activeLaneTab = pressureTab;
        // Snapping is off by default here, so points land where the pointer is; a test of snapping
        // turns it on itself.
        roll.lanePanel.state ().laneSnap = false;
        roll.rollView.focusedNoteId = a;
        roll.rollView.selectedNoteIds = {a};
        roll.menus.menuShownOverride = [this] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>)
        { ++menus; };
        paintOnce ();
    }
    juce::Rectangle<float> area () const { return expressionLaneBounds (roll.rollView); }
    // Takes t as a fraction of the note's length and v as a lane value: t = 0.25 is one beat after
    // the start, at beat 3. A t beyond 1 is allowed and gives a position past the note's end,
    // which a test uses to drag too far.
    juce::Point<float> at (int id, double t, double v)
    {
        const auto n = note (id);
        const auto& g = roll.getGeometry ();
        return {g.beatToX (n.start + t * n.len), expressionYFromValue (v, area ())};
    }
    AutomationCurve pressure (int id) { return note (id).PressP; }
};
} // namespace

TEST_F (NoteLaneFixture, APressAddsThePointToEverySelectedNoteInOneUndoStep)
{
    ASSERT_GT (area ().getHeight (), 10.0f);
    roll.rollView.selectedNoteIds = {a, b, c};
    const auto undos = sequence.getUndoPushCount ();
    const auto bBefore = pressure (b).size ();
    pointer.press (at (a, 0.25, 0.9));
    pointer.release (at (a, 0.25, 0.9));
    ASSERT_EQ (pressure (a).size (), 4u);
    // The tolerances here absorb the rounding of the pointer to whole pixels.
    EXPECT_NEAR (pressure (a)[1].t, 0.25, 0.01);
    EXPECT_NEAR (pressure (a)[1].v, 0.9, 0.02);
    ASSERT_EQ (pressure (b).size (), bBefore + 1) << "every selected note takes the point";
    // The number of points b starts with is not fixed by the fixture, so the new one is looked up
    // by time and value instead of by index.
    bool found = false;
    for (const auto& q : pressure (b))
        found = found || (std::abs (q.t - 0.25) < 0.01 && std::abs (q.v - 0.9) < 0.02);
    EXPECT_TRUE (found);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);

    // c has a point within 0.002 of a new point's time: only its value changes. Presses land on
    // whole pixels: c's point is put 0.001 after the time the pixel stands for.
    const auto& g = roll.getGeometry ();
    const auto press = at (b, 0.5, 0.15).toInt ().toFloat ();
    const double pressT = (g.xToBeat (press.x) - 2.0) / 4.0;
    sequence.setPressurePoints (c, {{0.0, 0.3}, {pressT + 0.001, 0.3}, {1.0, 0.3}});
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {b, c};
    roll.rollView.focusedNoteId = b;
    pointer.press (press);
    pointer.release (press);
    // Still three points: the one 0.001 away took the value 0.15, and no second point was put
    // beside it.
    ASSERT_EQ (pressure (c).size (), 3u);
    EXPECT_NEAR (pressure (c)[1].v, 0.15, 0.02);
}

TEST_F (NoteLaneFixture, PointsDragBetweenNeighboursRightPressesOpenTheMenuAndDoublePressesDelete)
{
    const auto undos = sequence.getUndoPushCount ();
    // The press falls on an existing point, so it moves that point instead of adding one. The drag
    // aims at 1.2, past the last point at 1.0, to show that a single point cannot pass its
    // neighbour.
    pointer.gesture (at (a, 0.5, 0.6), at (a, 1.2, 0.8));
    EXPECT_NEAR (pressure (a)[1].t, 0.999, 1e-6) << "held 0.001 before the last point";
    EXPECT_NEAR (pressure (a)[1].v, 0.8, 0.02);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);

    // The first point is never deleted: a right press on it opens the point menu.
    pointer.press (at (a, 0.0, 0.2), Mods (Mods::rightButtonModifier));
    pointer.release (at (a, 0.0, 0.2));
    EXPECT_EQ (pressure (a).size (), 3u);
    EXPECT_EQ (menus, 1);
    // A double press on the middle point deletes it; then two are left and none goes.
    const auto middle = at (a, pressure (a)[1].t, pressure (a)[1].v);
    // The drag left this point at 0.999, almost at the x of the last one; only their values, 0.8
    // and 0.2, keep the two apart on screen. The final argument makes this the second press of a
    // double press.
    pointer.press (middle, Mods (Mods::leftButtonModifier), 2);
    pointer.release (middle);
    ASSERT_EQ (pressure (a).size (), 2u);
    const auto last = at (a, 1.0, 0.2);
    pointer.press (last, Mods (Mods::leftButtonModifier), 2);
    pointer.release (last);
    // A curve keeps at least two points, so the same double press now does nothing.
    EXPECT_EQ (pressure (a).size (), 2u);
}

TEST_F (NoteLaneFixture, AltBendsASegmentAndPullsHandlesOutOfAPoint)
{
    const auto alt = Mods (Mods::leftButtonModifier | Mods::altModifier);
    // On the first segment's curve (0.2 at 0 to 0.6 at 0.5): 0.4 at 0.25.
    pointer.press (at (a, 0.25, 0.4), alt);
    pointer.dragTo (at (a, 0.125, 0.9));
    pointer.release (at (a, 0.125, 0.9));
    auto p = pressure (a);
    // Handles are offsets from their own point, and both ends of the segment aim at the pointer,
    // at (0.125, 0.9). From the first point (0, 0.2) that is 0.125 and 0.7; from the second, at
    // time 0.5, it is -0.375.
    EXPECT_NEAR (p[0].hox, 0.125, 0.01);
    EXPECT_NEAR (p[0].hoy, 0.7, 0.03);
    EXPECT_NEAR (p[1].hix, -0.375, 0.01);

    // Alt on the selected first point takes its handles off again.
    pointer.press (at (a, 0.0, 0.2), alt);
    pointer.release (at (a, 0.0, 0.2));
    p = pressure (a);
    EXPECT_EQ (p[0].hox, 0.0);
    EXPECT_EQ (p[0].hoy, 0.0);
}

TEST_F (NoteLaneFixture, HoldingAHandleTipLinksItsBrokenHandlesInOneUndoStep)
{
    juce::uint32 now = 50000;
    // Both clocks read the same variable, so time passes only when the test moves it and the hold
    // does not depend on real time.
    roll.clicks.msCounter = roll.tick.msCounter = [&now] { return now; };
    auto curve = pressure (a);
    curve[1].hix = -0.1, curve[1].hiy = 0.2, curve[1].hox = 0.1, curve[1].hoy = 0.05, curve[1].broken = true;
    sequence.setPressurePoints (a, curve);
    roll.syncFromModel ();
    auto& marks = roll.lanePanel.state ().expressionMarks;
    // A handle can be taken only on a selected point, and the selection is a pair: the note that
    // owns the points and their indices in its curve.
    marks.selectedOwner = a;
    marks.selected = {1};
    const auto n = note (a);
    const auto& g = roll.getGeometry ();
    const float w = g.beatToX (n.start + n.len) - g.beatToX (n.start);
    // The offset turns the in-handle (-0.1, 0.2) into pixels. Time scales with the note's width; a
    // value step of 1 covers the lane height divided by 1.1, and is negated because y grows
    // downwards.
    const auto tip = at (a, 0.5, 0.6) + juce::Point<float> (w * -0.1f, -0.2f * area ().getHeight () / 1.1f);
    const auto before = notesXml ();
    const auto undos = undoDepth ();

    pointer.press (tip);
    ASSERT_EQ (roll.rollView.hold.action, (int) HoldRing::lanePoint);
    // The clock has to move on before the timer runs, since the timer callback is what completes
    // the hold.
    now += 420;
    roll.timerCallback ();
    const auto held = pressure (a)[1];
    EXPECT_FALSE (held.broken);
    EXPECT_DOUBLE_EQ (held.hix, -0.1);
    EXPECT_DOUBLE_EQ (held.hox, 0.1);
    EXPECT_DOUBLE_EQ (held.hoy, -0.2) << "mirrored from the held in-handle";
    EXPECT_EQ (roll.notices.toastText (), "Handles linked");
    pointer.release (tip);
    EXPECT_EQ (undoDepth (), undos + 1);
    sequence.undo ();
    // Undoing one step restores the broken handles as well, so the press and the link belong to
    // the same step.
    EXPECT_EQ (notesXml (), before);
}

TEST_F (NoteLaneFixture, APointAddedToThreeNotesFollowsTheDragInAllThreeAndSeedsTheNextNote)
{
    roll.rollView.selectedNoteIds = {a, b, c};
    pointer.press (at (a, 0.25, 0.9));
    pointer.dragAlong (at (a, 0.4, 0.3), 6);
    pointer.release ();
    for (int id : {a, b, c})
    {
        // Each note must hold the point once at its final place and not at all where it was first
        // added. A drag that moved only the pressed note's point would leave a stale one at 0.25
        // in the other two.
        int near = 0, stale = 0;
        for (const auto& q : pressure (id))
        {
            near += std::abs (q.t - 0.4) < 0.01 && std::abs (q.v - 0.3) < 0.02 ? 1 : 0;
            stale += std::abs (q.t - 0.25) < 0.01 ? 1 : 0;
        }
        EXPECT_EQ (near, 1) << "note " << id << " has the dragged point";
        EXPECT_EQ (stale, 0) << "note " << id << " keeps nothing where the press was";
    }

    // A note drawn next starts its pressure from the value dragged last.
    roll.design.expressionDefaults.mode = 0;
    const auto& g = roll.getGeometry ();
    const int pitch = g.yToNoteNumber (0.5f * ((float) g.headerHeight + area ().getY ())); // above the panel
    // Beat 6.5 lies after the notes' end at beat 6, and the y is the middle of a row above the
    // lane, so the press meets empty grid and draws a note.
    const juce::Point<float> empty (g.beatToX (6.5), g.noteNumberToY (pitch) + 0.5f * g.pixelsPerRow ());
    const auto before = sequence.getNotesCopy ().size ();
    pointer.press (empty);
    pointer.release (empty);
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), before + 1);
    const auto& drawn = notes.back ();
    ASSERT_FALSE (drawn.PressP.empty ());
    // The 0.3 is the value where the drag ended, not the 0.9 of the press.
    for (const auto& q : drawn.PressP)
        EXPECT_NEAR (q.v, 0.3, 0.02);
}

TEST_F (NoteLaneFixture, SelectedPointsMoveUnsnappedWhileAPointAloneSnapsAndTheFirstPointMovesToo)
{
    sequence.setPressurePoints (a, {{0.0, 0.2}, {0.3, 0.4}, {0.6, 0.6}, {1.0, 0.2}});
    roll.syncFromModel ();
    roll.lanePanel.state ().laneSnap = true;
    auto& marks = roll.lanePanel.state ().expressionMarks;
    marks.selectedOwner = a;
    // With two points selected, dragging one moves both by the same change even though snapping is
    // on. The change is 0.03 in time and 0.13 in value, so the second goes from (0.6, 0.6) to
    // (0.63, 0.73).
    marks.selected = {1, 2};
    // Off the time grid and off every value step.
    pointer.gesture (at (a, 0.3, 0.4), at (a, 0.33, 0.53));
    auto p = pressure (a);
    ASSERT_EQ (p.size (), 4u);
    EXPECT_NEAR (p[1].t, 0.33, 1e-3);
    EXPECT_NEAR (p[1].v, 0.53, 1e-3);
    EXPECT_NEAR (p[2].t, 0.63, 1e-3);
    EXPECT_NEAR (p[2].v, 0.73, 1e-3);

    // Alone, a point still lands on the grid; the first one leaves time 0 when dragged.
    marks.selected.clear ();
    marks.selectedOwner = -1;
    roll.lanePanel.state ().laneSnap = false;
    pointer.gesture (at (a, 0.0, 0.2), at (a, 0.1, 0.2));
    EXPECT_NEAR (pressure (a)[0].t, 0.1, 1e-3);
}

TEST_F (NoteLaneFixture, ALaneLfoFollowsTheDraggedPointBeforeTheRelease)
{
    ExpressionLfo lfo;
    lfo.type = 0, lfo.ai0 = 0, lfo.ai1 = 2, lfo.t0 = 0.0, lfo.t1 = 1.0, lfo.cy = 4.0, lfo.dp = 0.6;
    lfo.ESP = {{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.0}, {0.75, -1.0}, {1.0, 0.0}};
    sequence.addExpressionLfo (a, lfo);
    // Fills the LFO's EAP curve, which the tests below read; the later growth of its peak is
    // measured against this first rendering.
    roll.pitchOps.rerenderExpressionLfos (a);
    // Reads the note afresh on each call, so it sees what the drag has written so far. Starting
    // from 0, it gives 0 for an empty curve.
    auto peak = [this]
    {
        double top = 0.0;
        const auto n = note (a);
        for (const auto& q : n.ExprLFO.at (0).EAP)
            top = std::max (top, q.v);
        return top;
    };
    ASSERT_GT (note (a).ExprLFO.at (0).EAP.size (), 2u);
    const double before = peak ();
    pointer.press (at (a, 0.5, 0.6));
    pointer.dragTo (at (a, 0.5, 0.95));

    EXPECT_NEAR (pressure (a)[1].v, 0.95, 0.02);
    // Checked before the release on purpose: a curve rendered again only at the end of the drag
    // would fail here. The point rises by about 0.35, well above the 0.15 asked for.
    EXPECT_GT (peak (), before + 0.15) << "the wave rides the point while it moves";
    pointer.release ();
}

// A selected point's handle tip says how to drag it, and the drag pulls that handle; the tip of a
// point left unselected gives no such hint, since a press there takes no handle.
TEST_F (NoteLaneFixture, TheHoverOverASelectedPointsHandleTipSaysHowToDragIt)
{
    auto points = pressure (a);
    points[1].hix = -0.15, points[1].hiy = -0.1, points[1].hox = 0.15, points[1].hoy = 0.1;
    sequence.setPressurePoints (a, points);
    roll.syncFromModel ();
    auto& marks = roll.lanePanel.state ().expressionMarks;
    marks.selectedOwner = a;
    marks.selected = {1};
    const float w = roll.getGeometry ().beatToX (6.0) - roll.getGeometry ().beatToX (2.0);
    const auto tip = at (a, 0.5, 0.6) + juce::Point<float> (0.15f * w, -0.1f * area ().getHeight () / 1.1f);
    // Makes sure that the tip lies well away from the point itself, so the hint can only come from
    // the handle.
    ASSERT_GT (tip.getDistanceFrom (at (a, 0.5, 0.6)), 12.0f);
    const juce::String handle = "Drag: mirrored handle  |  Alt+Drag: independent handle  |  Alt+Click: remove it";

    roll.mouseMove (pointer.event (tip + juce::Point<float> (2.0f, 2.0f), {}, false));
    EXPECT_EQ (roll.gestures.contextHint, handle);
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Pulls the tip by 0.05 of the note's width, from 0.15 to 0.2; the in-handle follows to -0.2
    // because Alt is not held.
    pointer.gesture (tip, tip + juce::Point<float> (0.05f * w, 0.0f));
    EXPECT_NEAR (pressure (a)[1].hox, 0.2, 0.01);
    EXPECT_NEAR (pressure (a)[1].hix, -0.2, 0.01) << "mirrored";

    marks.selected.clear ();
    marks.selectedOwner = -1;
    // This is where the drag left the tip, so the lost selection is the only reason for the
    // missing hint.
    const auto moved = at (a, 0.5, 0.6) + juce::Point<float> (0.2f * w, -0.1f * area ().getHeight () / 1.1f);
    roll.mouseMove (pointer.event (moved, {}, false));
    EXPECT_NE (roll.gestures.contextHint, handle);
}

TEST_F (NoteLaneFixture, SelectedLanePointsMoveByThePointersChangeAlone)
{
    sequence.setPressurePoints (a, {{0.0, 0.2}, {0.3, 0.4}, {0.6, 0.6}, {1.0, 0.2}});
    roll.syncFromModel ();
    auto& marks = roll.lanePanel.state ().expressionMarks;
    marks.selectedOwner = a;
    marks.selected = {1, 2};
    // The change is 0.6, which would take the second selected point to 1.2, so that one is held at
    // 1. The pressed point must still reach 0.9; if the whole group stopped with the second, it
    // would end at 0.7.
    pointer.gesture (at (a, 0.3, 0.4), at (a, 0.9, 0.4));
    // Each selected point moves by the change, held only to the note's 0..1.
    bool found = false;
    for (const auto& point : pressure (a))
        found = found || (std::abs (point.t - 0.9) < 2e-3 && std::abs (point.v - 0.4) < 2e-3);
    // Lists the resulting points as time/value pairs for the failure message.
    juce::String shown;
    for (const auto& point : pressure (a))
        shown << point.t << "/" << point.v << " ";
    EXPECT_TRUE (found) << "the point pressed at 0.3 lands under the pointer at 0.9: " << shown;
}

// A middle press beside the points of the current note's lane is no left press: nothing is added.
TEST_F (NoteLaneFixture, AMiddlePressOffThePointsAddsNoLanePoint)
{
    const auto before = pressure (a).size ();
    const auto undos = sequence.getUndoPushCount ();
    // A left press at such a free spot would add a point, and the unchanged undo count shows that
    // not even an empty step is recorded.
    pointer.press (at (a, 0.25, 0.95), Mods (Mods::middleButtonModifier));
    pointer.release (at (a, 0.25, 0.95));
    EXPECT_EQ (pressure (a).size (), before);
    EXPECT_EQ (sequence.getUndoPushCount (), undos);
}
