/*
 * Drives a piano roll through its scripted extensions and checks what the user would see: notes,
 * status text, notices, toasts, menus, undo counts and files on disk. Tests write an extension
 * folder or zip, turn it on by trusting or reviewing it, then act through the roll, its extensions
 * object or a page's own callbacks. State is shared through the note sequence, the roll's
 * selection, the extension registry and the saved library and tool state. Order matters: the model
 * is synced before notes are selected, and an extension is on disk before it is trusted and
 * loaded.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/extensions/library/ReviewExtensionPanel.h"
#include "gui/extensions/library/ShortcutCapture.h"
#include "gui/extensions/panels/CanvasField.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollExtensionLibrary.h"
#include "tests/gui/roll/RollExtensionFixture.h"
#include "tests/support/FakeDesktopOpener.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quirkstave;
using test::noteOf;

namespace
{
// Starts its tests from two selected notes and one trusted extension, "vel", whose tool sets the
// velocity of the selected notes from a control named "v" (64 unless changed) and previews one
// extra note. The expected counts follow from that: 2 notes normally, 3 while a preview shows.
struct ToolPanelTest : test::RollExtensionFixture
{
    // Sequence ids of the two notes. They are assigned in the constructor body because the base
    // fixture has to build the sequence first.
    int a = 0, b = 0;
    // The notes go into the sequence and are synced to the roll before their ids are selected. The
    // extension is written before it is trusted, and the reload comes last so that entry 0 of
    // extension 0 is the velocity tool.
    ToolPanelTest ()
    {
        a = sequence.addNote (noteOf (60, 1.1, 0.6));
        b = sequence.addNote (noteOf (64, 2.0, 0.3));
        roll.syncFromModel ();
        roll.rollView.selectedNoteIds = {a, b};
        writeExtension ("vel", test::velocityTool);
        trustAll ();
        roll.reloadExtensions (false);
    }
    // Runs the first entry of the first loaded extension, which here opens the velocity tool and
    // its first preview. The roll's extensions object holds the panel, so the reference is good
    // until closeToolPanel; a test that reopens the tool has to take the new reference.
    ExtensionPanel& open ()
    {
        roll.runExtensionEntry (0, 0);
        auto* panel = roll.extensions.getToolPanel ();
        EXPECT_NE (panel, nullptr);
        return *panel;
    }
    // Reads from the sequence, not from the roll's view. A missing note gives -1, which equals
    // none of the velocities the tests expect, so a deleted note can't pass as an unchanged one.
    int velocityOf (int id)
    {
        NoteData n;
        return sequence.getNote (id, n) ? n.vel : -1;
    }
};
} // namespace

// Compares the button's average brightness before, during and after the panel is open. A relative
// check keeps the test free of exact colours, which a theme change would alter.
TEST_F (ToolPanelTest, TheExtensionsButtonIsLitWhileItsToolPanelIsOpen)
{
    const auto buttonLight = [this]
    {
        // Paint first, then read the rectangle: the button's position is recorded by the painter
        // as it draws.
        const auto image = test::paintRoll (roll);
        const auto r = roll.painter.painted.quickBarButtonRects[9].toNearestInt ();
        EXPECT_FALSE (r.isEmpty ());
        double sum = 0.0;
        for (int y = r.getY (); y < r.getBottom (); ++y)
            for (int x = r.getX (); x < r.getRight (); ++x)
                sum += image.getPixelAt (x, y).getBrightness ();
        // An empty rectangle has already failed the expectation above; the floor of 1 just keeps
        // the division defined.
        return sum / juce::jmax (1, r.getWidth () * r.getHeight ());
    };
    roll.quickBarCollapsed = false;
    test::paintRoll (roll); // the first frame lays the quick bar out before its Extensions button
    const double closed = buttonLight ();
    open ();
    const double opened = buttonLight ();
    // Opening has to raise the average by more than 0.01, while closing has to bring it back to
    // the same value within 1e-9, so nothing of the lit state may linger.
    EXPECT_GT (opened, closed + 0.01) << "the open tool panel lights its button";
    roll.extensions.closeToolPanel (false);
    EXPECT_NEAR (buttonLight (), closed, 1e-9);
}

// Follows one panel from opening through a changed value to Cancel and reopening. The note count
// is what shows that previews don't stack: two notes plus one added gives 3 after the first
// preview and still 3 after the second, where building on the earlier preview would give 4.
TEST_F (ToolPanelTest, APreviewShowsOnTheNotesAndCancelPutsEverythingBack)
{
    const auto undos = sequence.getUndoPushCount ();
    auto& panel = open ();
    EXPECT_EQ (panel.getParentComponent (), &roll);
    EXPECT_EQ (velocityOf (a), 64) << "the first preview runs with the declared values";
    EXPECT_EQ (sequence.getNoteCount (), 3) << "and its added note";
    EXPECT_EQ (panel.getStatusText (), "open 64");
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 3u) << "the selection at open plus the added note";

    ASSERT_TRUE (panel.setControlValue ("v", 100));
    EXPECT_EQ (velocityOf (a), 100);
    EXPECT_EQ (velocityOf (b), 100);
    EXPECT_EQ (sequence.getNoteCount (), 3) << "each preview starts from the notes as they were";
    EXPECT_EQ (panel.getStatusText (), "change 100");

    roll.extensions.closeToolPanel (false);
    EXPECT_EQ (roll.extensions.getToolPanel (), nullptr);
    // Compared with the velocity the note builder gives by default, since the constructor set none
    // for this note.
    EXPECT_EQ (velocityOf (a), noteOf (60, 0, 1).build ().vel);
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{a, b}));
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "previews and Cancel record nothing";
    // In the saved state the first "v" is the tool's id and the last "v" is the control's, which
    // happen to share a name. Cancel drops the notes' changes but keeps the control values.
    EXPECT_EQ ((int) loadToolUiState ("vel")["v"]["last"]["v"], 100) << "the values are remembered";

    auto& again = open ();
    EXPECT_EQ ((int) again.values["v"], 100) << "reopening shows the values of the last close";
}

// The tool returns a different result when it is applying: velocity 91 for a control value of 90,
// and no added note. That tells a fresh run apart from simply keeping the last preview, which
// would leave 90 and three notes.
TEST_F (ToolPanelTest, ApplyRunsTheToolOnceMoreAsOneUndoStep)
{
    const int before = velocityOf (a);
    const auto undos = sequence.getUndoPushCount ();
    auto& panel = open ();
    panel.setControlValue ("v", 90);
    roll.extensions.closeToolPanel (true);
    EXPECT_EQ (velocityOf (a), 91) << "the apply run sees applying: true";
    EXPECT_EQ (sequence.getNoteCount (), 2) << "the apply result adds nothing";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    // A single undo has to reach the velocity from before the panel opened, not one of the
    // previewed values (64 or 90).
    sequence.undo ();
    EXPECT_EQ (velocityOf (a), before);
}

// Opening has already previewed velocity 64 and a third note. When the next run throws, the notes
// go back to how they were at open, not to the last preview that worked.
TEST_F (ToolPanelTest, AScriptErrorInAPreviewShowsItsFirstLineAndTheOpeningNotes)
{
    auto& panel = open ();
    panel.setControlValue ("v", 13); // the tool throws for 13
    // The text has two prefixes: one from the panel's status line and one from the script error's
    // own string form, "Error: unlucky".
    EXPECT_EQ (panel.getStatusText (), "Error: Error: unlucky");
    EXPECT_EQ (velocityOf (a), noteOf (60, 0, 1).build ().vel);
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (roll.rollView.notice.title, "vel tools - script error");
}

// Replaces the three playback callbacks with local ones, so the notes and the range handed over
// can be checked without any audio. Only note a is selected, which leaves b out of what is heard.
TEST_F (ToolPanelTest, HearSpansTheToolsNotesInQuarterBeats)
{
    roll.rollView.selectedNoteIds = {a};
    auto& panel = open ();
    std::vector<NoteData> notes;
    double start = 0, length = 0;
    std::vector<NoteData> heard;
    double heardStart = -1, heardLength = -1;
    bool playing = false;
    // The callback returns true to report that playback began; the same flag then answers
    // isHearPlaying until stopHear clears it.
    roll.extensions.startHear = [&] (const std::vector<NoteData>& n, double s, double l)
    {
        heard = n;
        heardStart = s;
        heardLength = l;
        return playing = true;
    };
    roll.extensions.isHearPlaying = [&] { return playing; };
    roll.extensions.stopHear = [&] { playing = false; };
    // The start is rounded down to a quarter beat: 1.1 becomes 1.0. The end is 3.5, already on a
    // quarter beat, and gets a further quarter, so the length is 3.75 - 1.0 = 2.75.
    ASSERT_TRUE (roll.extensions.collectHearNotes (notes, start, length));
    // The opened selection (1.1 .. 1.7), the changed a and the added note at 3 .. 3.5.
    EXPECT_DOUBLE_EQ (start, 1.0);
    EXPECT_DOUBLE_EQ (length, 3.5 - 1.0 + 0.25);
    panel.getHearButton ().onClick ();
    EXPECT_TRUE (panel.isHearing ());
    EXPECT_EQ (heardStart, 1.0);
    // The three are note a as it was at open, note a as the tool changed it, and the added note,
    // so the user can hear the old and the new version.
    EXPECT_EQ (heard.size (), 3u);
    roll.extensions.closeToolPanel (false);
    EXPECT_FALSE (playing) << "closing stops Hear first";
}

// Covers built-in and user presets, export and import, and the reasons for refusing a file.
// toolPresetNames takes false for the extension's built-in presets and true for the user's. In the
// pick ids, 100 is the first built-in preset, 200 the first user preset and 2 the defaults.
TEST_F (ToolPanelTest, PresetsSaveImportAndRefuseAsTheyShould)
{
    auto& panel = open ();
    EXPECT_EQ (roll.extensions.toolPresetNames (false), juce::StringArray ({"Loud"}));
    roll.extensions.handleToolPresetPick (100);
    EXPECT_EQ ((int) panel.values["v"], 120);
    EXPECT_EQ (velocityOf (a), 120);
    EXPECT_EQ (panel.getStatusText (), "preset 120");

    // Names are trimmed before they are stored, so "  Bright  " and "Bright" are the same preset:
    // it is saved first with 120, then overwritten with 30. A name of nothing but spaces saves no
    // preset.
    roll.extensions.saveToolUserPreset ("  Bright  ");
    panel.setControlValue ("v", 30);
    roll.extensions.saveToolUserPreset ("Bright");
    roll.extensions.saveToolUserPreset ("   ");
    EXPECT_EQ (roll.extensions.toolPresetNames (true), juce::StringArray ({"Bright"}));
    roll.extensions.handleToolPresetPick (2); // Default Settings
    EXPECT_EQ ((int) panel.values["v"], 64);
    roll.extensions.handleToolPresetPick (200);
    EXPECT_EQ ((int) panel.values["v"], 30) << "the second save replaced the first";

    const auto dir = juce::File::createTempFile ("presets");
    dir.createDirectory ();
    const auto file = dir.getChildFile ("settings.json");
    // The export replaces the extension it is given: settings.json is asked for and
    // settings.qvzpreset is written.
    ASSERT_TRUE (roll.extensions.exportToolPreset (file));
    const auto written = dir.getChildFile ("settings.qvzpreset");
    ASSERT_TRUE (written.existsAsFile ());
    EXPECT_TRUE (written.loadFileAsString ().contains ("\r\n"));
    // The exported file is imported three times to reach the numbering. Unlike saving, importing a
    // name that is taken doesn't overwrite; it adds " 2" and then " 3".
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (roll.extensions.importToolPreset (written));
    EXPECT_EQ (roll.extensions.toolPresetNames (true),
               juce::StringArray ({"Bright", "Velocity preset", "Velocity preset 2", "Velocity preset 3"}));

    // One file to import, with the notice title it should leave (empty when it is accepted) and
    // the result importToolPreset should return.
    struct Case
    {
        juce::String text, title;
        bool ok;
    };
    // A preset needs an object at the top and an object under "values". If it names an extension,
    // that must be "vel", and a tool named with it must match too, though an empty tool name is
    // accepted. The last row shows that a different tool name alone, without an extension, doesn't
    // refuse the file.
    const Case cases[] = {
        {R"({"values": [1]})", "Not a preset", false},
        {"[1, 2]", "Not a preset", false},
        {R"({"extension": "other", "values": {}})", "This preset is for another tool", false},
        {R"({"extension": "vel", "tool": "nope", "values": {}})", "This preset is for another tool", false},
        {R"({"extension": "vel", "tool": "", "name": "  Lead  ", "values": {"v": 5}})", "", true},
        {R"({"tool": "another", "values": {"v": 6}})", "", true},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, because an accepted import sets no title and would otherwise show
        // the one left by the refusal before it.
        roll.rollView.notice.title = {};
        const auto f = dir.getChildFile ("case.json");
        f.replaceWithText (c.text);
        EXPECT_EQ (roll.extensions.importToolPreset (f), c.ok) << c.text;
        EXPECT_EQ (roll.rollView.notice.title, c.title) << c.text;
    }
    EXPECT_TRUE (roll.extensions.toolPresetNames (true).contains ("Lead"));

    const auto big = dir.getChildFile ("big.qvzpreset");
    juce::String text = R"({"values": {"v": 7}, "pad": ")";
    // Two characters are held back for the closing quote and brace. The text is plain ASCII, so
    // characters equal bytes and the file comes to exactly 262144 = 256 * 1024.
    text += juce::String::repeatedString ("x", 262144 - text.length () - 2) + "\"}";
    big.replaceWithText (text);
    ASSERT_EQ (big.getSize (), 262144);
    EXPECT_TRUE (roll.extensions.importToolPreset (big)) << "exactly 256 KB imports";
    // One trailing space keeps the JSON valid and makes the file 262145 bytes, so it is refused
    // for its size and not for its content.
    big.appendText (" ");
    EXPECT_FALSE (roll.extensions.importToolPreset (big));
    EXPECT_EQ (roll.rollView.notice.title, "That preset file is too large");
    dir.deleteRecursively ();
}

// Guards the gap between showing a menu and picking from it. The menu shows "Soft" at delete
// position 0; by the time of the pick that position belongs to "Hard". Looking the position up in
// the current list would delete the wrong preset, so the pick has to go by the name shown.
TEST_F (ToolPanelTest, APresetMenuPickActsOnTheNameItShowed)
{
    auto& panel = open ();
    roll.extensions.saveToolUserPreset ("Soft");
    panel.setControlValue ("v", 90);
    roll.extensions.saveToolUserPreset ("Hard");
    roll.extensions.showToolPresetsMenu ({0, 0, 10, 10});
    ASSERT_TRUE (shownItems.contains ("Delete")) << shownItems.joinIntoString ("|");
    ASSERT_TRUE (pick != nullptr);

    // Another roll of the same extension deletes "Soft" while this menu is up.
    auto state = loadToolUiState ("vel");
    // The change goes through the saved state on disk, not through this roll, which is how a
    // second roll would make it.
    state["v"]["presets"].getDynamicObject ()->removeProperty ("Soft");
    ASSERT_TRUE (saveToolUiState ("vel", state));

    pick (300); // "Delete" > "Soft", as the menu showed it
    EXPECT_EQ (roll.extensions.toolPresetNames (true), juce::StringArray ({"Hard"})) << "Hard is not deleted";
}

// The presets and the remembered state share one file: a preset it could not read back, or a file
// that can't be read now, would leave every tool's presets empty at the next load and then gone.
TEST_F (ToolPanelTest, APresetTheStateFileCouldNotReadBackIsRefusedAndADamagedFileIsKept)
{
    open ();
    roll.extensions.saveToolUserPreset ("Bright");
    const auto stateFile = toolUiStatePath ("vel");
    const auto before = stateFile.loadFileAsString ();
    ASSERT_TRUE (before.contains ("Bright"));

    // Readable alone at 256 levels; inside the state file it would be four levels deeper.
    juce::String deep = "7";
    // The 254 arrays plus the two objects around them, the file's own and "values", make 256
    // levels.
    for (int i = 0; i < 254; ++i)
        deep = "[" + deep + "]";
    const auto dir = juce::File::createTempFile ("presets");
    dir.createDirectory ();
    const auto file = dir.getChildFile ("deep.qvzpreset");
    file.replaceWithText (R"({"values": {"v": )" + deep + "}}");
    EXPECT_FALSE (roll.extensions.importToolPreset (file));
    EXPECT_EQ (roll.rollView.notice.title, "Preset not imported");
    // The file is compared as text, so a refused import may not even rewrite it with the same
    // content.
    EXPECT_EQ (stateFile.loadFileAsString (), before);
    EXPECT_EQ (roll.extensions.toolPresetNames (true), juce::StringArray ({"Bright"}));

    // Cut off in the middle of an object, so it can't be parsed. Saving over it would replace
    // whatever might still be recovered by hand with a file holding one new preset; the save is
    // refused and the text stays as it is.
    stateFile.replaceWithText ("{\"v\": {\"presets\": ");
    roll.rollView.notice.title = {};
    roll.extensions.saveToolUserPreset ("Other");
    EXPECT_EQ (roll.rollView.notice.title, "Preset not saved");
    EXPECT_EQ (stateFile.loadFileAsString (), "{\"v\": {\"presets\": ");
    dir.deleteRecursively ();
}

// The order matters as well as the texts, since the two lists are compared item by item. No user
// preset exists yet, so there is no user entry and no "Delete".
TEST_F (ToolPanelTest, ThePresetsMenuListsItsItemsInOrder)
{
    open ();
    roll.extensions.showToolPresetsMenu ({0, 0, 10, 10});
    EXPECT_EQ (shownItems, juce::StringArray ({"vel tools", "Loud", "Save These Settings...", "Default Settings",
                                               "Export Preset...", "Import Preset..."}));
}

// Turn On applies to the files as they were when the review opened. Editing main.js while the page
// is up makes it refuse and close, and the extension stays off; a new review of the edited files
// then succeeds.
TEST_F (RollExtensionFixtureTest, TheReviewPageTurnsAnExtensionOnAndRefusesAChangedOne)
{
    auto folder = writeExtension ("rev", "qvz.command({id: 'c', title: 'Hi', run: function () {"
                                         " return {toast: {title: 'ran'}}; }});");
    roll.reloadExtensions (false);
    // Command 31000 opens the review of the first waiting extension.
    roll.handleExtensionMenuCommand (31000);
    auto* page = dynamic_cast<ReviewExtensionPanel*> (roll.extensions.getPage (RollExtensions::Page::review));
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getParentComponent (), &roll);
    folder.getChildFile ("main.js").appendText ("\n// edited");
    page->getTurnOnButton ().onClick ();
    pump ();
    EXPECT_EQ (roll.rollView.notice.title, "rev tools changed while you were reviewing it");
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::review), nullptr);
    EXPECT_TRUE (roll.extensions.registry ()->loaded.empty ());

    // The second argument asks for the extension to be opened once it is turned on. The page has
    // to be fetched again, because the refused one is gone and its pointer with it.
    roll.startExtensionReview (0, true);
    page = dynamic_cast<ReviewExtensionPanel*> (roll.extensions.getPage (RollExtensions::Page::review));
    ASSERT_NE (page, nullptr);
    page->getTurnOnButton ().onClick ();
    EXPECT_EQ (roll.notices.toastText (), "rev tools is on - its tools are in File > Extensions");
    pump ();
    EXPECT_EQ (roll.extensions.registry ()->loaded.size (), 1u);
    EXPECT_EQ (roll.rollView.notice.title, "rev tools: ran") << "opened after Turn On: its one command ran";
}

// Command 30997 opens the About page, and 31500 turns off the first loaded extension. The next id,
// 31501, has no extension behind it, yet it still counts as handled.
TEST_F (RollExtensionFixtureTest, AboutAndTurnOffComeFromTheMenuIds)
{
    writeExtension ("off", "qvz.command({id: 'c', title: 'Hi', run: function () {}});");
    trustAll ();
    roll.handleExtensionMenuCommand (30997);
    EXPECT_NE (dynamic_cast<AboutExtensionsPanel*> (roll.extensions.getPage (RollExtensions::Page::about)), nullptr);
    EXPECT_TRUE (roll.handleExtensionMenuCommand (31501)) << "past the list: handled, nothing happens";
    roll.handleExtensionMenuCommand (31500);
    EXPECT_EQ (roll.notices.toastText (), "off tools is off - it's listed for review if you want it back");
    EXPECT_TRUE (roll.extensions.registry ()->loaded.empty ());
    // An extension that is turned off isn't forgotten: it moves from the loaded list to the review
    // list.
    EXPECT_EQ (roll.extensions.registry ()->review.size (), 1u);
    roll.closeExtensionUi ();
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::about), nullptr);
}

// Bindings are keyed by extension id and entry id, as in "keys/a". Giving entry b the key that a
// holds removes a's binding, so one key press can't start two entries.
TEST_F (RollExtensionFixtureTest, AShortcutKeyBindsOneEntryOnly)
{
    writeExtension ("keys", "qvz.command({id: 'a', title: 'A', run: function () {}});"
                            "qvz.command({id: 'b', title: 'B', run: function () {}});");
    trustAll ();
    roll.captureToolShortcut ("keys", "a", "A");
    auto* capture = dynamic_cast<ShortcutCapture*> (roll.extensions.getPage (RollExtensions::Page::shortcut));
    ASSERT_NE (capture, nullptr);
    EXPECT_EQ (capture->getBounds (), roll.getLocalBounds ());
    const juce::KeyPress key ('k', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    capture->keyPressed (key);
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Shortcut set: ")) << roll.notices.toastText ();
    // The roll's own copy of the bindings has to follow the saved ones, or a new shortcut would
    // not work until later.
    EXPECT_EQ (roll.toolWindows.extState->shortcuts.count ("keys/a"), 1u) << "the roll's bindings are refilled";
    roll.extensions.setToolShortcut ("keys/b", key.getTextDescription ());
    const auto shortcuts = loadLibraryState ()["shortcuts"];
    EXPECT_FALSE (shortcuts.hasProperty ("keys/a")) << "one key press binds one entry";
    EXPECT_EQ (shortcuts["keys/b"].toString (), key.getTextDescription ());
    // An empty key description removes the binding.
    roll.extensions.setToolShortcut ("keys/b", {});
    EXPECT_EQ (roll.notices.toastText (), "Shortcut removed");
    // The overlay doesn't go at once, so the test waits for it. The wait's result isn't used; the
    // expectation after it is what fails if the overlay stays.
    test::pumpUntil ([&] { return roll.extensions.getPage (RollExtensions::Page::shortcut) == nullptr; });
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::shortcut), nullptr) << "the overlay closes itself";
}

// With no extension installed, the library opens on source 1, the online list, in place of source
// 0, the installed one. That choice was made for the user, so it must not be saved as if they had
// picked it. Here the list can't be had, which brings up the summary text and the centre button.
TEST_F (RollExtensionFixtureTest, TheLibraryWithNothingInstalledShowsTheOnlineListAndSavesNothing)
{
    roll.handleExtensionMenuCommand (30995);
    auto* panel = dynamic_cast<ExtensionsLibraryPanel*> (roll.extensions.getPage (RollExtensions::Page::library));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent (), &roll);
    EXPECT_LE (panel->getWidth (), 860);
    EXPECT_EQ (panel->source, 1);
    EXPECT_EQ (panel->summaryText, "The extension list isn't available");
    EXPECT_TRUE (panel->getCentreButton ().isVisible ());
    EXPECT_EQ (panel->getCentreButton ().text, "Browse the site");
    EXPECT_FALSE (loadLibraryState ().hasProperty ("source"));
    panel->getButton (5).onClick (); // Close
    pump ();
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::library), nullptr);
}

// Sets up one extension of each kind: "vel" is on, "newone" waits for review, and "broken" has a
// manifest but no main.js. A click does something different for each, and the library page closes
// when another page or a tool panel takes over.
TEST_F (RollExtensionFixtureTest, LibraryCardsOpenTheirToolReviewOrError)
{
    writeExtension ("vel", test::velocityTool);
    trustAll ();
    writeExtension ("newone", "qvz.command({id: 'c', title: 'C', run: function () {}});");
    const auto broken = extensionsFolder ().getChildFile ("broken");
    broken.createDirectory ();
    broken.getChildFile ("manifest.json")
        .replaceWithText ("{\"name\": \"Broken\", \"description\": \"From the manifest\"}");
    roll.openExtensionsLibrary ();
    auto* panel = dynamic_cast<ExtensionsLibraryPanel*> (roll.extensions.getPage (RollExtensions::Page::library));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->source, 0);
    auto& library = roll.extensions.library ();
    ASSERT_EQ (library.libraryItems.size (), 3u);
    // The separator holds bytes outside ASCII, so it has to be given to juce::String as UTF-8
    // explicitly.
    const juce::String sep (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    EXPECT_EQ (panel->summaryText,
               "1 on" + sep + "1 waiting for review" + sep + "1 with errors" + sep + "1 in the quick menu");
    EXPECT_EQ (library.libraryItems[0].id, "vel") << "starred first";
    EXPECT_EQ (library.libraryItems[1].localState, "error") << "then the cards with a state, by name";
    EXPECT_EQ (library.libraryItems[1].name, "broken") << "an error card keeps its folder's name";
    EXPECT_EQ (library.libraryItems[2].localState, "review");

    library.toggleExtensionStar (0);
    EXPECT_EQ (panel->noticeText, "vel tools left the quick menu");
    EXPECT_FALSE (starredExtensionIds (loadLibraryState ()).contains ("vel"));
    // Removing the star re-sorted the cards from vel, broken, newone to broken, newone, vel. The
    // index is therefore 2 now, and starring it again moves it back to 0.
    library.toggleExtensionStar (2); // vel sorts last now: unstarred and no state
    EXPECT_TRUE (starredExtensionIds (loadLibraryState ()).contains ("vel"));

    // Looked up by state, because the positions have just changed twice and the error card may be
    // at 1 or 2.
    const int error = library.libraryItems[1].localState == "error" ? 1 : 2;
    library.showLibraryItemMenu (error, {}, false);
    EXPECT_EQ (roll.rollView.notice.title, "broken didn't load");

    // The last argument chooses between the menu (true) and a plain click (false). "Velocity..."
    // opens the tool, while the second "Velocity" stands under Shortcuts, where it is pick id 950.
    library.showLibraryItemMenu (0, {}, true);
    EXPECT_EQ (shownItems, juce::StringArray ({"vel tools", "Velocity...", "Unstar", "Shortcuts", "Velocity",
                                               "Show Files", "Turn Off"}));
    pick (950);
    pump ();
    EXPECT_NE (roll.extensions.getPage (RollExtensions::Page::shortcut), nullptr);
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::library), nullptr) << "closed for the capture";
    roll.closeExtensionUi ();

    roll.openExtensionsLibrary ();
    library.showLibraryItemMenu (0, {}, false);
    pump ();
    EXPECT_NE (roll.extensions.getToolPanel (), nullptr) << "a left click on a one-tool card opens its tool";
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::library), nullptr);
    roll.extensions.closeToolPanel (false);

    roll.openExtensionsLibrary ();
    const int review = library.libraryItems[1].localState == "review" ? 1 : 2;
    library.showLibraryItemMenu (review, {}, false);
    pump ();
    EXPECT_NE (roll.extensions.getPage (RollExtensions::Page::review), nullptr);
}

namespace
{
/** A zip of an extension folder made by python3's zipfile. */
juce::File zipOf (const juce::String& name, const juce::String& manifest, const juce::String& script)
{
    const auto zip = test::makeTempFolder ("zip").getChildFile (name);
    const auto py = "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\nz.writestr('manifest.json', "
                    "sys.argv[2])\nz.writestr('main.js', sys.argv[3])\nz.close()\n";
    juce::ChildProcess p;
    EXPECT_TRUE (p.start (juce::StringArray{"/usr/bin/python3", "-c", py, zip.getFullPathName (), manifest, script}));
    p.waitForProcessToFinish (20000);
    EXPECT_EQ (p.getExitCode (), 0u) << p.readAllProcessOutput ();
    return zip;
}

