/*
 * Stateless drawing helpers for dark, gradient-filled panels: each call paints from its arguments
 * alone, and hover and selection are passed in rather than remembered. Segmented rows go through
 * the long drawSegments overload, which the short overload and drawPillRow feed. pillRects
 * supplies the rectangles that are both painted and hit-tested with indexAt, so what is drawn and
 * what is clicked match. Shading comes from darker and brighter, which derive gradient ends and
 * outlines from one accent colour. The helpers leave their last colour and font set in the
 * graphics context, so callers set their own before drawing further.
 */
#include "gui/tools/timing/PanelPaint.h"

#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave::panelpaint
{

juce::Font regular (float height)
{
    // withHeight fixes the height to the one asked for, whatever size the face comes back with.
    return appFont (height).withHeight (height);
}

juce::Font bold (float height)
{
    return appBoldFont (height).withHeight (height);
}

// k is expected to be 0 or more: 0 keeps the colour, and 0.25 scales by 0.8, turning a channel of
// 200 into 160. A negative k could push a channel past 255 and wrap in the 8-bit cast.
juce::Colour darker (juce::Colour c, float k)
{
    const float f = 1.0f / (1.0f + k);
    return juce::Colour ((juce::uint8) juce::roundToInt (c.getRed () * f),
                         (juce::uint8) juce::roundToInt (c.getGreen () * f),
                         (juce::uint8) juce::roundToInt (c.getBlue () * f), c.getAlpha ());
}

// Shrinks each channel's distance to 255, so white stays white and no channel overshoots for k of
// 0 or more. With k 0.25 a channel of 155 has its distance cut from 100 to 80 and becomes 175.
juce::Colour brighter (juce::Colour c, float k)
{
    auto up = [k] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) / (1.0f + k)); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

void drawPanel (juce::Graphics& g, float width, float height, float corner)
{
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f, height, false));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, corner);
    g.setColour (juce::Colour (0xFF334155));
    // The half-unit inset centres the 1-unit stroke inside the panel, so its outer half isn't cut
    // off at the edge.
    g.drawRoundedRectangle (0.5f, 0.5f, width - 1.0f, height - 1.0f, corner, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    // Kept 5 units from either side to stay clear of rounded corners up to that radius.
    g.fillRect (juce::Rectangle<float> (5.0f, 0.0f, width - 10.0f, 1.0f));
}

void drawGrip (juce::Graphics& g, float width)
{
    g.setColour (juce::Colour (0x40FFFFFF));

    // Three columns 8 apart and two rows 6 apart. Flooring the centre keeps the dots on whole
    // units: a width of 301 gives columns at 139, 147 and 155.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row)
            g.fillRect (juce::Rectangle<float> (std::floor (width / 2.0f) - 11.0f + 8.0f * (float) column,
                                                7.0f + 6.0f * (float) row, 3.0f, 3.0f));
}

void drawCloseGlyph (juce::Graphics& g, juce::Rectangle<float> square, float fontHeight, bool hovered)
{
    g.setFont (bold (fontHeight));
    g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFF64748B));
    g.drawText (juce::String::charToString ((juce::juce_wchar) 0x2715), square, juce::Justification::centred, false);
}

void drawRule (juce::Graphics& g, float y, float width, float inset, bool twice, juce::Colour accent)
{
    // Nothing is left to draw once the two insets meet, for example width 20 with inset 10.
    if (width - inset <= inset)
        return;

    // The cast picks the 0 to 255 overload of withAlpha; the float overload expects 0 to 1. The
    // accent's own alpha is replaced, not multiplied.
    g.setColour (accent.withAlpha ((juce::uint8) 0x33));
    const auto line = juce::Rectangle<float> (inset, y, width - 2.0f * inset, 1.0f);
    g.fillRect (line);

    if (twice)
        g.fillRect (line.translated (0.0f, 2.0f));
}

// Neighbouring pills share an edge with no gap. Each position is computed from x rather than added
// up, so rounding errors don't build up along the row. A count of 0 gives an empty vector.
std::vector<juce::Rectangle<float>> pillRects (float x, float y, float pillWidth, float height, int count)
{
    std::vector<juce::Rectangle<float>> rects;

    for (int i = 0; i < count; ++i)
        rects.emplace_back (x + pillWidth * (float) i, y, pillWidth, height);

    return rects;
}

