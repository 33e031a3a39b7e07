#include "model/WorkerPool.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ThreadRecords.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace quirkstave;
using namespace std::chrono_literals;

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

// A pool and a hand-out over it, as the roll's painting makes them.
struct Workers
{
    WorkerPool pool;
    HandOut handOut{pool};
    explicit Workers (int helpers, WorkerPool::StartThread start = WorkerPool::startThread) : pool (helpers, start) {}
};

int threadsOfThisProcess ()
{
    return (int) test::threadsOfThisProcess ().size ();
}

using test::recordOfThread;

const std::string helperName = "quirkstave pool";

bool helpersFallAsleep (const WorkerPool& pool)
{
    return test::waitUntil ([&pool] { return pool.helpersAsleep () >= pool.helperCount (); });
}
} // namespace

TEST (WorkerPool, EveryTaskRunsOnceInEveryRunWhateverTheHelpersAndTasks)
{
    struct Case
    {
        int helpers, tasks;
    };
    for (const auto c : {Case{0, 5}, Case{1, 1}, Case{3, 2}, Case{3, 48}, Case{4, 301}})
    {
        Workers workers (c.helpers);
        EXPECT_EQ (workers.handOut.threadCount (), c.helpers + 1);
        Tally tally (c.tasks);
        for (int round = 0; round < 40; ++round)
            workers.handOut.run (c.tasks, countRun, &tally);
        for (int i = 0; i < c.tasks; ++i)
            ASSERT_EQ (tally.runs[(size_t) i].load (), 40) << c.helpers << " helpers, task " << i << " of " << c.tasks;
    }
}

TEST (WorkerPool, MoreTasksThanOneRunHandsOutAllRunOnce)
{
    Workers workers (3);
    const int count = HandOut::maxTasks + 3;
    std::vector<std::atomic<unsigned char>> runs ((size_t) count);
    workers.handOut.run (
        count,
        [] (void* context, int index)
        { (*static_cast<std::vector<std::atomic<unsigned char>>*> (context))[(size_t) index]++; },
        &runs);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (runs[(size_t) i].load (), 1) << "task " << i;
    // The helpers still take part in the next run.
    Tally tally (40);
    workers.handOut.run (40, countRun, &tally);
    for (auto& r : tally.runs)
        ASSERT_EQ (r.load (), 1);
}

TEST (WorkerPool, ARunAllocatesNothingOnTheCallingThread)
{
    Workers workers (3);
    Tally tally (64);
    workers.handOut.run (64, countRun, &tally);
    test::AllocationScope scope;
    for (int round = 0; round < 20; ++round)
        workers.handOut.run (64, countRun, &tally);
    EXPECT_EQ (scope.count (), 0u);
}

TEST (WorkerPool, GoingAwayRightAfterARunJoinsItsHelpers)
{
    // Helpers that have just been woken must still be stopped and joined, many times over.
    for (int k = 0; k < 50; ++k)
    {
        Tally tally (9);
        {
            Workers workers (4);
            workers.handOut.run (9, countRun, &tally);
        }
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 1);
    }
}

namespace
{
int startsAllowed = 0;
void startSomeThenRefuse (std::vector<std::thread>& threads, WorkerPool& pool)
{
    if (startsAllowed-- <= 0)
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    WorkerPool::startThread (threads, pool);
}
} // namespace

TEST (WorkerPool, ThreadsTheSystemRefusesAreDoneWithout)
{
    for (const int allowed : {0, 2})
    {
        startsAllowed = allowed;
        Workers workers (5, startSomeThenRefuse);
        EXPECT_EQ (workers.pool.helperCount (), allowed);
        EXPECT_EQ (workers.handOut.threadCount (), allowed + 1);
        Tally tally (30);
        for (int round = 0; round < 10; ++round)
            workers.handOut.run (30, countRun, &tally);
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 10) << allowed << " helpers started";
        // With no helper a job runs at once, on the thread that submits it.
        std::atomic<int> ran{0};
        EXPECT_TRUE (workers.pool.submit ([&] { ++ran; }));
        if (allowed == 0)
        {
            EXPECT_EQ (ran.load (), 1);
        }
    }
}

