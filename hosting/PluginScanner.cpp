#include "hosting/PluginScanner.h"

namespace quirkstave
{

PluginScanner::PluginScanner ()
{
    state->scanner = this;
    try
    {
        firstWorker = std::thread ([this] { waitForStop (); });
        secondWorker = std::thread ([this] { waitForStop (); });
        callbackWorker = std::thread ([this] { deliverResults (); });
    }
    catch (...)
    {
        // A thread that could not start: the started ones must be joined before unwinding.
        shutdown ();
        throw;
    }
}

PluginScanner::~PluginScanner ()
{
    if (! stopFlag.load ())
        shutdown ();
}

void PluginScanner::shutdown ()
{
    {
        // Under the stop's mutex, so a worker cannot miss the wake-up between its look at the
        // flag and its wait.
        const std::lock_guard<std::mutex> lock (stopMutex);
        if (stopFlag.exchange (true))
            return;
        stopped.notify_all ();
    }

    for (auto* worker : {&firstWorker, &secondWorker})
        if (worker->joinable ())
            worker->join ();

    {
        // Under the state's mutex, so the waiting worker cannot miss the wake-up between its
        // look at the flag and its wait.
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->wake.notify_all ();
    }
    if (callbackWorker.joinable ())
        callbackWorker.join ();

    const std::lock_guard<std::mutex> lock (state->mutex);
    state->scanner = nullptr;
    state->posted.clear ();
}

bool PluginScanner::postResult (const std::shared_ptr<AsyncCallbackState>& target, const juce::String& result)
{
    if (target == nullptr)
        return false;
    const std::lock_guard<std::mutex> lock (target->mutex);
    if (target->scanner == nullptr || target->scanner->stopFlag.load ())
        return false;
    target->posted.push_back (result);
    target->wake.notify_all ();
    return true;
}

juce::StringArray PluginScanner::getResults () const
{
    const std::lock_guard<std::mutex> lock (resultsMutex);
    return results;
}

bool PluginScanner::hasEntries () const
{
    const std::lock_guard<std::mutex> lock (listMutex);
    return ! entryList.empty ();
}

std::vector<PluginScanner::PluginEntry> PluginScanner::getEntries () const
{
    const std::lock_guard<std::mutex> lock (listMutex);
    return entryList;
}

void PluginScanner::setEntries (std::vector<PluginEntry> entries)
{
    std::function<void ()> notify;
    {
        const std::lock_guard<std::mutex> lock (listMutex);
        entryList = std::move (entries);
        notify = onListChanged;
    }
    if (notify)
        notify ();
}

void PluginScanner::setOnListChanged (std::function<void ()> function)
{
    const std::lock_guard<std::mutex> lock (listMutex);
    onListChanged = std::move (function);
}

void PluginScanner::waitForStop ()
{
    std::unique_lock<std::mutex> lock (stopMutex);
    stopped.wait (lock, [this] { return stopFlag.load (); });
}

void PluginScanner::deliverResults ()
{
    std::unique_lock<std::mutex> lock (state->mutex);
    for (;;)
    {
        state->wake.wait (lock, [this] { return stopFlag.load () || ! state->posted.empty (); });
        if (stopFlag.load ())
            return;

        auto taken = std::move (state->posted);
        state->posted.clear ();
        lock.unlock ();
        {
            const std::lock_guard<std::mutex> resultsLock (resultsMutex);
            for (auto& r : taken)
                results.add (r);
        }
        lock.lock ();
    }
}

} // namespace quirkstave
