#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** Strips of rows whose work is a sequence of steps, each step written over a strip's rows in
    turn, shared out so that the threads end together: a thread done with its strip takes the
    lower half of the rows of the strip with the most work left, from the step that strip's
    thread is about to begin, and so on while a share is worth it. Every row still goes through
    every step once, in order (step k of a row after step k - 1 of that row, by whichever thread),
    so the pixels are those of the whole strips. Each cut costs what the later steps spend on
    rows cut apart, so the strips are cut only when a thread would otherwise idle.
    prepare and the results: message thread, between runs; writeStrip: the painting threads, during
    a run handing out one task per strip. Nothing allocates once prepare has seen as many strips. */
class StripPieces
{
public:
    /** Writes step step over rows top..bottom. Painting threads; different threads write
        different rows at once. */
    using Step = void (*) (void* context, int step, int top, int bottom);

    /** bounds: strips + 1 rising row bounds. A piece is cut off only when the rows and steps left
        in it are at least minShare of all the strips' rows times steps, and each half keeps at
        least minRows rows. */
    void prepare (const std::vector<int>& bounds, int steps, Step step, void* context, float minShare = 1.0f / 64.0f,
                  int minRows = 4);

    /** Writes what is left of strip index (unless a thread with nothing else to do took it
        first), then helps with the others. Painting threads, once per strip. */
    void writeStrip (int index) noexcept;

    /** After the run: the thread time the rows of each strip took, in ms, every piece cut from it
        included (the waits for another thread's step left out). Message thread. */
    const float* stripMs () noexcept;
    /** After the run: the pieces cut off strips. Message thread. */
    int piecesCut () const noexcept;

private:
    struct alignas (64) Piece
    {
        // The next step to claim (high half) and the rows' bottom less base (low half): the
        // piece's thread claims steps, a thief lowers the bottom.
        std::atomic<std::uint64_t> state{0};
        std::atomic<std::uint32_t> done{0}; // steps written over every row the piece had when claimed
        // A thief is asleep, or about to sleep, until done changes.
        std::atomic<bool> awaited{false};
        std::atomic<bool> taken{false}; // a strip: a thread writes it (its own task, or one with nothing left)
        int top = 0, strip = 0;
        float ms = 0.0f; // written by the piece's thread alone
    };

    void writePiece (Piece& piece) noexcept;
    bool cutPiece (int& slot) noexcept;
    int takeStrip () noexcept;
    std::uint64_t stateOf (int next, int bottom) const noexcept
    {
        return ((std::uint64_t) (std::uint32_t) next << 32) | (std::uint32_t) (bottom - base);
    }

    std::unique_ptr<Piece[]> pieces;
    int capacity = 0, strips = 0, steps = 0, base = 0, minRows = 4;
    std::int64_t minWork = 0;
    std::atomic<int> used{0}; // pieces handed out, strips first
    std::atomic<int> cuts{0}; // pieces actually cut off this run (a slot taken may go unused)
    Step step = nullptr;
    void* context = nullptr;
    std::vector<float> stripTimes;
};

} // namespace quirkstave
