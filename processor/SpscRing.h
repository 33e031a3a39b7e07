#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <utility>

namespace quirkstave
{

/** A fixed-size single-producer, single-consumer ring.

    One slot always stays empty, so a ring of N slots holds at most N - 1 items; pushing into a full
    ring drops the new item. The slots are allocated once at construction and items are copied or
    moved into them, so neither side allocates as long as the item type does not (short
    juce::MidiMessage values, a NoteData moved into a slot that was moved out of).

    The producer writes the whole slot before it publishes the write index (release); the consumer
    reads the write index (acquire), uses the slot and then publishes the read index (release). */
template <typename T, int N>
class SpscRing
{
    static_assert (N >= 2 && (N & (N - 1)) == 0, "ring size must be a power of two");

public:
    SpscRing () : slots (std::make_unique<std::array<T, (size_t) N>> ()) {}

    static constexpr int numSlots () noexcept { return N; }
    static constexpr int capacity () noexcept { return N - 1; }

    // producer thread
    bool push (const T& item)
    {
        return emplaceWith ([&item] (T& slot) { slot = item; });
    }

    // producer thread
    bool push (T&& item)
    {
        return emplaceWith ([&item] (T& slot) { slot = std::move (item); });
    }

    /** Producer thread: fills the next slot in place through fill (T&); false when full. */
    template <typename Fill>
    bool emplaceWith (Fill&& fill)
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int next = (w + 1) & (N - 1);

        if (next == readIndex.load (std::memory_order_acquire))
            return false;

        fill ((*slots)[(size_t) w]);
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    /** Consumer thread: moves the oldest item into out; false (out untouched) when empty. */
    bool pop (T& out)
    {
        const int r = readIndex.load (std::memory_order_relaxed);

        if (r == writeIndex.load (std::memory_order_acquire))
            return false;

        out = std::move ((*slots)[(size_t) r]);
        readIndex.store ((r + 1) & (N - 1), std::memory_order_release);
        return true;
    }

    /** Consumer thread: calls visit (T&) for every waiting item in order, then frees them all.
        Returns how many were visited. Nothing is copied. */
    template <typename Visit>
    int drain (Visit&& visit)
    {
        int r = readIndex.load (std::memory_order_relaxed);
        const int w = writeIndex.load (std::memory_order_acquire);
        int count = 0;

        for (; r != w; r = (r + 1) & (N - 1), ++count)
            visit ((*slots)[(size_t) r]);

        readIndex.store (r, std::memory_order_release);
        return count;
    }

    /** Consumer thread: looks at every waiting item without taking any. */
    template <typename Visit>
    void forEachWaiting (Visit&& visit) const
    {
        const int w = writeIndex.load (std::memory_order_acquire);

        for (int r = readIndex.load (std::memory_order_relaxed); r != w; r = (r + 1) & (N - 1))
            visit (static_cast<const T&> ((*slots)[(size_t) r]));
    }

    /** Consumer thread: drops everything waiting. */
    void discardAll () noexcept
    {
        readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
    }

    // any thread; exact only on the consumer or producer thread
    int size () const noexcept
    {
        const int w = writeIndex.load (std::memory_order_acquire);
        const int r = readIndex.load (std::memory_order_acquire);
        return (w - r) & (N - 1);
    }

    bool isEmpty () const noexcept { return size () == 0; }

    SpscRing (const SpscRing&) = delete;
    SpscRing& operator= (const SpscRing&) = delete;

private:
    std::unique_ptr<std::array<T, (size_t) N>> slots;
    alignas (64) std::atomic<int> writeIndex{0};
    alignas (64) std::atomic<int> readIndex{0};
};

} // namespace quirkstave
