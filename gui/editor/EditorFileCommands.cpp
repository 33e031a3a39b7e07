/*
 * Carries out the editor window's file commands: saving, opening and autosaving sketches, saving
 * and applying templates, and importing or exporting notes. The chooser methods only launch an
 * asynchronous dialog; its callback finds this object again through the window and passes the
 * chosen file to a method that does the work and needs no dialog. Sketch saves and autosaves share
 * writeSketchFile, and after a success they store the main sequence's version in
 * lastSavedNoteVersion, which autosaveTick compares to see whether there is anything new. Opening
 * a sketch has two stages: the bytes are read and checked first, then wait in a dialog inside the
 * window until the user picks what to load.
 */
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/TemplateFiles.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "noteio/MidiExport.h"
#include "noteio/MidiImport.h"
#include "noteio/NotesJson.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "settings/AppSettings.h"
#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/SettingsLocation.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"

#include <algorithm>
#include <vector>

namespace quirkstave
{
namespace
{
// Stands between base name and time stamp. autosaveFileName writes it, stripAutosaveSuffix looks
// for it and the pruning in autosaveTick searches by it, so after a change the autosaves already
// on disk would no longer be recognised.
const char* const autosaveMark = "-autosave-";

juce::String noteCountText (int n)
{
    return juce::String (n) + (n == 1 ? " note" : " notes");
}

juce::String hostedInstrumentName (QuirkstaveAudioProcessor& p)
{
    // Without a node or a processor in it the name stays empty, and saveSketch then leaves the
    // instrument out of its notice.
    if (auto node = p.getParts ().getSynthHost ().getNode ())
        if (auto* instance = node->getProcessor ())
            return instance->getName ();
    return {};
}

/** Bytes a sketch file may hold: a container with a "Quirkstave" document inside. */
bool holdsSketch (const juce::MemoryBlock& bytes)
{
    // The reader needs somewhere to put the note lists; they are dropped on return, since the
    // verdict rests on the root tag alone.
    NoteListSource lists;
    auto root = readSketchContainer (bytes.getData (), bytes.getSize (), lists);
    return root != nullptr && root->getTagName () == "Quirkstave";
}

bool isDigits (const juce::String& s)
{
    // containsOnly is true for an empty string, so emptiness has to be ruled out separately.
    return s.isNotEmpty () && s.containsOnly ("0123456789");
}

juce::File userDocuments ()
{
    const auto docs = documentsRoot ();
    return docs.isDirectory () ? docs : juce::File ();
}

juce::File withExtension (const juce::File& f, const char* extension)
{
    // Appends instead of replacing, so a dot in the name survives: "tune.v2" becomes "tune.v2.qv",
    // not "tune.qv". The test ignores case, so "Tune.QV" stays as it is.
    return f.hasFileExtension (extension) ? f : f.getParentDirectory ().getChildFile (f.getFileName () + extension);
}

/** The editors' file commands alive in this process, so that one's pruning spares another's
    autosaves. Message thread. */
std::vector<const EditorFileCommands*>& liveFileCommands ()
{
    // The pointers do not own anything: the constructor adds an entry and the destructor takes it
    // out, so each entry is valid for as long as its object lives.
    static std::vector<const EditorFileCommands*> live;
    return live;
}

bool writtenByAnother (const EditorFileCommands& self, const juce::File& file)
{
    // Looks only at editors that are alive now. Once an editor is gone, its autosaves may be
    // pruned by another one working on the same base name.
    for (const auto* other : liveFileCommands ())
        if (other != &self && other->autosavesWritten.contains (file))
            return true;
    return false;
}
} // namespace

//==============================================================================================
juce::File getSketchesFolder ()
{
    // Tries the last used folder, then "Sketches" in the data folder, then the user's documents. A
    // remembered folder that has since vanished falls through to the next choice, and the result
    // is an empty File when none of them exists.
    const auto last = AppSettings::instance ().lastSketchDirectory;
    if (last != juce::File () && last.isDirectory ())
        return last;
    if (const auto data = documentsDataFolder (); data != juce::File ())
    {
        const auto sketches = data.getChildFile ("Sketches");
        // The result is not looked at: the directory test that follows covers both a folder that
        // was already there and one that could not be made.
        sketches.createDirectory ();
        if (sketches.isDirectory ())
            return sketches;
    }
    return userDocuments ();
}

juce::File getMidiFileDirectory ()
{
    // A setting of its own, apart from the sketch folder, so browsing for MIDI files does not move
    // the place where sketches are opened and saved.
    const auto last = AppSettings::instance ().lastBrowseDirectory;
    if (last != juce::File () && last.isDirectory ())
        return last;
    return userDocuments ();
}

juce::File getTemplatesFolder ()
{
    // With no data folder there is no place for templates, and the caller gets an empty File.
    // Otherwise the folder is made on demand.
    const auto folder = documentsDataFolder () == juce::File () ? juce::File () : templatesFolder ();
    if (folder != juce::File ())
        folder.createDirectory ();
    return folder;
}

juce::String stripAutosaveSuffix (const juce::String& base)
{
    const juce::String mark (autosaveMark);
    // Cuts at the first mark that is followed by eight digits, a dash and six digits. For
    // "song-autosave-12345678-123456" the mark is at 4 and 10 long, the rest starts at 14 and
    // passes, and "song" is returned. In "my-autosave-mix" the mark has no stamp after it, so the
    // search moves on and the name is kept. A mark at index 0 ends the loop, because cutting there
    // would leave an empty name.
    for (int n = base.indexOf (mark); n > 0; n = base.indexOf (n + 1, mark))
    {
        const auto rest = base.substring (n + mark.length ());
        if (rest.length () >= 15 && isDigits (rest.substring (0, 8)) && rest[8] == '-'
            && isDigits (rest.substring (9, 15)))
            return base.substring (0, n);
    }
    return base;
}

juce::String notesLeftOutText (int notes, const juce::String& fileName)
{
    static_assert (sketchlimits::maxNotes == 200000, "the text names the cap");
    return noteCountText (notes) + " of " + (fileName.isEmpty () ? juce::String ("this sketch") : fileName)
           + " could not be loaded: a sketch takes at most 200,000 notes in each list, and damaged notes are skipped.";
}

juce::String autosaveFileName (const juce::String& base, juce::Time localTime)
{
    // Stripping first keeps names from growing when an autosave is itself opened and autosaved
    // again. The stamp has exactly the shape stripAutosaveSuffix accepts, and it makes names of
    // one series sort by time. Two calls within one second give the same name.
    return juce::File::createLegalFileName (stripAutosaveSuffix (base)) + autosaveMark
           + localTime.formatted ("%Y%m%d-%H%M%S") + ".qv";
}

std::unique_ptr<juce::FileChooser> makeFileChooser (const juce::String& title, const juce::File& start,
                                                    const juce::String& patterns)
{
    // The last two arguments ask for the system's own dialog and for file packages to be shown as
    // single files, not as folders.
    return std::make_unique<juce::FileChooser> (title, start, patterns, true, false);
}

//==============================================================================================
EditorFileCommands::EditorFileCommands (QuirkstaveAudioProcessorEditor& w) : window (w)
{
    // Chosen once per object, from 0 to 65535. It goes into the autosave names of sketches that
    // have no path, so that two untitled windows do not normally write into one series.
    autosaveNameTag = juce::String (juce::Random::getSystemRandom ().nextInt (65536));
    // autosaveTick calls this and mouseButtonHeld without testing them, so neither may be left
    // empty. showMessage is tested before use, and an empty one merely silences the messages.
    wallClockMs = [] { return juce::Time::currentTimeMillis (); };
    mouseButtonHeld = [] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown (); };
    showMessage = [] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    { juce::AlertWindow::showMessageBoxAsync (icon, title, text); };
    // What the sequence holds now counts as saved, so the autosave writes nothing until the
    // version moves.
    lastSavedNoteVersion = w.getProcessor ().getParts ().getMainSequence ().getVersion ();
    liveFileCommands ().push_back (this);
}