// The extra text goes straight after the version value, so it must bring its own leading comma:
// version "4" with ", \"permissions\": [\"clipboard\"]" gives an object of four keys.
juce::String beatManifest (const juce::String& version, const juce::String& more = {})
{
    return "{\"id\": \"beat\", \"name\": \"Beat\", \"version\": \"" + version + "\"" + more + "}";
}

// Shared by the test releases. Version 3 adds just a trailing comment, which changes the files'
// fingerprint but not what the command does.
const char* const beatScript = "qvz.command({id: 'c', title: 'Go', run: function () { return {}; }});";
// The folder name holds characters that a shell would expand, so the path has to reach the opener
// exactly as it is on disk. The opener is in place before Show Files is called, and the working
// folder is set back before the temporary one is deleted.
TEST_F (RollExtensionFixtureTest, ShowFilesOfAWaitingFolderHandsItsPathToTheOpenerAndRunsNothingItsNameSays)
{
    // A folder is named by whoever unpacked it; its review runs nothing, Show Files included.
    test::FakeDesktopOpener opener;
    // A shell would run the name's command in the working folder: a folder of the case's own.
    const auto here = test::makeTempFolder ("show-files");
    const auto before = juce::File::getCurrentWorkingDirectory ();
    here.setAsCurrentWorkingDirectory ();
    const auto folder = extensionsFolder ().getChildFile ("odd$(touch${IFS}shell-ran)");
    ASSERT_TRUE (folder.createDirectory ().wasOk ());
    folder.getChildFile ("manifest.json").replaceWithText (R"({"id": "odd", "name": "Odd", "version": "1"})");
    folder.getChildFile ("main.js").replaceWithText ("qvz.command({id: 'c', title: 'C', run: function () {}});");
    roll.reloadExtensions (true);
    ASSERT_EQ (roll.extensions.registry ()->review.size (), 1u);
    roll.startExtensionReview (0, false);
    auto* review = dynamic_cast<ReviewExtensionPanel*> (roll.extensions.getPage (RollExtensions::Page::review));
    ASSERT_NE (review, nullptr);
    review->onShowFiles ();
    // The full path arrives unchanged and alone, with the "$(...)" part still spelled out.
    EXPECT_EQ (opener.waitForArguments (), folder.getFullPathName () + "\n");
    EXPECT_FALSE (here.getChildFile ("shell-ran").exists ()) << "the folder's name ran as a command";
    before.setAsCurrentWorkingDirectory ();
    folder.deleteRecursively ();
    here.deleteRecursively ();
}

} // namespace

