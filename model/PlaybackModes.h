#pragma once

#include <cstdint>

namespace quirkstave
{

/** What plays the notes inside the program. The values are the stored byte ("instrumentMode")
    and stay as they are. */
enum class InstrumentMode : std::uint8_t
{
    hostedPlugin = 0,
    synth = 1,
    sampler = 2,
    soundFont = 3,
    kit = 4
};

constexpr InstrumentMode lastInstrumentMode = InstrumentMode::kit;

/** Any value read from outside (a sketch, a link), clamped into the modes. Any thread. */
constexpr InstrumentMode instrumentModeFromInt (int value) noexcept
{
    return value <= 0 ? InstrumentMode::hostedPlugin
                      : (value >= (int) lastInstrumentMode ? lastInstrumentMode : (InstrumentMode) value);
}

/** How the notes leave as MIDI ("midiOutputMode"). The stored value is an int: 1 is MonoBend,
    every other value MPE. */
enum class OutputMode : int
{
    mpe = 0,
    monoBend = 1
};

/** The mode a stored value means. Any thread. */
constexpr OutputMode outputModeFromInt (int value) noexcept
{
    return value == (int) OutputMode::monoBend ? OutputMode::monoBend : OutputMode::mpe;
}

constexpr bool isMonoBend (int storedOutputMode) noexcept
{
    return outputModeFromInt (storedOutputMode) == OutputMode::monoBend;
}

/** What plays the notes ("playbackMode"): the pattern against the transport, or the trigger cues
    from their MIDI keys. The stored value is an int: 1 is trigger playback, every other value the
    pattern. */
enum class PlaybackMode : int
{
    pattern = 0,
    trigger = 1
};

/** The mode a stored value means. Any thread. */
constexpr PlaybackMode playbackModeFromInt (int value) noexcept
{
    return value == (int) PlaybackMode::trigger ? PlaybackMode::trigger : PlaybackMode::pattern;
}

constexpr bool isTriggerPlayback (int storedPlaybackMode) noexcept
{
    return playbackModeFromInt (storedPlaybackMode) == PlaybackMode::trigger;
}

} // namespace quirkstave
