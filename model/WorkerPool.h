#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave
{

class HandOut;

/** Sleeps while word holds value (it may also wake for no reason; look again), and wakes every
    thread asleep on word: the waits the pool and its hand-outs are built on, for their tasks that
    must wait for one another. The waker changes word first. Any thread. */
void sleepWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept;
void wakeSleepers (std::atomic<std::uint32_t>& word) noexcept;

/** The process's helper threads, shared by every editor, every painting and every job that must
    not hold up the message thread: a few threads at lowered priority (nice 10 above the thread
    that starts them) that sleep until they are given work and never spin.

    Other code gives them work in one of two ways:
    - submit (job): a job that would take the message thread long (over about 100 ms: a file read
      or written, a render, an analysis) runs once on a helper, jobs in the order submitted. The
      job must not throw and must not wait for the message thread. It reports back by itself
      (juce::MessageManager::callAsync with a weak reference to whoever waits, or an atomic it
      shares) and stops early when a cancel flag it shares with its owner says so; jobs still
      queued when the pool goes are dropped unrun, so a job owns what it needs (shared_ptr).
    - a HandOut (below): a run of small tasks shared out among the helpers and the calling thread,
      which takes part and never waits for a helper to be free (the roll's paint strips).
    Hand-outs come first: a helper done with a task looks for a hand-out's task before a job.

    process () is the pool every component uses: at most hostHelpers threads inside a host, up to
    standaloneHelpers in the standalone application (see allowHelpers). Tests and benchmarks may
    make pools of their own. */
class WorkerPool
{
public:
    /** Starts one thread running pool's loop into threads; throws as std::thread does when the
        system refuses a thread. */
    using StartThread = void (*) (std::vector<std::thread>& threads, WorkerPool& pool);
    static void startThread (std::vector<std::thread>& threads, WorkerPool& pool);

    /** helpers: threads to start (threads the system refuses are done without: perhaps none, and
        then every hand-out runs on its caller and every job on the thread that submits it). Any
        thread. */
    explicit WorkerPool (int helpers, StartThread start = startThread);
    /** Stops and joins the helpers once their current jobs end; queued jobs are dropped. No
        hand-out may outlive its pool. Any thread but a helper's. */
    ~WorkerPool ();

    /** The process's own pool, made on first use with helpersForMachine (the allowed helpers).
        Any thread. */
    static WorkerPool& process ();
    static constexpr int hostHelpers = 2, standaloneHelpers = 4;
    /** Lets the process pool have up to most helpers (at most standaloneHelpers): the standalone
        application calls it at start. A pool already made grows to it. Message thread. */
    static void allowHelpers (int most);
    /** Helpers for this machine: all its cores (those the process may run on) but one for the
        thread handing work out and one for audio, at most most. Any thread. */
    static int helpersForMachine (int most) noexcept;
    /** Stops and joins the process pool's helpers, dropping its queued jobs, as a host unloading
        the module needs (see model/ModuleThreads.h); the next process () starts them again. Any
        thread but a helper's; no hand-out may be running. */
    static void endProcessHelpers ();

    /** The helpers running. Any thread. */
    int helperCount () const noexcept { return helpers.load (std::memory_order_acquire); }
    /** Runs job on a helper, after the jobs submitted before it; with no helper it runs here and
        now. False (and nothing run) once the pool is stopping. Any thread. */
    bool submit (std::function<void ()> job);

    /** Helpers asleep now, waiting for work. Any thread (for tests). */
    int helpersAsleep () const noexcept { return asleep.load (std::memory_order_acquire); }
    /** The system's ids of the helpers (Linux thread ids), for tests that look at them from outside. Any thread. */
    std::vector<long> helperThreadIds () const;

private:
    friend class HandOut;

    /** Sleeps while word holds value (it may also wake for no reason; look again), and wakes every
        thread asleep on word: the waits the pool and its hand-outs are built on, for their tasks that
        must wait for one another. The waker changes word first. Any thread. */
    void sleepWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept;
    void wakeSleepers (std::atomic<std::uint32_t>& word) noexcept;
    void enrol (HandOut& handOut);
    void leave (HandOut& handOut);
    // Tells up to wanted sleeping helpers that there is work. Any thread.
    void announce (int wanted) noexcept;
    void addHelpers (int count);
    /** Stops and joins the helpers, drops the queued jobs, and takes work again (on its callers
        until addHelpers). */
    void endHelpers ();
    void work ();
    bool joinAHandOut ();
    bool runAJob ();

    StartThread start;
    std::vector<std::thread> threads; // grown by addHelpers, joined by the destructor
    std::atomic<int> helpers{0};
    mutable std::mutex lock;
    std::condition_variable visitorsGone;
    std::vector<HandOut*> handOuts;          // under lock
    std::deque<std::function<void ()>> jobs; // under lock
    std::vector<long> threadIds;             // under lock
    // Bumped for every piece of work announced and to stop; the helpers sleep until it changes.
    std::atomic<std::uint32_t> signal{0};
    std::atomic<int> asleep{0};
    std::atomic<bool> stopping{false};
};

/** A run of tasks shared out among a pool's helpers and the thread that hands them out: run ()
    returns once every task is done, the caller taking part, so a run ends even while every helper
    is busy elsewhere. A run allocates nothing and takes no lock on the calling thread. Runs of one
    hand-out follow each other from one thread at a time; different hand-outs may run at once. */
class HandOut
{
public:
    /** Enrols with helpers, a pool that must outlive it. The thread that will run it. */
    explicit HandOut (WorkerPool& helpers);
    /** Waits for a started run, then leaves the pool. The thread that runs it. */
    ~HandOut ();

    /** The threads that may share a run, the caller's included. Any thread. */
    int threadCount () const noexcept { return pool.helperCount () + 1; }

    using Task = void (*) (void* context, int index);
    /** Runs task (context, i) for every i below count, each once, and waits for them all. A task
        must not throw. One thread at a time. */
    void run (int count, Task task, void* context);
    /** Hands the tasks out and returns at once, for the caller to get on meanwhile; finishRun, or
        the next startRun or run, takes part in what is left and waits for them. What the tasks read
        must stay unchanged, and what they write unread, until then. With no helpers (or one task)
        the tasks run at once, on the caller. One thread at a time. */
    void startRun (int count, Task task, void* context);
    /** Waits for the tasks started by startRun (taking part in them); nothing when none are. */
    void finishRun ();

    /** run for a callable of the caller's: body (i) for every i below count. One thread at a time. */
    template <typename Body>
    void runEach (int count, Body& body)
    {
        run (
            count, [] (void* context, int index) { (*static_cast<Body*> (context)) (index); },
            const_cast<void*> (static_cast<const void*> (&body)));
    }

    /** Counts runs as handed out without handing any out, for tests that take the runs' tags past
        their wrap. Not during a run. */
    void skipRuns (std::uint32_t runs) noexcept;

    /** The most tasks one run hands out to the helpers; a larger count runs on the caller. */
    static constexpr int maxTasks = (1 << 20) - 1;

private:
    friend class WorkerPool;
    // Claims and runs the tasks of the run tagged tag until none is left; a claim carries the tag
    // and the run's count with the index, so a helper late from an earlier run claims nothing of a
    // later one, and reads the task and its context only once it holds a claim (until the run's
    // last task is done, nothing changes them). Any thread.
    void drain (std::uint32_t tag) noexcept;
    // Whether the current run has tasks nobody has claimed yet, and joining it. A helper.
    bool tasksLeft () const noexcept;
    void join () noexcept;

    WorkerPool& pool;
    std::uint32_t runs = 0; // the runs handed out (their tags), by the running thread
    std::atomic<Task> current{nullptr};
    std::atomic<void*> currentContext{nullptr};
    // The run's tag (24 bits), count (20) and next index (20).
    std::atomic<std::uint64_t> claims{0};
    std::atomic<int> done{0}; // tasks of this run finished
    // The tag of the last run whose tasks are all done, set by the thread finishing its last; the
    // caller sleeps on it.
    std::atomic<std::uint32_t> finished{0};
    // The caller is asleep, or about to sleep, until finished changes: written by the caller,
    // read by the thread that finishes a run's last task.
    std::atomic<bool> callerAsleep{false};
    int visitors = 0; // helpers inside join, under the pool's lock
    // The running thread only: a run was started and is not yet finished, and its tag.
    bool started = false;
    std::uint32_t startedTag = 0;
};

/** Runs job on the process pool's helpers, for work its caller must not wait for (the message
    thread's); while the pool has none (a machine of two cores, a host that refused them) on a
    thread of its own that ends with the job. False (the job dropped) when neither can take it.
    Any thread. */
bool runInBackground (std::function<void ()> job);

/** The jobs of one owner, run in the background (runInBackground) one at a time and in the order
    posted. end () drops those not started and waits for the one running, after which none runs:
    for jobs that use their owner, which ends the queue before it goes. Any thread. */
class JobQueue
{
public:
    JobQueue ();
    /** Ends the queue. */
    ~JobQueue ();
    JobQueue (const JobQueue&) = delete;
    JobQueue& operator= (const JobQueue&) = delete;

    /** Queues job, which must not wait for the message thread; false (dropped) once the queue
        has ended or when nothing can run it. */
    bool post (std::function<void ()> job);
    /** Drops the jobs not started and waits for the running one; later posts are refused. Not
        from one of its jobs. */
    void end ();

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
};

/** Runs body (i) for every i below count on the process pool's helpers and the calling thread,
    which takes part, and returns once all are done; with fewer than two it runs them here without
    the pool. body must not throw. Any thread but one that may not wait. */
template <typename Body>
void shareOut (int count, Body&& body)
{
    if (count < 2)
    {
        for (int i = 0; i < count; ++i)
            body (i);
        return;
    }
    HandOut handOut (WorkerPool::process ());
    handOut.runEach (count, body);
}

} // namespace quirkstave
