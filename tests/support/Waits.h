#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace quirkstave::test
{

/** The limit of a wait for something that will happen: a loaded machine may take many times as long
    as a quiet one, and a wait whose condition holds ends at once, so it costs nothing. */
inline constexpr int waitLimitMs = 60000;

/** Asks condition every few milliseconds until it holds or limitMs have passed; its last answer.
    Any thread. */
template <typename Condition>
bool waitUntil (Condition&& condition, int limitMs = waitLimitMs)
{
    const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (limitMs);
    while (! condition ())
    {
        if (std::chrono::steady_clock::now () > until)
            return condition ();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

/** What a wait on the message loop does before each turn of it: the real-window helper sets it
    while it runs, to hand JUCE the window events its X connection already holds queued (JUCE reads
    them only when the connection has more to read, so a click could wait there for the next one).
    Message thread. */
inline void (*&beforeEachTurn ()) ()
{
    static void (*hook) () = nullptr;
    return hook;
}

/** The same, running the message loop between the questions. Message thread. */
template <typename Condition>
bool pumpUntil (Condition&& condition, int limitMs = waitLimitMs)
{
    const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (limitMs);
    while (! condition ())
    {
        if (std::chrono::steady_clock::now () > until)
            return condition ();
        if (auto* hook = beforeEachTurn ())
            hook ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop for milliseconds, once everything already posted has been delivered: a
    busy machine may stall the loop past its time while messages still wait. Message thread. */
inline void pumpMessagesFor (int milliseconds)
{
    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    pumpUntil ([&] { return delivered->load (); });
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}

} // namespace quirkstave::test
