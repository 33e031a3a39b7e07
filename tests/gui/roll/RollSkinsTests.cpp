/*
 * Checks the painted piano roll and its theme lookups against the values of the selected skin. The
 * tests pick a skin through the shared Theme, paint with the fixture or ask RollTheme, and compare
 * the result with colours worked out again here. Theme and AppSettings are shared by the tests, so
 * changes to them have to be undone: the fixture restores the skin index, while stored opacities
 * and custom note stops are put back by the tests that set them.
 */
#include "appearance/Theme.h"
#include "gui/paint/GridShades.h"
#include "gui/paint/RollTheme.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

struct RollSkins : test::RollFixture
{
    // The index outlasts a test because Theme is shared, so 0 is put back here even when an
    // assertion ends the test early.
    ~RollSkins () override { Theme::get ().setSkinIndex (0); }
};

TEST_F (RollSkins, EverySkinPaintsItsBackgroundAndNoteColours)
{
    sequence.setNotes ({test::noteOf (60, 1.0, 4.0)});
    roll.syncFromModel ();
    roll.setView (0.0f, 48.0f, 2.0f, 5.12f);
    for (int i = 0; i < Theme::numSkins; ++i)
    {
        Theme::get ().setSkinIndex (i);
        const auto& skin = Theme::get ().currentSkin ();
        const auto image = paintOnce ();
        test::writePng (image,
                        "roll-skin-" + juce::String (i).paddedLeft ('0', 2) + "-" + skin.name.replace (" ", "-"));
        // The grid's white-key rows are the background lightened (darkened on a light skin), by
        // their place in the skin's roll gradient when it has one.
        const auto& g = roll.getGeometry ();
        // Pitch 67 is a white key seven rows above the note at 60, so this row is bare grid at
        // beat 1.25. Half a row is added to sample its middle.
        const int y = (int) (g.noteNumberToY (67) + g.pixelsPerRow () / 2.0f);
        // With rollSpan 1 the gradient position is fixed at 60/127, about 0.47, whatever the row.
        // Otherwise it is the sample's distance below the header over the height below the header,
        // 0 at the top and 1 at the bottom. A skin without a roll gradient uses its flat
        // background.
        const auto base = RollGradient (skin).hasRollGradient () ? RollGradient (skin).rollGradientColourAt (
                              skin.rollSpan == 1 ? 60.0f / 127.0f
                                                 : (g.noteNumberToY (67) + g.pixelsPerRow () / 2.0f - g.headerHeight)
                                                       / (float) (roll.getHeight () - g.headerHeight))
                                                                 : juce::Colour (skin.background);
        EXPECT_EQ (image.getPixelAt ((int) g.beatToX (1.25), y), rowShade (0, base, skin.isLight ())) << skin.name;
        EXPECT_EQ (RollTheme::noteColour (false), skin.noteBaseColour ()) << skin.name;
        EXPECT_EQ (RollTheme::themeNoteBottomColour (), juce::Colour (skin.noteDefault)) << skin.name;
        // The highlight tone: each channel 255 - (255 - c) x 0.6666667, truncated, at alpha 242.
        const auto note = skin.noteColour ();
        // A channel of 100 gives 255 - 155 x 0.6666667 = 151.67, which the cast cuts to 151.
        // Rounding to 152 would fail the exact comparison.
        const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) * 0.6666667f); };
        EXPECT_EQ (RollTheme::themeNoteHighlightColour (), juce::Colour (lift (note.getRed ()), lift (note.getGreen ()),
                                                                         lift (note.getBlue ()), (juce::uint8) 242))
            << skin.name;
        EXPECT_EQ (RollTheme::themeBackgroundColour (), juce::Colour (skin.background)) << skin.name;
    }
}

TEST_F (RollSkins, GridOpacityDefaultsComeFromTheSkin)
{
    auto& settings = AppSettings::instance ();
    // A stored value beats the skin's default, so the map must be empty before the defaults can be
    // read.
    settings.themeGridOpacity.clear ();
    struct
    {
        int skin;
        float opacity;
    } defaults[] = {{0, 0.25f}, {1, 0.3f}, {7, 0.19f}, {8, 0.55f}, {13, 0.45f}, {15, 0.6f}};
    for (const auto& d : defaults)
    {
        Theme::get ().setSkinIndex (d.skin);
        // A non-zero tone is planted before each call, so the check for 0 proves that
        // applyPerThemeOpacity resets it.
        Theme::get ().gridTone = 0.5f;
        applyPerThemeOpacity (roll);
        EXPECT_FLOAT_EQ (roll.rollView.perThemeOpacity, d.opacity) << d.skin;
        EXPECT_FLOAT_EQ (Theme::get ().gridTone, 0.0f);
    }
    // The map is keyed by skin name, and Verdant is the skin at index 1, whose default in the
    // table above is 0.3.
    settings.themeGridOpacity["Verdant"] = 0.9f;
    Theme::get ().setSkinIndex (1);
    applyPerThemeOpacity (roll);
    EXPECT_FLOAT_EQ (roll.rollView.perThemeOpacity, 0.9f) << "a value stored for the skin wins";
    settings.themeGridOpacity.clear ();
}

