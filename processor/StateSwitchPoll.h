#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

#include <juce_events/juce_events.h>

namespace quirkstave
{

/** The processor's message-thread timer: frees retired fonts, drains the engine log, watches the
    saved state, and runs a state switch the event loop could not hear (an instance made before the
    loop existed): every busyMs while something plays, changes or was asked for in the last second,
    else every idleMs, so an idle instance rarely wakes. */
class QuirkstaveAudioProcessor::StateSwitchPoll : public juce::Timer
{
public:
    explicit StateSwitchPoll (QuirkstaveAudioProcessor& p)
        : owner (p), lastBusyMs (juce::Time::getMillisecondCounter ())
    {
    }
    ~StateSwitchPoll () override { stopTimer (); }
    void timerCallback () override; // message thread
    static constexpr int busyMs = 20, idleMs = 250;

private:
    QuirkstaveAudioProcessor& owner;
    juce::uint64 seenVersion = 0;
    juce::uint32 lastBusyMs; // quick for a second from the start, while the instance is set up
};

} // namespace quirkstave
