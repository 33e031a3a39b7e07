/*
 * Sends a MIDI buffer to a CLAP output queue, either as raw MIDI events or, in per-note mode, as
 * CLAP notes with expressions. Each channel keeps its list of sounding notes and its last bend,
 * pressure, brightness and pan across calls, so a new note can take over the channel's state. The
 * entry method handles mode changes and release requests before it translates any event. The queue
 * pointer and the settings snapshot are set there, and the private methods rely on them.
 */
#include "engine/ClapNoteTranslator.h"

#include "model/PlaybackModes.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{

namespace
{
constexpr double maxTuning = 120.0;

double clampTuning (double semitones) noexcept
{
    // CLAP's tuning expression covers -120 to 120 semitones. Sums of bends are limited here on
    // sending, while the stored bends stay unclamped.
    return std::clamp (semitones, -maxTuning, maxTuning);
}

clap_event_header_t makeHeader (uint32_t size, uint16_t type, uint32_t time) noexcept
{
    clap_event_header_t header{};
    header.size = size;
    header.time = time;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    header.flags = 0;
    return header;
}
} // namespace

void ClapNoteTranslator::addOutboundEventsToQueue (const clap_output_events_t* out, const juce::MidiBuffer& buffer,
                                                   int sampleOffset, bool perNoteActive, bool suspended,
                                                   const Settings& settings)
{
    if (out == nullptr)
        return;

    // Set before anything is pushed, since every push method writes through it.
    queue = out;
    const auto startTime = (uint32_t) std::max (0, sampleOffset);

    if (perNoteActive && ! converting)
    {
        // Notes sent earlier as raw MIDI are not in the channel lists, so they can't be ended one
        // by one. Controller 123 goes to all 16 channels instead.
        for (int c = 0; c < 16; ++c)
        {
            const uint8_t allNotesOff[3] = {(uint8_t) (0xb0 | c), 123, 0};
            pushMidi (allNotesOff, 3, startTime);
        }

        converting = true;
    }
    else if (! perNoteActive && converting)
    {
        // Notes started as CLAP notes are ended as such before raw MIDI takes over.
        endAllNotes (startTime);
        converting = false;
    }

    // The exchange comes first in the condition, so a request is used up even in raw mode, where
    // no listed notes exist.
    if (releaseRequest.exchange (false, std::memory_order_acq_rel) && converting)
        endAllNotes (startTime);

    if (! converting)
    {
        // Only two- and three-byte messages fit this path; longer ones such as SysEx and
        // single-byte ones are skipped.
        for (const auto event : buffer)
            if (event.numBytes == 2 || event.numBytes == 3)
                pushMidi (event.data, event.numBytes, (uint32_t) std::max (0, sampleOffset + event.samplePosition));

        return;
    }

    // Suspension drops the buffer in per-note mode only. The mode changes and release requests
    // above have already been handled, and raw mode has returned by now.
    if (suspended)
        return;

    // The whole buffer is translated under one copy of the settings.
    snapshot = settings;

    for (const auto event : buffer)
        translate (event.data, event.numBytes, (uint32_t) std::max (0, sampleOffset + event.samplePosition));
}

int ClapNoteTranslator::getSoundingNoteCount (int channel) const noexcept
{
    return channel >= 0 && channel < 16 ? channels[(size_t) channel].count : 0;
}

