#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave::test
{
/** A prepared processor with a stereo block buffer, driven directly on the test thread. */
/** The processor as a host gets it; a test may watch each note render of a block go by. */
struct ObservedProcessor : QuirkstaveAudioProcessor
{
    using QuirkstaveAudioProcessor::QuirkstaveAudioProcessor;

    /** Called on the audio thread after the engine's render; set only while no block runs. */
    std::function<void (juce::MidiBuffer&, double start, double end, int samples, bool playing)> onRender;

protected:
    void renderNotes (juce::MidiBuffer& out, double start, double end, int numSamples, bool playing) override
    {
        QuirkstaveAudioProcessor::renderNotes (out, start, end, numSamples, playing);
        if (onRender)
            onRender (out, start, end, numSamples, playing);
    }
};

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

    ObservedProcessor processor;
    juce::AudioBuffer<float> audio;
};

/** What the processor saves, as the host gets it and as the sketch it holds. */
inline juce::MemoryBlock stateOf (QuirkstaveAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

inline std::unique_ptr<juce::XmlElement> xmlOf (QuirkstaveAudioProcessor& p)
{
    const auto b = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (b.getData (), (int) b.getSize ());
}

/** The document's text without its unsaved mark, which a reload moves on (the notes were replaced). */
inline juce::String textWithoutDirtyMark (const juce::MemoryBlock& b)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (b.getData (), (int) b.getSize ());
    if (xml == nullptr)
        return {};
    xml->removeAttribute ("dirty");
    return xml->toString ();
}

/** A saved state holding the given sketch text. */
inline juce::MemoryBlock sketchWith (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr) << xmlText;
    juce::MemoryBlock b;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, b);
    return b;
}

inline std::vector<juce::MidiMessage> messagesOf (const juce::MidiBuffer& b)
{
    std::vector<juce::MidiMessage> out;
    for (const auto m : b)
        out.push_back (m.getMessage ());
    return out;
}
} // namespace quirkstave::test
