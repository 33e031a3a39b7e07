#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** A window size that fits the room from its top-left corner to the edges of a display's user
    area, less a margin: at least 320 x 240 when there is that much room, the minimum size when
    the room allows it, never more than the room. A user area of 199 px or less in either direction
    fits nothing (the size comes back unchanged). Any thread. */
juce::Point<int> clampSizeToDisplay (juce::Rectangle<int> userArea, juce::Point<int> topLeft, juce::Point<int> size,
                                     juce::Point<int> minimum, int margin = 8) noexcept;

} // namespace quirkstave
