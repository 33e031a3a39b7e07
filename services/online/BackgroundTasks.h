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
    all joined, in start order, by stopAndJoin. A thread that cannot be made drops its task.
    Outside the pool: a task waits on the network for as long as its request may take, and the
    tasks run side by side; on the pool's few helpers a slow server would hold up every other
    job. Any thread. */
class BackgroundTasks
{
public:
    ~BackgroundTasks () { stopAndJoin (); }

    /** False (the task dropped) when stopping or no thread could be made. A task whose thread
        starts after stopping was set does not run. */
    bool start (std::function<void ()> task)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (stopping.load ())
            return false;
        try
        {
            threads.emplace_back (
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

    void stopAndJoin ()
    {
        stopping = true;
        cancelHttpRequests (stopping);
        std::vector<std::thread> running;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            running.swap (threads);
        }
        for (auto& t : running)
            if (t.joinable ())
                t.join ();
    }

    /** Set at exit; running requests poll it between reads and are cancelled mid-read. */
    std::atomic<bool> stopping{false};

private:
    std::mutex mutex;
    std::vector<std::thread> threads;
};

} // namespace quirkstave
