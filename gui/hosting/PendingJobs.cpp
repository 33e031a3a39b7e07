/*
 * Holds the job count in a function-local static, so it exists before its first use from anywhere,
 * and polls it for the wait.
 */
#include "gui/hosting/PendingJobs.h"

#include <chrono>
#include <thread>

namespace quirkstave
{

std::atomic<int>& pendingVideoJobs () noexcept
{
    static std::atomic<int> count{0};
    return count;
}

bool waitForPendingJobs ()
{
    for (int waited = 0; pendingVideoJobs ().load () > 0; waited += 5)
    {
        if (waited >= 500)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

} // namespace quirkstave