EditorFileCommands::~EditorFileCommands ()
{
    // Must happen before the object is gone, because writtenByAnother reads through every pointer
    // in the list.
    auto& live = liveFileCommands ();
    live.erase (std::remove (live.begin (), live.end (), this), live.end ());
    // The window is used here, so it must still be a working component when this object is
    // destroyed.
    if (sketchOpenDialog != nullptr)
        window.removeChildComponent (sketchOpenDialog.get ());
}

void EditorFileCommands::warn (const juce::String& title, const juce::String& text)
{
    if (showMessage)
        showMessage (juce::MessageBoxIconType::WarningIcon, title, text);
}

void EditorFileCommands::launchOpen (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                     std::function<void (EditorFileCommands&, const juce::File&)> onChosen)
{
    // Kept in a member because the chooser has to outlive this call until its callback has run.
    // Launching again replaces the former chooser.
    openChooser = makeFileChooser (title, start, patterns);
    // The window may be closed while the dialog is up. The callback therefore holds no pointer to
    // this object, only one to the window that turns null when the window is deleted.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> alive (&window);
    openChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [alive, onChosen] (const juce::FileChooser& chooser)
                              {
                                  // A cancelled dialog reports an empty File, so onChosen runs
                                  // only for a real choice.
                                  if (alive == nullptr || chooser.getResult () == juce::File ())
                                      return;
                                  onChosen (alive->getFileCommands (), chooser.getResult ());
                              });
}

