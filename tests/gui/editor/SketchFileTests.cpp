/*
 * Drives the editor's file commands from end to end with a real processor and window: saving and
 * opening sketches, autosaves, templates, note import and merge, and MIDI and MPE export. A test
 * builds a Rig, calls the commands it reaches through files (), and then checks the disk, the
 * processor's state, the notices on the roll and the recorded message boxes. Work that the window
 * finishes later needs the message loop to turn before its result is checked. The tests share
 * AppSettings, the autosave folder and the list of files waiting to be opened, so what a test
 * changes there has to be put back.
 */
#include "gui/app/OpenFiles.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/TemplateFiles.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/Arrangement.h"
#include "noteio/NotesJson.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/DenseSketchState.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// One message box as the file commands asked for it. Recording it instead of showing it lets a
// test check the wording, and no box waits for a click.
struct Message
{
    juce::MessageBoxIconType icon;
    juce::String title, text;
};

/** A processor and its window with the message boxes recorded and the settings this file
    changes put back afterwards. */
struct Rig
{
    Rig () : Rig (juce::AudioProcessor::wrapperType_Undefined) {}
    // The wrapper type decides whether a load may set the tempo: the standalone takes the file's
    // tempo and a plug-in keeps its own, so tests that check a loaded tempo pass
    // wrapperType_Standalone.
    explicit Rig (juce::AudioProcessor::WrapperType type)
    {
        // JUCE hands this type to the next AudioProcessor constructed, so it must be set before
        // make_unique. It goes back to Undefined right after, or a later processor would inherit
        // it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        processor = std::make_unique<QuirkstaveAudioProcessor> ();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        editor = std::make_unique<QuirkstaveAudioProcessorEditor> (*processor);
        files ().showMessage = [this] (juce::MessageBoxIconType icon, const juce::String& title,
                                       const juce::String& text) {
            messages.push_back ({icon, title, text});
        };
        auto& s = AppSettings::instance ();
        // Filled by position, so this list must keep the order of the fields in saved. A setting
        // that is missing here, such as the MIDI export format and range, has to be put back by
        // the test that changes it.
        saved = {s.recentSketches,      s.lastSketchDirectory, s.lastBrowseDirectory, s.autosaveEnabled,
                 s.autosaveIntervalMin, s.autosaveKeep,        s.autosaveNextToSketch};
    }
    ~Rig ()
    {
        // The window goes before the processor it refers to, and both go before the settings are
        // put back, so nothing they write while closing can outlast the test. Rigs alive at the
        // same time must end in reverse order of creation, as locals do: the later one saved the
        // earlier one's values.
        editor.reset ();
        processor.reset ();
        auto& s = AppSettings::instance ();
        s.recentSketches = saved.recent;
        s.lastSketchDirectory = saved.sketchDir;
        s.lastBrowseDirectory = saved.browseDir;
        s.autosaveEnabled = saved.enabled;
        s.autosaveIntervalMin = saved.interval;
        s.autosaveKeep = saved.keep;
        s.autosaveNextToSketch = saved.nextTo;
        s.save ();
    }
    EditorFileCommands& files () { return editor->getFileCommands (); }
    NoteSequence& notes () { return processor->getParts ().getMainSequence (); }
    // Adds n half-beat notes in a row, with pitches that start again after twelve: i = 13 gives
    // pitch 61 at 6.5. Each call starts at time 0 again, so addNotes (1) twice puts two equal
    // notes at pitch 60, and both count.
    void addNotes (int n)
    {
        for (int i = 0; i < n; ++i)
            notes ().addNoteAt (60 + i % 12, i * 0.5, 0.5);
    }
    // Reads an attribute from a freshly written state, so it shows what a host would store at this
    // moment. An unreadable state and a missing attribute both give an empty string, so two absent
    // values compare as equal.
    juce::String identity (const char* attribute)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        auto root = readSketchContainer (state.getData (), state.getSize ());
        return root == nullptr ? juce::String () : root->getStringAttribute (attribute);
    }

    std::unique_ptr<QuirkstaveAudioProcessor> processor;
    std::unique_ptr<QuirkstaveAudioProcessorEditor> editor;
    std::vector<Message> messages;
    struct
    {
        juce::StringArray recent;
        juce::File sketchDir, browseDir;
        bool enabled;
        int interval, keep;
        bool nextTo;
    } saved;
};

// The Uuid makes the name new on each call, so a folder left by an earlier run or used by a
// parallel one cannot put files into a test's listing.
juce::File freshFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (juce::String ("qs-files-") + name + "-" + juce::Uuid ().toString ());
    folder.createDirectory ();
    return folder;
}

// Removes its folder with everything in it at the end of the scope. Declared before a Rig, it
// outlives that Rig, so the window is closed by the time the folder goes.
struct ScopedFolder
{
    explicit ScopedFolder (const char* name) : folder (freshFolder (name)) {}
    ~ScopedFolder () { folder.deleteRecursively (); }
    juce::File folder;
};

// Lists plain files only and does not look into subfolders. The order in which a file system
// returns names is not fixed, so the names are sorted, with upper and lower case kept apart,
// before tests join or compare them.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName ());
    names.sort (false);
    return names;
}

// Calls the handler directly, so the component needs neither keyboard focus nor a native window.
// Whether the key was used is not reported; a test that needs to know calls keyPressed itself.
void pressKey (juce::Component& c, int key, juce::ModifierKeys mods = {})
{
    c.keyPressed (juce::KeyPress (key, mods, 0));
}

// Builds a single, unmoved event with no buttons or modifiers, whose press position equals its
// current position. That suits hovering and plain presses; a drag needs an event that keeps the
// original press position and time.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position,
                             now, 1, false);
}

// Sends the press alone, with no release after it, so what these tests click has to act on
// mouseDown.
void clickAt (juce::Component& c, juce::Point<float> position)
{
    c.mouseDown (eventAt (c, position));
}

// Runs the message loop for 20 ms so that posted work gets done. The tests call it after a dialog
// has given its result: only then do they expect the load to be finished and getSketchOpenDialog
// () to be null, so a dialog pointer fetched earlier must not be used afterwards.
void drainMessages ()
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}
} // namespace

//============================================================================================== save and open
TEST (SketchFiles, SaveAsAddsTheExtensionAndSaveWritesTheSamePathAgain)
{
    ScopedFolder dir ("saveas");
    Rig rig;
    rig.addNotes (1);
    // The name has no extension, so ".qv" is appended. The path, the recent list and the last
    // folder must all carry the completed name or its folder, not the name that was passed in.
    rig.files ().saveSketchAs (dir.folder.getChildFile ("song"));
    const auto file = dir.folder.getChildFile ("song.qv");
    ASSERT_TRUE (file.existsAsFile ());
    EXPECT_EQ (rig.processor->getSketchPath (), file.getFullPathName ());
    EXPECT_EQ (AppSettings::instance ().recentSketches[0], file.getFullPathName ());
    EXPECT_EQ (AppSettings::instance ().lastSketchDirectory, dir.folder);
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.toastText (), "Saved song.qv");
    EXPECT_FALSE (rig.processor->hasUnsavedNotes ());

    // An upper-case extension is kept as it is.
    rig.files ().saveSketchAs (dir.folder.getChildFile ("LOUD.QV"));
    EXPECT_TRUE (dir.folder.getChildFile ("LOUD.QV").existsAsFile ());
    EXPECT_FALSE (dir.folder.getChildFile ("LOUD.QV.qv").existsAsFile ());

    // The file holds exactly the state, and Save writes the stored path again.
    rig.addNotes (1);
    // The last Save As made LOUD.QV the stored path, so this plain save must go there and not to
    // song.qv. The roll holds two notes by now, one from each addNotes (1), and the notice counts
    // both.
    rig.files ().saveSketch ();
    juce::MemoryBlock state, onDisk;
    ASSERT_TRUE (dir.folder.getChildFile ("LOUD.QV").loadFileAsData (onDisk));
    auto root = readSketchContainer (onDisk.getData (), onDisk.getSize ());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName (), "Quirkstave");
    // The revision kind tells a save by the user from an autosave, which marks its state
    // "autosave".
    EXPECT_EQ (root->getStringAttribute ("revisionKind"), "save");
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.title (), "Saved LOUD.QV  (2 notes)");
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.detail (), dir.folder.getFullPathName ());
    EXPECT_TRUE (rig.messages.empty ());
}

TEST (SketchFiles, SaveCountsTheNotesInItsNotice)
{
    ScopedFolder dir ("count");
    // Zero and three take the plural and one takes the singular, so a rule that adds the "s" only
    // above one would fail on the zero case.
    struct Case
    {
        int notes;
        const char* title;
    };
    for (const auto& c :
         {Case{0, "Saved a.qv  (0 notes)"}, Case{1, "Saved a.qv  (1 note)"}, Case{3, "Saved a.qv  (3 notes)"}})
    {
        Rig rig;
        rig.addNotes (c.notes);
        // Setting the path directly lets Save write without a Save As first. In the first case
        // a.qv does not exist yet, which is fine because its folder does.
        rig.processor->setSketchPath (dir.folder.getChildFile ("a.qv").getFullPathName ());
        rig.files ().saveSketch ();
        EXPECT_EQ (rig.editor->getPianoRoll ().notices.title (), c.title);
        EXPECT_EQ (rig.editor->getPianoRoll ().notices.toastText (), "Saved a.qv");
    }
}

TEST (SketchFiles, SaveWithoutAUsableFolderAsksForAFile)
{
    ScopedFolder dir ("nofolder");
    Rig rig;
    // The folder "gone" was never created, so the stored path cannot be written as it stands. Save
    // must ask for a place instead of creating the folder or failing with a message.
    rig.processor->setSketchPath (dir.folder.getChildFile ("gone/a.qv").getFullPathName ());
    rig.files ().saveSketch ();
    EXPECT_NE (rig.files ().saveChooser, nullptr) << "the Save As chooser was opened";
    // Dropping the chooser closes it and clears the pointer, which the check at the end needs: it
    // must see null because no second chooser was opened.
    rig.files ().saveChooser.reset ();

    // A deleted file in a folder that still exists is written again at its path.
    const auto file = dir.folder.getChildFile ("deleted.qv");
    rig.processor->setSketchPath (file.getFullPathName ());
    rig.files ().saveSketch ();
    EXPECT_TRUE (file.existsAsFile ());
    EXPECT_EQ (rig.files ().saveChooser, nullptr);
}

