#include "roll/paint/PaintWorkers.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
struct Tally
{
    std::vector<std::atomic<int>> runs;
    explicit Tally (int count) : runs ((size_t) count) {}
};

void countRun (void* context, int index)
{
    auto& tally = *static_cast<Tally*> (context);
    tally.runs[(size_t) index].fetch_add (1);
    // A little work, so the tasks spread over the threads.
    volatile double x = 0.0;
    for (int k = 0; k < 2000; ++k)
        x = x + (double) k * 0.5;
}
} // namespace

TEST (PaintWorkers, EveryTaskRunsOnceInEveryRunWhateverTheThreadsAndTasks)
{
    struct Case
    {
        int threads, tasks;
    };
    for (const auto c : {Case{0, 5}, Case{1, 1}, Case{3, 2}, Case{3, 48}, Case{7, 301}})
    {
        PaintWorkers workers (c.threads);
        EXPECT_EQ (workers.threadCount (), c.threads + 1);
        Tally tally (c.tasks);
        for (int round = 0; round < 40; ++round)
            workers.run (c.tasks, countRun, &tally);
        for (int i = 0; i < c.tasks; ++i)
            ASSERT_EQ (tally.runs[(size_t) i].load (), 40) << c.threads << " threads, task " << i << " of " << c.tasks;
    }
}

TEST (PaintWorkers, MoreTasksThanOneRunHandsOutAllRunOnce)
{
    PaintWorkers workers (3);
    const int count = PaintWorkers::maxTasks + 3;
    std::vector<std::atomic<unsigned char>> runs ((size_t) count);
    workers.run (
        count,
        [] (void* context, int index)
        { (*static_cast<std::vector<std::atomic<unsigned char>>*> (context))[(size_t) index]++; },
        &runs);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (runs[(size_t) i].load (), 1) << "task " << i;
    // The threads still take part in the next run.
    Tally tally (40);
    workers.run (40, countRun, &tally);
    for (auto& r : tally.runs)
        ASSERT_EQ (r.load (), 1);
}

TEST (PaintWorkers, ARunAllocatesNothingOnTheCallingThread)
{
    PaintWorkers workers (3);
    Tally tally (64);
    workers.run (64, countRun, &tally);
    test::AllocationScope scope;
    for (int round = 0; round < 20; ++round)
        workers.run (64, countRun, &tally);
    EXPECT_EQ (scope.count (), 0u);
}

TEST (PaintWorkers, GoingAwayRightAfterARunJoinsItsThreads)
{
    // Workers that have just been woken must still be stopped and joined, many times over.
    for (int k = 0; k < 50; ++k)
    {
        Tally tally (9);
        {
            PaintWorkers workers (4);
            workers.run (9, countRun, &tally);
        }
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 1);
    }
}

namespace
{
int startsAllowed = 0;
void startSomeThenRefuse (std::vector<std::thread>& threads, PaintWorkers& workers)
{
    if (startsAllowed-- <= 0)
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    PaintWorkers::startThread (threads, workers);
}
} // namespace

TEST (PaintWorkers, ThreadsTheSystemRefusesAreDoneWithout)
{
    for (const int allowed : {0, 2})
    {
        startsAllowed = allowed;
        PaintWorkers workers (5, startSomeThenRefuse);
        EXPECT_EQ (workers.threadCount (), allowed + 1);
        Tally tally (30);
        for (int round = 0; round < 10; ++round)
            workers.run (30, countRun, &tally);
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 10) << allowed << " threads started";
    }
}

TEST (PaintWorkers, AThreadLateFromOneRunTouchesNoTaskOfTheNext)
{
    // Each run's tally lives only for that run: a late thread running a finished run's task would
    // count into the next run's tally (or a dead one).
    PaintWorkers workers (7);
    for (int round = 0; round < 2000; ++round)
    {
        Tally tally (3 + round % 5);
        workers.run ((int) tally.runs.size (),
                     [] (void* context, int index)
                     { static_cast<Tally*> (context)->runs[(size_t) index].fetch_add (1); },
                     &tally);
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 1) << "round " << round;
    }
}

