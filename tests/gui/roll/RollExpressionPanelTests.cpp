/*
 * Opens the roll's expression panel on chosen notes, changes, applies, cancels or undoes a shape,
 * and compares the panel's state with the layers stored in the sequence and with the number of
 * undo steps. While the panel is open, its changes reach the sequence as a preview that raises the
 * version but adds no step; closing either puts the unshaped notes back or leaves one step. The
 * fixture writes notes straight into the sequence, and a selection has to follow the adding, since
 * it first syncs the roll from the model. The last test builds its own sequence and editor, so
 * that it can destroy the editor and look at what stays behind.
 */
#include "gui/roll/PianoRollEditor.h"

#include "model/NoteSequenceEdit.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"
#include "tools/expression/ExpressionPresets.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Notes are written to and read from the sequence directly, so an assertion sees what the model
// holds and not what the panel shows.
struct ExpressionPanelFixture : test::RollFixture
{
    // A reference into the base fixture's roll. The base is constructed before this member and
    // destroyed after it, so the reference is still good in the destructor body below.
    RollExpressionPanel& panel = roll.expression;

    // Returns the id given by the sequence. Group 0 adds a plain note; a positive group adds one
    // layer with the lane's default settings, so add (60, 0, 1, 5) is pitch 60 at beat 0, one beat
    // long, with one layer of group 5 on lane 0.
    int add (int pitch, double start, double length, int group = 0, int lane = 0)
    {
        NoteData n;
        n.nn = pitch, n.start = start, n.len = length;
        if (group > 0)
        {
            auto spec = defaultExpressionToolSpec (lane);
            n.ExprLayer.push_back (makeExpressionLayer (group, spec, 0.0, 1.0, length, 0.0, 1.0));
        }
        return sequence.addNote (n);
    }
    // The sync comes first so that the roll knows notes added just before. The focus goes to the
    // lowest id, as a std::set iterates in ascending order, or to -1 when the set is empty. Only
    // the view's fields are written, so a test that needs a reaction to the selection calls it
    // itself, as the chip test does with updateExpressionAddChip.
    void select (std::set<int> ids)
    {
        roll.syncFromModel ();
        roll.rollView.selectedNoteIds = ids;
        roll.rollView.focusedNoteId = ids.empty () ? -1 : *ids.begin ();
    }
    // Returns a copy, which doesn't follow later edits: read the note again after each change.
    NoteData note (int id) const
    {
        NoteData n;
        sequence.getNote (id, n);
        return n;
    }
    // The ScopedEdit is a temporary that ends with the return statement, so no edit stays open
    // while the test goes on. Callers compare counts from before and after an action, so steps
    // left by the set-up don't matter.
    std::size_t undoSteps () { return NoteSequence::ScopedEdit (sequence).getUndoStepCount (); }
    // Joins g, ln and cb of each layer in stored order, with a space after each layer, hence the
    // trim in the caller. Two notes give the same text only with the same number of layers and
    // equal values in these three fields; other fields are not compared.
    juce::String layersOf (int id) const
    {
        juce::String out;
        for (const auto& l : note (id).ExprLayer)
            out << l.g << ":" << l.ln << ":" << l.cb << " ";
        return out;
    }
    ~ExpressionPanelFixture () override
    {
        // Has to come before the loop: the loop can only deliver a deletion that has already been
        // posted. Tests that end with the panel still open rely on it.
        panel.discardExpressionSession ();
        // A closed panel is deleted by a posted message: deliver it while this test's display lives.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
};
} // namespace

