#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The audio processor of every deliverable: one per plug-in instance or standalone window.

    The edition is fixed at construction: the MIDI-effect build reports itself as a MIDI effect
    and renders no instrument audio. */
class QuirkstaveAudioProcessor : public juce::AudioProcessor
{
public:
    enum class Edition
    {
        instrument,
        midiEffect
    };

    explicit QuirkstaveAudioProcessor (Edition edition = Edition::instrument);
    ~QuirkstaveAudioProcessor() override;

    Edition getEdition() const noexcept { return edition; }

    // juce::AudioProcessor
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return edition == Edition::midiEffect; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    const Edition edition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuirkstaveAudioProcessor)
};
