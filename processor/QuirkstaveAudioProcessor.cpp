#include "processor/QuirkstaveAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

QuirkstaveAudioProcessor::QuirkstaveAudioProcessor (Edition e)
    : juce::AudioProcessor (BusesProperties()
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Voice Sidechain", juce::AudioChannelSet::stereo(), false)),
      edition (e)
{
}

QuirkstaveAudioProcessor::~QuirkstaveAudioProcessor() = default;

const juce::String QuirkstaveAudioProcessor::getName() const
{
    return edition == Edition::midiEffect ? "Quirkstave MIDI FX" : "Quirkstave";
}

void QuirkstaveAudioProcessor::prepareToPlay (double, int) {}

void QuirkstaveAudioProcessor::releaseResources() {}

bool QuirkstaveAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto sidechain = layouts.getChannelSet (true, 0);
    return sidechain.isDisabled() || sidechain == juce::AudioChannelSet::mono()
           || sidechain == juce::AudioChannelSet::stereo();
}

void QuirkstaveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* QuirkstaveAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void QuirkstaveAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void QuirkstaveAudioProcessor::setStateInformation (const void*, int) {}
