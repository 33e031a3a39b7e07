#pragma once

#include "services/online/HttpFetch.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quirkstave
{

/** Threads of the online tasks: each task on a thread of its own, none started once stopping,
    all joined, in start order, by stopAndJoinTasks. A thread that cannot be made drops its task.
    Outside the pool: a task waits on the network for as long as its request may take, and the
    tasks run side by side; on the pool's few helpers a slow server would hold up every other
    job. The owners of task threads derive from it. Any thread. */
class BackgroundTasks
{
public:
    BackgroundTasks () = default;
    ~BackgroundTasks () { stopAndJoinTasks (); }
    BackgroundTasks (const BackgroundTasks&) = delete;
    BackgroundTasks& operator= (const BackgroundTasks&) = delete;

    /** False (the task dropped) when stopping or no thread could be made. A task whose thread
        starts after stopping was set does not run. Any thread. */
    bool startTaskThread (std::function<void ()> task)
    {
        const std::lock_guard<std::mutex> lock (tasksMutex);
        if (stopping.load ())
            return false;
        try
        {
            taskThreads.emplace_back (
                [this, job = std::move (task)]
                {
                    if (! stopping.load ())
                        job ();
                });
            return true;
        }
        catch (const std::system_error&)
        {
            return false;
        }
    }

    /** Sets stopping, cancels the running requests and joins every thread in start order. Any
        thread but a task's own. */
    void stopAndJoinTasks ()
    {
        stopping = true;
        cancelHttpRequests (stopping);
        std::vector<std::thread> running;
        {
            const std::lock_guard<std::mutex> lock (tasksMutex);
            running.swap (taskThreads);
        }
        for (auto& t : running)
            if (t.joinable ())
                t.join ();
    }

    /** Set at exit; running requests poll it between reads and are cancelled mid-read. */
    std::atomic<bool> stopping{false};
    /** Guards taskThreads; held only while the list changes or is moved out. */
    std::mutex tasksMutex;
    /** Every task thread, in start order; the list only grows until the join. */
    std::vector<std::thread> taskThreads;
};

} // namespace quirkstave
