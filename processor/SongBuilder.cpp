#include "processor/SongBuilder.h"

#include <chrono>

namespace quirkstave
{

SongBuilder::SongBuilder () = default;

SongBuilder::~SongBuilder ()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        quitting = true;
        pending = nullptr;
        cancelRunning = true;
    }
    changed.notify_all ();
    // A job checks its flag between repetitions, so this returns within milliseconds.
    jobs.end ();
}

void SongBuilder::request (Job job)
{
    {
        const std::lock_guard<std::mutex> l (lock);
        if (quitting)
            return;
        pending = std::move (job);
        cancelRunning = running;
    }
    changed.notify_all ();
    if (! jobs.post ([this] { runPending (); }))
        cancel (); // nothing can run it
}

void SongBuilder::cancel ()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        pending = nullptr;
        cancelRunning = running;
    }
    changed.notify_all ();
}

bool SongBuilder::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> l (lock);
    return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return ! running && ! pending; });
}

bool SongBuilder::isBusy () const
{
    const std::lock_guard<std::mutex> l (lock);
    return running || pending != nullptr;
}

void SongBuilder::runPending ()
{
    Job job;
    {
        const std::lock_guard<std::mutex> l (lock);
        if (quitting || pending == nullptr)
            return; // a later request's job ran it already
        job = std::move (pending);
        pending = nullptr;
        running = true;
        cancelRunning = false;
    }
    job (cancelRunning);
    job = nullptr; // what the job holds goes before the idle signal
    {
        const std::lock_guard<std::mutex> l (lock);
        running = false;
    }
    changed.notify_all ();
}

} // namespace quirkstave