void EditorFileCommands::launchSave (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                     std::function<void (EditorFileCommands&, const juce::File&)> onChosen,
                                     bool warnAboutOverwriting)
{
    // A different member from openChooser, so launching a save dialog does not destroy an open
    // dialog that is still waiting.
    saveChooser = makeFileChooser (title, start, patterns);
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> alive (&window);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | (warnAboutOverwriting ? juce::FileBrowserComponent::warnAboutOverwriting : 0),
                              [alive, onChosen] (const juce::FileChooser& chooser)
                              {
                                  if (alive == nullptr || chooser.getResult () == juce::File ())
                                      return;
                                  onChosen (alive->getFileCommands (), chooser.getResult ());
                              });
}

//============================================================================================== sketches
bool EditorFileCommands::writeSketchFile (const juce::File& target, bool quiet, const juce::String& kind)
{
    auto& p = window.getProcessor ();
    // The state is gathered between beginRevision and commitRevision. The commit is reached after
    // a failure too, with false, so a revision that was begun is never left pending.
    p.beginRevision (kind);
    juce::MemoryBlock state;
    p.writeCurrentState (state);
    AtomicWriteOptions always;
    // Asks for the write even when the file already holds the same bytes.
    always.skipIfUnchanged = false;
    // An empty state counts as a failure, and the target is then not touched at all.
    const bool written = state.getSize () > 0 && writeFileAtomically (target, state, always).wasOk ();
    p.commitRevision (written);
    if (! written && ! quiet)
        warn ("Save Sketch", "Failed to save sketch to:\n" + target.getFullPathName ());
    return written;
}

void EditorFileCommands::saveSketch ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = window.getProcessor ();
    const auto path = p.getSketchPath ();
    // Asks for a name when there is no path, when it is not absolute, or when its folder is gone.
    // The absolute test comes before the path is made into a File, which expects an absolute one.
    // The file itself need not exist: it is then written anew.
    if (path.isEmpty () || ! juce::File::isAbsolutePath (path)
        || ! juce::File (path).getParentDirectory ().isDirectory ())
        return showSaveSketchAsChooser ();
    const juce::File file (path);
    if (! writeSketchFile (file, false, "save"))
        return;
    auto& seq = p.getParts ().getMainSequence ();
    lastSavedNoteVersion = seq.getVersion ();
    AppSettings::instance ().addRecentSketch (path);

    auto& roll = window.getPianoRoll ();
    roll.showToast ("Saved " + file.getFileName (), 2500);
    // Builds the text in brackets, such as "1 note  ·  Piano", or just "12 notes" when no
    // instrument is hosted.
    auto count = noteCountText (seq.getNoteCount ());
    if (const auto instrument = hostedInstrumentName (p); instrument.isNotEmpty ())
        count += "  " + juce::String::fromUTF8 ("\xc2\xb7") + "  " + instrument;
    roll.showNotice ("Saved " + file.getFileName () + "  (" + count + ")",
                     file.getParentDirectory ().getFullPathName (), 0.0f);
}

