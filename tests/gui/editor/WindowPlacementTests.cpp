/*
 * Checks two pure layout functions: where the mixer panel lands inside an editor of a given size,
 * and how the quick start card and its parts are placed at two scales. Both work on numbers alone,
 * so no component is created.
 */
#include "gui/editor/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (WindowPlacement, MixerPanelStaysInsideTheEditor)
{
    // The width is 330 times the scale, cut to whole pixels: 412.5 gives 412. One negative saved
    // coordinate drops both, and the default leaves 56 px at the right: 1400 - 330 - 56 = 1014. In
    // an editor 200 high the lowest y is 200 - 40 = 160.
    const struct
    {
        int w, h, panelH, savedX, savedY;
        float s;
        juce::Rectangle<int> expected;
        const char* why;
    } table[] = {
        {1400, 850, 260, 100, 50, 1.0f, {100, 50, 330, 260}, "saved place kept"},
        {1400, 850, 260, 5000, 50, 1.0f, {1070, 50, 330, 260}, "beyond the right edge: pulled back"},
        {1400, 850, 260, -1, 50, 1.0f, {1014, 100, 330, 260}, "negative x: default place"},
        {1400, 850, 260, 50, -1, 1.0f, {1014, 100, 330, 260}, "negative y: default place"},
        {1400, 850, 260, -1, -1, 2.0f, {684, 140, 660, 260}, "default place at 200 %"},
        {1400, 850, 260, 10, 800, 1.0f, {10, 590, 330, 260}, "below the bottom: pulled up"},
        {1400, 200, 260, 10, 500, 1.0f, {10, 160, 330, 260}, "editor lower than the panel: top stays in reach"},
        {300, 850, 260, -1, -1, 1.0f, {0, 100, 330, 260}, "editor narrower than the panel"},
        {1000, 30, 260, 0, 0, 1.0f, {0, 0, 330, 260}, "tiny editor: y never negative"},
        {1000, 700, 260, 0, 0, 1.25f, {0, 0, 412, 260}, "width truncated"},
    };
    for (const auto& row : table)
        EXPECT_EQ (mixerPanelBounds (row.w, row.h, row.panelH, row.savedX, row.savedY, row.s), row.expected) << row.why;
}

TEST (WindowPlacement, QuickStartCardGeometry)
{
    // Two scales tell scaled lengths from fixed ones: the hot area's extra 8 px do not grow, so
    // its height is 24 and then 40.
    for (const float s : {1.0f, 2.0f})
    {
        const auto q = quickStartLayout (1400, 1000, s);
        EXPECT_FLOAT_EQ (q.card.getWidth (), 560 * s);
        EXPECT_FLOAT_EQ (q.card.getHeight (), 484 * s);
        EXPECT_FLOAT_EQ (q.card.getCentreX (), 700.0f);
        EXPECT_FLOAT_EQ (q.card.getCentreY (), 500.0f);
        EXPECT_FLOAT_EQ (q.button.getRight (), q.card.getRight () - 32 * s);
        EXPECT_FLOAT_EQ (q.button.getBottom (), q.card.getBottom () - 30 * s);
        EXPECT_FLOAT_EQ (q.button.getWidth (), 124 * s);
        EXPECT_FLOAT_EQ (q.tickBox.getCentreY (), q.button.getCentreY ());
        EXPECT_FLOAT_EQ (q.tickBox.getX (), q.card.getX () + 32 * s);
        EXPECT_FLOAT_EQ (q.tickHotArea.getHeight (), 16 * s + 8);
        EXPECT_FLOAT_EQ (q.dividerY, q.button.getY () - 16 * s);
    }
    // Half-open: the right and bottom edges are outside.
    const juce::Rectangle<float> r (10, 10, 20, 20);
    EXPECT_TRUE (QuickStartLayout::inside (r, {10, 10}));
    EXPECT_FALSE (QuickStartLayout::inside (r, {30, 15}));
    EXPECT_FALSE (QuickStartLayout::inside (r, {15, 30}));
}
