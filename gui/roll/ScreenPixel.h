#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace quirkstave
{

/** The colour of one pixel of the whole screen at a point in logical desktop coordinates (opaque),
    read from the X server's root window after the point is converted to physical pixels. Where
    the root cannot be read (no X server, or one that keeps other programs' windows to
    themselves), the program's own windows are sampled instead; nothing when the point shows none
    of them. Message thread. */
std::optional<juce::Colour> readScreenPixel (juce::Point<int> logicalScreenPoint);

} // namespace quirkstave