// Each save gets a new revisionId and names the one before it as parentRevisionId. The processor
// may take on the new pair only once the file is in place; if it did so after a failed write, the
// next save would name a parent that no file holds.
TEST (SketchFiles, RevisionsChainAndAFailedSaveChangesNothing)
{
    ScopedFolder dir ("chain");
    Rig rig;
    rig.addNotes (4);
    const auto file = dir.folder.getChildFile ("chain.qv");
    rig.files ().saveSketchAs (file);
    const auto first = rig.identity ("revisionId");
    rig.files ().saveSketch ();
    const auto second = rig.identity ("revisionId");
    EXPECT_NE (first, second);
    EXPECT_EQ (rig.identity ("parentRevisionId"), first);

    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    // The roll now holds 204 notes, while the limit below is half the size of the file that held
    // four, so the write has to run out of room.
    rig.addNotes (200); // more bytes than the limit lets through
    {
        // The limit lives in its own block so that it ends before the checks. Left in force, it
        // could also cut short files that the rest of the test and the Rig's settings save have to
        // write.
        test::FileSizeLimit limit ((rlim_t) before.getSize () / 2);
        EXPECT_FALSE (rig.files ().writeSketchFile (file, false, "save"));
    }
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the old file stays";
    EXPECT_EQ (rig.identity ("revisionId"), second);
    EXPECT_EQ (rig.identity ("parentRevisionId"), first);
    // The 200 notes are in no file, so the failed save must not move the baseline that marks the
    // sketch as saved.
    EXPECT_TRUE (rig.processor->hasUnsavedNotes ());
    ASSERT_EQ (rig.messages.size (), 1u);
    EXPECT_EQ (rig.messages[0].title, "Save Sketch");
    EXPECT_EQ (rig.messages[0].text, "Failed to save sketch to:\n" + file.getFullPathName ());
    EXPECT_EQ (namesIn (dir.folder).joinIntoString (","), "chain.qv") << "no temporary left behind";
}

// The same promise as for a write that runs out of room, with another cause: here the disk refuses
// a change altogether. The home and the mount are declared before the Rig, so the window and its
// settings are finished with before either goes away.
TEST (SketchFiles, ReadOnlyFolderKeepsTheOldFile)
{
    test::TempHome home;
    test::TmpfsMount disk (home.path ().getChildFile ("ro"), "1m");
    if (! disk.ok ())
        GTEST_SKIP () << "mounting a tmpfs was refused here; the file-size case covers the failure";
    Rig rig;
    rig.addNotes (3);
    const auto file = home.path ().getChildFile ("ro/song.qv");
    rig.files ().saveSketchAs (file);
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    const auto revision = rig.identity ("revisionId");
    // The switch to read-only comes after the first save, so there is an old file to protect and a
    // revision to compare with.
    ASSERT_TRUE (disk.makeReadOnly ());
    rig.addNotes (1);
    rig.files ().saveSketch ();
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (rig.identity ("revisionId"), revision);
    ASSERT_EQ (rig.messages.size (), 1u);
    EXPECT_EQ (rig.messages[0].title, "Save Sketch");
}

TEST (SketchFiles, RecentSketchesKeepEightDistinctNewestFirst)
{
    ScopedFolder dir ("recent");
    Rig rig;
    // Starts from an empty list, so the eight entries checked below can come only from this test.
    AppSettings::instance ().recentSketches.clear ();
    // Nine names, each saved twice, run into both rules at once. The list holds eight, so s8 comes
    // first, s1 last and s0 drops out. If the second save added an entry of its own, the list
    // would hold s8 twice and end at s5.
    for (int i = 0; i < 9; ++i)
    {
        rig.files ().saveSketchAs (dir.folder.getChildFile ("s" + juce::String (i)));
        rig.files ().saveSketch (); // the same path twice keeps one entry
    }
    const auto& recent = AppSettings::instance ().recentSketches;
    ASSERT_EQ (recent.size (), 8);
    EXPECT_EQ (recent[0], dir.folder.getChildFile ("s8.qv").getFullPathName ());
    EXPECT_EQ (recent[7], dir.folder.getChildFile ("s1.qv").getFullPathName ());
}

// The source Rig ends before the target is built, so the file is what carries the sketch from one
// to the other and the source's changes to the recent list are already undone.
TEST (SketchFiles, SaveThenOpenGivesTheSameSketch)
{
    ScopedFolder dir ("roundtrip");
    const auto file = dir.folder.getChildFile ("trip.qv");
    juce::MemoryBlock written;
    {
        Rig source;
        source.addNotes (7);
        source.processor->getParts ().getSketchSettings ().tempoBpm = 97.0;
        source.files ().saveSketchAs (file);
        // Taken after the save, so it carries the revision that the file holds. Opening must take
        // that revision over and not start a new one, which the last check compares.
        source.processor->getStateInformation (written);
    }

    Rig target (juce::AudioProcessor::wrapperType_Standalone); // a plug-in takes the host's tempo
    // Two notes that the load must replace: with Everything chosen, the count ends at 7 and not at
    // 9.
    target.addNotes (2);
    target.files ().openSketchFile (file);
    auto* dialog = target.files ().getSketchOpenDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->sketchName, "trip");
    EXPECT_EQ (dialog->getParentComponent (), target.editor.get ());
    EXPECT_EQ (dialog->getBounds (), target.editor->getLocalBounds ());
    // Return without modifiers is the same as choosing the first card.
    pressKey (*dialog, juce::KeyPress::returnKey); // Everything
    drainMessages ();
    EXPECT_EQ (target.files ().getSketchOpenDialog (), nullptr);
    EXPECT_EQ (target.notes ().getNoteCount (), 7);
    EXPECT_DOUBLE_EQ (target.processor->getParts ().getSketchSettings ().tempoBpm.load (), 97.0);
    EXPECT_EQ (target.processor->getSketchPath (), file.getFullPathName ());
    EXPECT_FALSE (target.processor->hasUnsavedNotes ());
    EXPECT_EQ (target.identity ("revisionId"),
               [&]
               {
                   auto root = readSketchContainer (written.getData (), written.getSize ());
                   return root->getStringAttribute ("revisionId");
               }());
}

// Adding to the roll is an edit of the open sketch, not an opening of another one. So the path
// stays own.qv, the recent list does not gain extra.qv, and the sketch counts as unsaved.
TEST (SketchFiles, AddingToTheRollKeepsPathRecentsAndBaseline)
{
    ScopedFolder dir ("addto");
    const auto file = dir.folder.getChildFile ("extra.qv");
    {
        Rig source;
        source.addNotes (3);
        source.files ().saveSketchAs (file);
    }
    Rig rig;
    rig.addNotes (2);
    const auto own = dir.folder.getChildFile ("own.qv");
    rig.files ().saveSketchAs (own);
    // This note comes after the save, so the sketch is unsaved before the file is added. If the
    // load reset the baseline, hasUnsavedNotes () would turn false and this edit would be
    // forgotten.
    rig.addNotes (1);
    // A copy, not a reference, so it still holds the list from before the open when the two are
    // compared.
    const auto recent = AppSettings::instance ().recentSketches;
    rig.files ().openSketchFile (file);
    auto* dialog = rig.files ().getSketchOpenDialog ();
    ASSERT_NE (dialog, nullptr);
    // Toggle 0 switches from replacing to adding. It must be set before the card is clicked,
    // because that click decides the result with the toggles as they are. The count then goes from
    // 3 to 6, with 3 from each side.
    clickAt (*dialog, dialog->toggleBounds (0).getCentre ());
    EXPECT_TRUE (dialog->addToRoll);
    clickAt (*dialog, dialog->choiceBounds (1).getCentre ()); // MIDI only
    drainMessages ();
    EXPECT_EQ (rig.notes ().getNoteCount (), 6);
    EXPECT_EQ (rig.processor->getSketchPath (), own.getFullPathName ());
    EXPECT_EQ (AppSettings::instance ().recentSketches, recent);
    EXPECT_TRUE (rig.processor->hasUnsavedNotes ());
    rig.notes ().undo ();
    EXPECT_EQ (rig.notes ().getNoteCount (), 3) << "one undo removes the added notes";
}

// The check comes before the dialog and before the path is set. If a refused file became the path,
// the next Save would replace somebody's unrelated data with the sketch.
TEST (SketchFiles, BytesThatHoldNoSketchAreRefusedBeforeTheyBecomeThePath)
{
    ScopedFolder dir ("foreign");
    Rig rig;
    rig.addNotes (2);
    const auto own = dir.folder.getChildFile ("own.qv");
    rig.files ().saveSketchAs (own);

    juce::MemoryBlock otherRoot;
    // A well-formed container whose root element has another name. It shows that a readable
    // wrapper is not enough: the root must be the sketch's own. Its first six bytes serve below as
    // a file that was cut off.
    writeSketchContainer (juce::XmlElement ("NotASketch"), otherRoot);
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        {"text.qv", juce::MemoryBlock ("my thesis, do not overwrite", 27)},
        {"other-root.qv", otherRoot},
        {"truncated.qv", juce::MemoryBlock (otherRoot.getData (), 6)},
    };
    for (const auto& c : cases)
    {
        const auto file = dir.folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData (), c.bytes.getSize ()));
        // Cleared for each case, so the count of one below belongs to the file being opened.
        rig.messages.clear ();
        rig.files ().openSketchFile (file);
        EXPECT_EQ (rig.files ().getSketchOpenDialog (), nullptr) << c.name;
        ASSERT_EQ (rig.messages.size (), 1u) << c.name;
        EXPECT_EQ (rig.messages[0].title, "Open Sketch");
        EXPECT_TRUE (rig.messages[0].text.endsWith (file.getFullPathName ())) << c.name;
        EXPECT_EQ (rig.processor->getSketchPath (), own.getFullPathName ()) << c.name;
        // The save is the real test of the path: it must land in own.qv, so the refused file is
        // read back and compared byte for byte.
        rig.files ().saveSketch ();
        juce::MemoryBlock still;
        file.loadFileAsData (still);
        EXPECT_EQ (still, c.bytes) << c.name << ": Save never reaches the foreign file";
    }
    EXPECT_EQ (rig.notes ().getNoteCount (), 2);

    // A path that is no file does nothing at all.
    rig.messages.clear ();
    rig.files ().openSketchFile (dir.folder.getChildFile ("missing.qv"));
    rig.files ().openSketchFile (dir.folder);
    EXPECT_TRUE (rig.messages.empty ());
}

