/*
 * Checks what copy, paste, Escape, Ctrl+D and the delete keys do when the lane panel has a ruler
 * range, a cursor or selected points, and when the keys fall through to the notes. The fixture
 * fills a sequence and syncs the roll from it; the tests then work through pointer gestures on the
 * lane header, key presses and some view state set by hand. Results are read back mainly from the
 * sequence, along with its count of undo steps.
 */
#include "gui/roll/PianoRollEditor.h"

#include "gui/paint/LanePanelState.h"
#include "model/NoteSequenceEdit.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;

// Two four-beat notes, at beats 0 and 4, and a CC lane that rises from 0 to 1 at beat 2 and falls
// back by beat 4. Pressure points run over 0..1 of their note, while CC points stand in beats.
struct LaneClipboardFixture : test::RollFixture
{
    test::PointerDriver pointer{roll};
    int laneId = -1, first = 0, second = 0;

    static AutomationCurve curve (std::initializer_list<std::pair<double, double>> tv)
    {
        AutomationCurve out;
        for (const auto& [t, v] : tv)
            out.push_back ({t, v});
        return out;
    }

    LaneClipboardFixture ()
    {
        NoteData n;
        n.nn = 60;
        n.start = 0.0;
        n.len = 4.0;
        n.PressP = curve ({{0.0, 0.2}, {0.5, 0.8}, {1.0, 0.2}});
        n.prEd = true;
        first = sequence.addNote (n);
        n.start = 4.0;
        n.PressP = curve ({{0.0, 0.3}, {1.0, 0.3}});
        second = sequence.addNote (n);
        laneId = sequence.addCCLane (74, "Brightness", -1);
        // The lanes come as a copy, so the new curve reaches the sequence through setCCLanes.
        auto lanes = sequence.getCCLanesCopy ();
        lanes[0].CCP = curve ({{0.0, 0.0}, {2.0, 1.0}, {4.0, 0.0}});
        sequence.setCCLanes (lanes);
        roll.syncFromModel ();
        roll.syncLanesFromModel ();
        roll.setExpressionPanelOpen (true);
        paintOnce ();
    }

    AutomationCurve ccPoints () const { return sequence.getCCLanesCopy ()[0].CCP; }
    AutomationCurve pressure (int id) const
    {
        NoteData n;
        sequence.getNote (id, n);
        return n.PressP;
    }
    // The temporary edit lives until the count has been read. What the fixture sets up is not
    // expected to count, so a first paste brings it to 1.
    std::size_t undoSteps () { return NoteSequence::ScopedEdit (sequence).getUndoStepCount (); }
    float headerY () const { return expressionHeaderBounds (roll.rollView).getCentreY (); }
    float xOf (double beat) const { return roll.getGeometry ().beatToX (beat); }
    bool key (juce::juce_wchar c, int mods) { return roll.keyPressed (juce::KeyPress ((int) c, Mods (mods), c)); }
    void rulerRange (double from, double to)
    {
        pointer.gesture ({xOf (from), headerY ()}, {xOf (to), headerY ()}, Mods::rightButtonModifier);
    }
    // A press and release at one spot, with no drag between, sets the cursor; a range takes a
    // right-button drag.
    void rulerCursor (double at)
    {
        pointer.press ({xOf (at), headerY ()});
        pointer.release ({xOf (at), headerY ()});
    }
    static void expectPoints (const AutomationCurve& got, std::initializer_list<std::pair<double, double>> want)
    {
        // A failed ASSERT leaves this helper, not the test that called it. It also keeps got[i]
        // below from running past the end.
        ASSERT_EQ (got.size (), want.size ());
        size_t i = 0;
        for (const auto& [t, v] : want)
        {
            EXPECT_NEAR (got[i].t, t, 1e-9) << "point " << i;
            EXPECT_NEAR (got[i].v, v, 1e-9) << "point " << i;
            ++i;
        }
    }
};
} // namespace

TEST_F (LaneClipboardFixture, ACcRangeCopiesAndPastesAtTheCursorAsOneStep)
{
    roll.lanePanel.showCcLane (laneId);
    paintOnce ();
    // Beats 1 and 3 lie half way along the two slopes, so the range reads 0.5, 1.0 and 0.5. Pasted
    // at beat 6, these land on 6, 7 and 8.
    rulerRange (1.0, 3.0);
    ASSERT_TRUE (roll.lanePanel.state ().ccRuler.rangeShown);
    EXPECT_TRUE (key ('c', Mods::ctrlModifier));

    rulerCursor (6.0);
    ASSERT_TRUE (roll.lanePanel.state ().ccRuler.cursorShown);
    EXPECT_FALSE (roll.lanePanel.state ().ccRuler.rangeShown) << "setting the cursor hides the range";
    EXPECT_TRUE (key ('v', Mods::ctrlModifier));
    // The range's ends are read off the lines between the points.
    expectPoints (ccPoints (), {{0.0, 0.0}, {2.0, 1.0}, {4.0, 0.0}, {6.0, 0.5}, {7.0, 1.0}, {8.0, 0.5}});
    EXPECT_EQ (undoSteps (), 1u);
    EXPECT_EQ (roll.getLanes ()[0].CCP.size (), 6u) << "the roll shows the pasted points";

    // Pasted over a range, the copy is stretched into it and replaces what lay inside.
    rulerRange (1.0, 3.0);
    // The clipboard still holds the first copy. Range and copy are both two beats long, so the
    // stretch is 1 here: the old point at beat 2 goes, and points at 1, 2 and 3 come in.
    EXPECT_TRUE (key ('v', Mods::ctrlModifier));
    expectPoints (ccPoints (),
                  {{0.0, 0.0}, {1.0, 0.5}, {2.0, 1.0}, {3.0, 0.5}, {4.0, 0.0}, {6.0, 0.5}, {7.0, 1.0}, {8.0, 0.5}});
    // One undo for each paste, the later one first.
    sequence.undo ();
    sequence.undo ();
    expectPoints (ccPoints (), {{0.0, 0.0}, {2.0, 1.0}, {4.0, 0.0}});
}

