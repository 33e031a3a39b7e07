/*
 * Builds the bytes of a Standard MIDI File from events collected per track. Events are appended in
 * any order with fractional ticks; sortAndMatch then orders them and closes re-struck keys, and
 * writeChunk turns them into delta times and messages. The writer neither sorts nor matches, so
 * sortAndMatch has to run before writeStandardMidiFile. That function sizes one block from the
 * tracks' chunkSizeBound sums, and writeChunk fills it without bounds checks, so the bound has to
 * grow with anything new that is written.
 */
#include "noteio/SmfWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quirkstave
{

namespace
{
bool isNoteOn (const SmfTrack::Event& e) noexcept
{
    return e.size == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0;
}

// A note-on with velocity 0 counts as a note-off, as MIDI defines it. The size test also keeps
// meta events out, whose size is 0.
bool isNoteOff (const SmfTrack::Event& e) noexcept
{
    return e.size == 3 && ((e.bytes[0] & 0xF0) == 0x80 || ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] == 0));
}
/** Stable by tick. Exports are dense in time, so a counting pass over buckets of whole ticks
    followed by an insertion sort inside each bucket does in two linear passes what a merge sort
    needs twenty for; sparse or odd lists take the merge sort. Buckets are widened so there are
    about a quarter as many as events: the counts stay small next to the events themselves. */
void sortByTick (std::vector<SmfTrack::Event>& events)
{
    auto byTick = [] (const SmfTrack::Event& a, const SmfTrack::Event& b) { return a.tick < b.tick; };
    double highest = 0.0;
    bool countable = events.size () > 1024;

    for (const auto& e : events)
    {
        // Written as a negated range so that NaN fails it too. A negative or huge tick could not
        // be turned into a bucket index.
        if (! (e.tick >= 0.0 && e.tick < 1.0e12))
        {
            countable = false;
            break;
        }
        highest = std::max (highest, e.tick);
    }

    // Dense means at most four ticks per event on average; beyond that the merge sort is used.
    if (! countable || highest > 4.0 * (double) events.size ())
    {
        std::stable_sort (events.begin (), events.end (), byTick);
        return;
    }

    // With 10000 events and a highest tick of 40000 the width is floor (40000 / 2500) = 16 ticks,
    // which gives 2501 buckets. The floor of 1 keeps the division in bucketOf valid when the
    // events outnumber the ticks.
    const double width = std::max (1.0, std::floor (highest / (0.25 * (double) events.size ())));
    const auto bucketOf = [width] (const SmfTrack::Event& e) { return (size_t) (e.tick / width); };
    const auto buckets = bucketOf ({highest}) + 1;

    // starts[b] is where bucket b begins; placing advances it, so afterwards it is where b ends.
    std::vector<std::uint32_t> starts (buckets + 1, 0);
    // Counts go one slot up so that the running sum yields starts: bucket sizes 2, 0, 3 become 0,
    // 2, 0, 3 and then 0, 2, 2, 5.
    for (const auto& e : events)
        ++starts[bucketOf (e) + 1];
    for (size_t i = 1; i < starts.size (); ++i)
        starts[i] += starts[i - 1];

    // Each event's place, then the permutation applied in place: a list of indices is a quarter
    // of a second list of events, and a large export is mostly the cost of fresh memory.
    std::vector<std::uint32_t> place (events.size ());
    // Handing out places in the original order keeps events of one bucket in the order they were
    // added.
    for (size_t i = 0; i < events.size (); ++i)
        place[i] = starts[bucketOf (events[i])]++;
    for (std::uint32_t i = 0; i < (std::uint32_t) events.size (); ++i)
        while (place[i] != i)
        {
            // Each swap brings one event to its final place, so a cycle ends once the right event
            // has arrived at i, and the whole loop makes fewer swaps than there are events.
            const auto to = place[i];
            std::swap (events[i], events[to]);
            std::swap (place[i], place[to]);
        }

    std::uint32_t first = 0;
    for (size_t b = 0; b < buckets; ++b)
    {
        const auto last = starts[b];
        // The strict comparison leaves equal ticks alone, which keeps the sort stable. An empty
        // bucket has last == first and is passed over.
        for (auto i = first + 1; i < last; ++i)
            for (auto j = i; j > first && byTick (events[j], events[j - 1]); --j)
                std::swap (events[j], events[j - 1]);
        first = last;
    }
}
} // namespace

void SmfTrack::add (double tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int size)
{
    Event e;
    e.tick = tick;
    e.size = (std::uint8_t) size;
    e.bytes[0] = status;
    e.bytes[1] = data1;
    e.bytes[2] = data2;
    events.push_back (e);
}

void SmfTrack::addMeta (double tick, std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    Event e;
    e.tick = tick;
    // The index is taken before the push, so it names the payload about to be stored. metas and
    // metaTypes grow together and share this index.
    e.meta = (std::int32_t) metas.size ();
    metas.push_back (payload);
    metaTypes.push_back (type);
    events.push_back (e);
}

void SmfTrack::addEvent (const Event& event, const SmfTrack& source)
{
    // A meta index is valid only in the store of its own track, so the payload is copied over and
    // gets a new index here.
    if (event.meta >= 0)
        addMeta (event.tick, source.metaType (event), source.metaPayload (event));
    else
        events.push_back (event);
}

