/*
 * Checks the size worked out for the audio settings popup at several UI scales and display areas,
 * and that asking for the dialog with a null device manager adds no top-level window.
 */
#include "gui/editor/AudioSettingsPopup.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

TEST (AudioSettingsPopup, NeverSmallerThanAtFullScaleAndFitsTheDisplay)
{
    struct Case
    {
        int percent;
        juce::Rectangle<int> area;
        int width, height, item;
    };
    // Full size is 640 x 560 with 24-pixel items: 150 % gives 960 x 840 and 36, while 75 % stays
    // at full size. 300 % gives just the doubled 1280 x 1120. An empty area sets no limit; 1280 x
    // 1024 cuts 200 % to 1200 x 944, 80 less each way, yet items stay 48.
    for (const auto& c : {Case{75, {0, 0, 1920, 1080}, 640, 560, 24}, Case{100, {}, 640, 560, 24},
                          Case{150, {0, 0, 1920, 1200}, 960, 840, 36}, Case{200, {0, 0, 1280, 1024}, 1200, 944, 48},
                          Case{300, {}, 1280, 1120, 48}})
    {
        const auto s = audioSettingsPopupSize (c.percent, c.area);
        EXPECT_EQ (s.width, c.width) << c.percent;
        EXPECT_EQ (s.height, c.height) << c.percent;
        EXPECT_EQ (s.itemHeight, c.item) << c.percent;
    }
}

TEST (AudioSettingsPopup, WithoutADeviceManagerNothingOpens)
{
    const int before = juce::TopLevelWindow::getNumTopLevelWindows ();
    showAudioSettingsDialog (nullptr);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows (), before);
}

} // namespace
} // namespace quirkstave
