#pragma once

#include "model/WorkerPool.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quirkstave
{

/** The standard VST3 folders the scan settings menu shows. Any thread. */
juce::Array<juce::File> defaultVst3Folders ();

/** Finds the plug-ins on this machine and sorts them into MPE tiers. A quick scan only lists the
    plug-in files in the scan folders, judged by name against the guide tables; a deep scan opens
    each file in a child process (the scan program), so a plug-in that crashes or hangs takes only
    that process with it: the file is marked and the scan goes on. Scans, MPE checks and the hand-
    over of posted results are three queues of jobs on the process's helpers: the scanner has no
    thread of its own, and nothing of it runs while it is given no work. Results are cached in the
    application-data folder and read back (size-capped, nesting-checked) by loadResults. */
class PluginScanner
{
public:
    struct AsyncCallbackState
    {
        std::mutex mutex;
        PluginScanner* scanner = nullptr; // null once the scanner has shut down
        std::vector<juce::String> posted; // waiting for the hand-over
    };

    PluginScanner ();
    ~PluginScanner ();

    /** Stops a scan in flight (its child process is killed), waits for the jobs running, then
        detaches the callback state. Message thread; once. */
    void shutdown ();
    bool isShutDown () const noexcept { return stopFlag.load (); }

    std::shared_ptr<AsyncCallbackState> getAsyncCallbackState () const { return state; }

    /** Any thread. False when the state no longer has a scanner. */
    static bool postResult (const std::shared_ptr<AsyncCallbackState>& state, const juce::String& result);

    /** The results handed over so far. */
    juce::StringArray getResults () const;

    enum Tier
    {
        mpeCompatible = 0,
        basicMidiOnly = 1,
        effect = 2,
        unknown = 3
    };

    /** One plug-in the scanner knows. */
    struct PluginEntry
    {
        juce::String name, note;
        juce::String file, format; // the plug-in file and "VST3" or "CLAP"
        int tier = unknown;
        bool isAU = false;                   // never here: Audio Units are a macOS format
        bool failedScan = false;             // its probe crashed or did not answer
        juce::PluginDescription description; // complete after a deep scan
    };

    /** What the guide tables know of a plug-in: its tier and the setup steps (comma-separated). */
    struct GuideEntry
    {
        int tier = unknown;
        juce::String setup;
    };
    /** The built-in table, by lower-case name. Any thread. */
    static const std::map<juce::String, GuideEntry>& builtInGuides ();
    /** The remote table ("synth_guides_remote.json"), by lower-case name. Any thread. */
    std::map<juce::String, GuideEntry> getRemoteGuides () const;
    /** Reads the remote table from the file; a file over 1 MB, nested too deep or not an object of
        objects leaves the table as it is. Any thread. */
    bool loadRemoteGuides (const juce::File& file);
    /** The guide for a name: remote first, then built in; empty setup when neither knows it. */
    GuideEntry guideFor (const juce::String& name) const;

    /** Any thread (under the list's lock). */
    bool hasEntries () const;
    std::vector<PluginEntry> getEntries () const;
    /** Replaces the list and tells the list-changed function. Any thread; the function runs on
        the calling thread, after the lock is released. */
    void setEntries (std::vector<PluginEntry> entries);
    /** Reads the cached scan (the deep scan's, else the quick scan's) into the list; true when it
        brought entries. A damaged or oversized cache loads nothing. Any thread. */
    bool loadResults ();
    /** Called after every change of the list (empty: nobody). Any thread. */
    void setOnListChanged (std::function<void ()> function);
    /** The lock of the list, the guide tables and the tier overrides. */
    std::mutex& getMutex () noexcept { return listMutex; }

    /** The user's column per lower-case plug-in name (0 MPE compatible, 1 basic MIDI only). Caller
        holds getMutex. */
    std::map<juce::String, int> tierOverrides;
    /** Gives the scanned instruments the user's columns, and the guide table's tier back to those
        without one. Caller holds getMutex; the list-changed function is not called. */
    void applyColumnOverrides ();

    /** Starts a scan of the folders in the background; false while one runs or after shutdown.
        Any thread. */
    bool startQuickScan (const juce::Array<juce::File>& folders);
    bool startDeepScan (const juce::Array<juce::File>& folders);
    bool isScanning () const noexcept { return scanning.load (); }
    /** Files probed and files to probe in the scan that runs (or ran last). Any thread. */
    int getFilesDone () const noexcept { return filesDone.load (); }
    int getFilesTotal () const noexcept { return filesTotal.load (); }
    /** The VST3 folders, the CLAP folders and the extra folders, without repeats. Any thread. */
    static juce::Array<juce::File> scanFolders (const juce::Array<juce::File>& extra);
    /** The plug-in files in the folders and one folder level below them. Any thread. */
    static juce::Array<juce::File> findPluginFiles (const juce::Array<juce::File>& folders);

    /** The scan program and how long one probe may take. Set before a scan starts. */
    void setScanProgram (const juce::File& program) { scanProgram = program; }
    void setProbeTimeoutMs (int milliseconds) { probeTimeoutMs = milliseconds; }
    /** The scan program shipped beside this executable or module. Any thread. */
    static juce::File findScanProgram ();

    static juce::File quickCacheFile ();
    static juce::File resultsCacheFile ();
    static juce::File effectsCacheFile ();
    /** The sentinel a probe of the file leaves while it runs. */
    static juce::File sentinelFor (const juce::String& pluginFile);

    /** The MPE check's verdict: the channel-2 note followed its own bend and the channel-3 note did
        not (tier 0), both moved (1, one channel only), or the check could not run. */
    struct MpeCheck
    {
        bool ran = false;
        int tier = unknown;
        juce::String message;
    };
    /** Makes a second, hidden instance of the plug-in on the message thread, then plays two notes on
        two member channels in the background and bends only one; done gets the verdict on the
        message thread, and the entry of that plug-in takes the tier. Message thread. */
    void runMpeCheck (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& plugin,
                      std::function<void (const MpeCheck&)> done);
    /** The check itself, on a prepared instance the caller owns. Any thread but the audio thread. */
    static MpeCheck checkMpe (juce::AudioPluginInstance& instance, double sampleRate);

private:
    enum class ScanKind
    {
        quick,
        deep
    };
    bool startScan (ScanKind, const juce::Array<juce::File>& folders);
    void runScan (ScanKind, const juce::Array<juce::File>& folders);
    std::vector<PluginEntry> probe (const juce::File& file, const juce::File& program);
    PluginEntry judged (PluginEntry entry) const;
    void finishScan (std::vector<PluginEntry> entries, bool deep);

    std::atomic<bool> stopFlag{false}; // raised once, under stopMutex
    std::mutex stopMutex;
    std::atomic<juce::ChildProcess*> runningProbe{nullptr};
    std::mutex probeMutex; // guards the running child process against the kill in shutdown
    std::atomic<bool> scanning{false};
    std::atomic<int> filesDone{0}, filesTotal{0};
    juce::File scanProgram;
    int probeTimeoutMs = 20000;
    std::shared_ptr<AsyncCallbackState> state = std::make_shared<AsyncCallbackState> ();
    mutable std::mutex resultsMutex;
    juce::StringArray results;
    mutable std::mutex listMutex;
    std::vector<PluginEntry> entryList;              // under listMutex
    std::function<void ()> onListChanged;            // under listMutex
    std::map<juce::String, GuideEntry> remoteGuides; // under listMutex
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    // Last: ended by shutdown before what their jobs use goes.
    JobQueue scans, checks, deliveries;

    JUCE_DECLARE_NON_COPYABLE (PluginScanner)
};

} // namespace quirkstave