void EditorFileCommands::showSaveSketchAsChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    launchSave ("Save Sketch", getSketchesFolder (), "*.qv",
                [] (EditorFileCommands& files, const juce::File& chosen) { files.saveSketchAs (chosen); });
}

void EditorFileCommands::saveSketchAs (const juce::File& chosen)
{
    if (chosen == juce::File ())
        return;
    AppSettings::instance ().setLastSketchDirectory (chosen.getFullPathName ());
    const auto file = withExtension (chosen, ".qv");
    // The path and the recent list change only after a successful write, so a failed Save As
    // leaves the sketch tied to its former file.
    if (! writeSketchFile (file, false, "saveas"))
        return;
    auto& p = window.getProcessor ();
    p.setSketchPath (file.getFullPathName ());
    AppSettings::instance ().addRecentSketch (file.getFullPathName ());
    lastSavedNoteVersion = p.getParts ().getMainSequence ().getVersion ();
    window.getPianoRoll ().showToast ("Saved " + file.getFileName (), 2500);
}

void EditorFileCommands::showOpenSketchChooser ()
{
    launchOpen ("Open Sketch", getSketchesFolder (), "*.qv",
                [] (EditorFileCommands& files, const juce::File& chosen) { files.openChosenSketch (chosen); });
}

void EditorFileCommands::openChosenSketch (const juce::File& chosen)
{
    if (! chosen.existsAsFile ())
        return;
    // Done here and not in openSketchFile, so opening a file by that method directly leaves the
    // remembered folder alone.
    AppSettings::instance ().setLastSketchDirectory (chosen.getFullPathName ());
    openSketchFile (chosen);
}

void EditorFileCommands::openSketchFile (const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (file.getFullPathName ().isEmpty () || ! file.existsAsFile ())
        return;
    juce::MemoryBlock bytes;
    // The size limit is applied while reading, before anything tries to parse the bytes.
    if (! loadRegularFile (file, (juce::int64) sketchcontainer::maxBytes, bytes))
        return warn ("Open Sketch", "Failed to read file:\n" + file.getFullPathName ());
    // Taking a foreign file as the sketch's path would let the next Save overwrite it.
    if (! holdsSketch (bytes))
        return warn ("Open Sketch", "That file is not a Quirkstave sketch:\n" + file.getFullPathName ());

    // Hidden while the dialog is up. finishSketchOpen brings it back for every choice, Cancel
    // included.
    window.getSynthView ().hideFloatingWindow ();
    // A dialog still waiting from an earlier open leaves the window here and is destroyed by the
    // assignment below, without an answer.
    if (sketchOpenDialog != nullptr)
        window.removeChildComponent (sketchOpenDialog.get ());
    sketchOpenDialog = std::make_unique<SketchOpenDialog> (file.getFileNameWithoutExtension ());
    auto* dialog = sketchOpenDialog.get ();
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> alive (&window);
    // The handler keeps its own copy of the bytes, so what gets loaded is what was checked above,
    // even if the file changes while the dialog is open.
    dialog->onResult = [alive, dialog, bytes, file] (SketchOpenDialog::Choice choice)
    {
        if (alive == nullptr)
            return;
        auto& files = alive->getFileCommands ();
        // The dialog pointer is only compared, never followed. A result from a dialog that was
        // replaced is dropped, and so is a second result, since finishSketchOpen empties
        // sketchOpenDialog.
        if (files.sketchOpenDialog.get () != dialog)
            return;
        files.finishSketchOpen (choice, bytes, file);
    };
    window.addAndMakeVisible (dialog);
    dialog->setBounds (window.getLocalBounds ());
    dialog->toFront (true);
}

