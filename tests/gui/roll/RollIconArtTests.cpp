#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollIconArt.h"

#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
using test::writePng;

int opaquePixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
            n += image.getPixelAt (x, y).getAlpha () > 128 ? 1 : 0;
    return n;
}
} // namespace

TEST (RollIconArt, EveryToolHasAnIconAndACursorInTheSkinsColours)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& theme = Theme::get ();
    theme.setSkinIndex (0);
    RollIconArt art;
    ASSERT_TRUE (art.build (theme));

    constexpr int cell = 48;
    juce::Image sheet (juce::Image::ARGB, cell * RollIconArt::numTools, cell * 2, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (sheet);
        g.fillAll (theme.background ());
        for (int tool = 0; tool < RollIconArt::numTools; ++tool)
        {
            ASSERT_NE (art.icon (tool), nullptr) << tool;
            art.icon (tool)->drawWithin (
                g, juce::Rectangle<float> ((float) (tool * cell), 0.0f, (float) cell, (float) cell).reduced (6.0f),
                juce::RectanglePlacement::centred, 1.0f);
            g.drawImageAt (art.cursorImage (tool), tool * cell, cell);
        }
    }
    writePng (sheet, "roll-tool-icons");

    for (int tool = 0; tool < RollIconArt::numTools; ++tool)
    {
        // The icon's strokes are in the skin's text colour: the pencil's body crosses the cell's middle.
        // The camera is drawn in its own colours (its own case below).
        int inTextColour = 0, inWhite = 0;
        for (int y = 0; y < cell; ++y)
            for (int x = tool * cell; x < (tool + 1) * cell; ++x)
            {
                inTextColour += sheet.getPixelAt (x, y) == theme.textColour () ? 1 : 0;
                inWhite += sheet.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;
            }
        EXPECT_GT (tool == RollIconArt::camera ? inWhite : inTextColour, 10) << tool;

        const auto cursor = art.cursorImage (tool);
        EXPECT_EQ (cursor.getWidth (), RollIconArt::cursorSize * RollIconArt::cursorImageScale);
        EXPECT_GT (opaquePixels (cursor), 60) << tool;
        const auto hot = art.cursorHotSpot (tool);
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, RollIconArt::cursorSize, RollIconArt::cursorSize).contains (hot));
    }
    // The pencil cursor is drawn in the note colour: its tip has it.
    const auto pencil = art.cursorImage (RollIconArt::pencil);
    bool noteColoured = false;
    for (int y = 0; y < pencil.getHeight (); ++y)
        for (int x = 0; x < pencil.getWidth (); ++x)
            noteColoured |= pencil.getPixelAt (x, y) == theme.currentSkin ().noteBaseColour ();
    EXPECT_TRUE (noteColoured);

    EXPECT_EQ (art.icon (-1), nullptr);
    EXPECT_EQ (art.icon (RollIconArt::numTools), nullptr);
    EXPECT_FALSE (art.cursorImage (99).isValid ());
    EXPECT_TRUE (art.cursorFor (99) == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (RollIconArt, BuiltAgainOnlyWhenTheSkinChanges)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& theme = Theme::get ();
    theme.setSkinIndex (0);
    RollIconArt art;
    EXPECT_TRUE (art.build (theme));
    EXPECT_FALSE (art.build (theme));
    theme.setSkinIndex (1);
    EXPECT_TRUE (art.build (theme));
    EXPECT_EQ (art.builtFor (), theme.identity ());
    theme.setSkinIndex (0);
}

TEST (RollIconArt, TheRollStartsWithItsArtAndThePencilCursor)
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    EXPECT_EQ (roll.getIconArt ().builtFor (), Theme::get ().identity ());
    // The Pencil's cursor is the one drawn in the skin's note colour.
    EXPECT_TRUE (roll.getMouseCursor () == roll.cursors.pencilCursor (Theme::get ().currentSkin ().noteColour ()));
    EXPECT_EQ (roll.cursors.pencilBuilds, 1);
}

TEST (RollIconArt, ANewSkinsNoteColourRedrawsThePencilOnTheNextTick)
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    auto& theme = Theme::get ();
    const auto before = theme.currentSkin ().noteColour ();
    const int kept = theme.skinIndex ();
    int other = -1;
    for (int i = 0; i < Theme::numSkins && other < 0; ++i)
    {
        theme.setSkinIndex (i);
        if (theme.currentSkin ().noteColour () != before)
            other = i;
    }
    theme.setSkinIndex (kept);
    ASSERT_GE (other, 0) << "a skin with another note colour";
    theme.setSkinIndex (other);
    roll.timerCallback ();
    EXPECT_EQ (roll.cursors.pencilBuilds, 2);
    EXPECT_TRUE (roll.getMouseCursor () == roll.cursors.pencilCursor (theme.currentSkin ().noteColour ()));
    theme.setSkinIndex (kept);
}

