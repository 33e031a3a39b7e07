#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** Appends an event behind every event already in the buffer, in constant time.

    juce::MidiBuffer::addEvent searches the buffer from its start for every event, so a block of a
    thousand events costs a million steps. This writes the buffer's own layout (sample as int32,
    size as uint16, then the bytes) at its end instead. The caller guarantees that sample is not
    below the sample of the buffer's last event; the tests pin the layout against JUCE's reader. */
void appendMidiInOrder (juce::MidiBuffer& buffer, const uint8_t* bytes, int size, int sample);

/** Collects the short channel messages of one engine call and hands them to a juce::MidiBuffer in
    one ordered pass, with the same result as adding them one by one with addEvent: by sample, and
    at equal samples after what the buffer already held, in the order they were added.

    Capacity is reserved once; a call that produces more events than that flushes early, which
    keeps the same order. Merging into a target that already holds events goes through a buffer
    reserved for hostBytesBound bytes of the target's own plus one full collection; a larger target
    takes the collected events one by one in place instead (slower, same order), so the sink itself
    never allocates after construction. Growing the target is the target owner's affair. */
class MidiEventSink
{
public:
    /** What a host's MIDI buffer is expected to bring into one block, in juce::MidiBuffer bytes
        (about 7000 three-byte messages). */
    static constexpr int hostBytesBound = 65536;

    /** What one collected event takes in a juce::MidiBuffer: sample, size, up to 3 bytes. */
    static constexpr int bytesPerEvent = (int) (sizeof (int32_t) + sizeof (uint16_t)) + 3;

    explicit MidiEventSink (int capacity = 4096);

    /** The buffer that flush() writes into; must stay alive until flush(). */
    void begin (juce::MidiBuffer& target) noexcept;

    /** Events of a later sub-block: their samples move by shift and stop at lastSample. */
    void setShift (int shift, int lastSample) noexcept;

    // the interface of juce::MidiBuffer that the byte helpers use
    void addEvent (const uint8_t* bytes, int size, int sample);

    /** Sorts what was collected and merges it into the target. */
    void flush ();

    /** Control thread: makes sure the merge buffer holds its bound (see above). */
    void prepare ();

private:
    struct Event
    {
        int sample;
        uint8_t size;
        uint8_t bytes[3];
    };

    std::vector<Event> events;
    int capacity;
    int shift = 0, lastSample = -1;
    juce::MidiBuffer* target = nullptr;
    juce::MidiBuffer merged;

    size_t mergeBytes () const noexcept;
};

} // namespace quirkstave
