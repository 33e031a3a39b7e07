#pragma once

#include "processor/MidiMessageQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace quirkstave
{

/** The way from the audio thread's block output to one MIDI output: a queue, and the thinning of
    fast controller streams when a rate limit is set. It knows no device and runs no thread; the
    one consumer (MidiBridgeOut's thread) pumps it and sends what comes out.

    Threads: queueBlock on the audio thread, lock-free; pump and waitForBlocks on the one consumer
    at a time; open and close on the message thread, while no consumer pumps; the settings and
    counters on any thread, lock-free. */
class MidiOutThrottle
{
public:
    static constexpr int numStreams = 16 * 131;

    MidiOutThrottle ();

    /** Message thread, no consumer pumping: forgets the streams' history and lets blocks in. */
    void open ();
    /** Message thread, no consumer pumping: lets no more blocks in and drops what waits. */
    void close ();
    bool isOpen () const noexcept { return accepting.load (); } // any thread

    /** Audio thread: copies the block's output into the queue while open (echoes of incoming
        dropped when passthrough is off) and wakes the consumer. */
    void queueBlock (const juce::MidiBuffer& buffer, const juce::MidiBuffer& incoming) noexcept;

    /** The consumer: waits up to the given time for a queued block. */
    void waitForBlocks (int milliseconds) { wake.wait (milliseconds); }
    /** Any thread: ends the consumer's wait at once. */
    void wakeConsumer () noexcept { wake.signal (); }

    /** The consumer: one pass with the given clock; send receives what goes out now. */
    template <typename Sink>
    void pump (juce::uint32 now, Sink&& send);

    // any thread
    void setPassthrough (bool on) noexcept { passthrough = on; }
    bool getPassthrough () const noexcept { return passthrough.load (); }
    void setMaxRate (int perSecond) noexcept { maxRate = perSecond; }
    int getMaxRate () const noexcept { return maxRate.load (); }
    int getHeldBackCount () const noexcept { return heldBack.load (); }
    /** How many messages the echo guard kept from the port since the throttle was made. */
    int getEchoBlockedCount () const noexcept { return echoBlocked.load (std::memory_order_relaxed); }

    /** Stream key of a message, -1 for messages that are never throttled. */
    static int streamKey (const juce::MidiMessage& m) noexcept;
    /** Minimum spacing in milliseconds of a throttled message for interval d. */
    static juce::uint32 spacingFor (const juce::MidiMessage& m, juce::uint32 d) noexcept;
    static bool neverThrottled (const juce::MidiMessage& m) noexcept;

    using Queue = MidiMessageQueue<8192>;
    /** Bytes of the longer messages (system exclusive) waiting in the queue. */
    static constexpr int longBytesCapacity = 1 << 16;
    Queue& getQueue () noexcept { return queue; } // the audio thread writes it, the consumer reads

private:
    // A message longer than a queue slot holds waits in the byte ring; its slot carries a short
    // marker with the length, so the audio thread never copies onto the heap.
    bool pushLong (const juce::uint8* data, int size, int sample) noexcept;
    juce::MidiMessage takeLong (int size);
    static bool isLongMarker (const Queue::Entry& e) noexcept
    {
        return e.message.getRawDataSize () == 2 && e.message.getRawData ()[0] == 0xf0 && ! std::isnan (e.value);
    }

    struct Stream
    {
        juce::uint32 lastSent = 0;
        bool pending = false;
        juce::MidiMessage message;
    };

    std::atomic<bool> accepting{false};
    std::atomic<bool> passthrough{true};
    std::atomic<int> maxRate{0};
    std::atomic<int> heldBack{0};
    std::atomic<int> echoBlocked{0};
    Queue queue;
    std::vector<juce::uint8> longBytes;         // written by the audio thread, read by the consumer
    std::atomic<int> longWrite{0}, longRead{0}; // running byte counts; the ring index is mod the capacity
    juce::WaitableEvent wake;
    std::vector<Stream> streams; // the consumer's
};

template <typename Sink>
void MidiOutThrottle::pump (juce::uint32 now, Sink&& send)
{
    const int rate = maxRate.load ();
    const bool limiting = rate > 0;
    const juce::uint32 d = limiting ? (juce::uint32) (1000 / rate) : 0;
    const bool open = accepting.load ();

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
            if (isLongMarker (e))
            {
                const auto whole = takeLong ((int) e.value);
                if (open)
                    send (whole);
                return;
            }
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
