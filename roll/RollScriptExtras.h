#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

class PianoRollEditor;

/** The keys of a script's result beyond the notes (playhead, red range, tempo, meter, loop, key,
    new patterns, row names and colours, the clipboard), with one summary toast. Not part of the
    notes' undo. Message thread. */
void applyScriptResultExtras (PianoRollEditor& roll, const juce::String& extensionName, const juce::var& result);

} // namespace quirkstave
