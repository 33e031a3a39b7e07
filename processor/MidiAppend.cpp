/*
 * Appends MIDI events straight onto a juce::MidiBuffer's byte storage, and on top of that copies
 * sample ranges and merges two buffers. Every write goes through add, which holds the order of
 * times for the others.
 */
#include "processor/MidiAppend.h"

#include <cstdint>
#include <cstring>

namespace quirkstave
{
MidiAppender::MidiAppender (juce::MidiBuffer& target) noexcept : buffer (target)
{
    // Starts from the target's last time, so new events never sort ahead of those already there.
    if (! buffer.isEmpty ())
        lastTime = buffer.getLastEventTime ();
}

void MidiAppender::add (const juce::uint8* bytes, int size, int time)
{
    // The length field has 16 bits; an event that does not fit is dropped whole.
    if (bytes == nullptr || size <= 0 || size > 65535)
        return;
    time = juce::jmax (time, lastTime);
    lastTime = time;
    auto& data = buffer.data;
    const int at = data.size ();
    // Time and length take 6 bytes, so a 3-byte message grows the storage by 9.
    constexpr int header = (int) (sizeof (int32_t) + sizeof (uint16_t));
    data.insertMultiple (at, 0, header + size);
    auto* d = data.begin () + at;
    juce::writeUnaligned<int32_t> (d, time);
    juce::writeUnaligned<uint16_t> (d + sizeof (int32_t), (uint16_t) size);
    std::memcpy (d + header, bytes, (size_t) size);
}

void MidiAppender::addEvents (const juce::MidiBuffer& source, int startSample, int numSamples, int delta)
{
    for (const auto m : source)
    {
        if (m.samplePosition < startSample)
            continue;
        // Stopping here relies on the source being in time order.
        if (numSamples >= 0 && m.samplePosition >= startSample + numSamples)
            break;
        add (m.data, m.numBytes, m.samplePosition + delta);
    }
}

void mergeMidiInOrder (const juce::MidiBuffer& first, const juce::MidiBuffer& second, juce::MidiBuffer& target)
{
    jassert (&target != &first && &target != &second);
    target.clear ();
    MidiAppender append (target);
    auto a = first.cbegin (), b = second.cbegin ();
    while (a != first.cend () || b != second.cend ())
    {
        const bool fromFirst =
            b == second.cend () || (a != first.cend () && (*a).samplePosition <= (*b).samplePosition);
        const auto m = fromFirst ? *a : *b;
        append.add (m.data, m.numBytes, m.samplePosition);
        if (fromFirst)
            ++a;
        else
            ++b;
    }
}
} // namespace quirkstave
