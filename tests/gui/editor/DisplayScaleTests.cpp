/*
 * Checks two pure calculations: the UI scale recommended from a display's millimetres, pixels and
 * user area, and the largest scale at which the plug-in window fits a given area.
 */
#include "gui/kit/UiScale.h"

#include <gtest/gtest.h>

TEST (DisplayScale, RecommendedScaleFromPhysicalSize)
{
    using juce::Rectangle;
    // 3840 pixels over 597 mm is about 163 per inch and gives 200, but a 1600 x 900 user area
    // holds the same panel to 125. An unknown size (0 mm) or an implausibly small user area falls
    // back to 100.
    const struct
    {
        double mmW, mmH;
        Rectangle<int> total, user;
        int percent;
    } table[] = {
        {531, 299, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 100}, {294, 165, {0, 0, 1280, 720}, {0, 0, 1280, 680}, 100},
        {597, 336, {0, 0, 3840, 2160}, {0, 0, 3840, 2120}, 200}, {597, 336, {0, 0, 3840, 2160}, {0, 0, 1600, 900}, 125},
        {0, 0, {0, 0, 3840, 2160}, {0, 0, 3840, 2120}, 100},     {597, 336, {0, 0, 3840, 2160}, {0, 0, 150, 150}, 100},
    };
    for (const auto& row : table)
        EXPECT_EQ (quirkstave::recommendedUiScaleFor (row.mmW, row.mmH, row.total, row.user), row.percent)
            << row.mmW << " mm, user area " << row.user.toString ();
}

TEST (DisplayScale, PluginWindowFitFromTheUsableArea)
{
    EXPECT_EQ (quirkstave::uiScaleFitForDisplay (1920, 1080), 125);
    // An area this tiny counts as unusable and gives 100, not the smallest step; 900 x 700 is
    // believed and gives 75.
    EXPECT_EQ (quirkstave::uiScaleFitForDisplay (100, 100), 100);
    EXPECT_EQ (quirkstave::uiScaleFitForDisplay (900, 700), 75);
}
