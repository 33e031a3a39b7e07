/*
 * Tracks held keys as one bit per key and channel, updated message by message, then folds the 16
 * channels into two atomic words that other threads read.
 */
#include "processor/InstrumentKeys.h"

namespace quirkstave
{

void InstrumentKeys::follow (const juce::MidiBuffer& midi) noexcept
{
    bool changed = false;
    for (const auto m : midi)
    {
        // Leaves out one-byte realtime messages and longer sysex, so data[1] can be read below.
        if (m.numBytes < 2 || m.numBytes > 3)
            continue;
        const int status = m.data[0] & 0xf0, channel = m.data[0] & 0x0f;
        auto& words = held[(size_t) channel];
        const int key = m.data[1] & 0x7f;
        // Key 69 is bit 69 & 63 = 5 of word 69 >> 6 = 1.
        const auto bit = (juce::uint64) 1 << (key & 63);
        auto& word = words[(size_t) (key >> 6)];
        // A note-on with velocity 0 counts as a note-off.
        const bool on = status == 0x90 && m.numBytes == 3 && m.data[2] > 0;
        if (on)
            word |= bit;
        else if (status == 0x80 || status == 0x90)
            word &= ~bit;
        else if (status == 0xb0 && m.numBytes == 3 && (m.data[1] == 120 || m.data[1] == 123))
            words = {}; // all sound off, all notes off
        else
            continue;
        changed = true;
    }
    if (changed)
        publish ();
}

void InstrumentKeys::clear () noexcept
{
    held = {};
    publish ();
}

void InstrumentKeys::publish () noexcept
{
    juce::uint64 l = 0, h = 0;
    for (const auto& words : held)
        l |= words[0], h |= words[1];
    lo.store (l, std::memory_order_relaxed);
    hi.store (h, std::memory_order_relaxed);
}

} // namespace quirkstave
