/*
 * Checks the two tips the roll paints: the header tip, with heading, body and optional second
 * paragraph, and the hover tip beside the pointer. The tests set fields of view.tips, let frame
 * time pass through paint and read the tip's visibility and bounds from painter.painted, with
 * pixel checks for its colours. Both tips are timed against view.frameMs, so a show time must be
 * set relative to the current frame. hoverTipBoundsFor is also tested alone, without painting.
 */
#include "tests/gui/paint/PassFixture.h"

using namespace quirkstave;

namespace
{
struct TipFixture : test::PassFixture
{
    // Returns the view's own state, so a change made through it shows at the next paint.
    TipState& tips () { return view.tips; }
    static juce::Colour opaque (juce::Colour c) { return c.withAlpha ((juce::uint8) 255); }
};
} // namespace

TEST_F (TipFixture, TheHeaderTipWaitsForItsTimeThenShowsAboveItsAnchor)
{
    const auto plain = paint ();
    tips ().heading = "Snap";
    tips ().body = "Notes land on the grid.";
    tips ().anchor = {600.0f, 200.0f, 40.0f, 20.0f};
    // The sum counts on 16 ms for a plain paint: that one still falls 300 ms short, and the paint
    // given 300 ms just reaches the time. Until then the tip must not change a single pixel.
    tips ().showAt = view.frameMs + 16.0 + 300.0;
    auto image = paint ();
    EXPECT_FALSE (painter.painted.headerTipVisible);
    EXPECT_EQ (differingPixels (plain, image), 0);
    image = paint (1.0f, 300.0);
    ASSERT_TRUE (painter.painted.headerTipVisible);
    test::writePng (image, "header-tip");
    const auto r = painter.painted.headerTipRect;
    EXPECT_FLOAT_EQ (r.getWidth (), 170.0f) << "a short tip is 170 px wide";
    EXPECT_FLOAT_EQ (r.getRight (), 640.0f) << "right-aligned with its anchor";
    EXPECT_FLOAT_EQ (r.getBottom (), 192.0f) << "8 px above it";
    // The outline in its slate colour at the tip's left edge, midway down.
    const auto edge = image.getPixelAt ((int) r.getX (), (int) r.getCentreY ());
    EXPECT_NEAR (edge.getBlue (), 0x55, 24);
    EXPECT_GT (differingPixels (plain, image), 2000);

    // With the anchor near the top it shows below; near the right edge it keeps 4 px off it.
    tips ().anchor = {960.0f, 10.0f, 40.0f, 20.0f};
    paint ();
    EXPECT_FLOAT_EQ (painter.painted.headerTipRect.getY (), 38.0f);
    EXPECT_FLOAT_EQ (painter.painted.headerTipRect.getRight (), 996.0f);
    // An empty heading is enough to hide the tip, though body and anchor are still set; the
    // recorded rectangle must be emptied with it.
    tips ().heading.clear ();
    paint ();
    EXPECT_FALSE (painter.painted.headerTipVisible);
    EXPECT_TRUE (painter.painted.headerTipRect.isEmpty ());
}

TEST_F (TipFixture, ALongBodyWrapsAtTheTipsWidthAndTheSecondParagraphAddsItsBlock)
{
    tips ().heading = "Pitch snapping";
    tips ().body = juce::String::repeatedString ("Dragged points and drawn curves land on the pitch grid's steps. ", 6);
    tips ().anchor = {500.0f, 400.0f, 40.0f, 20.0f};
    struct Case
    {
        int rollWidth;
        float width;
    };
    // In a wide roll the tip may grow to 300 px; in one of 250 px it is held to 250 - 20 = 230.
    for (const auto& k : {Case{1000, 300.0f}, Case{250, 230.0f}})
    {
        geometry ().width = k.rollWidth;
        paint ();
        // Wrapped at the width less the insets, the tip is as wide as its longest line.
        const auto r = painter.painted.headerTipRect;
        EXPECT_LE (r.getWidth (), k.width) << k.rollWidth;
        EXPECT_GT (r.getWidth (), k.width - 30.0f) << k.rollWidth;
        EXPECT_GT (r.getHeight (), 100.0f) << "many lines";
    }
    // Both heights are measured at the same roll width, as another width would change the number
    // of lines and hide what the note adds.
    geometry ().width = 1000;
    paint ();
    const float plainHeight = painter.painted.headerTipRect.getHeight ();
    tips ().note = "Hold Alt to place a point freely.";
    const auto image = paint ();
    test::writePng (image, "header-tip-note");
    EXPECT_GT (painter.painted.headerTipRect.getHeight (), plainHeight + 6.0f + 10.0f);
    // The yellow of the second paragraph is somewhere in its block.
    const auto r = painter.painted.headerTipRect;
    bool yellow = false;
    for (int y = (int) (r.getBottom () - 20.0f); y < (int) r.getBottom () && ! yellow; ++y)
        for (int x = (int) r.getX (); x < (int) r.getRight () && ! yellow; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Low blue is what sets the yellow apart from light text, whose three channels are all
            // high.
            yellow = c.getRed () > 150 && c.getGreen () > 120 && c.getBlue () < 60;
        }
    EXPECT_TRUE (yellow);
}

