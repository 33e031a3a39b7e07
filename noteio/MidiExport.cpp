/*
 * Turns notes and controller lanes into Standard MIDI File tracks, bytes or a temporary file.
 * Preparation expands chops, drops notes that cannot be exported and sorts the rest by start; one
 * of five renderers, chosen by channelMode, writes them through a Writer that turns beats into
 * ticks. Lanes follow, because they may need the channels the renderer used, and sorting comes
 * after that. The MPE and multi-channel renderers store their choice in exportChannel, which the
 * expression stream and the note off read later. Prepared notes point into their source list,
 * which must outlive them.
 */
#include "noteio/MidiExport.h"

#include "model/ChopExpansion.h"
#include "model/PlaybackModes.h"
#include "settings/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quirkstave
{

namespace
{
// The low four bits are zero, leaving room for the channel that status() adds.
constexpr std::uint8_t noteOnStatus = 0x90, noteOffStatus = 0x80, polyPressureStatus = 0xA0, controllerStatus = 0xB0,
                       channelPressureStatus = 0xD0, pitchBendStatus = 0xE0;

// Channels count from 1 here and from 0 in the message: a note on for channel 2 is 0x91. The clamp
// keeps a stray channel from changing the message type.
std::uint8_t status (std::uint8_t base, int channel) noexcept
{
    return (std::uint8_t) (base | (std::clamp (channel, 1, 16) - 1));
}

// A data byte must keep its top bit clear, because a set one marks a status byte.
std::uint8_t byte7 (int value) noexcept
{
    return (std::uint8_t) std::clamp (value, 0, 127);
}

int noteNumber (const NoteData& n) noexcept
{
    return std::clamp (n.nn, 0, 127);
}
// Starts at 1, since a note on with velocity 0 means note off in MIDI.
int noteOnVelocity (const NoteData& n) noexcept
{
    return std::clamp (n.vel, 1, 127);
}
int releaseVelocity (const NoteData& n) noexcept
{
    return std::clamp (n.relVel, 0, 127);
}

// 2.5 gives 3 and -2.5 gives -3. The limits keep large values within the range of int.
int roundHalfAway (double x) noexcept
{
    return (int) std::clamp (std::round (x), -1.0e6, 1.0e6);
}

// 14-bit pitch wheel value with 8192 as the centre. An offset of 12 with a range of 48 gives 2048,
// so 10240 is returned. A full upward bend would reach 16384 and is held at 16383.
int bendValue (const NoteData& n, double noteBeat, int bendRange) noexcept
{
    const double offset = n.pitchOffsetAtBeat (noteBeat) + n.mp;
    const double scaled = std::nearbyint (offset / (double) std::max (1, bendRange) * 8192.0);
    return (int) std::clamp (scaled + 8192.0, 0.0, 16383.0);
}

// Maps 0..1 to 0..127. In the default rounding mode halves go to the even number, so 0.5 (63.5)
// gives 64.
int expressionValue (double value) noexcept
{
    return (int) std::clamp (std::nearbyint (value * 127.0), 0.0, 127.0);
}

// Adds channel messages to one track at times given in beats. It holds references, so the track
// and the options must outlive it.
struct Writer
{
    SmfTrack& track;
    const MidiExportOptions& options;

    double tickOf (double beat) const noexcept { return beat * options.ticksPerQuarter; }

    // The key is passed apart from the note because note steps play keys other than the note's
    // own.
    void noteOn (double beat, int channel, const NoteData& n, int number)
    {
        track.add (tickOf (beat), status (noteOnStatus, channel), byte7 (number), byte7 (noteOnVelocity (n)));
    }

    void noteOff (double beat, int channel, int number, int velocity)
    {
        track.add (tickOf (beat), status (noteOffStatus, channel), byte7 (number), byte7 (velocity));
    }

    // The wheel value travels as two 7-bit halves, low half first: 10240 becomes 0x00, 0x50.
    void bend (double beat, int channel, int value)
    {
        track.add (tickOf (beat), status (pitchBendStatus, channel), (std::uint8_t) (value & 0x7F),
                   (std::uint8_t) ((value >> 7) & 0x7F));
    }

    void controller (double beat, int channel, int cc, int value)
    {
        track.add (tickOf (beat), status (controllerStatus, channel), (std::uint8_t) (cc & 0x7F), byte7 (value));
    }

    // Channel pressure has one data byte, so the message is two bytes long instead of three.
    void pressure (double beat, int channel, int value)
    {
        track.add (tickOf (beat), status (channelPressureStatus, channel), byte7 (value), 0, 2);
    }
};

/** Per-note stream of changed bend and expression values (MPE and multi-channel). */
class ExpressionSampler
{
public:
    ExpressionSampler (Writer& w, const MidiExportNote& n) : writer (w), note (n) {}

    // Reads the curves at evaluationBeat but stamps the messages with eventBeat. The two differ at
    // the note's end, where the end value goes out a tick early. A value equal to the last one
    // sent by this sampler is left out.
    void sampleAt (double evaluationBeat, double eventBeat)
    {
        const auto& o = writer.options;
        const double beat = note.noteBeat (evaluationBeat);
        const int channel = note.exportChannel;

        const int b = bendValue (note.note (), beat, o.bendRange);
        if (b != lastBend)
            writer.bend (eventBeat, channel, lastBend = b);

        if (o.includeSlide)
        {
            const int v = expressionValue (note.note ().slideAtBeat (beat, true));
            if (v != lastSlide)
                writer.controller (eventBeat, channel, 74, lastSlide = v);
        }

        if (o.includePressure)
        {
            const int v = expressionValue (note.note ().pressureAtBeat (beat, true));
            if (v != lastPressure)
                writer.pressure (eventBeat, channel, lastPressure = v);
        }

        if (o.includePan)
        {
            const int v = expressionValue (note.note ().panAtBeat (beat, true));
            if (v != lastPan)
                writer.controller (eventBeat, channel, 10, lastPan = v);
        }
    }

private:
    Writer& writer;
    const MidiExportNote& note;
    // -1 lies outside the range of the sent values, so the first sample sends whatever is switched
    // on.
    int lastBend = -1, lastSlide = -1, lastPressure = -1, lastPan = -1;
};

/** Start values, note on, the sampled stream, the values at the end one tick early. */
void appendPerChannelNoteStart (Writer& w, const MidiExportNote& n)
{
    const auto& o = w.options;
    const double start = n.exportStart, end = n.exportEnd ();
    const double beat = n.noteBeat (start);
    const int channel = n.exportChannel;

    // Sent ahead of the note on, so that the note does not begin with the bend or expression an
    // earlier note left on the channel.
    w.bend (start, channel, bendValue (n.note (), beat, o.bendRange));
    if (o.includeSlide)
        w.controller (start, channel, 74, expressionValue (n.note ().slideAtBeat (beat, true)));
    if (o.includePressure)
        w.pressure (start, channel, expressionValue (n.note ().pressureAtBeat (beat, true)));
    if (o.includePan)
        w.controller (start, channel, 10, expressionValue (n.note ().panAtBeat (beat, true)));
    w.noteOn (start, channel, n.note (), noteNumber (n.note ()));

    ExpressionSampler sampler (w, n);
    const double step = o.expressionStepBeats;
    double last = start;

    if (step > 0.0)
    {
        for (long k = 1;; ++k)
        {
            // Multiplying k instead of adding up steps keeps rounding errors from growing over a
            // long note.
            const double t = start + (double) k * step;
            if (! (t < end))
                break;
            sampler.sampleAt (t, t);
            last = t;
        }
    }

    // The note's end value is sent while the note still sounds. It is left out when the last
    // sample falls later than half a tick before that moment. With 480 ticks, a note from 0 to 1
    // and a step of 0.25, the last sample is at 0.75, so the end value goes out at 479/480.
    const double tick = 1.0 / std::max (1, o.ticksPerQuarter);
    if (end - tick > last + 0.5 * tick)
        sampler.sampleAt (end, end - tick);
}

struct AllocationEvent
{
    double beat;
    bool isStart;
    int noteIndex;
};

std::vector<AllocationEvent> allocationEvents (const std::vector<MidiExportNote>& notes)
{
    std::vector<AllocationEvent> events;
    events.reserve (notes.size () * 2);

    for (int i = 0; i < (int) notes.size (); ++i)
    {
        events.push_back ({notes[(size_t) i].exportStart, true, i});
        events.push_back ({notes[(size_t) i].exportEnd (), false, i});
    }

    // Simultaneous within 1e-6: ends first, so a note starting as another ends reuses its channel.
    // Sorting by beat then fixing each cluster keeps the order a strict weak one.
    std::stable_sort (events.begin (), events.end (), [] (const auto& a, const auto& b) { return a.beat < b.beat; });

    for (size_t i = 0; i < events.size ();)
    {
        size_t j = i + 1;
        // Compares neighbours, so a cluster can chain on and span more than 1e-6 in total.
        while (j < events.size () && events[j].beat - events[j - 1].beat <= 1e-6)
            ++j;
        // Stable, so ends keep their time order among themselves, and starts do too.
        std::stable_partition (events.begin () + (long) i, events.begin () + (long) j,
                               [] (const auto& e) { return ! e.isStart; });
        i = j;
    }

    return events;
}

// Plain notes on channel 1. The pitch curve, mp and expression are left out, and the release
// velocity is 0.
void renderNotesOnly (Writer& w, const std::vector<MidiExportNote>& notes)
{
    for (const auto& n : notes)
    {
        w.noteOn (n.exportStart, 1, n.note (), noteNumber (n.note ()));
        w.noteOff (n.exportEnd (), 1, noteNumber (n.note ()), 0);
    }
}

// Writes a pitch curve as a run of separate notes on channel 1, without the pitch wheel. A note on
// key 60 whose offset slides from 0 to 2 becomes 60, then 61 from an offset of 0.5, then 62 from
// 1.5, as far as the sampling step catches these moments.
void renderNoteSteps (Writer& w, const std::vector<MidiExportNote>& notes)
{
    const auto& o = w.options;

    for (const auto& n : notes)
    {
        const double start = n.exportStart, end = n.exportEnd ();

        if (n.note ().PP.empty ())
        {
            // With no pitch points one note is enough, and mp is rounded into its key: 60 with mp
            // 0.5 gives 61.
            const int number = std::clamp (roundHalfAway (n.note ().nn + n.note ().mp), 0, 127);
            w.noteOn (start, 1, n.note (), number);
            w.noteOff (end, 1, number, 0);
            continue;
        }

        auto numberAt = [&] (double exportBeat)
        {
            const double offset = n.note ().pitchOffsetAtBeat (n.noteBeat (exportBeat));
            return std::clamp (n.note ().nn + roundHalfAway (offset + n.note ().mp), 0, 127);
        };

        int current = numberAt (start);
        double stepStart = start;

        if (o.laneStepBeats > 0.0)
        {
            for (long k = 1;; ++k)
            {
                const double t = start + (double) k * o.laneStepBeats;
                if (! (t < end))
                    break;

                const int number = numberAt (t);
                // The current piece goes on while the rounded key stays the same, so no note is
                // struck again without a change of key.
                if (number == current)
                    continue;

                if (t > stepStart)
                {
                    w.noteOn (stepStart, 1, n.note (), current);
                    w.noteOff (t, 1, current, 0);
                }

                stepStart = t;
                current = number;
            }
        }

        // Closes the last piece, or writes the whole note when the key did not change or no step
        // is set.
        if (stepStart < end)
        {
            w.noteOn (stepStart, 1, n.note (), current);
            w.noteOff (end, 1, current, 0);
        }
    }
}

// Notes share channel 1 and its single pitch wheel, so one sounding note at a time leads the
// wheel. Needs a non-empty list in start order: the first note is read at once, and the sweep
// below relies on the order.
void renderBendLane (Writer& w, const std::vector<MidiExportNote>& notes)
{
    const auto& o = w.options;
    // Parameter 0 is the bend range. The wheel is then centred, which is the state lastSent starts
    // from.
    addRpnValue (w.track, 1, 0, o.bendRange, 0.0);
    w.bend (0.0, 1, 8192);

    const double tick = 1.0 / std::max (1, o.ticksPerQuarter);
    double a = notes.front ().exportStart, b = notes.front ().exportEnd ();

    for (const auto& n : notes)
    {
        a = std::min (a, n.exportStart);
        b = std::max (b, n.exportEnd ());
    }

    std::vector<double> times;
    if (o.bendStepBeats > 0.0)
        for (long k = 0;; ++k)
        {
            const double t = a + (double) k * o.bendStepBeats;
            if (! (t < b))
                break;
            times.push_back (t);
        }

    // A note shorter than the step could fall between grid times, so its start and the moment one
    // tick before its end are sampled too. The max keeps that moment from landing before the
    // start.
    for (const auto& n : notes)
    {
        times.push_back (n.exportStart);
        times.push_back (std::max (n.exportStart, n.exportEnd () - tick));
    }

    std::sort (times.begin (), times.end ());
    std::vector<double> kept;
    kept.reserve (times.size ());
    // Drops near-equal times, such as the shared start of a chord, so that the wheel is worked out
    // once for them.
    for (double t : times)
        if (kept.empty () || t - kept.back () >= 1e-9)
            kept.push_back (t);

    // Notes are ordered by start: a sweep keeps the sounding set small.
    std::vector<int> sounding;
    size_t nextNote = 0;
    int lastSent = 8192;

    for (double t : kept)
    {
        // Notes join at their start and leave once t reaches their end, so a note beginning where
        // another stops takes over the wheel at that moment.
        while (nextNote < notes.size () && notes[nextNote].exportStart <= t)
            sounding.push_back ((int) nextNote++);

        sounding.erase (std::remove_if (sounding.begin (), sounding.end (),
                                        [&] (int i) { return ! (t < notes[(size_t) i].exportEnd ()); }),
                        sounding.end ());

        int lead = -1;
        for (int i : sounding)
        {
            if (lead < 0)
            {
                lead = i;
                continue;
            }

            const auto& candidate = notes[(size_t) i];
            const auto& current = notes[(size_t) lead];
            const bool cHas = ! candidate.note ().PP.empty (), lHas = ! current.note ().PP.empty ();

            // A note with pitch points beats one without; otherwise the later start wins, and on
            // equal starts the later in the list. A bent note held from beat 0 therefore keeps the
            // wheel when a plain note starts at beat 1.
            if (cHas != lHas ? cHas : candidate.exportStart >= current.exportStart)
                lead = i;
        }

        // In a gap between notes the wheel stays where it was.
        if (lead < 0)
            continue;

        const auto& n = notes[(size_t) lead];
        const int v = bendValue (n.note (), n.noteBeat (t), o.bendRange);
        if (v != lastSent)
            w.bend (t, 1, lastSent = v);
    }

    for (const auto& n : notes)
    {
        w.noteOn (n.exportStart, 1, n.note (), noteNumber (n.note ()));
        w.noteOff (n.exportEnd (), 1, noteNumber (n.note ()), 0);
    }

    // Poly pressure names a key, so notes that overlap on the shared channel can carry separate
    // pressure.
    if (o.polyAftertouchPressure && o.includePressure && o.expressionStepBeats > 0.0)
    {
        for (const auto& n : notes)
        {
            if (! (n.note ().prEd || ! n.note ().ExprLFO.empty () || n.note ().hasExpressionLayer (0)))
                continue;

            int last = -1;
            for (long k = 0;; ++k)
            {
                const double t = n.exportStart + (double) k * o.expressionStepBeats;
                if (! (t < n.exportEnd ()))
                    break;

                const double p = n.note ().pressureAtBeat (n.noteBeat (t), true) * 127.0;
                // Cuts off the fraction, so 0.5 gives 63 here, while expressionValue gives 64.
                const int v = (int) std::clamp (std::trunc (p), 0.0, 127.0);
                if (v != last)
                    w.track.add (w.tickOf (t), status (polyPressureStatus, 1), byte7 (noteNumber (n.note ())),
                                 byte7 (last = v));
            }
        }
    }

    // Centres the wheel at the latest note end, so that what plays next on the channel is not left
    // bent.
    w.bend (b, 1, 8192);
}

// Channel 1 is the master of an MPE zone and channels 2 to 16 carry the notes, one per channel
// while a free one is left.
void renderMpe (Writer& w, std::vector<MidiExportNote>& notes)
{
    const auto& o = w.options;
    // Parameter 6 on channel 1 declares the zone with its 15 member channels. Bend ranges come
    // after it: 2 on the master, bendRange on the members.
    addRpnValue (w.track, 1, 6, 15, 0.0);
    addRpnValue (w.track, 1, 0, 2, 0.0);
    for (int ch = 2; ch <= 16; ++ch)
        addRpnValue (w.track, ch, 0, o.bendRange, 0.0);

    // busy[i] stands for channel i + 2.
    bool busy[15] = {};
    int rotation = 0;

    for (const auto& e : allocationEvents (notes))
    {
        auto& n = notes[(size_t) e.noteIndex];

        if (! e.isStart)
        {
            // Reads the channel stored when this note's start was handled, so a start has to come
            // before its own end in the events.
            w.noteOff (n.exportEnd (), n.exportChannel, noteNumber (n.note ()), releaseVelocity (n.note ()));
            busy[n.exportChannel - 2] = false;
            continue;
        }

        // Searches from the slot after the last one used, which gives a freed channel time to fade
        // before it is bent again. After slots 0 and 1, the next note takes slot 2 (channel 4)
        // even if slot 0 is free by then.
        int slot = -1;
        for (int i = 0; i < 15 && slot < 0; ++i)
            if (! busy[(rotation + i) % 15])
                slot = (rotation + i) % 15;

        if (slot >= 0)
        {
            busy[slot] = true;
            rotation = (slot + 1) % 15;
        }
        else
        {
            // With 15 channels busy, the note shares the one next in turn.
            slot = rotation;
            rotation = (rotation + 1) % 15;
        }

        n.exportChannel = slot + 2;
        appendPerChannelNoteStart (w, n);
    }
}

// Runs one allocation twice: the first pass finds the channels in use, so that their bend range
// can be written before the notes, and the second writes the notes. Returns those channels for the
// lanes.
std::set<int> renderMultiChannel (Writer& w, std::vector<MidiExportNote>& notes)
{
    const auto& o = w.options;
    // The two channel options may come in either order: 5 and 2 give first 2 and count 4.
    const int first = std::clamp (std::min (o.firstChannel, o.lastChannel), 1, 16);
    const int count = std::clamp (std::max (o.firstChannel, o.lastChannel), 1, 16) - first + 1;
    const auto events = allocationEvents (notes);

    // Counters start afresh and the events are fixed, so both passes pick the same channels. Keep
    // it free of outside state, or the bend ranges could miss a channel.
    auto allocate = [&] (auto&& onEvent)
    {
        // Indexed by channel number, so index 0 stays unused. These are counts, not flags, because
        // several notes can share a channel.
        int sounding[17] = {};
        int rotation = 0;

        for (const auto& e : events)
        {
            auto& n = notes[(size_t) e.noteIndex];

            if (! e.isStart)
            {
                sounding[n.exportChannel] = std::max (0, sounding[n.exportChannel] - 1);
                onEvent (e, n);
                continue;
            }

            int channel = -1;

            // A note's own channel wins even outside first..last or when it is already sounding,
            // and it does not move the rotation.
            if (n.note ().och >= 1 && n.note ().och <= 16)
            {
                channel = n.note ().och;
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    // With first 2, count 3 and rotation 2, channels 4, 2 and 3 are tried in that
                    // order.
                    const int c = first + ((rotation + i) % count);
                    if (sounding[c] == 0)
                    {
                        channel = c;
                        rotation = (rotation + i + 1) % count;
                        break;
                    }
                }

                if (channel < 0)
                {
                    // No channel in the range is silent, so the note shares the next in turn.
                    channel = first + (rotation % count);
                    rotation = (rotation + 1) % count;
                }
            }

            n.exportChannel = channel;
            ++sounding[channel];
            onEvent (e, n);
        }
    };

    std::set<int> used;
    allocate (
        [&] (const AllocationEvent& e, const MidiExportNote& n)
        {
            if (e.isStart)
                used.insert (n.exportChannel);
        });

    for (int ch : used)
        addRpnValue (w.track, ch, 0, o.bendRange, 0.0);

    allocate (
        [&] (const AllocationEvent& e, const MidiExportNote& n)
        {
            if (e.isStart)
                appendPerChannelNoteStart (w, n);
            else
                w.noteOff (n.exportEnd (), n.exportChannel, noteNumber (n.note ()), releaseVelocity (n.note ()));
        });

    return used;
}

// Samples controller lanes on a fixed grid and sends a value when it differs from the last one
// sent for that lane.
void renderLanes (Writer& w, const std::vector<CCAutomationLane>& lanes, const std::set<int>& multiChannels)
{
    const auto& o = w.options;

    for (const auto& lane : lanes)
    {
        const bool special = lane.cc == CCAutomationLane::pitchBend || lane.cc == CCAutomationLane::channelPressure;

        // Parameter lanes stay inside the program; a controller number that names nothing sends nothing.
        if (! (special || (lane.cc >= 0 && lane.cc <= 127)) || lane.CCP.empty ())
            continue;

        double from = lane.CCP.front ().t, to = lane.CCP.back ().t;
        if (o.hasRange ())
        {
            from = std::max (o.rangeStart, from);
            to = std::min (o.rangeEnd, to);
        }

        // Skips a lane that lies outside the range. A step of 0 would keep the loop below from
        // ending.
        if (! (from <= to) || o.laneStepBeats <= 0.0)
            continue;

        std::vector<int> channels;

        // A lane with ch above 0 goes to that channel. Without one, pitch bend and channel
        // pressure go to channel 1, and a controller goes to the channels in use in multi-channel
        // mode or to channel 1 in the other modes.
        if (special || lane.ch > 0)
            channels.push_back (std::clamp (lane.ch > 0 ? lane.ch : 1, 1, 16));
        else if (o.channelMode == 4)
            channels.assign (multiChannels.begin (), multiChannels.end ());
        else
            channels.push_back (1);

        int last = -1;

        for (long k = 0;; ++k)
        {
            const double beat = from + (double) k * o.laneStepBeats;
            // The tolerance still admits a last sample that rounding has pushed just past the end.
            if (beat > to + 1e-9)
                break;

            const double value = lane.valueAt (beat);
            // Adding 0.5 before the cut rounds halves up. For pitch bend, 0.5 gives 8191.5 + 0.5 =
            // 8192, exactly the centre.
            const int v = lane.cc == CCAutomationLane::pitchBend
                              ? (int) std::clamp (std::trunc (value * 16383.0 + 0.5), 0.0, 16383.0)
                              : (int) std::clamp (std::trunc (value * 127.0 + 0.5), 0.0, 127.0);
            if (v == last)
                continue;

            last = v;
            // With a range, beat 0 of the export is rangeStart, the same shift the notes get.
            const double at = o.hasRange () ? beat - o.rangeStart : beat;

            for (int ch : channels)
            {
                if (lane.cc == CCAutomationLane::pitchBend)
                    w.bend (at, ch, v);
                else if (lane.cc == CCAutomationLane::channelPressure)
                    w.pressure (at, ch, v);
                else
                    w.controller (at, ch, lane.cc, v);
            }
        }
    }
}

std::vector<std::uint8_t> textBytes (const juce::String& text)
{
    const auto utf8 = text.toRawUTF8 ();
    // Copies the UTF-8 bytes without the closing zero.
    return {utf8, utf8 + std::strlen (utf8)};
}

// 0 for a meta event, otherwise 1 to 16; the result serves as a track index when the export is
// split by channel.
int channelOf (const SmfTrack::Event& e) noexcept
{
    return e.meta >= 0 ? 0 : (e.bytes[0] & 0x0F) + 1;
}
} // namespace

