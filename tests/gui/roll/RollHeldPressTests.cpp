#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct HeldFixture : test::RollFixture
{
    juce::uint32 now = 5000;
    HeldFixture ()
    {
        roll.heldPresses.clock = [this] { return now; };
        sequence.addNoteAt (60, 0.0, 1.0);
        sequence.addNoteAt (64, 1.0, 1.0);
        roll.syncFromModel ();
    }
};
} // namespace

TEST_F (HeldFixture, AHeldRightPressOpensItsMenuOnceAfterAQuarterSecond)
{
    auto& held = roll.heldPresses;
    held.pendingNoteMenu = {true, 1, -1, 40.0f, 50.0f, now};
    held.pendingPointMenu = {true, 0, 2, 10.0f, 20.0f, now + 100};
    struct Step
    {
        juce::uint32 at;
        int noteMenus, pointMenus;
    };
    for (const auto& s :
         {Step{249, 0, 0}, Step{250, 1, 0}, Step{300, 1, 0}, Step{349, 1, 0}, Step{350, 1, 1}, Step{2000, 1, 1}})
    {
        now = 5000 + s.at;
        roll.openHeldContextMenus ();
        EXPECT_EQ (roll.menus.noteMenuRequests, s.noteMenus) << s.at;
        EXPECT_EQ ((int) held.pointMenuRequests.size (), s.pointMenus) << s.at;
    }
    EXPECT_EQ (held.noteMenuRequest.noteIndex, 1);
    EXPECT_FLOAT_EQ (held.noteMenuRequest.x, 40.0f);
    EXPECT_EQ (held.pointMenuRequests[0].pointIndex, 2);

    // A note index the roll no longer has opens nothing.
    held.pendingNoteMenu = {true, 7, -1, 0.0f, 0.0f, now};
    now += 1000;
    roll.openHeldContextMenus ();
    EXPECT_EQ (roll.menus.noteMenuRequests, 1);
}

TEST_F (HeldFixture, AStuckSegmentPressIsTakenBackAfterItsHold)
{
    auto& held = roll.heldPresses;
    sequence.pushUndoSnapshot (); // the press's own snapshot
    sequence.addNoteAt (70, 2.0, 1.0);
    roll.syncFromModel ();
    held.segmentPress = {true, 1, 2, now};
    now += 1299;
    roll.cancelStuckSegmentPress ();
    EXPECT_TRUE (held.segmentPress.armed);
    EXPECT_EQ (sequence.getNoteCount (), 3);

    now += 1;
    roll.cancelStuckSegmentPress ();
    EXPECT_FALSE (held.segmentPress.armed);
    EXPECT_EQ (held.segmentPress.firstPoint, -1);
    EXPECT_TRUE (held.segmentPressTimedOut);
    EXPECT_EQ (sequence.getNoteCount (), 2) << "the model went back to the press's snapshot";
    EXPECT_EQ (roll.getNotes ().size (), 2u) << "and the roll followed it";
    EXPECT_TRUE (sequence.canUndo ()) << "a fresh snapshot was taken";

    // The millisecond counter wraps without a late or early cancel.
    held.segmentPressTimedOut = false;
    now = 0xffffff00u;
    held.segmentPress = {true, 0, 1, now};
    now += 0x200u; // 512 ms later, past the wrap
    roll.cancelStuckSegmentPress ();
    EXPECT_TRUE (held.segmentPress.armed);
}

TEST_F (HeldFixture, APencilSegmentPressHeldPastItsHoldLeavesTheSelectionFrame)
{
    struct Case
    {
        int tool;
        bool selected, framed;
    };
    for (const auto& c : {Case{0, true, true}, Case{2, true, false}, Case{0, false, false}})
    {
        auto& view = roll.rollView;
        roll.setTool (c.tool, 0);
        view.gestures.pencilBoxSelected = false;
        view.selectedNoteIds.clear ();
        if (c.selected)
            view.selectedNoteIds = {roll.getNotes ()[0].id};
        sequence.pushUndoSnapshot ();
        roll.heldPresses.segmentPress = {true, 0, 1, now};
        now += 1300;
        roll.cancelStuckSegmentPress ();
        EXPECT_EQ (view.gestures.pencilBoxSelected, c.framed) << c.tool << " " << c.selected;
    }
}
