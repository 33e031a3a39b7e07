#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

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
    keeps the same order. */
class MidiEventSink
{
public:
    explicit MidiEventSink (int capacity = 4096);

    /** The buffer that flush() writes into; must stay alive until flush(). */
    void begin (juce::MidiBuffer& target) noexcept;

    /** Events of a later sub-block: their samples move by shift and stop at lastSample. */
    void setShift (int shift, int lastSample) noexcept;

    // the interface of juce::MidiBuffer that the byte helpers use
    void addEvent (const uint8_t* bytes, int size, int sample);

    /** Sorts what was collected and merges it into the target. */
    void flush();

    /** Reserves the merge buffer for targets of up to this many bytes. */
    void reserveMergeBytes (size_t bytes) { merged.ensureSize (bytes); }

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
};
