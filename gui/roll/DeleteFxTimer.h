#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace quirkstave
{

/** Calls its one function on every tick; destroying it drops the function before it stops.
    Message thread. */
struct DeleteFxTimer : juce::Timer
{
    ~DeleteFxTimer () override { onTick = nullptr, stopTimer (); }
    void timerCallback () override
    {
        if (onTick)
            onTick ();
    }
    std::function<void ()> onTick;
};

} // namespace quirkstave
