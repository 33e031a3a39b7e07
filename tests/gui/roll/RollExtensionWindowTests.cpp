/*
 * Drives a piano roll in a real X window with synthetic pointer and key input, to check that
 * extension menus, tool panels, shortcuts and library pages answer real events. A test first asks
 * the screen helper whether it can run and skips if not, then starts JUCE, fills the extensions
 * folder and shows the roll. Input is aimed at a component in that component's own coordinates,
 * and the outcome is read back from the note sequence, the panels or the extension registry. The
 * extension folders are shared state on disk, so the tests wipe them before writing their own
 * extension.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/extensions/library/ReviewExtensionPanel.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollExtensionFixture.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

// A real window driven by xdotool: a held right press on a note opens the note menu, its
// Extensions entry opens the tool, a knob drag previews on the notes and Apply is one undo step.
TEST (RollExtensionsWindow, ANoteMenuToolPreviewsAKnobDragAndAppliesAsOneUndoStep)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Declared before the roll so that it is destroyed after it: JUCE components need the GUI
    // system up for their whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    // The settings object is one shared instance, so the mode found here is put back when the test
    // ends.
    const int keptMode = settings.rightClickMode;
    settings.rightClickMode = 1;
    // With both folders gone the velocity tool is the one extension present, which makes its entry
    // the first and gives it menu id 30000.
    extensionsFolder ().deleteRecursively ();
    extensionsAppDataFolder ().deleteRecursively ();
    test::RollExtensionFixture::writeExtension ("vel", test::velocityTool);
    // Trust has to follow the write: an extension not yet trusted waits for review and would add
    // no entry to the note menu.
    test::RollExtensionFixture::trustAll ();

    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    juce::StringArray menuItems;
    std::function<void (int)> pick;
    // Takes the place of showing the menu: it records the item texts and keeps the callback, so
    // the test can choose an entry by its id. The iterator's true argument makes it walk submenus
    // too, where the extension entries sit.
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind, std::function<void (int)> f)
    {
        menuItems.clear ();
        for (juce::PopupMenu::MenuItemIterator it (m, true); it.next ();)
            menuItems.add (it.getItem ().text);
        pick = std::move (f);
    };
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto shown = screen.show (roll, roll.getBounds ());

    const int id = sequence.addNote (test::noteOf (60, 2.0, 1.0));
    roll.syncFromModel ();
    const auto& g = roll.getGeometry ();
    // The note runs from beat 2 to beat 3, so beat 2.5 is its middle; half a row more moves the
    // point off the row's edge.
    const juce::Point<float> onNote (g.beatToX (2.5), g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f);
    ASSERT_TRUE (screen.click (roll, {20.0f, onNote.y})); // brings the window to the pointer
    // Button 3 is the right button, and the wait between press and release makes this a held press
    // instead of a quick click.
    ASSERT_TRUE (screen.at (roll, onNote, test::Steps ().press (3).wait (500).release (3)));
    ASSERT_TRUE (menuItems.contains ("Velocity...")) << menuItems.joinIntoString ("|");
    ASSERT_TRUE (pick != nullptr);
    // Counted before the tool opens, so the opening preview is covered by the check that previews
    // record no undo step.
    const auto undos = sequence.getUndoPushCount ();
    pick (30000);
    screen.turn (100);

    auto* panel = roll.extensions.getToolPanel ();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isShowing ());
    NoteData note;
    ASSERT_TRUE (sequence.getNote (id, note));
    EXPECT_EQ (note.vel, 64) << "the opening preview";
    auto* knob = dynamic_cast<KnobField*> (panel->widgetFor ("v"));
    ASSERT_NE (knob, nullptr);
    const juce::Point<float> centre (knob->getWidth () / 2.0f, 18.0f);
    ASSERT_TRUE (screen.at (
        *knob, centre, test::Steps ().press (1).wait (100).by (0, -20).wait (100).by (0, -25).wait (100).release (1)));
    const int dragged = (int) std::round ((double) panel->values["v"]);
    // The two moves add up to 45 px upwards. A quarter of the 126 steps is 31 in integer division,
    // so the knob should end near 64 + 31 = 95, give or take 3.
    EXPECT_NEAR (dragged, 64 + 126 / 4, 3) << "45 px of 180 is a quarter of the range";
    ASSERT_TRUE (sequence.getNote (id, note));
    EXPECT_EQ (note.vel, dragged) << "the preview follows the knob";
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "previews record nothing";

    auto& apply = panel->getApplyButton ();
    ASSERT_TRUE (screen.click (apply, apply.getLocalBounds ().getCentre ().toFloat ()));
    // The apply run ends on the message thread's next turns; a loaded machine takes longer.
    test::pumpUntil ([&] { return roll.extensions.getToolPanel () == nullptr; });
    EXPECT_EQ (roll.extensions.getToolPanel (), nullptr);
    ASSERT_TRUE (sequence.getNote (id, note));
    // The apply run answers with one more than the knob's value, so this result cannot be mistaken
    // for a preview left on the note.
    EXPECT_EQ (note.vel, dragged + 1) << "the apply run's result";
    EXPECT_EQ (sequence.getNoteCount (), 1) << "the preview's added note went with the revert";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    // One undo lands on the velocity the note was built with, not on a previewed one: the recorded
    // step starts from the state before the panel opened.
    sequence.undo ();
    ASSERT_TRUE (sequence.getNote (id, note));
    EXPECT_EQ (note.vel, test::noteOf (60, 2.0, 1.0).build ().vel);
    settings.rightClickMode = keptMode;
}

// Ctrl+Alt+K typed on the X server reaches the roll's key handler and runs the bound command.
TEST (RollExtensionsWindow, AnXdotoolCtrlAltShortcutRunsItsCommand)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    extensionsFolder ().deleteRecursively ();
    extensionsAppDataFolder ().deleteRecursively ();
    test::RollExtensionFixture::writeExtension (
        "keys", "qvz.command({id: 'up', title: 'Up', run: function (ctx) {"
                " return {update: ctx.notes.map(function (n) { return {id: n.id, pitch: n.pitch + 12}; })}; }});");
    test::RollExtensionFixture::trustAll ();
    auto library = loadLibraryState ();
    auto shortcuts = childObject (library, "shortcuts");
    // The key joins the extension's folder name and the command's id with a slash. The child
    // object is shared with the library state, so saving the library below stores the binding too.
    shortcuts.getDynamicObject ()->setProperty (
        "keys/up", juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0)
                       .getTextDescription ());
    ASSERT_TRUE (saveLibraryState (library));

    NoteSequence sequence;
    const int id = sequence.addNote (test::noteOf (60, 2.0, 1.0));
    PianoRollEditor roll (sequence);
    roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
    roll.setBounds (40, 40, 900, 600);
    roll.syncFromModel ();
    const auto shown = screen.show (roll, roll.getBounds ());
    ASSERT_TRUE (screen.click (roll, {20.0f, 300.0f}));
    // X sends key events to the focused window, so the roll needs the focus before the shortcut is
    // typed.
    ASSERT_TRUE (screen.focus (roll));
    ASSERT_TRUE (screen.key ("ctrl+alt+k", true));
    NoteData note;
    ASSERT_TRUE (sequence.getNote (id, note));
    EXPECT_EQ (note.nn, 72) << "the shortcut ran the command";
}

namespace
{
// A roll whose menus show nothing, over an Extensions folder that holds only the velocity tool.
struct VelocityToolRoll
{
    // Leaves the tool untrusted: the library test trusts it afterwards, while the review test
    // needs it waiting for review.
    VelocityToolRoll ()
    {
        extensionsFolder ().deleteRecursively ();
        extensionsAppDataFolder ().deleteRecursively ();
        test::RollExtensionFixture::writeExtension ("vel", test::velocityTool);
        roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
    }
    // Declared before the roll, which works on this sequence and so needs it built first and
    // destroyed last.
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
};
} // namespace

// A library narrower than its six buttons' widths, picked from the Extensions menu in a real
// window: one row above the bottom that narrows them, and a narrowed button takes its click.
TEST (RollExtensionsWindow, ANarrowLibraryKeepsItsButtonsOnOneRowAndANarrowedOneTakesItsClick)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    VelocityToolRoll rig;
    test::RollExtensionFixture::trustAll ();
    auto& roll = rig.roll;
    roll.setBounds (40, 40, 800, 660);
    const auto shown = screen.show (roll, roll.getBounds ());
    ASSERT_TRUE (roll.handleExtensionMenuCommand (30995)); // "Extension Library..."
    screen.turn (100);
    auto* panel = dynamic_cast<ExtensionsLibraryPanel*> (roll.extensions.getPage (RollExtensions::Page::library));
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isShowing ());
    const int w = panel->getWidth (), h = panel->getHeight ();
    ASSERT_LT (w, 772) << "the case needs a panel too narrow for the buttons' own widths";
    // withY changes the y alone, so the two rectangles are equal exactly when the button's top is
    // at h - 44; a failure prints both.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (panel->getButton (i).getBounds (), panel->getButton (i).getBounds ().withY (h - 44))
            << panel->getButton (i).text;
    EXPECT_EQ (panel->getViewport ().getHeight (), h - 154);
    EXPECT_LE (panel->getButton (3).getRight (), w - 246);
    auto& guide = panel->getButton (2);
    // Makes sure this button really was narrowed; otherwise the click below would show nothing
    // about a narrowed one.
    ASSERT_LT (guide.getWidth (), 128);
    ASSERT_TRUE (screen.click (guide, guide.getLocalBounds ().getCentre ().toFloat ()));
    EXPECT_TRUE (test::pumpUntil ([&] { return roll.extensions.getPage (RollExtensions::Page::about) != nullptr; }))
        << "Developer Guide took its click";
    roll.closeExtensionUi ();
}

// A review picked from the Extensions menu in a real window: a files line too long for one line
// wraps and moves the warning down, and Turn On, below it, still takes its click.
TEST (RollExtensionsWindow, AReviewsWrappedFilesLinePushesTheWarningDownAndTurnOnStillTakesItsClick)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    VelocityToolRoll rig;
    const auto folder = extensionsFolder ().getChildFile ("vel");
    // Six long names beside the tool's own files make a list of more than six, too long for one
    // line of the page.
    for (int i = 0; i < 6; ++i)
        folder.getChildFile ("velocity-shape-helpers-number-" + juce::String (i) + ".json").replaceWithText ("{}");
    auto& roll = rig.roll;
    roll.setBounds (40, 40, 1000, 760);
    const auto shown = screen.show (roll, roll.getBounds ());
    roll.reloadExtensions (true);
    ASSERT_EQ (roll.extensions.registry ()->review.size (), 1u);
    ASSERT_TRUE (roll.handleExtensionMenuCommand (31000)); // the review of the first waiting folder
    screen.turn (200);
    auto* review = dynamic_cast<ReviewExtensionPanel*> (roll.extensions.getPage (RollExtensions::Page::review));
    ASSERT_NE (review, nullptr);
    ASSERT_TRUE (review->isShowing ());
    const auto reviewed = roll.extensions.registry ()->review[0];
    ASSERT_GT (reviewed.files.size (), 6);

    // The same page with one short file: its files line takes one line.
    auto oneFile = reviewed;
    oneFile.files = juce::StringArray ("main.js");
    ReviewExtensionPanel plain (oneFile);
    // The same size gives both pages the same wrapping width, so a difference in the warning's
    // place comes from the files line.
    plain.setSize (review->getWidth (), review->getHeight ());
    // This page is not on screen, so it is painted once into an image before its warning bounds
    // are read.
    juce::Image picture (juce::Image::ARGB, plain.getWidth (), plain.getHeight (), true);
    {
        juce::Graphics g (picture);
        plain.paintEntireComponent (g, false);
    }
    EXPECT_GT (review->getWarningBounds ().getY (), plain.getWarningBounds ().getY () + 10.0f)
        << "the wrapped files line moved the warning down";
    auto& turnOn = review->getTurnOnButton ();
    // The warning has to end above the button even after it moved down, or the two would overlap.
    EXPECT_LT (review->getWarningBounds ().getBottom (), (float) turnOn.getY ());
    ASSERT_TRUE (screen.click (turnOn, turnOn.getLocalBounds ().getCentre ().toFloat ()));
    EXPECT_TRUE (test::pumpUntil ([&] { return roll.extensions.registry ()->findLoaded ("vel") != nullptr; }))
        << "Turn On took its click";
    roll.closeExtensionUi ();
}
