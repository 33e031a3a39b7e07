/*
 * Carries MIDI from the audio thread to a single consumer and sets how densely each controller
 * stream may go out. queueBlock copies short messages into the queue and hands longer ones to
 * pushLong, which puts their bytes in a ring and a marker with their length in the queue. Whoever
 * takes a marker out must move the ring on by that length, as takeLong and close both do, or the
 * next long message would start at the wrong byte.
 */
#include "processor/MidiOutThrottle.h"

#include <cstring>
#include <limits>

namespace quirkstave
{

MidiOutThrottle::MidiOutThrottle () : longBytes ((size_t) longBytesCapacity), streams ((size_t) numStreams) {}

bool MidiOutThrottle::pushLong (const juce::uint8* data, int size, int sample) noexcept
{
    const int w = longWrite.load (std::memory_order_relaxed);
    // Both indexes are running counts, so their difference is what waits: 65530 written and 65000
    // read leave 65006 free, and byte 6 of the next message wraps to slot 0.
    if (size > longBytesCapacity - (w - longRead.load (std::memory_order_acquire)))
        return false;
    for (int i = 0; i < size; ++i)
        longBytes[(size_t) ((w + i) & (longBytesCapacity - 1))] = data[i];
    static constexpr juce::uint8 marker[] = {0xf0, 0xf7};
    if (! queue.push (juce::MidiMessage (marker, 2), (float) size, sample))
        return false;
    // Moved on only once the marker is queued, so after a refused push the next long message
    // overwrites these bytes.
    longWrite.store (w + size, std::memory_order_release);
    return true;
}

juce::MidiMessage MidiOutThrottle::takeLong (int size)
{
    const int r = longRead.load (std::memory_order_relaxed);
    juce::HeapBlock<juce::uint8> bytes ((size_t) juce::jmax (1, size));
    for (int i = 0; i < size; ++i)
        bytes[i] = longBytes[(size_t) ((r + i) & (longBytesCapacity - 1))];
    longRead.store (r + size, std::memory_order_release);
    return juce::MidiMessage (bytes.get (), size);
}

void MidiOutThrottle::open ()
{
    for (auto& s : streams)
    {
        s.pending = false;
        s.lastSent = 0;
    }
    accepting = true;
}

void MidiOutThrottle::close ()
{
    accepting = false;
    // The audio thread may be writing: only the consumer side moves, so the writer's index is never reset under it.
    queue.drain (
        [this] (const Queue::Entry& e)
        {
            if (isLongMarker (e))
                longRead.store (longRead.load (std::memory_order_relaxed) + (int) e.value, std::memory_order_release);
        });
}

int MidiOutThrottle::streamKey (const juce::MidiMessage& m) noexcept
{
    const int c = m.getChannel ();
    if (c < 1)
        return -1;
    // Controllers take keys 0 to 127 of a channel, bend 128 and pressure 129: controller 74 on
    // channel 2 gives 131 + 74 = 205.
    const int base = (c - 1) * 131;
    if (m.isController ())
        return base + m.getControllerNumber ();
    if (m.isPitchWheel ())
        return base + 128;
    if (m.isChannelPressure ())
        return base + 129;
    return -1;
}

bool MidiOutThrottle::neverThrottled (const juce::MidiMessage& m) noexcept
{
    if (! m.isController ())
        return false;
    const int n = m.getControllerNumber ();
    // Data entry, the fine halves of controllers, pedals, parameter selection and channel mode
    // messages: each one counts, so a later value cannot stand in for a dropped one.
    return n == 6 || (n >= 32 && n <= 69) || (n >= 98 && n <= 101) || n >= 120;
}

juce::uint32 MidiOutThrottle::spacingFor (const juce::MidiMessage& m, juce::uint32 d) noexcept
{
    if (m.isPitchWheel ())
        return d;
    // At 100 messages per second d is 10: bends keep 10 ms apart, pressure and controller 74 20
    // ms, other controllers 40 ms.
    if (m.isChannelPressure () || (m.isController () && m.getControllerNumber () == 74))
        return 2 * d;
    return 4 * d;
}

void MidiOutThrottle::queueBlock (const juce::MidiBuffer& buffer, const juce::MidiBuffer& incoming) noexcept
{
    if (! accepting.load (std::memory_order_relaxed) || buffer.isEmpty ())
        return;
    const bool skipEchoes = ! passthrough.load (std::memory_order_relaxed) && ! incoming.isEmpty ();
    for (const auto m : buffer)
    {
        if (skipEchoes)
        {
            bool echoed = false;
            for (const auto in : incoming)
                if (in.numBytes == m.numBytes && std::memcmp (in.data, m.data, (size_t) m.numBytes) == 0)
                {
                    echoed = true;
                    break;
                }
            if (echoed)
            {
                echoBlocked.fetch_add (1, std::memory_order_relaxed);
                continue;
            }
        }
        // The NaN marks a short message, since isLongMarker takes a real number for a length.
        const bool queued = m.numBytes > 8 ? pushLong (m.data, m.numBytes, m.samplePosition)
                                           : queue.push (juce::MidiMessage (m.data, m.numBytes),
                                                         std::numeric_limits<float>::quiet_NaN (), m.samplePosition);
        if (! queued)
        {
            ++heldBack;
            break;
        }
    }
    wake.signal ();
}

} // namespace quirkstave
