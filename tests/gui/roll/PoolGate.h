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
        analysis has landed while its picture waits. False when the pool has no helpers. */
    bool rescanWithThePictureHeld (scan::SpectralAnalyzer& analyzer)
    {
        const int shown = analyzer.generation ();
        analyzer.loadFile ();
        if (! hold ())
            return false;
        const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
        while (analyzer.generation () == shown && std::chrono::steady_clock::now () < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return true;
    }

    ~PoolGate ()
    {
        open = true;
        while (running.load () > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};

} // namespace quirkstave::test
