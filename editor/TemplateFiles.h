#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** Applies a ".qvt" template to the open sketch: the template's settings with the current notes,
    trigger cues and controller lanes. False when the file is missing, not readable, larger than a
    sketch can be, or not a sketch document (nothing changes then). Unless quiet, the roll says
    what was applied. Message thread. */
bool applyTemplate (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet);

/** The file name between the last separator and the last dot. Any thread. */
juce::String templateDisplayName (const juce::File& file);

} // namespace quirkstave
