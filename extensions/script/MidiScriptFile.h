#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** A Standard MIDI File as scripts see it: {ppq, format, tracks: [[{tick, type, ...}]]}. Empty
    text on success, else the reason (and a void file). At most 2,000,000 events. Any thread. */
juce::String midiFileToScriptJson (const juce::MemoryBlock& bytes, juce::var& file);

/** The bytes of a Standard MIDI File from {ppq?, tracks}. Empty text on success, else the reason
    (and no bytes). Any thread. */
juce::String scriptJsonToMidiFile (const juce::var& spec, juce::MemoryBlock& bytes);

} // namespace quirkstave
