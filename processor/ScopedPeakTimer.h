#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace quirkstave
{

/** Peak time of one section of the block while the performance trace is on; free otherwise. */
struct ScopedPeakTimer
{
    ScopedPeakTimer (std::atomic<float>& t, bool on) noexcept
        : target (t), enabled (on), start (on ? juce::Time::getMillisecondCounterHiRes () : 0.0)
    {
    }

    ~ScopedPeakTimer ()
    {
        if (enabled)
            target =
                (float) juce::jmax ((double) target.load () * 0.995, juce::Time::getMillisecondCounterHiRes () - start);
    }

    std::atomic<float>& target;
    const bool enabled;
    const double start;
};

} // namespace quirkstave