TEST_F (RollSkins, ACustomNoteGradientReachesThePainterWithoutCopies)
{
    auto& theme = Theme::get ();
    // The custom stops belong to the shared theme, and the fixture's destructor resets just the
    // skin index, so the whole theme is saved here and loaded again at the end.
    const auto saved = theme.toXml ();
    theme.setCustomNoteStops ({{0.0f, 0xffff0000}, {0.5f, 0xff00ff00}, {1.0f, 0xff0000ff}});
    // Index 12 selects the custom skin, which is where setCustomNoteStops put the three stops.
    theme.setSkinIndex (12);
    const auto& stops = RollTheme::themeGradientForNotes (false);
    EXPECT_EQ (stops.size (), 3u);
    // Comparing addresses proves that the lookup returns the theme's own list; a copy with the
    // same three stops would fail.
    EXPECT_EQ (&stops, &theme.customSkin ().noteStops);
    EXPECT_TRUE (RollTheme::themeGradientForNotes (true).empty ()) << "none while a trigger pattern is open";
    EXPECT_EQ (RollTheme::noteColour (false), juce::Colour (0xffff0000));
    theme.fromXml (*saved);
}

// The current tool's button is raised in 80 % of the skin's play colour; the others keep the
// skin's plain button face, and switching tools moves the raised face with the next paint.
TEST_F (RollSkins, OnlyTheCurrentToolsButtonIsRaisedInItsPlayColour)
{
    const auto& skin = Theme::get ().currentSkin ();
    const auto play = Theme::get ().playColour ();
    // Scales a channel and drops the fraction: 201 x 0.8 = 160.8 becomes 160.
    const auto channel = [] (juce::uint8 c, float f) { return (float) (int) ((float) c * f); };
    // Half way down the raised fill: between the lightened top and the darkened bottom.
    const auto raised = [&] (juce::uint8 c)
    {
        // For a play channel of 200 the base is 160, the top 255 - 95 x 0.952381 = 164.5 and the
        // bottom 160 x 0.7692308 = 123.1, so about 143.8 is expected half way down.
        const float base = channel (c, 0.8f);
        return ((255.0f - (255.0f - base) * 0.952381f) + base * 0.7692308f) / 2.0f;
    };
    // A buttonBg of 0 means the skin names no face colour, and a fixed dark one is expected
    // instead.
    const auto plainTop = skin.buttonBg != 0 ? juce::Colour (skin.buttonBg) : juce::Colour (0xff0a0e18);
    const auto near = [] (juce::Colour c, float r, float g, float b)
    {
        return std::abs (c.getRed () - r) <= 10.0f && std::abs (c.getGreen () - g) <= 10.0f
               && std::abs (c.getBlue () - b) <= 10.0f;
    };
    // Two tools in turn show that button 0 loses the raised face when button 3 gets it.
    for (const int tool : {0, 3})
    {
        roll.setTool (tool, tool);
        const auto image = paintOnce ();
        const auto layout = roll.toolIconLayout ();
        for (int i = 0; i < ToolButtonLayout::count; ++i)
        {
            const auto r = layout.button (i);
            // Left of the centred icon, half way down.
            const auto pixel = image.getPixelAt ((int) r.getX () + 3, (int) r.getCentreY ());
            const bool isRaised =
                near (pixel, raised (play.getRed ()), raised (play.getGreen ()), raised (play.getBlue ()));
            EXPECT_EQ (isRaised, i == tool) << "tool " << tool << ", button " << i << ": " << pixel.toString ();
            if (i != tool)
            {
                // Brightness runs from 0 to 1, so this is a loose check of lightness alone; hue
                // does not count.
                EXPECT_LE (std::abs (pixel.getBrightness () - plainTop.getBrightness ()), 0.15f)
                    << "tool " << tool << ", button " << i << ": " << pixel.toString ();
            }
        }
    }
}
