#pragma once

#include "processor/MidiMessageQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace quirkstave
{

/** Drives one hardware MIDI output from the audio thread's block output, thinning out fast
    controller streams when a rate limit is set. */
class MidiBridgeOut : public juce::Thread
{
public:
    static constexpr int numStreams = 16 * 131;

    MidiBridgeOut ();
    ~MidiBridgeOut () override;

    bool openOutput (const juce::String& identifier); // message thread
    void closeOutput ();                              // message thread
    juce::String currentOutputId () const;

    /** Audio thread: copies the block's output into the queue. */
    void queueBlock (const juce::MidiBuffer& buffer, const juce::MidiBuffer& incoming) noexcept;

    void setPassthrough (bool on) noexcept { passthrough = on; }
    void setMaxRate (int perSecond) noexcept { maxRate = perSecond; }
    int getMaxRate () const noexcept { return maxRate.load (); }
    int getHeldBackCount () const noexcept { return heldBack.load (); }

    /** Stream key of a message, -1 for messages that are never throttled. */
    static int streamKey (const juce::MidiMessage& m) noexcept;
    /** Minimum spacing in milliseconds of a throttled message for interval d. */
    static juce::uint32 spacingFor (const juce::MidiMessage& m, juce::uint32 d) noexcept;
    static bool neverThrottled (const juce::MidiMessage& m) noexcept;

    /** One pass of the thread body with the given clock; the sink receives what goes out. */
    template <typename Sink>
    void pump (juce::uint32 now, Sink&& send);

    void run () override;

    using Queue = MidiMessageQueue<8192>;
    Queue& getQueue () noexcept { return queue; }

    /** For tests: pretend an output is open, sending to a callback instead of a device. */
    void setTestSink (std::function<void (const juce::MidiMessage&)> sink);

private:
    struct Stream
    {
        juce::uint32 lastSent = 0;
        bool pending = false;
        juce::MidiMessage message;
    };

    void resetStreams ();

    std::unique_ptr<juce::MidiOutput> output;
    juce::String outputId;
    std::function<void (const juce::MidiMessage&)> testSink;
    std::atomic<bool> outputOpen{false};
    std::atomic<bool> passthrough{true};
    std::atomic<int> maxRate{0};
    std::atomic<int> heldBack{0};
    Queue queue;
    juce::WaitableEvent wake;
    std::vector<Stream> streams;
    mutable juce::CriticalSection idLock;
};

template <typename Sink>
void MidiBridgeOut::pump (juce::uint32 now, Sink&& send)
{
    const int rate = maxRate.load ();
    const bool limiting = rate > 0;
    const juce::uint32 d = limiting ? (juce::uint32) (1000 / rate) : 0;
    const bool open = outputOpen.load ();

    // Values held back while a limit was set go out as soon as the limit is lifted, before newer ones.
    if (! limiting && open)
        for (auto& s : streams)
            if (s.pending)
            {
                send (s.message);
                s.lastSent = now;
                s.pending = false;
            }

    queue.drain (
        [&] (const Queue::Entry& e)
        {
            if (! open)
                return;
            const auto& m = e.message;
            const int key = streamKey (m);
            if (! limiting || key < 0 || neverThrottled (m))
            {
                send (m);
                return;
            }
            auto& s = streams[(size_t) key];
            if (now - s.lastSent < spacingFor (m, d))
            {
                s.message = m;
                s.pending = true;
                ++heldBack;
                return;
            }
            send (m);
            s.lastSent = now;
            s.pending = false;
        });

    if (limiting && open)
        for (auto& s : streams)
            if (s.pending && now - s.lastSent >= spacingFor (s.message, d))
            {
                send (s.message);
                s.lastSent = now;
                s.pending = false;
            }
}

} // namespace quirkstave
