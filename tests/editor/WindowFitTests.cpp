/*
 * These tests check two pure functions on rectangles: one derives the resize limits of a window
 * from its display, and the other picks the bounds a window returns to when it leaves fit mode.
 * Both need sensible answers when there is no display or no saved bounds.
 */
#include "editor/WindowFit.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (WindowFit, LimitsFollowTheDisplaysAndTheWantedSize)
{
    using windowfit::Limits;
    struct Case
    {
        std::optional<juce::Rectangle<int>> area;
        juce::Rectangle<int> displays;
        float scale;
        int wantW, wantH;
        // The order is minimum width and height, then maximum width and height.
        Limits want;
    };
    // The minimum of 600 x 400 grows with the scale, but shrinks on a small display to its width
    // and its height less 40, and no further than 320 x 240. An area 150 px wide counts as none.
    // The maximum is the largest of 2000 x 1200, the displays plus 64 (3840 gives 3904) and the
    // wanted size plus 200 (2400 gives 2600).
    const juce::Rectangle<int> hd (0, 0, 1920, 1080), small (0, 0, 500, 380);
    for (const auto& c : {Case{std::nullopt, {}, 1.0f, 0, 0, {600, 400, 2000, 1200}},
                          Case{std::nullopt, {}, 1.5f, 0, 0, {900, 600, 2000, 1200}},
                          Case{juce::Rectangle<int> (0, 0, 150, 900), hd, 1.0f, 0, 0, {600, 400, 2000, 1200}},
                          Case{hd, juce::Rectangle<int> (0, 0, 3840, 1080), 1.0f, 0, 0, {600, 400, 3904, 1200}},
                          Case{small, small, 1.0f, 0, 0, {500, 340, 2000, 1200}},
                          Case{juce::Rectangle<int> (0, 0, 300, 250), hd, 1.0f, 0, 0, {320, 240, 2000, 1200}},
                          Case{hd, hd, 1.0f, 2400, 1300, {600, 400, 2600, 1500}}})
        EXPECT_EQ (windowfit::resizeLimits (c.area, c.displays, c.scale, c.wantW, c.wantH), c.want)
            << c.displays.toString () << " " << c.scale;
}

TEST (WindowFit, LeavingFitModeRestoresBoundsThatStillFitElseACentredWindow)
{
    // The area starts at y = 30, so a result that ignored its origin would show.
    const juce::Rectangle<int> area (0, 30, 1920, 1050);
    EXPECT_EQ (windowfit::boundsAfterFit ({100, 100, 1200, 800}, area), juce::Rectangle<int> (100, 100, 1200, 800));
    // Within 8 px of the area: a centred window of at most 1280 x 860.
    EXPECT_EQ (windowfit::boundsAfterFit ({0, 30, 1915, 1045}, area),
               juce::Rectangle<int> (1280, 860).withCentre (area.getCentre ()));
    // Empty bounds mean nothing was saved, which also leads to the centred default.
    EXPECT_EQ (windowfit::boundsAfterFit ({}, area), juce::Rectangle<int> (1280, 860).withCentre (area.getCentre ()));
    // Saved off the area's edge: pulled inside.
    EXPECT_EQ (windowfit::boundsAfterFit ({1500, -200, 1000, 600}, area), juce::Rectangle<int> (920, 30, 1000, 600));
    // The default keeps 120 px free in each direction: 1000 x 700 leaves 880 x 580.
    const juce::Rectangle<int> tiny (0, 0, 1000, 700);
    EXPECT_EQ (windowfit::boundsAfterFit ({}, tiny), juce::Rectangle<int> (880, 580).withCentre (tiny.getCentre ()));
}
