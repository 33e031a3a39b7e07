/*
 * Watches the process's own thread list while a scanner is made, left idle and shut down. Creating
 * one must add no thread, its rest must cause almost no context switches, and a result posted
 * after shutdown must be refused.
 */
#include "hosting/PluginScanner.h"
#include "tests/support/ThreadRecords.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using namespace quirkstave;

TEST (PluginScanner, ItStartsNoThreadNothingOfItWakesAtRestAndItStopsAtOnce)
{
    // Its workers once looked at the stop flag every 5 ms: 400 wake-ups a second between them.
    const auto threadsBefore = test::threadsOfThisProcess ().size ();
    PluginScanner scanner;
    EXPECT_EQ (test::threadsOfThisProcess ().size (), threadsBefore) << "its work runs on the process's helpers";
    const auto self = (long) syscall (SYS_gettid);
    // Waits for the other threads to reach "S", the Linux state for sleeping, so that leftover
    // start-up work is not counted as the scanner's. This thread is left out because it is running
    // the check.
    EXPECT_TRUE (test::waitUntil (
        [&]
        {
            for (const auto& [id, record] : test::recordsOfThisProcess ())
                if (id != self && record.state != 'S')
                    return false;
            return true;
        }))
        << "all asleep";
    const auto before = test::recordsOfThisProcess ();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_LE (test::switchesSince (before, self), 2);

    const auto start = std::chrono::steady_clock::now ();
    scanner.shutdown ();
    EXPECT_LT (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (100));
    EXPECT_TRUE (scanner.isShutDown ());
    EXPECT_EQ (test::threadsOfThisProcess ().size (), threadsBefore);
    EXPECT_FALSE (PluginScanner::postResult (scanner.getAsyncCallbackState (), "late"));
}
