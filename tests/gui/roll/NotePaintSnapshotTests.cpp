/*
 * Paints a fixed note pattern into an image and checks single pixels, or counts of them, against
 * positions and colours worked out from the roll's geometry and theme. The fixture's constructor
 * does all the painting, once with the notes and once without, so the tests only read the two
 * images. It runs afresh for each test at each zoom. The pattern's indices matter: each test picks
 * the note whose look it checks by its place in the list.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollTheme.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPattern.h"

#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
using test::writePng;

// The largest difference in any one channel, with alpha left out: (200, 100, 50) against (190,
// 130, 50) gives 30. The 8-bit channels are promoted to int before subtracting, so a negative
// difference does not wrap.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed () - b.getRed ()), std::abs (a.getGreen () - b.getGreen ()),
                       std::abs (a.getBlue () - b.getBlue ()));
}

struct Zoom
{
    const char* name;
    float zoomX, zoomY, scrollY;
    int height;
};

struct SnapshotFixture : ::testing::TestWithParam<Zoom>
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The sequence must stay declared before the roll, which is built on a reference to it and has
    // to be destroyed first.
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    std::vector<NoteData> pattern = rollpattern::twelveNotePattern ();
    juce::Image image;

    SnapshotFixture ()
    {
        Theme::get ().setSkinIndex (0); // the dark skin
        sequence.setNotes (pattern);
        roll.setBounds (0, 0, 1400, GetParam ().height);
        // The roll has to take over the notes before getNotes () is indexed for the focused one.
        roll.syncFromModel ();
        roll.rollView.focusedNoteId = roll.getNotes ()[1].id; // the bent note is selected
        const auto& z = GetParam ();
        roll.setView (0.0f, z.scrollY, z.zoomX, z.zoomY);
        image = juce::Image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        {
            // The braces end the Graphics before the image is written out.
            juce::Graphics g (image);
            roll.paint (g);
        }
        writePng (image, juce::String ("roll-twelve-notes-") + z.name);

        // The same view without notes: what the notes are drawn over.
        NoteSequence none;
        PianoRollEditor bare{none};
        bare.setBounds (roll.getBounds ());
        bare.setView (0.0f, z.scrollY, z.zoomX, z.zoomY);
        grid = juce::Image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        juce::Graphics g (grid);
        bare.paint (g);
    }
    juce::Image grid;

    const RollGeometry& geometry () const { return roll.getGeometry (); }
    juce::Colour background () const { return Theme::get ().background (); }

    // The body's fill at its vertical centre: the theme gradient from the body's top to its bottom.
    juce::Colour expectedFlatBodyCentre () const
    {
        return RollTheme::noteColour (false).interpolatedWith (RollTheme::themeNoteBottomColour (), 0.5f);
    }

    // The pixel at a fraction of the note's length, half a row below the top of its pitch's row.
    // Bends and vibrato are not followed, so it lies on the body only where the note is flat; y is
    // the same for every fraction.
    juce::Point<int> bodyCentre (const NoteData& n, double beatFraction = 0.5) const
    {
        const auto& g = geometry ();
        return {(int) g.beatToX (n.start + n.len * beatFraction),
                (int) (g.pitchToY (n.nn + n.mp) + g.pixelsPerRow () / 2.0f)};
    }
};
} // namespace

TEST_P (SnapshotFixture, AFlatNoteBodyHasTheThemeGradientAtItsCentre)
{
    // Away from the label, which starts 8 px into the note.
    const auto p = bodyCentre (pattern[0], 0.8);
    EXPECT_LE (channelDistance (image.getPixelAt (p.x, p.y), expectedFlatBodyCentre ()), 8)
        << image.getPixelAt (p.x, p.y).toDisplayString (true);
}

TEST_P (SnapshotFixture, GhostAndFadedNotesShowTheBackgroundThroughTheirAlpha)
{
    struct Case
    {
        int index;
        float alpha;
    };
    for (const auto c : {Case{5, 0.3f}, Case{6, 0.35f}})
    {
        const auto p = bodyCentre (pattern[(size_t) c.index], 0.85);
        // Plain alpha blending over the bare view, which also holds for a point on a grid line: a
        // channel of 40 under a body of 200 at alpha 0.3 should read 88.
        const auto expected = grid.getPixelAt (p.x, p.y).interpolatedWith (expectedFlatBodyCentre (), c.alpha);
        EXPECT_LE (channelDistance (image.getPixelAt (p.x, p.y), expected), 10) << "note " << c.index;
    }
}

TEST_P (SnapshotFixture, AFlatCurveRibbonIsAsThickAsTheLineWidth)
{
    const auto& n = pattern[11];
    const auto p = bodyCentre (n);
    const float expected = noteLineThickness (geometry ().pixelsPerRow (), roll.rollView.curveThickness);
    int thick = 0;
    // Counts the rows of one pixel column that are clearly greener than the same view without
    // notes. The window holds 81 rows, so a thicker ribbon would be counted short.
    for (int y = p.y - 40; y <= p.y + 40; ++y)
        if (image.getPixelAt (p.x, y).getGreen () > grid.getPixelAt (p.x, y).getGreen () + 60)
            ++thick;
    EXPECT_NEAR ((float) thick, expected, 2.0f);
}

TEST_P (SnapshotFixture, TheLabelStartsEightPixelsIntoTheNote)
{
    const auto& n = pattern[0];
    const auto& g = geometry ();
    // The label starts 8 px into the note but not under the keys: where the note begins further
    // left, the keys' right edge plus 2 px takes over.
    const int left = (int) juce::jmax ((float) g.keysWidth + 2.0f, g.beatToX (n.start) + 8.0f);
    // Only ten rows around the centre are searched, because the body's gradient moves away from
    // the centre colour further up and down and could pass for ink.
    const int mid = (int) (g.pitchToY (n.nn) + g.pixelsPerRow () / 2.0f), top = mid - 5, bottom = mid + 5;
    auto inkIn = [&] (int x0, int x1)
    {
        int ink = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = top; y < bottom; ++y)
                if (channelDistance (image.getPixelAt (x, y), expectedFlatBodyCentre ()) > 60)
                    ++ink;
        return ink;
    };
    EXPECT_EQ (inkIn (left - 4, left), 0) << "nothing is written before the label's edge";
    EXPECT_GT (inkIn (left, left + 24), 10) << "the name is written from there";
}

TEST_P (SnapshotFixture, VibratoReachesItsPeaksAboveTheBaseRow)
{
    // The 0.5-semitone vibrato lifts the ribbon half a row above the note's centre line.
    const auto& n = pattern[2];
    const auto& g = geometry ();
    const float centre = g.pitchToY (n.nn) + g.pixelsPerRow () / 2.0f;
    int highest = (int) centre;
    // Each column is scanned downwards from one row above the centre, and its first lit pixel is
    // the ribbon's top edge there; the smallest y of them all is the peak. If nothing is lit,
    // highest stays at the centre line.
    for (int x = (int) g.beatToX (n.start + n.len * 0.3); x < (int) g.beatToX (n.start + n.len * 0.9); ++x)
        for (int y = (int) (centre - g.pixelsPerRow ()); y < (int) centre; ++y)
            if (image.getPixelAt (x, y).getGreen () > background ().getGreen () + 60)
            {
                highest = juce::jmin (highest, y);
                break;
            }
    const float thick = noteLineThickness (g.pixelsPerRow (), roll.rollView.curveThickness);
    // With rows of 40 px, a 10 px ribbon and its centre at 300, the top edge should peak at 300 -
    // 20 - 5 = 275.
    EXPECT_NEAR ((float) highest, centre - 0.5f * g.pixelsPerRow () - thick / 2.0f, 3.0f);
}

TEST_P (SnapshotFixture, TheChoppedNoteShowsGapsBetweenItsSlices)
{
    const auto& n = pattern[4];
    const auto p = bodyCentre (n);
    // Slice boundaries at 0.25, 0.5, 0.75 leave 20 % gaps at each slice's end.
    const auto insideSlice = bodyCentre (n, 0.1);
    // The first slice spans 0 to 0.25 and its gap takes the last fifth, 0.20 to 0.25, so 0.24
    // falls in the gap and 0.1 in the body.
    const auto inGap = bodyCentre (n, 0.24);
    EXPECT_GT (channelDistance (image.getPixelAt (insideSlice.x, p.y), background ()), 60);
    EXPECT_LT (channelDistance (image.getPixelAt (inGap.x, p.y), background ()), 30);
}

INSTANTIATE_TEST_SUITE_P (TwoZooms, SnapshotFixture,
                          ::testing::Values (Zoom{"wide", 2.0f, 5.12f, 47.0f, 700},
                                             Zoom{"close", 3.0f, 5.12f, 47.0f, 1000}),
                          [] (const auto& zoom) { return std::string (zoom.param.name); });
