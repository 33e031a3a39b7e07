#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** The events of one track of a Standard MIDI File being built: appended in any order, with
    fractional tick times, then sorted once and written as a track chunk. Building the bytes here
    instead of event by event through juce::MidiMessageSequence keeps a large export linear.

    One builder belongs to one thread at a time (message thread or a worker).
*/
class SmfTrack
{
public:
    struct Event
    {
        double tick = 0.0;
        std::uint8_t bytes[3]{};
        std::uint8_t size = 0;  // 1..3 for channel messages, 0 for a meta event
        std::int32_t meta = -1; // index into the meta store for meta events
    };

    /** A channel message of one to three bytes. */
    void add (double tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int size = 3);
    /** A meta event: type and payload (FF type length payload). */
    void addMeta (double tick, std::uint8_t type, const std::vector<std::uint8_t>& payload);
    void addEvent (const Event& event, const SmfTrack& source);

    /** Stable sort by time (events at one time keep their order), then the note-on/note-off
        matching of a MIDI sequence: a key struck again on its channel while still sounding gets
        a note-off just before the new note-on, as JUCE's updateMatchedPairs inserts. */
    void sortAndMatch ();

    const std::vector<Event>& getEvents () const noexcept { return events; }
    const std::vector<std::uint8_t>& metaPayload (const Event& e) const { return metas[(size_t) e.meta]; }
    std::uint8_t metaType (const Event& e) const noexcept { return metaTypes[(size_t) e.meta]; }

    /** Bytes writeChunk needs at most. */
    size_t chunkSizeBound () const noexcept;

    /** Writes "MTrk", the length and the events with running status and an end-of-track at the
        pointer, which has room for chunkSizeBound() bytes; returns the end of what it wrote. */
    std::uint8_t* writeChunk (std::uint8_t* out) const;

    void reserve (size_t n) { events.reserve (n); }

private:
    std::vector<Event> events;
    std::vector<std::vector<std::uint8_t>> metas;
    std::vector<std::uint8_t> metaTypes;
};

/** The whole file: header "MThd", format 1, the tracks in order. */
juce::MemoryBlock writeStandardMidiFile (const std::vector<SmfTrack>& tracks, int ticksPerQuarter);

} // namespace quirkstave