TEST (WorkerPool, AHelperLateFromOneRunTouchesNoTaskOfTheNext)
{
    // Each run's tally lives only for that run: a late helper running a finished run's task would
    // count into the next run's tally (or a dead one).
    Workers workers (4);
    for (int round = 0; round < 2000; ++round)
    {
        Tally tally (3 + round % 5);
        workers.handOut.run ((int) tally.runs.size (),
                             [] (void* context, int index)
                             { static_cast<Tally*> (context)->runs[(size_t) index].fetch_add (1); },
                             &tally);
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 1) << "round " << round;
    }
}

TEST (WorkerPool, TasksStartedRunOnceWhileTheCallerGetsOnAndAreDoneByTheNextRun)
{
    // Started tasks run while the caller does its own work; the next run, start or finish waits
    // for them (and sees what they wrote), and going away right after a start is safe.
    struct Case
    {
        int helpers, tasks;
        int ending; // 0 finish, 1 a run, 2 another start then finish, 3 going away
    };
    for (const auto c : {Case{0, 6, 0}, Case{3, 1, 1}, Case{3, 24, 0}, Case{3, 24, 1}, Case{4, 50, 2}, Case{2, 9, 3}})
    {
        WorkerPool pool (c.helpers);
        auto handOut = std::make_unique<HandOut> (pool);
        Tally started (c.tasks), after (5);
        std::vector<int> written ((size_t) c.tasks, 0);
        struct Job
        {
            Tally* tally;
            std::vector<int>* written;
        } job{&started, &written};
        for (int round = 1; round <= 20; ++round)
        {
            handOut->startRun (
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
                handOut->finishRun ();
            else if (c.ending == 1)
                handOut->run (5, countRun, &after);
            else if (c.ending == 2)
            {
                handOut->startRun (5, countRun, &after);
                handOut->finishRun ();
            }
            else
            {
                handOut.reset ();
                handOut = std::make_unique<HandOut> (pool);
            }
            for (int i = 0; i < c.tasks; ++i)
                ASSERT_EQ (written[(size_t) i], round)
                    << c.helpers << " helpers, task " << i << ", ending " << c.ending;
        }
        handOut->finishRun ();
        handOut->finishRun (); // nothing started: nothing to wait for
        for (int i = 0; i < c.tasks; ++i)
            EXPECT_EQ (started.runs[(size_t) i].load (), 20);
    }
}

TEST (WorkerPool, EveryHelperJoinsARunThatNeedsThemAllAwakeOrAsleep)
{
    // One task a thread, each waiting for all the others to begin: the run ends only if every
    // helper was woken, whether it had just finished a run or had long been asleep.
    for (const int helpers : {1, 2, 4})
    {
        Workers workers (helpers);
        struct Meeting
        {
            std::atomic<int> arrived{0};
            std::atomic<int> timedOut{0};
            int count = 0;
        };
        for (int round = 0; round < 24; ++round)
        {
            if (round % 3 == 2)
                std::this_thread::sleep_for (3ms);
            Meeting meeting;
            meeting.count = workers.handOut.threadCount ();
            workers.handOut.run (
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
            ASSERT_EQ (meeting.timedOut.load (), 0) << helpers << " helpers, round " << round;
        }
    }
}

TEST (WorkerPool, HelpersSleepAsSoonAsARunIsDoneAndNothingWakesThemWhileIdle)
{
    // A helper that kept watching for the next run, or woke to look for one, would hold a core or
    // wake the system while the roll is idle: over a quarter of a second, no helper runs at all.
    Workers workers (4);
    for (int round = 0; round < 3; ++round)
    {
        Tally tally (64);
        workers.handOut.run (64, countRun, &tally);
        ASSERT_TRUE (helpersFallAsleep (workers.pool)) << "round " << round;
    }
    const auto ids = workers.pool.helperThreadIds ();
    ASSERT_EQ (ids.size (), 4u);
    // A helper counts itself asleep just before it goes to sleep, which the system counts too.
    EXPECT_TRUE (test::waitUntil (
        [&]
        { return std::all_of (ids.begin (), ids.end (), [] (long id) { return recordOfThread (id).state == 'S'; }); }));
    std::vector<test::ThreadRecord> before;
    for (const long id : ids)
        before.push_back (recordOfThread (id));
    std::this_thread::sleep_for (250ms);
    for (size_t k = 0; k < ids.size (); ++k)
    {
        const auto after = recordOfThread (ids[k]);
        EXPECT_EQ (after.switches, before[k].switches) << "helper " << k << " woke while idle";
        EXPECT_EQ (after.ticks, before[k].ticks) << "helper " << k << " ran while idle";
    }
}

TEST (WorkerPool, HelpersRunBelowTheThreadThatStartsThem)
{
    errno = 0;
    const int mine = getpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid));
    ASSERT_EQ (errno, 0);
    Workers workers (2);
    test::waitUntil ([&] { return workers.pool.helperThreadIds ().size () >= 2; });
    const auto ids = workers.pool.helperThreadIds ();
    ASSERT_EQ (ids.size (), 2u);
    for (const long id : ids)
        EXPECT_EQ (recordOfThread (id).nice, std::min (19, mine + 10)) << "helper " << id;
}

