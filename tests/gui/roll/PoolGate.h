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
            holdOne ();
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
        // Every helper held first: the last picture's worker may still be looking for more work,
        // and it would take the new picture itself. One is then let go for the scan, which is
        // queued ahead of that helper's next hold, so its picture waits behind the hold.
        const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
        const auto waitFor = [&] (auto done)
        {
            while (! done () && std::chrono::steady_clock::now () < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
        hold ();
        waitFor ([&] { return holding.load () == helpers; });
        letGo = 1;
        waitFor ([&] { return holding.load () == helpers - 1; });
        analyzer.loadFile ();
        holdOne ();
        waitFor ([&] { return analyzer.generation () != shown; });
        return true;
    }

    ~PoolGate ()
    {
        open = true;
        while (running.load () > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

private:
    std::atomic<int> holding{0}, letGo{0};

    void holdOne ()
    {
        ++running;
        WorkerPool::process ().submit (
            [this]
            {
                ++holding;
                for (int n; ! open.load ();)
                {
                    if ((n = letGo.load ()) > 0 && letGo.compare_exchange_weak (n, n - 1))
                        break;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                --holding;
                --running;
            });
    }
};

} // namespace quirkstave::test
