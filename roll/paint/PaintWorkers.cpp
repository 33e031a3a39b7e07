#include "roll/paint/PaintWorkers.h"

#include <algorithm>
#include <exception>

namespace quirkstave
{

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
    {
        const std::lock_guard<std::mutex> held (lock);
        stopping = true;
    }
    wake.notify_all ();
    for (auto& t : threads)
        t.join ();
}

int PaintWorkers::threadsForMachine () noexcept
{
    return std::clamp ((int) std::thread::hardware_concurrency () - 1, 0, 7);
}

void PaintWorkers::drain (std::uint32_t runGeneration, Task task, void* context, int count) noexcept
{
    const std::uint64_t tag = (std::uint64_t) runGeneration << 32;
    auto claim = claims.load (std::memory_order_relaxed);
    for (;;)
    {
        if ((claim & ~0xffffffffull) != tag || (int) (claim & 0xffffffffull) >= count)
            return;
        if (! claims.compare_exchange_weak (claim, claim + 1, std::memory_order_acquire, std::memory_order_relaxed))
            continue;
        task (context, (int) (claim & 0xffffffffull));
        if (done.fetch_add (1, std::memory_order_acq_rel) + 1 == count)
        {
            // Taken so that the caller cannot miss the wake between its check and its wait.
            const std::lock_guard<std::mutex> held (lock);
            finished.notify_one ();
        }
        claim = claims.load (std::memory_order_relaxed);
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
    if (threads.empty () || count == 1)
    {
        for (int i = 0; i < count; ++i)
            task (context, i);
        return;
    }
    {
        const std::lock_guard<std::mutex> held (lock);
        current = task;
        currentContext = context;
        currentCount = count;
        ++generation;
        done.store (0, std::memory_order_relaxed);
        claims.store ((std::uint64_t) generation << 32, std::memory_order_release);
    }
    wake.notify_all ();
    started = true;
}

void PaintWorkers::finishRun ()
{
    if (! started)
        return;
    started = false;
    const int count = currentCount;
    drain (generation, current, currentContext, count);
    // Done when the tasks are, not when every thread has woken: a late one finds nothing to claim.
    std::unique_lock<std::mutex> held (lock);
    finished.wait (held, [this, count] { return done.load (std::memory_order_acquire) == count; });
}

void PaintWorkers::work ()
{
    std::uint32_t seen = 0;
    for (;;)
    {
        Task task = nullptr;
        void* context = nullptr;
        int count = 0;
        {
            std::unique_lock<std::mutex> held (lock);
            wake.wait (held, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            task = current;
            context = currentContext;
            count = currentCount;
        }
        drain (seen, task, context, count);
    }
}

} // namespace quirkstave
