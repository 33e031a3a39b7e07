#include "model/WorkerPool.h"
#include "model/ModuleThreads.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>

#if defined(__linux__)
#    include <linux/futex.h>
#    include <pthread.h>
#    include <sched.h>
#    include <sys/resource.h>
#    include <sys/syscall.h>
#    include <unistd.h>
#endif

namespace quirkstave
{

namespace
{
static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t)
                   && std::atomic<std::uint32_t>::is_always_lock_free,
               "a word the kernel can wait on");

// Sleeps while word holds value (it may also wake for no reason); wakeSome wakes up to count
// threads asleep on word.
#if defined(__linux__)
void waitWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void wakeSome (std::atomic<std::uint32_t>& word, int count) noexcept
{
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
#else
std::mutex sleepLock;
std::condition_variable sleepers;

void waitWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    std::unique_lock<std::mutex> held (sleepLock);
    sleepers.wait (held, [&] { return word.load (std::memory_order_acquire) != value; });
}

void wakeSome (std::atomic<std::uint32_t>&, int) noexcept
{
    {
        const std::lock_guard<std::mutex> held (sleepLock);
    }
    sleepers.notify_all ();
}
#endif

void wakeAll (std::atomic<std::uint32_t>& word) noexcept
{
    wakeSome (word, INT_MAX);
}

// Below the thread that starts it, so that whatever the host or the system runs at normal
// priority (an audio thread the system gave no real-time priority among it) goes first; nice
// rather than SCHED_IDLE, which a busy machine starves, and a painting waits for the task a
// starved helper holds.
constexpr int niceAbove = 10;

long lowerThisThread () noexcept
{
#if defined(__linux__)
    const auto tid = (long) syscall (SYS_gettid);
    errno = 0;
    const int now = getpriority (PRIO_PROCESS, (id_t) tid);
    if (errno == 0)
        setpriority (PRIO_PROCESS, (id_t) tid, std::min (19, now + niceAbove));
    pthread_setname_np (pthread_self (), "quirkstave pool");
    return tid;
#else
    return 0;
#endif
}

constexpr int tagBits = 24, countBits = 20;
constexpr std::uint64_t fieldMask = (1ull << countBits) - 1;
constexpr std::uint32_t tagMask = (1u << tagBits) - 1;

std::uint64_t claimWord (std::uint32_t tag, int count, int index) noexcept
{
    return ((std::uint64_t) (tag & tagMask) << (2 * countBits)) | ((std::uint64_t) count << countBits)
           | (std::uint64_t) index;
}

std::mutex processLock;
int processAllowed = WorkerPool::hostHelpers; // under processLock
WorkerPool* processPool = nullptr;            // under processLock, once made
std::atomic<bool> processHelpersEnded{false}; // the module's exit ended them: the next use starts them
} // namespace

void sleepWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    waitWhile (word, value);
}

void wakeSleepers (std::atomic<std::uint32_t>& word) noexcept
{
    wakeAll (word);
}

//==============================================================================
void WorkerPool::startThread (std::vector<std::thread>& into, WorkerPool& pool)
{
    into.emplace_back ([&pool] { pool.work (); });
}

WorkerPool::WorkerPool (int count, StartThread startOne) : start (startOne)
{
    addHelpers (count);
}

WorkerPool::~WorkerPool ()
{
    std::deque<std::function<void ()>> dropped;
    {
        const std::lock_guard<std::mutex> held (lock);
        stopping.store (true, std::memory_order_release);
        dropped.swap (jobs);
    }
    signal.fetch_add (1, std::memory_order_seq_cst);
    wakeAll (signal);
    for (auto& t : threads)
        t.join ();
}

void WorkerPool::addHelpers (int count)
{
    const std::lock_guard<std::mutex> held (lock);
    // A host may limit its threads: the work then shares out over fewer, or runs on its callers.
    try
    {
        for (int i = 0; i < count; ++i)
        {
            threads.reserve (threads.size () + 1);
            start (threads, *this);
            helpers.fetch_add (1, std::memory_order_release);
        }
    }
    catch (const std::exception&)
    {
    }
}

