/*
 * Draws stroked icons by mapping a 24-unit grid onto the largest centred square of the target
 * area; the close cross is one such icon, drawn into an inset area.
 */
#include "gui/kit/IconPaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace quirkstave
{

void drawIconPath (juce::Graphics& g, const juce::String& pathData, juce::Rectangle<float> area, juce::Colour colour,
                   float strokeWidth)
{
    auto path = juce::Drawable::parseSVGPath (pathData);
    bool anyLine = false;
    for (juce::Path::Iterator it (path); it.next ();)
        if (it.elementType != juce::Path::Iterator::startNewSubPath)
            anyLine = true;
    if (! anyLine)
        return;

    // The shorter side sets the scale: an area of 48 by 30 gives k = 1.25, shifts the grid 9 right
    // of the area's left edge and turns a stroke width of 2 into 2.5.
    const float m = juce::jmin (area.getWidth (), area.getHeight ());
    const float k = m / 24.0f;
    path.applyTransform (
        juce::AffineTransform (k, 0.0f, area.getCentreX () - m * 0.5f, 0.0f, k, area.getCentreY () - m * 0.5f));
    g.setColour (colour);
    g.strokePath (path,
                  juce::PathStrokeType (strokeWidth * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawCloseGlyph (juce::Graphics& g, juce::Rectangle<float> area, bool hovered)
{
    juce::Colour cross (0xff7c8aa0);
    if (hovered)
    {
        g.setColour (juce::Colour (0x18ffffff));
        g.fillRoundedRectangle (area, 4.0f);
        cross = juce::Colours::white;
    }
    // The inset is a fifth of the width on all four sides, so 20 by 20 leaves 12 by 12; the clamp
    // keeps a flat area from giving a negative height.
    const float w = area.getWidth (), h = area.getHeight ();
    const juce::Rectangle<float> inner (area.getX () + 0.2f * w, area.getY () + 0.2f * w, juce::jmax (0.6f * w, 0.0f),
                                        juce::jmax (h - 0.4f * w, 0.0f));
    drawIconPath (g, "M18 6 L6 18 M6 6 L18 18", inner, cross, 2.0f);
}

} // namespace quirkstave
