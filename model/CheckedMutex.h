#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace quirkstave
{

/** A non-recursive mutex that knows its owner, so that a thread locking it a second time gets an
    exception instead of the silent deadlock that std::mutex gives on Linux.

    Meets the Lockable requirements, so std::lock_guard and std::unique_lock work with it. */
class CheckedMutex
{
public:
    CheckedMutex () = default;
    CheckedMutex (const CheckedMutex&) = delete;
    CheckedMutex& operator= (const CheckedMutex&) = delete;

    /** Throws std::system_error (resource_deadlock_would_occur) when the calling thread holds it. */
    void lock ();
    void unlock () noexcept;

    bool isHeldByCurrentThread () const noexcept
    {
        return owner.load (std::memory_order_relaxed) == std::this_thread::get_id ();
    }

private:
    std::mutex mutex;
    std::atomic<std::thread::id> owner{};
};

} // namespace quirkstave
