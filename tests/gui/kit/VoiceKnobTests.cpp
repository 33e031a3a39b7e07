/*
 * Checks the knob's size arithmetic, its painting and its double-click reset. The painting tests
 * call paint on an off-screen image and count clearly red pixels, which is why they give the knob
 * a red accent. They also hold the dark skin for their scope, because the skin is shared by the
 * whole process.
 */
#include "appearance/Theme.h"
#include "gui/kit/VoiceKnob.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::Image paintKnob (VoiceKnob& knob, int w, int h)
{
    knob.setBounds (0, 0, w, h);
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    // Called directly, so JUCE applies no component alpha of its own: a faint knob must come from
    // the paint code itself.
    knob.paint (g);
    return image;
}

// How many pixels of a row lean towards a colour's hue (red or green dominant).
int countRedDominant (const juce::Image& image, int fromY, int toY)
{
    int n = 0;
    for (int y = fromY; y < toY; ++y)
        for (int x = 0; x < image.getWidth (); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // For the accent 0xffef4444 red is 239 and green and blue are 68, a lead of 171. Grey
            // has no lead and is not counted.
            n += c.getAlpha () > 100 && c.getRed () > c.getGreen () + 60 && c.getRed () > c.getBlue () + 60 ? 1 : 0;
        }
    return n;
}
} // namespace

TEST (VoiceKnob, FaceSizeFollowsHeightWithinWidthAndNeverBelowTwelve)
{
    struct Case
    {
        int w, h, diameter;
    };
    // The face is 72 % of the height: 50 gives 36. A width of 20 caps it at 20, and a height of 5
    // would give 3.6, so it is raised to 12.
    for (const auto& c : {Case{50, 50, 36}, Case{36, 50, 36}, Case{20, 50, 20}, Case{40, 5, 12}, Case{100, 100, 72}})
        EXPECT_EQ (VoiceKnob::geometryFor (c.w, c.h).diameter, c.diameter) << c.w << "x" << c.h;
    const auto g = VoiceKnob::geometryFor (52, 50);
    // (52 - 36) / 2 = 8 centres the face; its 36 rows and the 14 of text fill the height of 50.
    EXPECT_EQ (g.x0, 8);
    EXPECT_EQ (g.textHeight, 14);
    EXPECT_EQ (g.y0, 0);
}

TEST (VoiceKnob, TheValueArcIsDrawnOnlyAwayFromItsStart)
{
    test::ScopedSkin dark (0);
    struct Case
    {
        const char* what;
        bool bipolar;
        double value;
        bool arc;
    };
    // A bipolar arc starts at the middle of the range, so 0.5 is its empty case as 0.0 is the
    // plain knob's.
    for (const auto& c : {Case{"minimum, plain", false, 0.0, false}, Case{"maximum, plain", false, 1.0, true},
                          Case{"middle, bipolar", true, 0.5, false}, Case{"maximum, bipolar", true, 1.0, true}})
    {
        VoiceKnob knob ("GAIN");
        knob.accent = 0xffef4444; // red, so the arc stands out from the grey track
        knob.bipolar = c.bipolar;
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = paintKnob (knob, 50, 50);
        EXPECT_EQ (countRedDominant (image, 0, 36) > 10, c.arc) << c.what;
    }
}

TEST (VoiceKnob, ADoubleClickResetsOnlyWhenAskedTo)
{
    VoiceKnob knob ("SEND");
    knob.setRange (-12.0, 24.0, 0.5);
    knob.setValue (6.0, juce::dontSendNotification);
    int changes = 0;
    knob.onValueChange = [&] { ++changes; };
    knob.setBounds (0, 0, 52, 50);
    const auto e = test::leftClickAt (knob, {26.0f, 20.0f});
    knob.resetOnDoubleClick = true;
    knob.resetValue = 0.0;
    // No message loop runs here, so a notification posted for later would leave the count at 0.
    knob.mouseDoubleClick (e);
    EXPECT_EQ (knob.getValue (), 0.0);
    EXPECT_EQ (changes, 1) << "the change is told at once";
}

TEST (VoiceKnob, ADisabledKnobIsDrawnFaint)
{
    test::ScopedSkin dark (0);
    VoiceKnob on ("GAIN"), off ("GAIN");
    for (auto* k : {&on, &off})
    {
        k->accent = 0xffef4444;
        k->setRange (0.0, 1.0);
        k->setValue (1.0, juce::dontSendNotification);
    }
    off.setEnabled (false);
    const auto bright = paintKnob (on, 50, 50);
    const auto faint = paintKnob (off, 50, 50);
    EXPECT_GT (countRedDominant (bright, 0, 36), 10);
    // On a transparent pixel 38 % of 255 is about 97, just under the counter's alpha limit of 100.
    EXPECT_EQ (countRedDominant (faint, 0, 36), 0) << "the arc at 38 % alpha no longer reads as red";
}