TEST_F (LaneClipboardFixture, ANoteRangeOfPressurePastesIntoTheFocusedNote)
{
    roll.rollView.focusedNoteId = first;
    roll.lanePanel.state ().activeLaneTab = pressureTab;
    paintOnce ();
    // A quarter of the way in, half way up the slope from 0.2 to 0.8, the curve reads 0.5; at
    // three quarters it reads 0.5 again on the way down.
    rulerRange (1.0, 3.0); // a quarter to three quarters of the first note
    ASSERT_TRUE (roll.lanePanel.state ().noteRuler.rangeShown);
    EXPECT_TRUE (key ('c', Mods::ctrlModifier));

    roll.rollView.focusedNoteId = second;
    roll.rollView.selectedNoteIds = {second};
    paintOnce ();
    // Both notes last four beats, so the copied half keeps its width: 0.25, 0.5 and 0.75 go to
    // 0.5, 0.75 and 1.0, before the last one is moved in.
    rulerCursor (6.0); // half way through the second note
    EXPECT_TRUE (key ('v', Mods::ctrlModifier));
    // The copied half fills the second half; its last point, landing on the note's own end
    // point, moves in a little so both stay.
    expectPoints (pressure (second), {{0.0, 0.3}, {0.5, 0.5}, {0.75, 0.8}, {0.9985, 0.5}, {1.0, 0.3}});
    EXPECT_EQ (undoSteps (), 1u);
    expectPoints (pressure (first), {{0.0, 0.2}, {0.5, 0.8}, {1.0, 0.2}});
}

TEST_F (LaneClipboardFixture, EscapeAndSelectNoneTakeTheRulersAwayAndNotesCopyWithoutThem)
{
    roll.lanePanel.showCcLane (laneId);
    paintOnce ();
    for (const bool escape : {true, false})
    {
        // Setting the cursor hides a range, so a range is drawn again after it to have one on show
        // when the key comes.
        rulerRange (1.0, 3.0);
        rulerCursor (5.0);
        rulerRange (1.0, 2.0);
        ASSERT_TRUE (roll.lanePanel.state ().ccRuler.rangeShown);
        if (escape)
            roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            key ('d', Mods::ctrlModifier);
        EXPECT_FALSE (roll.lanePanel.state ().ccRuler.rangeShown) << escape;
        EXPECT_FALSE (roll.lanePanel.state ().ccRuler.cursorShown) << escape;
    }

    // Without a range the notes are copied; with the panel closed Ctrl+V pastes notes again.
    roll.rollView.selectedNoteIds = {first};
    EXPECT_TRUE (key ('c', Mods::ctrlModifier));
    EXPECT_EQ (roll.editCommands.noteClipboard.size (), 1u);
    roll.setExpressionPanelOpen (false);
    EXPECT_TRUE (key ('v', Mods::ctrlModifier));
    EXPECT_EQ (sequence.getNotesCopy ().size (), 3u);
    EXPECT_EQ (ccPoints ().size (), 3u);
}

TEST_F (LaneClipboardFixture, DeleteRemovesSelectedLanePointsButKeepsTwo)
{
    auto lanes = sequence.getCCLanesCopy ();
    lanes[0].CCP = curve ({{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.5}, {4.0, 0.0}});
    sequence.setCCLanes (lanes);
    roll.syncLanesFromModel ();
    roll.lanePanel.showCcLane (laneId);
    paintOnce ();
    auto& s = roll.lanePanel.state ();
    s.ccMarks.selectedOwner = laneId;
    // Three of the four points are selected, yet the first one survives with the unselected last,
    // so the lane keeps both its ends.
    s.ccMarks.selected = {0, 1, 2};
    roll.rollView.focusedNoteId = first; // the lane's points go before the note
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    expectPoints (ccPoints (), {{0.0, 0.0}, {4.0, 0.0}});
    EXPECT_EQ (undoSteps (), 1u);
    EXPECT_TRUE (s.ccMarks.selected.empty ());
    EXPECT_EQ (sequence.getNotesCopy ().size (), 2u);

    s.activeLaneTab = pressureTab;
    paintOnce ();
    s.expressionMarks.selectedOwner = first;
    // Taking the middle one of three points leaves exactly two, which is still allowed.
    s.expressionMarks.selected = {1};
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    expectPoints (pressure (first), {{0.0, 0.2}, {1.0, 0.2}});
    EXPECT_EQ (undoSteps (), 2u);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 2u);

    s.expressionMarks.selectedOwner = first;
    s.expressionMarks.selected = {0};
    roll.rollView.focusedNoteId = first;
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (sequence.getNotesCopy ().size (), 1u) << "with two points left the key deletes the focused note";
}
