/*
 * Checks LFOs laid over note lanes and CC lanes, through their menus and the LFO window: edit,
 * cancel, apply, bake and delete. An override catches each menu with its callback, so a test picks
 * an item by calling the handler with the item's number. Edit opens a session and a dialog;
 * cancelling puts the LFO back, while apply, bake and delete make one undo step each. Another test
 * changes the lane under an open dialog and asks for a refresh.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollLaneLfoRefresh.h"
#include "gui/tools/launch/RollToolWindowTypes.h"

#include "gui/tools/generators/LFODialog.h"
#include "model/CurveMath.h"
#include "model/NoteSequenceEdit.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// One two-beat note with three slide points and an LFO over the first two of them. The handler
// belongs to the last menu shown and can be called several times, until another menu replaces it.
struct LaneLfoMenuFixture : test::RollFixture
{
    int id = 0;
    juce::PopupMenu shown;
    std::function<void (int)> handler;

    LaneLfoMenuFixture ()
    {
        NoteData n;
        n.len = 2.0;
        id = sequence.addNote (n);
        sequence.setSlidePoints (id, {{0.0, 0.5}, {0.5, 0.8}, {1.0, 0.5}});
        ExpressionLfo lfo;
        // The LFO covers the first half of the note, from slide point 0 to slide point 1, and
        // brings two points of its own.
        lfo.type = 1, lfo.t0 = 0.0, lfo.t1 = 0.5, lfo.ai0 = 0, lfo.ai1 = 1;
        lfo.EAP = {{0.1, 0.9}, {0.4, 0.1}};
        sequence.addExpressionLfo (id, lfo);
        roll.syncFromModel ();
        roll.menus.menuShownOverride =
            [this] (const juce::PopupMenu& m, RollMenus::Kind kind, std::function<void (int)> f)
        {
            EXPECT_EQ (kind, RollMenus::Kind::laneLfo);
            shown = m;
            handler = std::move (f);
        };
    }
    NoteData note () const
    {
        NoteData n;
        sequence.getNote (id, n);
        return n;
    }
    std::size_t undoSteps () { return NoteSequence::ScopedEdit (sequence).getUndoStepCount (); }
    juce::StringArray items () const
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (shown); it.next ();)
            out.add (it.getItem ().isSeparator ? "-" : it.getItem ().text);
        return out;
    }
};
} // namespace

TEST_F (LaneLfoMenuFixture, TheMenuEditsBakesAndDeletes)
{
    roll.laneLfos.showExpressionLfoMenu (id, 0, 100.0f, 200.0f);
    EXPECT_EQ (items ().joinIntoString ("|"), "Edit LFO|Bake LFO to Points|-|Delete LFO");
    ASSERT_TRUE (handler != nullptr);

    handler (0); // dismissed
    EXPECT_EQ (note ().ExprLFO.size (), 1u);

    handler (1); // Edit: off the note while the dialog shows it
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr) << "Edit opens the LFO Generator on the lane's LFO";
    EXPECT_FALSE (window->speedAnchorEnabled);
    EXPECT_FALSE (window->deleteButton.isVisible ()) << "lane LFOs are deleted from their menu";
    EXPECT_EQ (window->spanEnd, 0.5);
    EXPECT_TRUE (roll.laneLfos.session ().isOpen ());
    EXPECT_TRUE (note ().ExprLFO.empty ());
    // Cancel closes the window, so this pointer must not be used after it.
    window->cancel ();
    EXPECT_EQ (roll.toolWindows.lfoDialog, nullptr) << "Cancel closes the window";
    EXPECT_FALSE (roll.laneLfos.session ().isOpen ());
    EXPECT_EQ (note ().ExprLFO.size (), 1u);
    EXPECT_EQ (undoSteps (), 0u);

    handler (2); // Bake
    EXPECT_EQ (undoSteps (), 1u);
    EXPECT_TRUE (note ().ExprLFO.empty ());
    // Three slide points, less the two under the LFO, plus its own two, makes three.
    EXPECT_EQ (note ().SlideP.size (), 3u) << "the LFO's two points and the lane's last";
    EXPECT_EQ (roll.getNotes ()[0].SlideP.size (), 3u) << "the roll shows it";

    // Undo brings the LFO back and takes the count to 0, so the same handler can delete it and the
    // count reads 1 again.
    sequence.undo ();
    handler (3); // Delete
    EXPECT_EQ (undoSteps (), 1u);
    EXPECT_TRUE (note ().ExprLFO.empty ());
    EXPECT_EQ (note ().SlideP.size (), 3u) << "the lane's own points show again";
}

TEST_F (LaneLfoMenuFixture, ACcLaneDialogAppliesOneStepAndClearsTheLanesSelection)
{
    const int laneId = sequence.addCCLane (1, {}, -1);
    {
        // The block closes the edit before the roll reads the lanes. The curve is changed through
        // a pointer, and republishCCLanes follows the change.
        NoteSequence::ScopedEdit edit (sequence);
        edit.editCCLane (laneId)->CCP = {{0.0, 0.2}, {4.0, 0.6}};
        edit.republishCCLanes ();
    }
    roll.syncLanesFromModel ();
    roll.rollView.lanePanel.ccMarks.selectedOwner = laneId;
    roll.rollView.lanePanel.ccMarks.selected = {0, 1};
    // The last two arguments are point indices: the run goes from point 0 to point 1, beats 0 to
    // 4.
    roll.laneLfos.showCCLaneLfoDialog (laneId, 0, 1);
    ASSERT_TRUE (roll.laneLfos.session ().isOpen ());
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->spanEnd, 1.0) << "a CC run is 0..1 to the dialog";
    EXPECT_EQ (window->noteBeats, 4.0) << "the beats between the lane points";
    window->apply ();
    EXPECT_EQ (undoSteps (), 1u);
    ASSERT_EQ (roll.getLanes ().back ().CCLFO.size (), 1u);
    EXPECT_TRUE (roll.rollView.lanePanel.ccMarks.selected.empty ());

    roll.laneLfos.showCCLaneLfoMenu (laneId, 0, 10.0f, 10.0f);
    EXPECT_EQ (items ()[0], "Edit LFO...");
}

TEST_F (LaneLfoMenuFixture, AnOpenCcLaneWindowFollowsEditsOfTheLaneOutsideItsRun)
{
    const int laneId = sequence.addCCLane (1, {}, -1);
    // Changes the model, closes the edit and then syncs the roll. The dialog's refresh is called
    // separately, so each step can check whether it reports a change.
    const auto editLane = [&] (std::function<void (AutomationCurve&)> change)
    {
        {
            NoteSequence::ScopedEdit edit (sequence);
            change (edit.editCCLane (laneId)->CCP);
            edit.republishCCLanes ();
        }
        roll.syncLanesFromModel ();
    };
    editLane ([] (AutomationCurve& p) { p = {{0.0, 0.2}, {2.0, 0.4}, {4.0, 0.6}, {6.0, 0.3}}; });
    // The run is points 1 to 2, beats 2 to 4; points 0 and 3 lie outside it.
    roll.laneLfos.showCCLaneLfoDialog (laneId, 1, 2);
    auto& s = roll.laneLfos.session ();
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (refreshLaneLfoDialogFromModel (roll.rollView, roll.laneLfos, roll.lfoWindow)) << "nothing moved";

    // A point after the run changes (an undo, a drag on the lane panel): the base follows.
    editLane ([] (AutomationCurve& p) { p.back ().v = 0.9; });
    EXPECT_TRUE (refreshLaneLfoDialogFromModel (roll.rollView, roll.laneLfos, roll.lfoWindow));
    EXPECT_DOUBLE_EQ (s.savedPoints[3].v, 0.9);
    EXPECT_FALSE (refreshLaneLfoDialogFromModel (roll.rollView, roll.laneLfos, roll.lfoWindow)) << "told once";

    // The run's first end moves while the window anchors it: the span starts there.
    if (! s.endpointsValid)
    {
        const auto& live = roll.getLanes ().back ().CCP;
        s.endpointsValid = true;
        // The run begins at point 1. The lower bound of 2 keeps its end from falling before the
        // point the dialog was opened on.
        s.firstPoint = live[1], s.lastPoint = live[(size_t) std::max (2, s.pointCount)];
    }
    // A copy, since s refers to the live session and its firstPoint can change with the refresh.
    const auto seen = s.firstPoint;
    // Point 1 goes from beat 2 to 2.5 and from 0.4 to 0.7. The run then lasts 4 - 2.5 = 1.5 beats,
    // and the dialog's scale takes 0..1 to -6..6, so 0.7 becomes 2.4.
    editLane ([seen] (AutomationCurve& p) { p[1] = {seen.t + 0.5, seen.v + 0.3}; });
    EXPECT_TRUE (refreshLaneLfoDialogFromModel (roll.rollView, roll.laneLfos, roll.lfoWindow));
    EXPECT_NEAR (s.t0, 2.5, 1e-9);
    EXPECT_NEAR (window->noteBeats, 1.5, 1e-9);
    EXPECT_NEAR (window->spanStartValue, 0.7 * 12.0 - 6.0, 1e-9);
    EXPECT_NEAR (window->basePitchAt (0.0), 0.7 * 12.0 - 6.0, 1e-9) << "the wave rides on the moved base";

    // A lane that no longer fits the run is left alone.
    editLane ([] (AutomationCurve& p) { p.push_back ({8.0, 0.1}); });
    // The lane now has five points where the dialog was opened on four, so no refresh is reported.
    EXPECT_FALSE (refreshLaneLfoDialogFromModel (roll.rollView, roll.laneLfos, roll.lfoWindow));
    window->cancel ();
}

// A CC lane's points stand in the order the preview and the bake write them, and an LFO whose Edit
// is cancelled comes back at the end of the lane's list.
TEST_F (LaneLfoMenuFixture, ACcLanesPreviewAndBakeKeepTheirOrderAndACancelledEditGoesLast)
{
    const int laneId = sequence.addCCLane (1, {}, -1);
    const AutomationCurve own{{0.0, 0.2}, {2.0, 0.4}, {6.0, 0.6}, {8.0, 0.3}};
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.editCCLane (laneId)->CCP = own;
        edit.republishCCLanes ();
    }
    roll.syncLanesFromModel ();
    const auto times = [this]
    {
        std::vector<double> out;
        for (const auto& p : roll.getLanes ().back ().CCP)
            out.push_back (p.t);
        return out;
    };

    // A rendering that runs backwards in time: the run from beat 2 to beat 6 as it came.
    roll.laneLfos.showCCLaneLfoDialog (laneId, 1, 2);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    // Preview times are fractions of the run: over four beats from beat 2, 0.5 becomes beat 4 and
    // 0.25 becomes beat 3. The two replace points 1 and 2.
    PitchPoint late, early;
    late.t = 0.5, early.t = 0.25;
    window->onPreview ({late, early});
    EXPECT_EQ (times (), (std::vector<double>{0.0, 4.0, 3.0, 8.0})) << "not sorted again";
    window->cancel ();
    EXPECT_TRUE (curvesEqual (roll.getLanes ().back ().CCP, own));

    // Two LFOs; Edit the first, then Cancel: the lane as before, that LFO now last.
    LaneLfo first, second;
    first.t0 = second.t0 = 2.0, first.t1 = second.t1 = 6.0;
    first.ai0 = second.ai0 = 1, first.ai1 = second.ai1 = 2;
    // The differing cy values tell the two apart in the checks below. Of the two, first is given
    // points, in lane beats and out of order.
    first.cy = 3.0, second.cy = 7.0;
    first.CGP = {{5.0, 0.9}, {3.0, 0.1}};
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.editCCLane (laneId)->CCLFO = {first, second};
        edit.republishCCLanes ();
    }
    roll.syncLanesFromModel ();
    roll.laneLfos.showCCLaneLfoMenu (laneId, 0, 10.0f, 10.0f);
    ASSERT_TRUE (handler != nullptr);
    handler (1);
    // The earlier window was cancelled, so the pointer has to be fetched anew.
    window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    window->cancel ();
    auto lfos = roll.getLanes ().back ().CCLFO;
    ASSERT_EQ (lfos.size (), 2u);
    EXPECT_EQ (lfos[0].cy, 7.0);
    EXPECT_EQ (lfos[1].cy, 3.0) << "the edited LFO at the end";
    EXPECT_TRUE (curvesEqual (roll.getLanes ().back ().CCP, own));
    EXPECT_EQ (undoSteps (), 0u);

    // Bake: the points before the span, the LFO's in its own order, those after it.
    roll.laneLfos.showCCLaneLfoMenu (laneId, 1, 10.0f, 10.0f);
    // After the cancel the list stands as 7, 3 by cy, so index 1 is the LFO with points at beats 5
    // and 3. The other one stays on the lane.
    handler (2);
    EXPECT_EQ (times (), (std::vector<double>{0.0, 5.0, 3.0, 8.0})) << "not sorted again";
    lfos = roll.getLanes ().back ().CCLFO;
    ASSERT_EQ (lfos.size (), 1u);
    EXPECT_EQ (lfos[0].cy, 7.0);
    EXPECT_EQ (undoSteps (), 1u);
}

// A note lane's LFO whose Edit is cancelled comes back unchanged at the end of the note's list.
TEST_F (LaneLfoMenuFixture, ACancelledEditPutsTheNotesLfoLast)
{
    // A second LFO of another type, so the order can be read from type: 1, 2 before the edit and
    // 2, 1 after the cancel.
    ExpressionLfo pan;
    pan.type = 2, pan.t0 = 0.2, pan.t1 = 0.8, pan.cy = 7.0;
    sequence.addExpressionLfo (id, pan);
    roll.syncFromModel ();
    const auto before = note ();
    ASSERT_EQ (before.ExprLFO.size (), 2u);

    roll.laneLfos.showExpressionLfoMenu (id, 0, 100.0f, 200.0f);
    ASSERT_TRUE (handler != nullptr);
    handler (1);
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    window->cancel ();
    const auto after = note ();
    ASSERT_EQ (after.ExprLFO.size (), 2u);
    EXPECT_EQ (after.ExprLFO[0].type, 2);
    EXPECT_EQ (after.ExprLFO[1].type, 1) << "the edited LFO at the end";
    EXPECT_EQ (after.ExprLFO[1].EAP.size (), before.ExprLFO[0].EAP.size ());
    EXPECT_TRUE (curvesEqual (after.SlideP, before.SlideP));
    EXPECT_EQ (undoSteps (), 0u);
}
