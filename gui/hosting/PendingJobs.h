#pragma once

#include <atomic>

namespace quirkstave
{

/** The process's background video jobs in flight (audio envelopes, sync-trace exports): counted
    while they run, so the video window can let them finish before it goes. Any thread. */
std::atomic<int>& pendingVideoJobs () noexcept;

/** Counts one job for its lifetime. Any thread. */
class PendingVideoJob
{
public:
    PendingVideoJob () noexcept { pendingVideoJobs ().fetch_add (1); }
    ~PendingVideoJob () { pendingVideoJobs ().fetch_sub (1); }
    PendingVideoJob (const PendingVideoJob&) = delete;
    PendingVideoJob& operator= (const PendingVideoJob&) = delete;
};

/** Waits in 5 ms steps while any job runs: true once none does, false after 500 ms. Any thread. */
bool waitForPendingJobs ();

} // namespace quirkstave
