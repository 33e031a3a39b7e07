#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

/** The main window until the full editor exists: it only points at the processor. */
class QuirkstaveAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuirkstaveAudioProcessorEditor (QuirkstaveAudioProcessor&);
    void paint (juce::Graphics&) override;

private:
    QuirkstaveAudioProcessor& processor;
};

} // namespace quirkstave
