/*
 * Turns MIDI buffers into lists of readable strings and builds the notes and curves that the
 * engine tests feed in. Expected and actual events go through the same formatter, so a mismatch is
 * a real difference in sample, bytes or order, and a failed comparison prints both as text.
 * Everything is inline or a template, so several test sources can include it.
 */
#pragma once

#include "model/NoteData.h"
#include "tests/support/NoteBuilder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

using namespace quirkstave;

namespace enginetest
{
using quirkstave::NoteData;

/** One event as "sample: hex bytes", e.g. "63: e1 55 40". */
inline std::string describe (int sample, const uint8_t* data, int size)
{
    std::string s = std::to_string (sample) + ":";
    static const char* hex = "0123456789abcdef";

    for (int i = 0; i < size; ++i)
    {
        s += ' ';
        // The high half of the byte comes first: 0xe1 gives 14 and then 1, written "e1". The bytes
        // are unsigned, so both indices stay within 0 to 15.
        s += hex[data[i] >> 4];
        s += hex[data[i] & 15];
    }

    return s;
}

inline std::vector<std::string> events (const juce::MidiBuffer& buffer)
{
    std::vector<std::string> out;

    for (const auto e : buffer)
        out.push_back (describe (e.samplePosition, e.data, e.numBytes));

    return out;
}

/** The events of a buffer that match a status kind (0x90, 0xe0, ...) on any channel. */
inline std::vector<std::string> eventsOfKind (const juce::MidiBuffer& buffer, int kind)
{
    std::vector<std::string> out;

    // The size is tested first, so that an empty event is never read. The mask removes the
    // channel: 0x91 and 0x92 both count as 0x90.
    for (const auto e : buffer)
        if (e.numBytes > 0 && (e.data[0] & 0xf0) == kind)
            out.push_back (describe (e.samplePosition, e.data, e.numBytes));

    return out;
}

inline std::string ev (int sample, std::initializer_list<int> bytes)
{
    // The list holds ints so that callers can pass computed values such as a status byte without a
    // cast, which a braced list of bytes would refuse.
    std::vector<uint8_t> b;

    for (auto x : bytes)
        b.push_back ((uint8_t) x);

    return describe (sample, b.data (), (int) b.size ());
}

/** RPN 0 on a channel (1-based), optionally with the RPN null pair. */
inline void appendRpn (std::vector<std::string>& out, int sample, int channel, int value, bool withNull)
{
    // Channels count from 1 but the status byte from 0, so channel 2 gives 0xb1.
    const int s = 0xb0 | (channel - 1);
    out.push_back (ev (sample, {s, 101, 0}));
    out.push_back (ev (sample, {s, 100, 0}));
    // Controllers 101 and 100 choose the parameter, and only then do 6 and 38 set its coarse and
    // fine value, so the order matters.
    out.push_back (ev (sample, {s, 6, value}));
    out.push_back (ev (sample, {s, 38, 0}));

    if (withNull)
    {
        // 127 in both selects no parameter, so a later data entry cannot change the bend range by
        // accident.
        out.push_back (ev (sample, {s, 101, 127}));
        out.push_back (ev (sample, {s, 100, 127}));
    }
}

/** The MPE zone set-up of a fresh engine: 14 member channels, bend range 48, master range 0. */
inline std::vector<std::string> zoneSetup (int memberRange = 48, int masterRange = 0)
{
    // RPN 6 on channel 1 declares the zone, here with 14 members on channels 2 to 15. No null pair
    // follows, as the next line selects another parameter at once.
    std::vector<std::string> out{ev (0, {0xb0, 101, 0}), ev (0, {0xb0, 100, 6}), ev (0, {0xb0, 6, 14}),
                                 ev (0, {0xb0, 38, 0})};
    appendRpn (out, 0, 1, masterRange, true);

    for (int ch = 2; ch <= 15; ++ch)
        appendRpn (out, 0, ch, memberRange, true);

    // Bend centre on the master channel: 0x40 in the high seven bits is 8192.
    out.push_back (ev (0, {0xe0, 0x00, 0x40}));
    return out;
}

inline NoteData note (int id, int key, double start, double length, int velocity = 100)
{
    // The id comes first here but is put on last. The third number is a length, so the note ends
    // at start + length.
    return quirkstave::test::noteOf (key, start, length).withId (id).withVelocity (velocity);
}

// Two points, at t 0 and 1. The values go in unchecked, so a test can pass NaN or 1e300.
inline quirkstave::AutomationCurve line (double from, double to)
{
    quirkstave::AutomationCurve c;
    quirkstave::AutomationPoint a, b;
    a.t = 0.0;
    a.v = from;
    b.t = 1.0;
    b.v = to;
    c.push_back (a);
    c.push_back (b);
    return c;
}

inline quirkstave::PitchCurve pitchLine (double from, double to)
{
    quirkstave::PitchCurve c;
    quirkstave::PitchPoint a, b;
    a.t = 0.0;
    a.p = from;
    b.t = 1.0;
    b.p = to;
    c.push_back (a);
    c.push_back (b);
    return c;
}

template <typename T>
std::vector<T> concat (std::vector<T> a, const std::vector<T>& b)
{
    // The first list is a copy, so the caller's own stays as it was.
    a.insert (a.end (), b.begin (), b.end ());
    return a;
}
} // namespace enginetest
