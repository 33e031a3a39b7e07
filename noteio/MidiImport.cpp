#include "noteio/MidiImport.h"

#include "noteio/ImportRules.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>

#if defined(__linux__)
#    include <sys/mman.h>
#    include <unistd.h>
#endif

namespace quirkstave
{

namespace
{
/** Asks for huge pages under the whole pages of a large fresh buffer: tens of megabytes of notes
    are then faulted in a few dozen steps, not one per 4 KB page. Only advice: nothing changes
    where the system gives none. Any thread. */
void adviseHugePages ([[maybe_unused]] void* data, [[maybe_unused]] size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t worthIt = 8u << 20;
    const long page = sysconf (_SC_PAGESIZE);
    if (data == nullptr || bytes < worthIt || page <= 0)
        return;
    const auto start = reinterpret_cast<std::uintptr_t> (data), end = start + bytes;
    const auto size = (std::uintptr_t) page;
    const auto from = (start + size - 1) / size * size, to = end / size * size;
    if (to > from)
        madvise (reinterpret_cast<void*> (from), to - from, MADV_HUGEPAGE);
#endif
}
struct FlatEvent
{
    double time;
    int track;
    std::uint8_t status, data1, data2;
};

/** Channel-message events of every track, track after track, each track with the note-offs that
    JUCE's pair matching would insert where a key is struck again while it sounds (the imported
    earlier note then ends at the new strike), then sorted stably by time. */
std::vector<FlatEvent> collectEvents (const juce::MidiFile& file)
{
    std::vector<FlatEvent> events;
    size_t total = 0;
    for (int t = 0; t < file.getNumTracks (); ++t)
        total += (size_t) file.getTrack (t)->getNumEvents ();
    events.reserve (total + total / 8);

    std::array<bool, 16 * 128> sounding{};

    for (int t = 0; t < file.getNumTracks (); ++t)
    {
        sounding.fill (false);

        for (const auto* holder : *file.getTrack (t))
        {
            const auto& m = holder->message;
            const auto* raw = m.getRawData ();
            const int size = m.getRawDataSize ();

            if (size < 1 || raw[0] >= 0xF0)
                continue;

            FlatEvent e{m.getTimeStamp (), t, raw[0], size > 1 ? raw[1] : (std::uint8_t) 0,
                        size > 2 ? raw[2] : (std::uint8_t) 0};
            const int kind = e.status & 0xF0;
            const auto slot = (size_t) ((e.status & 0x0F) * 128 + (e.data1 & 0x7F));

            if (kind == 0x90 && e.data2 > 0)
            {
                if (sounding[slot])
                    events.push_back ({e.time, t, (std::uint8_t) (0x80 | (e.status & 0x0F)), e.data1, 0});
                sounding[slot] = true;
            }
            else if (kind == 0x80 || kind == 0x90)
            {
                sounding[slot] = false;
            }

            events.push_back (e);
        }
    }

    // One track, or tracks one after another in time, are in order already: the sort's passes
    // over a large file are then left out.
    const auto earlier = [] (const auto& a, const auto& b) { return a.time < b.time; };
    if (! std::is_sorted (events.begin (), events.end (), earlier))
        std::stable_sort (events.begin (), events.end (), earlier);
    return events;
}

enum class LogKind : std::uint8_t
{
    bend,
    pressure,
    slide,
    pan,
    polyPressure
};

/** One timed value on a channel. Pending notes keep where the log stood at their note-on
    instead of a copy of every event, so held or unmatched notes cost nothing per event. */
struct LogEntry
{
    double beat;
    double value;
    double rpnRange; // bends: the RPN range current at the event, -1 when none was set yet
    int target;      // poly pressure: the pending note it belongs to
    LogKind kind;
};

struct ChannelState
{
    double bend = 0.0;
    double rpnBendRange = -1.0;
    int rpnMsb = 127, rpnLsb = 127;
    double pressure = -1.0, slide = -1.0, pan = -1.0;
    double pressureBeat = -1e9, slideBeat = -1e9, panBeat = -1e9;
    std::vector<LogEntry> log;
};

struct PendingNote
{
    int key = 60, velocity = 100;
    double startBeat = 0.0;
    double startBend = 0.0;
    double startRpnRange = -1.0;
    double initialPressure = -1.0, initialSlide = -1.0, initialPan = -1.0;
    size_t logStart = 0, logEnd = 0;
    int channel = 1, track = 0;
    double endBeat = 0.0;
    bool ended = false;
};

double initialValue (double value, double valueBeat, double beat) noexcept
{
    return value >= 0.0 && std::abs (valueBeat - beat) < 1e-6 ? value : -1.0;
}

AutomationCurve unitCurve (const std::vector<ImportPoint>& points)
{
    AutomationCurve curve;
    curve.reserve (points.size ());
    for (const auto& [x, y] : points)
    {
        AutomationPoint p;
        p.t = std::clamp (x, 0.0, 1.0);
        p.v = std::clamp (y, 0.0, 1.0);
        curve.push_back (p);
    }
    return curve;
}

void thin (const std::vector<ImportPoint>& points, size_t i, size_t j, double tolerance, std::vector<bool>& keep)
{
    // An explicit stack: a dense stream must not recurse once per point.
    std::vector<std::pair<size_t, size_t>> spans{{i, j}};

    while (! spans.empty ())
    {
        const auto [a, b] = spans.back ();
        spans.pop_back ();
        if (b <= a + 1)
            continue;

        const auto& pa = points[a];
        const auto& pb = points[b];
        const double dx = pb.first - pa.first;
        double best = -1.0;
        size_t bestIndex = a;

        for (size_t k = a + 1; k < b; ++k)
        {
            const auto& p = points[k];
            const double line =
                dx <= 1e-12 ? pa.second : pa.second + (pb.second - pa.second) * (p.first - pa.first) / dx;
            const double d = std::abs (p.second - line);
            if (d > best)
            {
                best = d;
                bestIndex = k;
            }
        }

        if (best > tolerance)
        {
            keep[bestIndex] = true;
            spans.push_back ({bestIndex, b});
            spans.push_back ({a, bestIndex});
        }
    }
}
} // namespace

//==============================================================================
std::vector<ImportPoint> buildImportCurve (double a, double b, double c, const std::vector<ImportPoint>& events,
                                           double tolerance)
{
    std::vector<double> gaps;
    gaps.reserve (events.size ());
    for (size_t i = 1; i < events.size (); ++i)
    {
        const double d = events[i].first - events[i - 1].first;
        if (d > 1e-6)
            gaps.push_back (d);
    }

    double f = 1.0 / 480.0;
    if (! gaps.empty ())
    {
        const auto middle = gaps.begin () + (long) (gaps.size () / 2);
        std::nth_element (gaps.begin (), middle, gaps.end ());
        f = *middle;
    }

    std::vector<ImportPoint> raw{{0.0, c}};
    // lastChange is where the value last changed, which places a hold point; lastEvent is where
    // it was last sent, changed or not, which decides how the curve ends.
    double lastChange = a, lastEvent = a, current = c;

    for (const auto& [t, v] : events)
    {
        const double x = (t - a) / b;
        if (x >= 1.0)
            break;

        if (x <= 0.0)
        {
            raw.front ().second = v;
            current = v;
        }
        else if (std::abs (v - current) > 1e-9)
        {
            if (t - lastChange > 1.5 * f)
            {
                const double xh = (t - f - a) / b;
                if (xh > raw.back ().first + 1e-9)
                    raw.push_back ({xh, current});
            }

            raw.push_back ({x, v});
            lastChange = lastEvent = t;
            current = v;
        }
        else
        {
            lastEvent = t;
        }
    }

    const auto last = raw.back ();
    const bool endsOnLastEvent = std::abs (a + b * last.first - lastEvent) < 1e-9;
    if (raw.size () >= 2 && endsOnLastEvent && (a + b) - lastEvent <= std::min (f / 2.0, 0.01))
    {
        raw.pop_back ();
        current = last.second;
    }
    else if (raw.size () >= 3 && endsOnLastEvent)
    {
        // A ramp the note-off cuts short runs on to the note end. A ramp is two steps the same way
        // at least: a lone jump (back to centre after a dive, or a step after a hold point) heads
        // nowhere past its own value, and when its gap is one of only one or two, the typical
        // spacing is that gap itself, so the spacing test cannot tell it from a ramp.
        const auto before = raw[raw.size () - 2];
        const auto earlier = raw[raw.size () - 3];
        const bool ramp = (before.second - earlier.second) * (last.second - before.second) > 0.0;
        const double tail = (a + b) - (a + b * last.first);
        if (ramp && b * (last.first - before.first) <= 1.5 * f && tail > 0.0 && tail <= 1.5 * f
            && last.first > before.first)
            current = last.second + (last.second - before.second) * (1.0 - last.first) / (last.first - before.first);
    }

    raw.push_back ({1.0, current});

    std::vector<bool> keep (raw.size (), false);
    keep.front () = keep.back () = true;
    thin (raw, 0, raw.size () - 1, tolerance, keep);

    std::vector<ImportPoint> result;
    for (size_t i = 0; i < raw.size (); ++i)
        if (keep[i])
            result.push_back (raw[i]);
    return result;
}

namespace
{
template <typename TimeToBeat>
MidiImportResult convertEvents (const juce::MidiFile& file, TimeToBeat timeToBeat)
{
    std::array<ChannelState, 17> channels;
    std::vector<PendingNote> pool;
    // A note-off ends a note of its own track, as each track's own note matching would: two tracks
    // sharing a channel must not end each other's notes. Keyed by track and (channel, key).
    std::unordered_map<std::uint64_t, std::vector<int>> open;
    // Every strike of a (channel, key) in any track, newest last; ended ones are dropped lazily.
    std::array<std::vector<int>, 16 * 128> struck;
    std::vector<int> finished;
    int ignoredStrikes = 0;
    bool noteChannels[17] = {};
    int noteChannelCount = 0;
    // Whether the file is MPE, which alone makes an unset bend range 48: it configures MPE (RPN 6),
    // or no channel ever sounds two notes at once.
    bool configuresMpe = false, chordOnAChannel = false;
    std::array<int, 17> sounding{};

    const auto flat = collectEvents (file);
    // Every strike's pending note, as many as are kept, in one allocation.
    const auto strikes = std::count_if (flat.begin (), flat.end (),
                                        [] (const FlatEvent& e) { return (e.status & 0xF0) == 0x90 && e.data2 > 0; });
    pool.reserve (std::min ((size_t) strikes, (size_t) maxImportNotes * 2));
    adviseHugePages (pool.data (), pool.capacity () * sizeof (PendingNote));
    for (const auto& e : flat)
    {
        const int ch = (e.status & 0x0F) + 1;
        const int kind = e.status & 0xF0;
        const double beat = timeToBeat (e.time);
        auto& s = channels[(size_t) ch];
        const auto slot = (size_t) ((ch - 1) * 128 + (e.data1 & 0x7F));
        const auto ownKey = ((std::uint64_t) e.track << 11) | slot;
        // Looked up, not inserted: stray note-offs and pressure must not grow the map.
        auto ownStrikes = [&] () -> std::vector<int>*
        {
            const auto found = open.find (ownKey);
            return found == open.end () || found->second.empty () ? nullptr : &found->second;
        };

        switch (kind)
        {
            case 0xB0:
            {
                const int v = e.data2 & 0x7F;
                switch (e.data1)
                {
                    case 6:
                        if (s.rpnMsb == 0 && s.rpnLsb == 0)
                            s.rpnBendRange = v;
                        else if (s.rpnMsb == 0 && s.rpnLsb == 6)
                            configuresMpe = true;
                        break;
                    case 10:
                        s.pan = v / 127.0;
                        s.panBeat = beat;
                        s.log.push_back ({beat, s.pan, -1.0, -1, LogKind::pan});
                        break;
                    case 74:
                        s.slide = v / 127.0;
                        s.slideBeat = beat;
                        s.log.push_back ({beat, s.slide, -1.0, -1, LogKind::slide});
                        break;
                    case 100:
                        s.rpnLsb = v;
                        break;
                    case 101:
                        s.rpnMsb = v;
                        break;
                    default:
                        break;
                }
                break;
            }
            case 0xE0:
                s.bend = (((e.data2 & 0x7F) * 128 + (e.data1 & 0x7F)) - 8192) / 8192.0;
                s.log.push_back ({beat, s.bend, s.rpnBendRange, -1, LogKind::bend});
                break;
            case 0xD0:
                s.pressure = (e.data1 & 0x7F) / 127.0;
                s.pressureBeat = beat;
                s.log.push_back ({beat, s.pressure, -1.0, -1, LogKind::pressure});
                break;
            case 0xA0:
            {
                // The newest strike of the key in this track, else the newest still sounding in any.
                int target = -1;
                if (const auto* own = ownStrikes ())
                    target = own->back ();
                else
                {
                    auto& any = struck[slot];
                    while (! any.empty () && pool[(size_t) any.back ()].ended)
                        any.pop_back ();
                    if (! any.empty ())
                        target = any.back ();
                }
                if (target >= 0)
                    s.log.push_back ({beat, (e.data2 & 0x7F) / 127.0, -1.0, target, LogKind::polyPressure});
                break;
            }
            case 0x90:
            case 0x80:
            {
                if (kind == 0x90 && e.data2 > 0)
                {
                    // Past this many strikes the file holds more than one import takes.
                    if (pool.size () >= (size_t) maxImportNotes * 2)
                    {
                        ++ignoredStrikes;
                        break;
                    }

                    if (! noteChannels[ch])
                    {
                        noteChannels[ch] = true;
                        ++noteChannelCount;
                    }

                    PendingNote n;
                    n.key = e.data1 & 0x7F;
                    n.velocity = e.data2;
                    n.startBeat = beat;
                    n.startBend = s.bend;
                    n.startRpnRange = s.rpnBendRange;
                    n.initialPressure = initialValue (s.pressure, s.pressureBeat, beat);
                    n.initialSlide = initialValue (s.slide, s.slideBeat, beat);
                    n.initialPan = initialValue (s.pan, s.panBeat, beat);
                    n.logStart = s.log.size ();
                    n.channel = ch;
                    n.track = e.track;
                    open[ownKey].push_back ((int) pool.size ());
                    struck[slot].push_back ((int) pool.size ());
                    pool.push_back (n);
                    chordOnAChannel = chordOnAChannel || ++sounding[(size_t) ch] > 1;
                }
                else if (auto* own = ownStrikes ())
                {
                    auto& n = pool[(size_t) own->back ()];
                    own->pop_back ();
                    n.endBeat = beat;
                    n.logEnd = s.log.size ();
                    n.ended = true;
                    --sounding[(size_t) ch];
                    finished.push_back ((int) (&n - pool.data ()));
                }
                break;
            }
            default:
                break;
        }
    }

    const bool multiChannel = noteChannelCount > 1;
    const double fallbackRange = multiChannel && (configuresMpe || ! chordOnAChannel) ? 48.0 : 2.0;
    auto rangeOf = [fallbackRange] (double rpn) { return rpn >= 0.0 ? rpn : fallbackRange; };

    MidiImportResult result;
    result.notes.reserve (finished.size ());
    adviseHugePages (result.notes.data (), result.notes.capacity () * sizeof (NoteData));
    ImportRules rules;
    std::vector<ImportPoint> bends, pressures, slides, pans;

    for (int index : finished)
    {
        if ((int) result.notes.size () >= maxImportNotes)
        {
            ++ignoredStrikes;
            continue;
        }

        const auto& p = pool[(size_t) index];
        const auto& log = channels[(size_t) p.channel].log;

        bends.clear ();
        pressures.clear ();
        slides.clear ();
        pans.clear ();
        bool bent = std::abs (p.startBend) > 1e-4;

        for (size_t i = p.logStart; i < p.logEnd; ++i)
        {
            const auto& entry = log[i];
            switch (entry.kind)
            {
                case LogKind::bend:
                    bent = bent || std::abs (entry.value) > 1e-4;
                    bends.push_back ({entry.beat, entry.value * rangeOf (entry.rpnRange)});
                    break;
                case LogKind::pressure:
                    pressures.push_back ({entry.beat, entry.value});
                    break;
                case LogKind::polyPressure:
                    if (entry.target == index)
                        pressures.push_back ({entry.beat, entry.value});
                    break;
                case LogKind::slide:
                    slides.push_back ({entry.beat, entry.value});
                    break;
                case LogKind::pan:
                    pans.push_back ({entry.beat, entry.value});
                    break;
            }
        }

        const double range = rangeOf (p.startRpnRange);
        result.bendRange = range;

        double length = p.endBeat - p.startBeat;
        if (! (length >= 0.01))
            length = 0.25;

        NoteData note;
        note.nn = p.key;
        note.start = p.startBeat;
        note.len = length;
        note.vel = std::clamp (p.velocity, 1, 127);

        if (bent)
        {
            ++result.notesWithPitchCurve;
            const auto curve = buildImportCurve (p.startBeat, length, range * p.startBend, bends, 0.01);
            note.PP.reserve (curve.size ());
            for (const auto& [x, y] : curve)
            {
                PitchPoint pt;
                pt.t = std::clamp (x, 0.0, 1.0);
                pt.p = y;
                note.PP.push_back (pt);
            }
        }

        auto lane = [&] (double initial, const std::vector<ImportPoint>& events, AutomationCurve& curve, bool& edited)
        {
            if (events.empty () && initial < 0.0)
                return;
            const double startValue = initial >= 0.0 ? initial : events.front ().second;
            curve = unitCurve (buildImportCurve (p.startBeat, length, startValue, events, 0.006));
            edited = ! curve.empty ();
        };

        lane (p.initialPressure, pressures, note.PressP, note.prEd);
        lane (p.initialSlide, slides, note.SlideP, note.slEd);
        if (multiChannel)
            lane (p.initialPan, pans, note.PanP, note.paEd);

        if (rules.admit (note))
            result.notes.push_back (std::move (note));
    }

    result.notesRefused = rules.refused + ignoredStrikes;
    result.firstRefusal = rules.refused > 0    ? rules.firstReason
                          : ignoredStrikes > 0 ? juce::String ("more notes than one import takes")
                                               : juce::String ();
    return result;
}

} // namespace

MidiImportResult importMidiTicks (const juce::MidiFile& file, double ticksPerQuarter)
{
    return convertEvents (file, [ticksPerQuarter] (double ticks) { return ticks / ticksPerQuarter; });
}

MidiImportResult importMidiSeconds (const juce::MidiFile& file, double bpm)
{
    return convertEvents (file, [bpm] (double seconds) { return seconds * bpm / 60.0; });
}

namespace
{
/** Microseconds per quarter note of a tempo meta event with a whole payload, else 0. */
double tempoMicros (const juce::MidiMessage& m)
{
    if (! m.isMetaEvent () || m.getMetaEventType () != 0x51 || m.getMetaEventLength () < 3)
        return 0.0;
    const auto* d = m.getMetaEventData ();
    return (double) (((unsigned) d[0] << 16) | ((unsigned) d[1] << 8) | (unsigned) d[2]);
}
} // namespace

MidiImportResult importMidiFile (const juce::MidiFile& file)
{
    const auto format = file.getTimeFormat ();
    if (format > 0)
        return importMidiTicks (file, format);

    // A zero tempo would make every beat infinite: it is skipped. Any other is taken as it is, so
    // the notes keep the file's own beat however slow or fast it runs.
    double bpm = 120.0;
    bool found = false;
    for (int t = 0; t < file.getNumTracks () && ! found; ++t)
        for (const auto* holder : *file.getTrack (t))
            if (const double micros = tempoMicros (holder->message); micros > 0.0)
            {
                bpm = 60.0 / (micros / 1000000.0);
                found = true;
                break;
            }

    juce::MidiFile seconds (file);
    seconds.convertTimestampTicksToSeconds ();
    return importMidiSeconds (seconds, bpm);
}

namespace
{
bool readVariable (const juce::uint8* d, size_t end, size_t& p, juce::uint32& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (p >= end)
            return false;
        const auto b = d[p++];
        value = (value << 7) | (b & 0x7fu);
        if ((b & 0x80) == 0)
            return true;
    }
    return false; // a number of more than four bytes
}

/** Whether every event of the track lies inside it, as the lengths its events declare say:
    JUCE's reader cuts a meta event that claims more than is left at the track's end, and stops
    at a data byte with no status before it, dropping the rest of the track without a word. */
bool trackIsWhole (const juce::uint8* d, size_t start, size_t end)
{
    juce::uint8 running = 0;
    for (size_t p = start; p < end;)
    {
        juce::uint32 value = 0;
        if (! readVariable (d, end, p, value))
            return false;
        if (p >= end)
            return true; // a last delta time with no event after it
        const auto b = d[p];
        if (b == 0xff || b == 0xf0 || b == 0xf7)
        {
            p += b == 0xff ? 2 : 1; // the meta event's type, or the system exclusive mark
            if (p > end || ! readVariable (d, end, p, value) || value > end - p)
                return false;
            p += value;
            if (b != 0xff)
                running = 0;
            continue;
        }
        if ((b & 0x80) != 0)
        {
            ++p;
            if (b < 0xf0)
                running = b;
        }
        else if (running == 0)
            return false;
        const auto status = (b & 0x80) != 0 ? b : running;
        const size_t data = status >= 0xf0 ? (status == 0xf2 ? 2 : (status == 0xf1 || status == 0xf3 ? 1 : 0))
                            : (status & 0xe0) == 0xc0 ? 1
                                                      : 2;
        if (data > end - p)
            return false;
        p += data;
    }
    return true;
}

/** Checks what JUCE's reader takes on trust. Empty when the file is sound, else the refusal. */
juce::String checkMidiData (const juce::MemoryBlock& bytes)
{
    const auto* d = static_cast<const juce::uint8*> (bytes.getData ());
    const auto size = bytes.getSize ();
    auto u32 = [d] (size_t at)
    {
        return ((juce::uint32) d[at] << 24) | ((juce::uint32) d[at + 1] << 16) | ((juce::uint32) d[at + 2] << 8)
               | d[at + 3];
    };
    // Where the header lies, as JUCE's reader finds it (a RIFF file holds it in its first words).
    size_t at = 0;
    if (size >= 4 && std::memcmp (d, "RIFF", 4) == 0)
        for (size_t k = 1; k <= 8 && at == 0 && 4 * k + 4 <= size; ++k)
            if (std::memcmp (d + 4 * k, "MThd", 4) == 0)
                at = 4 * k;
    if (at + 14 > size)
        return {};
    const int tracks = (d[at + 10] << 8) | d[at + 11];
    const auto division = (juce::uint16) ((d[at + 12] << 8) | d[at + 13]);
    if ((division & 0x8000) == 0 ? division == 0 : (division & 0xff) == 0)
        return "The file gives its time division as 0, so its notes have no timing.";
    size_t p = at + 14;
    for (int t = 0; t < tracks && p + 8 <= size; ++t)
    {
        const auto length = (size_t) u32 (p + 4);
        const bool isTrack = std::memcmp (d + p, "MTrk", 4) == 0;
        p += 8;
        if (length > size - p)
            break;
        if (isTrack && ! trackIsWhole (d, p, p + length))
            return "Track " + juce::String (t + 1)
                   + " of the file is damaged: an event in it runs past the end of the track.";
        p += length;
    }
    return {};
}
} // namespace