void EditorFileCommands::finishSketchOpen (SketchOpenDialog::Choice choice, const juce::MemoryBlock& bytes,
                                           const juce::File& file)
{
    // Read before release () empties the pointer. The parameters bytes and file refer to copies
    // held by the dialog's own handler, another reason why the dialog must outlive this call.
    const auto parts = sketchOpenDialog->loadPartsFor (choice);
    window.removeChildComponent (sketchOpenDialog.get ());
    // The dialog is inside its own handler: it goes once the handler has returned.
    juce::MessageManager::callAsync ([gone = std::shared_ptr<SketchOpenDialog> (sketchOpenDialog.release ())] {});
    window.getSynthView ().restoreFloatingWindow ();
    if (choice == SketchOpenDialog::Choice::Cancel)
        return;

    auto& p = window.getProcessor ();
    auto& seq = p.getParts ().getMainSequence ();
    // Taken before the load, so that undo leads back to the notes as they were.
    seq.pushUndoSnapshot ();
    // A negative result means the sketch was refused as too large, 0 that everything asked for was
    // loaded, and a positive one how many notes were left out.
    const int leftOut = p.loadSketchPartial (bytes.getData (), (int) bytes.getSize (), parts.includeNotes,
                                             parts.includeSynth, parts.addToRoll, parts.keepLook);
    if (leftOut < 0)
        return warn ("Open Sketch", "That sketch is too large to open:\n" + file.getFullPathName ());
    // Opened by the user: the host records it, and keeps it only when told.
    p.nudgeUndoGuard ();
    p.tellHostStateChanged ();
    if (leftOut > 0)
    {
        // Told here, at once, instead of by the next tick; the file does not become the sketch's path.
        p.sketchDoc.notesLeftOutUntold = false;
        warn ("Open Sketch", notesLeftOutText (leftOut, file.getFileName ()) + "\n"
                                 + (parts.addToRoll ? "The notes that could be loaded were added to the roll."
                                                    : "Save As keeps the file whole: Save asks for a new name."));
    }
    // The file becomes the sketch's path only if the roll now holds exactly its notes. After a
    // synth-only load, an addition to the roll or a load that left notes out, a plain Save to that
    // path would replace the file with different contents.
    if (parts.includeNotes && ! parts.addToRoll && leftOut == 0)
    {
        p.setSketchPath (file.getFullPathName ());
        AppSettings::instance ().addRecentSketch (file.getFullPathName ());
        p.markNotesSaved ();
    }
    // Loading can move the version. Taking the new value keeps the next tick from autosaving what
    // has just come out of a file.
    lastSavedNoteVersion = seq.getVersion ();
    window.getPianoRoll ().repaint ();
}

//============================================================================================== autosave
juce::File EditorFileCommands::autosaveFolder () const
{
    const auto path = window.getProcessor ().getSketchPath ();
    // Goes beside the sketch only if its file is really there. A path whose file has been moved or
    // deleted falls back to the common folder.
    if (AppSettings::instance ().autosaveNextToSketch && juce::File::isAbsolutePath (path)
        && juce::File (path).existsAsFile ())
        return juce::File (path).getParentDirectory ();
    // The qualifier is needed: unqualified, the name would mean this member function, which would
    // call itself without end.
    return quirkstave::autosaveFolder ();
}

