#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{

/** What an audio render estimate is made of. */
struct RenderEstimateInputs
{
    double beats = 0.0, tempoBpm = 120.0, tailSeconds = 2.0, sampleRate = 48000.0;
    int bitDepth = 24;
    bool compressed = false, throughEffects = true;
};

/** "8 beats · 0:06 · ~1.6 MB": the beats, the length with the tail, and the size of a stereo file
    (0.6 of it compressed, then " (est.)"), with " · dry" when the effects are left out. Any
    thread. */
juce::String renderEstimateText (const RenderEstimateInputs&);

/** The hint that tells where the voice reaches the plug-in through the Audio Send companion on a
    bus (A..H), worded for the host the plug-in runs in. Any thread. */
juce::String audioSendRoutingHint (int bus, const juce::PluginHostType& host);

} // namespace quirkstave
