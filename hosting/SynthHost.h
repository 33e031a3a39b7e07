#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quirkstave
{

/** Hosts one instrument plug-in (VST3 or CLAP). Instances are made on the message thread (the
    plug-in formats require it); the file is opened and its plug-in found on a worker first.
    processBlock renders the instance on the audio thread without waiting or allocating; a C++
    exception thrown inside the plug-in unloads it and posts a crash notice, and a faulted instance
    is kept alive rather than deleted. A load in flight leaves its path in the dead-man file, so a
    plug-in that took the process down is refused the next time a sketch names it. */
class SynthHost : private juce::AsyncUpdater
{
public:
    SynthHost ();
    ~SynthHost () override;

    void setOutputPointers (const std::atomic<int>* outputMode, const std::atomic<bool>* multiChannel) noexcept;

    void prepareToPlay (double sampleRate, int blockSize); // control thread, processing lock held
    void releaseResources ();
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi); // audio thread
    void setPlayHead (juce::AudioPlayHead* head) noexcept { playHead = head; }

    /** An instance is loaded: one atomic load of the published node. Any thread. */
    bool isPluginLoaded () const noexcept { return node.load () != nullptr; }
    /** The loaded instance's node (null when none), kept alive by the pointer. Message thread. */
    juce::AudioProcessorGraph::Node::Ptr getNode () const;
    /** The loaded plug-in's name, empty when none. Any thread (under the host's lock). */
    juce::String getPluginName () const;
    /** The loaded instance's latency in samples, 0 without one. Any thread. */
    int getHostedLatency () const noexcept { return latencySamples.load (); }
    /** The MPE member channels announced to the hosted instrument: 15 in MPE output over one zone,
        0 in pitch-wheel or multi-channel output. Any thread. */
    int getAnnouncedMemberChannels () const noexcept;
    /** The loaded instance's editor, made when the plug-in has one; null otherwise. The caller
        owns it and must drop it before the instance goes (the close-editor notice asks for that).
        Message thread. */
    std::unique_ptr<juce::AudioProcessorEditor> createEditor ();

    /** What a load ended with: loaded, the file held no plug-in or its instance failed, the load
        was overtaken by another load or an unload. */
    enum LoadResult
    {
        loaded = 0,
        failed = 1,
        cancelled = 2
    };
    using LoadCompletion = std::function<void (int result, const juce::String& message)>;
    /** Loads the plug-in in the file the user picked, wherever it lies: the file is opened and its
        plug-in found on a worker, the instance made and prepared on the message thread, then the
        completion runs there (the message names the plug-in, or what failed). A later load or an
        unload cancels this one. Message thread. */
    void loadPluginFromFile (const juce::String& path, LoadCompletion completion);

    /** Puts an instance into the graph's node as a finished load does. False, keeping the
        instance out, when one is loaded already. Message thread. */
    bool adoptInstance (std::unique_ptr<juce::AudioPluginInstance> instance);
    /** Sets parameter number index of the hosted instance without a gesture or host notification.
        False when nothing is loaded, the index is out of range or an unload is under way. Any
        thread; never waits. */
    bool setHostedParameter (int index, float value) noexcept;
    /** An instance is there for parameter pushes (cleared first when it unloads). Any thread. */
    bool hasPushTarget () const noexcept { return pushTarget.load () != nullptr; }
    /** Waits in 1 ms steps, at most that long, until no block is inside the instance; true when
        none is. Message thread. */
    bool waitForAudioIdle (int milliseconds);
    /** Closes the instance's editors, unpublishes it, waits for the block inside it, then drops
        it; an instance that faulted, that the audio thread does not leave within 500 ms or whose
        editor is still open is kept alive instead. Message thread. */
    void releaseInstance ();
    /** Message thread. Cancels a load in flight, lets the plug-in release its resources first,
        which may throw (then the instance stays loaded), and drops the instance and a sketch's
        plug-in that could not be restored. */
    void unloadPlugin ();

    /** A "HostedPlugin" element, always: with the plug-in's description, "PluginState", the
        "filePath" it was loaded from and the user's "RecentPaths" while one is loaded, or the
        element a restore could not load (so a save keeps it). Any thread; throws what the
        plug-in's state call throws. */
    std::unique_ptr<juce::XmlElement> getStateXml () const;
    /** Unloads, then makes the plug-in the element names and gives it its state, and takes the
        element's recent paths as the host's list. A file that moved is looked for by its bundle
        name in the standard VST3 and CLAP folders, then as the file it was loaded from; only files those
        folders, the user's scan folders or a scan vouch for are opened, and one whose last load
        took the process down is refused. May throw what the plug-in throws; the host is left
        empty then. Message thread. */
    void restoreStateXml (const juce::XmlElement& element);
    /** The file the loaded plug-in came from, empty when none. Any thread (under the host's lock). */
    juce::String getFilePath () const;
    /** The plug-in files the user loaded, the latest first, without repeats. Any thread. */
    juce::StringArray getRecentPaths () const;
    static constexpr int maxRecentPaths = 10;
    /** What the last restore did, "" after one that loaded. Message thread. */
    juce::String getLastRestoreProblem () const { return lastRestoreProblem; }
    /** Makes the instance a restored description names (null when it cannot). Empty: through the
        format manager, from the file the plug-in locations allow. Tests put their own plug-ins in.
        Message thread. */
    std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::PluginDescription&)> makeInstance;
    /** The descriptions a scan found, which vouch for their files. Message thread. */
    std::function<juce::Array<juce::PluginDescription> ()> scannedDescriptions;

    /** The window's two callbacks: close the plug-in's editor windows, and the plug-in crashed
        (its name). Set and emptied on the message thread, and always called there: a notice raised
        on another thread is posted, and dropped when the host or the callback is gone by then. */
    void setWindowCallbacks (std::function<void ()> closeEditorWindows,
                             std::function<void (const juce::String&)> crashed);
    void notifyCloseEditorWindows ();                    // any thread
    void notifyPluginCrashed (const juce::String& name); // any thread

    juce::AudioPluginFormatManager& getFormatManager () noexcept { return formatManager; }

    /** The dead-man file: one line per plug-in file whose load is in flight, or was when the
        process ended. Any thread. */
    static juce::File deadManFile ();
    /** The file's last load took the process down (its line is in the dead-man file and no load
        of it runs in this process). Any thread. */
    static bool crashedAtLastLoad (const juce::String& path);
    /** Instances kept alive after they faulted or outlived their unload. Message thread. */
    int keptAliveCount () const;

    /** How deep this program's own instance sits inside another one (0: not nested); our own
        plug-in is hosted only while it is below ownnesting::maxDepth. Message thread. */
    int nestingDepth = 0;
    static const char* const nestedTooDeep;

    std::atomic<bool> prepared{false};
    std::atomic<juce::uint32> generation{0};
    juce::String pendingLoadName;
    std::atomic<bool> loading{false};
    std::atomic<juce::uint8> fullResetRequest{0}; // taken by exchange every block
    std::atomic<int> latencySamples{0};