TEST (PaintWorkers, TasksStartedRunOnceWhileTheCallerGetsOnAndAreDoneByTheNextRun)
{
    // Started tasks run while the caller does its own work; the next run, start or finish waits
    // for them (and sees what they wrote), and going away right after a start is safe.
    struct Case
    {
        int threads, tasks;
        int ending; // 0 finish, 1 a run, 2 another start then finish, 3 going away
    };
    for (const auto c : {Case{0, 6, 0}, Case{3, 1, 1}, Case{3, 24, 0}, Case{3, 24, 1}, Case{7, 50, 2}, Case{2, 9, 3}})
    {
        auto workers = std::make_unique<PaintWorkers> (c.threads);
        Tally started (c.tasks), after (5);
        std::vector<int> written ((size_t) c.tasks, 0);
        struct Job
        {
            Tally* tally;
            std::vector<int>* written;
        } job{&started, &written};
        for (int round = 1; round <= 20; ++round)
        {
            workers->startRun (
                c.tasks,
                [] (void* context, int index)
                {
                    auto& j = *static_cast<Job*> (context);
                    countRun (j.tally, index);
                    ++(*j.written)[(size_t) index]; // plain writes: the caller reads them only after
                },
                &job);
            volatile double mine = 0.0;
            for (int k = 0; k < 5000; ++k)
                mine = mine + k;
            if (c.ending == 0)
                workers->finishRun ();
            else if (c.ending == 1)
                workers->run (5, countRun, &after);
            else if (c.ending == 2)
            {
                workers->startRun (5, countRun, &after);
                workers->finishRun ();
            }
            else
            {
                workers.reset ();
                workers = std::make_unique<PaintWorkers> (c.threads);
            }
            for (int i = 0; i < c.tasks; ++i)
                ASSERT_EQ (written[(size_t) i], round)
                    << c.threads << " threads, task " << i << ", ending " << c.ending;
        }
        workers->finishRun ();
        workers->finishRun (); // nothing started: nothing to wait for
        for (int i = 0; i < c.tasks; ++i)
            EXPECT_EQ (started.runs[(size_t) i].load (), 20);
    }
}

TEST (PaintWorkers, EveryThreadJoinsARunThatNeedsThemAllAwakeOrAsleep)
{
    // One task a thread, each waiting for all the others to begin: the run ends only if every
    // thread was woken, whether the threads were still watching for a run or had gone to sleep.
    for (const int threads : {1, 2, 6, 14})
    {
        PaintWorkers workers (threads);
        struct Meeting
        {
            std::atomic<int> arrived{0};
            std::atomic<int> timedOut{0};
            int count = 0;
        };
        for (int round = 0; round < 24; ++round)
        {
            if (round % 3 == 2)
                std::this_thread::sleep_for (std::chrono::milliseconds (3)); // long enough to fall asleep
            Meeting meeting;
            meeting.count = workers.threadCount ();
            workers.run (
                meeting.count,
                [] (void* context, int)
                {
                    auto& m = *static_cast<Meeting*> (context);
                    m.arrived.fetch_add (1);
                    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
                    while (m.arrived.load () < m.count)
                        if (std::chrono::steady_clock::now () > until)
                        {
                            m.timedOut.fetch_add (1);
                            return;
                        }
                },
                &meeting);
            ASSERT_EQ (meeting.timedOut.load (), 0) << threads << " threads, round " << round;
        }
    }
}