// The panel opens on the selection, or on the focused note when nothing is selected. With neither
// it stays closed and a notice tells the user why.
TEST_F (ExpressionPanelFixture, OpeningNeedsNotesAndTakesTheFocusedOne)
{
    const int id = add (60, 0, 1);
    select ({});
    roll.rollView.focusedNoteId = -1;
    panel.showExpressionPanel ();
    EXPECT_FALSE (panel.isOpen ());
    EXPECT_EQ (roll.notices.title (), "Expression");
    EXPECT_EQ (roll.notices.detail (), "Select notes first: the panel shapes the notes it opens on.");

    // Only the focus is set and the selection is still empty, so the count of 1 below shows that
    // opening itself puts the note into the selection.
    roll.rollView.focusedNoteId = id;
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isVisible ());
    EXPECT_EQ (roll.rollView.selectedNoteIds.count (id), 1u);
    EXPECT_TRUE (roll.isExpressionPanelVisible ());
    auto* first = panel.exprPanel.get ();
    panel.showExpressionPanel (); // only to the front
    EXPECT_EQ (panel.exprPanel.get (), first);
    // Other tools wait while it is open.
    EXPECT_TRUE (roll.toolWindows.blockIfExpressionOpen ("Strum"));
}

// Only b is selected, yet the session keeps 3 unshaped notes, since a, b and c share group 5:
// opening on one member takes in the whole group, and Cancel has to put back all of it.
TEST_F (ExpressionPanelFixture, CancelPutsBackTheWholeGroupWithoutAStep)
{
    const int a = add (60, 0, 1, 5), b = add (62, 1, 1, 5), c = add (64, 2, 1, 5);
    const auto before = sequence.getNotesCopy ();
    const auto steps = undoSteps ();
    select ({b});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    EXPECT_EQ (panel.session.unshaped.size (), 3u);
    // The text is read as a percentage, so "40" gives dp 0.4 where the default layer had 1.0.
    panel.exprPanel->typeDepth ("40");
    EXPECT_NEAR (note (a).ExprLayer[0].dp, 0.4, 1e-9); // the preview reaches the whole group
    panel.cancelExpressionPanel ();
    EXPECT_FALSE (panel.isOpen ());
    // Neither the preview nor taking it back may push a snapshot, or the user's next undo would do
    // nothing visible instead of taking back the edit made before the panel was opened.
    EXPECT_EQ (undoSteps (), steps);
    for (const int id : {a, b, c})
        EXPECT_NEAR (note (id).ExprLayer[0].dp, 1.0, 1e-9);
    EXPECT_EQ (sequence.getNotesCopy ().size (), before.size ());
}

// The version counts publications: one typed change to six notes raises it by 1, where a separate
// write for each note would raise it by 6.
TEST_F (ExpressionPanelFixture, EachChangeIsOnePublicationAndApplyOneStep)
{
    for (int i = 0; i < 6; ++i)
        add (60 + i, i, 1);
    std::set<int> ids;
    for (const auto& n : sequence.getNotesCopy ())
        ids.insert (n.id);
    select (ids);
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    // Read after opening, because opening already puts the default layer on the notes; only the
    // typed change may lie between the two readings.
    const auto version = sequence.getVersion ();
    const auto steps = undoSteps ();
    panel.exprPanel->typeDepth ("50");
    EXPECT_EQ (sequence.getVersion (), version + 1);
    EXPECT_EQ (undoSteps (), steps);
    panel.applyExpressionPanel ();
    EXPECT_FALSE (panel.isOpen ());
    EXPECT_EQ (undoSteps (), steps + 1);
    EXPECT_TRUE (panel.exprLastShapeValid);
    for (const int id : ids)
        EXPECT_EQ (note (id).ExprLayer.size (), 1u);
    // Undo must land on the notes as they were before the panel opened. If the step held the
    // previewed notes instead, the layers would still be there.
    sequence.undo ();
    for (const int id : ids)
        EXPECT_TRUE (note (id).ExprLayer.empty ());
}

TEST_F (ExpressionPanelFixture, ANeutralApplyTakesNoStep)
{
    const int id = add (60, 0, 1);
    select ({id});
    panel.showExpressionPanel ();
    auto spec = panel.exprPanel->spec;
    spec.cb = 0;
    // Both points keep their default values apart from the time set on p1, so the line between
    // them is level and the shape changes nothing.
    AutomationPoint p0, p1;
    p1.t = 1.0;
    spec.XS = std::vector<AutomationPoint>{p0, p1};
    panel.exprPanel->loadSettings (spec);
    const auto steps = undoSteps ();
    // The layer previewed at opening has to be gone when Apply returns, even though no step is
    // taken: a neutral layer is dropped, not stored.
    panel.applyExpressionPanel ();
    EXPECT_EQ (undoSteps (), steps);
    EXPECT_TRUE (note (id).ExprLayer.empty ());
}

