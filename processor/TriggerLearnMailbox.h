#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace quirkstave
{

/** A trigger cue's key learn between the threads: the message thread arms a cue, the block
    hands back the key it heard. The processor holds one (getParts ().getTriggerLearn ()). */
struct TriggerLearnMailbox
{
    /** Written by the message thread, read by the audio thread around its learn. */
    std::atomic<int> triggerLearnSlot{-1};             // the cue whose key is being learned, -1 none
    std::atomic<juce::uint64> triggerLearnSequence{0}; // odd while triggerLearnSlot changes
    /** The armed cue as a block reads it, with the counter it was read at; cue -1 when a change of
        it was under way meanwhile. afterCueRead runs between the cue's read and the counter's
        second read: a block passes nothing, a caller that plays the message thread there passes
        its change. Audio thread. */
    struct ArmedLearnCue
    {
        int cue = -1;
        juce::uint64 counter = 0;
    };
    template <typename AfterCueRead>
    ArmedLearnCue readArmedLearnCue (AfterCueRead&& afterCueRead) const noexcept
    {
        const auto before = triggerLearnSequence.load ();
        const int cue = triggerLearnSlot.load ();
        afterCueRead ();
        if (triggerLearnSequence.load () != before || (before & 1u) != 0)
            return {-1, before};
        return {cue, before};
    }
    /** One learned key from the audio thread, which writes nothing while full is set; the message
        thread takes it and clears full. */
    struct PendingLearn
    {
        std::atomic<bool> full{false};
        juce::uint64 counter = 0;
        int cue = -1, note = 0, channel = 0;
    };
    PendingLearn pendingLearn;
};

} // namespace quirkstave
