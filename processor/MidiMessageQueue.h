#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>

namespace quirkstave
{

/** Single-producer single-consumer ring of short MIDI messages, each with a float value.
    One slot stays empty; a full ring drops the newest message. Slots are preallocated, and
    messages of up to 8 bytes copy without allocating. */
template <int Capacity>
class MidiMessageQueue
{
public:
    struct Entry
    {
        juce::MidiMessage message;
        float value = std::numeric_limits<float>::quiet_NaN ();
        int samplePosition = 0;
    };

    MidiMessageQueue () : entries (std::make_unique<std::array<Entry, Capacity>> ()) {}

    // producer
    bool push (const juce::MidiMessage& m, float value = std::numeric_limits<float>::quiet_NaN (),
               int sample = 0) noexcept
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int next = (w + 1) % Capacity;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        auto& e = (*entries)[(size_t) w];
        e.message = m;
        e.value = value;
        e.samplePosition = sample;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    // consumer: calls f (entry) for every waiting entry, then frees them
    template <typename F>
    int drain (F&& f)
    {
        int r = readIndex.load (std::memory_order_relaxed);
        const int w = writeIndex.load (std::memory_order_acquire);
        int n = 0;
        while (r != w)
        {
            f ((*entries)[(size_t) r]);
            r = (r + 1) % Capacity;
            ++n;
        }
        readIndex.store (r, std::memory_order_release);
        return n;
    }

    /** Consumer side: drops everything waiting without touching the producer's index. */
    void discardAll () noexcept
    {
        readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
    }

    int size () const noexcept
    {
        const int w = writeIndex.load (std::memory_order_acquire), r = readIndex.load (std::memory_order_acquire);
        return (w - r + Capacity) % Capacity;
    }
    static constexpr int capacity () noexcept { return Capacity; }

private:
    std::unique_ptr<std::array<Entry, Capacity>> entries;
    std::atomic<int> readIndex{0}, writeIndex{0};
};

} // namespace quirkstave
