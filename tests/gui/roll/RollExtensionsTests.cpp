/*
 * Runs the roll's extension handling in process, from script files on disk through review,
 * loading, menus and shortcuts to the note edits, notices, log lines and pages that come out. The
 * usual order is to fill the sequence, sync the roll, write a script, trust it, run an entry and
 * read the sequence back. The fixture supplies the sequence and the roll and records the last menu
 * shown with its callback, so a test picks an entry by calling that with an id. In the roll's
 * menus, ids from 30000 to 30993 are extension entries, and the ids from 30994 on belong to fixed
 * commands. Library state, log and extension folders live on disk, so several tests delete or
 * rewrite them before they check them.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/runtime/Extension.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollFreeTransform.h"
#include "model/AutomationPointMaker.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollExtensionFixture.h"
#include "tests/support/FakeDesktopOpener.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
// Gives one result that updates notes, adds one and changes the selection, so a single run
// exercises the three together. Velocity 300 is past the range, so a stored 127 shows that it was
// clamped.
const char* const transpose = R"JS(
qvz.command({id: 'up', title: 'Up an octave', run: function (ctx) {
  var picked = qvz.target(ctx);
  return {update: picked.map(function (n) { return {id: n.id, pitch: n.pitch + 12, velocity: 300}; }),
          add: [{pitch: 30, start: 4, length: 0.5}], select: 'added'};
}});
)JS";

// Binds a key to the command 'up' of the folder "octave", on disk, and returns whether the save
// worked. It replaces the whole shortcuts object, so bindings stored earlier are gone afterwards.
bool bindToUp (const juce::KeyPress& key)
{
    auto library = loadLibraryState ();
    // The var made below takes a counted reference to this object, so it needs no delete.
    auto* shortcuts = new juce::DynamicObject ();
    shortcuts->setProperty ("octave/up", key.getTextDescription ());
    library.getDynamicObject ()->setProperty ("shortcuts", juce::var (shortcuts));
    return saveLibraryState (library);
}

using RollExtensionsTest = test::RollExtensionFixture;
using test::RollExtensionFixture;
} // namespace

// A folder not yet trusted lands in the registry's review list and not in its loaded list, and the
// library item shows the count. Once it is trusted, a reload is what gets it loaded.
TEST_F (RollExtensionsTest, ANewExtensionRunsNothingUntilItIsTurnedOn)
{
    RollExtensionFixture::writeExtension ("ran",
                                          "globalThis.x = 1; qvz.command({id: 'c', run: function () { return {}; }});");
    roll.reloadExtensions (false);
    ASSERT_NE (roll.extensions.registry (), nullptr);
    EXPECT_TRUE (roll.extensions.registry ()->loaded.empty ());
    ASSERT_EQ (roll.extensions.registry ()->review.size (), 1u);
    juce::PopupMenu menu;
    roll.extensions.buildExtensionsMenu (menu, false);
    // This iterator does not enter submenus, so the items are the menu's top level and index 0 is
    // its first line.
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        items.add (it.getItem ().text);
    EXPECT_EQ (items[0], "Extension Library...  (1 to review)");
    EXPECT_TRUE (items.contains ("Reload Extensions"));

    RollExtensionFixture::trustAll ();
    roll.handleExtensionMenuCommand (30999); // Reload Extensions
    EXPECT_EQ (roll.extensions.registry ()->loaded.size (), 1u);
    EXPECT_EQ (roll.notices.toastText (), "Extensions reloaded: 1 loaded");
}

TEST_F (RollExtensionsTest, ACommandFromThePuzzleButtonIsOneUndoStep)
{
    const int a = sequence.addNote (test::noteOf (60, 0.0, 1.0));
    const int b = sequence.addNote (test::noteOf (64, 1.0, 1.0));
    roll.syncFromModel ();
    // With both notes selected the script's target is the two of them, so both are expected an
    // octave higher.
    roll.rollView.selectedNoteIds = {a, b};
    RollExtensionFixture::writeExtension ("octave", transpose);
    RollExtensionFixture::trustAll ();

    roll.extensions.showExtensionsQuickMenu ({10, 10, 20, 20});
    EXPECT_EQ (shownKind, RollMenus::Kind::extensions);
    ASSERT_TRUE (shownItems.contains ("Up an octave")) << shownItems.joinIntoString ("|");
    ASSERT_TRUE (pick != nullptr);
    // Counted after the notes were added, so the difference at the end belongs to the picked
    // command.
    const auto undoBefore = sequence.getUndoPushCount ();
    pick (30000);

    NoteData note;
    ASSERT_TRUE (sequence.getNote (a, note));
    EXPECT_EQ (note.nn, 72);
    EXPECT_EQ (note.vel, 127); // clamped
    ASSERT_TRUE (sequence.getNote (b, note));
    EXPECT_EQ (note.nn, 76);
    EXPECT_EQ (sequence.getNoteCount (), 3);
    EXPECT_EQ (sequence.getUndoPushCount (), undoBefore + 1);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 1u); // the added note
    // Three changes are the two updated notes plus the added one.
    EXPECT_EQ (roll.notices.toastText (), "octave tools: 3 notes changed");

    // The one undo has to take back the pitch edits and the added note together: the count goes
    // from 3 to 2 and pitch 72 returns to 60.
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 2);
    ASSERT_TRUE (sequence.getNote (a, note));
    EXPECT_EQ (note.nn, 60);
}

TEST_F (RollExtensionsTest, AShortcutRunsItsCommand)
{
    sequence.addNote (test::noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    RollExtensionFixture::writeExtension ("octave", transpose);
    RollExtensionFixture::trustAll ();
    const juce::KeyPress key ('k', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    ASSERT_TRUE (bindToUp (key));

    EXPECT_FALSE (roll.extensions.handleExtensionShortcut (
        juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0))); // Ctrl alone is no binding
    // Goes through the roll's own key handler, while the check above calls the extension handler
    // directly.
    EXPECT_TRUE (roll.keyPressed (key));
    // The second note is the one the script adds, which shows that the command ran.
    EXPECT_EQ (sequence.getNoteCount (), 2);
    // The roll's own note list has to hold the added note too, without another syncFromModel call
    // from the test.
    EXPECT_EQ (roll.getNotes ().size (), 2u);
}

// Moved notes not yet applied keep their keys: a bound shortcut runs no command over them.
TEST_F (RollExtensionsTest, AShortcutRunsNothingWhileFreeTransformIsUp)
{
    const int a = sequence.addNote (test::noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    RollExtensionFixture::writeExtension ("octave", transpose);
    RollExtensionFixture::trustAll ();
    const juce::KeyPress key ('k', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    ASSERT_TRUE (bindToUp (key));

    roll.startFreeTransform ();
    ASSERT_TRUE (roll.paintTools.freeTransform->isActive ());
    // The key counts as handled although no command runs, so it is not passed on; the note count
    // below shows that nothing was added.
    EXPECT_TRUE (roll.keyPressed (key));
    EXPECT_EQ (sequence.getNoteCount (), 1) << "the command ran over the transform";
    EXPECT_TRUE (roll.paintTools.freeTransform->isActive ());
    roll.cancelFreeTransform ();
}

// Why the mesh takes the shortcut first: the mesh writes its saved copies back over every note it
// holds when it applies, so a command run over it would keep its added note but lose its edit.
TEST_F (RollExtensionsTest, ACommandRunUnderTheMeshWouldLoseItsEditWhenTheMeshApplies)
{
    const int a = sequence.addNote (test::noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    RollExtensionFixture::writeExtension ("octave", transpose);
    RollExtensionFixture::trustAll ();
    const juce::KeyPress key ('k', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    ASSERT_TRUE (bindToUp (key));

    roll.startFreeTransform ();
    ASSERT_TRUE (roll.paintTools.freeTransform->isActive ());
    // Calls the extension handler directly, past the roll's key handler where the transform takes
    // the key first. That is how the command gets to run over the mesh here.
    ASSERT_TRUE (roll.extensions.handleExtensionShortcut (key));
    NoteData n;
    ASSERT_TRUE (sequence.getNote (a, n));
    ASSERT_EQ (n.nn, 72) << "the command moved the note up";
    roll.paintTools.freeTransform->apply ();
    ASSERT_TRUE (sequence.getNote (a, n));
    EXPECT_EQ (n.nn, 60) << "the mesh's apply wrote its copy over the command's edit";
    EXPECT_EQ (sequence.getNoteCount (), 2) << "while the command's added note stays";
}

TEST_F (RollExtensionsTest, AScriptErrorIsShownAndLogged)
{
    // Reading a member of null throws a TypeError when the command runs, not when the file is
    // loaded, so the extension still loads and its entry can be started.
    RollExtensionFixture::writeExtension ("bad",
                                          "qvz.command({id: 'c', title: 'Break', run: function () { null.x; }});");
    RollExtensionFixture::trustAll ();
    roll.reloadExtensions (false);
    // The arguments are positions: the first loaded extension and its first entry.
    roll.runExtensionEntry (0, 0);
    EXPECT_EQ (roll.rollView.notice.title, "bad tools - script error");
    // Compares just the start of the message, since the rest is the script engine's own wording.
    EXPECT_TRUE (roll.rollView.notice.detail.startsWith ("TypeError")) << roll.rollView.notice.detail;
    EXPECT_TRUE (extensionLogPath ().loadFileAsString ().contains ("ERROR bad tools: TypeError"));
}

// The second note is left unselected and lies lower and earlier, so a range that took in
// unselected notes would show a low of 50 and a start of 0.
TEST_F (RollExtensionsTest, TheContextCarriesTheNotesAndTheSelection)
{
    const int a = sequence.addNote (test::noteOf (60, 2.0, 1.0));
    sequence.addNote (test::noteOf (50, 0.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    const auto ctx = roll.extensions.buildScriptContext ();
    EXPECT_EQ ((int) ctx["api"], 2);
    EXPECT_EQ (ctx["notes"].size (), 2);
    EXPECT_EQ (ctx["selection"].size (), 1);
    // The selection holds note ids, not positions in the notes array.
    EXPECT_EQ ((int) ctx["selection"][0], a);
    EXPECT_EQ ((double) ctx["selectionRange"]["start"], 2.0);
    // The end is the selected note's start plus its length: 2 + 1 = 3.
    EXPECT_EQ ((double) ctx["selectionRange"]["end"], 3.0);
    EXPECT_EQ ((int) ctx["selectionRange"]["low"], 60);
    EXPECT_EQ ((int) ctx["bendRange"], 48);
    EXPECT_EQ ((double) ctx["tempo"], 120.0);
}

TEST_F (RollExtensionsTest, TheNoteMenuRunsAnEntryWithTheClickedNote)
{
    const int a = sequence.addNote (test::noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    // The entry 'c' asks for the note menu with noteMenu: true; 'd' does not and has to stay out
    // of it.
    RollExtensionFixture::writeExtension (
        "clicked", "qvz.command({id: 'c', title: 'Raise clicked', noteMenu: true, run: function (ctx) {"
                   " return {update: [{id: ctx.clicked.note, pitch: ctx.clicked.pitch + 1}]}; }});"
                   "qvz.command({id: 'd', title: 'Not in the menu', run: function () {}});");
    RollExtensionFixture::trustAll ();
    const auto context = roll.noteMenu.makeContext (a, 100.0f, 100.0f);
    juce::PopupMenu menu;
    // Filling the menu also records which entry an id stands for, so it comes before id 30000 is
    // run below.
    roll.extensions.addNoteMenuEntries (menu);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
        items.add (it.getItem ().text);
    EXPECT_TRUE (items.contains ("Raise clicked"));
    EXPECT_FALSE (items.contains ("Not in the menu"));
    roll.noteMenu.runNoteMenuCommand (context, 30000);
    NoteData note;
    ASSERT_TRUE (sequence.getNote (a, note));
    // The script takes both the id and the pitch from ctx.clicked, so the raised pitch shows that
    // the clicked note reached it.
    EXPECT_EQ (note.nn, context.clickNoteNumber + 1);
    EXPECT_TRUE (roll.toolWindows.extState->clickedNote.isVoid ()); // cleared after the run
}

// The first load writes the library state even before any extension folder exists; a later
// reload leaves it as it is, and only a load that finds no file stars every loaded extension.
TEST_F (RollExtensionsTest, TheFirstLoadWritesTheLibraryStateOnceAndStarsWhatItFound)
{
    // Reads the file again on each call, so the checks see what was saved and not a copy in
    // memory.
    const auto starredNow = [] { return starredExtensionIds (loadLibraryState ()); };
    // Neither the state file nor the extensions folder may exist yet, or the load below would not
    // be a first one.
    ASSERT_FALSE (libraryStatePath ().existsAsFile ());
    ASSERT_FALSE (extensionsFolder ().isDirectory ());
    roll.reloadExtensions (false);
    ASSERT_TRUE (libraryStatePath ().existsAsFile ());
    EXPECT_TRUE (starredNow ().isEmpty ());

    writeExtension ("later", "qvz.command({id: 'c', title: 'Later', run: function () {}});");
    trustAll ();
    roll.reloadExtensions (true);
    ASSERT_EQ ((int) roll.toolWindows.extState->registry.loaded.size (), 1);
    EXPECT_TRUE (starredNow ().isEmpty ()) << "an existing file is not touched";

    // Without its file the next load counts as a first one again. The extension is still loaded
    // and starred after this, so its trust survives the deletion.
    libraryStatePath ().deleteFile ();
    roll.reloadExtensions (true);
    EXPECT_EQ (starredNow (), juce::StringArray ("later"));
}

// The quick bar's first expanded frame looks at the extensions once and lays out nine buttons;
// from the next frame on it has ten. A collapsed bar looks at nothing.
TEST_F (RollExtensionsTest, TheFirstExpandedQuickBarGetsTheExtensionsButton)
{
    roll.quickBarCollapsed = true;
    paintOnce ();
    EXPECT_FALSE (roll.chrome.extensionsNoticed);
    // Index 9 is the tenth button, and an empty rectangle means that the last paint laid none out
    // there.
    EXPECT_TRUE (roll.painter.painted.quickBarButtonRects[9].isEmpty ());
    roll.quickBarCollapsed = false;
    paintOnce ();
    EXPECT_TRUE (roll.chrome.extensionsNoticed);
    EXPECT_TRUE (roll.chrome.extensionsButtonShown);
    EXPECT_TRUE (roll.painter.painted.quickBarButtonRects[9].isEmpty ()) << "nine buttons at the first paint";
    EXPECT_FALSE (roll.painter.painted.quickBarButtonRects[8].isEmpty ());
    paintOnce ();
    EXPECT_FALSE (roll.painter.painted.quickBarButtonRects[9].isEmpty ()) << "the tenth button from the next paint on";
}

namespace
{
// Gives the roll a host, so scripts can read the patterns of a song and store data that the test
// can look into.
struct HostedExtensionsTest : RollExtensionsTest
{
    test::FakeRollHost host;
    HostedExtensionsTest () { roll.setHost (&host); }
    // The members of this class are destroyed before the fixture's roll, so the roll has to let go
    // of the host here or it would keep a pointer to a dead object.
    ~HostedExtensionsTest () override { roll.setHost (nullptr); }
};
} // namespace

TEST_F (HostedExtensionsTest, ScriptsReadChordsKeysPatternsLanesAndKeepTheirDataInTheSketch)
{
    // These two pitches, 48 and 55, are what the script should get from patternNotes.
    auto& verse = host.song.addPattern ("Verse", 8.0);
    verse.getSequence ().addNote (test::noteOf (48, 0.0, 1.0));
    verse.getSequence ().addNote (test::noteOf (55, 1.0, 1.0));
    const int id = sequence.addNote (test::NoteBuilder (60, 0.0, 2.0)
                                         .withPressure ({automationPoint (0.0, 0.2), automationPoint (1.0, 0.8)})
                                         .build ());
    roll.syncFromModel ();
    NoteData note;
    ASSERT_TRUE (sequence.getNote (id, note));

    // PATTERN and NOTE stand for ids that are known only at run time. The replacement is
    // case-sensitive, so names such as patternNotes and noteName in the script stay whole.
    const auto script = juce::String (R"JS(
qvz.command({id: 'probe', title: 'Probe', run: function (ctx) {
  qvz.sketch.set('out', {chord: qvz.chordName([64, 67, 72]), plain: qvz.chordName([60, 64, 67]),
                         pair: qvz.chordName([60, 64]), none: qvz.chordName([]), key: qvz.keyOf([60, 64, 67]),
                         noKey: qvz.keyOf([]), pattern: qvz.patternNotes(PATTERN).map(function (n) { return n.pitch; }),
                         missing: qvz.patternNotes(999).length, pressure: qvz.laneAt(NOTE, 'pressure', 1),
                         pan: qvz.laneAt(NOTE, 'pan', 1), gone: qvz.laneAt(12345, 'slide', 1), name: qvz.noteName(61)});
  qvz.sketch.set('echo', qvz.sketch.get('out').chord);
  return {};
}});
)JS")
                            .replace ("PATTERN", juce::String (verse.id))
                            .replace ("NOTE", juce::String (id));
    RollExtensionFixture::writeExtension ("cb", script);
    RollExtensionFixture::trustAll ();
    roll.extensions.showExtensionsQuickMenu ({10, 10, 20, 20});
    ASSERT_TRUE (pick != nullptr);
    pick (30000);

    // Storage keys are kept apart from the object's own members by a suffix.
    const auto out = juce::JSON::parse (host.extensionData["cb"]);
    ASSERT_TRUE (out.isObject ()) << host.extensionData["cb"];
    // Pitches 64, 67 and 72 are E, G and C: a C major chord with E at the bottom.
    EXPECT_EQ (out["out_"]["chord"].toString (), "Cmaj/E") << "an inversion names its bass";
    EXPECT_EQ (out["out_"]["plain"].toString (), "Cmaj");
    EXPECT_EQ (out["out_"]["pair"].toString (), "C E") << "no chord: no root, no bass";
    EXPECT_EQ (out["out_"]["none"].toString (), "");
    EXPECT_EQ ((int) out["out_"]["key"]["root"], 0);
    EXPECT_EQ (out["out_"]["key"]["mode"].toString (), "major");
    EXPECT_EQ (out["out_"]["key"]["name"].toString (), "C major");
    EXPECT_DOUBLE_EQ ((double) out["out_"]["key"]["confidence"], 1.0);
    // A null from the script may read back as a void value or as the text "null"; both count as no
    // key.
    EXPECT_TRUE (out["out_"]["noKey"].isVoid () || out["out_"]["noKey"].toString () == "null")
        << juce::JSON::toString (out["out_"]["noKey"]);
    EXPECT_EQ (juce::JSON::toString (out["out_"]["pattern"], true), "[48, 55]");
    EXPECT_EQ ((int) out["out_"]["missing"], 0);
    // Compared with the note's own reading at beat 1 instead of a fixed number, so the test holds
    // whatever way the curve is read there.
    EXPECT_NEAR ((double) out["out_"]["pressure"], note.pressureAtBeat (1.0, true), 1e-9);
    // The note was given no pan points, so the script has to get the same resting value as the
    // note itself reports.
    EXPECT_NEAR ((double) out["out_"]["pan"], note.panAtBeat (1.0, true), 1e-9);
    // An id that no note has gives 0 instead of an error.
    EXPECT_EQ ((double) out["out_"]["gone"], 0.0);
    EXPECT_EQ (out["out_"]["name"].toString (), roll.getNaming ().rowLabel (61));
    // The script reads 'out' back in the same run that stored it, so a stored value is visible to
    // it at once.
    EXPECT_EQ (out["echo_"].toString (), "Cmaj/E") << "what a script stored reads back";
}

// A thousand note-menu entries: the menu lists those below the menu's own ids (30994 on) and the
// log says how many were left out; a menu without such entries gets no Extensions submenu.
TEST_F (RollExtensionsTest, AThousandNoteMenuEntriesStayBelowTheMenusOwnIds)
{
    RollExtensionFixture::writeExtension ("many", "for (var i = 0; i < 1000; ++i)"
                                                  " qvz.command({id: 'c' + i, title: 'Entry ' + i, noteMenu: true,"
                                                  " run: function () {}});");
    RollExtensionFixture::trustAll ();
    // Cleared so that the line about left-out entries can only come from the menu filled below.
    extensionLogPath ().deleteFile ();
    juce::PopupMenu menu;
    roll.extensions.addNoteMenuEntries (menu);
    int count = 0, highest = 0;
    // The walk enters submenus. Items with an id below 30000 are not extension entries and are not
    // counted.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
        if (it.getItem ().itemID >= 30000)
        {
            ++count;
            highest = std::max (highest, it.getItem ().itemID);
        }
    // Ids 30000 to 30993 make 994 places, so 6 of the 1000 entries are left out.
    EXPECT_EQ (count, 994);
    EXPECT_EQ (highest, 30993);
    EXPECT_EQ (roll.toolWindows.extState->menuItems.size (), 994u);
    EXPECT_TRUE (extensionLogPath ().loadFileAsString ().contains ("994 extension entries; 6 more are left out"));
    EXPECT_TRUE (roll.extensions.handleExtensionMenuCommand (30993)) << "the last listed entry runs";

    extensionsFolder ().getChildFile ("many").deleteRecursively ();
    // The menu is built from the loaded registry, so deleting the folder needs a reload before its
    // entries go.
    roll.extensions.reloadExtensions (true);
    juce::PopupMenu plain;
    plain.addItem (1, "Delete");
    roll.extensions.addNoteMenuEntries (plain);
    EXPECT_EQ (plain.getNumItems (), 1) << "neither a separator nor the submenu";
}

TEST_F (RollExtensionsTest, ACommandThatSpendsItsBudgetIsShownAsAnErrorAndChangesNothing)
{
    sequence.addNote (test::noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    // The first two scripts overrun after run itself has returned. In 'jobs' pending drops from 1
    // to 0 and the loop queues two jobs; a job then lowers it to 1 and queues one more, so the
    // queue stays filled until 4 s have passed. In 'result' the endless loop is in toJSON, reached
    // when the result is converted. In 'big' 65 << 20 asks for 68,157,440 characters, and the
    // catch branch adds pitch 32.
    RollExtensionFixture::writeExtension ("limits", R"JS(
qvz.command({id: 'jobs', title: 'Promise jobs for 4 s', run: function () {
  var t0 = Date.now(), pending = 1;
  function f() { pending--; if (Date.now() - t0 > 4000) return;
    while (pending < 2) { pending++; Promise.resolve().then(f); } }
  f();
  return {add: [{pitch: 30, start: 4, length: 1}]};
}});
qvz.command({id: 'result', title: 'A result that never converts', run: function () {
  return {add: [{pitch: 31, start: 4, length: 1}], toJSON: function () { for (;;) {} }};
}});
qvz.command({id: 'big', title: 'A string past the budget', run: function () {
  try { 'x'.repeat(65 << 20).indexOf('y'); return {}; }
  catch (e) { return {add: [{pitch: 32, start: 4, length: 1}]}; }
}});
)JS");
    RollExtensionFixture::trustAll ();
    roll.reloadExtensions (false);
    // Both results would add a note, so a count still at 1 shows that a stopped run has nothing
    // applied. The time limit therefore has to cover promise jobs and the conversion of the result
    // as well.
    for (int entry : {0, 1})
    {
        // Cleared so that a notice left by the previous entry cannot pass for this one's.
        roll.rollView.notice = {};
        roll.runExtensionEntry (0, entry);
        EXPECT_EQ (roll.rollView.notice.title, "limits tools - script error") << entry;
        EXPECT_EQ (roll.rollView.notice.detail, "took longer than 2 s - stopped") << entry;
        EXPECT_EQ (sequence.getNoteCount (), 1) << entry;
    }
    // Refused where it asked: the script catches it and carries on.
    roll.rollView.notice = {};
    roll.runExtensionEntry (0, 2);
    EXPECT_TRUE (roll.rollView.notice.title.isEmpty ()) << roll.rollView.notice.detail;
    ASSERT_EQ (sequence.getNoteCount (), 2);
    // Pitch 32 comes from the catch branch; without the refusal the script would return an empty
    // result and add nothing.
    EXPECT_EQ (roll.getNotes ().back ().nn, 32);
}

namespace
{
// One row of the table below: the setup before the change, the change to the folder, and the
// notice, toast, counts and panel status expected after it.
struct FolderChange
{
    const char* what;
    bool devMode, panelOpen;
    std::function<void ()> change;
    // The detail is compared only where a title is expected; an empty toast means that no new one
    // may appear.
    juce::String title, detail, toast;
    // Two extensions are loaded before the change, so 2 means both are still on, 1 that one
    // dropped out and 0 that both did.
    int loaded, review;
    juce::String reopenedStatus; // empty: no panel afterwards
};

// An empty string stands for no open panel, the same meaning as an empty reopenedStatus in the
// table.
juce::String statusOfOpenPanel (PianoRollEditor& roll)
{
    auto* panel = roll.extensions.getToolPanel ();
    return panel != nullptr ? panel->getStatusText () : juce::String ();
}
} // namespace

TEST_F (RollExtensionsTest, AChangedExtensionFolderReloadsSaysWhatHappenedAndReopensTheTool)
{
    const auto folderOf = [] (const char* id) { return extensionsFolder ().getChildFile (id); };
    // Returns a function instead of writing at once, so the file changes when the case runs and
    // not while the table is built. The new script puts "new " before its status, which tells a
    // panel running the new code from one on the old.
    const auto newCode = [] (const char* id)
    {
        return [id]
        {
            extensionsFolder ().getChildFile (id).getChildFile ("main.js").replaceWithText (
                juce::String (test::velocityTool).replace ("status: ev.type", "status: 'new ' + ev.type"));
        };
    };
    const juce::String replacedDetail =
        "Its files are different now - review it in the Extensions Library before it runs again.";
    // In the expected statuses, "open" is the event the panel started with and 100 is the knob
    // value set before the change, so "open 100" means that the panel was opened again with its
    // value kept.
    const std::vector<FolderChange> cases{
        {"a saved script with Developer Mode off goes to review, and its panel with it", false, true, newCode ("vel"),
         "vel tools was replaced", replacedDetail, "", 1, 1, ""},
        {"a saved script with Developer Mode on stays on and the panel reopens on the new code", true, true,
         newCode ("vel"), "", "", "Extensions reloaded (a file changed)", 2, 0, "new open 100"},
        {"a new file counts as replaced even with Developer Mode on", true, true,
         [&] { folderOf ("vel").getChildFile ("more.js").replaceWithText ("var x = 1;"); }, "vel tools was replaced",
         replacedDetail, "", 1, 1, ""},
        {"two replaced extensions share one notice", false, false,
         [&]
         {
             // Both files change before the test pumps messages again, so the watch finds them
             // together and one notice names both.
             newCode ("vel") ();
             newCode ("other") ();
         },
         "other tools, vel tools were replaced", replacedDetail, "", 0, 2, ""},
        {"a new folder goes to review with the reload toast", false, true,
         [] { RollExtensionFixture::writeExtension ("fresh", "qvz.command({id: 'c', run: function () {}});"); }, "", "",
         "Extensions reloaded (a file changed)", 2, 1, "open 100"},
        {"a load error names the folder with the first line of its message, cut to 160 characters", true, false,
         [&]
         {
             // The message is longer than the limit: "Error: " takes 7 characters, which leaves
             // 153 of the 300 x's within the 160.
             folderOf ("other").getChildFile ("main.js").replaceWithText (
                 "throw new Error('" + juce::String::repeatedString ("x", 300) + "');");
         },
         "other didn't load", "Error: " + juce::String::repeatedString ("x", 153), "", 1, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Closes a panel left by the previous case, so that it is not taken for one this case
        // reopened.
        roll.closeExtensionUi ();
        extensionsFolder ().deleteRecursively ();
        extensionsAppDataFolder ().deleteRecursively ();
        auto library = loadLibraryState ();
        // Saved before the reload below, so that Developer Mode already has the case's value when
        // the folders change.
        library.getDynamicObject ()->setProperty ("devMode", c.devMode);
        ASSERT_TRUE (saveLibraryState (library));
        writeExtension ("vel", test::velocityTool);
        writeExtension ("other", test::velocityTool);
        trustAll ();
        roll.reloadExtensions (true);
        ASSERT_EQ (roll.extensions.registry ()->loaded.size (), 2u);
        if (c.panelOpen)
        {
            roll.runExtensionEntry (1, 0); // "vel" comes after "other tools" by name
            ASSERT_NE (roll.extensions.getToolPanel (), nullptr);
            // A value set by hand, so the status after reopening shows whether it was carried over
            // to the new panel.
            ASSERT_TRUE (roll.extensions.getToolPanel ()->setControlValue ("v", 100));
        }
        // The notice title and the toast are blanked, so what is read after the change was put
        // there by the change.
        roll.rollView.notice.title = {};
        roll.showToast ({}, 1);
        // Taken after the reload and before the change, so a different signature means that the
        // watch has acted on the change itself.
        const auto before = roll.toolWindows.extState->folderSignature;

        c.change ();
        ASSERT_TRUE (test::pumpUntil ([&] { return roll.toolWindows.extState->folderSignature != before; }))
            << "the watch acts within its tick";

        EXPECT_EQ (roll.rollView.notice.title, c.title);
        if (c.title.isNotEmpty ())
        {
            EXPECT_EQ (roll.rollView.notice.detail, c.detail);
        }
        EXPECT_EQ (roll.notices.toastText (), c.toast);
        EXPECT_EQ ((int) roll.extensions.registry ()->loaded.size (), c.loaded);
        EXPECT_EQ ((int) roll.extensions.registry ()->review.size (), c.review);
        EXPECT_EQ (statusOfOpenPanel (roll), c.reopenedStatus);
    }
}

TEST_F (RollExtensionsTest, AnExtensionOpenedByIdOffersItsFirst99EntriesAndRunsThePickedOne)
{
    sequence.addNote (test::noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    // The inner function gives each command its own k. With i used directly the commands would
    // share one variable, which is 121 after the loop, and any entry would set that pitch.
    writeExtension ("many", R"JS(
for (var i = 1; i <= 120; i++)
  (function (k) {
    qvz.command({id: 'c' + k, title: 'Pitch ' + k, run: function (ctx) {
      return {update: ctx.notes.map(function (n) { return {id: n.id, pitch: k}; })};
    }});
  })(i);
)JS");
    trustAll ();
    roll.reloadExtensions (true);
    roll.extensions.openExtensionById ("many");
    ASSERT_EQ (shownKind, RollMenus::Kind::extensions);
    // Of the 120 commands the first 99 are listed, below one header line with the extension's
    // name.
    ASSERT_EQ (shownItems.size (), 100) << "the name's header and 99 entries";
    EXPECT_EQ (shownItems[0], "many tools");
    // The header takes index 0, so index 99 is the 99th command.
    EXPECT_EQ (shownItems[99], "Pitch 99");
    ASSERT_TRUE (pick != nullptr);
    // The reload replaces the registry the menu was built from, so the pick below has to find its
    // entry again in the new one.
    roll.reloadExtensions (true); // a reload while the menu is up
    // The ids of this menu count from 1, so 7 runs the command that sets pitch 7.
    pick (7);
    ASSERT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (sequence.getNotesCopy ()[0].nn, 7);
}

TEST_F (RollExtensionsTest, AboutExtensionsNeverRisesIntoTheHeader)
{
    roll.setBounds (0, 0, 900, 500);
    roll.reloadExtensions (false);
    roll.handleExtensionMenuCommand (30997); // About Extensions...
    auto* about = roll.extensions.getPage (RollExtensions::Page::about);
    ASSERT_NE (about, nullptr);
    // Centred, the 440 px panel would start at (500 - 440) / 2 = 30; it is expected 8 px below the
    // header instead. Across, it stays centred at (900 - 560) / 2 = 170.
    EXPECT_EQ (about->getBounds (),
               juce::Rectangle<int> ((900 - 560) / 2, roll.getGeometry ().headerHeight + 8, 560, 440));
}

TEST_F (RollExtensionsTest, AboutExtensionsOpenedAgainWhileShownOnlyComesBackToTheCentre)
{
    roll.setBounds (0, 0, 900, 700);
    roll.handleExtensionMenuCommand (30997);
    auto* about = dynamic_cast<AboutExtensionsPanel*> (roll.extensions.getPage (RollExtensions::Page::about));
    ASSERT_NE (about, nullptr);
    // Leaves a mark in the panel that a newly made one would not have, so the checks below can
    // tell that it was kept.
    about->getCopyButton ().onClick ();
    ASSERT_TRUE (about->isGuideCopied ());
    // Moved off centre, and the roll resized next, so the right place afterwards can only come
    // from centring it again.
    about->setTopLeftPosition (3, 300);
    roll.setBounds (0, 0, 1100, 800);
    roll.handleExtensionMenuCommand (30997);
    EXPECT_EQ (roll.extensions.getPage (RollExtensions::Page::about), about) << "the same panel";
    EXPECT_TRUE (about->isGuideCopied ()) << "with its copied mark";
    // The place follows the new size of the roll: (1100 - 560) / 2 = 270 and (800 - 440) / 2 =
    // 180.
    EXPECT_EQ (about->getBounds (), juce::Rectangle<int> ((1100 - 560) / 2, (800 - 440) / 2, 560, 440));
}

// In a roll too small for it, About Extensions stays inside the floating-panel area, drawn
// smaller, so its buttons can still be reached.
TEST_F (RollExtensionsTest, AboutExtensionsInASmallRollStaysInsideTheFloatingArea)
{
    roll.setBounds (0, 0, 600, 460);
    roll.handleExtensionMenuCommand (30997);
    auto* about = dynamic_cast<AboutExtensionsPanel*> (roll.extensions.getPage (RollExtensions::Page::about));
    ASSERT_NE (about, nullptr);
    const auto area = roll.getGeometry ().floatingPanelArea ();
    ASSERT_LT (area.getHeight (), 440) << "the roll is smaller than the panel";
    EXPECT_EQ (about->getWidth (), 560) << "the panel keeps its own layout";
    // getBoundsInParent includes the component's transform, so it gives the size as drawn, while
    // getWidth above gives the size before scaling.
    EXPECT_TRUE (area.contains (about->getBoundsInParent ())) << about->getBoundsInParent ().toString ();
    EXPECT_GE (about->getBoundsInParent ().getY (), roll.getGeometry ().headerHeight + 8);
}

TEST_F (RollExtensionsTest, TheLibraryOpensCentredInTheFloatingAreaLeftOfTheRail)
{
    roll.reloadExtensions (false);
    roll.handleExtensionMenuCommand (30995); // the library item
    auto* library = roll.extensions.getPage (RollExtensions::Page::library);
    ASSERT_NE (library, nullptr);
    const auto area = roll.getGeometry ().floatingPanelArea ();
    ASSERT_LT (area.getRight (), roll.getWidth ()) << "the tool rail is not part of it";
    // The library keeps 16 px free on either side and grows no larger than 860 by 600. In an area
    // 1000 wide, w is the smaller of 968 and 860, and its left edge is (968 - 860) / 2 + 16 = 70
    // from the area's left.
    const int w = std::min (area.getWidth () - 32, 860), h = std::min (area.getHeight () - 32, 600);
    EXPECT_EQ (library->getBounds (),
               juce::Rectangle<int> (area.getX () + (area.getWidth () - 32 - w) / 2 + 16,
                                     area.getY () + (area.getHeight () - 32 - h) / 2 + 16, w, h));
}

// A command's result: an expression entry's flags read the way the host reads its values ("yes"
// and "true" are on), and a cc number is taken as an integer before its range is checked.
TEST_F (RollExtensionsTest, AResultsFlagsAndControllerNumberReadAsTheHostReadsThem)
{
    const int id = sequence.addNote (test::noteOf (60, 0.0, 2.0));
    CCAutomationLane aftertouch;
    aftertouch.id = 7;
    aftertouch.cc = CCAutomationLane::channelPressure;
    // The lane is there before the run, so the script's points have to land in it; one lane left
    // afterwards shows that no second one was made.
    sequence.setCCLanes ({aftertouch});
    roll.syncFromModel ();
    // The three expression entries are applied in order: a pan shape, a slide shape, then the
    // removal of the slide shape. One shape is left if 'true' was read as on.
    RollExtensionFixture::writeExtension ("flags", R"JS(
qvz.command({id: 'c', title: 'Flags', run: function (ctx) {
  var id = ctx.notes[0].id;
  return {cc: [{cc: -2.5, points: [{beat: 1, v: 0.5}]}],
          expression: [{notes: [id], target: 'pan', fit: 'time', loop: 'yes'},
                       {notes: [id], target: 'slide'},
                       {notes: [id], target: 'slide', remove: 'true'}]};
}});
)JS");
    RollExtensionFixture::trustAll ();
    roll.reloadExtensions (false);
    roll.runExtensionEntry (0, 0);

    const auto lanes = sequence.getCCLanesCopy ();
    ASSERT_EQ (lanes.size (), 1u);
    EXPECT_EQ (lanes[0].CCP.size (), 1u) << "cc -2.5 is -2, the aftertouch lane";
    NoteData note;
    ASSERT_TRUE (sequence.getNote (id, note));
    ASSERT_EQ (note.ExprLayer.size (), 1u) << "remove: 'true' took the slide shape off again";
    EXPECT_EQ (note.ExprLayer[0].ln, 2);
    EXPECT_TRUE (note.ExprLayer[0].lp) << "loop: 'yes' repeats the shape";
}

// An entry whose carried fields are written re-renders the note's LFOs against the curve the same
// entry gave it.
TEST_F (RollExtensionsTest, AnEntryWithCarriedFieldsRendersTheNotesLfosOnItsNewCurve)
{
    const int a = sequence.addNote (test::noteOf (60, 0.0, 2.0));
    roll.syncFromModel ();
    // The helper functions make flat curves with points at 0, 0.25, 0.75 and 1, so the value an
    // LFO sits on is plain to see. 'lfo' puts its waves on pitch 0 and pressure 0.2; 'lift' moves
    // the curves to 5 and 0.8 and adds a chop, without naming the LFOs.
    RollExtensionFixture::writeExtension ("wob", R"JS(
var curve = function (s) { return [0, 0.25, 0.75, 1].map(function (t) { return {t: t, semi: s}; }); };
var lane = function (v) { return [0, 0.25, 0.75, 1].map(function (t) { return {t: t, v: v}; }); };
qvz.command({id: 'lfo', title: 'Wobble', run: function (ctx) {
  return {update: ctx.notes.map(function (n) { return {id: n.id, pitchPoints: curve(0), pressure: lane(0.2),
    lfos: [{t0: 0.25, t1: 0.75, cycles: 2, depth: 1}],
    laneLfos: [{lane: 'pressure', t0: 0.25, t1: 0.75, cycles: 2, depth: 0.05}]}; })};
}});
qvz.command({id: 'lift', title: 'Lift and chop', run: function (ctx) {
  return {update: ctx.notes.map(function (n) { return {id: n.id, pitchPoints: curve(5), pressure: lane(0.8),
    chop: {slices: 4}}; })};
}});
)JS");
    RollExtensionFixture::trustAll ();
    roll.reloadExtensions (false);
    roll.runExtensionEntry (0, 0);
    NoteData note;
    ASSERT_TRUE (sequence.getNote (a, note));
    ASSERT_EQ (note.LFO.size (), 1u);
    // The first run's start values, 0 here and 0.2 for the pressure, are what the second run has
    // to move.
    EXPECT_NEAR (note.LFO[0].p0, 0.0, 1e-9);
    ASSERT_EQ (note.ExprLFO.size (), 1u);
    EXPECT_NEAR (note.ExprLFO[0].v0, 0.2, 1e-9);
    roll.runExtensionEntry (0, 1);
    ASSERT_TRUE (sequence.getNote (a, note));
    ASSERT_EQ (note.LFO.size (), 1u) << "the LFO stays";
    EXPECT_TRUE (note.hasChop);
    EXPECT_NEAR (note.LFO[0].p0, 5.0, 1e-9) << "its ends sit on the lifted curve";
    ASSERT_FALSE (note.LFO[0].GP.empty ());
    double lowest = 1e9;
    for (const auto& p : note.LFO[0].GP)
        lowest = std::min (lowest, p.p);
    // A depth of 1 around 5 stays above 3.5, while waves left on the old curve at 0 would lie far
    // below it.
    EXPECT_GT (lowest, 3.5) << "and it wobbles around it";
    ASSERT_EQ (note.ExprLFO.size (), 1u) << "the pressure LFO stays";
    EXPECT_NEAR (note.ExprLFO[0].v0, 0.8, 1e-9) << "its ends sit on the raised pressure";
    ASSERT_FALSE (note.ExprLFO[0].EAP.empty ());
    double lowestPressure = 1e9;
    for (const auto& p : note.ExprLFO[0].EAP)
        lowestPressure = std::min (lowestPressure, (double) p.v);
    // The same check for pressure: a depth of 0.05 around 0.8 stays above 0.5, and waves still
    // around 0.2 would not.
    EXPECT_GT (lowestPressure, 0.5) << "and it wobbles around it";
}

TEST_F (RollExtensionsTest, APlainNewNoteTakesTheRollsLookAndChannelAsADrawnOneDoes)
{
    RollExtensionFixture::writeExtension ("plain", R"JS(
qvz.command({id: 'add', title: 'Add one', run: function () {
  return {add: [{pitch: 62, start: 0, length: 1, color: '#ff0000'}]};
}});
)JS");
    RollExtensionFixture::trustAll ();
    // The channel the note menu last set is the one new notes take; no design is in use.
    ASSERT_FALSE (roll.design.currentNoteDesign.inUse);
    // The script names no channel, so a 3 on the new note can only come from this setting.
    roll.design.currentNoteDesign.outputChannel = 3;
    roll.extensions.showExtensionsQuickMenu ({10, 10, 20, 20});
    ASSERT_TRUE (shownItems.contains ("Add one")) << shownItems.joinIntoString ("|");
    ASSERT_TRUE (pick != nullptr);
    pick (30000);
    ASSERT_EQ (sequence.getNoteCount (), 1);
    const auto note = sequence.getNotesCopy ().front ();
    EXPECT_EQ (note.nn, 62);
    EXPECT_EQ (note.och, 3) << "the roll's channel for new notes";
    EXPECT_TRUE (note.desDef) << "the roll's current look, not the script's red";
}

TEST_F (RollExtensionsTest, DeveloperModeAndAReloadWithAFailedFolderSayWhatHappened)
{
    RollExtensionFixture::writeExtension ("good", "qvz.command({id: 'c', run: function () { return {}; }});");
    RollExtensionFixture::trustAll ();
    // Written after trustAll, with a manifest that is not valid JSON, so this folder fails to load
    // and is counted as an error, while the good one beside it still loads.
    const auto broken = extensionsFolder ().getChildFile ("broken");
    broken.createDirectory ();
    broken.getChildFile ("manifest.json").replaceWithText ("{ not json");
    // Emptied first, so the line about the broken folder comes from the reload below.
    extensionLogPath ().deleteFile ();
    roll.handleExtensionMenuCommand (30999);
    EXPECT_TRUE (roll.toolWindows.extState->extensionsLoaded);
    ASSERT_EQ (roll.extensions.registry ()->errors.size (), 1u);
    EXPECT_EQ (roll.notices.toastText (), "Extensions reloaded: 1 loaded, 1 with errors");
    EXPECT_TRUE (extensionLogPath ().loadFileAsString ().contains ("broken did not load: "));

    // The item is a toggle: the first run turns Developer Mode on and the second, below, off
    // again. The mode is read back from the saved state, so the check covers the save as well.
    roll.handleExtensionMenuCommand (30994);
    EXPECT_TRUE ((bool) loadLibraryState ()["devMode"]);
    EXPECT_EQ (roll.notices.toastText (),
               "Developer Mode on: saving your extension's files reloads it, still turned on");
    roll.handleExtensionMenuCommand (30994);
    EXPECT_FALSE ((bool) loadLibraryState ()["devMode"]);
    EXPECT_EQ (roll.notices.toastText (), "Developer Mode off: changed extension files are reviewed again");
}

TEST_F (RollExtensionsTest, TheLogItemStartsAMissingLogAndHandsItToTheOpener)
{
    // Stands in for the desktop's opener and records the arguments it is started with.
    test::FakeDesktopOpener opener;
    extensionLogPath ().deleteFile ();
    roll.handleExtensionMenuCommand (30996);
    // The recorded text is the log's full path and a line end, so the path was handed over as the
    // one argument.
    EXPECT_EQ (opener.waitForArguments (), extensionLogPath ().getFullPathName () + "\n");
    const auto log = extensionLogPath ().loadFileAsString ();
    EXPECT_TRUE (log.contains ("(the log starts here)")) << log;
    // A log started here holds its opening line and nothing else.
    EXPECT_EQ (juce::StringArray::fromLines (log.trimEnd ()).size (), 1) << log;
}
