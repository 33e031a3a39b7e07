#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace quirkstave
{

/** Stand-in: loading a plug-in waits for plug-in hosting. Hosts one instrument plug-in: it owns
    the format manager (with VST3) and never loads an instance itself; its state is an empty
    "HostedPlugin" element unless one is adopted. */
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

    /** An instance is loaded: one atomic load of the published node. Any thread. */
    bool isPluginLoaded () const noexcept { return node.load () != nullptr; }
    /** The loaded instance's node (null when none), kept alive by the pointer. Message thread. */
    juce::AudioProcessorGraph::Node::Ptr getNode () const;

    /** Puts an instance into the graph's node as a finished load does. False, keeping the
        instance out, when one is loaded already. Message thread. */
    bool adoptInstance (std::unique_ptr<juce::AudioPluginInstance> instance);
    /** Sets parameter number index of the hosted instance without a gesture or host notification.
        False when nothing is loaded, the index is out of range or an unload is under way. Any
        thread; never waits. */
    bool setHostedParameter (int index, float value) noexcept;
    int getHostedParameterCount () const noexcept; // any thread
    /** An instance is there for parameter pushes (cleared first when it unloads). Any thread. */
    bool hasPushTarget () const noexcept { return pushTarget.load () != nullptr; }
    /** Waits in 1 ms steps, at most that long, until no block is inside the instance; true when
        none is. Message thread. */
    bool waitForAudioIdle (int milliseconds);
    /** Unpublishes the instance, waits for the block inside it, then drops it; an instance the
        audio thread does not leave within 500 ms is kept alive instead. Message thread. */
    void releaseInstance ();
    /** Message thread. Lets the plug-in release its resources first, which may throw; then the
        instance stays loaded. */
    void unloadPlugin ();

    /** A "HostedPlugin" element, always: with the plug-in's description and "PluginState" while
        one is loaded. Any thread; throws what the plug-in's state call throws. */
    std::unique_ptr<juce::XmlElement> getStateXml () const;
    /** Unloads, then makes the plug-in the element names through makeInstance and gives it its
        state. May throw what the plug-in throws; the host is left empty then. Message thread. */
    void restoreStateXml (const juce::XmlElement& element);
    /** Stand-in: loading plug-in files waits for plug-in hosting. This makes the instance a
        description names (null when it cannot); without it a restore leaves the host empty.
        Message thread. */
    std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&)> makeInstance;

    /** The window's two callbacks: close the plug-in's editor windows, and the plug-in crashed
        (its name). Set and emptied on the message thread; the host calls them from any thread,
        so what they do must be safe there (the window's handlers only post to the message
        thread, or act when they are on it). */
    void setWindowCallbacks (std::function<void ()> closeEditorWindows,
                             std::function<void (const juce::String&)> crashed);
    void notifyCloseEditorWindows ();                    // any thread
    void notifyPluginCrashed (const juce::String& name); // any thread

    juce::AudioPluginFormatManager& getFormatManager () noexcept { return formatManager; }
    int getHostedLatency () const noexcept { return latencySamples.load (); }

    std::atomic<bool> prepared{false};
    std::atomic<juce::uint32> generation{0};
    juce::String pendingLoadName;
    std::atomic<bool> loading{false};
    std::atomic<juce::uint8> fullResetRequest{0}; // taken by exchange every block
    std::atomic<int> latencySamples{0};

private:
    juce::AudioPluginFormatManager formatManager;
    juce::AudioPlayHead* playHead = nullptr;
    juce::AudioProcessorGraph graph;
    // The loaded node: owned here (under lock) and published to the audio thread as a plain
    // pointer. An unload clears the published pointer first and then waits for a block that saw
    // it to leave (blocksInside) before the node may go.
    juce::AudioProcessorGraph::Node::Ptr ownedNode;
    std::atomic<juce::AudioProcessorGraph::Node*> node{nullptr};
    std::atomic<int> blocksInside{0};
    std::vector<juce::AudioProcessorGraph::Node::Ptr> keptAlive; // nodes a block never left
    // What parameter pushes reach: cleared first by an unload, which then waits for pushes already
    // inside to leave before the instance goes.
    std::atomic<juce::AudioPluginInstance*> pushTarget{nullptr};
    std::atomic<int> pushesInside{0};
    const std::atomic<int>* midiOutputMode = nullptr;
    const void* multiChannelOut = nullptr;
    double rate = 44100.0;
    int block = 512;
    mutable juce::CriticalSection lock;
    std::mutex windowCallbackLock;
    std::function<void ()> onCloseEditorWindows;               // under windowCallbackLock
    std::function<void (const juce::String&)> onPluginCrashed; // under windowCallbackLock
};

} // namespace quirkstave