float measurePillWidth (const juce::StringArray& labels)
{
    float widest = 0.0f;

    // Both faces are measured because a pill turns bold when selected, and the width must hold in
    // either state. A widest label of 31.2 gives 32 + 20 = 52; an empty list gives 20.
    for (const auto& label : labels)
        widest =
            std::max ({widest, regular (12.5f).getStringWidthFloat (label), bold (12.5f).getStringWidthFloat (label)});

    return std::ceil (widest) + 20.0f;
}

namespace
{
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Colour colour,
                bool shadow = true)
{
    // The shadow is the same text one unit lower, drawn first so the label covers it.
    if (shadow)
    {
        g.setColour (juce::Colour (0x59000000));
        g.drawText (text, r.translated (0.0f, 1.0f), juce::Justification::centred, false);
    }
    g.setColour (colour);
    g.drawText (text, r, juce::Justification::centred, false);
}

// The four flags are top left, top right, bottom left and bottom right. Only the outer corners of
// a row are rounded, and a row of one gets all four.
juce::Path pillShape (juce::Rectangle<float> r, bool first, bool last, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, first, last, first,
                           last);
    return p;
}

// The gradient runs over the height of r while the fill follows the shape, so the two should
// describe the same area. Hovering picks slightly lighter colours.
void fillDark (juce::Graphics& g, juce::Rectangle<float> r, const juce::Path& shape, bool hovered)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xE00C1220 : 0xE0080C14), 0.0f, r.getY (),
                                             juce::Colour (hovered ? 0xF0060C18 : 0xF0040810), 0.0f, r.getBottom (),
                                             false));
    g.fillPath (shape);
}
} // namespace

// Returns the painted rectangles so the caller can keep them for hit-testing.
std::vector<juce::Rectangle<float>> drawPillRow (juce::Graphics& g, float x, float y, float pillWidth, float height,
                                                 const juce::StringArray& labels, int selected, int ringed,
                                                 juce::Point<float> pointer, juce::Colour colour, float fontHeight)
{
    auto rects = pillRects (x, y, pillWidth, height, labels.size ());
    drawSegments (g, rects, labels, selected, ringed, pointer, colour, fontHeight);
    return rects;
}

void drawSegments (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rects, const juce::StringArray& labels,
                   int selected, int ringed, juce::Point<float> pointer, juce::Colour colour, float fontHeight)
{
    drawSegments (g, rects, labels, selected, ringed, pointer, colour, fontHeight, SegmentLook{});
}

