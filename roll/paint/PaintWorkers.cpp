#include "roll/paint/PaintWorkers.h"

#include <algorithm>

namespace quirkstave
{

PaintWorkers::PaintWorkers (int count)
{
    threads.reserve ((size_t) std::max (0, count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([this] { work (); });
}

PaintWorkers::~PaintWorkers ()
{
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

void PaintWorkers::drain (Task task, void* context, int count) noexcept
{
    for (int i = next.fetch_add (1, std::memory_order_relaxed); i < count; i = next.fetch_add (1, std::memory_order_relaxed))
        task (context, i);
}

void PaintWorkers::run (int count, Task task, void* context)
{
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
        busy = (int) threads.size ();
        next.store (0, std::memory_order_relaxed);
        ++generation;
    }
    wake.notify_all ();
    drain (task, context, count);
    std::unique_lock<std::mutex> held (lock);
    finished.wait (held, [this] { return busy == 0; });
}

void PaintWorkers::work ()
{
    std::uint64_t seen = 0;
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
        drain (task, context, count);
        {
            const std::lock_guard<std::mutex> held (lock);
            if (--busy == 0)
                finished.notify_one ();
        }
    }
}

} // namespace quirkstave