// Tabs and lanes are numbered differently: tab 0 opens the panel on lane 3, and a switch to lane 1
// moves the lane panel to tab 2. Asking for the lane already shown is accepted.
TEST_F (ExpressionPanelFixture, TheLanePanelsTabChoosesTheLaneAndSwitchesAreRefusedWhileDirty)
{
    const int id = add (60, 0, 1);
    select ({id});
    roll.setExpressionPanelOpen (true);
    roll.lanePanel.state ().activeLaneTab = 0; // Velocity
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    EXPECT_EQ (panel.exprPanel->spec.ln, 3);
    EXPECT_TRUE (panel.switchExpressionLane (3));

    panel.exprPanel->typeDepth ("20");
    // A refusal returns false and explains itself in a notice whose title names the lane being
    // shaped, not the one asked for.
    EXPECT_FALSE (panel.switchExpressionLane (0));
    EXPECT_EQ (roll.notices.title (), "Expression: Velocity has unapplied changes");
    EXPECT_EQ (roll.notices.detail (), "Apply or Cancel to shape another lane.");

    // The flag is cleared by hand because Apply and Cancel would both close the panel, and the
    // next switch needs it open.
    panel.exprPanel->hasUnappliedChanges = false;
    EXPECT_TRUE (panel.switchExpressionLane (1));
    EXPECT_EQ (panel.exprPanel->spec.ln, 1);
    EXPECT_EQ (roll.lanePanel.state ().activeLaneTab, 2);
}

TEST_F (ExpressionPanelFixture, ThePanelSitsAwayFromTheNotes)
{
    const int left = add (60, 0, 1);
    select ({left});
    // The dragged position is static and so outlives a panel; it is cleared here so that the
    // default place is what gets measured.
    RollExpressionPanel::draggedPosition ().reset ();
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    EXPECT_EQ (panel.exprPanel->getRight (), roll.getWidth () - 56);
    panel.cancelExpressionPanel ();

    const auto& geometry = roll.getGeometry ();
    // Finds the beat that falls 100 px inside the roll's right edge. If beat 0 were at x = 60 with
    // 40 px a beat in a roll 1200 px wide, that would be (1200 - 100 - 60) / 40 = 26. A note there
    // lies where the panel would go by default, so the panel must move to the left side.
    const double farBeat = (roll.getWidth () - 100 - geometry.beatToX (0.0)) / geometry.pixelsPerBeat ();
    const int right = add (60, farBeat, 1);
    select ({right});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    EXPECT_EQ (panel.exprPanel->getX (), (int) geometry.noteArea ().getX () + 12);
}

// Two histories take part: the panel's edits, with one tag each in exprUndoTags, and the
// sequence's undo stack. Undo takes the latest of either kind: first the velocity goes from 10
// back to 100 while 'P' stays, then the depth goes from 0.3 back to 1.0.
TEST_F (ExpressionPanelFixture, UndoWhileOpenStepsBackPanelEditsAndModelEditsInOrder)
{
    const int id = add (60, 0, 1), other = add (70, 4, 1);
    select ({id});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    auto& history = panel.exprPanel->history;
    // No edit is recorded while a button is down, so the real mouse is kept out of the result.
    history.anyMouseButtonDown = [] { return false; };
    // Sets the starting point that the next commit is compared with. The two commits together
    // leave one 'P', so this one adds no tag.
    history.commit (false);
    panel.exprPanel->typeDepth ("30");
    history.commit (false);
    EXPECT_EQ (panel.exprUndoTags, std::vector<char> ({'P'}));

    sequence.pushUndoSnapshot (); // a model edit while the panel is open
    // The snapshot above has to be pushed before this change, so that it holds the old velocity,
    // 100.
    sequence.setNoteVelocity (other, 10);
    EXPECT_TRUE (roll.undoRedo (false));
    EXPECT_EQ (note (other).vel, 100);
    EXPECT_EQ (panel.exprUndoTags, std::vector<char> ({'P'}));
    EXPECT_TRUE (roll.undoRedo (false));
    EXPECT_NEAR (panel.exprPanel->spec.dp, 1.0, 1e-9);
    EXPECT_NEAR (note (id).ExprLayer[0].dp, 1.0, 1e-9);
    EXPECT_TRUE (roll.undoRedo (false)); // nothing tagged: handled, the model untouched
    // The undo before this one found nothing to take back and must not have used up the redo: the
    // typed depth of 0.3 returns.
    EXPECT_TRUE (roll.undoRedo (true));
    EXPECT_NEAR (panel.exprPanel->spec.dp, 0.3, 1e-9);
}

