/*
 * Checks the vowel map on a fake host: clicks on its toggle boxes switch layer flags in the host's
 * options, a paint adds to the trail, and pixelOf turns unit coordinates into pixels.
 */
#include "FakeVoicePanelHost.h"
#include "voice/panel/VowelMap.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

juce::MouseEvent clickAt (VowelMap& map, juce::Point<int> p)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, p.toFloat (), juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &map, &map, now, p.toFloat (), now, 1, false);
}

TEST (VowelMap, TogglesFlipTheirLayersAndTheTrailAdvancesPerPaint)
{
    test::FakeVoicePanelHost host;
    VowelMap map (host);
    map.setSize (160, 110);
    juce::Image image (juce::Image::ARGB, 160, 110, true);
    {
        juce::Graphics g (image);
        map.paint (g);
    }
    EXPECT_EQ (map.getTrailCount (), 1);
    const auto& boxes = map.getToggleBoxes ();
    ASSERT_FALSE (boxes[2].isEmpty ());
    map.mouseDown (clickAt (map, boxes[2].getCentre ()));
    // One click leaves the flag false, so the layer was on before it.
    EXPECT_FALSE (host.options.mapShowTmpl) << "TMPL flips even without a calibration match";
    map.mouseDown (clickAt (map, boxes[0].getCentre ()));
    EXPECT_FALSE (host.options.mapShowOut);
    // This point is inside the plot, which spans x 6 to 154 and y 6 to 91.
    map.mouseDown (clickAt (map, {80, 30}));
    EXPECT_TRUE (host.options.mapShowMeas) << "a click on the plot changes nothing";
    // The vertical axis points up: (0, 0) is the plot's bottom left, 6 + 85 = 91 pixels down, and
    // (1, 1) its top right, at x = 160 - 6 = 154.
    EXPECT_EQ (map.pixelOf (0.0f, 0.0f), juce::Point<float> (6.0f, 6.0f + 85.0f));
    EXPECT_EQ (map.pixelOf (1.0f, 1.0f), juce::Point<float> (154.0f, 6.0f));
}

} // namespace
} // namespace quirkstave
