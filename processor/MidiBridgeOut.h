#pragma once

#include "processor/MidiOutThrottle.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace quirkstave
{

/** Drives one hardware MIDI output from the audio thread's block output: a thread of its own
    pumps the throttle (see MidiOutThrottle.h) into the device while one is open. Outside the pool:
    it blocks on the device for as long as the output is open, and keeps the messages' timing at
    high priority.

    Threads: openOutput and closeOutput on the message thread; queueBlock on the audio thread,
    lock-free; the rest on any thread (currentOutputId under its own lock). */
class MidiBridgeOut : public juce::Thread
{
public:
    MidiBridgeOut ();
    ~MidiBridgeOut () override;

    bool openOutput (const juce::String& identifier); // message thread
    void closeOutput ();                              // message thread
    juce::String currentOutputId () const;            // any thread

    /** Audio thread: copies the block's output into the queue while an output is open. */
    void queueBlock (const juce::MidiBuffer& buffer, const juce::MidiBuffer& incoming) noexcept
    {
        throttle.queueBlock (buffer, incoming);
    }

    // any thread
    void setPassthrough (bool on) noexcept { throttle.setPassthrough (on); }
    void setMaxRate (int perSecond) noexcept { throttle.setMaxRate (perSecond); }
    int getMaxRate () const noexcept { return throttle.getMaxRate (); }
    int getHeldBackCount () const noexcept { return throttle.getHeldBackCount (); }

    /** The queue and thinning between the audio thread and the device. Its own contract holds; while
        no output is open nothing pumps it, so a caller that opens it may pump it itself. */
    MidiOutThrottle& getThrottle () noexcept { return throttle; }

    void run () override; // the bridge's own thread

private:
    MidiOutThrottle throttle;
    std::unique_ptr<juce::MidiOutput> output;
    juce::String outputId;
    mutable juce::CriticalSection idLock;
};

} // namespace quirkstave