// The chip is offered for a selected note that the session doesn't shape yet. Adding the note is
// recorded with its own tag, 'A', so undo in the panel can tell it from a change of the shape.
TEST_F (ExpressionPanelFixture, TheAddChipOffersOutsideNotesAndAddsThemAsOneStep)
{
    const int id = add (60, 0, 1), outside = add (62, 1, 1);
    select ({id});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    select ({outside});
    panel.updateExpressionAddChip ();
    ASSERT_NE (panel.exprAddChip, nullptr);
    EXPECT_EQ (panel.exprAddChip->label, "Add to this shape");
    EXPECT_EQ (panel.exprAddChip->colour, juce::Colour (expressionLaneColour (panel.exprPanel->spec.ln)));
    const auto& geometry = roll.getGeometry ();
    // Y grows downwards, so a bottom edge no greater than the y of pitch 62 keeps the chip from
    // covering what lies below that line.
    EXPECT_LT (panel.exprAddChip->getBottom (), (int) geometry.pitchToY (62.0) + 1);

    panel.addNotesToExpressionPanel ({outside}, true);
    EXPECT_EQ (panel.exprAddChip, nullptr);
    EXPECT_EQ (panel.exprUndoTags.back (), 'A');
    EXPECT_EQ (note (outside).ExprLayer.size (), 1u);
    panel.updateExpressionAddChip ();
    EXPECT_EQ (panel.exprAddChip, nullptr); // shaped notes are not offered again

    EXPECT_TRUE (panel.undoRedoExpression (false));
    EXPECT_TRUE (note (outside).ExprLayer.empty ());
    // The id must leave the session together with the layer, or the panel would still count a note
    // as shaped that no longer is.
    EXPECT_EQ (panel.session.noteIds.count (outside), 0u);
}

TEST_F (ExpressionPanelFixture, ClearingTheSequenceDropsThePanelWithoutWritingBack)
{
    const int id = add (60, 0, 1);
    select ({id});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    sequence.clear ();
    const int fresh = add (64, 0, 1);
    // The session's notes are gone, so the reshape returns false and closes the panel. The count
    // of 1 below shows that the saved copy of the first note was not written back into the cleared
    // sequence.
    EXPECT_FALSE (panel.reshapeExpressionGroups ());
    EXPECT_FALSE (panel.isOpen ());
    EXPECT_TRUE (note (fresh).ExprLayer.empty ());
    EXPECT_EQ (sequence.getNoteCount (), 1);
}

// The keys are sent to the roll and not to the panel's window, so they must work while the roll
// has the keyboard focus.
TEST_F (ExpressionPanelFixture, EscapeCancelsReturnAppliesAndTheKeyOpens)
{
    const int id = add (60, 0, 1);
    select ({id});
    roll.expression.expressionShortcut ();
    ASSERT_TRUE (panel.isVisible ());
    // The layer is there before anything is typed: opening previews the default shape at once.
    EXPECT_FALSE (note (id).ExprLayer.empty ());
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isOpen ());
    EXPECT_TRUE (note (id).ExprLayer.empty ());

    panel.showExpressionPanel ();
    const auto steps = undoSteps ();
    // Nothing was typed, yet Return takes a step, since the default shape changes the note, unlike
    // the level one in ANeutralApplyTakesNoStep.
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (panel.isOpen ());
    EXPECT_EQ (undoSteps (), steps + 1);
    EXPECT_FALSE (note (id).ExprLayer.empty ());
}

