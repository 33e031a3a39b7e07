/*
 * Posts work as a message for a later turn of the message loop, which runs it only while the roll
 * still exists.
 */
#include "gui/roll/RollAsyncCallback.h"

#include "model/ThreadContract.h"

namespace quirkstave
{

RollAsyncCallback::RollAsyncCallback (juce::Component& r, std::function<void ()> w) : roll (&r), work (std::move (w)) {}

void RollAsyncCallback::post (juce::Component& roll, std::function<void ()> work)
{
    // The static post hides the inherited one, hence the qualified call; the queue holds the
    // reference that later frees the message.
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    (new RollAsyncCallback (roll, std::move (work)))->juce::MessageManager::MessageBase::post ();
}

void RollAsyncCallback::messageCallback ()
{
    if (roll.getComponent () != nullptr && work)
        work ();
}

} // namespace quirkstave
