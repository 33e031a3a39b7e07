/*
 * Puts a named pipe where a reader of sketches, pictures, tunings, extensions, media or plug-ins
 * expects its file, and checks that the reader comes back in time with its usual refusal. A table
 * holds one row per reader: where the pipe goes, how the reader is driven, and the text that must
 * result. The loop at the end gives each row its own processor and window, makes the pipe, runs
 * the reader under a time limit and compares the texts. Outcomes are turned into strings so that
 * booleans, counts, toasts and message boxes can share one comparison.
 */
#include "appearance/PictureSlot.h"
#include "appearance/PlayheadPicture.h"
#include "appearance/SavedThemes.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "extensions/runtime/ExtensionZip.h"
#include "gui/app/OpenFiles.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorVideo.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/TemplateFiles.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/roll/TuningSnapModal.h"
#include "hosting/ClapPluginFormat.h"
#include "noteio/MidiImport.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "scan/ScanAudioReader.h"
#include "settings/SafeJson.h"
#include "tests/support/NamedPipe.h"
#include "tools/generators/ChopRhythms.h"
#include "tools/tuning/TuningFiles.h"
#include "video/Mp4Probe.h"
#include "voice/setup/TriggerPads.h"
#include "voice/setup/VoicePresetFile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quirkstave;

namespace
{
/** A processor and its window, with the message boxes the file commands show recorded. */
struct Rig
{
    // JUCE's AudioProcessor constructor picks up the wrapper type set just before it, so the type
    // has to be set first. It is put back to undefined straight after, or the next processor made
    // on this thread could inherit it.
    explicit Rig (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        processor = std::make_unique<QuirkstaveAudioProcessor> ();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        editor = std::make_unique<QuirkstaveAudioProcessorEditor> (*processor);
        // Keeps file command messages as "title: text" instead of putting up a box that nobody
        // would close. The lambda holds this Rig's address, so the Rig must outlive the editor's
        // use of it.
        editor->getFileCommands ().showMessage =
            [this] (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)
        { messages.add (title + ": " + text); };
    }
    // The editor was built on a reference to the processor and goes first. Resetting both here,
    // rather than leaving it to member order, also keeps the messages list alive while the editor
    // is torn down, since that list is declared last and would otherwise be destroyed first.
    ~Rig ()
    {
        editor.reset ();
        processor.reset ();
    }
    PianoRollEditor& roll () { return editor->getPianoRoll (); }
    // An empty string means that no message was shown, which lets a case tell silence from a
    // refusal with a text.
    juce::String lastMessage () const { return messages.isEmpty () ? juce::String () : messages.strings.getLast (); }

    std::unique_ptr<QuirkstaveAudioProcessor> processor;
    std::unique_ptr<QuirkstaveAudioProcessorEditor> editor;
    juce::StringArray messages;
};

juce::String said (bool accepted)
{
    return accepted ? "accepted" : "refused";
}

// Creates the folder but not the file: the returned path has to stay free for the pipe.
juce::File childOf (const juce::File& folder, const char* name)
{
    folder.createDirectory ();
    return folder.getChildFile (name);
}

juce::File scratchFolder ()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pipes");
}

/** An extension folder with a good manifest and script, where a pipe takes the named file's place. */
juce::File extensionFile (const char* name)
{
    // The files not named are written as good ones, so the pipe is the one thing wrong with the
    // folder. For "notes.txt" both the manifest and the script are written; for "manifest.json"
    // just the script, because the manifest's path is left to the pipe.
    const auto folder = extensionsFolder ().getChildFile ("piped");
    folder.createDirectory ();
    if (juce::String (name) != "manifest.json")
        folder.getChildFile ("manifest.json").replaceWithText (R"({"id":"piped","name":"Piped","main":"main.js"})");
    if (juce::String (name) != "main.js")
        folder.getChildFile ("main.js").replaceWithText ("qvz.command ('Go', function () {});");
    return folder.getChildFile (name);
}

// Scans with a fresh registry, so errors of an earlier case cannot leak in, and joins them as
// "folder: message" lines. A scan without errors gives an empty string.
juce::String scanErrors ()
{
    ExtensionRegistry registry;
    registry.scan ({});
    juce::StringArray lines;
    for (const auto& e : registry.errors)
        lines.add (e.folderName + ": " + e.message);
    return lines.joinIntoString ("\n");
}

