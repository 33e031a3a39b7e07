/*
 * Calls the widgets' handlers and paint code directly, without a window, and checks click counts
 * and single pixels. Releases are built by eventAt and pictures by painted, which needs the
 * component's bounds to be set first. Two pictures are also saved in the build directory for
 * viewing; no test reads them back.
 */
#include "gui/tools/kit/GeneratorWidgets.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// The press position is fixed at 5, 5 and p is the release, so a release outside the component
// looks like a press that slid off it.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, {5.0f, 5.0f}, now, 1, false);
}

// The image starts fully transparent and takes its size from the component.
juce::Image painted (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile (name);
    // FileOutputStream appends to a file that exists, so an old PNG has to go first or the new
    // data would land behind it.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
}
} // namespace

TEST (GlowButton, FiresOnlyOnAnEnabledReleaseInside)
{
    // The button covers x 0 to 79 and y 0 to 23, so a release at x 80 is already outside it.
    struct Case
    {
        const char* what;
        juce::Point<float> release;
        bool enabled, fires;
    } cases[] = {
        {"inside", {10, 10}, true, true},
        {"outside right", {80, 10}, true, false},
        {"on the far edge", {80, 24}, true, false},
        {"disabled", {10, 10}, false, false},
    };
    for (const auto& k : cases)
    {
        GlowButton button ("Apply");
        button.setBounds (0, 0, 80, 24);
        button.setEnabled (k.enabled);
        int clicks = 0;
        button.onClick = [&] { ++clicks; };
        button.mouseUp (eventAt (button, k.release));
        EXPECT_EQ (clicks, k.fires ? 1 : 0) << k.what;
    }
}

TEST (GlowButton, PrimaryFaceIsLitInTheGlowColour)
{
    test::ScopedUiScale scale (100);
    GlowButton normal ("Cancel"), primary ("Apply");
    for (auto* b : {&normal, &primary})
        b->setBounds (0, 0, 90, 26);
    primary.setPrimary (true);
    const auto a = painted (normal), b = painted (primary);
    savePng (b, "glow-button-primary.png");
    // Not hovered: k = 0.1, the face at mid-height lies between /1.1 and /1.4 of the green.
    const auto face = b.getPixelAt (6, 13);
    // 0xC5 is 197: divided by 1.1 and 1.4 it gives 179 and 141, and the limits 188 and 136 leave
    // some slack on both sides.
    EXPECT_GT (face.getGreen (), 0xC5 / 1.45);
    EXPECT_LT (face.getGreen (), 0xC5 / 1.05);
    EXPECT_LT (a.getPixelAt (6, 13).getGreen (), 0x20) << "the normal face stays dark";
}

TEST (WaveformIconButton, ShapesSampleFortyOneValuesAndGlyphsHideTheIcon)
{
    WaveformIconButton button;
    button.setShape ({}, false);
    ASSERT_EQ (button.iconPoints.size (), 41u);
    for (const auto& [t, v] : button.iconPoints)
        EXPECT_EQ (v, 0.0f);
    button.setShape ({}, true);
    for (const auto& [t, v] : button.iconPoints)
        EXPECT_EQ (v, -1.0f);
    AutomationPoint a, b;
    b.t = 1.0;
    b.v = 3.0;
    button.setShape ({a, b}, false);
    EXPECT_EQ (button.iconPoints.back ().second, 1.0f) << "clamped";
    // The 41 samples run from t 0 to 1 in 40 steps, so index 20 lies at 20 / 40 = 0.5.
    EXPECT_FLOAT_EQ (button.iconPoints[20].first, 0.5f);

    button.setBounds (0, 0, 28, 28);
    button.glyph = '>';
    // iconPoints still holds its samples here, so equal pictures show that a set glyph keeps the
    // curve from being drawn.
    const auto withIcon = painted (button);
    button.iconPoints.clear ();
    const auto glyphOnly = painted (button);
    int differing = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x)
            differing += withIcon.getPixelAt (x, y) != glyphOnly.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.setEnabled (false);
    button.mouseUp (eventAt (button, {5, 5}));
    EXPECT_EQ (clicks, 1) << "icon buttons do not look at enablement";
}

TEST (PitchPointSliderLookAndFeel, FillsTheTrackUpToTheThumb)
{
    test::ScopedUiScale scale (100);
    PitchPointSliderLookAndFeel look;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    slider.setBounds (0, 0, 200, 30);
    const auto image = painted (slider);
    savePng (image, "pitch-point-slider.png");
    const auto accent = Theme::get ().accent ();
    // At value 0.5 the thumb sits near x 100, so 40 is on the filled side and 170 on the unfilled
    // one.
    const auto filled = image.getPixelAt (40, 15), unfilled = image.getPixelAt (170, 15);
    EXPECT_GT (std::abs (filled.getRed () - unfilled.getRed ()) + std::abs (filled.getGreen () - unfilled.getGreen ())
                   + std::abs (filled.getBlue () - unfilled.getBlue ()),
               30)
        << "accent fill left of the thumb";
    (void) accent;
    slider.setLookAndFeel (nullptr);
}

} // namespace quirkstave