TEST_F (TipFixture, APlacedTipThatWouldLeaveTheBottomMovesUpByItsOwnHeightAndTheFieldsHeight)
{
    tips ().heading = "Tempo";
    tips ().body = "Beats per minute.";
    // explicitX and explicitY place the tip without an anchor. At 590 it would pass the roll's
    // bottom, so it ends where the field above begins: its top is 590 less the field's 24 and less
    // its own height. At 100 it fits and stays.
    tips ().explicitX = 100.0f, tips ().explicitY = 590.0f;
    tips ().explicitWidth = 220.0f, tips ().explicitHeight = 24.0f;
    paint ();
    const auto r = painter.painted.headerTipRect;
    EXPECT_FLOAT_EQ (r.getWidth (), 220.0f);
    EXPECT_FLOAT_EQ (r.getX (), 100.0f);
    EXPECT_FLOAT_EQ (r.getY (), 590.0f - 24.0f - r.getHeight ());
    tips ().explicitY = 100.0f;
    paint ();
    EXPECT_FLOAT_EQ (painter.painted.headerTipRect.getY (), 100.0f);
}

// The usual place is 24 px right of the pointer and 2 px above it. At 990 that would start beyond
// the 1000 px roll, so the tip goes to the left with a gap of 6. With a line of 3 + 11 = 14, two
// lines make 2 x 14 + 11 = 39 high; at 590 that passes the bottom, and the top becomes 590 - 39 -
// 6 = 545. At 0 the top would be -2 and is held at 2.
TEST (HoverTipBounds, TheTipSitsRightOfThePointerUnlessItWouldLeaveTheRoll)
{
    const juce::Font font (11.0f);
    const float textWidth = font.getStringWidthFloat ("Copy");
    struct Case
    {
        juce::Point<float> anchor;
        juce::String detail;
        float x, y, h;
    };
    const float line = 3.0f + font.getHeight ();
    for (const auto& k :
         {Case{{100, 100}, {}, 124, 98, line + 11}, Case{{990, 100}, {}, 990 - (textWidth + 16) - 6, 98, line + 11},
          Case{{100, 590}, "Drag", 124, 590 - (2 * line + 11) - 6, 2 * line + 11},
          Case{{100, 0}, {}, 124, 2, line + 11}})
    {
        const auto b = hoverTipBoundsFor ("Copy", k.detail, k.anchor, 1000, 600, 1.0f, font);
        EXPECT_FLOAT_EQ (b.getX (), k.x) << k.anchor.toString ();
        EXPECT_FLOAT_EQ (b.getY (), k.y) << k.anchor.toString ();
        EXPECT_FLOAT_EQ (b.getHeight (), k.h) << k.anchor.toString ();
        // The wider of the two lines sets the width; an empty detail measures 0 and leaves the
        // choice to the first line.
        EXPECT_FLOAT_EQ (b.getWidth (), 14.0f + juce::jmax (textWidth, font.getStringWidthFloat (k.detail)) + 2.0f);
    }
}

TEST_F (TipFixture, TheHoverTipIsRedExactlyForAWarningAndCountsOnlyWholePaints)
{
    tips ().hoverText = "Locked";
    tips ().hoverDetail = "Unlock the layer first";
    tips ().hoverAnchor = {300.0f, 300.0f};
    tips ().hoverShowAt = view.frameMs + 100.0;
    paint ();
    EXPECT_EQ (painter.painted.hoverTip, PaintedAreas::TipPaint::hidden);
    for (const bool warning : {false, true})
    {
        tips ().hoverWarning = warning;
        const auto image = paint (1.0f, 200.0);
        ASSERT_EQ (painter.painted.hoverTip, PaintedAreas::TipPaint::whole);
        test::writePng (image, warning ? "hover-tip-warning" : "hover-tip");
        const auto b = painter.painted.hoverTipBounds;
        const auto outline = image.getPixelAt (b.getX (), b.getCentreY ());
        EXPECT_EQ (outline.getRed () > outline.getBlue (), warning) << "the red outline";
        // Among the first line's pixels the brightest is red for a warning, slate white else;
        // the second line's stays grey.
        const auto brightest = [&] (int top)
        {
            juce::Colour best;
            for (int y = top; y < top + 14; ++y)
                for (int x = b.getX () + 7; x < b.getRight () - 7; ++x)
                    if (image.getPixelAt (x, y).getPerceivedBrightness () > best.getPerceivedBrightness ())
                        best = image.getPixelAt (x, y);
            return best;
        };
        const auto first = brightest (b.getY () + 5), second = brightest (b.getY () + 19);
        EXPECT_EQ (first.getRed () - first.getGreen () > 60, warning);
        EXPECT_LT (std::abs (second.getRed () - second.getBlue ()), 40);
    }

    // A paint that clips the tip away does not count as its whole paint.
    juce::Image image (juce::Image::ARGB, 1000, 600, true, juce::SoftwareImageType ());
    juce::Graphics g (image);
    // At scale 1 the tip starts 24 px right of its anchor, at 324, so nothing of it lies within a
    // clip ending at 310; the result is still partly, not hidden. This goes straight to
    // paintStages, so the test advances the time itself and clears the whole left by the last
    // paint.
    g.reduceClipRegion (0, 0, 310, 600);
    view.frameMs += 16.0;
    painter.painted.hoverTip = PaintedAreas::TipPaint::notPainted;
    painter.paintStages (g);
    EXPECT_EQ (painter.painted.hoverTip, PaintedAreas::TipPaint::partly);
}