// A load keeps at most sketchlimits::maxNotes notes. A sketch cut that way must not keep its file
// as its path, since a plain Save would then overwrite the full file with the shortened notes. The
// test goes through opening, adding to the roll, and a host's restore.
TEST (SketchFiles, ASketchCutAtItsNoteCapIsToldAndNeverSavedOverItsFile)
{
    ScopedFolder dir ("cut");
    const auto file = dir.folder.getChildFile ("big.qv");
    // Five over the cap, so the messages below have an exact number to name.
    const int total = (int) sketchlimits::maxNotes + 5;
    {
        Rig source; // the roll itself holds more than a sketch file takes back
        source.notes ().beginBatch ();
        source.addNotes (total);
        source.notes ().endBatch ();
        source.files ().saveSketchAs (file);
    }
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // False as well when the file cannot be read, so a deleted file counts as changed and not as
    // equal.
    const auto unchanged = [&]
    {
        juce::MemoryBlock now;
        return file.loadFileAsData (now) && now == written;
    };
    // The wording is built by the same function for an excess of five, so the notice checks
    // compare against the exact text.
    const auto told = notesLeftOutText (5, {});

    {
        Rig rig (juce::AudioProcessor::wrapperType_Standalone);
        rig.files ().openSketchFile (file);
        ASSERT_NE (rig.files ().getSketchOpenDialog (), nullptr);
        pressKey (*rig.files ().getSketchOpenDialog (), juce::KeyPress::returnKey); // Everything
        drainMessages ();
        EXPECT_EQ (rig.notes ().getNoteCount (), (int) sketchlimits::maxNotes);
        ASSERT_EQ (rig.messages.size (), 1u);
        EXPECT_EQ (rig.messages[0].title, "Open Sketch");
        EXPECT_TRUE (rig.messages[0].text.startsWith ("5 notes of big.qv could not be loaded")) << rig.messages[0].text;
        EXPECT_TRUE (rig.processor->getSketchPath ().isEmpty ()) << "the file is not the sketch's path";
        EXPECT_TRUE (rig.processor->hasUnsavedNotes ());
        // Runs the window's periodic work by hand. The message box has already told the cut, so
        // the tick must not tell it a second time as a notice on the roll.
        rig.editor->getTick ().run ();
        EXPECT_NE (rig.editor->getPianoRoll ().notices.title (), told) << "told once";

        rig.files ().saveSketch ();
        EXPECT_NE (rig.files ().saveChooser, nullptr) << "Save asks for a new name";
        rig.files ().saveChooser.reset ();
        EXPECT_TRUE (unchanged ());

        // Adding the file's notes to the roll tells the cut too, and never touches the path.
        const auto own = dir.folder.getChildFile ("own.qv");
        // Gives the cut sketch a file of its own. Adding big.qv to the roll must report the five
        // lost notes but leave this path alone, because nothing that was open has been replaced.
        rig.files ().saveSketchAs (own);
        rig.messages.clear ();
        rig.files ().openSketchFile (file);
        auto* dialog = rig.files ().getSketchOpenDialog ();
        ASSERT_NE (dialog, nullptr);
        clickAt (*dialog, dialog->toggleBounds (0).getCentre ());
        clickAt (*dialog, dialog->choiceBounds (1).getCentre ()); // MIDI only
        drainMessages ();
        ASSERT_EQ (rig.messages.size (), 1u);
        EXPECT_TRUE (rig.messages[0].text.startsWith ("5 notes of big.qv")) << rig.messages[0].text;
        EXPECT_EQ (rig.processor->getSketchPath (), own.getFullPathName ());
    }

    // A host's restore of the same bytes: the window tells it, and Save does not reach the file
    // that the state names.
    Rig host;
    // A host restores without a dialog, so no box reports the cut here. The window's next tick
    // reads the number of notes left out and shows it as a notice instead.
    host.processor->setStateInformation (written.getData (), (int) written.getSize ());
    EXPECT_TRUE (host.processor->getSketchPath ().isEmpty ());
    EXPECT_TRUE (host.processor->hasUnsavedNotes ());
    host.editor->getTick ().run ();
    EXPECT_EQ (host.editor->getPianoRoll ().notices.title (), told);
    EXPECT_EQ (host.editor->getPianoRoll ().notices.detail (),
               "Until the sketch is edited, the project keeps every note. Save asks for a new name.");
    host.files ().saveSketch ();
    EXPECT_NE (host.files ().saveChooser, nullptr);
    host.files ().saveChooser.reset ();
    EXPECT_TRUE (unchanged ());
    // The host's project gets every note back; a file saved from the window holds what the window shows.
    juce::MemoryBlock projectSave;
    host.processor->getStateInformation (projectSave);
    // Byte for byte what the host handed in, including the five notes the window does not show. As
    // long as nothing was edited, giving back the shortened sketch would lose them for good in the
    // host's project.
    EXPECT_TRUE (projectSave == written);
    const auto copy = dir.folder.getChildFile ("copy.qv");
    // A file saved by the user follows the other rule: it holds the notes on screen. Opened again
    // it has exactly the cap, so the reader gets no message.
    host.files ().saveSketchAs (copy);
    {
        Rig reader;
        reader.files ().openSketchFile (copy);
        ASSERT_NE (reader.files ().getSketchOpenDialog (), nullptr);
        pressKey (*reader.files ().getSketchOpenDialog (), juce::KeyPress::returnKey);
        drainMessages ();
        EXPECT_EQ (reader.notes ().getNoteCount (), (int) sketchlimits::maxNotes);
        EXPECT_TRUE (reader.messages.empty ()) << "nothing left out of the copy";
    }

    // A whole sketch restored afterwards is its file again.
    Rig small;
    small.addNotes (3);
    const auto whole = dir.folder.getChildFile ("whole.qv");
    small.files ().saveSketchAs (whole);
    juce::MemoryBlock wholeBytes;
    small.processor->getStateInformation (wholeBytes);
    // The mark of a cut sketch must not outlive it. Restoring a complete state sets the count back
    // to 0 and lets the stored path through again; otherwise Save would go on asking for a name.
    host.processor->setStateInformation (wholeBytes.getData (), (int) wholeBytes.getSize ());
    EXPECT_EQ (host.processor->getSketchPath (), whole.getFullPathName ());
    EXPECT_EQ (host.processor->sketchDoc.notesLeftOut.load (), 0);
}

// This file passes the first check, since the dialog does open, and is refused only when the load
// itself runs. So the refusal comes after the user's choice and must still leave the notes, the
// path and the saved baseline as they were.
TEST (SketchFiles, ASketchTooLargeToOpenSaysSoAndChangesNothing)
{
    ScopedFolder dir ("toolarge");
    Rig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.addNotes (2);
    const auto own = dir.folder.getChildFile ("own.qv");
    rig.files ().saveSketchAs (own);
    const auto file = dir.folder.getChildFile ("dense.qv");
    const auto dense = test::manyChoppedNotesState (18000, 256); // its save would pass what a load takes
    ASSERT_TRUE (file.replaceWithData (dense.getData (), dense.getSize ()));

    rig.files ().openSketchFile (file);
    ASSERT_NE (rig.files ().getSketchOpenDialog (), nullptr);
    pressKey (*rig.files ().getSketchOpenDialog (), juce::KeyPress::returnKey); // Everything
    drainMessages ();
    ASSERT_EQ (rig.messages.size (), 1u) << "a refused sketch is not opened in silence";
    EXPECT_EQ (rig.messages[0].title, "Open Sketch");
    EXPECT_EQ (rig.messages[0].text, "That sketch is too large to open:\n" + file.getFullPathName ());
    EXPECT_EQ (rig.notes ().getNoteCount (), 2);
    EXPECT_EQ (rig.processor->getSketchPath (), own.getFullPathName ());
    EXPECT_FALSE (rig.processor->hasUnsavedNotes ());
}

//============================================================================================== the dialog
TEST (SketchOpenDialogWindow, ClicksKeysAndTogglesInARealWindow)
{
    ScopedFolder dir ("dialog");
    const auto file = dir.folder.getChildFile ("Tune.qv");
    {
        Rig source;
        source.addNotes (1);
        source.files ().saveSketchAs (file);
    }
    Rig rig;
    rig.editor->setSize (1100, 720);
    // isShowing () is true only for a component inside a visible native window, so the editor goes
    // on the desktop before the dialog is opened.
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    drainMessages ();

    rig.files ().openSketchFile (file);
    auto* dialog = rig.files ().getSketchOpenDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isShowing ());
    EXPECT_TRUE (dialog->hasKeyboardFocus (false) || dialog->getWantsKeyboardFocus ());

    std::vector<SketchOpenDialog::Choice> results;
    // Keeps the real callback and puts a recorder in its place. The clicks below are then only
    // noted and the dialog stays open for several rounds; the kept handler is called by hand at
    // the end to close it as the window would.
    auto handler = dialog->onResult;
    dialog->onResult = [&] (SketchOpenDialog::Choice c) { results.push_back (c); };

    // Keys with modifiers are swallowed and decide nothing.
    for (const auto mods : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier})
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, mods, 0)));
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (results.empty ());

    // Hover follows the cards, the Cancel button and the toggles.
    const std::pair<juce::Point<float>, int> hovers[] = {{dialog->choiceBounds (2).getCentre (), 2},
                                                         {dialog->cancelBounds ().getCentre (), 3},
                                                         {dialog->toggleBounds (1).getCentre (), 5},
                                                         {{3.0f, 3.0f}, -1}};
    for (const auto& [where, index] : hovers)
    {
        dialog->mouseMove (eventAt (*dialog, where));
        EXPECT_EQ (dialog->hoverIndex, index);
    }

    // Toggling twice restores; the panel's empty area does nothing.
    clickAt (*dialog, dialog->toggleBounds (1).getCentre ());
    clickAt (*dialog, dialog->toggleBounds (1).getCentre ());
    EXPECT_FALSE (dialog->keepLook);
    // Toggle 0 is left on here. The SynthOnly check further down depends on it, where addToRoll
    // has to be true.
    clickAt (*dialog, dialog->toggleBounds (0).getCentre ());
    clickAt (*dialog, dialog->panelBounds ().getTopLeft () + juce::Point<float> (4.0f, 4.0f));
    EXPECT_TRUE (results.empty ());

    // A double click on a card gives one result; SynthOnly with add-to-roll asks for the synth.
    clickAt (*dialog, dialog->choiceBounds (2).getCentre ());
    // The recorder does not close the dialog, so the second press reaches it as a fast double
    // click would. Once a choice has been made it must not report another, or the sketch would be
    // loaded twice.
    clickAt (*dialog, dialog->choiceBounds (2).getCentre ());
    ASSERT_EQ (results.size (), 1u);
    EXPECT_EQ (results[0], SketchOpenDialog::Choice::SynthOnly);
    const auto parts = dialog->loadPartsFor (SketchOpenDialog::Choice::SynthOnly);
    EXPECT_FALSE (parts.includeNotes);
    EXPECT_TRUE (parts.includeSynth);
    EXPECT_TRUE (parts.addToRoll);
    handler (SketchOpenDialog::Choice::Cancel);
    drainMessages ();
    EXPECT_EQ (rig.files ().getSketchOpenDialog (), nullptr);
    EXPECT_EQ (rig.notes ().getNoteCount (), 0) << "Cancel loads nothing";

    // A click outside the panel cancels.
    rig.files ().openSketchFile (file);
    dialog = rig.files ().getSketchOpenDialog ();
    ASSERT_NE (dialog, nullptr);
    // Two pixels in from the corner is backdrop. The earlier press four pixels inside the panel's
    // own corner had to do nothing, so the panel's edge is what separates cancelling from
    // ignoring.
    clickAt (*dialog, {2.0f, 2.0f});
    drainMessages ();
    EXPECT_EQ (rig.files ().getSketchOpenDialog (), nullptr);
    EXPECT_EQ (rig.notes ().getNoteCount (), 0);

    auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds ());
    rig.files ().openSketchFile (file);
    dialog = rig.files ().getSketchOpenDialog ();
    // The hover has to be set before the snapshot, because the drawing takes the highlighted card
    // from it.
    dialog->mouseMove (eventAt (*dialog, dialog->choiceBounds (0).getCentre ()));
    image = dialog->createComponentSnapshot (dialog->getLocalBounds ());
    test::writePng (image, "sketch-open-dialog");
    // The backdrop dims; the hovered card's outline is drawn in the accent.
    const auto panel = dialog->panelBounds ();
    EXPECT_LT (image.getPixelAt (4, 4).getBrightness (), 0.2f);
    // Samples the top edge of two cards on the same vertical line. Card 0 is hovered and card 1 is
    // not, so the difference in brightness comes from the outline and does not depend on an exact
    // colour.
    EXPECT_GT (image.getPixelAt ((int) panel.getCentreX (), (int) dialog->choiceBounds (0).getY ()).getBrightness (),
               image.getPixelAt ((int) panel.getCentreX (), (int) dialog->choiceBounds (1).getY ()).getBrightness ());
    rig.editor->removeFromDesktop ();
}

