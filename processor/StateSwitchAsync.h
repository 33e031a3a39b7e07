#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

#include <atomic>
#include <memory>

namespace quirkstave
{

/** Carries a state switch the block asked for over to the message thread, at the loop's next turn.
    On Linux JUCE's AsyncUpdater posts through a queue that locks and may allocate, which the audio
    thread must not do; so the trigger here is an event counter made once, which the block bumps
    without waiting and JUCE's event loop (in a host, the host's, which it hands its descriptors to)
    reads like its own message queue. */
class QuirkstaveAudioProcessor::StateSwitchAsync
{
public:
    explicit StateSwitchAsync (QuirkstaveAudioProcessor& p); // message thread
    ~StateSwitchAsync ();                                    // message thread: a pending update is dropped

    /** Any thread, the audio thread included: asks for handleAsyncUpdate once, never waits, never
        allocates. Asking again before it ran asks nothing more. */
    void triggerAsyncUpdate () noexcept;
    /** Message thread: what a trigger asked for, when the loop has not run it yet (the processor's
        timer calls it, for an instance made before the message loop existed). */
    void handleUpdateNowIfNeeded ();
    bool isUpdatePending () const noexcept { return pending.load (std::memory_order_acquire); } // any thread
    void cancelPendingUpdate () noexcept { pending.store (false, std::memory_order_release); }  // message thread

    /** Message thread: commits a state that played with no editor open, then switches to the
        state the host asked for. */
    void handleAsyncUpdate ();

private:
    struct Wake; // the descriptor and what its callback may still reach, shared with that callback

    QuirkstaveAudioProcessor& owner;
    std::atomic<bool> pending{false};
    std::shared_ptr<Wake> wake;
};

} // namespace quirkstave
