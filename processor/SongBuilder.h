#pragma once

#include "model/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quirkstave
{

/** Where song builds run, so that flattening a large arrangement never holds up the interface:
    in the background on the process's helpers, one job at a time, keeping only the latest
    request: a newer one replaces a job that has not started and tells the running one to stop
    (through the flag the job reads). */
class SongBuilder
{
public:
    using Job = std::function<void (const std::atomic<bool>& cancelled)>;

    SongBuilder ();
    /** Drops the waiting job; a running one is told to stop and waited for. Message thread. */
    ~SongBuilder ();

    /** Message thread: runs job after whatever runs now, which is told to stop. */
    void request (Job job);
    /** Message thread: drops the job that has not started and tells the running one to stop. */
    void cancel ();
    /** Message thread: waits until no job is pending or running; false on the time-out. */
    bool waitUntilIdle (int timeoutMs);
    /** Any thread: a job is pending or running. */
    bool isBusy () const;

private:
    // Runs the latest request, if one waits. In the background.
    void runPending ();

    mutable std::mutex lock;
    std::condition_variable changed;
    Job pending;
    bool running = false, quitting = false;
    std::atomic<bool> cancelRunning{false};
    JobQueue jobs;
};

} // namespace quirkstave
