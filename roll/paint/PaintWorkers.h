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
    /** threads: besides the one that calls run (0 runs every task on the caller). */
    explicit PaintWorkers (int threads);
    ~PaintWorkers ();

    /** The threads that share the tasks, the caller's included. Any thread. */
    int threadCount () const noexcept { return (int) threads.size () + 1; }

    using Task = void (*) (void* context, int index);
    /** Runs task (context, i) for every i below count, each once, and waits for them all. */
    void run (int count, Task task, void* context);

    /** Worker threads for this machine: all its cores but the caller's, at most seven. */
    static int threadsForMachine () noexcept;

private:
    void work ();
    void drain (Task task, void* context, int count) noexcept;

    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake, finished;
    std::uint64_t generation = 0; // guarded by lock, as are the fields up to busy
    bool stopping = false;
    Task current = nullptr;
    void* currentContext = nullptr;
    int currentCount = 0;
    int busy = 0; // workers not yet done with this run
    std::atomic<int> next { 0 };
};

} // namespace quirkstave