TEST_F (ExpressionPanelFixture, TheGroupMenuListsOtherGroupsAndJoinTakesTheSelection)
{
    // Group 2 has two notes on lane 1, group 7 has one note on lane 0, and loose has no layer and
    // so belongs to no group.
    const int a = add (60, 0, 1, 2, 1), b = add (62, 1, 1, 2, 1), c = add (64, 2, 1, 7, 0), loose = add (65, 3, 1);
    juce::ignoreUnused (b);
    select ({c});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    // The panel is open on group 7, which is left out of its own list, so only group 2 remains.
    const auto entries = panel.groupMenuEntries ();
    ASSERT_EQ (entries.size (), 1u);
    EXPECT_EQ (entries[0].groupId, 2);
    EXPECT_EQ (entries[0].title, "Group 2   Slide   2 notes");

    panel.cancelExpressionPanel ();
    select ({loose});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    const auto steps = undoSteps ();
    // The window's join button opens the menu; picking Group 2 joins it.
    std::function<void (int)> picked;
    juce::StringArray items;
    // Takes the place of showing the menu, so that nothing waits for a click: the callback is kept
    // and later called with an item id.
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind kind, std::function<void (int)> f)
    {
        EXPECT_EQ (kind, RollMenus::Kind::expressionGroup);
        for (juce::PopupMenu::MenuItemIterator it (m); it.next ();)
            items.add (it.getItem ().text + "=" + juce::String (it.getItem ().itemID));
        picked = std::move (f);
    };
    ASSERT_TRUE (panel.exprPanel->joinButton.isVisible ());
    panel.exprPanel->joinButton.onClick ();
    // A note without a group is offered both. The item ids are the group numbers, so picked (2)
    // means group 2.
    EXPECT_EQ (items.joinIntoString ("|"), "Group 2=2|Group 7=7");
    ASSERT_TRUE (picked != nullptr);
    picked (2);
    EXPECT_EQ (roll.notices.title (), "Joined Group 2");
    // The panel takes over the lane of the group it joined.
    EXPECT_EQ (panel.exprPanel->spec.ln, 1);
    EXPECT_EQ (layersOf (loose).trim (), layersOf (a).trim ());
    EXPECT_EQ (undoSteps (), steps + 1);
    // The join is written as a step on the sequence's stack at once and not as a panel edit. That
    // is why there is no tag, why Cancel leaves the layer in place and why only the sequence's
    // undo removes it.
    EXPECT_TRUE (panel.exprUndoTags.empty ());
    panel.cancelExpressionPanel (); // Cancel keeps a join
    EXPECT_FALSE (note (loose).ExprLayer.empty ());
    sequence.undo ();
    EXPECT_TRUE (note (loose).ExprLayer.empty ());
}

// Both actions end the session with one step and without Apply. Removal works on the whole group:
// only a is selected, and b loses its layer too.
TEST_F (ExpressionPanelFixture, RemoveGroupAndBakeCloseWithOneStep)
{
    const int a = add (60, 0, 1, 4, 0), b = add (62, 1, 1, 4, 0);
    select ({a});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    EXPECT_EQ (panel.expressionGroupOnLane (0), 4);
    auto steps = undoSteps ();
    panel.removeExpressionGroup ();
    EXPECT_FALSE (panel.isOpen ());
    EXPECT_EQ (undoSteps (), steps + 1);
    EXPECT_TRUE (note (a).ExprLayer.empty () && note (b).ExprLayer.empty ());

    // Brings back both layers, so that the bake starts from the same group of two notes.
    sequence.undo ();
    select ({a, b});
    panel.showExpressionPanel ();
    steps = undoSteps ();
    panel.bakeExpressionGroup ();
    EXPECT_FALSE (panel.isOpen ());
    EXPECT_EQ (undoSteps (), steps + 1);
    EXPECT_TRUE (note (a).ExprLayer.empty ());
    // Baking takes the layer off just as removal does; this mark on the note shows that the bake
    // also touched the note itself.
    EXPECT_TRUE (note (a).prEd);
}

