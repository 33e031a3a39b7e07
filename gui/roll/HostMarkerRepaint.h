#pragma once

#include "gui/paint/RollGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

/** What a move of the host's stop marker from one beat to another repaints: a 10-pixel column over
    the note area at each beat, and the marker's place on the docked navigation bar for each.
    Columns at no finite place are left out. Any thread. */
std::vector<juce::Rectangle<int>> hostMarkerRepaintAreas (const RollGeometry& geometry, int rollWidth, double from,
                                                          double to);

} // namespace quirkstave