//============================================================================================== autosave
namespace
{
// A Rig with a two-minute autosave interval, three files kept per series, and a clock and mouse
// button that the test sets itself. No real time has to pass: tickAt moves the clock and runs one
// check.
struct AutosaveRig : Rig
{
    AutosaveRig ()
    {
        auto& s = AppSettings::instance ();
        s.autosaveEnabled = true;
        s.autosaveIntervalMin = 2;
        s.autosaveKeep = 3;
        s.autosaveNextToSketch = false;
        files ().wallClockMs = [this] { return now; };
        files ().mouseButtonHeld = [this] { return held; };
        // The next-to-sketch setting is switched off first, so this is the shared autosave folder.
        // It is emptied at both ends because leftovers would change the counts, and it stays the
        // same when a test later saves its sketch elsewhere.
        folder = files ().autosaveFolder ();
        folder.deleteRecursively ();
    }
    ~AutosaveRig () { folder.deleteRecursively (); }
    juce::StringArray written () { return namesIn (folder); }
    // The time is absolute, so a test may pass rig.now plus a step: the sum is worked out before
    // now is overwritten, and each call builds on the one before.
    void tickAt (juce::int64 t)
    {
        now = t;
        files ().autosaveTick ();
    }
    juce::int64 now = 1'700'000'000'000;
    bool held = false;
    juce::File folder;
};

constexpr juce::int64 minute = 60000;
} // namespace

// Follows one timeline with a two-minute interval. The first tick only starts the clock. At 2:00
// the button is held, which delays the autosave to 3:00 at the latest. The check at 5:00 finds no
// edit and restarts the interval, so an edit seen at 6:00 waits until 7:00.
TEST (Autosave, WaitsAFullIntervalAndForTheButtonButNotForever)
{
    AutosaveRig rig;
    EXPECT_EQ (rig.folder, settingsFolder ().getChildFile ("Autosaves"));
    const auto start = rig.now;
    rig.tickAt (start); // arms
    rig.addNotes (2);
    rig.tickAt (start + 2 * minute - 1);
    EXPECT_TRUE (rig.written ().isEmpty ()) << "nothing in the first interval";

    rig.held = true;
    rig.tickAt (start + 2 * minute);
    rig.tickAt (start + 3 * minute - 1);
    EXPECT_TRUE (rig.written ().isEmpty ()) << "a held button delays it";
    rig.tickAt (start + 3 * minute);
    ASSERT_EQ (rig.written ().size (), 1) << "but at most a minute past the interval";
    // A sketch without a file has no name to build on, so "Untitled" is joined by this window's
    // tag. That keeps the series of two unsaved sketches apart in the shared folder.
    EXPECT_TRUE (rig.written ()[0].startsWith ("Untitled-" + rig.files ().autosaveNameTag + "-autosave-"));
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.toastText (),
               "Autosaved " + juce::Time (rig.now).formatted ("%H:%M"));

    // The autosave moves the chain on but leaves the sketch unsaved: its own file is stale.
    EXPECT_EQ (rig.identity ("revisionKind"), "autosave");
    EXPECT_TRUE (rig.processor->hasUnsavedNotes ());

    // No edit since: no file, and the next check waits a full interval.
    rig.held = false;
    rig.tickAt (start + 5 * minute);
    EXPECT_EQ (rig.written ().size (), 1);
    rig.addNotes (1);
    rig.tickAt (start + 6 * minute);
    EXPECT_EQ (rig.written ().size (), 1) << "the check at 5 minutes restarted the interval";
    rig.tickAt (start + 7 * minute);
    EXPECT_EQ (rig.written ().size (), 2);
}

// An autosave needs the feature switched on, a change to the notes since the last check, and at
// least one note left. The three parts take these away in turn, and each moves the clock ten
// minutes on so that the interval cannot be what holds the file back.
TEST (Autosave, EmptySketchesAndSettingsChangesAreNotAutosaved)
{
    AutosaveRig rig;
    rig.tickAt (rig.now);
    rig.processor->getParts ().getSketchSettings ().tempoBpm = 133.0;
    rig.tickAt (rig.now + 10 * minute);
    EXPECT_TRUE (rig.written ().isEmpty ());
    rig.addNotes (1);
    rig.notes ().clear ();
    rig.tickAt (rig.now + 10 * minute);
    EXPECT_TRUE (rig.written ().isEmpty ()) << "a version change with no notes left";
    AppSettings::instance ().autosaveEnabled = false;
    rig.addNotes (1);
    rig.tickAt (rig.now + 10 * minute);
    EXPECT_TRUE (rig.written ().isEmpty ());
}

TEST (Autosave, NamesStripEarlierStampsAndPruneOnlyTheirOwnSeries)
{
    // A suffix counts only with a full stamp of eight digits, a dash and six digits, and with a
    // name in front of it. The last such suffix is cut along with whatever follows it, while an
    // earlier "-autosave-" without a stamp stays part of the name.
    EXPECT_EQ (stripAutosaveSuffix ("song-autosave-20250101-120000"), "song");
    EXPECT_EQ (stripAutosaveSuffix ("song-autosave-2025-bad"), "song-autosave-2025-bad");
    EXPECT_EQ (stripAutosaveSuffix ("-autosave-20250101-120000"), "-autosave-20250101-120000");
    EXPECT_EQ (stripAutosaveSuffix ("a-autosave-x-autosave-20250101-120000tail"), "a-autosave-x");

    ScopedFolder dir ("autoname");
    AutosaveRig rig;
    rig.addNotes (1);
    // The open sketch is itself an old autosave. Its stamp has to come off before a new one goes
    // on, or the names would grow with each round and start a new series each time. The length
    // check below catches a second stamp.
    const auto opened = dir.folder.getChildFile ("tune-autosave-20240101-101010.qv");
    rig.files ().saveSketchAs (opened);
    rig.folder.createDirectory ();
    const auto stranger = rig.folder.getChildFile ("other-autosave-20200101-000000.qv");
    stranger.replaceWithText ("x");
    // One second after the epoch, so this is by far the oldest file in the folder. Pruning by age
    // alone, without looking at the series, would take it first.
    stranger.setLastModificationTime (juce::Time (1000));

    rig.tickAt (rig.now);
    for (int i = 1; i <= 5; ++i)
    {
        rig.addNotes (1);
        rig.tickAt (rig.now + 2 * minute + i * 1000);
        // Distinct modification times, oldest first, whatever the file system's resolution.
        for (const auto& f : rig.folder.findChildFiles (juce::File::findFiles, false, "tune-autosave-*.qv"))
            if (f.getLastModificationTime () > juce::Time (1'000'000'000'000))
                f.setLastModificationTime (juce::Time ((juce::int64) i * 1000000));
    }
    const auto names = rig.written ();
    EXPECT_TRUE (names.contains (stranger.getFileName ())) << "another sketch's series is not touched";
    int own = 0;
    for (const auto& n : names)
        if (n.startsWith ("tune-autosave-"))
        {
            ++own;
            EXPECT_EQ (n.length (), juce::String ("tune-autosave-20250101-120000.qv").length ()) << n;
        }
    // Five autosaves were written and three are kept, so the first two have been pruned.
    EXPECT_EQ (own, 3) << names.joinIntoString (",");
}

// Two instances autosaving sketches of the same name into the one folder: each keeps its own.
TEST (Autosave, TwoInstancesOfTheSameNameEachKeepTheirOwnAutosaves)
{
    ScopedFolder dirA ("twinA"), dirB ("twinB");
    // Both rigs use the same settings and folder. The second one saves the values the first has
    // already changed; it is also destroyed first, so the first ends by putting the original
    // values back.
    AutosaveRig a, b;
    a.addNotes (1);
    b.addNotes (1);
    a.files ().saveSketchAs (dirA.folder.getChildFile ("tune"));
    b.files ().saveSketchAs (dirB.folder.getChildFile ("tune"));
    a.tickAt (a.now);
    b.tickAt (b.now);
    juce::StringArray namesA, namesB;
    for (int i = 1; i <= 5; ++i)
    {
        a.addNotes (1);
        // The steps differ by ten seconds so that the two never produce the same stamp: the first
        // round falls 130 and 140 seconds after the start, the last one 650 and 700. With equal
        // stamps one autosave would overwrite the other.
        a.tickAt (a.now + 2 * minute + 10000);
        namesA.add (autosaveFileName ("tune", juce::Time (a.now)));
        b.addNotes (1);
        b.tickAt (b.now + 2 * minute + 20000);
        namesB.add (autosaveFileName ("tune", juce::Time (b.now)));
    }
    const auto names = a.written ();
    for (const auto* own : {&namesA, &namesB})
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (names.contains ((*own)[i]), i >= 2) << (*own)[i] << " in " << names.joinIntoString (",");
    EXPECT_EQ (names.size (), 6) << names.joinIntoString (",");
}

