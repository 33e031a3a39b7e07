/*
 * Draws rows of chips into small images and checks the rectangles and pixels that result. A
 * PanelChipRow carries the drawing position: drawPanelChip writes the chip's rectangle to its
 * second argument and moves row.x past the chip and one gap, so the order of calls is the order on
 * screen. The images start fully transparent, so a pixel's alpha shows only what the chips
 * painted.
 */
#include "gui/paint/PanelChip.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
TEST (PanelChip, WidthsAndCornersGrowWithTheRowsScale)
{
    for (const float scale : {1.0f, 2.0f})
    {
        juce::Image image (juce::Image::ARGB, 400, 80, true);
        juce::Graphics g (image);
        // Height and gap are passed already scaled, while the widths given to drawPanelChip are
        // design sizes that it multiplies by the row's scale. At 2 the 22 px chip covers 10 to 54
        // and the next starts at 66.
        PanelChipRow row{g, 10.0f, 8.0f, 20.0f * scale, 6.0f * scale, scale};
        juce::Rectangle<float> minus, count;
        const RollFonts fonts;
        drawPanelChip (row, minus, 22.0f, "-", false, {}, fonts);
        drawPanelChip (row, count, 60.0f, "3 VOICES", true, juce::Colour (0xFFF59E0B), fonts);
        EXPECT_EQ (minus, juce::Rectangle<float> (10.0f, 8.0f, 22.0f * scale, 20.0f * scale)) << scale;
        EXPECT_EQ (count.getX (), minus.getRight () + 6.0f * scale) << scale;
        EXPECT_FLOAT_EQ (count.getWidth (), 60.0f * scale) << scale;
        EXPECT_FLOAT_EQ (row.x, count.getRight () + 6.0f * scale) << scale;
        // The rounded corner leaves the chip's very corner clear and fills within it.
        const auto lit = image.getPixelAt ((int) count.getRight () - (int) (6.0f * scale), (int) count.getY () + 1);
        EXPECT_GT (lit.getAlpha (), 0x40) << scale;
        // The outermost pixel of the top right corner, which a square corner would fill.
        EXPECT_LT (image.getPixelAt ((int) count.getRight () - 1, (int) count.getY ()).getAlpha (), 0x40) << scale;
    }
}

TEST (PanelChip, ChipsFollowEachOtherAndRecordWhereTheyWereDrawn)
{
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    // Without a scale the row draws at 1, so widths come out as given.
    PanelChipRow row{g, 10.0f, 8.0f, 20.0f, 6.0f};
    juce::Rectangle<float> minus, count, apply;
    const RollFonts fonts;
    drawPanelChip (row, minus, 22.0f, juce::String::charToString (0x2212), false, juce::Colour (0xFFF59E0B), fonts);
    drawPanelChip (row, count, 60.0f, "3 VOICES", true, juce::Colour (0xFFF59E0B), fonts);
    // The colour's own alpha is only 0x10, to show that the fill does not take its strength from
    // it.
    drawPanelChip (row, apply, 82.0f, "APPLY  Enter", true, juce::Colour (0x10F59E0B), fonts);
    EXPECT_EQ (minus, juce::Rectangle<float> (10.0f, 8.0f, 22.0f, 20.0f));
    EXPECT_EQ (count.getX (), minus.getRight () + 6.0f);
    EXPECT_EQ (apply.getX (), count.getRight () + 6.0f);
    EXPECT_EQ (row.x, apply.getRight () + 6.0f);

    // The highlighted chips are amber, the plain one a faint white; a nearly clear colour still
    // fills at 0x59.
    const auto plain = image.getPixelAt (14, 11), lit = image.getPixelAt (count.getX () + 4, 11),
               faint = image.getPixelAt (apply.getX () + 4, 11);
    EXPECT_GT (lit.getRed (), lit.getBlue () + 40);
    EXPECT_NEAR (lit.getAlpha (), 0x59, 2);
    // 0x59 is 0.35 of 255, the same fill as the chip in opaque amber.
    EXPECT_NEAR (faint.getAlpha (), 0x59, 2);
    EXPECT_LT (plain.getAlpha (), 0x20);
}
// A chip's outline is 0.8 px wide at 100 %.
TEST (PanelChip, TheOutlineIsFourFifthsOfAPixel)
{
    const juce::Colour amber (0xFFF59E0B);
    juce::Image chip (juce::Image::ARGB, 60, 40, true), wanted (juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g (chip);
        PanelChipRow row{g, 10.0f, 8.0f, 18.0f, 4.0f};
        juce::Rectangle<float> out;
        const RollFonts fonts;
        // The empty label leaves no glyphs over the pixels compared.
        drawPanelChip (row, out, 22.0f, {}, true, amber, fonts);
    }
    {
        juce::Graphics g (wanted);
        const juce::Rectangle<float> r (10.0f, 8.0f, 22.0f, 18.0f);
        g.setColour (amber.withAlpha (0.35f));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (amber.withAlpha (0.9f));
        // Half the stroke lies outside the edge, so it covers 0.4 of the pixel column at x = 9:
        // 0.4 * 0.9 * 255 is about 92. A 1 px stroke would give about 115, well beyond the
        // tolerance of 6.
        g.drawRoundedRectangle (r, 4.0f, 0.8f);
    }
    // Just outside the left edge only the stroke reaches.
    EXPECT_NEAR (chip.getPixelAt (9, 17).getAlpha (), wanted.getPixelAt (9, 17).getAlpha (), 6);
}

} // namespace
} // namespace quirkstave
