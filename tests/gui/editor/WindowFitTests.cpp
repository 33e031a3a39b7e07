/*
 * Pins the arithmetic that keeps editor windows on the displays: resize limits, the bounds to
 * return to after fit mode, the corrected place of a standalone window and the window size that
 * holds a plug-in editor. The functions take plain rectangles and numbers, so no window is opened.
 * Where a result is optional, an empty one means no move or no usable size.
 */
#include "gui/editor/EditorWiringWindow.h"
#include "gui/editor/WindowFit.h"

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
        Limits want;
    };
    const juce::Rectangle<int> hd (0, 0, 1920, 1080), small (0, 0, 500, 380);
    // The expected limits read least width and height, then greatest. The least is 600 x 400 times
    // the scale, reduced to a small area's width and its height less 40 (380 gives 340), but not
    // below 320 x 240; an area 150 px wide leaves it unchanged. The greatest is 2000 x 1200, or
    // the displays plus 64 (3840 gives 3904), or the wanted size plus 200 (2400 gives 2600).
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
    const juce::Rectangle<int> area (0, 30, 1920, 1050);
    EXPECT_EQ (windowfit::boundsAfterFit ({100, 100, 1200, 800}, area), juce::Rectangle<int> (100, 100, 1200, 800));
    // Within 8 px of the area: a centred window of at most 1280 x 860.
    EXPECT_EQ (windowfit::boundsAfterFit ({0, 30, 1915, 1045}, area),
               juce::Rectangle<int> (1280, 860).withCentre (area.getCentre ()));
    EXPECT_EQ (windowfit::boundsAfterFit ({}, area), juce::Rectangle<int> (1280, 860).withCentre (area.getCentre ()));
    // Saved off the area's edge: pulled inside.
    EXPECT_EQ (windowfit::boundsAfterFit ({1500, -200, 1000, 600}, area), juce::Rectangle<int> (920, 30, 1000, 600));
    // Too small for 1280 x 860, so the window is the area less 120 each way: 1000 x 700 gives 880
    // x 580.
    const juce::Rectangle<int> tiny (0, 0, 1000, 700);
    EXPECT_EQ (windowfit::boundsAfterFit ({}, tiny), juce::Rectangle<int> (880, 580).withCentre (tiny.getCentre ()));
}

TEST (WindowFit, AStandaloneWindowOffTheUserAreaMovesBackInsideItsMargin)
{
    const juce::Rectangle<int> area (0, 0, 1920, 1040);
    struct Case
    {
        juce::Rectangle<int> window;
        std::optional<juce::Point<int>> moved;
    };
    // With a margin of 8 the right limit is 1912, so a window 1000 wide at x = 1400 moves to 912
    // and keeps its y. One that is too large is judged by its top left corner, so at 8, 8 it is
    // not moved again.
    for (const auto& c : {Case{{100, 50, 1200, 800}, std::nullopt},
                          Case{{1400, 100, 1000, 700}, juce::Point<int> (912, 100)}, // half off the right edge
                          Case{{-300, -40, 800, 600}, juce::Point<int> (8, 8)},
                          Case{{8, 8, 1904, 1024}, std::nullopt},                // just inside both margins
                          Case{{300, 200, 2400, 1300}, juce::Point<int> (8, 8)}, // too large: its start inside
                          Case{{8, 8, 2400, 1300}, std::nullopt}})
        EXPECT_EQ (windowPositionInside (area, c.window, 8), c.moved) << c.window.toString ();
}

TEST (WindowFit, TheWindowAroundAPluginEditorHoldsItWholeWithinTheDisplay)
{
    PluginFitInputs in;
    in.editorSize = {1400, 850};
    in.synthViewSize = {1380, 760}; // 20 x 90 of the window around the synth view
    in.userArea = {0, 0, 2560, 1400};
    in.pluginSize = {1600, 1000};
    in.displayScale = 1.5; // larger than 1400 x 900 on a scaled display: taken as 1066 x 666
    EXPECT_EQ (windowSizeForPlugin (in), juce::Point<int> (1066 + 20 + 28 + 26, 666 + 90 + 28 + 53));
    in.displayScale = 1.0;
    EXPECT_EQ (windowSizeForPlugin (in), juce::Point<int> (1600 + 20 + 28 + 26, 1000 + 90 + 28 + 53));
    // The UI scale applies to the chrome (28 x 1.5 = 42) but not to the 20 x 90 or the 26 x 53.
    in.uiScalePercent = 150; // chrome 42
    EXPECT_EQ (windowSizeForPlugin (in), juce::Point<int> (1600 + 20 + 42 + 26, 1000 + 90 + 42 + 53));
    in.uiScalePercent = 200;
    // The sum is 400 + 20 + 56 + 26 = 502 wide, so the least width of 900 x 2 = 1800 wins.
    in.pluginSize = {400, 200}; // small editors: at least 900 x 400 at the scale
    EXPECT_EQ (windowSizeForPlugin (in), juce::Point<int> (1800, 800));
    in.pluginSize = {100, 50};
    for (const auto& [percent, least] :
         {std::pair{150, juce::Point<int> (1350, 600)}, std::pair{125, juce::Point<int> (1125, 500)},
          std::pair{75, juce::Point<int> (675, 300)}})
    {
        in.uiScalePercent = percent; // a fractional scale is not rounded to whole steps
        EXPECT_EQ (windowSizeForPlugin (in), least) << percent << " %";
    }
    in.uiScalePercent = 100;
    in.pluginSize = {3000, 2000}; // never more than the user area
    EXPECT_EQ (windowSizeForPlugin (in), juce::Point<int> (2560, 1400));
    in.pluginSize = {0, 500};
    EXPECT_FALSE (windowSizeForPlugin (in).has_value ());
}
