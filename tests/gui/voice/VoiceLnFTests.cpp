/*
 * Checks the panel's look through the values its functions return and through the pixels it
 * leaves. Components are painted off screen by the shared paint helper into images that start out
 * transparent, and the tests then read single pixels or compare whole images. Labels are checked
 * twice: painted alone beside a plain look, then by walking the children of a real panel.
 * Components painted with a local look are detached from it afterwards, because JUCE wants no
 * component to refer to a look that is being destroyed.
 */
#include "FakeVoicePanelHost.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/VoiceLnF.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

TEST (VoiceLnF, DefaultAndTransparentButtonColoursAreNotCustom)
{
    EXPECT_FALSE (VoiceLnF::buttonGradient (juce::Colour (0xff0f0f14), false, false).custom);
    EXPECT_FALSE (VoiceLnF::buttonGradient (juce::Colours::transparentBlack, false, false).custom);
    EXPECT_TRUE (VoiceLnF::buttonGradient (juce::Colour (0xff166534), false, false).custom);
    const auto plain = VoiceLnF::buttonGradient (juce::Colour (0xff0f0f14), false, false);
    // The stock gradient runs from 0x0f0f14 at the top to the slightly darker 0x0a0a10 at the
    // bottom.
    EXPECT_EQ (plain.top.getARGB (), 0xff0f0f14u);
    EXPECT_EQ (plain.bottom.getARGB (), 0xff0a0a10u);
    const auto down = VoiceLnF::buttonGradient (juce::Colour (0xff0f0f14), false, true);
    // Pressing darkens the top: 15 * 0.6896551 is about 10.34, which the cast cuts to 10.
    EXPECT_EQ (down.top.getRed (), (juce::uint8) (0x0f * 0.6896551f));
}

// The image is cleared on creation, so a pixel with alpha 0 is one that nothing painted; the
// slider test depends on that.
juce::Image paint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

TEST (VoiceLnF, ToggledButtonsTakeTheAccentBorderAndSlidersDrawAsBars)
{
    const test::ScopedSkin skin (0);
    VoiceLnF lnf;
    juce::TextButton button ("X");
    button.setLookAndFeel (&lnf);
    button.setSize (60, 24);
    button.setToggleState (true, juce::dontSendNotification);
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
               + std::abs (a.getBlue () - b.getBlue ());
    };
    const auto accent = Theme::get ().accent ();
    // Row 23 is the last one of a button 24 high, so this pixel lies on the bottom border, clear
    // of the centred text.
    const auto on = paint (button).getPixelAt (30, 23);
    button.setToggleState (false, juce::dontSendNotification);
    const auto off = paint (button).getPixelAt (30, 23);
    // The distance sums three channel differences (0 to 765); the toggled border must be more than
    // 60 nearer to the accent, so a faint tint does not pass.
    EXPECT_LT (distance (on, accent), distance (off, accent) - 60) << "the toggled border is the accent";
    button.setLookAndFeel (nullptr);

    juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    rotary.setLookAndFeel (&lnf);
    rotary.setSize (80, 20);
    rotary.setRange (0.0, 1.0);
    rotary.setValue (1.0);
    const auto image = paint (rotary);
    EXPECT_GT (image.getPixelAt (40, 10).getAlpha (), 0) << "the horizontal track crosses the middle";
    // Eight pixels above the centre line, where a bar leaves the image transparent.
    EXPECT_EQ (image.getPixelAt (40, 2).getAlpha (), 0) << "no rotary arc above it";
    rotary.setLookAndFeel (nullptr);
}

