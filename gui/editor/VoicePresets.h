#pragma once

#include "voice/setup/VoicePresetFile.h"
#include "voice/setup/VoiceProfiles.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The voice panel state as the editor holds it (spread over its options, takes and print
    spacing), and back. Message thread. */
VoicePanelState gatherVoicePanelState (QuirkstaveAudioProcessorEditor& editor);
void applyVoicePanelState (QuirkstaveAudioProcessorEditor& editor, const VoicePanelState& state);

/** Writes the whole voice panel as a ".qvp" preset and shows "Preset saved: <name>"; false (and
    no notice) when the file could not be written. Message thread. */
bool writeVoicePreset (QuirkstaveAudioProcessorEditor& editor, const juce::File& file);
/** The "Save voice preset" chooser; returns at once, writes and rebuilds the panel when a file
    is chosen. Message thread. */
void saveVoicePresetAs (QuirkstaveAudioProcessorEditor& editor);
/** Reads a ".qvp" voice preset and applies every tab of it; a file that is too large, does not
    parse or is no "QVVoicePreset" changes nothing and returns false (with the notice "Could not
    read preset" unless quiet). Quiet loads keep whether the live preview runs. Message thread. */
bool loadVoicePreset (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet);
/** The ".qvp" files directly in the presets folder, sorted by name ignoring case. */
juce::Array<juce::File> listVoicePresetFiles ();

} // namespace quirkstave
