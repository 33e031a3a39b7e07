/*
 * Renders icon paths and the close glyph into transparent off-screen images and checks the pixels.
 * One helper paints a path, the other reduces an image to the box around its visible pixels, and
 * the tests compare that box or single colours with the expected geometry.
 */
#include "gui/kit/IconPaths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // Alpha of 40 or less counts as no ink, so a faint anti-aliased fringe does not widen the box.
    juce::Rectangle<int> box;
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
            if (image.getPixelAt (x, y).getAlpha () > 40)
                box = box.isEmpty () ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({x, y, 1, 1});
    return box;
}

juce::Image paintIcon (int w, int h, const juce::String& path, float stroke)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    drawIconPath (g, path, {0.0f, 0.0f, (float) w, (float) h}, juce::Colours::white, stroke);
    return image;
}
} // namespace

TEST (IconPaths, IconsAreScaledUniformlyAndCentred)
{
    // A full-grid square outline shows where the 24 units land.
    const auto wide = inkBounds (paintIcon (48, 24, "M1 1 L23 1 L23 23 L1 23 Z", 2.0f));
    // The scale stays 1 here, which leaves (48 - 24) / 2 = 12 pixels on both sides: ink from 12 to
    // 36.
    EXPECT_NEAR (wide.getX (), 12, 1);
    EXPECT_NEAR (wide.getRight (), 36, 1);
    const auto tall = inkBounds (paintIcon (24, 48, "M1 1 L23 1 L23 23 L1 23 Z", 2.0f));
    EXPECT_NEAR (tall.getY (), 12, 1);
    EXPECT_NEAR (tall.getBottom (), 36, 1);

    // A path made of moves alone has no segment to stroke.
    for (auto nothing : {"", "M4 4", "M4 4 M10 10"})
        EXPECT_TRUE (inkBounds (paintIcon (24, 24, nothing, 2.0f)).isEmpty ()) << nothing;
}

TEST (IconPaths, TheCloseCrossSitsInsideItsInnerSquare)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        // The inner scope destroys the Graphics before the pixels are read, so its drawing is
        // finished by then.
        juce::Graphics g (image);
        drawCloseGlyph (g, {0.0f, 0.0f, 20.0f, 20.0f}, false);
    }
    const auto ink = inkBounds (image);
    EXPECT_GE (ink.getX (), 4);
    EXPECT_LE (ink.getRight (), 16);
    const auto centre = image.getPixelAt (10, 10);
    EXPECT_NEAR (centre.getRed (), 0x7c, 3);
    EXPECT_NEAR (centre.getBlue (), 0xa0, 3);

    juce::Image hovered (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (hovered);
        drawCloseGlyph (g, {0.0f, 0.0f, 20.0f, 20.0f}, true);
    }
    EXPECT_GE (hovered.getPixelAt (10, 10).getBlue (), 250);
    EXPECT_GE (hovered.getPixelAt (10, 10).getRed (), 250);
    EXPECT_GT (hovered.getPixelAt (1, 10).getAlpha (), 0) << "the hover backdrop fills the area";
}
