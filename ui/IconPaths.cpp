/*
 * Strokes small line icons into a graphics context and builds arcs for paths. The close glyph
 * works out an inset box and leaves scaling and stroking to drawIconPath, while addArcSegment just
 * appends to the caller's path.
 */
#include "ui/IconPaths.h"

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

    // The shorter side sets the scale: an area of 48 x 30 gives k = 1.25, a left margin of 9, and
    // a stroke width of 2 becomes 2.5.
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
    // The inset is a fifth of the width on all four sides: 20 x 20 leaves 12 x 12 at (4, 4). The
    // clamps stop a flat area from giving a negative size.
    const float w = area.getWidth (), h = area.getHeight ();
    const juce::Rectangle<float> inner (area.getX () + 0.2f * w, area.getY () + 0.2f * w, juce::jmax (0.6f * w, 0.0f),
                                        juce::jmax (h - 0.4f * w, 0.0f));
    drawIconPath (g, "M18 6 L6 18 M6 6 L18 18", inner, cross, 2.0f);
}

void addArcSegment (juce::Path& path, float x0, float y0, float x1, float y1, float radius, bool sweep)
{
    const float hx = (x0 - x1) * 0.5f, hy = (y0 - y1) * 0.5f;
    const float q = hx * hx + hy * hy;
    // The square of the centre's distance from the chord's middle, counted in half chords. Points
    // that coincide give 0 instead of a division by zero.
    const float t = q > 0.0f ? juce::jmax ((juce::jmax (q, radius * radius) - q) / q, 0.0f) : 0.0f;
    const float k = std::sqrt (t);
    const float s = sweep ? 1.0f : -1.0f;
    const float cx = (x0 + x1) * 0.5f + s * k * hy;
    const float cy = (y0 + y1) * 0.5f - s * k * hx;
    const float a0 = std::atan2 (y0 - cy, x0 - cx);
    const float a1 = std::atan2 (y1 - cy, x1 - cx);
    float d = a1 - a0;
    // atan2 jumps at half a turn, so the difference may run the wrong way round: from 170 to -170
    // degrees it is -340, which a sweep corrects to 20.
    if (sweep && d < 0.0f)
        d += juce::MathConstants<float>::twoPi;
    else if (! sweep && d > 0.0f)
        d -= juce::MathConstants<float>::twoPi;
    // The usual handle length for a cubic that follows an arc, about 0.552 of the radius for a
    // quarter turn. Its sign follows d, so the handles point along the direction of travel.
    const float arm = (4.0f / 3.0f) * std::tan (d / 4.0f) * radius;
    path.cubicTo (x0 - std::sin (a0) * arm, y0 + std::cos (a0) * arm, x1 + std::sin (a1) * arm,
                  y1 - std::cos (a1) * arm, x1, y1);
}

} // namespace quirkstave
