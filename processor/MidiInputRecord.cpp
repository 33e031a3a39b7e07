/*
 * Keeps the latest values of incoming MIDI in atomics, so that another thread can read them
 * without locks. take sorts one message into its value, takeBlock feeds it a buffer, and value
 * reads one back by source number. Learning is a separate hand-over: setLearnArmed opens it, the
 * first offerLearnedSource closes it with a result, and takeLearned collects that once.
 */
#include "processor/MidiInputRecord.h"

#include <algorithm>

namespace quirkstave
{

void MidiInputRecord::offerLearnedSource (int source, int cc) noexcept
{
    // Only the first qualifying message of an armed learn counts: the disarm decides who wins.
    bool armed = true;
    if (! modSourceLearnArmed.compare_exchange_strong (armed, false, std::memory_order_acq_rel))
        return;
    learnedModSourceCC.store (cc, std::memory_order_relaxed);
    // The release store publishes the controller written just before it; takeLearned's acquire
    // relies on that order.
    learnedModSource.store (source, std::memory_order_release);
}

void MidiInputRecord::take (const juce::uint8* d, int size, juce::uint32 nowMs) noexcept
{
    // Needs a channel status byte first: stray data bytes, system messages and anything longer
    // than 3 bytes are ignored.
    if (d == nullptr || size < 1 || size > 3 || d[0] < 0x80 || d[0] >= 0xf0)
        return;
    const int status = d[0] & 0xf0, channel = (d[0] & 0x0f) + 1;
    auto& in = liveModInputs;
    switch (status)
    {
        case 0x90:
            if (size < 3)
                return;
            noteMs.store (nowMs, std::memory_order_relaxed);
            // Velocity 0 is a note-off in MIDI: it stamps the time but leaves trigger channel and
            // velocity alone.
            if (d[2] > 0)
            {
                in.triggerChannel.store (channel, std::memory_order_relaxed);
                in.velocity.store (d[2] & 0x7f, std::memory_order_relaxed);
            }
            return;
        case 0x80:
            if (size >= 3)
                noteMs.store (nowMs, std::memory_order_relaxed);
            return;
        case 0xd0:
            if (size < 2)
                return;
            in.pressure.store (d[1] & 0x7f, std::memory_order_relaxed);
            return;
        case 0xb0:
        {
            if (size < 3)
                return;
            const int number = d[1] & 0x7f, v = d[2] & 0x7f;
            in.controllers[(size_t) number].store (v, std::memory_order_relaxed);
            // Controller 74 lands in both its own slot and slide.
            if (number == 74)
                in.slide.store (v, std::memory_order_relaxed);
            return;
        }
        case 0xe0:
        {
            if (size < 3)
                return;
            // The low seven bits come first: bytes 0 and 64 give 8192, the centre.
            const int v = (d[1] & 0x7f) | ((d[2] & 0x7f) << 7);
            // Before the first note the trigger channel is 0 and matches nothing. If it is 1, a
            // bend updates both values.
            const bool onTriggerChannel = channel == in.triggerChannel.load (std::memory_order_relaxed);
            if (onTriggerChannel)
                in.noteBend.store (v, std::memory_order_relaxed);
            if (channel == 1)
                in.pitchWheel.store (v, std::memory_order_relaxed);
            return;
        }
        default:
            return;
    }
}

void MidiInputRecord::takeBlock (const juce::MidiBuffer& midi, juce::uint32 nowMs) noexcept
{
    for (const auto m : midi)
        take (m.data, m.numBytes, nowMs);
}

void MidiInputRecord::reset () noexcept
{
    auto& in = liveModInputs;
    // Bends rest at their centre, the other values at 0.
    in.noteBend = 8192;
    in.pitchWheel = 8192;
    in.pressure = 0;
    in.slide = 0;
    in.velocity = 0;
    in.triggerChannel = 0;
    for (auto& c : in.controllers)
        c.store (0, std::memory_order_relaxed);
}

int MidiInputRecord::value (int source, int cc) const noexcept
{
    const auto& in = liveModInputs;
    switch (source)
    {
        case noteBend:
            return in.noteBend.load (std::memory_order_relaxed);
        case pressure:
            return in.pressure.load (std::memory_order_relaxed);
        case slide:
            return in.slide.load (std::memory_order_relaxed);
        case pitchWheel:
            return in.pitchWheel.load (std::memory_order_relaxed);
        case controller:
            return in.controllers[(size_t) std::clamp (cc, 0, 127)].load (std::memory_order_relaxed);
        case velocity:
            return in.velocity.load (std::memory_order_relaxed);
        default:
            return -1;
    }
}

void MidiInputRecord::setLearnArmed (bool armed) noexcept
{
    // Clears the old result before arming; the other order could erase a source learned in
    // between.
    learnedModSource.exchange (-1, std::memory_order_acq_rel);
    modSourceLearnArmed.exchange (armed, std::memory_order_acq_rel);
}

bool MidiInputRecord::takeLearned (int& source, int& cc) noexcept
{
    // A plain read first, so polling without a result writes nothing.
    if (learnedModSource.load (std::memory_order_acquire) < 0)
        return false;
    const int learned = learnedModSource.exchange (-1, std::memory_order_acq_rel);
    if (learned < 0)
        return false;
    source = learned;
    cc = learned == controller ? learnedModSourceCC.load (std::memory_order_relaxed) : 1;
    return true;
}

} // namespace quirkstave
