#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;
/** SAVE AS... of the result card: the "Save Audio As" chooser for the rendered file, held by the
    editor, its result handed to copyRenderedAudio. Message thread. */
void saveRenderedAudioAs (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool isFlac);
/** The chooser's answer: nothing when cancelled; else its folder becomes the export folder, the
    rendered file is copied there under the chosen name with the render's extension, and the roll
    says where or that it failed (when the editor still exists). Message thread. */
void copyRenderedAudio (const juce::File& rendered, const juce::String& extension,
                        juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> editor, juce::File chosen);
/** The progress window's Cancel: asks the running render to stop; the window goes when the
    render has ended. Message thread. */
void requestRenderCancel (QuirkstaveAudioProcessorEditor& editor);
/** The result window's Close: the card goes after the click that asked for it. Message thread. */
void closeRenderResult (QuirkstaveAudioProcessorEditor& editor);

} // namespace quirkstave
