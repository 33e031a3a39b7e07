#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave
{

// Stand-in: scanning waits for the plug-in scanner; the two workers only wait for the stop flag.
/** The plug-in scanner's threads and its result hand-over. Two workers run until the stop flag
    is raised; the third waits on the callback state's condition and takes the results posted to
    it. Callbacks hold the state, not the scanner, so a result that arrives after shutdown finds
    the state's scanner pointer cleared and is dropped. */
class PluginScanner
{
public:
    struct AsyncCallbackState
    {
        std::mutex mutex;
        std::condition_variable wake;
        PluginScanner* scanner = nullptr; // null once the scanner has shut down
        std::vector<juce::String> posted; // waiting for the third worker
    };

    PluginScanner ();
    ~PluginScanner ();

    /** Stops and joins the workers, then detaches the callback state. Message thread; once. */
    void shutdown ();
    bool isShutDown () const noexcept { return stopFlag.load (); }

    std::shared_ptr<AsyncCallbackState> getAsyncCallbackState () const { return state; }

    /** Any thread. False when the state no longer has a scanner. */
    static bool postResult (const std::shared_ptr<AsyncCallbackState>& state, const juce::String& result);

    /** The results the third worker has taken so far. */
    juce::StringArray getResults () const;

    /** One plug-in the scanner knows. */
    struct PluginEntry
    {
        juce::String name, note;
    };
    /** Any thread (under the list's lock). */
    bool hasEntries () const;
    std::vector<PluginEntry> getEntries () const;
    /** Replaces the list and tells the list-changed function. Any thread; the function runs on
        the calling thread, after the lock is released. */
    void setEntries (std::vector<PluginEntry> entries);
    /** Stand-in: loading the cached scan waits for the plug-in scanner. No scan is written, so
        there is nothing to load: false, and the list stays as it is. Any thread (it changes the
        list only through setEntries). */
    bool loadResults () { return false; }
    /** Called after every change of the list (empty: nobody). Any thread. */
    void setOnListChanged (std::function<void ()> function);

private:
    // The two workers sleep here until shutdown: nothing wakes them before.
    void waitForStop ();
    void deliverResults ();

    std::atomic<bool> stopFlag{false}; // raised once, under stopMutex
    std::mutex stopMutex;
    std::condition_variable stopped;
    std::shared_ptr<AsyncCallbackState> state = std::make_shared<AsyncCallbackState> ();
    mutable std::mutex resultsMutex;
    juce::StringArray results;
    mutable std::mutex listMutex;
    std::vector<PluginEntry> entryList;   // under listMutex
    std::function<void ()> onListChanged; // under listMutex
    std::thread firstWorker, secondWorker, callbackWorker;

    JUCE_DECLARE_NON_COPYABLE (PluginScanner)
};

} // namespace quirkstave
