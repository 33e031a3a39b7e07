#include "model/ModuleThreads.h"
#include "model/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
bool threadAlive (long id)
{
    auto* dir = ::opendir (("/proc/self/task/" + std::to_string (id)).c_str ());
    if (dir != nullptr)
        ::closedir (dir);
    return dir != nullptr;
}
} // namespace

// A host unloads the module once endAll has returned: the threads it started have finished their
// work, the process pool's helpers are gone, and both come back for the next job.
TEST (ModuleThreads, EndAllJoinsEveryThreadAndTheyComeBackForTheNextJob)
{
    for (int round = 0; round < 3; ++round)
    {
        std::atomic<bool> finished{false};
        ASSERT_TRUE (modulethreads::start (
            [&finished]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (150));
                finished = true;
            }));
        EXPECT_EQ (modulethreads::running (), 1);

        auto& pool = WorkerPool::process ();
        std::atomic<long> ranOn{0};
        pool.submit ([&ranOn] { ranOn = (long) ::gettid (); });
        while (ranOn.load () == 0)
            std::this_thread::yield ();
        const auto helpers = pool.helperThreadIds ();
        ASSERT_FALSE (helpers.empty ()) << "this machine gives the pool helpers";
        EXPECT_NE (ranOn.load (), (long) ::gettid ());

        modulethreads::endAll ();
        EXPECT_TRUE (finished.load ()) << "joined, not left running";
        EXPECT_EQ (modulethreads::running (), 0);
        for (const auto id : helpers)
            EXPECT_FALSE (threadAlive (id)) << "helper " << id << " still runs";
    }
    std::atomic<long> ranOn{0};
    WorkerPool::process ().submit ([&ranOn] { ranOn = (long) ::gettid (); });
    while (ranOn.load () == 0)
        std::this_thread::yield ();
    EXPECT_NE (ranOn.load (), (long) ::gettid ()) << "the helpers came back";
}

// Threads started and ended many times over are joined as they end: none piles up.
TEST (ModuleThreads, ThreadsThatEndedAreJoinedAsNewOnesStart)
{
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE (modulethreads::start ([] {}));
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (5);
    while (modulethreads::running () > 0 && std::chrono::steady_clock::now () < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (modulethreads::running (), 0);
    modulethreads::endAll ();
}