juce::String dropOnRoll (Rig& rig, const juce::File& file)
{
    // The note count is taken before the drop because the result reports the change. Notes,
    // picture and message go into one string, so a drop that is refused but still leaves something
    // behind fails the comparison too.
    const int before = rig.roll ().getSequence ().getNoteCount ();
    rig.roll ().fileDrops.drop ({file.getFullPathName ()}, 300, 200);
    return juce::String (rig.roll ().getSequence ().getNoteCount () - before) + " notes, "
           + (rig.roll ().rollView.backgroundImage.isValid () ? "a picture" : "no picture") + ", "
           + (rig.lastMessage ().isEmpty () ? "no message" : rig.lastMessage ());
}

// One row of the table. The path is a function because asking for it creates folders, and for
// extensions files as well, which should happen when the row's turn comes. The same path is then
// passed to both the action and the expected text, so messages that quote it can be matched
// exactly.
struct Case
{
    const char* reader;
    std::function<juce::File ()> where;
    std::function<juce::String (Rig&, const juce::File&)> use;
    std::function<juce::String (const juce::File&)> expected;
};

// For rows whose expected text does not depend on the full path. The text is captured by value,
// since the string passed in is a temporary that is gone by the time the row runs.
std::function<juce::String (const juce::File&)> says (const juce::String& text)
{
    return [text] (const juce::File&) { return text; };
}
} // namespace