TEST_F (ExpressionPanelFixture, TheOpenPanelIsPaintedBesideTheNotes)
{
    const int id = add (60, 0, 2);
    select ({id});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true);
    {
        // The context lives in its own block, so drawing is finished before pixels are read from
        // the image.
        juce::Graphics g (image);
        roll.paintEntireComponent (g, false);
    }
    test::writePng (image, "roll-expression-panel");
    const auto centre = panel.exprPanel->getBounds ().getCentre ();
    // Compares a pixel 3 px below the panel's top edge with one 40 px above it in the same column.
    // Equal colours would mean that the panel was not drawn over the roll.
    EXPECT_NE (image.getPixelAt (centre.x, panel.exprPanel->getY () + 3),
               image.getPixelAt (centre.x, panel.exprPanel->getY () - 40));
}

TEST_F (ExpressionPanelFixture, ASliderDragPreviewsEveryStepAndIsOneUndoStep)
{
    const int id = add (60, 0, 1);
    select ({id});
    panel.showExpressionPanel ();
    ASSERT_TRUE (panel.isOpen ());
    auto& window = *panel.exprPanel;
    // Plays the part of the mouse button: the history asks for it through the callback, so the
    // test decides when the drag has ended.
    bool held = false;
    window.history.anyMouseButtonDown = [&held] { return held; };
    window.history.commit (false);

    auto& slider = window.depthSlider;
    const auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    // Builds an event at the given x, halfway down the slider. The slider is both the target and
    // the origin, so no coordinates need converting.
    auto event = [&] (float x, bool down)
    {
        const auto now = juce::Time::getCurrentTime ();
        const juce::Point<float> p (x, (float) slider.getHeight () / 2.0f);
        return juce::MouseEvent (
            source, p, down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys (), 1.0f,
            0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, p, now, 1, false);
    };
    const float right = (float) slider.getWidth () - 4.0f;
    const auto version = sequence.getVersion ();
    held = true;
    slider.mouseDown (event (right, true));
    // Moves left from the right end. The three places give three different depths, each of which
    // has to be published; the check below is "at least 3" because the mouse-down may publish as
    // well.
    for (const float fraction : {0.9f, 0.7f, 0.5f})
        slider.mouseDrag (event (right * fraction, true));
    EXPECT_LT (window.spec.dp, 0.7);
    EXPECT_GE (sequence.getVersion (), version + 3); // the model followed every step
    window.history.commit (false);
    EXPECT_TRUE (panel.exprUndoTags.empty ()); // nothing recorded while the button is down
    held = false;
    slider.mouseUp (event (right * 0.5f, false));
    // With the button up, one commit takes in the whole drag, so undo goes from the last depth
    // straight to 1.0 and not through the values on the way.
    window.history.commit (false);
    EXPECT_EQ (panel.exprUndoTags, std::vector<char> ({'P'}));
    EXPECT_TRUE (roll.undoRedo (false));
    EXPECT_NEAR (window.spec.dp, 1.0, 1e-9);
    EXPECT_NEAR (note (id).ExprLayer[0].dp, 1.0, 1e-9);
}