// The camera icon is drawn in code on a 32 x 32 canvas: a white rounded body, a lens disc in the
// skin's second accent colour ringed in half-white, and a white rounded top.
TEST (RollIconArt, TheCameraIconHasAWhiteBodyAndALensInTheSecondAccent)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& theme = Theme::get ();
    theme.setSkinIndex (0);
    RollIconArt art;
    art.build (theme);
    const auto* camera = art.icon (RollIconArt::camera);
    ASSERT_NE (camera, nullptr);
    juce::Image image (juce::Image::ARGB, 32, 32, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (image);
        camera->drawWithin (g, {0.0f, 0.0f, 32.0f, 32.0f}, juce::RectanglePlacement::centred, 1.0f);
    }
    writePng (image, "roll-camera-icon");
    const auto lens = image.getPixelAt (14, 17); // the middle of the disc (9, 11.5, 11, 11)
    EXPECT_GT (lens.getAlpha (), 200) << "the lens is a filled disc";
    const auto accent2 = theme.accent2 ();
    EXPECT_NEAR (lens.getRed (), accent2.getRed (), 8);
    EXPECT_NEAR (lens.getGreen (), accent2.getGreen (), 8);
    EXPECT_NEAR (lens.getBlue (), accent2.getBlue (), 8);
    const auto body = image.getPixelAt (5, 21); // inside the body (3, 9, 22, 15), left of the lens
    EXPECT_EQ (body.getARGB (), 0xffffffffu) << "the body is white";
}

// The picture cursors of the tools other than the Pencil and the Brush point from one of the
// picture cursors' own hotspots: (4, 4), (3, 0), (2, 4), the 49 x 55 picture's (12, 3), or (10, 8).
TEST (RollIconArt, EveryPictureCursorPointsFromOneOfThePictureHotspots)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& theme = Theme::get ();
    theme.setSkinIndex (0);
    RollIconArt art;
    art.build (theme);
    const juce::Point<int> given[] = {{4, 4}, {3, 0}, {2, 4}, {12, 3}, {10, 8}};
    for (const int tool :
         {RollIconArt::point, RollIconArt::select, RollIconArt::cut, RollIconArt::stamp, RollIconArt::perform})
    {
        const auto spot = art.cursorHotSpot (tool);
        EXPECT_NE (std::find (std::begin (given), std::end (given), spot), std::end (given))
            << "tool " << tool << " points from " << spot.toString ();
    }
}

// Each of those pictures has its tip on the hot spot: the picture covers the hot spot's pixel and
// reaches no further than its dark rim beyond it in the way it points.
TEST (RollIconArt, EveryPictureCursorsTipSitsOnItsHotSpot)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& theme = Theme::get ();
    theme.setSkinIndex (0);
    RollIconArt art;
    art.build (theme);
    constexpr float rim = 5.0f; // the rim's half width, 2.25 units at 2 pixels a unit, and a little
    const juce::Point<float> ways[] = {
        {0, -1},           {-1, 0}, {1, 0}, {0, 1}, {-0.7071f, -0.7071f}, {0.7071f, -0.7071f}, {-0.7071f, 0.7071f},
        {0.7071f, 0.7071f}};
    for (const int tool :
         {RollIconArt::point, RollIconArt::select, RollIconArt::cut, RollIconArt::stamp, RollIconArt::perform})
    {
        const auto picture = art.cursorImage (tool);
        writePng (picture, "roll-tool-cursor-" + juce::String (tool));
        const auto hot = art.cursorHotSpot (tool) * RollIconArt::cursorImageScale;
        const juce::Point<int> pixel (std::min (hot.x, picture.getWidth () - 1),
                                      std::min (hot.y, picture.getHeight () - 1));
        EXPECT_GT (picture.getPixelAt (pixel.x, pixel.y).getAlpha (), 128) << "tool " << tool << " at its hot spot";
        bool tip = false;
        for (const auto way : ways)
        {
            float furthest = -1.0e9f;
            for (int y = 0; y < picture.getHeight (); ++y)
                for (int x = 0; x < picture.getWidth (); ++x)
                    if (picture.getPixelAt (x, y).getAlpha () > 128)
                        furthest = std::max (furthest, way.getDotProduct ({x + 0.5f, y + 0.5f}));
            tip |= furthest - way.getDotProduct (hot.toFloat ()) <= rim;
        }
        EXPECT_TRUE (tip) << "tool " << tool << ": the picture reaches beyond " << hot.toString () << " every way";
    }
}