// Takes one extension through its releases. The second argument of installExtensionFromZip says
// that replacing is already agreed; the third, if not empty, is the id the zip must have. A first
// install goes to review, an update whose files match the index stays on, and one that wants a new
// permission goes back to review.
TEST_F (RollExtensionFixtureTest, AZipInstallAsksBeforeReplacingAndKeepsAReviewedUpdateOn)
{
    auto& library = roll.extensions.library ();
    // The cached index (read once) lists release 3.
    const auto staged = test::makeTempFolder ("beat-staged");
    staged.getChildFile ("manifest.json").replaceWithText (beatManifest ("3"));
    staged.getChildFile ("main.js").replaceWithText (beatScript + juce::String ("// 3"));
    // Computed from the same two texts that go into beat-3.zip later. If they differed by one
    // character, the index entry would not match and the update would wait for review.
    const auto fingerprint = computeExtensionFingerprint (staged);
    indexFilePath ().getParentDirectory ().createDirectory ();
    indexFilePath ().replaceWithText (R"({"format": 1, "extensions": [{"id": "beat", "latest": {"version": "3",
        "fingerprint": ")" + fingerprint
                                      + "\"}}]}");
    const auto first = zipOf ("beat-2.zip", beatManifest ("2"), beatScript);
    auto result = library.installExtensionFromZip (first, false, {});
    EXPECT_TRUE ((bool) result["pending"]);
    auto* review = dynamic_cast<ReviewExtensionPanel*> (roll.extensions.getPage (RollExtensions::Page::review));
    ASSERT_NE (review, nullptr);
    review->getTurnOnButton ().onClick ();
    pump ();
    ASSERT_NE (roll.extensions.registry ()->findLoaded ("beat"), nullptr);

    // The zip itself is fine, but its id is "beat" and "other" was expected, so it is refused
    // although replacing was agreed.
    result = library.installExtensionFromZip (first, true, "other");
    EXPECT_EQ (result["install_error"].toString (), "it's a different extension (beat)");
    EXPECT_EQ (roll.rollView.notice.title, "Can't install " + first.getFileName ());
    EXPECT_EQ (roll.rollView.notice.detail, "It's a different extension (beat).");

    // The same files again: the dialog still asks, and agreeing ends in a toast saying there was
    // nothing to change.
    result = library.installExtensionFromZip (first, false, {});
    auto* dialog = library.getReplaceDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle (), "Reinstall Beat 2?");
    dialog->onResult (true);
    pump ();
    EXPECT_EQ (roll.notices.toastText (), "Beat is already installed with these files");

    const auto newer = zipOf ("beat-3.zip", beatManifest ("3"), beatScript + juce::String ("// 3"));
    library.installExtensionFromZip (newer, false, {});
    ASSERT_NE (library.getReplaceDialog (), nullptr);
    EXPECT_EQ (library.getReplaceDialog ()->getTitle (), "Update Beat to 3?");
    EXPECT_TRUE (library.getReplaceDialog ()->getMessage ().startsWith ("Installed: 2. "));

    // The index lists the new files: a turned-on extension stays on.
    result = library.installExtensionFromZip (newer, true, {});
    EXPECT_TRUE ((bool) result["kept_on"]) << juce::JSON::toString (result);
    EXPECT_EQ (roll.rollView.notice.title, "Beat updated to 3");
    ASSERT_NE (roll.extensions.registry ()->findLoaded ("beat"), nullptr);
    EXPECT_EQ (roll.extensions.registry ()->findLoaded ("beat")->version, "3");

    // A release that asks for more waits for review, listed or not.
    const auto asks = zipOf ("beat-4.zip", beatManifest ("4", ", \"permissions\": [\"clipboard\"]"), beatScript);
    result = library.installExtensionFromZip (asks, true, {});
    EXPECT_TRUE ((bool) result["pending"]);
    staged.deleteRecursively ();
    for (const auto& z : {first, newer, asks})
        z.deleteFile ();
}

