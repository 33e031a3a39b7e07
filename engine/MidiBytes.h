#pragma once

#include "model/NoteQueries.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quirkstave
{

/** Small helpers that write channel messages as raw bytes into anything with juce::MidiBuffer's
    addEvent (data, size, sample), so the audio thread never builds a MidiMessage. Channels are 1-based and clamped
   to 1..16; data bytes are masked to 7 bits, so a bad value can never turn into a status byte. */
namespace midibytes
{
inline uint8_t statusByte (int kind, int channel) noexcept
{
    return (uint8_t) (kind | (std::clamp (channel, 1, 16) - 1));
}

template <typename Out>
inline void add3 (Out& out, int kind, int channel, int d1, int d2, int sample)
{
    const uint8_t bytes[3] = {statusByte (kind, channel), (uint8_t) (d1 & 0x7f), (uint8_t) (d2 & 0x7f)};
    out.addEvent (bytes, 3, sample);
}

template <typename Out>
inline void add2 (Out& out, int kind, int channel, int d1, int sample)
{
    const uint8_t bytes[2] = {statusByte (kind, channel), (uint8_t) (d1 & 0x7f)};
    out.addEvent (bytes, 2, sample);
}

template <typename Out>
inline void noteOn (Out& out, int channel, int key, int velocity, int sample)
{
    add3 (out, 0x90, channel, key, velocity, sample);
}

template <typename Out>
inline void noteOff (Out& out, int channel, int key, int velocity, int sample)
{
    add3 (out, 0x80, channel, key, velocity, sample);
}

template <typename Out>
inline void controller (Out& out, int channel, int number, int value, int sample)
{
    add3 (out, 0xb0, channel, number, value, sample);
}

template <typename Out>
inline void channelPressure (Out& out, int channel, int value, int sample)
{
    add2 (out, 0xd0, channel, value, sample);
}

template <typename Out>
inline void polyPressure (Out& out, int channel, int key, int value, int sample)
{
    add3 (out, 0xa0, channel, key, value, sample);
}

template <typename Out>
inline void pitchBend (Out& out, int channel, int value14, int sample)
{
    const int v = std::clamp (value14, 0, 16383);
    add3 (out, 0xe0, channel, v & 0x7f, v >> 7, sample);
}

/** RPN 0 (pitch-bend sensitivity) in whole semitones, optionally closed by the RPN null pair. */
template <typename Out>
inline void bendRangeRpn (Out& out, int channel, int semitones, bool withNull, int sample)
{
    controller (out, channel, 101, 0, sample);
    controller (out, channel, 100, 0, sample);
    controller (out, channel, 6, semitones, sample);
    controller (out, channel, 38, 0, sample);

    if (withNull)
    {
        controller (out, channel, 101, 127, sample);
        controller (out, channel, 100, 127, sample);
    }
}

/** 14-bit bend for an offset in semitones over a bend range. */
inline int bendValue (double semitones, double range) noexcept
{
    if (! (range > 0.0) || ! std::isfinite (semitones))
        return 8192;

    const double scaled = quirkstave::roundHalfToEven (semitones / range * 8192.0);
    return (int) std::clamp (scaled + 8192.0, 0.0, 16383.0);
}

/** Lane value 0..1 to 0..127 by rounding (pressure, slide). */
inline int roundedLaneValue (double v) noexcept
{
    if (! std::isfinite (v))
        return 0;

    return (int) std::clamp (std::round (v * 127.0), 0.0, 127.0);
}

/** Lane value 0..1 to 0..127 by truncation (pan and the MonoBend lanes). */
inline int truncatedLaneValue (double v) noexcept
{
    if (! std::isfinite (v))
        return 0;

    return (int) std::clamp (std::trunc (v * 127.0), 0.0, 127.0);
}

inline bool isValidKey (int key) noexcept
{
    return key >= 0 && key <= 127;
}
} // namespace midibytes

} // namespace quirkstave
