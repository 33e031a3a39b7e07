#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

#include <juce_events/juce_events.h>

namespace quirkstave
{

/** Takes up what the audio thread asks of the message thread (a state switch: the block only
    raises a flag, since posting a message from the audio thread could allocate or lock): every
    busyMs while something plays, changes or was asked for in the last second, else every idleMs,
    so an idle instance rarely wakes. */
class QuirkstaveAudioProcessor::StateSwitchPoll : public juce::Timer
{
public:
    explicit StateSwitchPoll (QuirkstaveAudioProcessor& p)
        : owner (p), lastBusyMs (juce::Time::getMillisecondCounter ())
    {
    }
    ~StateSwitchPoll () override { stopTimer (); }
    void timerCallback () override; // message thread
    void handle ();                 // message thread
    static constexpr int busyMs = 20, idleMs = 250;

private:
    QuirkstaveAudioProcessor& owner;
    juce::uint64 seenVersion = 0;
    juce::uint32 lastBusyMs; // quick for a second from the start, while the instance is set up
};

} // namespace quirkstave
