#include "processor/SongBuilder.h"

#include <chrono>

namespace quirkstave
{

SongBuilder::SongBuilder () : juce::Thread ("Quirkstave Song Build") {}

SongBuilder::~SongBuilder ()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        quitting = true;
        pending = nullptr;
        cancelRunning = true;
    }
    changed.notify_all ();
    signalThreadShouldExit ();
    // A job checks its flag between repetitions, so this returns within milliseconds.
    stopThread (-1);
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
    if (! isThreadRunning ())
        startThread ();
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

void SongBuilder::run ()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> l (lock);
            changed.wait (l, [this] { return quitting || pending != nullptr; });
            if (quitting)
                return;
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
}

} // namespace quirkstave
