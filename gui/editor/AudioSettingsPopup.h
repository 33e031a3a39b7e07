#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The audio settings popup's size: 640 x 560 and 24-px rows at a UI scale of 1..2 (never
    smaller than at 100 %), limited to the display's usable area less 80. Pure. */
struct AudioSettingsPopupSize
{
    int width, height, itemHeight;
};
AudioSettingsPopupSize audioSettingsPopupSize (int uiScalePercent, juce::Rectangle<int> usableArea);

/** Opens the standalone's audio device settings as a dark, scaled popup and returns at once; does
    nothing without a device manager (the plug-ins). Message thread. */
void showAudioSettingsDialog (juce::AudioDeviceManager* devices);

/** True when the standalone's device has an active input afterwards: a device whose inputs are all
    off gets its first two switched on, once. False without a device manager. Message thread. */
bool ensureStandaloneInputChannels (juce::AudioDeviceManager* devices);

} // namespace quirkstave