juce::Result readMidiData (const juce::File& file, juce::MidiFile& result)
{
    juce::MemoryBlock bytes;
    auto refusal = FileRefusal::none;
    if (! loadRegularFile (file, maxMidiFileBytes, bytes, &refusal))
        return juce::Result::fail (refusal == FileRefusal::missing    ? "The file does not exist."
                                   : refusal == FileRefusal::tooLarge ? "The file is too large to be a MIDI file."
                                                                      : "The file could not be read.");

    juce::MemoryInputStream stream (bytes, false);
    juce::MidiFile parsed;
    int format = 0;
    if (! parsed.readFrom (stream, false, &format))
        return juce::Result::fail ("The file is not a Standard MIDI File.");
    if (const auto problem = checkMidiData (bytes); problem.isNotEmpty ())
        return juce::Result::fail (problem);

    result = std::move (parsed);
    return juce::Result::ok ();
}

MidiFileTempo readMidiFile (const juce::File& file)
{
    const auto extension = file.getFileExtension ().toLowerCase ();
    if (extension != ".mid" && extension != ".midi")
        return {};

    juce::MidiFile midi;
    if (readMidiData (file, midi).failed () || midi.getNumTracks () < 1)
        return {};

    for (const auto* holder : *midi.getTrack (0))
        if (holder->message.isMetaEvent () && holder->message.getMetaEventType () == 0x51)
        {
            const double micros = tempoMicros (holder->message);
            if (micros <= 0.0)
                return {};
            return {true, std::clamp (60.0 / (micros / 1000000.0), 20.0, 999.0)};
        }

    return {};
}

std::vector<NoteData> readMidiFileNotes (const juce::File& file)
{
    juce::MidiFile midi;
    if (readMidiData (file, midi).failed ())
        return {};

    auto notes = importMidiFile (midi).notes;
    shiftToZero (notes);
    return notes;
}

} // namespace quirkstave
