/*
 * Checks the arithmetic behind the moving playhead, and how a window is fitted to its display,
 * with plain numbers and no window on screen. Small functions come first: wrapping into loops,
 * holding back jitter, smoothing and signal hysteresis. The frame step tests then pass a clock, an
 * anchor and the inputs of a frame to one function. The clock carries the learned period, the last
 * column and the divider from one call to the next, so the order of calls within a test is part of
 * what is tested.
 */
#include "gui/editor/EditorTickPlayhead.h"
#include "gui/editor/EditorWiringWindow.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (PlayheadMaths, HostPositionsCountFromTheFirstBarAndWrapIntoTheLoop)
{
    // Bar 5 begins after four bars of four beats, so 16 beats are taken off a host position: 16
    // becomes 0.
    playhead::Loop bar5;
    bar5.startBar = 5.0;
    EXPECT_DOUBLE_EQ (playhead::wrapPosition (16.0, true, bar5), 0.0) << "the host at bar 5 in 4/4";
    EXPECT_DOUBLE_EQ (playhead::wrapPosition (16.0, false, bar5), 16.0) << "the own transport is not shifted";

    playhead::Loop twice;
    // Two passes of 8 beats end at 16. Before that the position wraps, 12.5 becoming 4.5; from
    // 16.0 on it runs on unwrapped.
    twice.end = 8.0, twice.count = 2.0, twice.wrapStart = 0.0;
    struct Case
    {
        double in, out;
    };
    for (const auto& c :
         {Case{7.5, 7.5}, Case{8.0, 0.0}, Case{12.5, 4.5}, Case{15.9, 7.9}, Case{16.0, 16.0}, Case{20.0, 20.0}})
        EXPECT_NEAR (playhead::wrapPosition (c.in, false, twice), c.out, 1e-9) << c.in;

    playhead::Loop section;
    // The section is 4 beats long, so 7.0 lies one beat past its end and lands at 2.0 + 1.0 = 3.0.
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
    // A threshold purely in proportion to tempo would be under 0.001 beats at 1 BPM. The step back
    // of 0.015 is held because of the fixed floor.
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
    // The last result was 1.215, so the prediction is 1.415. The new position is 1.585 beats away
    // from it, is taken as it stands and counts as a resync.
    EXPECT_DOUBLE_EQ (s.next (3.0, 10.2, 2.0, 0.0), 3.0) << "more than a quarter beat away: a snap";
    EXPECT_EQ (s.resyncs, 2);
}

TEST (PlayheadMaths, TheSignalGlyphDoesNotFlickerBetweenItsThresholds)
{
    bool on = false;
    // 0.001 and 0.003 both lie between the two thresholds, so they keep whichever state came
    // before: off in this loop, on in the second one.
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
    // The room is the display's far edge less the top left corner and a margin of 8: 1920 - 100 -
    // 8 = 1812, which beats even a minimum of 1900. At x 1800 just 112 would be left, and the
    // width comes out at 320 instead, still below the minimum of 600.
    for (const auto& c :
         {Case{{100, 0}, {2000, 800}, {600, 400}, {1812, 800}}, Case{{100, 0}, {2000, 800}, {1900, 400}, {1812, 800}},
          Case{{100, 100}, {1000, 2000}, {600, 400}, {1000, 972}}, Case{{1800, 0}, {1000, 800}, {600, 400}, {320, 800}},
          Case{{100, 100}, {500, 300}, {600, 400}, {600, 400}}})
        EXPECT_EQ (clampSizeToDisplay (screen, c.topLeft, c.size, c.minimum), c.fitted)
            << c.topLeft.toString () << " " << c.size.toString ();
    EXPECT_EQ (clampSizeToDisplay ({0, 0, 199, 1080}, {0, 0}, {2000, 800}, {600, 400}), juce::Point<int> (2000, 800))
        << "a display that small fits nothing";
}

namespace
{
// With 60 pixels of keys and 100 per beat, beat 1 is drawn at x 160. The strip test relies on
// these numbers.
playhead::FrameInputs plainInputs ()
{
    playhead::FrameInputs in;
    in.rollWidth = 1060.0f, in.keysWidth = 60.0f, in.contentWidth = 1000.0f, in.pixelsPerBeat = 100.0f;
    return in;
}
} // namespace

