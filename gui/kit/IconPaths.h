#pragma once

#include "appearance/HeaderDrawing.h" // addArcSegment, for icons built from arcs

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

} // namespace quirkstave
