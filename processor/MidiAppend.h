#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace quirkstave
{
/** Fills a MIDI buffer at its end in constant time per event, where juce::MidiBuffer::addEvent
    walks the buffer from its start on every add (a burst of n events would cost n² steps). Events
    come in time order; one earlier than the last keeps its place in the order given and takes the
    last one's time. Each event is given whole (its real length, a data byte count below 65,536).
    Allocates only when the buffer's storage is short. Any thread; one buffer on one thread. */
class MidiAppender
{
public:
    explicit MidiAppender (juce::MidiBuffer& target) noexcept;

    void add (const juce::uint8* bytes, int size, int time);
    /** As juce::MidiBuffer::addEvents: the source's events from startSample on (numSamples of
        them, or all for a negative count), each moved by delta. */
    void addEvents (const juce::MidiBuffer& source, int startSample = 0, int numSamples = -1, int delta = 0);

private:
    juce::MidiBuffer& buffer;
    int lastTime = std::numeric_limits<int>::min ();
};
/** Both buffers' events in time order into target (emptied first), where one time holds the
    first's events ahead of the second's: what adding the second's events one at a time to a copy
    of the first gives, in linear time. Target must be neither source. */
void mergeMidiInOrder (const juce::MidiBuffer& first, const juce::MidiBuffer& second, juce::MidiBuffer& target);
} // namespace quirkstave
