/*
 * These tests pin down the arithmetic behind the moving playhead and the fitting of a window to
 * its display, with plain numbers and no editor. A raw position is wrapped into the loop, small
 * backward steps are held, and a smoother eases the rest. The smoother and the signal glyph depend
 * on their previous result, so the order of the calls in those tests matters.
 */
#include "editor/EditorTickPlayhead.h"
#include "editor/EditorWiringWindow.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (PlayheadMaths, HostPositionsCountFromTheFirstBarAndWrapIntoTheLoop)
{
    playhead::Loop bar5;
    // Bars count from 1, so four bars of 4/4 lie before bar 5 and host beat 16 becomes 0. The
    // second argument tells a host position from the own transport.
    bar5.startBar = 5.0;
    EXPECT_DOUBLE_EQ (playhead::wrapPosition (16.0, true, bar5), 0.0) << "the host at bar 5 in 4/4";
    EXPECT_DOUBLE_EQ (playhead::wrapPosition (16.0, false, bar5), 16.0) << "the own transport is not shifted";

    playhead::Loop twice;
    // Two passes of 8 beats: 12.5 wraps to 4.5 in the second pass, but from 16 on the loop is used
    // up and positions run on unwrapped.
    twice.end = 8.0, twice.count = 2.0, twice.wrapStart = 0.0;
    struct Case
    {
        double in, out;
    };
    for (const auto& c :
         {Case{7.5, 7.5}, Case{8.0, 0.0}, Case{12.5, 4.5}, Case{15.9, 7.9}, Case{16.0, 16.0}, Case{20.0, 20.0}})
        EXPECT_NEAR (playhead::wrapPosition (c.in, false, twice), c.out, 1e-9) << c.in;

    playhead::Loop section;
    // The section is 4 beats long, so beat 7 lies 5 past its start and lands at 2 + (5 mod 4) = 3.
    section.sectionOn = true, section.sectionStart = 2.0, section.sectionEnd = 6.0;
    EXPECT_DOUBLE_EQ (playhead::wrapPosition (7.0, false, section), 3.0);
    EXPECT_DOUBLE_EQ (playhead::wrapPosition (5.0, false, section), 5.0);
}

TEST (PlayheadMaths, SmallStepsBackAreJitterAndLargeOnesAreFollowed)
{
    // At 120 BPM the threshold is 0.1 beats.
    EXPECT_DOUBLE_EQ (playhead::holdBackwardJitter (3.99, 4.0, 120.0), 4.0);
    EXPECT_DOUBLE_EQ (playhead::holdBackwardJitter (3.0, 4.0, 120.0), 3.0);
    EXPECT_DOUBLE_EQ (playhead::holdBackwardJitter (4.5, 4.0, 120.0), 4.5);
    // In proportion to the tempo the threshold would be under 0.001 beats here; the floor of 0.02
    // is what holds this step of 0.015.
    EXPECT_DOUBLE_EQ (playhead::holdBackwardJitter (3.985, 4.0, 1.0), 4.0) << "at least 0.02 beats at any tempo";
}

TEST (PlayheadMaths, TheSmootherEasesSmallDifferencesAndSnapsLargeOnes)
{
    playhead::Smoother s;
    EXPECT_DOUBLE_EQ (s.next (1.0, 10.0, 2.0, 0.0), 1.0);
    EXPECT_EQ (s.resyncs, 1) << "no previous value";
    // A tick later (2 beats a second, 0.1 s): predicted 1.2; the position says 1.3.
    EXPECT_NEAR (s.next (1.3, 10.1, 2.0, 0.0), 1.2 + 0.15 * 0.1, 1e-9);
    EXPECT_EQ (s.resyncs, 1);
    // The smoothed 1.215 predicts 1.415 for this tick, about 1.6 beats short of 3.0.
    EXPECT_DOUBLE_EQ (s.next (3.0, 10.2, 2.0, 0.0), 3.0) << "more than a quarter beat away: a snap";
    EXPECT_EQ (s.resyncs, 2);
}

TEST (PlayheadMaths, TheSignalGlyphDoesNotFlickerBetweenItsThresholds)
{
    // Both alternating levels lie between the two thresholds, so they keep whatever state they
    // find: off in the first loop, on in the second. The result has to be fed back in for this to
    // work.
    bool on = false;
    for (int i = 0; i < 10; ++i)
    {
        on = playhead::signalWithHysteresis (on, i % 2 == 0 ? 0.001f : 0.003f);
        EXPECT_FALSE (on);
    }
    on = playhead::signalWithHysteresis (on, 0.005f);
    EXPECT_TRUE (on);
    for (int i = 0; i < 10; ++i)
    {
        on = playhead::signalWithHysteresis (on, i % 2 == 0 ? 0.001f : 0.003f);
        EXPECT_TRUE (on);
    }
    EXPECT_FALSE (playhead::signalWithHysteresis (on, 0.0005f));
}

TEST (WindowFit, TheRoomOnTheDisplayWinsOverTheMinimumOnceItIsLargeEnough)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    struct Case
    {
        juce::Point<int> topLeft, size, minimum, fitted;
    };
    // A margin of 8 px stays free at the right and bottom: 1920 - 100 - 8 = 1812 and 1080 - 100 -
    // 8 = 972. That room even beats a minimum of 1900. At x = 1800 just 112 px remain, so the
    // width stops at 320, and a size below the minimum is raised to it.
    for (const auto& c :
         {Case{{100, 0}, {2000, 800}, {600, 400}, {1812, 800}}, Case{{100, 0}, {2000, 800}, {1900, 400}, {1812, 800}},
          Case{{100, 100}, {1000, 2000}, {600, 400}, {1000, 972}}, Case{{1800, 0}, {1000, 800}, {600, 400}, {320, 800}},
          Case{{100, 100}, {500, 300}, {600, 400}, {600, 400}}})
        EXPECT_EQ (clampSizeToDisplay (screen, c.topLeft, c.size, c.minimum), c.fitted)
            << c.topLeft.toString () << " " << c.size.toString ();
    EXPECT_EQ (clampSizeToDisplay ({0, 0, 199, 1080}, {0, 0}, {2000, 800}, {600, 400}), juce::Point<int> (2000, 800))
        << "a display that small fits nothing";
}
