#include "roll/paint/PaintWorkers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>

#if defined(__linux__)
#    include <linux/futex.h>
#    include <sched.h>
#    include <sys/syscall.h>
#    include <unistd.h>
#else
#    include <condition_variable>
#    include <mutex>
#endif

namespace quirkstave
{

namespace
{
static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t)
                   && std::atomic<std::uint32_t>::is_always_lock_free,
               "a word the kernel can wait on");

constexpr int tagBits = 24, countBits = 20;
constexpr std::uint64_t fieldMask = (1ull << countBits) - 1;
constexpr std::uint32_t tagMask = (1u << tagBits) - 1;

std::uint64_t claimWord (std::uint32_t tag, int count, int index) noexcept
{
    return ((std::uint64_t) (tag & tagMask) << (2 * countBits)) | ((std::uint64_t) count << countBits)
           | (std::uint64_t) index;
}

// Sleeps while word holds value (it may also wake for no reason); wakeAll wakes every thread
// asleep on word. Each thread wakes by itself, with no lock to take in turn.
#if defined(__linux__)
void waitWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void wakeSome (std::atomic<std::uint32_t>& word, int count) noexcept
{
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

void wakeAll (std::atomic<std::uint32_t>& word) noexcept
{
    wakeSome (word, INT_MAX);
}
#else
std::mutex sleepLock;
std::condition_variable sleepers;

void waitWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    std::unique_lock<std::mutex> held (sleepLock);
    sleepers.wait (held, [&] { return word.load (std::memory_order_acquire) != value; });
}

void wakeAll (std::atomic<std::uint32_t>&) noexcept
{
    {
        const std::lock_guard<std::mutex> held (sleepLock);
    }
    sleepers.notify_all ();
}

void wakeSome (std::atomic<std::uint32_t>& word, int) noexcept
{
    wakeAll (word);
}
#endif

// A run's threads are woken as a tree: the caller wakes a few, and each thread woken while tasks
// are left wakes a few more, so no one thread pays for every wake (under load a waker is often
// put off its core by the thread it wakes).
constexpr int wakesEach = 2;

inline void pause () noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause ();
#endif
}

// Watches word for up to spinFor while it holds value; whether it changed meanwhile. The hand-outs
// of a frame come close together: a thread that stays awake between them joins the next at once,
// and spares the one handing it out a wake.
template <typename Word>
bool spinWhile (const std::atomic<Word>& word, Word value, std::chrono::nanoseconds spinFor,
                const std::atomic<bool>* giveUp = nullptr) noexcept
{
    const auto until = std::chrono::steady_clock::now () + spinFor;
    for (;;)
    {
        for (int i = 0; i < 64; ++i)
        {
            if (word.load (std::memory_order_acquire) != value)
                return true;
            pause ();
        }
        if (std::chrono::steady_clock::now () >= until
            || (giveUp != nullptr && giveUp->load (std::memory_order_relaxed)))
            return false;
    }
}
// About what a sleep and a wake cost here: watching longer bridges few more of the message
// thread's gaps between hand-outs and takes cores from whatever else runs (under load, 300 us
// cost a tenth more processor time a frame and lost more than it won). The caller waits for the
// last tasks of a run it took part in, on the frame's path, and alone: it watches longer.
constexpr std::chrono::microseconds workerSpin{50}, callerSpin{200};
} // namespace

void PaintWorkers::startThread (std::vector<std::thread>& into, PaintWorkers& workers)
{
    into.emplace_back ([&workers] { workers.work (); });
}

PaintWorkers::PaintWorkers (int count, StartThread start) : PaintWorkers (count, start, workerSpin) {}

PaintWorkers::PaintWorkers (int count, StartThread start, std::chrono::microseconds watch) : watchForNext (watch)
{
    // A host may limit its threads: painting then shares out over fewer, or runs on the caller.
    try
    {
        threads.reserve ((size_t) std::max (0, count));
        for (int i = 0; i < count; ++i)
            start (threads, *this);
    }
    catch (const std::exception&)
    {
    }
}

PaintWorkers::~PaintWorkers ()
{
    finishRun ();
    stopping.store (true, std::memory_order_release);
    generation.fetch_add (1, std::memory_order_acq_rel);
    wakeAll (generation);
    for (auto& t : threads)
        t.join ();
}