void EditorFileCommands::autosaveTick ()
{
    const auto& settings = AppSettings::instance ();
    if (! settings.autosaveEnabled)
        return;
    const auto now = wallClockMs ();
    // Zero means that no tick has come yet. The first one only starts the clock, so a full
    // interval passes before anything is written.
    if (lastAutosaveCheckMs == 0)
    {
        lastAutosaveCheckMs = now;
        return;
    }
    // Minutes are held to 1 to 60 and turned into milliseconds: a setting of 0 gives 60000, and 5
    // gives 300000.
    const juce::int64 interval = (juce::int64) juce::jlimit (1, 60, settings.autosaveIntervalMin) * 60000;
    const auto waited = now - lastAutosaveCheckMs;
    if (waited < interval)
        return;
    // Puts the save off during a drag, but for one minute at most. With an interval of 300000 ms a
    // held button delays it up to 359999 ms waited; from 360000 on it goes ahead regardless.
    if (waited < interval + 60000 && mouseButtonHeld ())
        return;
    // Restarted before the checks below, so when one of them ends the tick, or the write fails,
    // the next attempt comes an interval later and not at every tick.
    lastAutosaveCheckMs = now;

    auto& p = window.getProcessor ();
    const auto version = p.getParts ().getMainSequence ().getVersion ();
    if (version == lastSavedNoteVersion)
        return;
    // A sketch with no notes in the main sequence or in any pattern is not written, so empty files
    // do not push useful autosaves out of the series.
    bool anyNotes = p.getParts ().getMainSequence ().getNoteCount () > 0;
    for (const auto& pattern : p.getParts ().getArrangement ().getPatterns ())
    {
        if (anyNotes)
            break;
        anyNotes = pattern->getSequence ().getNoteCount () > 0;
    }
    if (! anyNotes)
        return;

    const auto folder = autosaveFolder ();
    if (folder == juce::File ())
        return;
    folder.createDirectory ();
    if (! folder.isDirectory ())
        return;
    juce::String base;
    if (const auto path = p.getSketchPath (); path.isNotEmpty ())
        base = juce::File (path).getFileNameWithoutExtension ();
    else
        base = (p.getInstanceName ().isNotEmpty () ? p.getInstanceName () : juce::String ("Untitled")) + "-"
               + autosaveNameTag;
    // Cleaned in the same way as in autosaveFileName, because the search pattern for pruning is
    // built from this base and has to match the names written.
    base = juce::File::createLegalFileName (stripAutosaveSuffix (base));
    const juce::Time localNow (now);
    const auto file = folder.getChildFile (autosaveFileName (base, localNow));
    // Quiet, since a tick must not raise a message box. After a failure lastSavedNoteVersion stays
    // as it was, so the change still counts as unsaved.
    if (! writeSketchFile (file, true, "autosave"))
        return;
    // This is the version read before the write, so an edit made since then would still count as
    // unsaved.
    lastSavedNoteVersion = version;

    autosavesWritten.addIfNotAlreadyThere (file); // a second save within the same second
    // Holds each file's time as read once, so the sort compares fixed values and does not go back
    // to the disk for every comparison.
    struct Aged
    {
        juce::File file;
        juce::int64 written;
    };
    std::vector<Aged> series;
    // Finds only this base's series: for "tune" the pattern is "tune-autosave-*.qv", which does
    // not match "tune2-autosave-…". Subfolders are not searched.
    auto candidates = folder.findChildFiles (juce::File::findFiles, false, base + autosaveMark + "*.qv");
    candidates.sort (); // by name where the times are equal
    // Files of another live editor are neither deleted nor counted towards the number to keep.
    for (const auto& found : candidates)
        if (! writtenByAnother (*this, found))
            series.push_back ({found, found.getLastModificationTime ().toMilliseconds ()}); // 0 when unreadable
    // Oldest first. Being stable, the sort keeps the name order from above for equal times, and
    // files with a time of 0 come first and are the first to go.
    std::stable_sort (series.begin (), series.end (),
                      [] (const Aged& a, const Aged& b) { return a.written < b.written; });
    const int keep = juce::jlimit (1, 100, settings.autosaveKeep);
    // With 12 files and 10 to keep, the indices 0 and 1 are deleted. The size is cast to int
    // before the subtraction, so 3 files and 10 to keep give -7 and no pass, where an unsigned
    // size would wrap round. A file that cannot be deleted stays in autosavesWritten.
    for (int i = 0; i < (int) series.size () - keep; ++i)
        if (series[(size_t) i].file.deleteFile ())
            autosavesWritten.removeAllInstancesOf (series[(size_t) i].file);

    window.getPianoRoll ().showToast ("Autosaved " + localNow.formatted ("%H:%M"), 2000);
}