TEST (WorkerPool, RunsPastTheWrapOfTheirTagsStillFinish)
{
    // A run is done when the thread that finishes its last task says so; past the wrap of the
    // runs' tags that thread must name the run as the caller does, or the caller waits forever.
    // Here the helper always finishes last: the caller's task waits for it to begin.
    std::atomic<bool> over{false};
    std::atomic<int> helperLast{0};
    std::thread caller (
        [&]
        {
            Workers workers (1);
            workers.handOut.skipRuns ((1u << 24) - 3);
            struct Round
            {
                std::thread::id caller;
                std::atomic<bool> helperBegan{false};
                std::atomic<int>* helperLast;
            };
            for (int round = 0; round < 6; ++round)
            {
                Round r{std::this_thread::get_id (), {}, &helperLast};
                workers.handOut.run (
                    2,
                    [] (void* context, int)
                    {
                        auto& rr = *static_cast<Round*> (context);
                        if (std::this_thread::get_id () == rr.caller)
                        {
                            for (int k = 0; k < 2000 && ! rr.helperBegan.load (); ++k)
                                std::this_thread::sleep_for (1ms);
                            return;
                        }
                        rr.helperBegan = true;
                        std::this_thread::sleep_for (5ms);
                        rr.helperLast->fetch_add (1);
                    },
                    &r);
            }
            over = true;
        });
    for (int k = 0; k < 30000 && ! over.load (); ++k)
        std::this_thread::sleep_for (1ms);
    if (! over.load ())
    {
        std::fprintf (stderr, "a run past the wrap of the runs' tags never finished\n");
        std::fflush (stderr);
        std::_Exit (1);
    }
    caller.join ();
    EXPECT_GT (helperLast.load (), 0) << "the helper never finished a run's last task: nothing was tested";
}

TEST (WorkerPool, JobsRunOnceInOrderAndThrowingOnesHarmNothing)
{
    WorkerPool pool (1); // one helper: the order it takes them in is the order they run
    std::mutex held;
    std::vector<int> order;
    std::atomic<int> ran{0};
    for (int k = 0; k < 200; ++k)
        ASSERT_TRUE (pool.submit (
            [&, k]
            {
                if (k % 7 == 3)
                    throw std::runtime_error ("a job that fails");
                const std::lock_guard<std::mutex> g (held);
                order.push_back (k);
                ++ran;
            }));
    constexpr int failing = 29; // 3, 10, ... 199
    test::waitUntil ([&] { return ran.load () >= 200 - failing; });
    const std::lock_guard<std::mutex> g (held);
    ASSERT_EQ (order.size (), (size_t) (200 - failing));
    EXPECT_TRUE (std::is_sorted (order.begin (), order.end ()));
}

