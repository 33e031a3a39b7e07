#pragma once

#include <atomic>
#include <cstdint>

namespace quirkstave
{

/** Whether a note preview runs, kept in one word together with the start count of the preview it
    belongs to. The audio thread ends a one-shot preview with a single compare-and-swap against the
    start count it read, so a preview started in between is never ended by the previous one's end. */
class PreviewRunFlag
{
public:
    bool load () const noexcept { return (word.load () & 1u) != 0; }

    /** Any thread. Setting goes through start(), so the flag never names a stale start count. */
    void clear () noexcept { word.fetch_and (~(std::uint64_t) 1u); }

    /** Message thread. A start stores, in this order: the own position and the span; the incremented
        start count and then this; last the own transport's playing flag. A block that reads the new
        count therefore sees the new position, and a block that stops the transport for the previous
        preview afterwards sees the new count and sets the transport playing again. */
    void start (int generation) noexcept { word.store (pack (generation) | 1u); }

    /** Audio thread: clears the flag only while it still belongs to the preview of that start count. */
    bool endIfStartedAs (int generation) noexcept
    {
        auto expected = pack (generation) | 1u;
        return word.compare_exchange_strong (expected, pack (generation));
    }

private:
    static std::uint64_t pack (int generation) noexcept { return (std::uint64_t) (std::uint32_t) generation << 1; }

    std::atomic<std::uint64_t> word{0};
};

} // namespace quirkstave