// Installs the built-in example texts as a user would and runs both tools, so the guide's examples
// can't drift away from what the program accepts.
TEST_F (RollExtensionFixtureTest, TheGuidesExampleToolsLoadAndWork)
{
    for (const auto& [name, text] : builtInExtensionTexts ())
        if (name.startsWith ("examples/"))
        {
            // Drops the leading "examples/" and keeps the rest of the name, so each extension
            // lands in its own folder under the extensions folder.
            const auto file = extensionsFolder ().getChildFile (name.fromFirstOccurrenceOf ("/", false, false));
            file.getParentDirectory ().createDirectory ();
            file.replaceWithText (text);
        }
    trustAll ();
    roll.reloadExtensions (true);
    auto* reg = roll.extensions.registry ();
    ASSERT_EQ (reg->loaded.size (), 2u) << (reg->errors.empty () ? juce::String () : reg->errors[0].message);
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0));
    const int b = sequence.addNote (noteOf (62, 4.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b};
    roll.extensions.openExtensionById ("velocity-shape");
    auto* panel = roll.extensions.getToolPanel ();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getStatusText (), "2 notes");
    NoteData na, nb;
    ASSERT_TRUE (sequence.getNote (a, na));
    ASSERT_TRUE (sequence.getNote (b, nb));
    // The first note sits at the curve's start, 0.2 of the way from 40 to 120: 40 + round(80 *
    // 0.2) = 56. The last note sits at its end, 40 + 80 = 120.
    EXPECT_EQ (na.vel, 40 + juce::roundToInt (80 * 0.2)) << "the curve's start";
    EXPECT_EQ (nb.vel, 120) << "and its end";
    roll.extensions.closeToolPanel (false);

    roll.rollView.selectedNoteIds.clear ();
    roll.extensions.openExtensionById ("step-grid");
    panel = roll.extensions.getToolPanel ();
    ASSERT_NE (panel, nullptr);
    auto* canvas = dynamic_cast<CanvasField*> (panel->widgetFor ("grid"));
    ASSERT_NE (canvas, nullptr);
    // Counted with the panel already open, so the increase below comes from the press alone.
    const auto before = sequence.getNoteCount ();
    auto event = juce::JSON::parse (R"({"phase": "down", "x": 2.5, "y": 0.5, "button": "left"})");
    canvas->onPointer (event);
    EXPECT_EQ (panel->getStatusText (), "1 steps");
    EXPECT_EQ (sequence.getNoteCount (), before + 1);
    // A drag paints on in the mode its press chose.
    canvas->onPointer (juce::JSON::parse (R"({"phase": "drag", "x": 3.5, "y": 1.5, "button": "left"})"));
    EXPECT_EQ (panel->getStatusText (), "2 steps");
    canvas->onPointer (juce::JSON::parse (R"({"phase": "down", "x": 3.5, "y": 1.5, "button": "left"})"));
    EXPECT_EQ (panel->getStatusText (), "1 steps") << "a press on a lit cell clears it";
    roll.extensions.closeToolPanel (true);
    // Two cells were lit and one was cleared again, so one note is left to apply.
    EXPECT_EQ (sequence.getNoteCount (), before + 1) << "Apply keeps the step";
}

