#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The text colour of the rulers on the current skin: slate on a light ruler (its own colour, or
    the header's), pale on a dark one; the roll's beat numbers and the video window's strip share
    it. Message thread. */
juce::Colour rulerTextColour ();

} // namespace quirkstave
