/*
 * Checks that a context wrapped around JUCE's software renderer darkens colours on their way
 * through and flags content it cannot darken. Drawing passes from the Graphics object to the
 * wrapper, then to the renderer and into a black image that is read back.
 */
#include "gui/paint/DimmingGraphicsContext.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** Draws through a dimming context onto a black image and gives the pixel at (x, y). */
struct DimRig
{
    // Each member is built on the one above it, so the declaration order has to stay.
    juce::Image image{juce::Image::ARGB, 40, 10, true};
    juce::LowLevelGraphicsSoftwareRenderer renderer{image};
    DimmingGraphicsContext dimming{renderer, DimmingGraphicsContext::loopDimFactor};
    juce::Graphics g{dimming};
    DimRig () { image.clear (image.getBounds (), juce::Colours::black); }
    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }
};
} // namespace

TEST (DimmingContext, ColoursAreDarkenedByExactlyTheFactor)
{
    struct Case
    {
        juce::uint32 in, out;
    };
    // 255 becomes 175, about 0.69 of it, and 16, 32 and 48 become 11, 22 and 33. Alpha is kept,
    // even at 0.
    for (const auto& c :
         {Case{0x80FFFFFFu, 0x80AFAFAFu}, Case{0xFFFFFFFFu, 0xFFAFAFAFu}, Case{0xFF102030u, 0xFF0B1621u},
          Case{0x00FFFFFFu, 0x00AFAFAFu}, Case{0xFF000000u, 0xFF000000u}})
        EXPECT_EQ (DimmingGraphicsContext::dim (juce::Colour (c.in), DimmingGraphicsContext::loopDimFactor).getARGB (),
                   c.out)
            << juce::String::toHexString ((int) c.in);

    DimRig rig;
    rig.g.setColour (juce::Colours::white);
    rig.g.fillRect (0, 0, 40, 10);
    EXPECT_EQ (rig.at (5, 5).getARGB (), 0xFFAFAFAFu);
    EXPECT_FALSE (rig.dimming.sawUndimmableContent) << "rectangles are dimmable";

    rig.g.setGradientFill (
        juce::ColourGradient (juce::Colours::white, 0.0f, 0.0f, juce::Colours::black, 40.0f, 0.0f, false));
    rig.g.fillRect (0, 0, 40, 10);
    EXPECT_NEAR (rig.at (0, 5).getRed (), 0xAF, 3) << "white end of the gradient";
    EXPECT_LE (rig.at (39, 5).getRed (), 6) << "black end";
    EXPECT_NEAR (rig.at (20, 5).getRed (), 0xAF / 2, 3) << "the stops keep their positions";

    // A half-transparent fill mixes with what is under it, so the gradient has to go first.
    rig.image.clear (rig.image.getBounds (), juce::Colours::black);
    rig.g.setColour (juce::Colours::white);
    rig.g.setOpacity (0.5f);
    rig.g.fillRect (0, 0, 40, 10);
    // Half of the dimmed white: 175 / 2 is about 88, or 0x58.
    EXPECT_NEAR (rig.at (5, 5).getRed (), 0x58, 1) << "opacity passes undimmed";
    rig.g.setOpacity (1.0f);
    rig.g.setFont (12.0f);
    rig.g.drawText ("x", 0, 0, 40, 10, juce::Justification::centred);
    EXPECT_FALSE (rig.dimming.sawUndimmableContent) << "text is dimmed through its colour";

    // Fully transparent, so the flag must come from drawing an image at all, not from a visible
    // change.
    juce::Image picture (juce::Image::ARGB, 4, 4, true);
    rig.g.drawImageAt (picture, 0, 0);
    EXPECT_TRUE (rig.dimming.sawUndimmableContent);
    // A fresh rig, because the first one's flag is already set and would prove nothing.
    DimRig tiled;
    tiled.g.setTiledImageFill (picture, 0, 0, 1.0f);
    tiled.g.fillRect (0, 0, 4, 4);
    EXPECT_TRUE (tiled.dimming.sawUndimmableContent);
}
