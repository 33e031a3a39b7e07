/*
 * Renders small note lists to an in-memory MIDI file, parses the bytes back with JUCE and compares
 * the channel messages with hand-worked lists. Each test fills a MidiExportOptions, and
 * channelEvents takes the notes through the exporter and the reader into Event values: a tick, at
 * 480 per beat, with the status and data bytes. The lists are compared in order, so the sequence
 * within a tick counts too.
 */
#include "noteio/MidiExport.h"
#include "tests/support/NoteBuilder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct Event
{
    int tick;
    std::vector<int> bytes;

    bool operator== (const Event& o) const { return tick == o.tick && bytes == o.bytes; }
};

std::ostream& operator<< (std::ostream& out, const Event& e)
{
    out << e.tick << ":";
    for (int b : e.bytes)
        out << " " << b;
    return out;
}

/** The channel events of the only track, meta events left out. */
std::vector<Event> channelEvents (const MidiExportOptions& options, const std::vector<NoteData>& notes)
{
    const auto file = renderMidiExport (options, notes, {});
    // The false here makes the stream read the block in place without copying, so file has to
    // outlive it; the one given to readFrom keeps JUCE from adding note-offs of its own.
    juce::MemoryInputStream in (file, false);
    juce::MidiFile midi;
    EXPECT_TRUE (midi.readFrom (in, false));
    std::vector<Event> events;
    for (const auto* holder : *midi.getTrack (0))
        if (! holder->message.isMetaEvent ())
            events.push_back (
                {(int) holder->message.getTimeStamp (),
                 {holder->message.getRawData (), holder->message.getRawData () + holder->message.getRawDataSize ()}});
    return events;
}

NoteData note (int key, double start, double length)
{
    return test::noteOf (key, start, length);
}
} // namespace

TEST (MidiExportModes, NoteStepsFollowTheRoundedCurve)
{
    MidiExportOptions o;
    o.channelMode = 1;
    auto rising = note (60, 0.0, 1.0);
    rising.PP = {{0.0, 0.0}, {1.0, 2.2}}; // crosses 0.5 and 1.5 before the samples at 0.25 and 0.7
    auto detuned = note (64, 1.0, 1.0);
    detuned.mp = 0.5; // rounds away from zero: 65

    // At beat 0.25 the curve is at 0.55 and rounds to 1, at 0.7 it is at 1.54 and rounds to 2;
    // times 480 these are ticks 120 and 336. The old key is released before the next one starts.
    const std::vector<Event> expected{
        {0, {0x90, 60, 100}},   {120, {0x80, 60, 0}}, {120, {0x90, 61, 100}}, {336, {0x80, 61, 0}},
        {336, {0x90, 62, 100}}, {480, {0x80, 62, 0}}, {480, {0x90, 65, 100}}, {960, {0x80, 65, 0}},
    };
    EXPECT_EQ (channelEvents (o, {rising, detuned}), expected);
}

TEST (MidiExportModes, BendLanePolyAftertouchForNotesWithPressure)
{
    MidiExportOptions o;
    o.channelMode = 2;
    o.polyAftertouchPressure = true;
    o.expressionStepBeats = 0.25;
    auto pressed = note (60, 0.0, 1.0);
    pressed.PressP = {{0.0, 0.0}, {1.0, 1.0}};
    pressed.prEd = true;
    auto plain = note (64, 0.0, 1.0);
    plain.PressP = {{0.0, 0.5}, {1.0, 0.5}}; // not edited: no aftertouch

    std::vector<Event> touch;
    for (const auto& e : channelEvents (o, {pressed, plain}))
        if ((e.bytes[0] & 0xF0) == 0xA0)
            touch.push_back (e);

    // 127 x pressure truncated at each step: 0, 31, 63, 95.
    const std::vector<Event> expected{
        {0, {0xA0, 60, 0}}, {120, {0xA0, 60, 31}}, {240, {0xA0, 60, 63}}, {360, {0xA0, 60, 95}}};
    EXPECT_EQ (touch, expected);

    // polyAftertouchPressure is still on, so the general pressure switch has to win over it.
    o.includePressure = false;
    for (const auto& e : channelEvents (o, {pressed}))
        EXPECT_NE (e.bytes[0] & 0xF0, 0xA0);
}

TEST (MidiExportModes, MpeStreamSendsOnlyChangesAndTheEndValuesOneTickEarly)
{
    MidiExportOptions o;
    o.expressionStepBeats = 0.25;
    o.includePan = false;
    o.includePressure = false;
    auto n = note (60, 0.0, 1.0);
    // Slide goes out as controller 74: half way up the ramp, 127 x 0.5 = 63.5 is sent as 64, and
    // the flat second half adds nothing after tick 240.
    n.SlideP = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 1.0}};

    const auto events = channelEvents (o, {n});
    std::vector<Event> stream;
    for (const auto& e : events)
        if (e.tick > 0)
            stream.push_back (e);

    // Every value again at the first step, then changes only; the end values one tick early.
    const std::vector<Event> expected{
        {120, {0xE1, 0, 0x40}}, {120, {0xB1, 74, 64}}, {240, {0xB1, 74, 127}}, {480, {0x81, 60, 64}}};
    EXPECT_EQ (stream, expected);
}
