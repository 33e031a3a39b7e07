#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

// Line icons on a 24-unit grid. Each draws only into the context it is given: any thread that
// owns that context.

/** Strokes SVG path data laid out on a 24-unit grid, scaled uniformly and centred in the area;
    the stroke width is in grid units. Path data holding only move-tos draws nothing. */
void drawIconPath (juce::Graphics& g, const juce::String& pathData, juce::Rectangle<float> area, juce::Colour colour,
                   float strokeWidth);

/** The close cross of panels and dialogs, with a soft backdrop while hovered. */
void drawCloseGlyph (juce::Graphics& g, juce::Rectangle<float> area, bool hovered);

/** Appends one circular SVG-style arc step from (x0, y0), the path's current point, to (x1, y1)
    as a single cubic. A radius under half the chord is lifted to it. */
void addArcSegment (juce::Path& path, float x0, float y0, float x1, float y1, float radius, bool sweep);

} // namespace quirkstave