TEST (FrameStep, TheFramePeriodComesFromTheDisplayOrIsLearnedFromSteadyGaps)
{
    playhead::FrameClock clock;
    // Starts at beat 0 and runs at 2 beats a second; -1 stands for no loop end.
    const playhead::Anchor anchor{0.0, 0.0, 2.0, -1.0, 0};
    auto in = plainInputs ();
    in.followMode = 1;
    in.refreshHz = 60.0;
    const auto r = playhead::frameStep (clock, anchor, in, 0.01);
    EXPECT_DOUBLE_EQ (clock.period, 1.0 / 60.0);
    EXPECT_NEAR (r.followLead, 2.0 * 2.0 / 60.0, 1e-12) << "two frames ahead at 120 BPM";
    EXPECT_TRUE (r.followActive);

    // No rate told: the period moves towards steady 10 ms gaps, ignoring a 1 ms and a 40 ms one.
    playhead::FrameClock learned;
    in.refreshHz = 0.0;
    double now = 1.0;
    playhead::frameStep (learned, anchor, in, now);
    // The period is eased towards the gaps rather than set from one of them, hence the many frames
    // and the loose tolerance.
    for (int i = 0; i < 200; ++i)
        playhead::frameStep (learned, anchor, in, now += 0.010);
    EXPECT_NEAR (learned.period, 0.010, 1e-4);
    const double before = learned.period;
    playhead::frameStep (learned, anchor, in, now += 0.001);
    playhead::frameStep (learned, anchor, in, now += 0.040);
    EXPECT_DOUBLE_EQ (learned.period, before);
}

TEST (FrameStep, ThePlayheadHoldsAtTheLoopEndAndNeverGoesBack)
{
    playhead::FrameClock clock;
    auto in = plainInputs ();
    in.playheadBeat = 7.99;
    const playhead::Anchor anchor{7.99, 0.0, 2.0, 8.0, 0};
    // 0.1 s at 2 beats a second takes 7.99 to 8.19, past the loop end. The beat is held a
    // millionth short of 8.0, so it still lies inside the loop.
    auto r = playhead::frameStep (clock, anchor, in, 0.1);
    EXPECT_TRUE (r.wrapped);
    EXPECT_DOUBLE_EQ (r.raisedBeat, 8.0 - 1e-6);

    // A late anchor behind the drawn playhead moves nothing.
    in.playheadBeat = 5.0;
    // The anchor gives 4.5 + 0.2 = 4.7, behind the drawn 5.0. A negative raisedBeat means that
    // there is nothing to raise.
    r = playhead::frameStep (clock, {4.5, 0.0, 2.0, -1.0, 0}, in, 0.1);
    EXPECT_LT (r.raisedBeat, 0.0);

    // Past the wrap end the follow view goes on at the wrap start plus the overshoot, or holds
    // at the end while a repeat count runs.
    in.followMode = 1, in.refreshHz = 60.0, in.playheadBeat = 7.99;
    in.wrapStart = playhead::frameWrapStart (8.0, false, 0.0, 0.0, 0.0, 4.0, 8.0);
    EXPECT_DOUBLE_EQ (in.wrapStart, 4.0);
    playhead::FrameClock follow;
    r = playhead::frameStep (follow, anchor, in, 0.1);
    ASSERT_EQ (r.repaint, playhead::FrameResult::Repaint::whole);
    // The lead is two frames, 4/60 or about 0.067 beats, so the view is at about 4.067 while the
    // playhead itself still waits at the end.
    EXPECT_NEAR (r.followBeat, 4.0 + (8.0 - 1e-6 + r.followLead - 8.0), 1e-9);
    in.wrapStart = playhead::frameWrapStart (8.0, false, 0.0, 0.0, 2.0, 4.0, 8.0);
    EXPECT_DOUBLE_EQ (in.wrapStart, -1.0);
    playhead::FrameClock counted;
    r = playhead::frameStep (counted, anchor, in, 0.1);
    EXPECT_DOUBLE_EQ (r.followBeat, 8.0 - 1e-6);
    EXPECT_DOUBLE_EQ (playhead::frameWrapStart (8.0, true, 2.0, 6.0, 2.0, 4.0, 8.0), 2.0) << "the section first";
    EXPECT_DOUBLE_EQ (playhead::frameWrapStart (8.0, false, 0.0, 0.0, 0.0, 7.5, 8.0), 0.0)
        << "a wrap start less than a beat before the end";
    // Without a loop end there is nothing to wrap, even with a section switched on.
    EXPECT_DOUBLE_EQ (playhead::frameWrapStart (-1.0, true, 2.0, 6.0, 0.0, 4.0, 8.0), -1.0);
}

