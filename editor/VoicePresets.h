#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The user's "Voice Presets" folder in the documents data folder, created when missing.
    Message thread. */
juce::File voicePresetsFolder ();

// Stand-in: the rest of a voice preset (engine tuning, recorder filters, panel layout, curve pads)
// waits for the voice settings panel.
/** Reads a ".qvp" voice preset and applies what the voice engine holds so far: each route's
    switch, smoothing and destination, and the window's route rows ("routeSlots"). A file that is
    too large, does not parse or is no "QVVoicePreset" changes nothing and returns false (with the
    notice "Could not read preset" unless quiet). Message thread. */
bool loadVoicePreset (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet);

} // namespace quirkstave
