#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window's file commands: saving and opening sketches, the MIDI export, and the default
    template a fresh instance starts from. The File menu, the roll's save, drop and export
    requests and the standalone's hand-over of files end here. The window owns this part and
    forwards its named entry points here. Message thread. */
class EditorFileCommands
{
public:
    explicit EditorFileCommands (QuirkstaveAudioProcessorEditor& window);

    void saveSketch ();
    void showSaveSketchAsChooser ();
    void openSketchFile (const juce::File& file);
    void showExportMidiChooser ();
    /** Applies "Default.qvt" from the templates folder once per processor, and only to an
        instance that restored no state and holds no notes. */
    void applyDefaultTemplateOnce ();

private:
    QuirkstaveAudioProcessorEditor& window;
};

} // namespace quirkstave
