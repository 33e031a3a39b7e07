#include "roll/paint/PaintWorkers.h"

#include <algorithm>
#include <climits>
#include <exception>

#if defined(__linux__)
    #include <linux/futex.h>
    #include <sys/syscall.h>
    #include <unistd.h>
#else
    #include <condition_variable>
    #include <mutex>
#endif

namespace quirkstave
{

namespace
{
static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free,
               "a word the kernel can wait on");

constexpr int tagBits = 24, countBits = 20;
constexpr std::uint64_t fieldMask = (1ull << countBits) - 1;
constexpr std::uint32_t tagMask = (1u << tagBits) - 1;

std::uint64_t claimWord (std::uint32_t tag, int count, int index) noexcept
{
    return ((std::uint64_t) (tag & tagMask) << (2 * countBits)) | ((std::uint64_t) count << countBits) | (std::uint64_t) index;
}

// Sleeps while word holds value (it may also wake for no reason); wakeAll wakes every thread
// asleep on word. Each thread wakes by itself, with no lock to take in turn.
#if defined(__linux__)
void waitWhile (std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void wakeAll (std::atomic<std::uint32_t>& word) noexcept
{
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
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
#endif
} // namespace

void PaintWorkers::startThread (std::vector<std::thread>& into, PaintWorkers& workers)
{
    into.emplace_back ([&workers] { workers.work (); });
}

PaintWorkers::PaintWorkers (int count, StartThread start)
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
    // Asked once: the library reads the system's files for it, a long wait at every paint. A fresh
    // frame is worth every core for its few milliseconds; past sixteen threads the strips of a
    // 1080-row frame get too thin to pay for their hand-outs.
    static const int threads = std::clamp ((int) std::thread::hardware_concurrency () - 1, 0, maxThreadsForMachine);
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
            finished.store (tag, std::memory_order_release);
            wakeAll (finished);
        }
        claim = claims.load (std::memory_order_acquire);
    }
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
    generation.fetch_add (1, std::memory_order_acq_rel);
    wakeAll (generation);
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
        waitWhile (finished, last);
    }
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
    std::uint32_t seen = generation.load (std::memory_order_acquire);
    for (;;)
    {
        auto now = generation.load (std::memory_order_acquire);
        while (now == seen && ! stopping.load (std::memory_order_acquire))
        {
            waitWhile (generation, now);
            now = generation.load (std::memory_order_acquire);
        }
        if (stopping.load (std::memory_order_acquire))
            return;
        seen = now;
        drain (now);
    }
}

} // namespace quirkstave
