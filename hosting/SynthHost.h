#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quirkstave
{

/** Hosts one instrument plug-in. For now it owns the format manager (with VST3) and never has
    an instance loaded; its state is an empty "HostedPlugin" element. */
class SynthHost
{
public:
    SynthHost ();
    ~SynthHost ();

    void setOutputPointers (const std::atomic<int>* outputMode, const void* multiChannelRecord) noexcept;

    void prepareToPlay (double sampleRate, int blockSize); // control thread, processing lock held
    void releaseResources ();
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi); // audio thread
    void setPlayHead (juce::AudioPlayHead* head) noexcept { playHead = head; }

    bool isPluginLoaded () const noexcept { return node != nullptr; }
    void waitForAudioIdle (int milliseconds);
    void releaseInstance ();
    void unloadPlugin ();

    std::unique_ptr<juce::XmlElement> getStateXml () const; // any thread
    void restoreStateXml (const juce::XmlElement& element); // message thread

    juce::AudioPluginFormatManager& getFormatManager () noexcept { return formatManager; }
    int getHostedLatency () const noexcept { return latencySamples.load (); }

    juce::AudioProcessorGraph::Node::Ptr node;
    std::atomic<bool> prepared{false};
    std::atomic<juce::uint32> generation{0};
    juce::String pendingLoadName;
    std::atomic<bool> loading{false};
    std::atomic<juce::uint8> fullResetRequest{0}; // taken by exchange every block
    std::atomic<int> latencySamples{0};

private:
    juce::AudioPluginFormatManager formatManager;
    juce::AudioPlayHead* playHead = nullptr;
    const std::atomic<int>* midiOutputMode = nullptr;
    const void* multiChannelOut = nullptr;
    double rate = 44100.0;
    int block = 512;
    mutable juce::CriticalSection lock;
};

} // namespace quirkstave