// A named pipe where a file is expected blocks an open until someone writes to it: on the message
// thread that is the whole host. Every reader must refuse one at once, saying what it says for a
// file it cannot read.
TEST (PipeReaders, EveryReaderRefusesANamedPipeAtOnce)
{
    const Case cases[] = {
        {"a sketch handed to the standalone", [] { return childOf (scratchFolder (), "handed.qv"); },
         [] (Rig&, const juce::File& pipe)
         {
             // This row needs the standalone wrapper type, so it builds its own Rig and leaves the
             // one passed in unused.
             Rig standalone (juce::AudioProcessor::wrapperType_Standalone);
             standalone.editor->setBounds (0, 0, 900, 600);
             standalone.editor->addToDesktop (0);
             standalone.editor->setVisible (true);
             // The pipe is queued as a file waiting to be opened, and one tick run by hand picks
             // it up. The open thus takes the route of a file handed over from outside, and its
             // message is there as soon as the tick returns.
             pendingOpenFiles () = {pipe};
             standalone.editor->getTick ().run ();
             standalone.editor->removeFromDesktop ();
             return standalone.lastMessage ();
         },
         [] (const juce::File& pipe) { return "Open Sketch: Failed to read file:\n" + pipe.getFullPathName (); }},
        {"a sketch dropped on the roll", [] { return childOf (scratchFolder (), "dropped.qv"); },
         [] (Rig& rig, const juce::File& pipe) { return dropOnRoll (rig, pipe); },
         [] (const juce::File& pipe)
         { return "0 notes, no picture, Open Sketch: Failed to read file:\n" + pipe.getFullPathName (); }},
        {"a template", [] { return childOf (scratchFolder (), "piped.qvt"); },
         [] (Rig& rig, const juce::File& pipe) { return said (applyTemplate (*rig.editor, pipe, true)); },
         says ("refused")},
        {"a MIDI file imported", [] { return childOf (scratchFolder (), "imported.mid"); },
         [] (Rig& rig, const juce::File& pipe)
         {
             // An explicit import reports its failure in a message box, while the same kind of
             // file dropped on the roll is expected to be passed over without a message.
             rig.editor->getFileCommands ().importNotesFile (pipe);
             return rig.lastMessage ();
         },
         says ("Import: No notes found in: imported.mid")},
        {"a MIDI file read", [] { return childOf (scratchFolder (), "read.mid"); },
         [] (Rig&, const juce::File& pipe)
         {
             juce::MidiFile midi;
             return readMidiData (pipe, midi).getErrorMessage ();
         },
         says ("The file could not be read.")},
        {"a MIDI file dropped on the roll", [] { return childOf (scratchFolder (), "dropped.mid"); },
         [] (Rig& rig, const juce::File& pipe) { return dropOnRoll (rig, pipe); },
         says ("0 notes, no picture, no message")},
        {"a PNG dropped on the roll", [] { return childOf (scratchFolder (), "dropped.png"); },
         [] (Rig& rig, const juce::File& pipe) { return dropOnRoll (rig, pipe); },
         says ("0 notes, no picture, no message")},
        {"a GIF dropped on the roll", [] { return childOf (scratchFolder (), "dropped.gif"); },
         [] (Rig& rig, const juce::File& pipe) { return dropOnRoll (rig, pipe); },
         says ("0 notes, no picture, no message")},
        {"a theme picture (SVG)", [] { return childOf (scratchFolder (), "picture.svg"); },
         [] (Rig&, const juce::File& pipe)
         {
             PictureSlot slot;
             return said (slot.loadFile (pipe));
         },
         says ("refused")},
        {"a theme picture (PNG)", [] { return childOf (scratchFolder (), "picture.png"); },
         [] (Rig&, const juce::File& pipe)
         {
             PictureSlot slot;
             return said (slot.loadFile (pipe));
         },
         says ("refused")},
        {"a playhead picture", [] { return childOf (scratchFolder (), "head.png"); },
         [] (Rig& rig, const juce::File& pipe) { return said (rig.roll ().playheadPicture.loadPlayheadImage (pipe)); },
         says ("refused")},
        {"a saved theme, read when a roll opens", [] { return childOf (themesFolder (), "Piped.qvztheme"); },
         [] (Rig&, const juce::File&)
         {
             // The Rig passed in was built before the pipe existed, so its roll has already
             // opened. A second one opens its roll with the pipe in the themes folder.
             Rig another;
             return juce::String ((int) savedThemeList ().size ()) + " themes";
         },
         says ("0 themes")},
        {"a saved tuning", [] { return childOf (tuningsFolder (), "Piped.qvtune"); },
         [] (Rig&, const juce::File&) { return juce::String ((int) readTuningFile ().size ()) + " tunings"; },
         says ("0 tunings")},
        {"a tuning saved where a pipe has its name",
         [] { return childOf (tuningsFolder (), tuningFileName (makeEdoPreset (19)).toRawUTF8 ()); },
         [] (Rig&, const juce::File&)
         {
             // The pipe has the very name that the writer would pick for this tuning, as both come
             // from the same preset. Opening a pipe for writing can block just as reading can, so
             // the writer has to step aside to the name with "_2" and still succeed.
             juce::File written;
             return writeTuningFile (makeEdoPreset (19), &written).wasOk () ? written.getFileName () : juce::String ();
         },
         [] (const juce::File& pipe) { return pipe.getFileNameWithoutExtension () + "_2.qvtune"; }},
        {"a Scala scale imported", [] { return childOf (scratchFolder (), "scale.scl"); },
         [] (Rig& rig, const juce::File& pipe)
         {
             // The refusal is expected as a toast on the roll, not as a message box, so it is read
             // from the notices. The same function takes scales and keyboard maps, and its wording
             // follows the kind of file.
             tuningsnap::importScalaOrKeyboardMap (rig.roll ().tuningSnap, pipe);
             return rig.roll ().notices.toastText ();
         },
         says ("Not a readable Scala file: scale.scl")},
        {"a keyboard map imported", [] { return childOf (scratchFolder (), "keys.kbm"); },
         [] (Rig& rig, const juce::File& pipe)
         {
             tuningsnap::importScalaOrKeyboardMap (rig.roll ().tuningSnap, pipe);
             return rig.roll ().notices.toastText ();
         },
         says ("Not a readable keyboard map: keys.kbm")},
        {"a chop rhythm", [] { return childOf (rhythmsFolder (), "Piped.mid"); },
         [] (Rig&, const juce::File&)
         { return juce::String ((int) readUserRhythms (rhythmsFolder ()).size ()) + " rhythms"; },
         says ("0 rhythms")},
        {"a JSON file", [] { return childOf (scratchFolder (), "read.json"); },
         [] (Rig&, const juce::File& pipe)
         {
             juce::var value;
             return readJsonFile (pipe, value).getErrorMessage ();
         },
         [] (const juce::File& pipe) { return "\"" + pipe.getFullPathName () + "\" is not a regular file"; }},
        {"an extension's manifest.json", [] { return extensionFile ("manifest.json"); },
         [] (Rig&, const juce::File&) { return scanErrors (); },
         says ("piped: it holds something that is not a file (manifest.json) - an extension holds only its own "
               "files")},
        {"another file of an extension", [] { return extensionFile ("notes.txt"); },
         [] (Rig&, const juce::File&) { return scanErrors (); },
         says ("piped: it holds something that is not a file (notes.txt) - an extension holds only its own files")},
        {"an extension zip", [] { return childOf (scratchFolder (), "extension.zip"); },
         [] (Rig&, const juce::File& pipe)
         {
             // The check returns its complaint as text, which can be compared directly.
             ZipCheckInfo info;
             return checkExtensionZip (pipe, info);
         },
         says ("it isn't a file that can be read")},
        {"a video imported", [] { return childOf (scratchFolder (), "clip.mp4"); },
         [] (Rig& rig, const juce::File& pipe)
         {
             // Replaces the file chooser with one that hands over the pipe within the call. The
             // failure notice can therefore be read as soon as the window function returns, before
             // the window is closed again.
             rig.editor->chooseVideoForTest = [pipe] (std::function<void (const juce::File&)> opened)
             { opened (pipe); };
             showVideoWindow (*rig.editor, true);
             const auto notice = rig.roll ().notices.title () + ": " + rig.roll ().notices.detail ();
             closeVideoWindow (*rig.editor, true);
             return notice;
         },
         says ("Could not open clip.mp4: The file could not be read.")},
        {"a video's frame rate", [] { return childOf (scratchFolder (), "probe.mp4"); },
         [] (Rig&, const juce::File& pipe) { return juce::String (probeVideoFile (pipe, nullptr)); }, says ("0")},
        {"an audio file for the scan", [] { return childOf (scratchFolder (), "scan.wav"); },
         [] (Rig&, const juce::File& pipe)
         {
             // Two separate readers take the same path here, one for the waveform peaks and one
             // for the mono audio, and the joined result fails if either of them accepts it.
             const auto waveform = readScanWaveformPeaks (pipe.getFullPathName ());
             std::atomic<bool> cancel{false};
             scan::MonoAudio mono;
             // Only the "unreadable" result counts as refused; another outcome, such as a
             // cancelled read, would show up as "accepted" and fail the row.
             const bool unreadable =
                 scan::readMonoAudio (pipe, 0, -1.0, -1.0, cancel, mono) == scan::MonoRead::unreadable;
             return juce::String ((int) waveform.peaks->size ()) + " peaks, " + said (! unreadable);
         },
         says ("0 peaks, refused")},
        {"a trigger pad's sound", [] { return childOf (scratchFolder (), "pad.wav"); },
         [] (Rig&, const juce::File& pipe)
         {
             juce::AudioBuffer<float> audio;
             std::array<float, 48> wave{};
             return said (loadPadSampleAudio (pipe, 48000.0, audio, wave));
         },
         says ("refused")},
        {"a voice setup file", [] { return childOf (scratchFolder (), "preset.qvvoice"); },
         [] (Rig&, const juce::File& pipe) { return said (readVoiceSetupXml (pipe, 1 << 20) != nullptr); },
         says ("refused")},
        {"a CLAP plug-in", [] { return childOf (scratchFolder (), "synth.clap"); },
         [] (Rig&, const juce::File& pipe)
         {
             ClapPluginFormat format;
             // The format is asked directly, without a plug-in scanner around it, and must come
             // back with an empty list.
             juce::OwnedArray<juce::PluginDescription> found;
             format.findAllTypesForFile (found, pipe.getFullPathName ());
             return juce::String (found.size ()) + " plug-ins";
         },
         says ("0 plug-ins")},
    };

    for (const auto& c : cases)
    {
        // The order matters: the window is built before the pipe exists, so a reader that runs
        // during start-up does not meet it outside the time limit. On leaving the loop body the
        // pipe object is destroyed before the Rig.
        Rig rig;
        const auto where = c.where ();
        const test::NamedPipe pipe (where);
        // Without this stop, a pipe that could not be made would look like a missing file, and
        // many readers would give the expected refusal for the wrong reason. The checks below are
        // EXPECT, so one failing reader does not keep the rest from being tried.
        ASSERT_TRUE (pipe.exists ()) << c.reader;
        juce::String got;
        EXPECT_TRUE (pipe.returnsWithin (std::chrono::seconds (10), [&] { got = c.use (rig, where); }))
            << c.reader << ": waited on the pipe";
        EXPECT_EQ (got, c.expected (where)) << c.reader;
    }
}