TEST (FrameStep, PlainModeRepaintsOnlyTheStripThePlayheadCrossed)
{
    playhead::FrameClock clock;
    auto in = plainInputs ();
    in.halfWidth = 3;
    auto r = playhead::frameStep (clock, {1.0, 0.0, 2.0, -1.0, 0}, in, 0.0);
    EXPECT_EQ (r.repaint, playhead::FrameResult::Repaint::none) << "the first frame only learns its column";
    EXPECT_EQ (clock.lastPlayheadX, 160);
    in.playheadBeat = 1.0;
    r = playhead::frameStep (clock, {1.0, 0.0, 2.0, -1.0, 0}, in, 0.05); // 1.1 beats: x 170
    ASSERT_EQ (r.repaint, playhead::FrameResult::Repaint::strip);
    // The strip covers the old column 160 and the new one 170, widened by the half width of 3 on
    // both sides.
    EXPECT_EQ (r.stripLeft, 157);
    EXPECT_EQ (r.stripRight, 173);
    EXPECT_EQ (clock.aliveUntilMs, 0.0);
}

TEST (FrameStep, StopsAndTheSynthViewOnlyReset)
{
    struct Case
    {
        playhead::Anchor anchor;
        bool recordArmed, synthView;
        int followMode, nativePlayback;
        bool stopped, reset;
    };
    const playhead::Anchor playing{1.0, 0.0, 2.0, -1.0, 0};
    // A negative beat, a speed of zero and armed recording each stop the step. A nativePlayback of
    // 0 does so with follow mode on but not with it off, and the synth view asks for a reset
    // without a stop.
    for (const auto& c :
         {Case{{-1.0, 0.0, 2.0, -1.0, 0}, false, false, 0, -1, true, false},
          Case{{1.0, 0.0, 0.0, -1.0, 0}, false, false, 0, -1, true, false},
          Case{playing, true, false, 0, -1, true, false}, Case{playing, false, false, 1, 0, true, false},
          Case{playing, false, false, 0, 0, false, false}, Case{playing, false, true, 1, -1, false, true}})
    {
        playhead::FrameClock clock;
        // A value other than zero, so that the clearing on a stop can be seen.
        clock.aliveUntilMs = 99.0;
        auto in = plainInputs ();
        in.recordArmed = c.recordArmed, in.synthViewShown = c.synthView;
        in.followMode = c.followMode, in.nativePlayback = c.nativePlayback;
        const auto r = playhead::frameStep (clock, c.anchor, in, 0.1);
        EXPECT_EQ (r.stopped, c.stopped);
        EXPECT_EQ (r.resetOverlay, c.reset);
        if (c.stopped)
        {
            EXPECT_EQ (clock.aliveUntilMs, 0.0);
        }
    }
}

TEST (FrameStep, ASlowPaintRaisesTheDividerButNeverPastWhatFitsIn25Ms)
{
    playhead::FrameClock clock;
    auto in = plainInputs ();
    in.followMode = 1, in.refreshHz = 144.0, in.lastPaintMs = 40.0;
    const playhead::Anchor anchor{1.0, 0.0, 2.0, -1.0, 0};
    double now = 0.0;
    for (int i = 0; i < 400; ++i)
        playhead::frameStep (clock, anchor, in, now += 1.0 / 144.0);
    // A frame at 144 Hz lasts about 6.94 ms. A 40 ms paint would call for six of them, but three
    // take 20.8 ms and four 27.8 ms, so the divider stays at 3.
    EXPECT_EQ (clock.divider, 3);
    // A fast paint lowers it only after a second of being wanted.
    in.lastPaintMs = 1.0;
    const double from = now;
    // The two second limit ends the loop if the divider never comes down; the check after it makes
    // sure that it did not come down too early.
    while (clock.divider != 1 && now - from < 2.0)
        playhead::frameStep (clock, anchor, in, now += 1.0 / 144.0);
    EXPECT_EQ (clock.divider, 1);
    EXPECT_GE (now - from, 1.0);
}
