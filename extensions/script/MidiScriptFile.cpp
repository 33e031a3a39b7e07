#include "extensions/script/MidiScriptFile.h"
#include "settings/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quirkstave
{

namespace
{
constexpr int eventLimit = 2000000;

const char* const tooMany = "more than 2,000,000 events";

struct Reader
{
    const uint8_t* data;
    size_t size, pos = 0;
    bool has (size_t n) const { return pos + n <= size; }
    uint32_t be (int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | data[pos++];
        return v;
    }
    bool vlq (uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (! has (1))
                return false;
            const auto b = data[pos++];
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
};

// A million events are read in well under a second only when no name is looked up in the string
// pool and no type text is built per event: both are made once here.
struct Names
{
    const juce::Identifier tick{"tick"}, type{"type"}, note{"note"}, velocity{"velocity"}, value{"value"}, cc{"cc"},
        channel{"channel"}, bpm{"bpm"}, num{"num"}, den{"den"}, text{"text"};
    const juce::var noteOn{"noteOn"}, noteOff{"noteOff"}, pitchBend{"pitchBend"}, ccType{"cc"}, program{"program"},
        pressure{"pressure"}, polyPressure{"polyPressure"}, tempo{"tempo"}, timeSignature{"timeSignature"},
        trackName{"trackName"};
};

const Names& names ()
{
    static const Names n;
    return n;
}

juce::DynamicObject* newEvent (juce::int64 tick, const juce::var& type)
{
    auto* e = new juce::DynamicObject ();
    e->setProperty (names ().tick, tick);
    e->setProperty (names ().type, type);
    return e;
}

/** What the order of a track's events depends on: its tick and whether it starts or ends a note. */
struct EventKey
{
    juce::int64 tick = 0;
    int kind = 0; // 0 other, 1 note-on, 2 note-off
    int channel = 0, note = 0;
};

/** The events in the order the toolkit's file reader gives a track: at one tick a note-off before
    a note-on (the same stable sort), and a note-on that repeats a sounding note on its channel
    first ends it with a note-off of velocity 0. False when the event limit is passed. */
bool orderAsTheReaderDoes (juce::Array<juce::var>& events, std::vector<EventKey>& keys, int& count)
{
    std::vector<size_t> order (keys.size ());
    for (size_t i = 0; i < order.size (); ++i)
        order[i] = i;
    std::stable_sort (order.begin (), order.end (),
                      [&keys] (size_t a, size_t b)
                      {
                          if (keys[a].tick != keys[b].tick)
                              return keys[a].tick < keys[b].tick;
                          return keys[a].kind == 2 && keys[b].kind == 1;
                      });
    const auto& n = names ();
    juce::Array<juce::var> sorted;
    sorted.ensureStorageAllocated (events.size ());
    std::vector<bool> sounding (16 * 256, false);
    for (const auto i : order)
    {
        const auto& key = keys[i];
        const auto slot = (size_t) (key.channel * 256 + key.note);
        if (key.kind == 1 && sounding[slot])
        {
            if (++count > eventLimit)
                return false;
            auto* off = newEvent (key.tick, n.noteOff);
            off->setProperty (n.note, key.note);
            off->setProperty (n.velocity, 0);
            off->setProperty (n.channel, key.channel + 1);
            sorted.add (juce::var (off));
        }
        if (key.kind != 0)
            sounding[slot] = key.kind == 1;
        if (! events.getReference ((int) i).isVoid ())
            sorted.add (std::move (events.getReference ((int) i)));
    }
    events.swapWith (sorted);
    return true;
}

/** The toolkit's length of a short message from its status byte (system messages included). */
int shortMessageLength (uint8_t status)
{
    if (status < 0xF0)
        return (status >> 4) == 0xC || (status >> 4) == 0xD ? 2 : 3;
    return status == 0xF2 ? 3 : (status == 0xF1 || status == 0xF3) ? 2 : 1;
}

/** One track's events, tokenised as the toolkit's file reader does (to the chunk's end; a short
    message cut off by it reads its missing bytes as 0); false when the event limit is passed. */
bool readTrack (Reader r, int& count, juce::Array<juce::var>& events)
{
    const auto& n = names ();
    std::vector<EventKey> keys;
    // Most events take three or four bytes: one allocation for the track's list in most files.
    events.ensureStorageAllocated (events.size () + (int) std::min<size_t> (r.size / 3, (size_t) eventLimit));
    // An event the script does not see still takes its place in the reader's sort.
    auto unseen = [&events, &keys] (juce::int64 at)
    {
        events.add (juce::var ());
        keys.push_back ({at, 0, 0, 0});
    };
    juce::int64 tick = 0;
    uint8_t status = 0;
    while (r.pos < r.size)
    {
        uint32_t delta = 0;
        if (! r.vlq (delta) || ! r.has (1))
            break;
        tick += delta;
        uint8_t first = r.data[r.pos];
        if (first & 0x80)
            ++r.pos;
        else if (status == 0)
            break; // data without a status: the rest of the track is unreadable
        else
            first = status;
        if (++count > eventLimit)
            return false;
        if (first == 0xFF)
        {
            // A length that cannot be read counts as 0; data past the chunk's end is cut off.
            const auto type = r.has (1) ? r.data[r.pos] : (uint8_t) 0;
            const auto typeAt = r.pos;
            r.pos = std::min (r.size, r.pos + 1);
            uint32_t length = 0;
            if (! r.vlq (length))
            {
                length = 0;
                r.pos = std::min (r.size, typeAt + 1);
            }
            const auto available = std::min<size_t> (length, r.size - r.pos);
            const auto* d = r.data + r.pos;
            r.pos += available;
            if (type == 0x51)
            {
                const double seconds = available >= 3 ? ((d[0] << 16) | (d[1] << 8) | d[2]) / 1000000.0 : 0.0;
                auto* e = newEvent (tick, n.tempo);
                e->setProperty (n.bpm, 60.0 / std::max (0.000001, seconds));
                events.add (juce::var (e));
                keys.push_back ({tick, 0, 0, 0});
            }
            else if (type == 0x58)
            {
                auto* e = newEvent (tick, n.timeSignature);
                e->setProperty (n.num, available >= 2 ? (int) d[0] : 4);
                e->setProperty (n.den, available >= 2 ? (1 << std::min<int> (d[1], 30)) : 4);
                events.add (juce::var (e));
                keys.push_back ({tick, 0, 0, 0});
            }
            else if (type == 0x03)
            {
                auto* e = newEvent (tick, n.trackName);
                e->setProperty (n.text, textFromUtf8 (reinterpret_cast<const char*> (d), (size_t) available));
                events.add (juce::var (e));
                keys.push_back ({tick, 0, 0, 0});
            }
            else
                unseen (tick);
            continue;
        }
        if (first == 0xF0)
        {
            // As the toolkit reads it: up to and including the closing 0xF7, or up to the next
            // status byte after the length.
            bool lengthRead = false;
            while (r.pos < r.size)
            {
                const auto b = r.data[r.pos];
                if (b >= 0x80)
                {
                    if (b == 0xF7)
                        ++r.pos;
                    if (b == 0xF7 || lengthRead)
                        break;
                }
                else
                    lengthRead = true;
                ++r.pos;
            }
            unseen (tick);
            continue;
        }
        const int dataBytes = shortMessageLength (first) - 1;
        int data[2] = {0, 0};
        for (int i = 0; i < dataBytes && r.pos < r.size; ++i)
            data[i] = r.data[r.pos++];
        if (first >= 0xF0)
        {
            unseen (tick);
            continue;
        }
        status = first;
        const int kind = first >> 4;
        // The bytes as the file holds them, as the toolkit gives them.
        const int a = data[0], b = data[1];
        juce::DynamicObject* e = nullptr;
        switch (kind)
        {
            case 0x9:
                if (b > 0)
                {
                    e = newEvent (tick, n.noteOn);
                    e->setProperty (n.note, a);
                    e->setProperty (n.velocity, b);
                    break;
                }
                [[fallthrough]];
            case 0x8:
                e = newEvent (tick, n.noteOff);
                e->setProperty (n.note, a);
                e->setProperty (n.velocity, kind == 0x9 ? 0 : b);
                break;
            case 0xE:
                e = newEvent (tick, n.pitchBend);
                e->setProperty (n.value, b * 128 + a);
                break;
            case 0xB:
                e = newEvent (tick, n.ccType);
                e->setProperty (n.cc, a);
                e->setProperty (n.value, b);
                break;
            case 0xC:
                e = newEvent (tick, n.program);
                e->setProperty (n.value, a);
                break;
            case 0xD:
                e = newEvent (tick, n.pressure);
                e->setProperty (n.value, a);
                break;
            default:
                e = newEvent (tick, n.polyPressure);
                e->setProperty (n.note, a);
                e->setProperty (n.value, b);
                break;
        }
        e->setProperty (n.channel, (first & 0x0F) + 1);
        events.add (juce::var (e));
        keys.push_back ({tick, kind == 0x9 && b > 0 ? 1 : (kind == 0x8 || kind == 0x9) ? 2 : 0, first & 0x0F, a});
    }
    return orderAsTheReaderDoes (events, keys, count);
}

/** A number converted toward zero and clamped; the default when absent. */
int intOf (const juce::var& object, const char* key, int fallback, int lo, int hi)
{
    const auto v = object.getProperty (key, {});
    if (v.isVoid ())
        return std::clamp (fallback, lo, hi);
    const double d = v.isString () ? v.toString ().getDoubleValue () : (double) v;
    if (std::isnan (d))
        return std::clamp (0, lo, hi);
    return (int) std::clamp (std::trunc (d), (double) lo, (double) hi);
}

void writeVlq (std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t groups[4];
    int n = 0;
    do
    {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0 && n < 4);
    while (n-- > 0)
        out.push_back ((uint8_t) (groups[n] | (n > 0 ? 0x80 : 0)));
}

void writeBe (std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back ((uint8_t) (value >> (8 * i)));
}

/** The event's bytes after its delta; false for an unknown type. */
bool writeEvent (std::vector<uint8_t>& out, const juce::var& e, juce::String& type)
{
    type = e.getProperty ("type", {}).toString ();
    const auto channel = (uint8_t) (intOf (e, "channel", 1, 1, 16) - 1);
    auto channelEvent = [&] (uint8_t status, std::initializer_list<int> bytes)
    {
        out.push_back ((uint8_t) (status | channel));
        for (auto b : bytes)
            out.push_back ((uint8_t) b);
    };
    if (type == "noteOn")
        channelEvent (0x90, {intOf (e, "note", 60, 0, 127), intOf (e, "velocity", 100, 0, 127)});
    else if (type == "noteOff")
        channelEvent (0x80, {intOf (e, "note", 60, 0, 127), intOf (e, "velocity", 0, 0, 127)});
    else if (type == "pitchBend")
    {
        const int v = intOf (e, "value", 8192, 0, 16383);
        channelEvent (0xE0, {v & 0x7F, v >> 7});
    }
    else if (type == "cc")
        channelEvent (0xB0, {intOf (e, "cc", 7, 0, 127), intOf (e, "value", 0, 0, 127)});
    else if (type == "program")
        channelEvent (0xC0, {intOf (e, "value", 0, 0, 127)});
    else if (type == "pressure")
        channelEvent (0xD0, {intOf (e, "value", 0, 0, 127)});
    else if (type == "polyPressure")
        channelEvent (0xA0, {intOf (e, "note", 60, 0, 127), intOf (e, "value", 0, 0, 127)});
    else if (type == "tempo")
    {
        const auto bpmValue = e.getProperty ("bpm", {});
        double bpm = bpmValue.isVoid () ? 120.0 : (double) bpmValue;
        bpm = std::isnan (bpm) ? 1.0 : std::clamp (bpm, 1.0, 999.0);
        // The field holds three bytes: the slowest tempi are written as the slowest it can hold.
        const auto micros = (uint32_t) std::min (std::round (60000000.0 / bpm), (double) 0xFFFFFF);
        out.insert (out.end (), {0xFF, 0x51, 0x03});
        writeBe (out, micros, 3);
    }
    else if (type == "timeSignature")
    {
        const int num = intOf (e, "num", 4, 1, 64), den = intOf (e, "den", 4, 1, 64);
        int exponent = 0;
        while (exponent < 6 && (1 << exponent) < den)
            ++exponent;
        out.insert (out.end (), {0xFF, 0x58, 0x04, (uint8_t) num, (uint8_t) exponent, 24, 8});
    }
    else if (type == "trackName")
    {
        const auto text = e.getProperty ("text", {}).toString ();
        const auto* raw = text.toRawUTF8 ();
        size_t length = std::min<size_t> (text.getNumBytesAsUTF8 (), 127);
        // Whole characters only: a cut inside a character would leave bytes no reader can show.
        if (length < text.getNumBytesAsUTF8 ())
            while (length > 0 && ((uint8_t) raw[length] & 0xC0) == 0x80)
                --length;
        out.insert (out.end (), {0xFF, 0x03});
        writeVlq (out, (uint32_t) length);
        out.insert (out.end (), raw, raw + length);
    }
    else
        return false;
    return true;
}
} // namespace

juce::String midiFileToScriptJson (const juce::MemoryBlock& bytes, juce::var& file)
{
    file = juce::var ();
    const char* const notMidi = "not a standard MIDI file";
    if (bytes.getSize () < 14)
        return notMidi;
    // The file is taken or refused as the toolkit's reader takes it: a header found at the start
    // or within the first words of a RIFF wrapper, then exactly the header's count of chunks
    // filling the rest of the file.
    Reader r{static_cast<const uint8_t*> (bytes.getData ()), bytes.getSize ()};
    auto word = [&r] (uint32_t& out)
    {
        if (! r.has (4))
            return false;
        out = r.be (4);
        return true;
    };
    uint32_t chunk = 0;
    if (! word (chunk))
        return notMidi;
    if (chunk != 0x4D546864) // "MThd"
    {
        bool found = false;
        for (int i = 0; i < 8 && chunk == 0x52494646 /* "RIFF" */ && ! found; ++i)
        {
            uint32_t next = 0;
            if (! word (next))
                return notMidi;
            found = next == 0x4D546864;
        }
        if (! found)
            return notMidi;
    }
    uint32_t headerLength = 0;
    if (! word (headerLength) || headerLength > r.size - r.pos || ! r.has (6))
        return notMidi;
    const auto format = (int) r.be (2);
    const auto trackCount = (int) (int16_t) r.be (2);
    const auto division = (int16_t) r.be (2);
    if (format > 2 || (format == 0 && trackCount != 1))
        return notMidi;
    std::vector<std::pair<size_t, size_t>> trackChunks; // (start, length) of each "MTrk"
    for (int t = 0; t < trackCount; ++t)
    {
        uint32_t type = 0, length = 0;
        if (! word (type) || ! word (length) || length > r.size - r.pos)
            return notMidi;
        if (type == 0x4D54726B) // "MTrk"
            trackChunks.emplace_back (r.pos, length);
        r.pos += length;
    }
    if (r.pos != r.size)
        return notMidi;
    if (division <= 0)
        return "SMPTE-timed MIDI files are not supported";
    juce::Array<juce::var> tracks;
    int count = 0;
    for (const auto& [at, length] : trackChunks)
    {
        juce::Array<juce::var> events;
        if (! readTrack (Reader{r.data + at, length}, count, events))
            return tooMany;
        tracks.add (events);
    }
    auto* object = new juce::DynamicObject ();
    object->setProperty ("ppq", (int) division);
    object->setProperty ("format", format);
    object->setProperty ("tracks", tracks);
    file = juce::var (object);
    return {};
}

juce::String scriptJsonToMidiFile (const juce::var& spec, juce::MemoryBlock& bytes)
{
    bytes.reset ();
    const auto* tracks = spec.getProperty ("tracks", {}).getArray ();
    if (tracks == nullptr || tracks->isEmpty ())
        return "midi.write needs tracks: [[events...]]";
    if (tracks->size () > 64)
        return "at most 64 tracks";
    const int ppq = intOf (spec, "ppq", 480, 24, 15360);
    std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    writeBe (out, tracks->size () == 1 ? 0u : 1u, 2);
    writeBe (out, (uint32_t) tracks->size (), 2);
    writeBe (out, (uint32_t) ppq, 2);
    size_t counted = 0;
    for (const auto& track : *tracks)
    {
        const auto* events = track.getArray ();
        if (events == nullptr)
            return "each track is an array of events";
        counted += (size_t) events->size ();
        if (counted > (size_t) eventLimit)
            return tooMany;
        std::vector<std::pair<juce::int64, const juce::var*>> sorted;
        sorted.reserve ((size_t) events->size ());
        for (const auto& e : *events)
        {
            const auto t = e.getProperty ("tick", {});
            const double d = t.isVoid () ? 0.0 : (double) t;
            sorted.emplace_back (std::isfinite (d) ? (juce::int64) std::clamp (std::trunc (d), -1.0e15, 1.0e15) : 0,
                                 &e);
        }
        std::stable_sort (sorted.begin (), sorted.end (),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<uint8_t> body;
        juce::int64 previous = 0;
        for (const auto& [rawTick, e] : sorted)
        {
            const auto tick = std::max<juce::int64> (0, rawTick);
            const auto delta = std::clamp<juce::int64> (tick - previous, 0, 0x0FFFFFFF);
            previous = tick;
            writeVlq (body, (uint32_t) delta);
            juce::String type;
            if (! writeEvent (body, *e, type))
                return "unknown event type '" + type
                       + "' (noteOn, noteOff, pitchBend, cc, program, pressure, polyPressure, tempo, timeSignature, "
                         "trackName)";
        }
        body.insert (body.end (), {0x00, 0xFF, 0x2F, 0x00});
        out.insert (out.end (), {'M', 'T', 'r', 'k'});
        writeBe (out, (uint32_t) body.size (), 4);
        out.insert (out.end (), body.begin (), body.end ());
    }
    bytes.append (out.data (), out.size ());
    return {};
}

} // namespace quirkstave
