/*
 * Steps the roll's tick by hand and checks its tuning poll, the fold of the expression panel and
 * the playhead's repaints. No test waits for a real timer: time comes from a variable, repaints
 * are caught by a probe, and a counter shows how often a tuning client is made. The results
 * therefore depend on the number of calls and on the time set between them. Scrolling is tested
 * here too, since it must give way while the view follows the playhead.
 */
#include "gui/roll/ExpressionFold.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
struct TickFixture : test::RollFixture
{
    test::FakeRollHost host;
    TickFixture ()
    {
        roll.setHost (&host);
        paintOnce ();
    }
    // The host is destroyed before the roll, which belongs to the base class, so the roll has to
    // let go of it first.
    ~TickFixture () override { roll.setHost (nullptr); }
};
} // namespace

TEST_F (TickFixture, ScrollingStaysInsideTheExtentAndWaitsWhileTheViewFollows)
{
    auto& g = roll.getGeometry ();
    g.scrollX = 0.0f;
    roll.scrollBy (4.0f);
    EXPECT_FLOAT_EQ (g.scrollX, 4.0f);
    // A million beats lies far past the timeline, so the scroll must stop at its extent.
    roll.scrollBy (1.0e6f);
    EXPECT_LE (g.scrollX, (float) roll.timelineViewBeats ());
    // Comparisons with NaN are false, so a plain clamp could let it through, and each later
    // addition to scrollX would stay NaN.
    roll.scrollBy (std::numeric_limits<float>::quiet_NaN ());
    EXPECT_TRUE (std::isfinite (g.scrollX));
    const float before = g.scrollX;
    roll.rollView.followMode = 1;
    roll.rollView.isPlaying = true;
    roll.scrollBy (-2.0f);
    EXPECT_EQ (g.scrollX, before) << "the view follows the playhead";
    roll.rollView.isPlaying = false;
    roll.rollView.followMode = 0;
}

TEST_F (TickFixture, AnMtsEspMasterIsAskedEveryEighthTickOnly)
{
    int made = 0;
    // Counts how often a client is asked for. The path leads to no library, so the client it
    // returns has no master to answer it.
    roll.tick.makeMtsClient = [&made]
    {
        ++made;
        return std::make_unique<MtsEspClient> ("/nonexistent/libMTS.so");
    };
    auto snap = roll.getTuneSnap ();
    snap.on = true;
    roll.setTuneSnap (snap);
    roll.rollView.tuningSourceId = 900000;
    for (int i = 0; i < 7; ++i)
        roll.tick.step ();
    EXPECT_EQ (made, 0);
    roll.tick.step ();
    EXPECT_EQ (made, 1) << "the eighth tick asks";
    // The eighth step polls and sets the counter back to 0, which starts the next round of eight.
    EXPECT_EQ (roll.tick.mtsPollCounter, 0);
    const int syncs = roll.getTuningSyncCount ();
    // Sixteen steps cover two more rounds, and both must use the client made before.
    for (int i = 0; i < 16; ++i)
        roll.tick.step ();
    EXPECT_EQ (made, 1) << "made once";
    EXPECT_EQ (roll.getTuningSyncCount (), syncs) << "without the master's library nothing answers";
    roll.rollView.tuningSourceId = 0;
}