// The autosaves an earlier session left in the folder belong to the series: they are pruned,
// oldest first by their write time, while another sketch's stay.
TEST (Autosave, AnEarlierSessionsSeriesIsPrunedOldestFirst)
{
    ScopedFolder dir ("earlier");
    AutosaveRig rig;
    rig.addNotes (1);
    rig.files ().saveSketchAs (dir.folder.getChildFile ("tune"));
    rig.folder.createDirectory ();
    // Names out of step with their times: the times decide.
    const char* const left[] = {"tune-autosave-20200101-000004.qv", "tune-autosave-20200101-000003.qv",
                                "tune-autosave-20200101-000002.qv", "tune-autosave-20200101-000001.qv"};
    for (int i = 0; i < 4; ++i)
    {
        const auto f = rig.folder.getChildFile (left[i]);
        ASSERT_TRUE (f.replaceWithText ("x"));
        // The first name has the latest stamp but the earliest write time, 1,000,000 ms, and the
        // last name the reverse. Sorting by name would therefore prune the wrong end.
        f.setLastModificationTime (juce::Time ((juce::int64) (i + 1) * 1000000));
    }
    const auto stranger = rig.folder.getChildFile ("other-autosave-20200101-000000.qv");
    stranger.replaceWithText ("x");
    stranger.setLastModificationTime (juce::Time (1000));

    rig.tickAt (rig.now);
    rig.addNotes (1);
    rig.tickAt (rig.now + 2 * minute);
    const auto names = rig.written ();
    const auto fresh = autosaveFileName ("tune", juce::Time (rig.now));
    EXPECT_TRUE (names.contains (fresh)) << names.joinIntoString (",");
    EXPECT_FALSE (names.contains (left[0])) << "the oldest by time goes";
    EXPECT_FALSE (names.contains (left[1]));
    EXPECT_TRUE (names.contains (left[2]));
    EXPECT_TRUE (names.contains (left[3]));
    EXPECT_TRUE (names.contains (stranger.getFileName ()));
    // Four old files and one new make five in the series. Three are kept, so the two oldest go,
    // and the stranger brings the total to four.
    EXPECT_EQ (names.size (), 4) << names.joinIntoString (",");
}

// With no file there is no folder to be next to, so the setting falls back to the shared autosave
// folder. The folder is worked out anew on each call, which is why the save changes the answer.
TEST (Autosave, NextToTheSketchOnlyWhenItHasAFile)
{
    ScopedFolder dir ("nextto");
    AutosaveRig rig;
    AppSettings::instance ().autosaveNextToSketch = true;
    EXPECT_EQ (rig.files ().autosaveFolder (), settingsFolder ().getChildFile ("Autosaves"));
    rig.files ().saveSketchAs (dir.folder.getChildFile ("here"));
    EXPECT_EQ (rig.files ().autosaveFolder (), dir.folder);
}

//============================================================================================== templates
TEST (Templates, SavedTemplatesHoldSettingsOnly)
{
    ScopedFolder dir ("tplsave");
    Rig rig;
    rig.addNotes (12);
    rig.processor->getParts ().getSketchSettings ().tempoBpm = 141.0;
    rig.files ().saveSketchAs (dir.folder.getChildFile ("with-notes"));
    // The name gets ".qvt" appended, just as a sketch gets ".qv". The sketch was saved with its
    // notes first, so there is a path and a revision for the template to leave out or keep.
    ASSERT_TRUE (rig.files ().saveTemplate (dir.folder.getChildFile ("Warm")));
    const auto file = dir.folder.getChildFile ("Warm.qvt");
    const auto text = file.loadFileAsString ();
    // A template is plain XML text, unlike a sketch, which goes through the container functions.
    // The line end is part of the check, so a change of the writer's newline setting shows up
    // here.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    auto tree = juce::parseXML (text);
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getTagName (), "Quirkstave");
    EXPECT_EQ (tree->getStringAttribute ("isTemplate"), "1");
    for (const char* child : {"Notes", "TriggerCues", "CCLanes"})
        EXPECT_EQ (tree->getChildByName (child), nullptr) << child;
    EXPECT_FALSE (tree->hasAttribute ("sketchPath"));
    for (const char* attribute : {"sketchId", "revisionId", "parentRevisionId", "createdAt"})
        EXPECT_TRUE (tree->hasAttribute (attribute)) << attribute << ": the identity stays";
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.title (), "Template saved: Warm");
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.detail (), "Load it any time from File > Open Template.");
}

// Applying a template changes settings inside the open sketch. It must not look like opening
// another one: the notes, patterns, path, both ids and the undo history from before it all have to
// come through.
TEST (Templates, ApplyingKeepsNotesStatesArrangementIdentityAndUndo)
{
    ScopedFolder dir ("tplapply");
    const auto file = dir.folder.getChildFile ("Fast.qvt");
    {
        Rig source;
        source.addNotes (5);
        source.processor->getParts ().getSketchSettings ().tempoBpm = 177.0;
        ASSERT_TRUE (source.files ().saveTemplate (file));
    }

    Rig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.addNotes (12);
    rig.notes ().pushUndoSnapshot ();
    rig.addNotes (1); // 13 notes, one undo step back to 12
    auto& arrangement = rig.processor->getParts ().getArrangement ();
    const auto patterns = arrangement.getPatterns ().size ();
    const auto own = dir.folder.getChildFile ("own.qv");
    // Saved before the template is applied, so there is a path and a revision that the apply could
    // wrongly replace.
    rig.files ().saveSketchAs (own);
    const auto sketchId = rig.identity ("sketchId"), revision = rig.identity ("revisionId");

    rig.files ().openTemplate (file);
    EXPECT_TRUE (rig.messages.empty ());
    EXPECT_DOUBLE_EQ (rig.processor->getParts ().getSketchSettings ().tempoBpm.load (), 177.0);
    EXPECT_EQ (rig.notes ().getNoteCount (), 13);
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.title (), "Template applied: Fast");
    EXPECT_EQ (rig.editor->getPianoRoll ().notices.detail (), "13 existing note(s) kept - only settings changed");
    EXPECT_EQ (arrangement.getPatterns ().size (), patterns);
    EXPECT_EQ (rig.identity ("sketchId"), sketchId);
    EXPECT_EQ (rig.identity ("revisionId"), revision);
    EXPECT_EQ (rig.processor->getSketchPath (), own.getFullPathName ());

    ASSERT_TRUE (rig.notes ().canUndo ());
    rig.notes ().undo (); // the apply leaves no step of its own: the history from before it
    EXPECT_EQ (rig.notes ().getNoteCount (), 12);

    // With no notes in the sketch there is nothing to say about keeping them, so the notice has a
    // shorter text.
    Rig empty;
    ASSERT_TRUE (applyTemplate (*empty.editor, file, false));
    EXPECT_EQ (empty.editor->getPianoRoll ().notices.detail (), "Settings loaded");
}

// The sketch handed over is a valid one, so the refusal comes from its not being a template and
// not from damage. The two notes show that nothing was applied before the check.
TEST (Templates, ASketchFileIsNotATemplate)
{
    ScopedFolder dir ("tplrefuse");
    Rig rig;
    rig.addNotes (2);
    const auto sketch = dir.folder.getChildFile ("s.qv");
    rig.files ().saveSketchAs (sketch);
    rig.files ().openTemplate (sketch);
    ASSERT_EQ (rig.messages.size (), 1u);
    EXPECT_EQ (rig.messages[0].title, "Open Template");
    EXPECT_EQ (rig.messages[0].text, "That file is not a Quirkstave template.");
    EXPECT_EQ (rig.notes ().getNoteCount (), 2);
}

//============================================================================================== import and merge
namespace
{
// Runs the script that writes the MIDI files into the folder and returns the JSON it prints. The
// result is a void var when Python does not start, so callers check isObject () before they use
// the files.
juce::var makeNoteFiles (const juce::File& folder)
{
    const auto script = juce::File (QUIRKSTAVE_SOURCE_DIR)
                            .getChildFile ("tests/gui/editor/scripts/make_note_files.py")
                            .getFullPathName ();
    juce::ChildProcess python;
    if (! python.start (juce::StringArray{"/usr/bin/python3", script, folder.getFullPathName ()},
                        juce::ChildProcess::wantStdOut))
        return {};
    // The output is read to its end before the wait. Waiting first could hang, because a child
    // that fills the pipe stops until somebody reads it.
    const auto out = python.readAllProcessOutput ();
    python.waitForProcessToFinish (60000);
    return juce::JSON::parse (out);
}
} // namespace

TEST (NotesImport, ImportReplacesMergeAddsEachOneUndoStepAndOnePublication)
{
    ScopedFolder dir ("import");
    const auto made = makeNoteFiles (dir.folder);
    ASSERT_TRUE (made.isObject ()) << "python3-mido wrote the files";
    const auto midi = dir.folder.getChildFile ("tempo90.mid");

    Rig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.addNotes (4);
    rig.processor->getParts ().getSketchSettings ().tempoBpm = 120.0;
    // Taken just before the import. The version must go up by exactly one, so the clearing, the
    // new notes and their curves reach readers as one change and a half-imported pattern is never
    // seen.
    auto version = rig.notes ().getVersion ();
    rig.files ().importNotesFile (midi);
    EXPECT_EQ (rig.notes ().getNoteCount (), 3);
    EXPECT_EQ (rig.notes ().getVersion (), version + 1) << "one publication";
    // A MIDI file stores whole microseconds per quarter note. 90 bpm becomes 666667, which reads
    // back as about 89.99996, hence the tolerance.
    EXPECT_NEAR (rig.processor->getParts ().getSketchSettings ().tempoBpm.load (), 90.0, 1e-3);
    EXPECT_EQ (AppSettings::instance ().lastBrowseDirectory, dir.folder);
    auto imported = rig.notes ().getNotesCopy ();
    // The copy is put in time order so that the indexes below name a known note.
    std::sort (imported.begin (), imported.end (), [] (auto& a, auto& b) { return a.start < b.start; });
    EXPECT_NEAR (imported[0].start, 1.0, 1e-9);
    EXPECT_EQ (imported[0].nn, 36);
    EXPECT_FALSE (imported[1].PP.empty ()) << "the bend became a curve";

    version = rig.notes ().getVersion ();
    rig.files ().mergeNotesFile (midi);
    EXPECT_EQ (rig.notes ().getNoteCount (), 6) << "merging the same file doubles every note";
    EXPECT_EQ (rig.notes ().getVersion (), version + 1);
    // Two steps back: from 6 notes to 3, then to the 4 that the import replaced. The tempo is not
    // part of the note history, so it stays at 90.
    rig.notes ().undo ();
    EXPECT_EQ (rig.notes ().getNoteCount (), 3) << "one undo removes only the merge";
    rig.notes ().undo ();
    EXPECT_EQ (rig.notes ().getNoteCount (), 4) << "one undo brings back the notes from before the import";
    EXPECT_NEAR (rig.processor->getParts ().getSketchSettings ().tempoBpm.load (), 90.0, 1e-3) << "the tempo stays";

    // A tempo only in the second track is not read.
    rig.files ().importNotesFile (dir.folder.getChildFile ("tempo_in_second_track.mid"));
    // One note arrives, so the file itself was read. Its tempo was not taken over, and the 90 from
    // the earlier import is still in force.
    EXPECT_EQ (rig.notes ().getNoteCount (), 1);
    EXPECT_NEAR (rig.processor->getParts ().getSketchSettings ().tempoBpm.load (), 90.0, 1e-3);
}

