/*
 * Gathers short MIDI messages in a list of fixed capacity and writes them into a juce::MidiBuffer
 * in sample order. begin must name the target first, as addEvent drops events without one. flush
 * sorts the list, writes it in one of three ways depending on what the target holds, and empties
 * it. addEvent also flushes by itself when the list is full or a long message arrives, so the
 * target can change before the final flush.
 */
#include "engine/MidiEventSink.h"

#include <algorithm>
#include <cstring>

namespace quirkstave
{

void appendMidiInOrder (juce::MidiBuffer& buffer, const uint8_t* bytes, int size, int sample)
{
    constexpr int header = (int) (sizeof (int32_t) + sizeof (uint16_t));
    auto& data = buffer.data;
    const int at = data.size ();

    data.insertMultiple (at, 0, header + size);
    // Taken only after the insertion, which may move the array's storage.
    auto* d = data.getRawDataPointer () + at;
    // Records follow each other without padding, so a field can sit at any address: a three-byte
    // message takes 6 + 3 = 9 bytes.
    juce::writeUnaligned<int32_t> (d, sample);
    juce::writeUnaligned<uint16_t> (d + sizeof (int32_t), (uint16_t) size);
    std::memcpy (d + header, bytes, (size_t) size);
}

MidiEventSink::MidiEventSink (int eventCapacity) : capacity (std::max (16, eventCapacity))
{
    events.reserve ((size_t) capacity);
    prepare ();
}

size_t MidiEventSink::mergeBytes () const noexcept
{
    // With the default capacity: 65536 + 4096 * 9 = 102400 bytes.
    return (size_t) hostBytesBound + (size_t) capacity * (size_t) bytesPerEvent;
}

void MidiEventSink::prepare ()
{
    merged.ensureSize (mergeBytes ());
}

void MidiEventSink::begin (juce::MidiBuffer& buffer) noexcept
{
    target = &buffer;
    events.clear ();
    shift = 0;
    lastSample = -1;
}

void MidiEventSink::setShift (int newShift, int newLastSample) noexcept
{
    shift = newShift;
    lastSample = newLastSample;
}

void MidiEventSink::addEvent (const uint8_t* bytes, int size, int sample)
{
    if (target == nullptr || size < 1)
        return;

    // An Event holds three bytes, so longer messages go straight to the target. Flushing first
    // keeps earlier events of the same sample in front.
    if (size > 3)
    {
        flush ();
        target->addEvent (bytes, size, sample);
        return;
    }

    if ((int) events.size () >= capacity)
        flush ();

    // With shift 256 and lastSample 260, sample 3 becomes 259 and sample 10 stops at 260. A
    // negative lastSample switches the limit off.
    int at = sample + shift;

    if (lastSample >= 0)
        at = std::min (at, lastSample);

    Event e{at, (uint8_t) size, {0, 0, 0}};
    std::memcpy (e.bytes, bytes, (size_t) size);
    events.push_back (e);
}

void MidiEventSink::flush ()
{
    if (target == nullptr || events.empty ())
        return;

    // A stable insertion sort: the engine adds its events almost in order, and this never allocates.
    for (std::size_t i = 1; i < events.size (); ++i)
    {
        const Event e = events[i];
        std::size_t j = i;

        // Strictly greater, so events at one sample keep their order and a bend stays ahead of its
        // note-on.
        while (j > 0 && events[j - 1].sample > e.sample)
        {
            events[j] = events[j - 1];
            --j;
        }

        events[j] = e;
    }

    if (target->isEmpty ())
    {
        for (const auto& e : events)
            appendMidiInOrder (*target, e.bytes, e.size, e.sample);
    }
    else if ((size_t) target->data.size () + events.size () * (size_t) bytesPerEvent > mergeBytes ())
    {
        // More than the merge buffer was reserved for: addEvent puts each after everything at its
        // sample, the same order as the merge below.
        for (const auto& e : events)
            target->addEvent (e.bytes, e.size, e.sample);
    }
    else
    {
        // What the buffer already held stays in front at equal samples.
        merged.clear ();
        std::size_t next = 0;

        for (const auto existing : *target)
        {
            // Strictly less, which lets the target's own event go first at equal samples.
            for (; next < events.size () && events[next].sample < existing.samplePosition; ++next)
                appendMidiInOrder (merged, events[next].bytes, events[next].size, events[next].sample);

            appendMidiInOrder (merged, existing.data, existing.numBytes, existing.samplePosition);
        }

        for (; next < events.size (); ++next)
            appendMidiInOrder (merged, events[next].bytes, events[next].size, events[next].sample);

        // Copying back instead of swapping keeps the reserved storage in merged for the next
        // flush.
        target->data.clearQuick ();
        target->data.addArray (merged.data.getRawDataPointer (), merged.data.size ());
    }

    events.clear ();
}

} // namespace quirkstave