// Paints one row from left to right. The tray and dividers take their top and height from the
// first rectangle, so all the segments must share one row and run in order. A selected segment
// ignores hover and ring, and a ring replaces the idle outline and label colour.
void drawSegments (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rects, const juce::StringArray& labels,
                   int selected, int ringed, juce::Point<float> pointer, juce::Colour colour, float fontHeight,
                   const SegmentLook& look)
{
    // Extra rectangles or labels are ignored. The early return matters because front () on an
    // empty vector is undefined.
    const int n = std::min ((int) rects.size (), labels.size ());

    if (n == 0)
        return;

    const float x = rects.front ().getX (), y = rects.front ().getY (), height = rects.front ().getHeight ();
    g.setColour (juce::Colour (0x40000000));
    // The tray sits 2 units lower than the segments, so its edge shows beneath them like a shadow.
    g.fillRoundedRectangle (x + 0.5f, y + 2.0f, rects[(size_t) n - 1].getRight () - x - 1.0f, height, 4.0f);

    for (int i = 0; i < n; ++i)
    {
        const auto r = rects[(size_t) i];
        const bool first = i == 0, last = i == n - 1;
        const auto shape = pillShape (r, first, last, 3.0f);
        // Shortens the top line at the rounded ends, where it would otherwise stick out past the
        // corner.
        const float insetLeft = first ? 3.0f : 0.0f, insetRight = last ? 3.0f : 0.0f;
        // A short or empty opacity list is allowed; segments without an entry draw fully.
        const float opacity = (size_t) i < look.opacity.size () ? look.opacity[(size_t) i] : 1.0f;
        // A dimmed segment is drawn whole and then laid down at its opacity.
        const bool layered = opacity < 1.0f;
        // Without the layer, fill, outline and label would each be faded on their own and show
        // through one another. The end call below tests the same flag, since begin and end must
        // pair up.
        if (layered)
            g.beginTransparencyLayer (juce::jlimit (0.0f, 1.0f, opacity));

        if (i == selected)
        {
            g.setGradientFill (juce::ColourGradient (darker (colour, 0.1f), 0.0f, r.getY (), darker (colour, 0.4f),
                                                     0.0f, r.getBottom (), false));
            g.fillPath (shape);
            if (look.topLines)
            {
                g.setColour (juce::Colour (0x2EFFFFFF));
                g.fillRect (juce::Rectangle<float> (r.getX () + insetLeft, r.getY (),
                                                    r.getWidth () - insetLeft - insetRight, 1.2f));
            }
            g.setColour (darker (colour, 0.5f));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
            g.setFont (bold (fontHeight));
            drawLabel (g, labels[i], r, juce::Colours::white, look.labelShadows);
        }
        else
        {
            fillDark (g, r, shape, r.contains (pointer));
            if (look.topLines)
            {
                g.setColour (juce::Colour (0x15FFFFFF));
                g.fillRect (juce::Rectangle<float> (r.getX () + insetLeft, r.getY (),
                                                    r.getWidth () - insetLeft - insetRight, 1.0f));
            }
            const bool ring = i == ringed;
            g.setColour (ring ? colour.withAlpha (0.55f) : juce::Colour (0xFF475569));
            g.strokePath (shape, juce::PathStrokeType (ring ? 1.2f : 0.8f));
            g.setFont (regular (fontHeight));
            drawLabel (g, labels[i], r, ring ? colour.withAlpha (0.85f) : look.idleLabel, look.labelShadows);
        }

        // Centred on the shared edge and 2 units short at both ends. The last segment has no
        // neighbour to be divided from.
        if (! last && look.dividers)
        {
            g.setColour (juce::Colour (0x80000000));
            g.fillRect (juce::Rectangle<float> (r.getRight () - 0.5f, y + 2.0f, 1.0f, height - 4.0f));
        }

        if (layered)
            g.endTransparencyLayer ();
    }
}

// Everything scales from the width, and the height only places the centre, so the bounds should be
// square and wider than 8 for the arc to have a positive radius. The glow reaches up to 5 units
// beyond the bounds.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float value, float reference, juce::Colour accent)
{
    const float v = juce::jlimit (0.0f, 1.0f, value), ref = juce::jlimit (0.0f, 1.0f, reference);
    // The longer way from the reference to an end of the range, at least 0.5. Dividing by it makes
    // d run from 0 at the reference to 1 at the far end: reference 0.25 and value 0.625 give 0.375
    // / 0.75 = 0.5.
    const float reach = std::max (ref, 1.0f - ref);
    const float d = reach > 0.0f ? std::min (1.0f, std::abs (v - ref) / reach) : 0.0f;
    const float r = bounds.getWidth () / 2.0f;
    const auto c = bounds.getCentre ();
    const float pi = juce::MathConstants<float>::pi;

    const float glow = r + 2.5f + 2.5f * d;
    g.setColour (accent.withAlpha (0.03f + 0.09f * d));
    g.fillEllipse (c.x - glow, c.y - glow, 2.0f * glow, 2.0f * glow);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0E1220), 0.0f, c.y - r, juce::Colour (0xFF060A12), 0.0f,
                                             c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xFF334155));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.0f);

    // The stroke is 4 wide, so it covers the band from r - 6 to r - 2, inside the knob's outline.
    const float arcRadius = r - 4.0f;
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, 1.2f * pi, 2.8f * pi, true);
    g.setColour (juce::Colour (0xFF1E293B));
    g.strokePath (track, stroke);

    // JUCE measures these angles clockwise from the top. 1.2 pi is the lower left and 2.8 pi the
    // lower right, so 0.5 lands on 2 pi, straight up.
    const float refAngle = 1.2f * pi + 1.6f * pi * ref, angle = 1.2f * pi + 1.6f * pi * v;

    // Below 0.01 radians, about 0.002 of the value range, there is no arc worth drawing and the
    // thumb alone marks the place.
    if (std::abs (angle - refAngle) > 0.01f)
    {
        juce::Path arc;
        // The value may lie on either side of the reference, so the ends are sorted to sweep the
        // span between them.
        arc.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, std::min (refAngle, angle), std::max (refAngle, angle),
                           true);
        g.setGradientFill (juce::ColourGradient (darker (accent, 0.25f - 0.15f * d), 0.0f, c.y - r,
                                                 brighter (accent, 0.05f + 0.3f * d), 0.0f, c.y + r, false));
        g.strokePath (arc, stroke);
    }

    const auto thumb = c.getPointOnCircumference (arcRadius, angle);
    // The thumb grows with the distance from the reference, from radius 3.5 to 4.5. The halo and
    // the white core are sized from it, at 1.7 times and half.
    const float tc = 3.5f + d;
    g.setColour (accent.withAlpha (0.2f + 0.35f * d));
    g.fillEllipse (thumb.x - 1.7f * tc, thumb.y - 1.7f * tc, 3.4f * tc, 3.4f * tc);
    g.setColour (accent);
    g.fillEllipse (thumb.x - tc, thumb.y - tc, 2.0f * tc, 2.0f * tc);
    g.setColour (juce::Colours::white.withAlpha (0.45f + 0.35f * d));
    g.fillEllipse (thumb.x - tc / 2.0f, thumb.y - tc / 2.0f, tc, tc);
}

void drawButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool primary, bool hovered,
                 bool enabled, juce::Colour accent)
{
    // Disabled comes first, so hover and accent have no effect on it. Only the typeface still
    // tells a primary button from a secondary one.
    if (! enabled)
    {
        g.setColour (juce::Colour (0xFF252530));
        g.fillRoundedRectangle (r, 4.0f);
        g.setFont (primary ? bold (12.5f) : regular (12.5f));
        g.setColour (juce::Colour (0xFF3A4152));
        g.drawText (text, r, juce::Justification::centred, false);
        return;
    }

    if (primary)
    {
        // Hovering lightens both ends of the gradient: the top goes to the plain accent and the
        // bottom is darkened by 0.3 instead of 0.4.
        g.setGradientFill (juce::ColourGradient (hovered ? accent : darker (accent, 0.1f), 0.0f, r.getY (),
                                                 darker (accent, hovered ? 0.3f : 0.4f), 0.0f, r.getBottom (), false));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (juce::Colour (0x2EFFFFFF));
        g.fillRect (juce::Rectangle<float> (r.getX () + 2.5f, r.getY (), r.getWidth () - 5.0f, 1.2f));
        g.setColour (darker (accent, 0.5f));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
        g.setFont (bold (12.5f));
        drawLabel (g, text, r, juce::Colours::white);
        return;
    }

    // The secondary look doesn't use the accent; hovering lightens the fill and turns the label
    // white.
    juce::Path shape;
    shape.addRoundedRectangle (r, 4.0f);
    fillDark (g, r, shape, hovered);
    g.setColour (juce::Colour (0x15FFFFFF));
    g.fillRect (juce::Rectangle<float> (r.getX () + 2.5f, r.getY (), r.getWidth () - 5.0f, 1.0f));
    g.setColour (juce::Colour (0xFF475569));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
    g.setFont (regular (12.5f));
    g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFF94A3B8));
    g.drawText (text, r, juce::Justification::centred, false);
}

// JUCE rectangles include their left and top edges but not the right and bottom ones, so a point
// on a shared edge belongs to the right-hand segment: with 50-wide pills from x 14, x 64 gives
// index 1. If rectangles overlap, the first one wins.
int indexAt (const std::vector<juce::Rectangle<float>>& rects, juce::Point<float> at)
{
    for (size_t i = 0; i < rects.size (); ++i)
        if (rects[i].contains (at))
            return (int) i;

    return -1;
}

} // namespace quirkstave::panelpaint
