#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave
{

/** A few threads kept for painting. run () hands a number of tasks to them and to the calling
    thread, and returns once every task is done; a run allocates nothing and takes no lock. The
    threads are stopped and joined when the workers go. run: one thread at a time (the message
    thread); the tasks run on any of the threads. */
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
    /** As above, with the time a thread done with a run watches for the next before it sleeps
        (the default suits the hand-outs of one frame). Message thread. */
    PaintWorkers (int threads, StartThread start, std::chrono::microseconds watchForNext);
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
    /** No hand-out follows soon (a frame is painted): the threads done with their tasks sleep at
        once instead of watching for the next; the next run wakes them. Message thread. */
    void rest () noexcept;
    /** Threads asleep now, for tests. Any thread. */
    int threadsAsleep () const noexcept { return asleep.load (std::memory_order_acquire); }

    /** Worker threads for this machine: all its cores but the caller's and one left for audio, at
        most maxThreadsForMachine. Any thread. */
    static int threadsForMachine () noexcept;
    /** The most worker threads threadsForMachine gives. Any thread. */
    static constexpr int maxThreadsForMachine = 15;

    /** Where part part of parts begins when count items are shared out in parts that shrink
        along the way, from 7/4 of the mean to 1/4 (parts gives count): the threads take the parts
        in order, and small last parts let them end together. Any thread. */
    static size_t taperedBound (size_t count, int parts, int part) noexcept;

    /** Counts runs as handed out without handing any out, for tests that take the runs' tags
        past their wrap. Message thread, not during a run. */
    void skipRuns (std::uint32_t runs) noexcept;

    /** The most tasks one run hands out to the threads; a larger count runs on the caller. */
    static constexpr int maxTasks = (1 << 20) - 1;

private:
    void work ();
    // Claims and runs the tasks of the run tagged tag until none is left; a claim carries the
    // tag and the run's count with the index, so a thread late from an earlier run claims
    // nothing of a later one, and reads the task and its context only once it holds a claim
    // (until the run's last task is done, nothing changes them).
    void drain (std::uint32_t tag) noexcept;
    // Whether the run tagged tag has tasks nobody has claimed yet. Any of the threads.
    bool tasksLeft (std::uint32_t tag) const noexcept;

    std::vector<std::thread> threads;
    // Bumped by the message thread for every run handed out, and to stop; the threads sleep
    // until it changes.
    std::atomic<std::uint32_t> generation{0};
    std::atomic<bool> stopping{false};
    // The run's task and context: written by the message thread before the run's claims,
    // read by a thread holding one of them.
    std::atomic<Task> current{nullptr};
    std::atomic<void*> currentContext{nullptr};
    // The run's tag (24 bits), count (20) and next index (20).
    std::atomic<std::uint64_t> claims{0};
    std::atomic<int> done{0}; // tasks of this run finished
    // The tag of the last run whose tasks are all done, set by the thread finishing its last; the
    // message thread sleeps on it.
    std::atomic<std::uint32_t> finished{0};
    // Threads asleep, or about to sleep, until generation changes: counted by the threads, read by
    // whoever hands a run out or wakes more threads for it.
    std::atomic<int> asleep{0};
    // The caller is asleep, or about to sleep, until finished changes: written by the message
    // thread, read by the thread that finishes a run's last task.
    std::atomic<bool> callerAsleep{false};
    // Set by the message thread when a frame's hand-outs are over, cleared by the next run; the
    // threads watching for a run stop watching when it is set.
    std::atomic<bool> resting{false};
    std::chrono::microseconds watchForNext;
    // Message thread only: a run was started and is not yet finished, and its tag.
    bool started = false;
    std::uint32_t startedTag = 0;
};

} // namespace quirkstave