// The default Rig is not a standalone, so the host owns the tempo and an import leaves it at 120.
// An import or merge that finds no notes ends with an information box and must not clear or
// publish the pattern.
TEST (NotesImport, PluginsKeepTheirTempoAndEmptyFilesSayWhy)
{
    ScopedFolder dir ("import-plugin");
    ASSERT_TRUE (makeNoteFiles (dir.folder).isObject ());
    Rig rig;
    rig.addNotes (2);
    rig.processor->getParts ().getSketchSettings ().tempoBpm = 120.0;
    rig.files ().importNotesFile (dir.folder.getChildFile ("tempo90.mid"));
    EXPECT_DOUBLE_EQ (rig.processor->getParts ().getSketchSettings ().tempoBpm.load (), 120.0);

    const auto version = rig.notes ().getVersion ();
    const auto garbage = dir.folder.getChildFile ("garbage.mid");
    // Begins with the four letters of a MIDI header, so looking at the start of the file alone
    // would let it through. With no notes in it, it gets the same message as an empty file.
    garbage.replaceWithText ("MThd but not really");
    struct Case
    {
        juce::File file;
        bool merge;
        const char* title;
    };
    for (const auto& c : {Case{dir.folder.getChildFile ("empty.mid"), false, "Import"}, Case{garbage, true, "Merge"}})
    {
        rig.messages.clear ();
        if (c.merge)
            rig.files ().mergeNotesFile (c.file);
        else
            rig.files ().importNotesFile (c.file);
        ASSERT_EQ (rig.messages.size (), 1u) << c.title;
        EXPECT_EQ (rig.messages[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (rig.messages[0].title, c.title);
        EXPECT_EQ (rig.messages[0].text, "No notes found in: " + c.file.getFileName ());
    }
    EXPECT_EQ (rig.notes ().getVersion (), version) << "the pattern stays untouched";
    rig.messages.clear ();
    // A folder and a missing file are dropped without a message, as with sketches. The box is for
    // files that exist but hold no notes.
    rig.files ().importNotesFile (dir.folder);
    rig.files ().importNotesFile (dir.folder.getChildFile ("none.mid"));
    EXPECT_TRUE (rig.messages.empty ());
}

//============================================================================================== handed-over files
TEST (SketchFiles, TheStandaloneOpensTheFirstHandedSketchOnceItsWindowShows)
{
    // Files handed to the program wait in a shared list until the window's tick takes them. That
    // needs the standalone, a window that is showing and no sketch dialog already open; otherwise
    // the list is left as it is.
    ScopedFolder dir ("handed");
    Rig writer;
    writer.addNotes (2);
    const auto first = dir.folder.getChildFile ("first.qv"), second = dir.folder.getChildFile ("second.qv");
    writer.files ().saveSketchAs (first);
    writer.files ().saveSketchAs (second);
    const auto midi = dir.folder.getChildFile ("take.mid");
    midi.replaceWithText ("x");

    Rig rig (juce::AudioProcessor::wrapperType_Standalone);
    auto& queue = pendingOpenFiles ();
    // The MIDI file comes first on purpose. It has to be passed over, so that the dialog offers
    // the first sketch and not the first entry.
    queue = {midi, first, second};
    rig.editor->getTick ().run ();
    EXPECT_EQ (queue.size (), 3) << "nothing is taken while the window is not showing";
    EXPECT_EQ (rig.files ().getSketchOpenDialog (), nullptr);

    rig.editor->setBounds (0, 0, 900, 600);
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    rig.editor->getTick ().run ();
    EXPECT_TRUE (queue.isEmpty ()) << "the tick takes the whole list";
    ASSERT_NE (rig.files ().getSketchOpenDialog (), nullptr) << "the first sketch is offered for opening";

    queue = {second};
    rig.editor->getTick ().run ();
    EXPECT_EQ (queue.size (), 1) << "it waits while a sketch is being opened";
    rig.editor->removeFromDesktop ();
    // The list belongs to the program and not to the Rig. Entries left in it would be opened by
    // the next standalone window whose tick runs.
    queue.clear ();

    // Plug-ins never take the list.
    Rig plugin;
    queue = {first};
    plugin.editor->addToDesktop (0);
    plugin.editor->setVisible (true);
    plugin.editor->getTick ().run ();
    EXPECT_EQ (queue.size (), 1);
    plugin.editor->removeFromDesktop ();
    queue.clear ();
}

//============================================================================================== MPE export

TEST (SketchFiles, TheFileMenusMpeExportWritesTheNotesWithTheirCurvesToAFileThatReadsBack)
{
    Rig rig;
    ScopedFolder place ("mpe-export");
    rig.processor->getParts ().getMainSequence ().setNotes ({test::noteOf (62, 1.5, 0.75)
                                                                 .withPitch ({{0.0, 0.0}, {0.5, 1.25}, {1.0, -0.5}})
                                                                 .withPressure ({{0.0, 0.2}, {1.0, 0.9}}),
                                                             test::noteOf (67, 3.0, 1.0)});
    // The notes went straight into the sequence, so the roll is told to read them again before the
    // export.
    rig.editor->getPianoRoll ().syncFromModel ();
    // Goes in through the menu's result number and not through the export method, so the link
    // between the two is covered as well. The chooser that opens shows that the right command ran.
    rig.editor->getMenus ().handleFileMenuResult (24);
    ASSERT_NE (rig.files ().saveChooser, nullptr);
    // The answer carries the extension .json, and the file must still come out as take.mpe.
    ASSERT_TRUE (test::answerSaveChooser (place.folder, "take.json"));
    const auto written = place.folder.getChildFile ("take.mpe");
    const auto until = juce::Time::getMillisecondCounter () + 10000;
    // The chooser's answer arrives through the message loop at no fixed time, so the test keeps
    // pumping until the file exists, for at most ten seconds.
    while (! written.existsAsFile () && juce::Time::getMillisecondCounter () < until)
        test::pumpMessages (20);
    ASSERT_TRUE (written.existsAsFile ()) << namesIn (place.folder).joinIntoString (", ");
    EXPECT_TRUE (rig.messages.empty ());
    EXPECT_TRUE (written.loadFileAsString ().contains ("Quirkstave-MPE"));

    const auto back = readMpeFile (written);
    ASSERT_EQ (back.size (), 2u);
    EXPECT_EQ (back[0].nn, 62);
    EXPECT_DOUBLE_EQ (back[0].start, 1.5);
    ASSERT_EQ (back[0].PP.size (), 3u);
    EXPECT_DOUBLE_EQ (back[0].PP[1].p, 1.25);
    ASSERT_EQ (back[0].PressP.size (), 2u);
    EXPECT_DOUBLE_EQ (back[0].PressP[1].v, 0.9);
    EXPECT_EQ (back[1].nn, 67);

    // A folder that cannot take the file says so and leaves nothing behind.
    const auto blocker = place.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    rig.files ().exportMpeFile (blocker.getChildFile ("take.mpe"));
    ASSERT_EQ (rig.messages.size (), 1u);
    EXPECT_EQ (rig.messages[0].title, "Export MPE Sketch");
    EXPECT_EQ (rig.messages[0].text,
               "Quirkstave could not write the selected file. Check the folder permissions and free space.");
}

//============================================================================================== MIDI export
TEST (SketchFiles, ExportMidiFollowsTheSketchsOutputAndNamesTheTrackAfterItsFile)
{
    Rig rig;
    ScopedFolder place ("export-options");
    // Saved before the export, because the track takes its name from the sketch's file: "Night
    // Drive.qv" gives "Night Drive".
    rig.files ().saveSketchAs (place.folder.getChildFile ("Night Drive"));
    rig.notes ().addNoteAt (60, 0.0, 1.0);
    rig.notes ().addNoteAt (64, 0.0, 1.0);
    rig.notes ().addNoteAt (67, 3.0, 1.0);
    auto& roll = rig.editor->getPianoRoll ();
    roll.syncFromModel ();
    auto& sketch = rig.processor->getParts ().getSketchSettings ();
    // Three channels for three notes. The third note starts after the others have ended and could
    // reuse a channel, yet the expected output has it on one of its own, so all of 3 to 5 appear.
    sketch.multiChannelOut = true;
    sketch.multiChLo = 3;
    sketch.multiChHi = 5;
    auto& s = AppSettings::instance ();
    // The Rig does not save these two settings, so the test keeps the values and puts them back
    // itself.
    const int keptFormat = s.exportMidiFormat, keptRange = s.exportMidiRange;
    s.exportMidiFormat = -1; // automatic: follows the sketch's output
    s.exportMidiRange = 0;

    const auto written = place.folder.getChildFile ("out.mid");
    rig.files ().exportMidiFile (written);
    ASSERT_TRUE (written.existsAsFile ()) << namesIn (place.folder).joinIntoString (", ");
    EXPECT_TRUE (rig.messages.empty ());

    juce::ChildProcess mido;
    // An independent reader checks the file, so a mistake made alike in this program's writing and
    // reading could not hide. mido counts channels from 0, hence the + 1, and a note_on with
    // velocity 0 is a note end, so those are left out.
    const juce::String script ("import sys, mido\n"
                               "f = mido.MidiFile(sys.argv[1])\n"
                               "ons = [m for t in f.tracks for m in t if m.type == 'note_on' and m.velocity > 0]\n"
                               "names = [m.name for t in f.tracks for m in t if m.type == 'track_name']\n"
                               "print(len(ons), sorted({m.channel + 1 for m in ons}), names[:1])\n");
    ASSERT_TRUE (mido.start (juce::StringArray{"/usr/bin/python3", "-c", script, written.getFullPathName ()}));
    // On the sketch's channels 3..5 (multi-channel, not MPE), in a track named after its file.
    EXPECT_EQ (mido.readAllProcessOutput ().trim (), "3 [3, 4, 5] ['Night Drive']");
    s.exportMidiFormat = keptFormat;
    s.exportMidiRange = keptRange;
}

TEST (SketchFiles, TheSongRangeExportsAndDragsOutTheFlattenedSong)
{
    Rig rig;
    ScopedFolder place ("export-song");
    auto& p = *rig.processor;
    // The pattern holds 48; the song plays another pattern's 72 in two clips.
    rig.notes ().addNoteAt (48, 0.0, 1.0);
    auto& arrangement = p.getParts ().getArrangement ();
    // Empties the arrangement first, so the song consists of the two clips added below. Playing
    // pattern "Two" at 0 and at 4 has to give its note 72 twice, and the main pattern's 48 not at
    // all.
    arrangement.tracks ().clear ();
    auto& pattern = arrangement.addPattern ("Two", 4.0);
    pattern.getSequence ().addNoteAt (72, 0.0, 1.0);
    auto& track = arrangement.addTrack ("Track");
    for (const double start : {0.0, 4.0})
    {
        auto& clip = arrangement.addClip (track, arrangement.nextClipId (), pattern.id);
        clip.start = start, clip.len = 4.0;
    }
    p.setSongMode (true);
    auto& roll = rig.editor->getPianoRoll ();
    roll.syncFromModel ();
    auto& s = AppSettings::instance ();
    const int keptFormat = s.exportMidiFormat, keptRange = s.exportMidiRange;
    s.exportMidiFormat = 0; // notes only
    s.exportMidiRange = 3;  // the song
    const auto notesIn = [] (const juce::File& file)
    {
        juce::ChildProcess mido;
        const juce::String script ("import sys, mido\n"
                                   "f = mido.MidiFile(sys.argv[1])\n"
                                   "print([m.note for t in f.tracks for m in t if m.type == 'note_on' and "
                                   "m.velocity > 0])\n");
        // The failure comes back as text in place of the list, so the comparison fails with the
        // cause in its message.
        if (! mido.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName ()}))
            return juce::String ("mido did not start");
        return mido.readAllProcessOutput ().trim ();
    };

    const auto written = place.folder.getChildFile ("song.mid");
    rig.files ().exportMidiFile (written);
    ASSERT_TRUE (written.existsAsFile ());
    EXPECT_EQ (notesIn (written), "[72, 72]");

    // The DRAG MIDI button names the song and drags it out.
    rig.editor->setSize (1400, 900);
    (void) rig.editor->createComponentSnapshot (rig.editor->getLocalBounds ());
    // The button's rectangle is recorded while the roll is painted, so the snapshot above is
    // needed: without it there would be no position to click.
    const auto button = roll.painter.painted.exportButtonRect.getCentre ();
    ASSERT_FALSE (roll.painter.painted.exportButtonRect.isEmpty ());
    roll.mouseMove (eventAt (roll, button));
    juce::String status;
    const juce::Drawable* icon = nullptr;
    roll.updateEraserHint (status, icon);
    EXPECT_TRUE (status.startsWith ("Drag into your DAW: the song, notes only")) << status;
    std::vector<juce::File> dragged;
    // Takes the place of the system's drag and drop. The test receives the file that would have
    // been handed to another program.
    roll.dragOut.externalDragOverride = [&dragged] (const juce::File& f) { dragged.push_back (f); };
    const auto pressedAt = juce::Time::getCurrentTime ();
    // Unlike eventAt, this keeps the place and time of the press while the position moves on, so
    // the roll can tell how far the mouse has gone.
    const auto event = [&roll, button, pressedAt] (juce::Point<float> at, juce::ModifierKeys mods, bool moved)
    {
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                                 juce::Time::getCurrentTime (), button, pressedAt, 1, moved);
    };
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    roll.mouseDown (event (button, leftButton, false));
    // Four moves of three pixels each, 12 in all. The drag must start once on the way, so just one
    // file is recorded, however many moves follow.
    for (int i = 1; i <= 4; ++i)
        roll.mouseDrag (event (button + juce::Point<float> (3.0f * (float) i, 0.0f), leftButton, true));
    roll.mouseUp (event (button + juce::Point<float> (12.0f, 0.0f), {}, true));
    ASSERT_EQ (dragged.size (), 1u);
    EXPECT_EQ (notesIn (dragged[0]), "[72, 72]");

    // Song mode off (the playlist hidden) leaves the arrangement: the song range still exports it.
    p.setSongMode (false);
    // Removes the earlier export, so the next check cannot pass on the old file.
    written.deleteFile ();
    rig.files ().exportMidiFile (written);
    EXPECT_EQ (notesIn (written), "[72, 72]");
    roll.updateEraserHint (status, icon);
    EXPECT_TRUE (status.startsWith ("Drag into your DAW: the song")) << status;
    const auto songOff = roll.dragOut.startMidiDragOut (0);
    EXPECT_EQ (notesIn (songOff), "[72, 72]");
    songOff.deleteFile ();

    // Without the song the same range exports the pattern.
    arrangement.tracks ().clear ();
    rig.files ().exportMidiFile (written);
    EXPECT_EQ (notesIn (written), "[48]");
    s.exportMidiFormat = keptFormat;
    s.exportMidiRange = keptRange;
}

