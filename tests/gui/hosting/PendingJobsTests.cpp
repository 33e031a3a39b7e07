#include "gui/hosting/PendingJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quirkstave;

TEST (PendingJobs, TheWaitEndsWhenTheLastJobEndsOrGivesUpAfterHalfASecond)
{
    EXPECT_TRUE (waitForPendingJobs ()) << "none running";

    auto job = std::make_unique<PendingVideoJob> ();
    std::thread ender (
        [&job]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
            job.reset ();
        });
    const auto start = std::chrono::steady_clock::now ();
    EXPECT_TRUE (waitForPendingJobs ());
    EXPECT_GE (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (50));
    ender.join ();

    const PendingVideoJob stuck;
    const auto before = std::chrono::steady_clock::now ();
    EXPECT_FALSE (waitForPendingJobs ());
    const auto waited = std::chrono::steady_clock::now () - before;
    EXPECT_GE (waited, std::chrono::milliseconds (490));
    // Well past the half second, so that a machine busy with other work does not fail it, and well
    // short of a wait that never gives up.
    EXPECT_LT (waited, std::chrono::milliseconds (10000));
}