// One command returns a scale, a clipboard text and row settings but no notes, and the toast sums
// up the three. Out-of-range and badly named entries are dropped without failing the rest.
TEST_F (RollExtensionFixtureTest, ResultKeysBeyondTheNotesSetTheKeyRowsAndClipboard)
{
    const int kick = sequence.addNote (noteOf (36, 0.0, 1.0));
    roll.syncFromModel ();
    writeExtension ("extras", R"JS(qvz.command({id: 'c', title: 'Extras', run: function () {
        return {scale: {root: -1, name: 'dorian'}, clipboard: 'copied text',
                rows: {'36': {name: ' Kick ', color: '#ff0000'}, '128': {name: 'no'}, 'C4': {name: 'no'}}}; }});)JS");
    trustAll ();
    roll.reloadExtensions (false);
    const auto undos = sequence.getUndoPushCount ();
    roll.runExtensionEntry (0, 0);
    EXPECT_EQ (roll.notices.toastText (), "extras tools: key, 1 row, copied to the clipboard");
    // A root of -1 wraps around the twelve pitch classes to 11.
    EXPECT_EQ (roll.getScale ().root, 11);
    EXPECT_EQ (roll.getScale ().mode, 2);
    EXPECT_TRUE (roll.getScale ().highlight);
    EXPECT_TRUE (roll.getScale ().keyChosen);
    ASSERT_EQ (roll.rowCard.customNoteSettings.count (36), 1u);
    // The name was " Kick " in the result, so it is trimmed. Of the three row keys, "128" is past
    // the last note number and "C4" isn't digits, which leaves "36".
    EXPECT_EQ (roll.rowCard.customNoteSettings[36].name, "Kick");
    EXPECT_EQ (roll.rowCard.customNoteSettings.size (), 1u) << "keys that are not 0..127 in digits are skipped";
    NoteData note;
    ASSERT_TRUE (sequence.getNote (kick, note));
    EXPECT_EQ (note.colA, 0xffff0000u) << "the row's colour recolours its notes";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << "as an undo step of its own";
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard (), "copied text");
}

