/*
 * Checks the cursor artwork by sampling pixels at known spots of the drawn images, and the reuse
 * of the resize cursors by counting their builds. The cursorart functions return images, so the
 * art is tested without a RollCursors object; only the test of the build count makes one, inside a
 * running JUCE GUI. Shapes are told apart by colour: a lit half, an eye or an interior has to show
 * the exact colour passed in.
 */
#include "gui/roll/RollCursors.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Takes a position in design units. The art is drawn at twice that size, so a cursor 24 units wide
// has 48 pixels, and (19.6, 20.4) becomes (39.2, 40.8), cut to pixel (39, 40).
juce::Colour at (const juce::Image& image, float designX, float designY)
{
    return image.getPixelAt ((int) (designX * 2.0f), (int) (designY * 2.0f));
}

// A pixel counts only when it is fully opaque and within the tolerance on all three channels, so
// the translucent edge of a stroke cannot match.
bool anyPixel (const juce::Image& image, juce::Colour colour, int tolerance = 8)
{
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha () == 255 && std::abs (c.getRed () - colour.getRed ()) <= tolerance
                && std::abs (c.getGreen () - colour.getGreen ()) <= tolerance
                && std::abs (c.getBlue () - colour.getBlue ()) <= tolerance)
                return true;
        }
    return false;
}
} // namespace

TEST (RollCursorArt, TheResizeArrowLightsTheHalfOnItsSide)
{
    const juce::Colour green (0xFF22C55E), grey (0xFFCBD5E1);
    // The sign picks the lit half: 1 the right, -1 the left, 0 neither.
    const auto right = cursorart::resizeArrow (1, green), left = cursorart::resizeArrow (-1, green),
               plain = cursorart::resizeArrow (0, green);
    test::writePng (right, "cursor-resize-right");
    ASSERT_EQ (right.getWidth (), 48);
    EXPECT_EQ (at (right, 20.0f, 12.0f), green);
    EXPECT_EQ (at (right, 4.0f, 12.0f), grey);
    EXPECT_EQ (at (left, 4.0f, 12.0f), green);
    EXPECT_EQ (at (left, 20.0f, 12.0f), grey);
    EXPECT_EQ (at (plain, 4.0f, 12.0f), grey);
    EXPECT_EQ (at (plain, 20.0f, 12.0f), grey);
    EXPECT_EQ (at (plain, 12.0f, 4.0f).getAlpha (), 0) << "nothing above the shaft";

    // A dark colour is lifted towards white (truncated), alpha kept; a bright one stays.
    EXPECT_EQ (cursorart::resizeHighlight (juce::Colour (0xff202020)), juce::Colour (0xff737373));
    // Channel 32 rises to 115 and 64 to 135: both cover about 37 % of their distance to 255, so
    // darker channels gain more.
    EXPECT_EQ (cursorart::resizeHighlight (juce::Colour (0x80202040)), juce::Colour (0x80737387));
    EXPECT_EQ (cursorart::resizeHighlight (green), green);
}

TEST (RollCursorArt, TheResizeCursorsAreBuiltAgainOnlyForANewColour)
{
    // Declared before the cursors, so it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI gui;
    RollCursors cursors;
    cursors.toolCursor (0, true, juce::Colour (0xFF22C55E));
    // The number and the flag vary over these calls but the colour does not, so one build has to
    // serve all three.
    cursors.toolCursor (1, true, juce::Colour (0xFF22C55E));
    cursors.toolCursor (0, false, juce::Colour (0xFF22C55E));
    EXPECT_EQ (cursors.resizeBuilds, 1);
    cursors.toolCursor (0, true, juce::Colour (0xFF3B82F6));
    EXPECT_EQ (cursors.resizeBuilds, 2);
    EXPECT_EQ (cursors.resizeCursorColour, 0xFF3B82F6u);
}