//============================================================================================== templates
void EditorFileCommands::showSaveTemplateChooser ()
{
    launchSave ("Save Template", getTemplatesFolder (), "*.qvt",
                [] (EditorFileCommands& files, const juce::File& chosen) { files.saveTemplate (chosen); });
}

bool EditorFileCommands::saveTemplate (const juce::File& chosen)
{
    if (chosen == juce::File ())
        return false;
    const auto file = withExtension (chosen, ".qvt");
    juce::MemoryBlock state;
    // Starts from the full state and then strips it in place. Neither the sketch's path nor
    // lastSavedNoteVersion changes, so saving a template does not count as saving the sketch.
    window.getProcessor ().getStateInformation (state);
    auto tree = readSketchContainer (state.getData (), state.getSize ());
    if (tree == nullptr)
    {
        warn ("Save Template", "Could not read the current state.");
        return false;
    }
    stripToTemplate (*tree);
    if (! writeFileAtomically (file, tree->toString ()).wasOk ())
    {
        warn ("Save Template", "Failed to write:\n" + file.getFullPathName ());
        return false;
    }
    window.getPianoRoll ().showNotice ("Template saved: " + templateDisplayName (file),
                                       "Load it any time from File > Open Template.", 0.0f);
    return true;
}

void EditorFileCommands::showOpenTemplateChooser ()
{
    launchOpen ("Open Template", getTemplatesFolder (), "*.qvt",
                [] (EditorFileCommands& files, const juce::File& chosen) { files.openTemplate (chosen); });
}

void EditorFileCommands::openTemplate (const juce::File& chosen)
{
    if (! chosen.existsAsFile ())
        return;
    if (! applyTemplate (window, chosen, false))
        warn ("Open Template", "That file is not a Quirkstave template.");
}

void EditorFileCommands::applyDefaultTemplateOnce ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = window.getProcessor ();
    // The exchange tests and sets the flag in one step, so only the first call gets past it. The
    // flag belongs to the processor's parts and not to this object, so a window opened later does
    // not apply the template again. It stays set even if a check below ends the call.
    if (p.getParts ().getEditorHandOver ().defaultTemplateTaken.exchange (true)
        || p.getParts ().getEditorHandOver ().sketchStateRestored.load ())
        return;
    if (p.getParts ().getMainSequence ().getNoteCount () > 0) // counted under the sequence's mutex
        return;
    const auto file = getTemplatesFolder ().getChildFile ("Default.qvt");
    // The result is dropped, so a default template that cannot be applied raises no message here.
    if (file.existsAsFile ())
        applyTemplate (window, file, true);
}

//============================================================================================== notes import
void EditorFileCommands::showImportNotesChooser ()
{
    launchOpen ("Import MIDI / MPE File", getMidiFileDirectory (), "*.mid;*.midi;*.mpe",
                [] (EditorFileCommands& files, const juce::File& chosen) { files.importNotesFile (chosen); });
}

void EditorFileCommands::showMergeNotesChooser ()
{
    launchOpen ("Merge MIDI / MPE File", getMidiFileDirectory (), "*.mid;*.midi;*.mpe",
                [] (EditorFileCommands& files, const juce::File& chosen) { files.mergeNotesFile (chosen); });
}

void EditorFileCommands::importNotesFile (const juce::File& chosen)
{
    takeNotesFrom (chosen, false);
}

void EditorFileCommands::mergeNotesFile (const juce::File& chosen)
{
    takeNotesFrom (chosen, true);
}