// The reverse direction: what a script is told about the roll. The settings are put straight into
// the roll, then read back from the built context.
TEST_F (RollExtensionFixtureTest, TheContextCarriesTheKeyTuningRowsAndView)
{
    auto scale = roll.getScale ();
    scale.root = 2;
    scale.mode = 0;
    scale.highlight = true;
    roll.setScale (scale);
    roll.rowCard.customNoteSettings[36] = {"Kick", true, 0xffff0000u};
    const auto ctx = roll.extensions.buildScriptContext ();
    EXPECT_EQ (ctx["scale"]["name"].toString (), "Major (Ionian)");
    // The list starts at the root and isn't sorted. With root 2, the major steps 0 2 4 5 7 9 11
    // become 2 4 6 7 9 11 13, and 13 wraps to 1.
    EXPECT_EQ (juce::JSON::toString (ctx["scale"]["pitchClasses"], true), "[2, 4, 6, 7, 9, 11, 1]");
    EXPECT_TRUE ((bool) ctx["scale"]["on"]);
    EXPECT_EQ ((double) ctx["tuning"]["stepSemis"], 1.0);
    EXPECT_EQ ((int) ctx["tuning"]["edo"], 12);
    EXPECT_EQ (ctx["rows"]["36"]["name"].toString (), "Kick");
    // The stored colour carries an alpha byte; the script gets just red, green and blue.
    EXPECT_EQ (ctx["rows"]["36"]["color"].toString (), "#ff0000");
    EXPECT_LT ((double) ctx["view"]["start"], (double) ctx["view"]["end"]);
    EXPECT_LT ((int) ctx["view"]["low"], (int) ctx["view"]["high"]);
    const auto& geometry = roll.getGeometry ();
    // Both ends are taken one pixel inside the edge, so that the position falls in a visible row
    // and not on the border.
    EXPECT_EQ ((int) ctx["view"]["low"], geometry.yToNoteNumber ((float) roll.getHeight () - 1.0f))
        << "the row at the roll's bottom edge, below the expression tabs";
    EXPECT_EQ ((int) ctx["view"]["high"], geometry.yToNoteNumber (geometry.noteArea ().getY () + 1.0f));
}