// An owner's queue on the process pool, as the song builder, the scanner and the recorder use it.
TEST (WorkerPool, AQueueRunsItsJobsOnTheHelpersOneAtATimeInOrderAndItsEndWaitsForTheRunningOne)
{
    auto& pool = WorkerPool::process ();
    ASSERT_GT (pool.helperCount (), 1) << "the queue must keep its order with more than one helper";
    JobQueue queue;
    std::mutex held;
    std::vector<int> order;
    std::atomic<int> inside{0}, most{0}, offHelpers{0};
    for (int k = 0; k < 100; ++k)
        ASSERT_TRUE (queue.post (
            [&, k]
            {
                const int now = ++inside;
                most = std::max (most.load (), now);
                const auto ids = pool.helperThreadIds ();
                if (std::find (ids.begin (), ids.end (), (long) syscall (SYS_gettid)) == ids.end ())
                    ++offHelpers;
                std::this_thread::sleep_for (100us);
                {
                    const std::lock_guard<std::mutex> g (held);
                    order.push_back (k);
                }
                --inside;
            }));
    ASSERT_TRUE (test::waitUntil (
        [&]
        {
            const std::lock_guard<std::mutex> g (held);
            return order.size () == 100;
        }));
    std::vector<int> expected (100);
    for (int k = 0; k < 100; ++k)
        expected[(size_t) k] = k;
    EXPECT_EQ (order, expected);
    EXPECT_EQ (most.load (), 1) << "one at a time";
    EXPECT_EQ (offHelpers.load (), 0) << "on the process's helpers";

    // The end drops what has not started and waits for what runs.
    std::atomic<bool> entered{false}, release{false}, running{false}, dropped{true};
    ASSERT_TRUE (queue.post (
        [&]
        {
            running = true;
            entered = true;
            while (! release.load ())
                std::this_thread::sleep_for (1ms);
            running = false;
        }));
    ASSERT_TRUE (queue.post ([&] { dropped = false; }));
    ASSERT_TRUE (test::waitUntil ([&] { return entered.load (); }));
    std::thread releaser (
        [&]
        {
            std::this_thread::sleep_for (50ms);
            release = true;
        });
    queue.end ();
    EXPECT_FALSE (running.load ()) << "the running job ended before end returned";
    releaser.join ();
    std::this_thread::sleep_for (20ms);
    EXPECT_TRUE (dropped.load ()) << "the job not started never runs";
    EXPECT_FALSE (queue.post ([] {})) << "an ended queue takes nothing";
}

TEST (WorkerPool, AHandOutEndsWhileEveryHelperIsBusyWithAJobAndJobsLeftWhenThePoolGoesAreDropped)
{
    auto pool = std::make_unique<WorkerPool> (2);
    std::atomic<bool> release{false};
    std::atomic<int> busy{0}, ranAfter{0};
    for (int k = 0; k < 2; ++k)
        pool->submit (
            [&]
            {
                ++busy;
                while (! release.load ())
                    std::this_thread::sleep_for (1ms);
            });
    test::waitUntil ([&] { return busy.load () >= 2; });
    ASSERT_EQ (busy.load (), 2);
    {
        HandOut handOut (*pool);
        Tally tally (40);
        handOut.run (40, countRun, &tally); // the caller does it all
        for (auto& r : tally.runs)
            ASSERT_EQ (r.load (), 1);
    }
    auto shared = std::make_shared<int> (0);
    for (int k = 0; k < 5; ++k)
        pool->submit ([&ranAfter, shared] { ++ranAfter; });
    std::thread releaser (
        [&]
        {
            std::this_thread::sleep_for (20ms);
            release = true;
        });
    pool.reset (); // waits for the two running jobs, drops the five queued ones
    releaser.join ();
    EXPECT_EQ (shared.use_count (), 1) << "the dropped jobs were destroyed";
    EXPECT_LE (ranAfter.load (), 5);
}

