#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{

/** Adds the plug-in formats this program hosts (VST3, CLAP) to the manager. Any thread. */
void addHostedFormats (juce::AudioPluginFormatManager& formats);

/** A plug-in description as a JSON object and back, as the scan program prints it and the scan
    caches keep it. Reading clamps what could be out of range. Any thread. */
juce::var descriptionToVar (const juce::PluginDescription&);
juce::PluginDescription descriptionFromVar (const juce::var&);

} // namespace quirkstave