//==============================================================================
juce::String exportChannelModeName (int channelMode)
{
    // The order must match the channelMode cases in renderMidiExportTracks.
    static const char* const names[] = {"Notes only", "Note steps", "Bend lane", "MPE", "Multi-channel"};
    return names[std::clamp (channelMode, 0, 4)];
}

// A setting from 0 to 4 is taken as it is; other values leave the choice to the processor's state.
// Without a processor that is MPE, and a mono bend mode comes before multi-channel output.
int getExportChannelMode (int exportMidiFormatSetting, bool hasProcessor, int midiOutputMode, bool multiChannelOut)
{
    if (exportMidiFormatSetting >= 0 && exportMidiFormatSetting <= 4)
        return exportMidiFormatSetting;
    if (! hasProcessor)
        return 3;
    if (isMonoBend (midiOutputMode))
        return 2;
    return multiChannelOut ? 4 : 3;
}

ExportNoteList prepareExportNotes (const std::vector<NoteData>& notes, const MidiExportOptions& options)
{
    ExportNoteList list;
    // Without chops the expansion would only be a second copy of every note.
    const bool anyChop = std::any_of (notes.begin (), notes.end (), [] (const NoteData& n) { return n.hasChop; });
    if (anyChop)
        expandChoppedNotesInto (notes, list.expanded);
    // Both sides are lvalues of the same vector type, so this binds to the list itself. A copy
    // would leave the source pointers below dangling.
    const auto& source = anyChop ? list.expanded : notes;

    const double tick = 1.0 / std::max (1, options.ticksPerQuarter);
    auto& result = list.notes;
    result.reserve (source.size ());

    for (const auto& note : source)
    {
        // Written as a negated comparison so that a NaN length is dropped too.
        if (note.ghosted || ! (note.len > 0.0) || ! std::isfinite (note.start) || ! std::isfinite (note.len))
            continue;

        // A cut can shorten a note but not lengthen it, and 0 or less means no cut: start 4,
        // length 2 and cut 5 give end 5.
        double end = note.start + note.len;
        if (note.cutEndBeat > 0.0)
            end = std::min (end, note.cutEndBeat);
        if (note.start + 1e-9 >= end)
            continue;

        double exportStart = note.start;
        if (options.hasRange ())
        {
            // The start decides: a note that begins before the range is left out even if it sounds
            // into it, and one that runs past the end is shortened. In the range 4..8, a note at 7
            // with length 3 is exported at 3 with length 1.
            if (note.start < options.rangeStart || note.start >= options.rangeEnd)
                continue;
            end = std::min (end, options.rangeEnd);
            exportStart = note.start - options.rangeStart;
        }

        const double length = end - note.start;
        if (length < tick)
            continue;

        MidiExportNote n;
        // Points into list.expanded or the caller's notes. Moving the list keeps these pointers
        // good, since a moved vector hands over its elements in place.
        n.source = &note;
        n.exportStart = exportStart;
        n.exportLength = length;
        result.push_back (std::move (n));
    }

    const auto byStart = [] (const auto& a, const auto& b) { return a.exportStart < b.exportStart; };
    // Sketch notes usually come in start order already; a stable sort would still move every note.
    if (! std::is_sorted (result.begin (), result.end (), byStart))
        std::stable_sort (result.begin (), result.end (), byStart);
    return list;
}

