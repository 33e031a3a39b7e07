#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quirkstave
{

/** The worker that song builds run on, so that flattening a large arrangement never holds up the
    interface. It runs one job at a time and keeps only the latest request: a newer one replaces a
    job that has not started and tells the running one to stop (through the flag the job reads). */
class SongBuilder : private juce::Thread
{
public:
    using Job = std::function<void (const std::atomic<bool>& cancelled)>;

    SongBuilder ();
    /** Stops the worker; a running job is told to stop and waited for. Message thread. */
    ~SongBuilder () override;

    /** Message thread: runs job on the worker after whatever runs now, which is told to stop. */
    void request (Job job);
    /** Message thread: drops the job that has not started and tells the running one to stop. */
    void cancel ();
    /** Message thread: waits until no job is pending or running; false on the time-out. */
    bool waitUntilIdle (int timeoutMs);
    /** Any thread: a job is pending or running. */
    bool isBusy () const;

private:
    void run () override;

    mutable std::mutex lock;
    std::condition_variable changed;
    Job pending;
    bool running = false, quitting = false;
    std::atomic<bool> cancelRunning{false};
};

} // namespace quirkstave
