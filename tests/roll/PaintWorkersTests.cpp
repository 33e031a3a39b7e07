#include "roll/paint/PaintWorkers.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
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
    for (const auto c : { Case { 0, 5 }, Case { 1, 1 }, Case { 3, 2 }, Case { 3, 48 }, Case { 7, 301 } })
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
    for (const int allowed : { 0, 2 })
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
        workers.run ((int) tally.runs.size (), [] (void* context, int index) {
            static_cast<Tally*> (context)->runs[(size_t) index].fetch_add (1);
        }, &tally);
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 1) << "round " << round;
    }
}
