/*
 * Checks the small conversions behind the design controls with fixed numbers, and the picker rows
 * by drawing them into an image and reading pixels back. The settings test writes to the shared
 * AppSettings instance before it reads through the accessors.
 */
#include "appearance/DesignHelpers.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (DesignHelpers, ThicknessSliderAndLabel)
{
    EXPECT_FLOAT_EQ (thicknessToSlider (0.02f), 0.0f);
    EXPECT_FLOAT_EQ (thicknessToSlider (2.0f), 1.0f);
    // 0.515 lies a quarter of the way from 0.02 to 2.0 (0.495 / 1.98), yet belongs at the middle:
    // the slider follows a square root, and sqrt(0.25) = 0.5.
    EXPECT_NEAR (thicknessToSlider (0.515f), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ (thicknessToSlider (5.0f), 1.0f);
    EXPECT_FLOAT_EQ (thicknessToSlider (-1.0f), 0.0f);
    EXPECT_EQ (thicknessLabel (0.05f), "5.0%");
    EXPECT_EQ (thicknessLabel (0.5f), "50%");
    EXPECT_EQ (thicknessLabel (1.234f), "123%");
}

TEST (DesignHelpers, SettingsAccessorsClampTheGridLevel)
{
    auto& s = AppSettings::instance ();
    s.gridSubPct = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    EXPECT_FLOAT_EQ (appearance::gridSubPct (7), 0.5f);
    EXPECT_FLOAT_EQ (appearance::gridSubPct (-1), 0.1f);
    EXPECT_FLOAT_EQ (appearance::gridSubPct (2), 0.3f);
    s.playheadImageSize = 40.0f;
    EXPECT_FLOAT_EQ (appearance::playheadImageSize (), 40.0f);
}

TEST (DesignHelpers, PickerBarsFillAColumnPerPixelWithTheMarker)
{
    juce::Image image (juce::Image::ARGB, 216, 40, true);
    juce::Graphics g (image);
    PickerRowLayout layout{g, 0.0f, 2.0f, 1.0f, 216.0f, 14.0f, juce::Font (10.0f)};
    // The bar begins 16 px in and is 200 px wide, so hue 0.5 puts the marker at 16 + 100 = 116.
    // The row then moves layout.y on by the bar height plus 3: 2 + 14 + 3 = 19.
    const auto hue = drawHueRow (layout, 0.5f);
    EXPECT_EQ (hue, juce::Rectangle<float> (16.0f, 2.0f, 200.0f, 14.0f));
    EXPECT_FLOAT_EQ (layout.y, 19.0f);
    EXPECT_EQ (image.getPixelAt (116, 1), juce::Colour (0xffffffff)) << "the marker stands 1 px above the bar";
    const auto red = image.getPixelAt (17, 8), cyan = image.getPixelAt (110, 8);
    EXPECT_GT (red.getRed (), 240);
    EXPECT_LT (red.getGreen (), 20);
    EXPECT_LT (cyan.getRed (), 30);
    EXPECT_GT (cyan.getBlue (), 200);

    const auto brightness = drawBrightnessRow (layout, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (brightness.getY (), 19.0f);
    EXPECT_LT (image.getPixelAt (30, 26).getRed (), 30) << "dark at the left";
    EXPECT_GT (image.getPixelAt (210, 26).getRed (), 230) << "full red at the right";
}
