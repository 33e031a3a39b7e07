/*
 * Checks drawing helpers by reading single pixels back from small transparent images, and checks
 * font heights, text colours, an icon's bounds and the theme's colour formulas by calling them
 * directly. Skin and interface scale are process-wide, so the tests that set them do it through
 * scoped objects that restore them on exit.
 */
#include "appearance/Theme.h"
#include "gui/kit/VoiceStyle.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::Image canvas (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}
} // namespace

TEST (VoiceStyle, CardBorderTakesTheThemeAccentOnlyForAlphaZero)
{
    test::ScopedSkin dark (0);
    // An accent of alpha 0 means "use the theme's"; its white RGB part must not show. The opaque
    // red must come through as given.
    const struct
    {
        juce::uint32 accent;
        juce::uint32 expected;
    } table[] = {{0x00ffffff, Theme::get ().currentSkin ().accent}, {0xffef4444, 0xffef4444}};
    for (const auto& row : table)
    {
        auto image = canvas (40, 30);
        {
            // The context's block closes before any pixel is read, so whatever it still holds has
            // reached the image by then.
            juce::Graphics g (image);
            VoiceStyle::drawCard (g, {0.0f, 0.0f, 40.0f, 30.0f}, true, false, juce::Colour (row.accent));
        }
        // The 1.5-pixel border, centred on x = 0.5, covers the first column in the middle of the card.
        const auto edge = image.getPixelAt (0, 15).withAlpha ((juce::uint8) 255);
        // The margin of 40 leaves room for a border that is blended with what lies under it.
        EXPECT_NEAR (edge.getRed (), juce::Colour (row.expected).getRed (), 40);
        EXPECT_NEAR (edge.getGreen (), juce::Colour (row.expected).getGreen (), 40);
        // The inside keeps the card gradient.
        EXPECT_NEAR (image.getPixelAt (20, 15).getRed (), 0x0c, 3);
    }
}

TEST (VoiceStyle, InsetOutlinesInItsTintAtAlpha45)
{
    auto image = canvas (40, 30);
    {
        juce::Graphics g (image);
        VoiceStyle::drawInset (g, {0.0f, 0.0f, 40.0f, 30.0f}, juce::Colour (0xffef4444));
    }
    // This pixel is 15 rows from the nearest edge, so the fill shows unmixed and can be compared
    // exactly. The outline in column 0 is blended, so only red's lead over green is asked for.
    EXPECT_EQ (image.getPixelAt (20, 15), juce::Colour (0xff07070c));
    EXPECT_GT (image.getPixelAt (0, 15).getRed (), image.getPixelAt (0, 15).getGreen () + 20) << "a red outline";
}

TEST (VoiceStyle, HeadingsAndLabelsDrawRulesOnlyWhereThereIsRoom)
{
    // Text size decides how much room is left for a rule, so the scale is pinned.
    test::ScopedUiScale scale (100);
    auto narrow = canvas (20, 20);
    {
        juce::Graphics g (narrow);
        VoiceStyle::drawHeading (g, {0, 0, 20, 20}, "AB", 1.0f);
    }
    // The whole row is searched, with alpha forced to 255 so that a partly covered rule pixel can
    // match too.
    for (int x = 0; x < 20; ++x)
        EXPECT_NE (narrow.getPixelAt (x, 10).withAlpha ((juce::uint8) 255), juce::Colour (0xff1c1c26)) << x;

    auto wide = canvas (200, 20);
    {
        juce::Graphics g (wide);
        VoiceStyle::drawHeading (g, {0, 0, 200, 20}, "AB", 1.0f);
    }
    // Column 190 is far to the right of the two letters, so the colour there is the rule's. The
    // clear pixel one row up shows that the rule does not spread above row 10.
    EXPECT_EQ (wide.getPixelAt (190, 10), juce::Colour (0xff1c1c26));
    EXPECT_EQ (wide.getPixelAt (190, 9).getAlpha (), 0);

    auto label = canvas (200, 20);
    {
        juce::Graphics g (label);
        VoiceStyle::drawLabel (g, {0, 0, 200, 20}, "MIC", 1.0f);
    }
    // A label has a rule on each side of its centred text, so both ends are sampled; the clear
    // pixel near the top shows that no background is filled in.
    EXPECT_EQ (label.getPixelAt (2, 10), juce::Colour (0xff1c1c26));
    EXPECT_EQ (label.getPixelAt (197, 10), juce::Colour (0xff1c1c26));
    EXPECT_EQ (label.getPixelAt (100, 3).getAlpha (), 0);
}

