#pragma once

#include "gui/editor/SketchOpenDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The folder the sketch choosers open in: the last one used when it still exists, else
    "Sketches" in the documents folder (made when missing), else the user's documents folder, else
    nothing. Message thread. */
juce::File getSketchesFolder ();
/** The folder the import and export choosers open in: the last one used when it still exists,
    else the user's documents folder, else nothing. Message thread. */
juce::File getMidiFileDirectory ();
/** "Templates" in the documents folder, made when missing. Message thread. */
juce::File getTemplatesFolder ();

/** The name an autosave of a sketch called base is written under at a local time:
    base + "-autosave-" + "%Y%m%d-%H%M%S" + ".qv". An earlier autosave's time stamp is cut off
    base first, so a sketch opened from an autosave never gets two of them. Any thread. */
juce::String autosaveFileName (const juce::String& base, juce::Time localTime);
/** The base name with an autosave suffix ("-autosave-" and a valid time stamp, not at its start)
    cut off; any other text is kept. Any thread. */
juce::String stripAutosaveSuffix (const juce::String& base);

/** What a load that could not take every note of a sketch tells the user: how many were left out
    of the named file (of "this sketch" when the name is empty) and why. Any thread. */
juce::String notesLeftOutText (int notes, const juce::String& fileName);

/** A file chooser as every file command makes one: the system's dialog, packages not opened as
    folders. Message thread. */
std::unique_ptr<juce::FileChooser> makeFileChooser (const juce::String& title, const juce::File& start,
                                                    const juce::String& patterns);

/** The window's file commands: saving, opening and autosaving sketches, templates, the notes
    import and merge, and the MIDI export. The File menu, the roll's save and drop requests and the
    standalone's hand-over of files end here. The choosers hand their result to the plain
    functions below (which tests call directly); every result that arrives after the window closed
    is dropped. Message thread. */
class EditorFileCommands
{
public:
    explicit EditorFileCommands (QuirkstaveAudioProcessorEditor& window);
    ~EditorFileCommands ();

    //==================================================================== sketches
    /** Writes the sketch with a new revision of the kind ("save", "saveas", "autosave") through a
        checked write and rename: on failure the old file stays, the revision is dropped and,
        unless quiet, the failure is shown. Whether it was written. */
    bool writeSketchFile (const juce::File& target, bool quiet, const juce::String& kind);
    /** Saves to the sketch's path, or asks for one when it has none or its folder is gone. */
    void saveSketch ();
    void showSaveSketchAsChooser ();
    /** The Save As chooser's result: ".qv" added when missing (any case). */
    void saveSketchAs (const juce::File& chosen);
    void showOpenSketchChooser ();
    /** The Open Sketch chooser's result. */
    void openChosenSketch (const juce::File& chosen);
    /** Reads the file and asks what to load. Bytes that hold no sketch are refused with a message
        before anything changes, so a foreign file never becomes the sketch's path. */
    void openSketchFile (const juce::File& file);
    SketchOpenDialog* getSketchOpenDialog () const noexcept { return sketchOpenDialog.get (); }

    //==================================================================== autosave
    /** One tick's autosave check; cheap unless the interval has passed. */
    void autosaveTick ();
    /** The wall clock (ms since 1970) and the mouse-button state the autosave reads; tests step
        them. */
    std::function<juce::int64 ()> wallClockMs;
    std::function<bool ()> mouseButtonHeld;
    juce::int64 lastAutosaveCheckMs = 0;
    juce::String autosaveNameTag;
    /** The autosaves this instance wrote. Pruning takes the whole series in the folder, earlier
        sessions' included, but leaves the files another live instance in this process wrote: it may
        be autosaving a sketch of the same name into the same folder. Message thread. */
    juce::Array<juce::File> autosavesWritten;
    /** The main sequence's version at the last save, open or autosave: the autosave's baseline. */
    std::uint64_t lastSavedNoteVersion = 0;
    /** Where the autosaves of the current sketch go. */
    juce::File autosaveFolder () const;

    //==================================================================== templates
    void showSaveTemplateChooser ();
    /** Writes the settings of the sketch as a template: no notes, cues, lanes, States,
        arrangement, phone layouts or identity. Whether it was written. */
    bool saveTemplate (const juce::File& chosen);
    void showOpenTemplateChooser ();
    void openTemplate (const juce::File& chosen);
    /** Applies "Default.qvt" from the templates folder once per processor, and only to an
        instance that restored no state and holds no notes. */
    void applyDefaultTemplateOnce ();

    //==================================================================== notes import and export
    void showImportNotesChooser ();
    void showMergeNotesChooser ();
    /** The choosers' results: the file's notes replace the pattern's (Import) or join them
        (Merge), as one undo step and one publication. */
    void importNotesFile (const juce::File& chosen);
    void mergeNotesFile (const juce::File& chosen);
    /** "Export MIDI File (<channel mode>)": a save chooser for "*.mid" in the MIDI folder. */
    void showExportMidiChooser ();
    /** The chooser's result: the sketch rendered as the export options say, written over the
        chosen file (".mid" added where the name has another or none); a failure says so. */
    void exportMidiFile (const juce::File& chosen);
    /** "Export MPE File": a save chooser for "*.mpe" in the MIDI folder. */
    void showExportMpeChooser ();
    /** The chooser's result: the notes an export takes, with their expression LFOs baked, as an
        MPE-JSON document (".mpe" made the extension); a failure says so and keeps the old file. */
    void exportMpeFile (const juce::File& chosen);

    //==================================================================== the choosers and messages
    std::unique_ptr<juce::FileChooser> openChooser, saveChooser;
    /** Shows a message box; tests put a recorder here. */
    std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)> showMessage;

private:
    QuirkstaveAudioProcessorEditor& window;
    std::unique_ptr<SketchOpenDialog> sketchOpenDialog;

    void finishSketchOpen (SketchOpenDialog::Choice choice, const juce::MemoryBlock& bytes, const juce::File& file);
    void warn (const juce::String& title, const juce::String& text);
    void takeNotesFrom (const juce::File& chosen, bool merge);
    void launchOpen (const juce::String& title, const juce::File& start, const juce::String& patterns,
                     std::function<void (EditorFileCommands&, const juce::File&)> onChosen);
    void launchSave (const juce::String& title, const juce::File& start, const juce::String& patterns,
                     std::function<void (EditorFileCommands&, const juce::File&)> onChosen,
                     bool warnAboutOverwriting = true);
};

} // namespace quirkstave