TEST_F (ExpressionPanelFixture, TheCutChipGivesEachPieceTheWholeShapeOrItsSlice)
{
    NoteData n;
    n.len = 2.0;
    auto spec = defaultExpressionToolSpec (0);
    spec.sp = 0;
    n.ExprLayer.push_back (makeExpressionLayer (0, spec, 0.0, 1.0, 2.0, 0.0, 1.0));
    const int id = sequence.addNote (n);
    const auto [left, right] = sequence.splitNote (id, 1.0);
    ASSERT_GE (left, 0);
    // The split itself has already sliced the shape: a 2-beat note cut at beat 1 leaves p1 of the
    // left piece at 1 / 2 = 0.5.
    EXPECT_NEAR (note (left).ExprLayer[0].p1, 0.5, 1e-9);
    const auto steps = undoSteps ();
    // The mode is static and outlives the chip, so it is set at the start and put back at the end,
    // to keep tests independent of their order.
    RollExpressionPanel::lastCutMode () = 0;
    // Showing the chip applies the remembered mode at once: both pieces get the full range from 0
    // to 1 before anything is chosen.
    panel.showCutShapeChip ({{left, right}}, {300.0f, 300.0f});
    ASSERT_NE (panel.exprCutChip, nullptr);
    EXPECT_EQ (panel.exprCutChip->mode, 0);
    for (const int piece : {left, right})
    {
        EXPECT_DOUBLE_EQ (note (piece).ExprLayer[0].p0, 0.0);
        EXPECT_DOUBLE_EQ (note (piece).ExprLayer[0].p1, 1.0);
    }
    panel.exprCutChip->onModeChosen (1); // Split, remembered for the next cut
    EXPECT_EQ (RollExpressionPanel::lastCutMode (), 1);
    EXPECT_NEAR (note (left).ExprLayer[0].p1, 0.5, 1e-9);
    EXPECT_NEAR (note (right).ExprLayer[0].p0, 0.5, 1e-9);
    // The choice of mode belongs to the cut, so changing the pieces' layers adds no step of its
    // own.
    EXPECT_EQ (undoSteps (), steps);
    RollExpressionPanel::lastCutMode () = 0;

    // A cut through notes without such layers shows no chip.
    const int plain = add (70, 4, 2);
    const auto pieces = sequence.splitNote (plain, 5.0);
    panel.showCutShapeChip ({pieces}, {300.0f, 300.0f});
    // Null also means that the chip of the first cut is not left standing.
    EXPECT_EQ (panel.exprCutChip, nullptr);
}

TEST (ExpressionPanelTeardown, ClosingTheRollPutsTheUnshapedNotesBackAndLeavesNoPreview)
{
    // Declared first and so destroyed last: the message manager has to outlive the sequence and
    // the editor.
    juce::ScopedJuceInitialiser_GUI gui;
    NoteSequence s;
    std::set<int> ids;
    for (int i = 0; i < 3; ++i)
    {
        NoteData n;
        n.nn = 60 + 2 * i, n.start = i, n.len = 1.0;
        n.ExprLayer.push_back (makeExpressionLayer (5, defaultExpressionToolSpec (0), 0.0, 1.0, 1.0, 0.0, 1.0));
        ids.insert (s.addNote (n));
    }
    const auto before = s.getNotesCopy ();
    {
        // Lives only in this block and is destroyed with the panel open and a preview in the
        // sequence; neither Apply nor Cancel is called, so the teardown alone has to put the notes
        // back.
        PianoRollEditor r (s);
        r.setBounds (0, 0, 1200, 700);
        r.syncFromModel ();
        r.rollView.selectedNoteIds = {*ids.begin ()};
        r.rollView.focusedNoteId = *ids.begin ();
        r.expression.showExpressionPanel ();
        ASSERT_TRUE (r.expression.isOpen ());
        r.expression.exprPanel->typeDepth ("40");
        NoteData previewed;
        // The highest id was not selected; it is shaped only because it shares group 5 with the
        // selected note.
        ASSERT_TRUE (s.getNote (*ids.rbegin (), previewed));
        ASSERT_NEAR (previewed.ExprLayer[0].dp, 0.4, 1e-9) << "the preview reaches the group";
    }
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    // What plays and what a save writes agree again: the unshaped notes, as before opening.
    const auto after = s.getNotesCopy ();
    const auto stored = s.getNotesWithoutPreview ();
    ASSERT_EQ (after.size (), before.size ());
    ASSERT_EQ (stored.size (), before.size ());
    for (size_t i = 0; i < after.size (); ++i)
    {
        ASSERT_EQ (after[i].ExprLayer.size (), 1u);
        EXPECT_NEAR (after[i].ExprLayer[0].dp, before[i].ExprLayer[0].dp, 1e-9);
        EXPECT_NEAR (stored[i].ExprLayer[0].dp, before[i].ExprLayer[0].dp, 1e-9);
    }
}
