#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{
class QuirkstaveAudioProcessor;

/** The factory the deliverables register with the processor: all they need of the window, so
    they do not parse the window's own header. Message thread. */
juce::AudioProcessorEditor* createMainEditor (QuirkstaveAudioProcessor& processor);

} // namespace quirkstave