// A label shows in the panel's bold face at its own height up to 13, whatever face it was given:
// painted under the panel's look it matches the bold face at that height painted plainly.
TEST (VoiceLnF, LabelsPaintInTheBoldFaceAtTheirOwnHeightUpToThirteen)
{
    for (const int percent : {100, 200})
    {
        const test::ScopedUiScale scale (percent);
        const float s = (float) percent / 100.0f;
        VoiceLnF lnf;
        juce::LookAndFeel_V4 plainLook;
        const auto painted = [] (juce::LookAndFeel& look, const juce::Font& font)
        {
            juce::Label label ({}, "Gate 12 dB wavy");
            label.setLookAndFeel (&look);
            label.setColour (juce::Label::textColourId, juce::Colours::white);
            label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
            label.setFont (font);
            label.setSize (400, 60);
            const auto image = paint (label);
            label.setLookAndFeel (nullptr);
            return image;
        };
        // Exact equality, pixel by pixel; every label is painted at 400 x 60, so both images have
        // the same size.
        const auto same = [] (const juce::Image& a, const juce::Image& b)
        {
            for (int y = 0; y < a.getHeight (); ++y)
                for (int x = 0; x < a.getWidth (); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;
            return true;
        };
        struct Case
        {
            juce::Font given;
            float shownHeight;
        };
        // The last font is built without the app's helpers, so its height is scaled by hand: 9 * 2
        // = 18 at 200 %, to match appBoldFont (9). The 16 is the case that the cap brings down to
        // 13.
        const Case cases[] = {{appFont (10.0f), 10.0f}, {appFont (11.0f), 11.0f}, {appBoldFont (12.0f), 12.0f},
                              {appFont (13.0f), 13.0f}, {appFont (16.0f), 13.0f}, {juce::Font (9.0f * s), 9.0f}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (percent) + "% " + c.given.getTypefaceName () + " "
                          + juce::String (c.given.getHeight ()));
            const auto shown = painted (lnf, c.given);
            EXPECT_TRUE (same (shown, painted (plainLook, appBoldFont (c.shownHeight))));
            // A font that is already bold would look the same under both looks, so only the other
            // faces must differ from their plain painting.
            if (c.given.getTypefaceName () != appBoldFont (10.0f).getTypefaceName ())
            {
                EXPECT_FALSE (same (shown, painted (plainLook, c.given)));
            }
        }
    }

    // Every label of the real panel draws through that rule.
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    panel.setSize (480, 850);
    // A std::function, because the visitor has to call itself by name for the children.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            const auto font = label->getLookAndFeel ().getLabelFont (*label);
            EXPECT_EQ (font.getTypefaceName (), appBoldFont (13.0f).getTypefaceName ()) << label->getText ();
            EXPECT_FLOAT_EQ (font.getHeight (),
                             std::min (label->getFont ().getHeight (), appBoldFont (13.0f).getHeight ()))
                << label->getText ();
        }
        for (auto* child : c.getChildren ())
            visit (*child);
    };
    visit (panel);
}

TEST (VoiceLnF, TooltipsAreAtLeastTheMinimumWidthAndFlipNearTheEdges)
{
    VoiceLnF lnf;
    const juce::Rectangle<int> area (0, 0, 1000, 800);
    auto r = lnf.getTooltipBounds ("Short", {100, 100}, area);
    EXPECT_EQ (r.getWidth (), 170);
    // The pointer at (100, 100) is left of and above the middle, so the tip goes 14 to the right
    // and 18 below.
    EXPECT_EQ (r.getX (), 114);
    EXPECT_EQ (r.getY (), 118);
    r = lnf.getTooltipBounds ("Short", {900, 700}, area);
    // 900 lies past the middle of 1000, so the right edge ends 10 before the pointer; 700 of 800
    // likewise puts the tip above it.
    EXPECT_EQ (r.getRight (), 890) << "right of the middle: to the left of the pointer";
    EXPECT_LT (r.getBottom (), 700);
    const auto withTip = lnf.getTooltipBounds ("Short\nTIP: more", {100, 100}, area);
    EXPECT_GT (withTip.getHeight (), r.getHeight () + 6);
}

} // namespace
} // namespace quirkstave
