#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave
{

/** A few threads kept for painting. run () hands a number of tasks to them and to the calling
    thread, and returns once every task is done; a run allocates nothing. The threads are stopped
    and joined when the workers go. run: one thread at a time (the message thread); the tasks run
    on any of the threads. */
class PaintWorkers
{
public:
    /** Starts one thread running workers' loop into threads; throws as std::thread does when the
        system refuses a thread. */
    using StartThread = void (*) (std::vector<std::thread>& threads, PaintWorkers& workers);
    static void startThread (std::vector<std::thread>& threads, PaintWorkers& workers);

    /** threads: besides the one that calls run (0 runs every task on the caller). Threads the
        system refuses are done without: the workers keep those that started, perhaps none.
        Message thread. */
    explicit PaintWorkers (int threads, StartThread start = startThread);
    /** Stops and joins the threads. Message thread, not during a run. */
    ~PaintWorkers ();

    /** The threads that share the tasks, the caller's included. Any thread. */
    int threadCount () const noexcept { return (int) threads.size () + 1; }

    using Task = void (*) (void* context, int index);
    /** Runs task (context, i) for every i below count, each once, and waits for them all. A task
        must not throw. Message thread (one run at a time). */
    void run (int count, Task task, void* context);
    /** Hands the tasks to the threads and returns at once, for the caller to get on meanwhile;
        finishRun, or the next startRun or run, takes part in what is left and waits for them. What
        the tasks read must stay unchanged, and what they write unread, until then. With no
        threads (or one task) the tasks run at once, on the caller. Message thread. */
    void startRun (int count, Task task, void* context);
    /** Waits for the tasks started by startRun (taking part in them); nothing when none are. Message thread. */
    void finishRun ();

    /** Worker threads for this machine: all its cores but the caller's, at most seven. Any thread. */
    static int threadsForMachine () noexcept;

private:
    void work ();
    // Claims and runs the tasks of run generation until none is left; the claims carry the
    // generation, so a thread late from an earlier run claims nothing of a later one.
    void drain (std::uint32_t generation, Task task, void* context, int count) noexcept;

    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake, finished;
    std::uint32_t generation = 0; // guarded by lock, as are the fields up to currentCount
    bool stopping = false;
    Task current = nullptr;
    void* currentContext = nullptr;
    int currentCount = 0;
    std::atomic<std::uint64_t> claims { 0 }; // the generation above, the next task's index below
    std::atomic<int> done { 0 };             // tasks of this run finished
    // A run was started and is not yet finished (message thread). Its generation, task, context
    // and count are the fields above: only the message thread writes them, so it may read them
    // without the lock.
    bool started = false;
};

} // namespace quirkstave
