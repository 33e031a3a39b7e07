/*
 * Runs the window's file requests on the message thread through a reference to the window, which
 * must outlive this object. The default template has to pass the once-only flag, the
 * restored-state check and the note count before the file is looked up and handed to
 * applyTemplate.
 */
#include "editor/EditorFileCommands.h"
#include "base/StandIn.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "editor/TemplateFiles.h"
#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/Folders.h"

namespace quirkstave
{

EditorFileCommands::EditorFileCommands (QuirkstaveAudioProcessorEditor& w) : window (w) {}

void EditorFileCommands::saveSketch ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for sketch files from the editor");
    window.noteRequest ("saveSketch");
}

void EditorFileCommands::showSaveSketchAsChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for sketch files from the editor");
    window.noteRequest ("showSaveSketchAsChooser");
}

void EditorFileCommands::openSketchFile (const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for sketch files from the editor");
    window.noteRequest ("openSketchFile " + file.getFileName ());
}

void EditorFileCommands::showExportMidiChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for MIDI export from the editor");
    window.noteRequest ("showExportMidiChooser");
}

void EditorFileCommands::applyDefaultTemplateOnce ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = window.getProcessor ();
    // The exchange comes first so that the one attempt is used up whatever the later checks
    // decide: an instance that had notes on the first call gets no template after they are
    // deleted.
    if (p.defaultTemplateTaken.exchange (true) || p.sketchStateRestored.load ())
        return;
    if (p.getMainSequence ().getNoteCount () > 0) // counted under the sequence's mutex
        return;
    const auto folder = documentsDataFolder ().getChildFile ("Templates");
    // The folder is created even when it holds no template; without Default.qvt the call ends here
    // and changes nothing in the sketch.
    folder.createDirectory ();
    const auto file = folder.getChildFile ("Default.qvt");
    if (file.existsAsFile ())
        applyTemplate (window, file, true);
}

} // namespace quirkstave