private:
    struct Notices;
    void handleAsyncUpdate () override;
    void finishLoad (const juce::PluginDescription&, juce::uint32 loadGeneration, const LoadCompletion&,
                     const juce::String& path);
    juce::String restorePath (const juce::PluginDescription&, juce::String& error) const;
    void prepareInstance (juce::AudioPluginInstance&);
    void sizeScratch (const juce::AudioPluginInstance&);

    juce::AudioPluginFormatManager formatManager;
    juce::AudioPlayHead* playHead = nullptr;
    juce::AudioPlayHead* givenPlayHead = nullptr; // audio thread: what the instance was last given
    juce::AudioProcessorGraph graph;
    // The loaded node: owned here (under lock) and published to the audio thread as a plain
    // pointer. An unload clears the published pointer first and then waits for a block that saw
    // it to leave (blocksInside) before the node may go.
    juce::AudioProcessorGraph::Node::Ptr ownedNode;
    std::atomic<juce::AudioProcessorGraph::Node*> node{nullptr};
    std::atomic<int> blocksInside{0};
    std::atomic<bool> faulted{false};                            // the audio thread caught a throw from the instance
    std::vector<juce::AudioProcessorGraph::Node::Ptr> keptAlive; // under lock
    // What parameter pushes reach: cleared first by an unload, which then waits for pushes already
    // inside to leave before the instance goes.
    std::atomic<juce::AudioPluginInstance*> pushTarget{nullptr};
    std::atomic<int> pushesInside{0};
    const std::atomic<int>* midiOutputMode = nullptr;
    const std::atomic<bool>* multiChannelOut = nullptr;
    int announcedMembers = -1; // audio thread; -1: not yet told to this instance
    std::atomic<bool> announceAgain{true};
    juce::AudioBuffer<float> scratch; // sized off the audio thread for the loaded instance
    juce::MidiBuffer announcement;    // preallocated; swapped with the block's MIDI when used
    double rate = 44100.0;
    int block = 512;
    std::unique_ptr<juce::XmlElement> unrestored; // under lock
    juce::String loadedFile;                      // under lock
    juce::StringArray recentPaths;                // under lock
    juce::String lastRestoreProblem;
    mutable juce::CriticalSection lock;
    std::shared_ptr<Notices> notices;

    JUCE_DECLARE_NON_COPYABLE (SynthHost)
};

} // namespace quirkstave
