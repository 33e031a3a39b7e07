/*
 * Drives cancelStuckSegmentPress on a roll whose press clock is a plain variable, so a hold of any
 * length passes without waiting. Each test arms a press by hand with the current time, moves the
 * clock on and asks for the cancel. An undo snapshot is pushed before arming, because the cancel
 * takes the model back to it.
 */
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
        // The lambda reads now through this, so raising the member ages a press already armed.
        roll.heldPresses.clock = [this] { return now; };
        sequence.addNoteAt (60, 0.0, 1.0);
        sequence.addNoteAt (64, 1.0, 1.0);
        roll.syncFromModel ();
    }
};
} // namespace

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

    // 1299 + 1 = 1300 ms: the hold ends exactly here, not one tick later.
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
    // 0xffffff00 + 0x200 wraps to 0x100, and the unsigned difference is still 512, below 1300.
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
    // The frame appears only with tool 0 and a selected note; the other two cases drop one
    // condition each.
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