WorkerPool& WorkerPool::process ()
{
    static WorkerPool pool (0);
    static const bool started = []
    {
        const std::lock_guard<std::mutex> held (processLock);
        pool.addHelpers (helpersForMachine (processAllowed));
        processPool = &pool;
        modulethreads::onEnd (&WorkerPool::endProcessHelpers);
        return true;
    }();
    (void) started;
    if (processHelpersEnded.load (std::memory_order_acquire))
    {
        const std::lock_guard<std::mutex> held (processLock);
        if (processHelpersEnded.exchange (false))
            pool.addHelpers (helpersForMachine (processAllowed));
    }
    return pool;
}

void WorkerPool::endProcessHelpers ()
{
    const std::lock_guard<std::mutex> held (processLock);
    if (processPool == nullptr)
        return;
    processPool->endHelpers ();
    processHelpersEnded = true;
}

void WorkerPool::endHelpers ()
{
    std::deque<std::function<void ()>> dropped;
    std::vector<std::thread> ending;
    {
        const std::lock_guard<std::mutex> held (lock);
        stopping.store (true, std::memory_order_release);
        dropped.swap (jobs);
        ending.swap (threads);
    }
    signal.fetch_add (1, std::memory_order_seq_cst);
    wakeAll (signal);
    for (auto& t : ending)
        t.join ();
    const std::lock_guard<std::mutex> held (lock);
    helpers.store (0, std::memory_order_release);
    threadIds.clear ();
    stopping.store (false, std::memory_order_release);
}

void WorkerPool::allowHelpers (int most)
{
    const std::lock_guard<std::mutex> held (processLock);
    processAllowed = std::clamp (most, 0, standaloneHelpers);
    if (processPool != nullptr)
    {
        const int more = helpersForMachine (processAllowed) - processPool->helperCount ();
        if (more > 0)
            processPool->addHelpers (more);
        processHelpersEnded = false;
    }
}

int WorkerPool::helpersForMachine (int most) noexcept
{
    // Asked once: the library reads the system's files for it.
    static const int cores = []
    {
        int count = (int) std::thread::hardware_concurrency ();
#if defined(__linux__)
        cpu_set_t allowed;
        if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
            count = CPU_COUNT (&allowed);
#endif
        return count;
    }();
    return std::clamp (cores - 2, 0, std::max (0, most));
}

bool WorkerPool::submit (std::function<void ()> job)
{
    if (! job)
        return true;
    {
        const std::lock_guard<std::mutex> held (lock);
        if (stopping.load (std::memory_order_relaxed))
            return false;
        if (helpers.load (std::memory_order_relaxed) > 0)
        {
            jobs.push_back (std::move (job));
            job = nullptr;
        }
    }
    if (job)
    {
        try
        {
            job ();
        }
        catch (...)
        {
        }
        return true;
    }
    announce (1);
    return true;
}

std::vector<long> WorkerPool::helperThreadIds () const
{
    const std::lock_guard<std::mutex> held (lock);
    return threadIds;
}

void WorkerPool::enrol (HandOut& handOut)
{
    const std::lock_guard<std::mutex> held (lock);
    handOuts.push_back (&handOut);
}

void WorkerPool::leave (HandOut& handOut)
{
    std::unique_lock<std::mutex> held (lock);
    handOuts.erase (std::remove (handOuts.begin (), handOuts.end (), &handOut), handOuts.end ());
    // Helpers inside it are leaving: its run is over, so they find nothing more to claim.
    visitorsGone.wait (held, [&] { return handOut.visitors == 0; });
}

void WorkerPool::announce (int wanted) noexcept
{
    // Against a helper's count then look: one of the two sees the other.
    signal.fetch_add (1, std::memory_order_seq_cst);
    if (wanted > 0 && asleep.load (std::memory_order_seq_cst) > 0)
        wakeSome (signal, wanted);
}