TEST (SketchFiles, ExportMidiWritesTheSketchAsAMidFileThatMidoReads)
{
    Rig rig;
    ScopedFolder place ("export");
    rig.notes ().addNoteAt (64, 1.0, 2.0);
    rig.notes ().addNoteAt (67, 2.0, 1.0);
    rig.editor->getPianoRoll ().syncFromModel ();
    auto& s = AppSettings::instance ();
    const int keptFormat = s.exportMidiFormat, keptRange = s.exportMidiRange;
    s.exportMidiFormat = 0; // notes only
    s.exportMidiRange = 0;
    // The upper-case .MID comes out as lower-case .mid, while a sketch's .QV is kept as typed.
    rig.files ().exportMidiFile (place.folder.getChildFile ("song.MID"));
    const auto written = place.folder.getChildFile ("song.mid");
    ASSERT_TRUE (written.existsAsFile ()) << namesIn (place.folder).joinIntoString (", ");
    EXPECT_TRUE (rig.messages.empty ());
    EXPECT_EQ (s.lastBrowseDirectory, place.folder);

    juce::ChildProcess mido;
    const juce::String script ("import sys, mido\n"
                               "f = mido.MidiFile(sys.argv[1])\n"
                               "print(sorted(m.note for t in f.tracks for m in t if m.type == 'note_on' and "
                               "m.velocity > 0))\n");
    ASSERT_TRUE (mido.start (juce::StringArray{"/usr/bin/python3", "-c", script, written.getFullPathName ()}));
    EXPECT_EQ (mido.readAllProcessOutput ().trim (), "[64, 67]");

    rig.files ().exportMidiFile (place.folder.getChildFile ("plain"));
    EXPECT_TRUE (place.folder.getChildFile ("plain.mid").existsAsFile ()) << "a name without extension gets .mid";

    // With no notes the export stops before it creates a file. The message has to say so, since
    // the one for a failed write would send the user looking for a problem with the disk.
    rig.notes ().clear ();
    rig.editor->getPianoRoll ().syncFromModel ();
    rig.files ().exportMidiFile (place.folder.getChildFile ("empty.mid"));
    EXPECT_FALSE (place.folder.getChildFile ("empty.mid").exists ()) << "nothing to export";
    ASSERT_EQ (rig.messages.size (), 1u);
    EXPECT_EQ (rig.messages[0].title, "Export MIDI");
    EXPECT_EQ (rig.messages[0].text, "Nothing to export yet") << "the cause, not the disk";
    s.exportMidiFormat = keptFormat;
    s.exportMidiRange = keptRange;
}

//============================================================================================== probes
namespace
{
/** The state with one "Mobile" layout of that name added, loaded back (a load with notes takes
    its phone layouts). */
void givePhoneLayout (Rig& rig, const char* layout)
{
    juce::MemoryBlock state;
    rig.processor->getStateInformation (state);
    auto root = readSketchContainer (state.getData (), state.getSize ());
    ASSERT_NE (root, nullptr);
    ASSERT_NE (root->getChildByName ("Notes"), nullptr);
    // Takes out the existing layouts first, so the sketch ends with exactly one, however often
    // this is called.
    while (auto* old = root->getChildByName ("Mobile"))
        root->removeChildElement (old, true);
    root->createNewChildElement ("Mobile")->setAttribute ("layout", layout);
    juce::MemoryBlock edited;
    writeSketchContainer (*root, edited);
    rig.processor->setStateInformation (edited.getData (), (int) edited.getSize ());
}

// Gives the layouts in the order the state holds them. An empty list means none, or a state that
// could not be read.
juce::StringArray phoneLayouts (Rig& rig)
{
    juce::MemoryBlock state;
    rig.processor->getStateInformation (state);
    juce::StringArray layouts;
    if (auto root = readSketchContainer (state.getData (), state.getSize ()))
        for (auto* mobile : root->getChildWithTagNameIterator ("Mobile"))
            layouts.add (mobile->getStringAttribute ("layout"));
    return layouts;
}

// The pitches in the file as mido prints them, sorted, so that notes starting together compare the
// same way each time.
juce::String midoNotes (const juce::File& file)
{
    juce::ChildProcess mido;
    const juce::String script ("import sys, mido\n"
                               "f = mido.MidiFile(sys.argv[1])\n"
                               "print(sorted(m.note for t in f.tracks for m in t if m.type == 'note_on' and "
                               "m.velocity > 0))\n");
    if (! mido.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName ()}))
        return "mido did not start";
    return mido.readAllProcessOutput ().trim ();
}

// Closes dialogs one inside another, with a turn of the message loop after each so that it can go
// away and the next becomes current. The limit of eight keeps a dialog that will not close from
// hanging the run.
void closeModals ()
{
    for (int i = 0; i < 8 && juce::Component::getCurrentlyModalComponent () != nullptr; ++i)
    {
        juce::Component::getCurrentlyModalComponent ()->exitModalState (0);
        test::pumpMessages (20);
    }
}
} // namespace

