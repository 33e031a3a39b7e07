#include "gui/paint/StripPieces.h"
#include "model/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace quirkstave
{

namespace
{
// The time this thread has run, in ms: a piece's cost without the time its thread waited for a core.
double threadCpuMs () noexcept
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t{};
    if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec * 1.0e-6;
#endif
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now ().time_since_epoch ()).count ();
}

constexpr std::uint64_t rowsMask = 0xffffffffull;
} // namespace

void StripPieces::prepare (const std::vector<int>& bounds, int stepCount, Step stepToWrite, void* stepContext,
                           float share, int rows)
{
    strips = std::max (0, (int) bounds.size () - 1);
    steps = std::max (0, stepCount);
    step = stepToWrite;
    context = stepContext;
    minRows = std::max (1, rows);
    base = strips > 0 ? bounds.front () : 0;
    const std::int64_t allRows = strips > 0 ? (std::int64_t) bounds.back () - base : 0;
    minWork = std::max<std::int64_t> (1, (std::int64_t) ((double) share * (double) allRows * (double) steps));
    // Each cut leaves a piece at least minWork / 2 of work, or minRows rows: a bound on the pieces.
    const int wanted = strips * 8 + 64;
    if (capacity < wanted)
    {
        pieces = std::make_unique<Piece[]> ((size_t) wanted);
        capacity = wanted;
    }
    stripTimes.assign ((size_t) strips, 0.0f);
    for (int i = 0; i < capacity; ++i)
    {
        auto& p = pieces[(size_t) i];
        const bool strip = i < strips;
        p.top = strip ? bounds[(size_t) i] : 0;
        p.strip = strip ? i : 0;
        p.ms = 0.0f;
        p.done.store (0, std::memory_order_relaxed);
        p.taken.store (false, std::memory_order_relaxed);
        // Pieces not yet cut have nothing to claim.
        p.state.store (strip ? stateOf (0, std::max (bounds[(size_t) i], bounds[(size_t) i + 1]))
                             : stateOf (steps, base),
                       std::memory_order_relaxed);
    }
    cuts.store (0, std::memory_order_relaxed);
    used.store (strips, std::memory_order_release);
}

const float* StripPieces::stripMs () noexcept
{
    std::fill (stripTimes.begin (), stripTimes.end (), 0.0f);
    const int count = std::min (used.load (std::memory_order_acquire), capacity);
    for (int i = 0; i < count; ++i)
        if (pieces[(size_t) i].strip < strips)
            stripTimes[(size_t) pieces[(size_t) i].strip] += pieces[(size_t) i].ms;
    return stripTimes.data ();
}

int StripPieces::piecesCut () const noexcept
{
    return cuts.load (std::memory_order_acquire);
}

void StripPieces::writePiece (Piece& piece) noexcept
{
    const double start = threadCpuMs ();
    auto state = piece.state.load (std::memory_order_acquire);
    for (;;)
    {
        const int next = (int) (state >> 32);
        if (next >= steps)
            break;
        // Claimed with the bottom it had then: a later cut takes effect from the next step.
        if (! piece.state.compare_exchange_weak (state, state + (1ull << 32), std::memory_order_acq_rel,
                                                 std::memory_order_acquire))
            continue;
        const int bottom = base + (int) (state & rowsMask);
        if (bottom > piece.top)
            step (context, next, piece.top, bottom);
        piece.done.store ((std::uint32_t) next + 1, std::memory_order_seq_cst);
        if (piece.awaited.load (std::memory_order_seq_cst) && piece.awaited.exchange (false))
            wakeSleepers (piece.done);
        state = piece.state.load (std::memory_order_acquire);
    }
    piece.ms = (float) (threadCpuMs () - start);
}

bool StripPieces::cutPiece (int& slot) noexcept
{
    for (;;)
    {
        // The piece with the most rows times steps left.
        int best = -1;
        std::int64_t bestWork = minWork - 1;
        const int count = std::min (used.load (std::memory_order_acquire), capacity);
        for (int i = 0; i < count; ++i)
        {
            const auto& p = pieces[(size_t) i];
            const auto state = p.state.load (std::memory_order_acquire);
            const int next = (int) (state >> 32);
            if (next >= steps)
                continue; // done, or not yet cut (its top may be being written)
            const int rows = base + (int) (state & rowsMask) - p.top;
            const auto work = (std::int64_t) (steps - next) * rows;
            if (rows >= 2 * minRows && work > bestWork)
            {
                best = i;
                bestWork = work;
            }
        }
        if (best < 0)
            return false;
        if (slot < 0)
        {
            slot = used.fetch_add (1, std::memory_order_acq_rel);
            if (slot >= capacity)
                return false;
        }
        auto& victim = pieces[(size_t) best];
        auto state = victim.state.load (std::memory_order_acquire);
        const int next = (int) (state >> 32), bottom = base + (int) (state & rowsMask);
        const int rows = bottom - victim.top;
        if (next >= steps || rows < 2 * minRows || (std::int64_t) (steps - next) * rows < minWork)
            continue;
        const int middle = victim.top + rows / 2;
        if (! victim.state.compare_exchange_strong (state, stateOf (next, middle), std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
            continue; // the victim moved on a step, or another thief was quicker: look again
        cuts.fetch_add (1, std::memory_order_relaxed);
        auto& piece = pieces[(size_t) slot];
        piece.top = middle;
        piece.strip = victim.strip;
        piece.ms = 0.0f;
        piece.done.store (0, std::memory_order_relaxed);
        piece.state.store (stateOf (next, bottom), std::memory_order_release);
        // The rows taken are written up to step next - 1 by the victim's thread, which is at most
        // one step away from that: the thief sleeps until it is (against the victim's store then
        // look, one of the two sees the other).
        for (;;)
        {
            const auto done = victim.done.load (std::memory_order_seq_cst);
            if ((int) done >= next)
                break;
            victim.awaited.store (true, std::memory_order_seq_cst);
            if (victim.done.load (std::memory_order_seq_cst) == done)
                sleepWhile (victim.done, done);
        }
        piece.done.store ((std::uint32_t) next, std::memory_order_release);
        return true;
    }
}

int StripPieces::takeStrip () noexcept
{
    for (int i = 0; i < strips; ++i)
        if (! pieces[(size_t) i].taken.load (std::memory_order_relaxed)
            && ! pieces[(size_t) i].taken.exchange (true, std::memory_order_acq_rel))
            return i;
    return -1;
}

void StripPieces::writeStrip (int index) noexcept
{
    if (index < 0 || index >= strips)
        return;
    if (! pieces[(size_t) index].taken.exchange (true, std::memory_order_acq_rel))
        writePiece (pieces[(size_t) index]);
    // Whole strips nobody began go first: a cut costs the steps after it.
    for (int strip; (strip = takeStrip ()) >= 0;)
        writePiece (pieces[(size_t) strip]);
    for (;;)
    {
        int slot = -1;
        if (! cutPiece (slot))
            return;
        writePiece (pieces[(size_t) slot]);
    }
}

} // namespace quirkstave
