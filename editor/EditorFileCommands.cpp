#include "editor/EditorFileCommands.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "editor/TemplateFiles.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/Folders.h"

namespace quirkstave
{

EditorFileCommands::EditorFileCommands (QuirkstaveAudioProcessorEditor& w) : window (w) {}

void EditorFileCommands::saveSketch ()
{
    window.noteRequest ("saveSketch");
}

void EditorFileCommands::showSaveSketchAsChooser ()
{
    window.noteRequest ("showSaveSketchAsChooser");
}

void EditorFileCommands::openSketchFile (const juce::File& file)
{
    window.noteRequest ("openSketchFile " + file.getFileName ());
}

void EditorFileCommands::showExportMidiChooser ()
{
    window.noteRequest ("showExportMidiChooser");
}

void EditorFileCommands::applyDefaultTemplateOnce ()
{
    auto& p = window.getProcessor ();
    if (p.defaultTemplateTaken.exchange (true) || p.sketchStateRestored.load ())
        return;
    if (p.getMainSequence ().getNoteCount () > 0) // counted under the sequence's mutex
        return;
    const auto folder = documentsDataFolder ().getChildFile ("Templates");
    folder.createDirectory ();
    const auto file = folder.getChildFile ("Default.qvt");
    if (file.existsAsFile ())
        applyTemplate (window, file, true);
}

} // namespace quirkstave
