#pragma once

#include "model/WorkerPool.h"
#include "scan/SpectralAnalyzer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace quirkstave::test
{

/** Holds every helper of the process pool once `hold` ran, until `open` is set or the gate goes,
    so that a job submitted meanwhile waits: a rescan's analysis can land while its picture waits.
    Message thread. */
struct PoolGate
{
    std::atomic<bool> open{false};
    std::atomic<int> running{0};
    std::atomic<bool> queued{false};
    std::atomic<int> waitingForTheQueue{0};

    /** False (nothing held) when the pool has no helpers and runs its jobs at once. */
    bool hold ()
    {
        auto& pool = WorkerPool::process ();
        for (int i = 0; i < pool.helperCount (); ++i)
        {
            ++running;
            pool.submit (
                [this]
                {
                    while (! open.load ())
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    --running;
                });
        }
        return pool.helperCount () > 0;
    }

    /** Scans the analyzer's file again with the pool held, and waits (up to 20 s) until the new
        analysis has landed while its picture waits. False when the pool has no helpers.
        A scan can end before this thread, slowed by a busy machine, has held the helpers, and its
        picture would then be painted: so every helper first waits at a gate of its own, and only
        once the scan and behind it the holding jobs are queued do they go on. */
    bool rescanWithThePictureHeld (scan::SpectralAnalyzer& analyzer)
    {
        auto& pool = WorkerPool::process ();
        const int helpers = pool.helperCount ();
        if (helpers == 0)
            return false;
        for (int i = 0; i < helpers; ++i)
        {
            ++running;
            pool.submit (
                [this]
                {
                    ++waitingForTheQueue;
                    while (! queued.load ())
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    --running;
                });
        }
        // Once every helper waits here, whatever was queued before has run.
        const auto limit = std::chrono::steady_clock::now () + std::chrono::seconds (60);
        while (waitingForTheQueue.load () < helpers && std::chrono::steady_clock::now () < limit)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const int shown = analyzer.generation ();
        analyzer.loadFile ();
        hold ();
        queued = true;
        const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
        while (analyzer.generation () == shown && std::chrono::steady_clock::now () < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return true;
    }

    ~PoolGate ()
    {
        open = true;
        queued = true;
        while (running.load () > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};

} // namespace quirkstave::test