TEST_F (TickFixture, TheExpressionPanelFoldsIn017SecondsFromTheToggleAndStopsWhenStill)
{
    juce::uint32 now = 100000;
    // The clock reads the variable by reference, so adding to now is what moves time on.
    roll.tick.msCounter = [&now] { return now; };
    auto& g = roll.getGeometry ();
    auto reveal = [&g] { return g.expressionPanelReveal; };
    ASSERT_FALSE (g.expressionPanelOpen);
    // Leaves a step at 100000 before the pause. If the fold were measured from it, the next step
    // would see 60034 ms instead of 34.
    roll.tick.step ();

    // A long pause, then the toggle: its first step measures from the toggle, not the pause.
    now += 60000;
    roll.toggleExpressionPanel (); // the panel's header tab
    EXPECT_TRUE (g.expressionPanelOpen);
    EXPECT_TRUE (roll.exprPanelOpen);
    EXPECT_TRUE (roll.isTimerRunning ());
    now += 34;
    EXPECT_TRUE (stepExpressionPanelFold (roll.tick, g, roll));
    // The full way takes 0.17 s, so 34 ms gives 0.2.
    EXPECT_NEAR (reveal (), 0.034f / 0.17f, 1e-5f);

    // A stalled step moves at most 0.1 s of the way.
    now += 5000;
    stepExpressionPanelFold (roll.tick, g, roll);
    // The 5 seconds count as 0.1, which brings the panel to 0.134 / 0.17, about 0.79.
    EXPECT_NEAR (reveal (), (0.034f + 0.1f) / 0.17f, 1e-5f);

    // Toggled back during the fold: it reverses from where it is.
    roll.toggleExpressionPanel ();
    now += 50;
    stepExpressionPanelFold (roll.tick, g, roll);
    // The 50 ms are taken off the way already covered: 0.084 / 0.17, about 0.49.
    EXPECT_NEAR (reveal (), (0.034f + 0.1f - 0.05f) / 0.17f, 1e-5f);
    // Ten steps of 33 ms are more than the 0.084 s left, so the panel must stop at exactly 0 and
    // not run below it.
    for (int i = 0; i < 10; ++i)
    {
        now += 33;
        stepExpressionPanelFold (roll.tick, g, roll);
    }
    EXPECT_EQ (reveal (), 0.0f);

    // Still: no step, and the tick lets the timer stop.
    now += 33;
    EXPECT_FALSE (stepExpressionPanelFold (roll.tick, g, roll));
    EXPECT_FALSE (roll.tick.step ()) << "nothing moves";
}

TEST_F (TickFixture, DuringPlaybackTheTickRepaintsThePlayheadsOldAndNewColumnsOverTheNoteArea)
{
    std::vector<juce::Rectangle<int>> columns;
    roll.tick.columnRepaintProbe = [&columns] (juce::Rectangle<int> r) { columns.push_back (r); };
    auto& g = roll.getGeometry ();
    const auto area = g.noteArea ();
    // The expected strip is 10 pixels wide, starts 5 left of x cut to a whole pixel and has the
    // height of the note area.
    auto columnAt = [&area] (double x)
    { return juce::Rectangle<int> ((int) (x - 5.0), (int) area.getY (), 10, (int) area.getHeight ()); };

    roll.rollView.playheadBeat = 2.0;
    roll.tick.step ();
    EXPECT_TRUE (columns.empty ()) << "stopped: nothing of the playhead";

    roll.rollView.isPlaying = true;
    roll.tick.step ();
    ASSERT_EQ (columns.size (), 1u) << "the first step draws the new place only";
    EXPECT_EQ (columns[0], columnAt (g.beatToX (2.0)));

    roll.rollView.playheadBeat = 2.0000005;
    roll.tick.step ();
    EXPECT_EQ (columns.size (), 1u) << "a move within a millionth of a beat is not drawn";

    roll.rollView.playheadBeat = 2.5;
    roll.tick.step ();
    // One move adds two strips to the first: the old place, to wipe the line there, and then the
    // new one.
    ASSERT_EQ (columns.size (), 3u);
    EXPECT_EQ (columns[1], columnAt (g.beatToX (2.0)));
    EXPECT_EQ (columns[2], columnAt (g.beatToX (2.5)));
    for (const auto& c : columns)
        EXPECT_EQ (c.getWidth (), 10);
    roll.rollView.isPlaying = false;
}

TEST_F (TickFixture, ANoteAreaColumnIsTenPixelsFromFiveLeftOfXTruncated)
{
    juce::Rectangle<int> seen;
    roll.tick.columnRepaintProbe = [&seen] (juce::Rectangle<int> r) { seen = r; };
    roll.repaintNoteAreaColumn (100.7f);
    const auto area = roll.getGeometry ().noteArea ();
    // 100.7 - 5 = 95.7 is cut to 95; rounding would give 96.
    EXPECT_EQ (seen.getX (), 95);
    EXPECT_EQ (seen.getRight (), 105) << "pixel columns 95 to 104";
    EXPECT_EQ (seen.getY (), (int) area.getY ());
    EXPECT_EQ (seen.getHeight (), (int) area.getHeight ());
}