// Sets a registered parameter: 101 and 100 select it, 6 and 38 write its value, and the closing
// 127s deselect it, so that later data entry does not change it by accident. The messages share
// one tick and work only in this order. The time is in ticks, not beats.
void addRpnValue (SmfTrack& track, int channel, int parameterLsb, int value, double tick)
{
    const auto s = status (controllerStatus, channel);
    track.add (tick, s, 101, 0);
    track.add (tick, s, 100, (std::uint8_t) (parameterLsb & 0x7F));
    track.add (tick, s, 6, byte7 (value));
    track.add (tick, s, 38, 0);
    track.add (tick, s, 101, 127);
    track.add (tick, s, 100, 127);
}

std::vector<SmfTrack> renderMidiExportTracks (const MidiExportOptions& options, const std::vector<NoteData>& notes,
                                              const std::vector<CCAutomationLane>& lanes)
{
    auto list = prepareExportNotes (notes, options);
    auto& prepared = list.notes;
    // Without a note to export the result is empty, even when lanes have points.
    if (prepared.empty ())
        return {};

    // Room for the sampled streams up front: a growing list of a million events costs more
    // than sampling them.
    const double step = std::max (1e-3, options.expressionStepBeats);
    const bool perNoteStreams = options.channelMode >= 3;
    // Six messages per addRpnValue call for 16 channels, then four streams per step (bend, slide,
    // pressure, pan). The limits stop an extreme note length from reserving huge amounts of
    // memory.
    double expected = 64.0 + 16.0 * 6.0;
    for (const auto& n : prepared)
        expected += 8.0 + (perNoteStreams ? std::min (4.0 * n.exportLength / step, 1.0e6) : 0.0);

    SmfTrack sequence;
    sequence.reserve ((size_t) std::min (expected, 5.0e7));
    Writer writer{sequence, options};

    // The lower limit of 20 also keeps the value within its three bytes: it gives 3000000
    // microseconds per quarter, while 120 gives 500000, stored as 07 A1 20.
    const double bpm = std::clamp (std::isfinite (options.tempo) ? options.tempo : 120.0, 20.0, 999.0);
    const auto micros = (std::uint32_t) std::round (60000000.0 / bpm);
    sequence.addMeta (0.0, 0x51, {(std::uint8_t) (micros >> 16), (std::uint8_t) (micros >> 8), (std::uint8_t) micros});

    // The file stores the denominator as a power of two: 8 gives 3, and 6 also gives 3, the next
    // power up. The limit of 30 keeps the shift within an int.
    int power = 0;
    while ((1 << power) < std::max (1, options.timeSigDenominator) && power < 30)
        ++power;
    sequence.addMeta (
        0.0, 0x58,
        {(std::uint8_t) std::clamp (std::max (1, options.timeSigNumerator), 1, 255), (std::uint8_t) power, 1, 96});

    if (options.trackName.isNotEmpty ())
        sequence.addMeta (0.0, 0x03, textBytes (options.trackName));

    std::set<int> multiChannels;

    switch (std::clamp (options.channelMode, 0, 4))
    {
        case 0:
            renderNotesOnly (writer, prepared);
            break;
        case 1:
            renderNoteSteps (writer, prepared);
            break;
        case 2:
            renderBendLane (writer, prepared);
            break;
        case 3:
            renderMpe (writer, prepared);
            break;
        default:
            multiChannels = renderMultiChannel (writer, prepared);
            break;
    }

    renderLanes (writer, lanes, multiChannels);
    // Events were added note by note and lane by lane, not in time order, so this must follow the
    // last of them.
    sequence.sortAndMatch ();

    std::vector<SmfTrack> tracks;

    if (! options.oneTrackPerChannel)
    {
        tracks.push_back (std::move (sequence));
        return tracks;
    }

    // Slot 0 takes the meta events, slots 1 to 16 the channels.
    tracks.resize (17);
    for (const auto& e : sequence.getEvents ())
        tracks[(size_t) channelOf (e)].addEvent (e, sequence);

    std::vector<SmfTrack> result;
    // Kept first because it holds the tempo and time signature, which were added above in every
    // case.
    result.push_back (std::move (tracks[0]));

    for (int ch = 1; ch <= 16; ++ch)
    {
        auto& track = tracks[(size_t) ch];
        if (track.getEvents ().empty ())
            continue;

        // The name is appended behind events already in the track, hence the second sort.
        track.addMeta (0.0, 0x03, textBytes ("Ch " + juce::String (ch)));
        track.sortAndMatch ();
        result.push_back (std::move (track));
    }

    result.front ().sortAndMatch ();
    return result;
}

