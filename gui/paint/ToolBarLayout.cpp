/*
 * Works out one width for all the tool buttons from the room right of the centred playback block,
 * then sets the row against the right edge. Hit testing walks the same rectangles, so a point in
 * the gap between two buttons gives -1.
 */
#include "gui/paint/ToolBarLayout.h"

namespace quirkstave
{

int ToolButtonLayout::buttonAt (juce::Point<float> p) const noexcept
{
    // All four edges are inside: a pointer on an icon's right or bottom edge is on that icon.
    for (int i = 0; i < count; ++i)
        if (const auto b = button (i);
            p.x >= b.getX () && p.x <= b.getRight () && p.y >= b.getY () && p.y <= b.getBottom ())
            return i;
    return -1;
}

ToolButtonLayout layoutToolButtons (const ToolBarFacts& f) noexcept
{
    const float s = f.uiScale, W = (float) f.rollWidth;
    const float t = f.playbackLabelWidth + 8.0f;
    const float H = 196.0f * s + t;
    const float l = ((W - 36.0f) - ((W - H) * 0.5f - 31.0f * s + H + 30.0f)) / 7.0f;
    // With s = 1 and a label 72 wide, H is 276: a roll 1000 wide leaves 46.7 per button, capped at
    // 36, 800 gives 32.4, and 700 gives 25.3, raised to 26.
    float w = l < 26.0f * s ? 26.0f * s : juce::jmin (36.0f * s, l);
    if (f.plugin)
    {
        const float o = 126.0f * s + 25.0f;
        const float m = (W - (o + H)) * 0.5f - 31.0f * s;
        const float avail = W - 36.0f - (m + H + o + 30.0f);
        // The buttons narrow only if they then fit at 26 * s or more and the wider block still
        // clears playbackHeaderRight; otherwise w stays.
        if (7.0f * w > avail && (avail - 1.0f) / 7.0f >= 26.0f * s && m >= 10.0f * s + f.playbackHeaderRight)
            w = (avail - 1.0f) / 7.0f;
    }
    ToolButtonLayout layout;
    layout.width = w;
    layout.height = 24.0f * s;
    layout.left = W - 6.0f - 7.0f * w - 30.0f;
    layout.top = ((float) f.toolBarHeight - 24.0f * s) * 0.5f;
    return layout;
}

} // namespace quirkstave
