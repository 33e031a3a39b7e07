/*
 * Checks the division of paint work into tapered parts as plain arithmetic, then paints eight
 * rolls over one shared sequence while watching the process's thread count. The second test
 * compares two outside readings, the helper count of the process-wide pool and the thread count
 * the system reports. Its thread baseline is taken once the rolls exist but before their first
 * frame, so a thread started by painting shows up as a rise.
 */
#include "gui/paint/PaintWorkers.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/WorkerPool.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace quirkstave;

namespace
{
int threadsOfThisProcess ()
{
    // Stays 0 when the status file cannot be opened, as on a system without procfs. Otherwise the
    // number is parsed from the eighth character on, just past "Threads:", and atoi skips the
    // blanks before it.
    int count = 0;
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("Threads:", 0) == 0)
            count = std::atoi (line.c_str () + 8);
    return count;
}
} // namespace

TEST (PaintWorkers, TaperedPartsCoverEveryItemOnceAndShrinkTowardTheEnd)
{
    // Pinned ends and bounds that never step back mean no overlap and no gap. One item in 64 parts
    // leaves most parts empty.
    for (const size_t count : {(size_t) 0, (size_t) 1, (size_t) 7, (size_t) 64, (size_t) 2000, (size_t) 1000003})
        for (const int parts : {1, 3, 8, 64})
        {
            EXPECT_EQ (PaintWorkers::taperedBound (count, parts, 0), 0u);
            EXPECT_EQ (PaintWorkers::taperedBound (count, parts, parts), count);
            for (int p = 0; p < parts; ++p)
                ASSERT_LE (PaintWorkers::taperedBound (count, parts, p),
                           PaintWorkers::taperedBound (count, parts, p + 1))
                    << count << " items, " << parts << " parts, part " << p;
        }
    // 2,000 items in 64 parts: the first part holds about 7/4 of the mean, the last about 1/4.
    auto size = [] (int p)
    { return (double) (PaintWorkers::taperedBound (2000, 64, p + 1) - PaintWorkers::taperedBound (2000, 64, p)); };
    // The mean is 31.25 items, so about 54.7 are expected first and 7.8 last.
    const double mean = 2000.0 / 64.0;
    EXPECT_NEAR (size (0), 1.75 * mean, 1.0);
    EXPECT_NEAR (size (63), 0.25 * mean, 1.0);
    // Bounds are whole numbers, so rounding may make a part one item larger than its predecessor.
    for (int p = 1; p < 64; ++p)
        EXPECT_LE (size (p), size (p - 1) + 1.0) << "part " << p;
}

TEST (PaintWorkers, EveryOpenRollPaintsWithTheProcessPoolsHelpersAndStartsNoThreadOfItsOwn)
{
    // Once an editor per instance started threads of its own: eight open rolls, each painting
    // fresh frames in strips, now share the process's helpers.
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    const int helpers = WorkerPool::process ().helperCount ();
    EXPECT_LE (helpers, WorkerPool::hostHelpers);
    std::vector<NoteData> notes;
    for (int i = 0; i < 300; ++i)
        notes.push_back (test::noteOf (56 + i % 24, (double) (i % 60) * 0.25, 1.0));
    NoteSequence sequence;
    sequence.setNotes (notes);
    std::vector<std::unique_ptr<PianoRollEditor>> rolls;
    for (int k = 0; k < 8; ++k)
    {
        rolls.push_back (std::make_unique<PianoRollEditor> (sequence));
        rolls.back ()->setBounds (0, 0, 1200, 700);
    }
    const int threadsBefore = threadsOfThisProcess ();
    for (int frame = 0; frame < 3; ++frame)
        for (auto& roll : rolls)
        {
            roll->setView (0.0f, 48.0f, frame % 2 == 0 ? 2.0f : 2.05f, 5.12f);
            test::paintRoll (*roll);
            EXPECT_LE (threadsOfThisProcess (), threadsBefore);
        }
    EXPECT_EQ (WorkerPool::process ().helperCount (), helpers);
}