void ClapNoteTranslator::translate (const uint8_t* data, int size, uint32_t time)
{
    if (size < 1)
        return;

    const int status = data[0];

    // System messages carry no channel in their low four bits, so they must leave before the
    // status byte is split.
    if (status >= 0xf0)
    {
        if (size == 2 || size == 3)
            pushMidi (data, size, time);

        return;
    }

    const int c = status & 0x0f;
    const int kind = status & 0xf0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;
    auto& channel = channels[(size_t) c];

    if (kind == 0x90 && d2 > 0)
    {
        // A repeated key first ends its earlier note, so a channel holds at most one note per key
        // and a later note-off has a single match.
        for (int i = 0; i < channel.count; ++i)
        {
            if (channel.notes[(size_t) i].key == d1)
            {
                pushNote (CLAP_EVENT_NOTE_OFF, c, channel.notes[(size_t) i], 0.0, time);
                removeNote (c, i);
                break;
            }
        }

        // When the list is full, the oldest note gives way; it is at index 0 because removal keeps
        // the order.
        if (channel.count == maxNotesPerChannel)
        {
            pushNote (CLAP_EVENT_NOTE_OFF, c, channel.notes[0], 0.0, time);
            removeNote (c, 0);
        }

        Note note;
        note.id = nextNoteId;
        note.key = (int16_t) d1;
        // Wraps to 0 rather than below it, because CLAP uses -1 as the wildcard note id.
        nextNoteId = nextNoteId == std::numeric_limits<int32_t>::max () ? 0 : nextNoteId + 1;
        channel.notes[(size_t) channel.count++] = note;

        pushNote (CLAP_EVENT_NOTE_ON, c, note, d2 / 127.0, time);
        // A separate load and store count exactly only as long as one thread does the writing.
        notesSent.store (notesSent.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        // Tuning follows every note-on, even when it is 0, and comes after it because the
        // expression refers to the new note's id.
        pushExpression (CLAP_NOTE_EXPRESSION_TUNING, c, note, clampTuning (channel.bend + masterTerm (c)), time);

        // These three go out only if the channel has received them since the start or the last
        // controller 121; otherwise the receiver's own defaults apply.
        if (channel.pressureSet)
            pushExpression (CLAP_NOTE_EXPRESSION_PRESSURE, c, note, channel.pressure, time);
        if (channel.brightnessSet)
            pushExpression (CLAP_NOTE_EXPRESSION_BRIGHTNESS, c, note, channel.brightness, time);
        if (channel.panSet)
            pushExpression (CLAP_NOTE_EXPRESSION_PAN, c, note, channel.pan, time);

        return;
    }

    // A 0x90 gets here only with velocity 0, so it is a note-off with release velocity 0. A key
    // that isn't in the list produces nothing.
    if (kind == 0x80 || kind == 0x90)
    {
        for (int i = 0; i < channel.count; ++i)
        {
            if (channel.notes[(size_t) i].key == d1)
            {
                pushNote (CLAP_EVENT_NOTE_OFF, c, channel.notes[(size_t) i], d2 / 127.0, time);
                removeNote (c, i);
                break;
            }
        }

        return;
    }

    switch (kind)
    {
        case 0xe0:
            // Joins two 7-bit halves, low part first: 0 and 64 give 8192, the centre.
            translatePitchBend (c, d1 | (d2 << 7), time);
            return;

        case 0xd0:
            if (channelTakesExpression (c))
            {
                channel.pressure = d1 / 127.0;
                channel.pressureSet = true;
                pushToChannel (CLAP_NOTE_EXPRESSION_PRESSURE, c, channel.pressure, time);
            }
            else
            {
                // Pressure on the MPE master channel belongs to no single note, so it stays a MIDI
                // message.
                pushMidi (data, size, time);
            }
            return;

        case 0xa0:
            // Key pressure reaches only the note that holds that key and isn't stored, so later
            // notes don't inherit it.
            for (int i = 0; i < channel.count; ++i)
                if (channel.notes[(size_t) i].key == d1)
                    pushExpression (CLAP_NOTE_EXPRESSION_PRESSURE, c, channel.notes[(size_t) i], d2 / 127.0, time);
            return;

        case 0xb0:
            translateController (c, d1, d2, data, size, time);
            return;

        default:
            if (size == 2 || size == 3)
                pushMidi (data, size, time);
            return;
    }
}

void ClapNoteTranslator::translateController (int c, int number, int value, const uint8_t* data, int size,
                                              uint32_t time)
{
    auto& channel = channels[(size_t) c];

    // Data entry and parameter-number messages are swallowed. Bends leave here already converted
    // to semitones, so a bend range sent this way has no use downstream.
    if (number == 6 || number == 38 || (number >= 98 && number <= 101))
        return;

    if (number == 120 || number == 123)
    {
        // Ends the listed notes one by one with their ids, in place of forwarding the controller.
        endChannelNotes (c, time);
        return;
    }

    if (number == 121)
    {
        channel.bend = 0.0;
        channel.pressure = 0.0;
        channel.brightness = 0.5;
        channel.pan = 0.5;
        // With the flags cleared, the next note gets no pressure, brightness or pan until new
        // values arrive.
        channel.pressureSet = channel.brightnessSet = channel.panSet = false;
        return;
    }

    if (number == 74 && channelTakesExpression (c))
    {
        channel.brightness = value / 127.0;
        channel.brightnessSet = true;
        pushToChannel (CLAP_NOTE_EXPRESSION_BRIGHTNESS, c, channel.brightness, time);
        return;
    }

    if (number == 10 && channelTakesExpression (c))
    {
        // Two slopes make both ends and the centre exact: 0 gives 0, 64 gives 0.5, and 127 gives
        // 63 / 126 + 0.5 = 1.
        channel.pan = value > 64 ? (value - 64) / 126.0 + 0.5 : value / 128.0;
        channel.panSet = true;
        pushToChannel (CLAP_NOTE_EXPRESSION_PAN, c, channel.pan, time);
        return;
    }

    pushMidi (data, size, time);
}

// Picks the bend range by mode and channel, stores the bend in semitones, then retunes the
// sounding notes. The range is applied on arrival, so a changed setting affects only later bends.
void ClapNoteTranslator::translatePitchBend (int c, int value, uint32_t time)
{
    const bool mpe = ! isMonoBend (snapshot.outputMode);
    double range = snapshot.masterBendRange;

    // The master range is left for channel 0 in single-output MPE; the other MPE cases use the
    // per-note range.
    if (! mpe)
        range = snapshot.monoBendRange;
    else if (snapshot.multiChannelOut || c != 0)
        range = snapshot.mpeBendRange;

    auto& channel = channels[(size_t) c];
    // With a range of 48, the value 12288 gives +24 semitones and 0 gives -48. The highest value,
    // 16383, stays just short of the full range.
    channel.bend = (value - 8192) / 8192.0 * range;

    if (! mpe || snapshot.multiChannelOut)
    {
        pushToChannel (CLAP_NOTE_EXPRESSION_TUNING, c, clampTuning (channel.bend), time);
        return;
    }

    if (c == 0)
    {
        // A master bend shifts every channel, so all are sent again. With the master at +2 and
        // channel 3 at +0.5, its notes get 2.5. Channel 0 adds no master term, or its own bend
        // would count twice.
        for (int k = 0; k < 16; ++k)
        {
            const double master = k == 0 ? 0.0 : channels[0].bend;
            pushToChannel (CLAP_NOTE_EXPRESSION_TUNING, k, clampTuning (master + channels[(size_t) k].bend), time);
        }

        return;
    }

    pushToChannel (CLAP_NOTE_EXPRESSION_TUNING, c, clampTuning (channels[0].bend + channel.bend), time);
}

// False only for channel 0 in single-output MPE, the master channel. Its pressure and controllers
// 74 and 10 are then passed on as MIDI.
bool ClapNoteTranslator::channelTakesExpression (int c) const noexcept
{
    return isMonoBend (snapshot.outputMode) || snapshot.multiChannelOut || c != 0;
}

// The share of the master bend that a new note must add, so that it starts at the same tuning
// translatePitchBend gives to notes already sounding.
double ClapNoteTranslator::masterTerm (int c) const noexcept
{
    const bool mpe = ! isMonoBend (snapshot.outputMode);
    return mpe && ! snapshot.multiChannelOut && c != 0 ? channels[0].bend : 0.0;
}

void ClapNoteTranslator::endAllNotes (uint32_t time)
{
    for (int c = 0; c < 16; ++c)
        endChannelNotes (c, time);
}

void ClapNoteTranslator::endChannelNotes (int c, uint32_t time)
{
    auto& channel = channels[(size_t) c];

    for (int i = 0; i < channel.count; ++i)
        pushNote (CLAP_EVENT_NOTE_OFF, c, channel.notes[(size_t) i], 0.0, time);

    // Only the notes are forgotten; the channel's bend and expression values stay for the next
    // note.
    channel.count = 0;
}

void ClapNoteTranslator::removeNote (int c, int index)
{
    auto& channel = channels[(size_t) c];

    // Shifts the later notes down instead of swapping in the last one, so index 0 remains the
    // oldest.
    for (int i = index + 1; i < channel.count; ++i)
        channel.notes[(size_t) (i - 1)] = channel.notes[(size_t) i];

    --channel.count;
}

void ClapNoteTranslator::pushMidi (const uint8_t* data, int size, uint32_t time)
{
    clap_event_midi_t event{};
    event.header = makeHeader (sizeof (event), CLAP_EVENT_MIDI, time);
    event.port_index = 0;
    event.data[0] = data[0];
    // Two-byte messages get a zero third byte, as the CLAP event has a fixed size of three.
    event.data[1] = size > 1 ? data[1] : 0;
    event.data[2] = size > 2 ? data[2] : 0;
    queue->try_push (queue, &event.header);
}

void ClapNoteTranslator::pushNote (uint16_t type, int c, const Note& note, double velocity, uint32_t time)
{
    clap_event_note_t event{};
    event.header = makeHeader (sizeof (event), type, time);
    // The same id goes into the note-on, its expressions and its note-off, which ties them
    // together even when a key is played again.
    event.note_id = note.id;
    event.port_index = 0;
    event.channel = (int16_t) c;
    event.key = note.key;
    event.velocity = velocity;
    queue->try_push (queue, &event.header);
}

void ClapNoteTranslator::pushExpression (int expressionId, int c, const Note& note, double value, uint32_t time)
{
    clap_event_note_expression_t event{};
    event.header = makeHeader (sizeof (event), CLAP_EVENT_NOTE_EXPRESSION, time);
    event.expression_id = expressionId;
    event.note_id = note.id;
    event.port_index = 0;
    event.channel = (int16_t) c;
    event.key = note.key;
    event.value = value;
    queue->try_push (queue, &event.header);
}

void ClapNoteTranslator::pushToChannel (int expressionId, int c, double value, uint32_t time)
{
    const auto& channel = channels[(size_t) c];

    // On a channel without sounding notes nothing is sent; the stored value then reaches the next
    // note through its note-on.
    for (int i = 0; i < channel.count; ++i)
        pushExpression (expressionId, c, channel.notes[(size_t) i], value, time);
}

} // namespace quirkstave