TEST (RollCursorArt, TheSpeakerSoundsInTheAccent)
{
    const juce::Colour accent (0xFFE11D48);
    const auto sounding = cursorart::speaker (true, accent), silent = cursorart::speaker (false, accent);
    test::writePng (sounding, "cursor-speaker");
    EXPECT_EQ (at (sounding, 6.0f, 12.0f), juce::Colour (0xFFF1F5F9));
    EXPECT_EQ (at (silent, 6.0f, 12.0f), juce::Colour (0xFF94A3B8));
    EXPECT_TRUE (anyPixel (sounding, accent));
    // The accent is far from both body greys, so a match within the tolerance can only come from
    // the arcs.
    EXPECT_FALSE (anyPixel (silent, accent)) << "a silent speaker has no arcs";
}

TEST (RollCursorArt, TheBadgesAndThePencil)
{
    const juce::Colour fill (0xFFFF7A1A), line (0xFF0B0E14);
    const auto ghost = cursorart::badge (fill, line, true), blocked = cursorart::badge (fill, line, false);
    test::writePng (ghost, "cursor-ghost-badge");
    ASSERT_EQ (ghost.getWidth (), 64);
    EXPECT_EQ (at (ghost, 4.5f, 10.0f), fill) << "inside the arrow";
    EXPECT_EQ (at (ghost, 19.6f, 20.4f), fill) << "the ghost's eye";
    EXPECT_NE (at (blocked, 19.6f, 20.4f), fill) << "the blocked sign has no eyes";
    EXPECT_GT (at (blocked, 21.0f, 21.0f).getAlpha (), 200) << "its diagonal";

    const juce::Colour tip (0xFF8B5CF6);
    const auto pen = cursorart::pencil (tip);
    EXPECT_EQ (at (pen, 4.8f, 19.2f), tip);
    EXPECT_EQ (at (pen, 12.0f, 11.0f), juce::Colour (0xFFE2E8F0));

    const auto edge = cursorart::outline ("M2 3v18 M22 3v18");
    EXPECT_TRUE (anyPixel (edge, juce::Colour (0xFFE2E8F0)));
    // Text that is no path yields an image without a stroke.
    EXPECT_FALSE (anyPixel (cursorart::outline ("not a path"), juce::Colour (0xFFE2E8F0)));
}

TEST (RollCursorArt, TheBrushIsTintedInsideAClosedOutlineOnly)
{
    juce::Image closed (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (closed);
        g.setColour (juce::Colours::white);
        g.drawRect (juce::Rectangle<int> (10, 10, 30, 20), 2);
    }
    const auto inside = cursorart::brushInterior (closed);
    // The frame is 30 by 20 and 2 thick on each side, which leaves 26 by 16 pixels inside.
    EXPECT_EQ (inside.size (), (size_t) (26 * 16));
    const juce::Colour colour (0xFF10B981);
    const auto tinted = cursorart::tintedBrush (closed, inside, colour);
    ASSERT_EQ (tinted.getWidth (), 48);
    // The scale is 48 / 64 = 0.75, so (18, 14) comes from about (24, 18.7), inside the frame, and
    // (40, 40) from about (53, 53), outside it.
    EXPECT_EQ (tinted.getPixelAt (18, 14), colour) << "the interior (scaled to 48) takes the colour";
    EXPECT_EQ (tinted.getPixelAt (40, 40).getAlpha (), 0);

    // A plain copy of a JUCE image shares its pixels, so the gap would be cut into the closed one
    // too.
    juce::Image open (closed.createCopy ());
    open.clear ({10, 18, 2, 4}); // a gap in the left side
    const auto leaked = cursorart::brushInterior (open);
    ASSERT_EQ (leaked.size (), 1u);
    // The single point (-1, -1) marks an outline that is not closed; tinting with it leaves the
    // middle uncoloured.
    EXPECT_EQ (leaked[0], juce::Point<int> (-1, -1));
    EXPECT_NE (cursorart::tintedBrush (open, leaked, colour).getPixelAt (18, 14), colour);
}
