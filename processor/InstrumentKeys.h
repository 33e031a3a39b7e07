#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** The keys a built-in instrument is playing: every key between its note-on and its note-off on
    any channel, as the blocks hand the instrument its MIDI. The audio thread follows the blocks
    and publishes two words (bit n of the first for key n < 64, bit n - 64 of the second); any
    thread reads them. Nothing allocates. */
class InstrumentKeys
{
public:
    /** One block's MIDI into the instrument. Audio thread. */
    void follow (const juce::MidiBuffer& midi) noexcept;
    /** No key plays (a new instrument, a stop). Audio thread. */
    void clear () noexcept;
    /** The keys playing after the last block. Any thread. */
    std::array<juce::uint64, 2> keys () const noexcept
    {
        return {lo.load (std::memory_order_relaxed), hi.load (std::memory_order_relaxed)};
    }

private:
    void publish () noexcept;

    // Per channel, so that the same key held on two channels needs both note-offs.
    std::array<std::array<juce::uint64, 2>, 16> held{};
    std::atomic<juce::uint64> lo{0}, hi{0};
};

} // namespace quirkstave