//==============================================================================
// The process's own pool: one for every editor and job, at most two helpers inside a host, up to
// four in the standalone application, however much work it is given from however many threads.
TEST (WorkerPool, TheProcessPoolKeepsToItsHelpersUnderLoadFromManyThreads)
{
    auto& pool = WorkerPool::process ();
    EXPECT_EQ (&pool, &WorkerPool::process ());
    EXPECT_EQ (pool.helperCount (), WorkerPool::helpersForMachine (WorkerPool::hostHelpers));
    EXPECT_LE (pool.helperCount (), 2);
    // The helpers name themselves, so the system's list shows them apart from any other thread.
    test::waitUntil ([&] { return test::threadsNamed (helperName) >= pool.helperCount (); });
    EXPECT_EQ (test::threadsNamed (helperName), pool.helperCount ());
    const int threadsBefore = threadsOfThisProcess ();

    // Six callers, each with hand-outs of its own (as many editors would have), and jobs besides.
    constexpr int callers = 6;
    std::mutex held;
    std::set<std::thread::id> callerIds, workerIds;
    std::atomic<int> jobsRun{0}, peakThreads{0}, peakHelpers{0};
    auto note = [&]
    {
        const auto id = std::this_thread::get_id ();
        const std::lock_guard<std::mutex> g (held);
        if (callerIds.count (id) == 0)
            workerIds.insert (id);
    };
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int c = 0; c < callers; ++c)
        threads.emplace_back (
            [&]
            {
                {
                    const std::lock_guard<std::mutex> g (held);
                    callerIds.insert (std::this_thread::get_id ());
                }
                ++ready;
                while (ready.load () < callers)
                    std::this_thread::yield ();
                HandOut first (pool), second (pool);
                struct Context
                {
                    decltype (note)* noteIt;
                } context{&note};
                for (int round = 0; round < 200; ++round)
                {
                    auto& handOut = round % 2 == 0 ? first : second;
                    handOut.run (
                        16,
                        [] (void* p, int)
                        {
                            (*static_cast<Context*> (p)->noteIt) ();
                            volatile double x = 0.0;
                            for (int k = 0; k < 3000; ++k)
                                x = x + k;
                        },
                        &context);
                    if (round % 20 == 0)
                        pool.submit (
                            [&]
                            {
                                note ();
                                ++jobsRun;
                            });
                    peakThreads = std::max (peakThreads.load (), threadsOfThisProcess ());
                    peakHelpers = std::max (peakHelpers.load (), test::threadsNamed (helperName));
                }
            });
    for (auto& t : threads)
        t.join ();
    test::waitUntil ([&] { return jobsRun.load () >= callers * 10; });
    EXPECT_EQ (jobsRun.load (), callers * 10);
    EXPECT_LE ((int) workerIds.size (), pool.helperCount ());
    EXPECT_LE (peakThreads.load (), threadsBefore + callers);
    EXPECT_EQ (peakHelpers.load (), pool.helperCount ());
    EXPECT_EQ (threadsOfThisProcess (), threadsBefore);
    EXPECT_TRUE (helpersFallAsleep (pool));
}

TEST (WorkerPool, TheStandaloneApplicationMayLetTheProcessPoolGrowToFour)
{
    auto& pool = WorkerPool::process ();
    const int before = pool.helperCount ();
    WorkerPool::allowHelpers (16); // asks for more than the standalone may have
    EXPECT_EQ (pool.helperCount (), std::max (before, WorkerPool::helpersForMachine (WorkerPool::standaloneHelpers)));
    EXPECT_LE (pool.helperCount (), 4);
    HandOut handOut (pool);
    Tally tally (64);
    handOut.run (64, countRun, &tally);
    for (auto& r : tally.runs)
        ASSERT_EQ (r.load (), 1);
    EXPECT_TRUE (helpersFallAsleep (pool));
}

// ctest runs each case in a process of its own, so this one makes the process pool itself, on a
// thread that may run on two cores only: the pool then has no helper.
TEST (WorkerPool, OnAMachineOfTwoCoresABackgroundJobStillRunsApartFromItsCaller)
{
    cpu_set_t allowed, two;
    ASSERT_EQ (sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    CPU_ZERO (&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT (&two) < 2; ++cpu)
        if (CPU_ISSET (cpu, &allowed))
            CPU_SET (cpu, &two);
    ASSERT_EQ (sched_setaffinity (0, sizeof (two), &two), 0);
    const int helpers = WorkerPool::process ().helperCount ();
    sched_setaffinity (0, sizeof (allowed), &allowed);
    if (helpers != 0)
        GTEST_SKIP () << "the process pool was made before, by another case of this run";

    const auto caller = std::this_thread::get_id ();
    std::atomic<bool> release{false}, ended{false};
    std::atomic<std::thread::id> ranOn{};
    JobQueue queue;
    ASSERT_TRUE (queue.post (
        [&]
        {
            ranOn = std::this_thread::get_id ();
            while (! release.load ())
                std::this_thread::sleep_for (1ms);
            ended = true;
        }));
    EXPECT_TRUE (test::waitUntil ([&] { return ranOn.load () != std::thread::id (); }))
        << "it runs while its caller goes on";
    EXPECT_NE (ranOn.load (), caller);
    EXPECT_FALSE (ended.load ());
    release = true;
    queue.end ();
    EXPECT_TRUE (ended.load ()) << "the end waited for it";

    std::atomic<bool> wrote{false};
    ASSERT_TRUE (runInBackground ([&] { wrote = true; }));
    EXPECT_TRUE (test::waitUntil ([&] { return wrote.load (); }));
}
