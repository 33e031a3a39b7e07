#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** What a template leaves out of the sketch it is saved from: the notes, trigger cues, controller
    lanes and the path; everything else stays, the identity included. Marks the document as a
    template. Any thread. */
void stripToTemplate (juce::XmlElement& document);

/** Applies a ".qvt" template to the open sketch: its settings only. The sketch keeps its notes,
    trigger cues, controller lanes, States, arrangement, phone layouts, path and identity, and its
    undo history, to which the apply adds one step (a quiet one, the default template's, none). False when the file is
   missing, not readable, larger than a sketch can be, or not a sketch document (nothing changes then). Unless quiet,
    the roll says what was applied. Message thread. */
bool applyTemplate (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet);

/** The file name between the last separator and the last dot. Any thread. */
juce::String templateDisplayName (const juce::File& file);

} // namespace quirkstave
