#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace quirkstave
{

/** The words every public function and shared member of the processor and its parts carries:
    "audio thread" (never waits, never allocates), "message thread" (the GUI thread, where hosts
    also create and delete us), "any thread" (lock-free or under the lock it names).

    Debug builds check the message-thread contract where a function requires it. A breach is
    counted and asserted, not fatal, so a test on a host thread can prove there was none. */
namespace threads
{
/** True on the message thread, and also when no message manager exists: a program without one
    has no message thread to keep to. Any thread. */
inline bool onMessageThreadOrNone () noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating ();
    return mm == nullptr || mm->isThisTheMessageThread ();
}

/** Calls that broke the message-thread contract since the program started (debug builds only).
    Any thread. */
inline std::atomic<int>& messageThreadBreaches () noexcept
{
    static std::atomic<int> count{0};
    return count;
}

inline void checkMessageThread (const char* function) noexcept
{
    if (onMessageThreadOrNone ())
        return;
    messageThreadBreaches ().fetch_add (1);
    juce::ignoreUnused (function);
    DBG ("message-thread function called on another thread: " << function);
    jassertfalse;
}
} // namespace threads

} // namespace quirkstave

#if JUCE_DEBUG
#    define QUIRKSTAVE_ASSERT_MESSAGE_THREAD ::quirkstave::threads::checkMessageThread (__func__)
#else
#    define QUIRKSTAVE_ASSERT_MESSAGE_THREAD ((void) 0)
#endif