TEST (VoiceStyle, FontHeightsFollowTheComponentAndTheScale)
{
    EXPECT_FLOAT_EQ (VoiceStyle::AudioSetupLnF::comboFontHeight (24, 1.0f), 12.0f);
    EXPECT_FLOAT_EQ (VoiceStyle::AudioSetupLnF::comboFontHeight (24, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ (VoiceStyle::AudioSetupLnF::textButtonFontHeight (100, 1.0f), 12.5f);
    // 11.16 is 62 % of the height 18.
    EXPECT_FLOAT_EQ (VoiceStyle::AudioSetupLnF::labelFontHeight (18, 1.0f), 11.16f);
    test::ScopedUiScale scale (200);
    juce::ComboBox box;
    box.setSize (100, 24);
    VoiceStyle::AudioSetupLnF lnf;
    // The helper gives 10 for this height at scale 2, and the font comes out at 10 x 2 = 20: its
    // result is a height before scaling.
    EXPECT_NEAR (lnf.getComboBoxFont (box).getHeight (), 20.0f, 1e-4);
}

TEST (VoiceStyle, ModalButtonTextColours)
{
    // With false as the second argument the text takes fixed light greys and ignores the colour
    // passed in; with true, as for the green button below, it takes that colour.
    const VoiceStyle::ModalBtnLF plain (juce::Colour (0xff94a3b8), false);
    EXPECT_EQ (plain.textColourFor (true, true), juce::Colour (0x73e2e8f0));
    EXPECT_EQ (plain.textColourFor (false, false), juce::Colour (0xffd0d8e0));
    const VoiceStyle::ModalBtnLF green (juce::Colour (0xff4ade80), true);
    EXPECT_EQ (green.textColourFor (true, false), juce::Colour (0xff4ade80));
    // 204 is 80 % of 255.
    EXPECT_EQ (green.textColourFor (false, false).getAlpha (), 204);
    EXPECT_FLOAT_EQ (green.fontHeight, 11.0f);
}

TEST (VoiceStyle, TheChainIconIsTwoHalfCirclesAndABar)
{
    // The path spans 20 by 10 units, centred on (12, 12).
    const auto bounds = VoiceStyle::gridIconPath ().getBounds ();
    EXPECT_NEAR (bounds.getX (), 2.0f, 1e-3);
    EXPECT_NEAR (bounds.getRight (), 22.0f, 1e-3);
    EXPECT_NEAR (bounds.getY (), 7.0f, 1e-3);
    EXPECT_NEAR (bounds.getBottom (), 17.0f, 1e-3);
}

TEST (Theme, SkinFormulasOfTheDarkAndTheLightSkin)
{
    test::ScopedSkin dark (0);
    // A reference to the one shared theme, so it follows the switch to the light skin further
    // down.
    const auto& theme = Theme::get ();
    EXPECT_FALSE (theme.isLight ());
    EXPECT_EQ (theme.currentSkin ().topBarBackground (), juce::Colour (0xff050a10));
    EXPECT_EQ (theme.raisedBackground (), juce::Colour (0xff262a33));
    EXPECT_EQ (theme.buttonColour (juce::Colour (0xe0080c14), false), juce::Colour (0xe0080c14));
    // The grey is too close to the dark background and is replaced by a light text colour; the
    // green stands out enough and comes back unchanged.
    EXPECT_EQ (ensureContrast (juce::Colour (0xff5d6169), juce::Colour (0xff11151f)), juce::Colour (0xffe2e8f0));
    EXPECT_EQ (ensureContrast (juce::Colour (0xff22c534), juce::Colour (0xff11151f)), juce::Colour (0xff22c534));
    const auto before = theme.identity ();
    // Saves index 0 and is destroyed before the outer object, so the dark skin returns first and
    // then the one from before the test.
    test::ScopedSkin light (1);
    EXPECT_TRUE (theme.isLight ());
    EXPECT_NE (theme.identity (), before);
    EXPECT_EQ (theme.raisedBackground (), juce::Colour (0xffe3e3e3));
    EXPECT_EQ (theme.textColour (), juce::Colour (0xff111111));
    // Set directly on top of the scoped light skin, whose destructor still restores the saved
    // index.
    Theme::get ().setSkinIndex (18);
    EXPECT_TRUE (theme.isLight ()) << "an unknown skin index changes nothing";
}
