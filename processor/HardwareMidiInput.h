#pragma once

#include "processor/MidiMessageQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** The hardware MIDI inputs the processor listens to: the open devices, their activity per
    device, and the queue that carries their messages to the audio thread.

    Threads: devices are opened and closed on the message thread. Any number of device threads
    deliver at once; they queue under a spin lock of their own, so the audio thread, the only
    reader, never waits. Activity and counters are atomics any thread may read. */
class HardwareMidiInput
{
public:
    using Queue = MidiMessageQueue<4096>;

    HardwareMidiInput () = default;
    ~HardwareMidiInput (); // stops every device first, so no device thread delivers into a dead queue

    /** A device thread's message: counted as activity, then queued unless no input is open or it
        is clock, sense, start/stop or SysEx traffic. Device threads. */
    void receive (juce::MidiInput* source, const juce::MidiMessage& message);

    /** Queues a message as if a device had delivered it; false (and counted as dropped) when the
        queue is full or the message longer than a channel message. Any thread. */
    bool queue (const juce::MidiMessage& m, float exactValue);

    /** Opens or closes one device with the callback as its receiver; true when the device is in
        the asked state afterwards (an absent device cannot be opened). Message thread. */
    bool setEnabled (const juce::String& identifier, bool enable, juce::MidiInputCallback& callback);
    /** The standalone's list (the devices' names), kept without opening anything: its device
        manager opens them. Message thread. */
    void setEnabledIds (const juce::StringArray& ids);
    juce::StringArray getEnabledIds () const { return enabled; } // message thread
    void closeAll ();                                            // message thread

    static bool isPresent (const juce::String& identifier); // any thread
    /** The identifier of a present device named so, or given by its identifier (a sketch keeps
        names; older ones kept identifiers); empty when none is present. Any thread. */
    static juce::String presentIdentifier (const juce::String& nameOrIdentifier);

    /** Milliseconds since the device's last message (or channel message), -1 if none. Any thread. */
    int millisecondsSince (const juce::String& identifier, bool channelMessagesOnly) const;
    int getDroppedCount () const noexcept { return dropped.load (); } // any thread
    bool isAnyOpen () const noexcept { return anyOpen.load (); }      // any thread
    int getWaitingCount () const noexcept { return waiting.size (); } // any thread

    /** Audio thread: hands every waiting entry to fn, oldest first. */
    template <typename Fn>
    void drain (Fn&& fn)
    {
        waiting.drain (std::forward<Fn> (fn));
    }

private:
    struct Activity
    {
        juce::String identifier; // written once, before the count that publishes it
        std::atomic<juce::uint32> lastMessage{0}, lastChannelMessage{0};
    };

    Queue waiting;
    juce::SpinLock producers;
    std::atomic<int> dropped{0};
    std::atomic<bool> anyOpen{false};
    juce::OwnedArray<juce::MidiInput> devices; // message thread
    juce::StringArray enabled;                 // message thread
    std::array<Activity, 16> activity;
    std::atomic<int> activityCount{0};
    std::atomic<juce::uint32> lastAnyMessage{0};

    JUCE_DECLARE_NON_COPYABLE (HardwareMidiInput)
};

} // namespace quirkstave
