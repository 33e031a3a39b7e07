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
            holdUntil (open);
        return pool.helperCount () > 0;
    }

    /** Scans the analyzer's file again with the pool held, and waits (up to 20 s) until the new
        analysis has landed while its picture waits. False when the pool has no helpers. */
    bool rescanWithThePictureHeld (scan::SpectralAnalyzer& analyzer)
    {
        const int helpers = WorkerPool::process ().helperCount ();
        if (helpers == 0)
            return false;
        const int shown = analyzer.generation ();
        // Every helper first waits at a gate of its own, so that whatever ran before has ended
        // (the last picture's worker, still looking for more work, would take the new picture
        // itself), and the scan and behind it the holds are queued while no helper is free: a
        // scan that ends before this thread, slowed by a busy machine, has queued the holds would
        // otherwise have its picture painted. The picture then always queues behind the last hold.
        const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
        const auto waitFor = [&] (auto done)
        {
            while (! done () && std::chrono::steady_clock::now () < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
        for (int i = 0; i < helpers; ++i)
            holdUntil (queued);
        waitFor ([&] { return holding.load () == helpers; });
        analyzer.loadFile ();
        hold ();
        queued = true;
        waitFor ([&] { return analyzer.generation () != shown; });
        return true;
    }

    ~PoolGate ()
    {
        open = true;
        queued = true;
        while (running.load () > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

private:
    std::atomic<bool> queued{false};
    std::atomic<int> holding{0};

    void holdUntil (const std::atomic<bool>& gate)
    {
        ++running;
        WorkerPool::process ().submit (
            [this, &gate]
            {
                ++holding;
                while (! gate.load ())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                --holding;
                --running;
            });
    }
};

} // namespace quirkstave::test
