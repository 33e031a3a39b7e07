#include "editor/EditorWiringWindow.h"

namespace quirkstave
{

juce::Point<int> clampSizeToDisplay (juce::Rectangle<int> area, juce::Point<int> topLeft, juce::Point<int> size,
                                     juce::Point<int> minimum, int margin) noexcept
{
    if (area.getWidth () <= 199 || area.getHeight () <= 199)
        return size;
    const int roomW = area.getRight () - topLeft.x - margin, roomH = area.getBottom () - topLeft.y - margin;
    // The room wins over the minimum once it is at least 320 x 240.
    return {juce::jmin (juce::jmax (320, roomW), juce::jmax (minimum.x, juce::jmin (roomW, size.x))),
            juce::jmin (juce::jmax (240, roomH), juce::jmax (minimum.y, juce::jmin (roomH, size.y)))};
}

} // namespace quirkstave
