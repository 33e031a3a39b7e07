#include "gui/paint/PaintWorkers.h"
#include "gui/paint/StripPieces.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace quirkstave;

namespace
{
// What each row went through: the steps in the order they reached it, and whether two threads
// ever wrote it at once.
struct Rows
{
    int top = 0, steps = 0;
    std::vector<std::vector<int>> seen;
    std::unique_ptr<std::atomic<bool>[]> busy;
    std::atomic<int> overlaps{0};
    int heavyTop = 0, heavyBottom = 0; // rows that cost far more than the others

    Rows (int first, int count, int stepCount)
        : top (first), steps (stepCount), seen ((size_t) count), busy (new std::atomic<bool>[(size_t) count])
    {
        for (auto& s : seen)
            s.reserve ((size_t) stepCount);
        for (int i = 0; i < count; ++i)
            busy[(size_t) i] = false;
    }
    void reset ()
    {
        for (auto& s : seen)
            s.clear ();
        overlaps = 0;
    }
};

void writeStep (void* context, int step, int top, int bottom)
{
    auto& rows = *static_cast<Rows*> (context);
    for (int y = top; y < bottom; ++y)
    {
        const auto i = (size_t) (y - rows.top);
        if (rows.busy[i].exchange (true))
            ++rows.overlaps;
        rows.seen[i].push_back (step);
        // Some rows cost much more, so the strips come out uneven and get cut.
        volatile double x = 0.0;
        const int work = y >= rows.heavyTop && y < rows.heavyBottom ? 400 : 20;
        for (int k = 0; k < work; ++k)
            x = x + (double) k;
        rows.busy[i] = false;
    }
}
} // namespace

TEST (StripPieces, EveryRowGoesThroughEveryStepOnceInOrderHoweverTheStripsAreCut)
{
    struct Case
    {
        int threads, rows, steps;
        std::vector<int> bounds; // relative to the first row
        int heavyTop, heavyBottom;
    };
    const Case cases[] = {
        {0, 100, 30, {0, 50, 100}, 0, 10},                                  // no threads: the caller writes both
        {7, 400, 60, {0, 50, 100, 150, 200, 250, 300, 350, 400}, 300, 400}, // the last strips heavy
        {7, 400, 60, {0, 390, 392, 394, 396, 398, 400}, 0, 390},            // one strip holds nearly all
        {3, 257, 1, {0, 257}, 0, 257},                                      // one step, one strip
        {7, 64, 200, {0, 8, 16, 24, 32, 40, 48, 56, 64}, 0, 8},             // thin strips, many steps
        {2, 300, 40, {0, 0, 100, 100, 300}, 100, 300},                      // empty strips among them
        {7, 500, 25, {0, 31, 62, 93, 124, 155, 186, 217, 248, 279, 310, 341, 372, 403, 434, 465, 500}, 0, 120},
    };
    for (const auto& c : cases)
    {
        WorkerPool pool (c.threads);
        PaintWorkers workers (pool);
        const int first = 40; // rows need not start at 0
        Rows rows (first, c.rows, c.steps);
        rows.heavyTop = first + c.heavyTop;
        rows.heavyBottom = first + c.heavyBottom;
        std::vector<int> bounds;
        for (const int b : c.bounds)
            bounds.push_back (first + b);
        StripPieces pieces;
        int cuts = 0;
        for (int round = 0; round < 12; ++round)
        {
            rows.reset ();
            pieces.prepare (bounds, c.steps, writeStep, &rows, 1.0f / 256.0f, 2);
            workers.run ((int) bounds.size () - 1,
                         [] (void* p, int index) { static_cast<StripPieces*> (p)->writeStrip (index); }, &pieces);
            cuts += pieces.piecesCut ();
            ASSERT_EQ (rows.overlaps.load (), 0) << c.threads << " threads, " << c.rows << " rows";
            for (int y = 0; y < c.rows; ++y)
            {
                const auto& seen = rows.seen[(size_t) y];
                ASSERT_EQ ((int) seen.size (), c.steps)
                    << "row " << y << ", " << c.threads << " threads, " << c.rows << " rows";
                for (int s = 0; s < c.steps; ++s)
                    ASSERT_EQ (seen[(size_t) s], s)
                        << "row " << y << ", " << c.threads << " threads, " << c.rows << " rows";
            }
            const float* ms = pieces.stripMs ();
            for (size_t s = 0; s + 1 < bounds.size (); ++s)
                EXPECT_TRUE (std::isfinite (ms[s]) && ms[s] >= 0.0f);
        }
        if (c.threads == 0)
        {
            EXPECT_EQ (cuts, 0); // the caller alone has nothing to share with
        }
        // Where nearly all the work sits in one strip, the other threads take parts of it.
        if (c.threads == 7 && c.bounds.size () == 7)
        {
            EXPECT_GT (cuts, 0);
        }
    }
}

TEST (StripPieces, PreparedAgainAllocatesNothing)
{
    WorkerPool pool (3);
    PaintWorkers workers (pool);
    Rows rows (0, 200, 10);
    const std::vector<int> bounds{0, 20, 40, 200};
    StripPieces pieces;
    rows.heavyBottom = 200;
    auto write = [&]
    {
        rows.reset ();
        pieces.prepare (bounds, 10, writeStep, &rows, 1.0f / 256.0f, 2);
        workers.run (
            3, [] (void* p, int index) { static_cast<StripPieces*> (p)->writeStrip (index); }, &pieces);
        pieces.stripMs ();
    };
    write ();
    test::AllocationScope scope;
    for (int round = 0; round < 10; ++round)
        write ();
    EXPECT_EQ (scope.count (), 0u);
}
