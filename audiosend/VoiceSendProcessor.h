#pragma once

#include "voice/bus/VoiceBus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quirkstave
{

/** The Audio Send effect: mixes the track to mono, trims it and writes it to the chosen voice bus
    for a running instance to hear; the track itself passes untouched. Its state is the bus, the
    send switch and the trim. */
class VoiceSendProcessor : public juce::AudioProcessor
{
public:
    VoiceSendProcessor ();
    ~VoiceSendProcessor () override;

    // message thread
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources () override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // audio thread
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    // message thread
    /** Listens... writes on bus index (clamped to 0..7), reopening with processing suspended. */
    void setBus (int index);
    int getBusIndex () const noexcept { return busIndex.load (); } // any thread

    const juce::String getName () const override { return "Quirkstave Audio Send"; }
    bool acceptsMidi () const override { return false; }
    bool producesMidi () const override { return false; }
    bool isMidiEffect () const override { return false; }
    double getTailLengthSeconds () const override { return 0.0; }
    int getNumPrograms () override { return 1; }
    int getCurrentProgram () override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor () const override { return true; }
    juce::AudioProcessorEditor* createEditor () override;

    // any thread (the host's)
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The element the state blob carries, and its reading. Message thread. */
    juce::XmlElement stateXml () const;
    void applyStateXml (const juce::XmlElement&);

    // Written by the editor and state loading (atomic exchanges), read once a block.
    std::atomic<bool> enabled{true};
    std::atomic<float> gainDb{0.0f};
    // Written by the block, read by the editor's meter.
    std::atomic<float> peakLevel{0.0f};

    /** The sender's handle. The editor reads its header and counters, and runs the take-over of
        a foreign bus on it. Message thread. */
    VoiceBus& getVoiceBus () noexcept { return voiceBus; }
    double getSendSampleRate () const noexcept { return sendSampleRate.load (); } // any thread
    int getScratchCapacity () const noexcept { return monoScratch.getNumSamples (); }

private:
    VoiceBus voiceBus;
    std::atomic<int> busIndex{0};
    std::atomic<double> sendSampleRate{44100.0};
    juce::AudioBuffer<float> monoScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceSendProcessor)
};

/** How a state's "gainDb" is written: a whole value keeps one decimal ("0.0"), any other the
    fewest digits that give the same float back. Any thread. */
juce::String formatGainDb (float value);

} // namespace quirkstave