bool WorkerPool::joinAHandOut ()
{
    HandOut* chosen = nullptr;
    {
        const std::lock_guard<std::mutex> held (lock);
        for (auto* h : handOuts)
            if (h->tasksLeft ())
            {
                chosen = h;
                ++h->visitors;
                break;
            }
    }
    if (chosen == nullptr)
        return false;
    chosen->join ();
    const std::lock_guard<std::mutex> held (lock);
    if (--chosen->visitors == 0)
        visitorsGone.notify_all ();
    return true;
}

bool WorkerPool::runAJob ()
{
    std::function<void ()> job;
    {
        const std::lock_guard<std::mutex> held (lock);
        if (jobs.empty () || stopping.load (std::memory_order_relaxed))
            return false;
        job = std::move (jobs.front ());
        jobs.pop_front ();
    }
    try
    {
        job ();
    }
    catch (...)
    {
    }
    return true;
}

void WorkerPool::work ()
{
    {
        const auto tid = lowerThisThread ();
        const std::lock_guard<std::mutex> held (lock);
        threadIds.push_back (tid);
    }
    for (;;)
    {
        const auto seen = signal.load (std::memory_order_seq_cst);
        if (stopping.load (std::memory_order_acquire))
            return;
        if (joinAHandOut () || runAJob ())
            continue;
        // Counted before the look, against announce's bump then look: work announced meanwhile is
        // seen here, or its announcer sees this helper asleep and wakes it.
        asleep.fetch_add (1, std::memory_order_seq_cst);
        if (signal.load (std::memory_order_seq_cst) == seen && ! stopping.load (std::memory_order_acquire))
            waitWhile (signal, seen);
        asleep.fetch_sub (1, std::memory_order_seq_cst);
    }
}

//==============================================================================
bool runInBackground (std::function<void ()> job)
{
    auto& pool = WorkerPool::process ();
    if (pool.helperCount () > 0)
        return pool.submit (std::move (job));
    // Outside the pool because the pool has no helper to give it, and the caller may not wait; on a
    // thread the module joins before it goes.
    return modulethreads::start (std::move (job));
}

struct JobQueue::Shared
{
    std::mutex lock;
    std::condition_variable idle;
    std::deque<std::function<void ()>> jobs; // under lock
    // running: a job runs now; scheduled: a background job runs the queue or is on its way.
    bool running = false, scheduled = false, ended = false; // under lock

    static void runJobs (Shared& s)
    {
        std::unique_lock<std::mutex> held (s.lock);
        for (;;)
        {
            if (s.ended || s.jobs.empty ())
            {
                s.scheduled = false;
                s.idle.notify_all ();
                return;
            }
            auto job = std::move (s.jobs.front ());
            s.jobs.pop_front ();
            s.running = true;
            held.unlock ();
            try
            {
                job ();
            }
            catch (...)
            {
            }
            job = nullptr; // what the job holds goes before end () returns
            held.lock ();
            s.running = false;
            s.idle.notify_all ();
        }
    }
};

JobQueue::JobQueue () : shared (std::make_shared<Shared> ()) {}

JobQueue::~JobQueue ()
{
    end ();
}

bool JobQueue::post (std::function<void ()> job)
{
    {
        const std::lock_guard<std::mutex> held (shared->lock);
        if (shared->ended)
            return false;
        shared->jobs.push_back (std::move (job));
        if (shared->scheduled)
            return true;
        shared->scheduled = true;
    }
    // Ends the turn of a background job dropped unrun (the pool stopping), so that the next post
    // starts another.
    struct Turn
    {
        explicit Turn (std::shared_ptr<Shared> s) : queue (std::move (s)) {}
        Turn (const Turn&) = delete;
        Turn& operator= (const Turn&) = delete;
        ~Turn ()
        {
            if (ran)
                return;
            const std::lock_guard<std::mutex> held (queue->lock);
            queue->scheduled = false;
            queue->idle.notify_all ();
        }
        std::shared_ptr<Shared> queue;
        bool ran = false;
    };
    auto turn = std::make_shared<Turn> (shared);
    if (runInBackground (
            [turn]
            {
                turn->ran = true;
                Shared::runJobs (*turn->queue);
            }))
        return true;
    std::deque<std::function<void ()>> dropped;
    {
        const std::lock_guard<std::mutex> held (shared->lock);
        dropped.swap (shared->jobs);
    }
    return false;
}