// The opening preview and Apply have to log the same refused entries. Six notes each ask for an
// LFO of 0 cycles, below the least allowed 0.05, and the log keeps the first five, in note order.
TEST_F (RollExtensionFixtureTest, APreviewsRefusedEntriesAreLoggedAsAnAppliedResultsAreFiveAtMost)
{
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back (sequence.addNote (noteOf (60 + i, i, 1)));
    roll.syncFromModel ();
    // Every note's LFO is refused: six problems, of which five are kept.
    writeExtension ("skip", R"JS(
qvz.tool({id: 'k', title: 'Skip',
  preview: function (state, ctx) {
    return {update: ctx.notes.map(function (n) { return {id: n.id, lfos: [{cycles: 0}]}; })};
  }});
)JS");
    trustAll ();
    roll.reloadExtensions (false);
    // Cuts away whatever stands before the marker on a log line, so that the comparison rests on
    // the message alone.
    const auto skipped = []
    {
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (extensionLogPath ().loadFileAsString ()))
            if (line.contains ("SKIPPED "))
                lines.add (line.fromFirstOccurrenceOf ("SKIPPED ", false, false));
        return lines;
    };
    juce::StringArray expected;
    for (int i = 0; i < 5; ++i)
        expected.add ("note " + juce::String (ids[(size_t) i]) + ": an LFO: cycles must be 0.05..2000");

    extensionLogPath ().deleteFile ();
    roll.runExtensionEntry (0, 0);
    ASSERT_NE (roll.extensions.getToolPanel (), nullptr);
    EXPECT_EQ (skipped (), expected) << "the opening preview";

    // Emptied again so that the second comparison sees just the lines from Apply; otherwise the
    // preview's five would still be there.
    extensionLogPath ().deleteFile ();
    roll.extensions.closeToolPanel (true);
    EXPECT_EQ (skipped (), expected) << "Apply";
}