void EditorFileCommands::takeNotesFrom (const juce::File& chosen, bool merge)
{
    if (chosen == juce::File () || ! chosen.existsAsFile ())
        return;
    AppSettings::instance ().setLastBrowseDirectory (chosen);
    // Read in full before the sequence is touched: a file without notes changes neither the roll
    // nor the undo history.
    auto read = readMpeFileChecked (chosen);
    if (read.notes.empty ())
    {
        if (showMessage)
            showMessage (juce::MessageBoxIconType::InfoIcon, merge ? "Merge" : "Import",
                         "No notes found in: " + chosen.getFileName ());
        return;
    }
    auto& p = window.getProcessor ();
    auto& seq = p.getParts ().getMainSequence ();
    // One snapshot ahead of the clearing and adding, so a single undo takes back the whole import.
    seq.pushUndoSnapshot ();
    // Everything up to endBatch belongs to one batch, so no early return may be put in between.
    seq.beginBatch ();
    if (! merge)
        seq.clear ();
    for (auto& note : read.notes)
        seq.addNote (std::move (note));
    seq.endBatch ();

    const bool midi = chosen.hasFileExtension (".mid") || chosen.hasFileExtension (".midi");
    // Tempo is taken over only when the notes replace the old ones, come from a MIDI file and the
    // program runs standalone; in a plug-in the host sets the tempo. It is held to 20 to 999, so
    // 1200 becomes 999.
    if (! merge && midi && p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        if (const auto tempo = readMidiFile (chosen); tempo.found)
            p.getParts ().getSketchSettings ().tempoBpm = juce::jlimit (20.0, 999.0, tempo.bpm);
    if (read.refused > 0)
        window.getPianoRoll ().showNotice (juce::String (read.refused) + " note(s) left out", read.firstRefusal, 0.0f);
    window.getPianoRoll ().repaint ();
}

void EditorFileCommands::showExportMidiChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    window.noteRequest ("showExportMidiChooser");
    const auto mode = window.getPianoRoll ().makeMidiExportOptions ().channelMode;
    // Save mode and files only: an existing file is written over (through a sibling) without asking.
    launchSave (
        "Export MIDI File (" + exportChannelModeName (mode) + ")", getMidiFileDirectory (), "*.mid",
        [] (EditorFileCommands& files, const juce::File& chosen) { files.exportMidiFile (chosen); }, false);
}

void EditorFileCommands::exportMidiFile (const juce::File& chosen)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (chosen == juce::File ())
        return;
    AppSettings::instance ().setLastBrowseDirectory (chosen);
    auto target = chosen;
    // Replaces the extension where withExtension would append: "tune.txt" becomes "tune.mid". The
    // comparison heeds case, so "tune.MID" also becomes "tune.mid".
    if (target.getFileExtension () != ".mid")
        target = target.withFileExtension (".mid");
    auto& dragOut = window.getPianoRoll ().dragOut;
    // An empty roll (or only ghosts, or nothing in the range) is no fault of the disk.
    if (dragOut.nothingToExport (0))
        return warn ("Export MIDI", "Nothing to export yet");
    // The export borrows the drag-out's rendering: it yields a finished file, which is then
    // written to the target. The argument must match the one given to nothingToExport, so that the
    // check and the rendering speak of the same thing.
    const auto rendered = dragOut.startMidiDragOut (0);
    bool written = false;
    if (rendered != juce::File () && rendered.existsAsFile ())
        written = writeFileAtomically (target, rendered).wasOk ();
    if (! written)
        warn ("Export MIDI", "Quirkstave could not save the MIDI file. Check the folder permissions and free space.");
}

void EditorFileCommands::showExportMpeChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    window.noteRequest ("showExportMpeChooser");
    launchSave (
        "Export MPE File", getMidiFileDirectory (), "*.mpe",
        [] (EditorFileCommands& files, const juce::File& chosen) { files.exportMpeFile (chosen); }, false);
}

void EditorFileCommands::exportMpeFile (const juce::File& chosen)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (chosen == juce::File ())
        return;
    AppSettings::instance ().setLastBrowseDirectory (chosen);
    auto& p = window.getProcessor ();
    // The notes and the loop count come from the processor, the loop's end from the window. A
    // failure carries its own message, which is shown as it stands.
    const auto result = writeMpeFile (mpeExportTarget (chosen), p.collectExportNotes (), window.loop.endBeat,
                                      window.loop.endManual, p.getParts ().getSketchSettings ().loopCount.load ());
    if (result.failed ())
        warn ("Export MPE Sketch", result.getErrorMessage ());
}

} // namespace quirkstave