void JobQueue::end ()
{
    std::deque<std::function<void ()>> dropped;
    {
        std::unique_lock<std::mutex> held (shared->lock);
        shared->ended = true;
        dropped.swap (shared->jobs);
        shared->idle.wait (held, [this] { return ! shared->running; });
    }
}

//==============================================================================
HandOut::HandOut (WorkerPool& helpers) : pool (helpers)
{
    pool.enrol (*this);
}

HandOut::~HandOut ()
{
    finishRun ();
    pool.leave (*this);
}

void HandOut::drain (std::uint32_t tag) noexcept
{
    // finished must hold the tag the caller waits for, or a run past the tag's wrap never finishes.
    tag &= tagMask;
    const auto tagged = (std::uint64_t) tag << (2 * countBits);
    auto claim = claims.load (std::memory_order_acquire);
    for (;;)
    {
        const int count = (int) ((claim >> countBits) & fieldMask), index = (int) (claim & fieldMask);
        if ((claim & ~((1ull << (2 * countBits)) - 1)) != tagged || index >= count)
            return;
        if (! claims.compare_exchange_weak (claim, claim + 1, std::memory_order_acquire, std::memory_order_acquire))
            continue;
        current.load (std::memory_order_relaxed) (currentContext.load (std::memory_order_relaxed), index);
        if (done.fetch_add (1, std::memory_order_acq_rel) + 1 == count)
        {
            // Against the caller's flag then look: one of the two sees the other.
            finished.store (tag, std::memory_order_seq_cst);
            if (callerAsleep.load (std::memory_order_seq_cst))
                wakeAll (finished);
        }
        claim = claims.load (std::memory_order_acquire);
    }
}

bool HandOut::tasksLeft () const noexcept
{
    const auto claim = claims.load (std::memory_order_relaxed);
    return (claim & fieldMask) < ((claim >> countBits) & fieldMask);
}

void HandOut::join () noexcept
{
    drain ((std::uint32_t) (claims.load (std::memory_order_acquire) >> (2 * countBits)));
}

void HandOut::run (int count, Task task, void* context)
{
    startRun (count, task, context);
    finishRun ();
}

void HandOut::startRun (int count, Task task, void* context)
{
    finishRun ();
    if (count <= 0)
        return;
    const int helpers = pool.helperCount ();
    if (helpers == 0 || count == 1 || count > maxTasks)
    {
        for (int i = 0; i < count; ++i)
            task (context, i);
        return;
    }
    const std::uint32_t tag = ++runs & tagMask;
    current.store (task, std::memory_order_relaxed);
    currentContext.store (context, std::memory_order_relaxed);
    done.store (0, std::memory_order_relaxed);
    claims.store (claimWord (tag, count, 0), std::memory_order_release);
    started = true;
    startedTag = tag;
    pool.announce (std::min (count - 1, helpers));
}

void HandOut::finishRun ()
{
    if (! started)
        return;
    started = false;
    drain (startedTag);
    // Done when the tasks are, not when every helper has come: a late one finds nothing to claim.
    for (;;)
    {
        const auto last = finished.load (std::memory_order_acquire);
        if (last == startedTag)
            return;
        callerAsleep.store (true, std::memory_order_seq_cst);
        if (finished.load (std::memory_order_seq_cst) == last)
            waitWhile (finished, last);
        callerAsleep.store (false, std::memory_order_relaxed);
    }
}

void HandOut::skipRuns (std::uint32_t count) noexcept
{
    finishRun ();
    // No run's tag is ~0: the next run cannot look finished already, whatever the skip.
    finished.store (~0u, std::memory_order_relaxed);
    runs += count;
}

} // namespace quirkstave