juce::MemoryBlock renderMidiExport (const MidiExportOptions& options, const std::vector<NoteData>& notes,
                                    const std::vector<CCAutomationLane>& lanes)
{
    const auto tracks = renderMidiExportTracks (options, notes, lanes);
    if (tracks.empty ())
        return {};
    return writeStandardMidiFile (tracks, options.ticksPerQuarter);
}

// Returns a fresh path without creating the file. On the way it deletes exports in the same
// folder, the caller's or the system's, that match the pattern and have not changed for over seven
// days (604800000 ms). Symbolic links are left alone, and subfolders are not searched.
juce::File makeExportTempFile (const juce::String& baseName, const juce::File& folder)
{
    const auto dir = folder == juce::File () ? juce::File::getSpecialLocation (juce::File::tempDirectory) : folder;
    const auto now = juce::Time::getCurrentTime ();

    for (const auto& old : dir.findChildFiles (juce::File::findFiles, false, "Quirkstave_*export*.mid"))
        if (! old.isSymbolicLink ()
            && now.toMilliseconds () - old.getLastModificationTime ().toMilliseconds () > 604800000LL)
            old.deleteFile ();

    return dir.getChildFile (baseName + "_" + juce::Uuid ().toString () + ".mid");
}

// Returns an empty File both when there is nothing to export and when writing fails, so a caller
// cannot tell the two apart from the result.
juce::File renderMidiExportFile (const MidiExportOptions& options, const std::vector<NoteData>& notes,
                                 const std::vector<CCAutomationLane>& lanes, const juce::String& baseName,
                                 const juce::File& folder)
{
    const auto bytes = renderMidiExport (options, notes, lanes);
    if (bytes.isEmpty ())
        return {};

    const auto target = makeExportTempFile (baseName, folder);
    AtomicWriteOptions writeOptions;
    writeOptions.skipIfUnchanged = false;

    if (writeFileAtomically (target, bytes, writeOptions).failed ())
        return {};

    return target;
}

} // namespace quirkstave