TEST (Templates, ATemplateIsTheSketchLessItsNotesCuesLanesAndPath)
{
    ScopedFolder dir ("tplwhole");
    Rig rig;
    rig.addNotes (3);
    givePhoneLayout (rig, "pads");
    rig.files ().saveSketchAs (dir.folder.getChildFile ("source"));
    juce::MemoryBlock state;
    // Read after the save, so the state has the same revision as the template written next. Taken
    // before, its ids would belong to an earlier revision.
    rig.processor->getStateInformation (state);
    const auto current = readSketchContainer (state.getData (), state.getSize ());
    ASSERT_NE (current, nullptr);
    ASSERT_TRUE (rig.files ().saveTemplate (dir.folder.getChildFile ("Whole")));
    const auto tree = juce::parseXML (dir.folder.getChildFile ("Whole.qvt"));
    ASSERT_NE (tree, nullptr);

    juce::StringArray expected, written;
    // The expected list comes from the state itself, with the three kinds of note data taken out.
    // A new child element in the sketch is therefore covered at once, and a template that drops or
    // reorders one fails.
    for (auto* child : current->getChildIterator ())
        if (! juce::StringArray{"Notes", "TriggerCues", "CCLanes"}.contains (child->getTagName ()))
            expected.add (child->getTagName ());
    for (auto* child : tree->getChildIterator ())
        written.add (child->getTagName ());
    EXPECT_EQ (written.joinIntoString (","), expected.joinIntoString (","));
    // The default "<absent>" keeps a missing attribute apart from an empty one, so a template that
    // loses an attribute is caught even when its value was empty.
    for (const char* identity : {"sketchId", "revisionId", "parentRevisionId", "revisionKind", "createdAt"})
        EXPECT_EQ (tree->getStringAttribute (identity, "<absent>"), current->getStringAttribute (identity, "<absent>"))
            << identity;
    EXPECT_EQ (tree->getStringAttribute ("isTemplate"), "1");
    EXPECT_FALSE (tree->hasAttribute ("sketchPath"));
}

// The template is put together by hand from a state so that its layout is known. Its layout
// replaces the sketch's "mine" and is not added beside it, while the two notes stay.
TEST (Templates, ApplyingATemplateTakesItsPhoneLayouts)
{
    ScopedFolder dir ("tplmobile");
    const auto file = dir.folder.getChildFile ("Pads.qvt");
    {
        // A template as the save writes one from a sketch with a phone layout.
        Rig source;
        source.addNotes (1);
        givePhoneLayout (source, "from-template");
        juce::MemoryBlock state;
        source.processor->getStateInformation (state);
        auto root = readSketchContainer (state.getData (), state.getSize ());
        ASSERT_NE (root, nullptr);
        for (const char* name : {"Notes", "TriggerCues", "CCLanes"})
            while (auto* child = root->getChildByName (name))
                root->removeChildElement (child, true);
        root->removeAttribute ("sketchPath");
        root->setAttribute ("isTemplate", "1");
        ASSERT_TRUE (file.replaceWithText (root->toString ()));
    }
    Rig rig;
    rig.addNotes (2);
    givePhoneLayout (rig, "mine");
    ASSERT_TRUE (applyTemplate (*rig.editor, file, true));
    EXPECT_EQ (rig.notes ().getNoteCount (), 2);
    EXPECT_EQ (phoneLayouts (rig).joinIntoString (","), "from-template");

    // A template without any keeps the sketch's own: emptying them would lose the user's layouts.
    auto bare = juce::parseXML (file);
    ASSERT_NE (bare, nullptr);
    // The same template with its layouts removed. The sketch has "from-template" by now, and
    // applying this one must leave that in place.
    while (auto* mobile = bare->getChildByName ("Mobile"))
        bare->removeChildElement (mobile, true);
    const auto bareFile = dir.folder.getChildFile ("Bare.qvt");
    ASSERT_TRUE (bareFile.replaceWithText (bare->toString ()));
    ASSERT_TRUE (applyTemplate (*rig.editor, bareFile, true));
    EXPECT_EQ (phoneLayouts (rig).joinIntoString (","), "from-template");
}

// One of the two notes is selected while the range setting is 0. The hint on the button must still
// speak of the whole sketch, so a selection left over from editing does not quietly shrink what is
// dragged out.
TEST (SketchFiles, OneSelectedNoteDragsAndNamesTheWholeSketchUnlessTheRangeIsTheSelection)
{
    Rig rig;
    const int a = rig.notes ().addNoteAt (60, 0.0, 1.0);
    rig.notes ().addNoteAt (64, 1.0, 1.0);
    auto& roll = rig.editor->getPianoRoll ();
    roll.syncFromModel ();
    auto& s = AppSettings::instance ();
    const int keptFormat = s.exportMidiFormat, keptRange = s.exportMidiRange;
    s.exportMidiFormat = 0;
    s.exportMidiRange = 0;
    roll.rollView.selectedNoteIds = {a};
    rig.editor->setSize (1400, 900);
    (void) rig.editor->createComponentSnapshot (rig.editor->getLocalBounds ());
    const auto button = roll.painter.painted.exportButtonRect.getCentre ();
    ASSERT_FALSE (roll.painter.painted.exportButtonRect.isEmpty ());
    roll.mouseMove (eventAt (roll, button));
    juce::String status;
    const juce::Drawable* icon = nullptr;
    roll.updateEraserHint (status, icon);
    EXPECT_TRUE (status.startsWith ("Drag into your DAW: the whole sketch, notes only")) << status;
    s.exportMidiFormat = keptFormat;
    s.exportMidiRange = keptRange;
}

TEST (SketchFiles, TheLoopRangeExportsTheWholePatternWhileTheLoopIsOff)
{
    struct Case
    {
        double start, end; // the loop set on, then switched off
        double secondNote;
    };
    // Each case leaves one bound behind that would cost a note if it were still used. In the
    // first, a start at 8 would drop the note at 0; in the second, an end at 16 would drop the
    // note at 20. With the loop off, both notes have to be in the file.
    for (const auto& c : {Case{8.0, -1.0, 12.0}, Case{0.0, 16.0, 20.0}})
    {
        Rig rig;
        ScopedFolder place ("export-loop-off");
        rig.notes ().addNoteAt (60, 0.0, 1.0);
        rig.notes ().addNoteAt (72, c.secondNote, 1.0);
        auto& roll = rig.editor->getPianoRoll ();
        roll.syncFromModel ();
        auto& s = AppSettings::instance ();
        const int keptFormat = s.exportMidiFormat, keptRange = s.exportMidiRange;
        s.exportMidiFormat = 0;
        s.exportMidiRange = 1;
        roll.ruler.setLoop (c.start, c.end, false);
        roll.ruler.setLoop (c.start, -1.0, true);
        const auto written = place.folder.getChildFile ("loop.mid");
        rig.files ().exportMidiFile (written);
        ASSERT_TRUE (written.existsAsFile ());
        EXPECT_EQ (midoNotes (written), "[60, 72]") << "loop " << c.start << ".." << c.end << " switched off";
        // The hint must agree with the file: with the loop off it speaks of the whole sketch too.
        EXPECT_TRUE (roll.dragOut.dragMidiHoverText ().startsWith ("Drag into your DAW: the whole sketch"))
            << roll.dragOut.dragMidiHoverText ();
        s.exportMidiFormat = keptFormat;
        s.exportMidiRange = keptRange;
    }
}

TEST (SketchFiles, TheExportChooserWritesOverAnExistingFileWithoutAsking)
{
    Rig rig;
    ScopedFolder place ("export-over");
    rig.notes ().addNoteAt (60, 0.0, 1.0);
    rig.editor->getPianoRoll ().syncFromModel ();
    const auto target = place.folder.getChildFile ("out.mid");
    // The old text does not begin with a MIDI header, so the header "MThd" shows that the export
    // has replaced the file.
    ASSERT_TRUE (target.replaceWithText ("an older file"));
    rig.files ().showExportMidiChooser ();
    ASSERT_TRUE (test::answerSaveChooser (place.folder, "out.mid"));
    const auto until = juce::Time::getMillisecondCounter () + 3000;
    while (! target.loadFileAsString ().startsWith ("MThd") && juce::Time::getMillisecondCounter () < until)
        test::pumpMessages (20);
    // Noted before the dialogs are closed, since nothing would be left to see afterwards. Closing
    // them keeps an unexpected question from blocking the tests that follow.
    const bool asked = juce::Component::getCurrentlyModalComponent () != nullptr;
    closeModals ();
    EXPECT_TRUE (target.loadFileAsString ().startsWith ("MThd"));
    EXPECT_FALSE (asked) << "no question before the export replaces the file";
}

// Another program may read a dragged file long after the drop, so neither a second drag nor the
// closing of the window may remove it.
TEST (SketchFiles, DragOutFilesStayForTheirWeekAfterTheNextDragAndTheWindowClosing)
{
    Rig rig;
    rig.addNotes (2);
    auto& roll = rig.editor->getPianoRoll ();
    roll.syncFromModel ();
    std::vector<juce::File> dragged;
    roll.dragOut.externalDragOverride = [&dragged] (const juce::File& f) { dragged.push_back (f); };
    ASSERT_TRUE (roll.dragOut.start (2));
    ASSERT_TRUE (roll.dragOut.start (2));
    ASSERT_EQ (dragged.size (), 2u);
    EXPECT_TRUE (dragged[0].existsAsFile ()) << "the first drag's file, which a DAW may still read";
    // The roll goes with the window, so the reference to it is not used after this point. The
    // recorded files belong to the test, which deletes them itself.
    rig.editor.reset ();
    EXPECT_TRUE (dragged[1].existsAsFile ()) << "the last drag's file after the window closed";
    for (const auto& f : dragged)
        f.deleteFile ();
}

// A MIDI export puts its file in place touching only the render and the target: another file's
// leftover temporary beside the target, however old, stays.
TEST (SketchFiles, ExportMidiTouchesOnlyItsTargetInTheFolder)
{
    Rig rig;
    ScopedFolder place ("export-beside");
    rig.notes ().addNoteAt (64, 1.0, 2.0);
    rig.editor->getPianoRoll ().syncFromModel ();
    const auto other = place.folder.getChildFile ("take.flac.tmp-0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (other.replaceWithText ("someone else's"));
    // An hour old, so that a clean-up which spares only recent temporaries would still remove it.
    // The export must leave it alone whatever its age.
    ASSERT_TRUE (other.setLastModificationTime (juce::Time::getCurrentTime () - juce::RelativeTime::hours (1.0)));

    rig.files ().exportMidiFile (place.folder.getChildFile ("song.mid"));
    ASSERT_TRUE (place.folder.getChildFile ("song.mid").existsAsFile ())
        << namesIn (place.folder).joinIntoString (", ");
    EXPECT_TRUE (other.existsAsFile ()) << "a file beside the target that the export did not name stays";
}