// The required level may come as text or as a number, and may be larger than an int holds:
// 3000000000 is above 2147483647. If it were narrowed to an int it could wrap to a low or negative
// level, and the card would offer an install that the update rule refuses.
TEST_F (RollExtensionFixtureTest, AnOnlineCardReadsTheReleasesApiLevelAsTheUpdateRuleDoes)
{
    ::setenv ("QUIRKSTAVE_EXTENSIONS_URL", "off", 1);
    // The destructor clears the variable even when an ASSERT leaves the test early, so later tests
    // don't inherit it.
    struct Restore
    {
        ~Restore () { ::unsetenv ("QUIRKSTAVE_EXTENSIONS_URL"); }
    } restore;
    auto& library = roll.extensions.library ();
    roll.extensions.reloadExtensions (false);
    // Marks the cached index as already read, so the one assigned in the loop stays in use.
    library.indexCacheRead = true;
    for (const char* api : {"\"3\"", "\"3000000000\"", "3e9"})
    {
        library.onlineIndex = juce::JSON::parse (R"({"format":1,"extensions":[{"id":"text-api","latest":{"version":"2",
        "api":)" + juce::String (api) + R"(,"download":"https://e.example/a.zip","sha256":")"
                                                 + juce::String::repeatedString ("ab", 32) + "\"}}]}");
        roll.openExtensionsLibrary ();
        ASSERT_EQ (library.libraryItems.size (), 1u) << api;
        EXPECT_EQ (library.libraryItems[0].indexStatus, "newer")
            << api << " asks for a level above 2, as the installed card's update rule reads it: no Install offered";
    }
}

// The shortcut list stops at 41 entries while the menu itself lists all 45. It takes more than 41
// commands to show the difference, hence the generated script.
TEST_F (RollExtensionFixtureTest, ACardsMenuListsEveryEntryAndTheFirst41UnderShortcutsAndTurnOffSendsItToReview)
{
    juce::String script;
    for (int i = 0; i < 45; ++i)
        script << "qvz.command({id: 'c" << i << "', title: 'C" << i << "', run: function () {}});";
    writeExtension ("many", script);
    trustAll ();
    roll.openExtensionsLibrary ();
    auto& library = roll.extensions.library ();
    ASSERT_EQ (library.libraryItems.size (), 1u);
    library.showLibraryItemMenu (0, {}, false);
    ASSERT_TRUE (pick != nullptr) << "more than one entry: a left click shows the menu";
    int entries = 0;
    // The commands are titled C0 to C44, and the match is case-sensitive. A command within the
    // limit is counted twice, once in the menu and once under Shortcuts: 45 + 41 = 86.
    for (const auto& text : shownItems)
        entries += text.matchesWildcard ("C*", false) ? 1 : 0;
    EXPECT_EQ (entries, 45 + 41) << "45 in the menu and 41 under Shortcuts";
    // Id 902 is Turn Off. The card list is rebuilt while the library stays open, so the same card
    // is found again with its new state.
    pick (902);
    ASSERT_EQ (library.libraryItems.size (), 1u);
    EXPECT_EQ (library.libraryItems[0].localState, "review") << "Turn Off puts the card back for review";
}

// Dropping a zip on the library installs it for review, and the review page takes the library's
// place. Turn On then just loads the extension: its command would leave the title "One: ran",
// which must not appear, unlike a review started with the request to open it afterwards.
TEST_F (RollExtensionFixtureTest, ADroppedZipOpensItsReviewClosesTheLibraryAndTurnOnOpensNothing)
{
    roll.openExtensionsLibrary ();
    auto* panel = dynamic_cast<ExtensionsLibraryPanel*> (roll.extensions.getPage (RollExtensions::Page::library));
    ASSERT_NE (panel, nullptr);
    const auto zip =
        zipOf ("one.zip", R"({"id": "one", "name": "One", "version": "1"})",
               "qvz.command({id: 'c', title: 'Go', run: function () { return {toast: {title: 'ran'}}; }});");
    panel->onZipDropped (zip);
    pump ();
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::library), nullptr) << "the library closes";
    auto* review = dynamic_cast<ReviewExtensionPanel*> (roll.extensions.getPage (RollExtensions::Page::review));
    ASSERT_NE (review, nullptr);
    review->getTurnOnButton ().onClick ();
    EXPECT_EQ (roll.notices.toastText (), "One is on - its tools are in File > Extensions");
    pump ();
    EXPECT_NE (roll.rollView.notice.title, "One: ran") << "after a zip install Turn On opens nothing";
    ASSERT_NE (roll.extensions.registry ()->findLoaded ("one"), nullptr);
    zip.deleteFile ();
}
