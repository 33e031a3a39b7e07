#include "processor/QuirkstaveAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quirkstave;

namespace
{
/** A host whose play head is slow to answer once asked to be: the block stays inside meanwhile. */
class SlowPlayHead : public juce::AudioPlayHead
{
public:
    mutable std::atomic<bool> slowNext{false}, inside{false}, answered{false};

    juce::Optional<PositionInfo> getPosition () const override
    {
        if (slowNext.exchange (false))
        {
            inside = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            answered = true;
        }
        PositionInfo info;
        info.setIsPlaying (false);
        return info;
    }
};
} // namespace

// A host deletes the instance while a block is still running: the destructor waits for that block
// before it takes anything the block uses, whether the host holds the callback lock around its
// blocks (as the wrappers do) or not.
TEST (ProcessorTeardownThreads, TheDestructorWaitsForTheBlockInFlight)
{
    for (const bool hostHoldsCallbackLock : {false, true})
    {
        SlowPlayHead head;
        auto* p = new QuirkstaveAudioProcessor ();
        p->prepareToPlay (48000.0, 256);
        p->setPlayHead (&head);
        std::thread audio (
            [&, p]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                head.slowNext = true;
                {
                    std::unique_ptr<juce::ScopedLock> held;
                    if (hostHoldsCallbackLock)
                        held = std::make_unique<juce::ScopedLock> (p->getCallbackLock ());
                    p->processBlock (buffer, midi);
                }
            });
        while (! head.inside.load ())
            std::this_thread::yield ();
        delete p;
        // The play head answers from inside the block, so a destructor that waited for the
        // block returns after it did (the thread's own flag would be set after the block's end).
        EXPECT_TRUE (head.answered.load ())
            << "deleted under a running block, callback lock held: " << hostHoldsCallbackLock;
        audio.join ();
    }
}