void SmfTrack::sortAndMatch ()
{
    sortByTick (events);

    // Two passes: the common case inserts nothing and then needs no second list.
    auto match = [this] (std::vector<Event>* into)
    {
        // One flag per channel and key, at channel * 128 + key: key 60 on channel nibble 1 is slot
        // 188.
        std::array<bool, 16 * 128> sounding{};
        size_t inserted = 0;

        for (const auto& e : events)
        {
            if (isNoteOn (e))
            {
                const auto slot = (size_t) ((e.bytes[0] & 0x0F) * 128 + (e.bytes[1] & 0x7F));

                if (sounding[slot])
                {
                    ++inserted;
                    if (into != nullptr)
                    {
                        // The copy keeps the tick and key of the new note-on and lands right
                        // before it. Note-ons of one key at 0 and 480 with an off at 960 become on
                        // 0, off 480, on 480, off 960.
                        Event off = e;
                        off.bytes[0] = (std::uint8_t) (0x80 | (e.bytes[0] & 0x0F));
                        off.bytes[2] = 0;
                        into->push_back (off);
                    }
                }

                sounding[slot] = true;
            }
            else if (isNoteOff (e))
            {
                sounding[(size_t) ((e.bytes[0] & 0x0F) * 128 + (e.bytes[1] & 0x7F))] = false;
            }

            if (into != nullptr)
                into->push_back (e);
        }

        return inserted;
    };

    // A counting run first; its result also gives the exact size of the second list.
    const auto inserted = match (nullptr);
    if (inserted == 0)
        return;

    std::vector<Event> matched;
    matched.reserve (events.size () + inserted);
    match (&matched);
    events.swap (matched);
}

size_t SmfTrack::chunkSizeBound () const noexcept
{
    // 8 bytes of chunk head and 4 of end-of-track. Each event adds up to 5 for its delta time,
    // then its message bytes, or for a meta event 2 for FF and type, up to 5 for the length, and
    // the payload. Running status can only make it shorter.
    size_t worst = 8 + 4;
    for (const auto& e : events)
        worst += 5 + (e.meta >= 0 ? 2 + 5 + metas[(size_t) e.meta].size () : e.size);
    return worst;
}

std::uint8_t* SmfTrack::writeChunk (std::uint8_t* out) const
{
    // Leaves room for the head, which is filled in last because the length is known only then.
    auto* p = out + 8;

    auto variableLength = [&p] (std::uint32_t value)
    {
        // Seven bits per byte, lowest group first, then emitted in reverse with the top bit set on
        // all but the last byte: 300 goes out as 0x82 0x2C. A 32-bit value needs at most 5 bytes.
        std::uint8_t buffer[5];
        int n = 0;
        buffer[n++] = (std::uint8_t) (value & 0x7F);
        while ((value >>= 7) != 0)
            buffer[n++] = (std::uint8_t) ((value & 0x7F) | 0x80);
        while (n > 0)
            *p++ = buffer[--n];
    };

    long lastTick = 0;
    std::uint8_t lastStatus = 0;

    for (const auto& e : events)
    {
        // The absolute time is rounded, not the difference, so rounding errors do not add up:
        // ticks 0.4, 0.8 and 1.2 become 0, 1, 1 and deltas 0, 1, 0.
        const auto tick = (long) std::nearbyint (e.tick);
        variableLength ((std::uint32_t) std::max (0L, tick - lastTick));
        lastTick = tick;

        if (e.meta >= 0)
        {
            const auto& payload = metas[(size_t) e.meta];
            *p++ = 0xFF;
            *p++ = metaTypes[(size_t) e.meta];
            variableLength ((std::uint32_t) payload.size ());
            p = std::copy (payload.begin (), payload.end (), p);
            // A meta event ends running status, so the next channel message has to carry its
            // status byte again.
            lastStatus = 0xFF;
            continue;
        }

        // A repeated status byte is left out: 90 3C 64 followed by 90 40 64 writes only 40 64 the
        // second time. One-byte messages keep theirs, or nothing would be written.
        const bool running = e.bytes[0] == lastStatus && e.size > 1;
        p = std::copy (e.bytes + (running ? 1 : 0), e.bytes + e.size, p);
        lastStatus = e.bytes[0];
    }

    for (std::uint8_t b : {0x00, 0xFF, 0x2F, 0x00})
        *p++ = b;

    // The length is big-endian and does not count the 8 bytes of the head.
    const auto length = (std::uint32_t) (p - out - 8);
    const std::uint8_t head[8] = {'M',
                                  'T',
                                  'r',
                                  'k',
                                  (std::uint8_t) (length >> 24),
                                  (std::uint8_t) (length >> 16),
                                  (std::uint8_t) (length >> 8),
                                  (std::uint8_t) length};
    std::copy (head, head + 8, out);
    return p;
}

juce::MemoryBlock writeStandardMidiFile (const std::vector<SmfTrack>& tracks, int ticksPerQuarter)
{
    size_t bound = 14;
    for (const auto& track : tracks)
        bound += track.chunkSizeBound ();

    juce::MemoryBlock out (bound, false);
    auto* start = static_cast<std::uint8_t*> (out.getData ());
    const auto count = (std::uint32_t) tracks.size ();
    // Kept to 15 bits and above zero: a set top bit would make the field mean SMPTE time instead
    // of ticks per quarter.
    const auto division = (std::uint32_t) std::clamp (ticksPerQuarter, 1, 0x7FFF);
    const std::uint8_t header[14] = {'M',
                                     'T',
                                     'h',
                                     'd',
                                     0,
                                     0,
                                     0,
                                     6,
                                     0,
                                     1,
                                     (std::uint8_t) (count >> 8),
                                     (std::uint8_t) count,
                                     (std::uint8_t) (division >> 8),
                                     (std::uint8_t) division};
    auto* p = std::copy (header, header + 14, start);

    for (const auto& track : tracks)
        p = track.writeChunk (p);

    // The block was allocated at the upper bound and uninitialised, so it is cut to what was
    // really written.
    out.setSize ((size_t) (p - start));
    return out;
}

} // namespace quirkstave
