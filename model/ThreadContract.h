#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace quirkstave
{

/** The words every public function and shared member of the processor and its parts carries:
    "audio thread" (never waits, never allocates), "message thread" (the GUI thread, where hosts
    also create and delete us), "any thread" (lock-free or under the lock it names).

    The message-thread and audio-thread contracts are checked where a function requires them:
    always in debug builds, and in other builds once a program arms the checks (the test programs
    do; the shipped ones never do). A breach is counted and asserted, not fatal, so a test on a
    host thread can prove there was none. */
namespace threads
{
#if JUCE_DEBUG
inline constexpr bool checksArmedByDefault = true;
#else
inline constexpr bool checksArmedByDefault = false;
#endif

/** Whether the checks run; a program sets it once at its start. Any thread. */
inline std::atomic<bool> checksArmed{checksArmedByDefault};

/** True on the message thread, and also when no message manager exists: a program without one
    has no message thread to keep to. Any thread. */
inline bool onMessageThreadOrNone () noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating ();
    return mm == nullptr || mm->isThisTheMessageThread ();
}

/** Calls that broke the message-thread contract since the program started (while armed). Any
    thread. */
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

/** The thread that runs an owner's audio blocks, captured at the start of every block: a host may
    hand blocks to another thread from one block to the next, so it names the latest one. Any
    thread. */
class AudioThreadId
{
public:
    void capture () noexcept { id.store (std::this_thread::get_id (), std::memory_order_relaxed); }

    /** True on the thread of the latest block, and also before any block ran: a part that no
        block has driven yet has no audio thread to keep to. */
    bool isCurrentOrNone () const noexcept
    {
        const auto captured = id.load (std::memory_order_relaxed);
        return captured == std::thread::id () || captured == std::this_thread::get_id ();
    }

private:
    std::atomic<std::thread::id> id{};
};

/** Calls that broke the audio-thread contract since the program started (while armed). Any
    thread. */
inline std::atomic<int>& audioThreadBreaches () noexcept
{
    static std::atomic<int> count{0};
    return count;
}

inline void checkAudioThread (const AudioThreadId& owner, const char* function) noexcept
{
    if (owner.isCurrentOrNone ())
        return;
    audioThreadBreaches ().fetch_add (1);
    juce::ignoreUnused (function);
    DBG ("audio-thread function called off the audio thread: " << function);
    jassertfalse;
}
} // namespace threads

} // namespace quirkstave

// The audio-thread check names the owner's AudioThreadId member, audioThread, which the owner's
// block captures first. Unarmed, each check costs one relaxed load.
#define QUIRKSTAVE_ASSERT_MESSAGE_THREAD                                                                               \
    (::quirkstave::threads::checksArmed.load (std::memory_order_relaxed)                                               \
         ? ::quirkstave::threads::checkMessageThread (__func__)                                                        \
         : (void) 0)
#define QUIRKSTAVE_ASSERT_AUDIO_THREAD                                                                                 \
    (::quirkstave::threads::checksArmed.load (std::memory_order_relaxed)                                               \
         ? ::quirkstave::threads::checkAudioThread (audioThread, __func__)                                             \
         : (void) 0)
