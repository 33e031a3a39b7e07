/*
 * Checks the outlines and badges drawn for notes with a fixed output channel. Each test hands its
 * notes to the fixture, which paints the outline pass alone onto black, and then reads pixels
 * back. The places to read come from the view geometry that the painter is given, so they follow
 * the zoom and scroll set in the constructor.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollPainter.h"
#include "tests/gui/paint/PainterAccess.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
struct OutlineFixture : ::testing::Test
{
    // Member order matters: JUCE is started first and shut down last, and the view and the profile
    // exist before the painter is built on them.
    juce::ScopedJuceInitialiser_GUI juce;
    RollView view;
    PaintProfile profile;
    RollPainter painter{view, profile};

    OutlineFixture ()
    {
        Theme::get ().setSkinIndex (0);
        view.geometry.width = 900;
        view.geometry.height = 500;
        view.geometry.zoomX = 4.0f;
        view.geometry.scrollY = 60.0f;
    }
    /** Only the outlines, on black. */
    juce::Image paint (std::vector<NoteData> notes)
    {
        // The pass takes no notes of its own; the painter finds them in the view, so they must be
        // stored before it runs.
        view.notes = std::move (notes);
        juce::Image image (juce::Image::ARGB, view.geometry.width, view.geometry.height, true);
        image.clear (image.getBounds (), juce::Colours::black);
        juce::Graphics g (image);
        RollPaintAccess::outlines (painter, g);
        return image;
    }
    int countColour (const juce::Image& image, juce::Rectangle<int> r, juce::Colour c)
    {
        // Only exact matches count. Edge pixels blended with black are left out, so the tests ask
        // for far fewer pixels than an outline's full length.
        int n = 0;
        for (int y = r.getY (); y < r.getBottom (); ++y)
            for (int x = r.getX (); x < r.getRight (); ++x)
                if (image.getPixelAt (x, y) == c)
                    ++n;
        return n;
    }
    juce::Rectangle<int> boundsOf (const NoteData& n)
    {
        const auto& geo = view.geometry;
        // The width is the difference of two positions, since beatToX includes the scroll offset.
        // Rounding outwards keeps partly covered pixels inside the box.
        return juce::Rectangle<float> (geo.beatToX (n.start), geo.noteNumberToY (n.nn),
                                       geo.beatToX (n.start + n.len) - geo.beatToX (n.start), geo.pixelsPerRow ())
            .getSmallestIntegerContainer ();
    }
};

NoteData onChannel (NoteData n, int channel)
{
    n.och = channel;
    return n;
}
} // namespace

TEST_F (OutlineFixture, FixedChannelsGetTheirOwnHueAndABadgeWhereThereIsRoom)
{
    EXPECT_EQ (outputChannelColour (1), juce::Colour::fromHSV (0.0f, 0.7f, 1.0f, 1.0f));
    // Each channel moves the hue by 7/15 of the circle, which keeps neighbours far apart. Channel
    // 16 is 15 steps on, 15 x 7/15 = 7 whole turns, and so lands on channel 1's hue again.
    EXPECT_EQ (outputChannelColour (2), juce::Colour::fromHSV (7.0f / 15.0f, 0.7f, 1.0f, 1.0f));
    EXPECT_EQ (outputChannelColour (3), juce::Colour::fromHSV (14.0f / 15.0f, 0.7f, 1.0f, 1.0f));
    EXPECT_EQ (outputChannelColour (16), outputChannelColour (1)) << "the hue repeats every 15 channels";

    const auto automatic = noteOf (60, 1.0, 2.0);
    const auto first = onChannel (noteOf (62, 1.0, 2.0), 1);
    const double pixelsPerBeat = view.geometry.beatToX (1.0) - view.geometry.beatToX (0.0);
    const auto narrow = onChannel (noteOf (64, 8.0, 20.0 / pixelsPerBeat), 2); // 20 pixels wide
    auto image = paint ({automatic, first, narrow});
    test::writePng (image, "channel-outlines");
    // Boxes grow by one pixel because an outline may lie just outside the note. Pitches 60 and 62
    // leave a row between them, so the neighbour's outline stays out of this box.
    EXPECT_EQ (countColour (image, boundsOf (automatic).expanded (1), outputChannelColour (1)), 0)
        << "channel 0 (automatic) gets no outline";
    const auto firstBox = boundsOf (first);
    EXPECT_GT (countColour (image, firstBox.expanded (1), outputChannelColour (1)), 20);
    // The badge: a filled block of the channel's colour inside the note's left end.
    EXPECT_EQ (image.getPixelAt (firstBox.getX () + 4, firstBox.getY () + 3), outputChannelColour (1));
    const auto narrowBox = boundsOf (narrow);
    // Confirms the set-up: the note is narrower than 24 pixels, so the missing badge below is down
    // to its width.
    EXPECT_LT (view.geometry.beatToX (narrow.start + narrow.len) - view.geometry.beatToX (narrow.start), 24.0f);
    EXPECT_GT (countColour (image, narrowBox.expanded (1), outputChannelColour (2)), 4) << "outlined";
    EXPECT_NE (image.getPixelAt (narrowBox.getX () + 4, narrowBox.getY () + 3), outputChannelColour (2))
        << "but no badge";
}

TEST_F (OutlineFixture, BentNotesAreOutlinedAlongTheirCurve)
{
    auto bent = onChannel (noteOf (60, 1.0, 4.0), 3);
    bent.PP = {PitchPoint{0.0, 0.0}, PitchPoint{1.0, 5.0}};
    const auto image = paint ({bent});
    const auto& geo = view.geometry;
    // Beat 4.9 is (4.9 - 1) / 4 = 0.975 of the way through the note. The curve is expected near
    // 0.98 x 5 = 4.9 semitones up there, at pitch 64.9.
    const int endX = (int) geo.beatToX (4.9);
    const int liftedY = (int) geo.pitchToY (60.0 + 0.98 * 5.0);
    int found = 0;
    // Three rows either way allow for rounding and line thickness. Outside the image getPixelAt
    // gives transparent, which also differs from black, so the alpha test keeps such rows from
    // counting.
    for (int y = liftedY - 3; y <= liftedY + 3; ++y)
        found += image.getPixelAt (endX, y).getAlpha () > 0 && image.getPixelAt (endX, y) != juce::Colours::black;
    EXPECT_GT (found, 0) << "the outline follows the bend up to the note's end";
    EXPECT_EQ (image.getPixelAt (endX, (int) geo.pitchToY (60.0) + 1), juce::Colours::black)
        << "not the note's unbent row";
}