TEST (PaintWorkers, ThreadsDoneWithARunFallAsleepSoonAndAtOnceWhenTheFrameRests)
{
    // A thread that kept watching for the next run would hold a core while the roll is idle.
    auto allAsleepWithin = [] (const PaintWorkers& workers, int threads, std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now () + limit;
        while (workers.threadsAsleep () < threads)
        {
            if (std::chrono::steady_clock::now () > until)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        return true;
    };
    constexpr int threads = 4;
    for (const bool rest : {false, true})
    {
        // The roll's own watch ends by itself; told to rest, threads that would watch for an hour
        // sleep too.
        auto workers = rest
                           ? std::make_unique<PaintWorkers> (threads, PaintWorkers::startThread, std::chrono::hours (1))
                           : std::make_unique<PaintWorkers> (threads);
        for (int round = 0; round < 3; ++round)
        {
            Tally tally (64);
            workers->run (64, countRun, &tally);
            if (rest)
                workers->rest ();
            EXPECT_TRUE (allAsleepWithin (*workers, threads, std::chrono::seconds (5)))
                << (rest ? "resting" : "watching") << ", round " << round;
        }
    }
}

TEST (PaintWorkers, TaperedPartsCoverEveryItemOnceAndShrinkTowardTheEnd)
{
    for (const size_t count : {(size_t) 0, (size_t) 1, (size_t) 7, (size_t) 64, (size_t) 2000, (size_t) 1000003})
        for (const int parts : {1, 3, 8, 64})
        {
            EXPECT_EQ (PaintWorkers::taperedBound (count, parts, 0), 0u);
            EXPECT_EQ (PaintWorkers::taperedBound (count, parts, parts), count);
            for (int p = 0; p < parts; ++p)
                ASSERT_LE (PaintWorkers::taperedBound (count, parts, p),
                           PaintWorkers::taperedBound (count, parts, p + 1))
                    << count << " items, " << parts << " parts, part " << p;
        }
    // 2,000 items in 64 parts: the first part holds about 7/4 of the mean, the last about 1/4.
    auto size = [] (int p)
    { return (double) (PaintWorkers::taperedBound (2000, 64, p + 1) - PaintWorkers::taperedBound (2000, 64, p)); };
    const double mean = 2000.0 / 64.0;
    EXPECT_NEAR (size (0), 1.75 * mean, 1.0);
    EXPECT_NEAR (size (63), 0.25 * mean, 1.0);
    for (int p = 1; p < 64; ++p)
        EXPECT_LE (size (p), size (p - 1) + 1.0) << "part " << p;
}

TEST (PaintWorkers, RunsPastTheWrapOfTheirTagsStillFinish)
{
    // A run is done when the thread that finishes its last task says so; past the wrap of the
    // runs' tags that thread must name the run as the caller does, or the caller waits forever.
    // Here the worker always finishes last: the caller's task waits for it to begin.
    std::atomic<bool> over{false};
    std::atomic<int> workerLast{0};
    std::thread caller (
        [&]
        {
            PaintWorkers workers (1);
            workers.skipRuns ((1u << 24) - 3);
            struct Round
            {
                std::thread::id caller;
                std::atomic<bool> workerBegan{false};
                std::atomic<int>* workerLast;
            };
            for (int round = 0; round < 6; ++round)
            {
                Round r{std::this_thread::get_id (), {}, &workerLast};
                workers.run (
                    2,
                    [] (void* context, int)
                    {
                        auto& rr = *static_cast<Round*> (context);
                        if (std::this_thread::get_id () == rr.caller)
                        {
                            for (int k = 0; k < 2000 && ! rr.workerBegan.load (); ++k)
                                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                            return;
                        }
                        rr.workerBegan = true;
                        std::this_thread::sleep_for (std::chrono::milliseconds (5));
                        rr.workerLast->fetch_add (1);
                    },
                    &r);
            }
            over = true;
        });
    for (int k = 0; k < 30000 && ! over.load (); ++k)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (! over.load ())
    {
        std::fprintf (stderr, "a run past the wrap of the runs' tags never finished\n");
        std::fflush (stderr);
        std::_Exit (1);
    }
    caller.join ();
    EXPECT_GT (workerLast.load (), 0) << "the worker never finished a run's last task: nothing was tested";
}