int PaintWorkers::threadsForMachine () noexcept
{
    // Asked once: the library reads the system's files for it, a long wait at every paint. One core
    // besides the caller's is left free, so that an audio thread the system gave no real-time
    // priority still finds one while a fresh frame keeps the rest busy. Sixteen threads at most:
    // no larger machine has been measured. The cores counted are those the process may run on.
    static const int threads = []
    {
        int cores = (int) std::thread::hardware_concurrency ();
#if defined(__linux__)
        cpu_set_t allowed;
        if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
            cores = CPU_COUNT (&allowed);
#endif
        return std::clamp (cores - 2, 0, maxThreadsForMachine);
    }();
    return threads;
}

size_t PaintWorkers::taperedBound (size_t count, int parts, int part) noexcept
{
    if (parts <= 0 || part >= parts)
        return count;
    if (part <= 0)
        return 0;
    // The share of the items before part: the integral of a density falling from 7/4 to 1/4.
    const double x = (double) part / (double) parts;
    return std::min (count, (size_t) ((double) count * x * (1.75 - 0.75 * x) + 0.5));
}

void PaintWorkers::drain (std::uint32_t tag) noexcept
{
    // A thread passes the whole generation, the caller the tag: finished must hold the tag the
    // caller waits for, or a run past the tag's wrap never finishes.
    tag &= tagMask;
    const auto tagged = (std::uint64_t) (tag & tagMask) << (2 * countBits);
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

bool PaintWorkers::tasksLeft (std::uint32_t tag) const noexcept
{
    const auto claim = claims.load (std::memory_order_relaxed);
    return (std::uint32_t) (claim >> (2 * countBits)) == (tag & tagMask)
           && (claim & fieldMask) < ((claim >> countBits) & fieldMask);
}

void PaintWorkers::run (int count, Task task, void* context)
{
    startRun (count, task, context);
    finishRun ();
}

void PaintWorkers::startRun (int count, Task task, void* context)
{
    finishRun ();
    if (count <= 0)
        return;
    if (threads.empty () || count == 1 || count > maxTasks)
    {
        for (int i = 0; i < count; ++i)
            task (context, i);
        return;
    }
    const std::uint32_t tag = (generation.load (std::memory_order_relaxed) + 1) & tagMask;
    current.store (task, std::memory_order_relaxed);
    currentContext.store (context, std::memory_order_relaxed);
    done.store (0, std::memory_order_relaxed);
    claims.store (claimWord (tag, count, 0), std::memory_order_release);
    resting.store (false, std::memory_order_relaxed);
    generation.fetch_add (1, std::memory_order_seq_cst);
    if (asleep.load (std::memory_order_seq_cst) > 0)
        wakeSome (generation, wakesEach);
    started = true;
    startedTag = tag;
}

void PaintWorkers::finishRun ()
{
    if (! started)
        return;
    started = false;
    drain (startedTag);
    // Done when the tasks are, not when every thread has woken: a late one finds nothing to claim.
    for (;;)
    {
        const auto last = finished.load (std::memory_order_acquire);
        if (last == startedTag)
            return;
        if (spinWhile (finished, last, callerSpin))
            continue;
        callerAsleep.store (true, std::memory_order_seq_cst);
        if (finished.load (std::memory_order_seq_cst) == last)
            waitWhile (finished, last);
        callerAsleep.store (false, std::memory_order_relaxed);
    }
}

void PaintWorkers::rest () noexcept
{
    resting.store (true, std::memory_order_relaxed);
}

void PaintWorkers::skipRuns (std::uint32_t runs) noexcept
{
    finishRun ();
    // No run's tag is ~0: the next run cannot look finished already, whatever the skip.
    finished.store (~0u, std::memory_order_relaxed);
    generation.fetch_add (runs, std::memory_order_acq_rel);
}

void PaintWorkers::work ()
{
    // The generation before any run, not the one at this thread's start: a run handed out
    // before this thread got going is still joined.
    std::uint32_t seen = 0;
    for (;;)
    {
        auto now = generation.load (std::memory_order_acquire);
        if (now == seen && spinWhile (generation, seen, std::chrono::nanoseconds (watchForNext), &resting))
            now = generation.load (std::memory_order_acquire);
        if (now == seen)
        {
            // Counted before the look, against the caller's bump then look: a run handed out
            // meanwhile is seen here, or its caller sees this thread asleep and wakes it.
            asleep.fetch_add (1, std::memory_order_seq_cst);
            while ((now = generation.load (std::memory_order_seq_cst)) == seen
                   && ! stopping.load (std::memory_order_acquire))
                waitWhile (generation, now);
            asleep.fetch_sub (1, std::memory_order_relaxed);
        }
        if (stopping.load (std::memory_order_acquire))
            return;
        seen = now;
        if (asleep.load (std::memory_order_relaxed) > 0 && tasksLeft (now))
            wakeSome (generation, wakesEach);
        drain (now);
    }
}

} // namespace quirkstave
