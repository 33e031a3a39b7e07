#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave::test
{
/** The rows of an image's area that hold some ink brighter than the given brightness, from the
    first such row to the last: the height of a light text on a dark panel. Any thread. */
inline int inkHeight (const juce::Image& image, juce::Rectangle<int> area, float brightness)
{
    const auto r = area.getIntersection (image.getBounds ());
    int first = -1, last = -1;
    for (int y = r.getY (); y < r.getBottom (); ++y)
        for (int x = r.getX (); x < r.getRight (); ++x)
            if (image.getPixelAt (x, y).getBrightness () > brightness)
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace quirkstave::test
