#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace quirkstave::test
{
/** A prepared processor with a stereo block buffer, driven directly on the test thread. */
struct ProcessorRig
{
    explicit ProcessorRig (QuirkstaveAudioProcessor::Edition e = QuirkstaveAudioProcessor::Edition::instrument,
                           double rate = 48000.0, int block = 128)
        : processor (e), audio (2, block)
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    juce::MidiBuffer run (const juce::MidiBuffer& in = {})
    {
        juce::MidiBuffer midi (in);
        audio.setSize (2, audio.getNumSamples (), false, false, true);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.25f, audio.getNumSamples ());
        processor.processBlock (audio, midi);
        return midi;
    }

    QuirkstaveAudioProcessor processor;
    juce::AudioBuffer<float> audio;
};

inline std::vector<juce::MidiMessage> messagesOf (const juce::MidiBuffer& b)
{
    std::vector<juce::MidiMessage> out;
    for (const auto m : b)
        out.push_back (m.getMessage ());
    return out;
}
} // namespace quirkstave::test
