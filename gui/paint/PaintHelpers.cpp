/*
 * Draws buttons, star markers, dashed lines and the hold ring with JUCE fills and strokes, and
 * prepares paths for dashing. The drawing functions keep no state, but leave the colour they set
 * last on the graphics context. For dashing, a point list becomes a path, its flattened length is
 * measured, and a long one is cut to the clip segment by segment, with a flag carrying whether the
 * cut line is still connected.
 */
#include "gui/paint/PaintHelpers.h"

#include "appearance/Theme.h"
#include "gui/paint/RollView.h"

#include <cmath>

namespace quirkstave
{

// Shrinks each channel's distance to 255 by f and keeps alpha: 100 at 0.952381 gives 107, and 255
// stays. f must lie from 0 to 1, or a channel can leave the range of a byte.
juce::Colour lightened (juce::Colour c, float f) noexcept
{
    auto channel = [f] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * f); };
    return juce::Colour (channel (c.getRed ()), channel (c.getGreen ()), channel (c.getBlue ()), c.getAlpha ());
}

void fillButtonGradient (juce::Graphics& g, const juce::Path& shape, juce::Colour c)
{
    const auto b = shape.getBounds ();
    g.setGradientFill (juce::ColourGradient (lightened (c, 0.952381f), b.getX (), b.getY (),
                                             scaledChannels (c, 0.7692308f), b.getX (), b.getBottom (), false));
    g.fillPath (shape);
    {
        // The clip to the shape serves the inner highlights alone; the edge stroke below needs it
        // restored, since half its width lies outside the shape.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        g.setColour (juce::Colour (0x12ffffff));
        g.drawRect (juce::Rectangle<float> (b.getX () + 1.0f, b.getY () + 1.0f, juce::jmax (b.getWidth () - 2.0f, 0.0f),
                                            juce::jmax (b.getHeight () - 2.0f, 0.0f)),
                    1.0f);
        g.setColour (juce::Colour (0x29ffffff));
        g.fillRect (juce::Rectangle<float> (b.getX () + 1.0f, b.getY () + 1.0f, b.getWidth () - 2.0f, 1.0f));
    }
    if (shape.isEmpty () || g.getClipBounds ().isEmpty ())
        return;
    g.setColour (scaledChannels (c, 0.64516133f));
    g.strokePath (shape, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawLineSolidOrDashed (juce::Graphics& g, juce::Line<float> line, juce::Colour colour, float thickness,
                            bool dashed, float unit)
{
    g.setColour (colour);
    if (! dashed)
    {
        g.drawLine (line, thickness);
        return;
    }
    const float dashes[] = {4.0f * unit, 3.0f * unit};
    g.drawDashedLine (line, dashes, 2, thickness);
}

static juce::Path starPath (juce::Point<float> centre, int points, float outer, float inner, float startAngle)
{
    juce::Path p;
    // addStar takes the inner radius first, the reverse of this function's order.
    p.addStar (centre, points, inner, outer, startAngle);
    return p;
}

void drawStarMarker (juce::Graphics& g, juce::Point<float> centre, float r, juce::Colour colour, float outlineAlpha,
                     float outlineWidth)
{
    const auto star = starPath (centre, 4, r, 0.62f * r, 0.0f);
    g.setColour (colour);
    g.fillPath (star);
    if (outlineAlpha > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (outlineAlpha));
        g.strokePath (star, juce::PathStrokeType (outlineWidth));
    }
}

void drawCornerButtonBase (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto& theme = Theme::get ();
    const auto button = theme.buttonColour (juce::Colour (0xFF0A0E18), false);
    const auto border = theme.buttonBorderColour (juce::Colour (0xFF050810));
    g.setGradientFill (juce::ColourGradient::vertical (border, r.getY (), button, r.getBottom ()));
    g.fillRoundedRectangle (r, 2.5f);
    const bool brightButton = button.getPerceivedBrightness () > 0.5f;
    g.setColour (juce::Colour (brightButton ? 0x10000000u : 0x15FFFFFFu));
    // Inset by the corner radius at both ends, so the highlight stays on the straight part of the
    // top edge.
    g.fillRect (r.getX () + 2.5f, r.getY (), r.getWidth () - 5.0f, 1.0f);
    g.setColour (theme.buttonHoverColour (juce::Colour (0xFF475569)));
    g.drawRoundedRectangle (r, 2.5f, 0.8f);
}

void drawHoldProgressRing (juce::Graphics& g, const HoldRing& hold, juce::Point<float> centre, float baseRadius,
                           float s)
{
    const auto elapsed = juce::Time::getMillisecondCounter () - hold.startMs;
    if (! hold.armed && elapsed < 120)
        return;
    // After the first 120 ms the ring closes over 280 ms: 260 ms gives half a turn, 400 ms a full
    // one. Arming fills it at once.
    const float p = hold.armed ? 1.0f : juce::jlimit (0.0f, 1.0f, (float) (elapsed - 120) / 280.0f);
    const float radius = 6.0f * s + baseRadius;
    juce::Path ring;
    ring.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, p * juce::MathConstants<float>::twoPi, true);
    g.setColour (juce::Colour (0xFFF97316u).withAlpha (hold.armed ? 0.95f : 0.75f));
    g.strokePath (ring, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

namespace
{
constexpr double longestDashedWhole = 16384.0;

// The part of a to b inside clip (Liang-Barsky) added to out; a cut end starts a new stretch.
void addClippedSegment (juce::Path& out, juce::Point<float> a, juce::Point<float> b, juce::Rectangle<float> clip,
                        bool& open)
{
    // Each clip edge narrows the kept span s0 to s1 of the segment. From (-10, 5) to (30, 5) in a
    // clip of 0 to 20 by 0 to 10, s0 becomes 0.25 and s1 0.75, leaving (0, 5) to (20, 5).
    const auto d = b - a;
    float s0 = 0.0f, s1 = 1.0f;
    const float p[] = {-d.x, d.x, -d.y, d.y};
    const float q[] = {a.x - clip.getX (), clip.getRight () - a.x, a.y - clip.getY (), clip.getBottom () - a.y};
    for (int k = 0; k < 4; ++k)
    {
        // Parallel to this edge there is no crossing to divide for: the segment is either wholly
        // outside it or not limited by it.
        if (p[k] == 0.0f)
        {
            if (q[k] < 0.0f)
            {
                open = false;
                return;
            }
        }
        else if (p[k] < 0.0f)
            s0 = juce::jmax (s0, q[k] / p[k]);
        else
            s1 = juce::jmin (s1, q[k] / p[k]);
    }
    if (s0 > s1)
    {
        open = false;
        return;
    }
    if (! open || s0 > 0.0f)
        out.startNewSubPath (a + d * s0);
    out.lineTo (a + d * s1);
    // Stays true only if the end b was kept, so that the next segment continues the line.
    open = s1 >= 1.0f;
}
} // namespace

juce::Path polylineForDashing (const juce::Point<float>* points, size_t count, juce::Rectangle<float> clip)
{
    juce::Path path;
    if (count < 2)
        return path;
    path.startNewSubPath (points[0]);
    for (size_t i = 1; i < count; ++i)
        path.lineTo (points[i]);
    return pathForDashing (path, clip);
}

juce::Path pathForDashing (const juce::Path& path, juce::Rectangle<float> clip)
{
    double length = 0.0;
    for (juce::PathFlatteningIterator it (path); it.next ();)
        length += (double) juce::Point<float> (it.x1, it.y1).getDistanceFrom ({it.x2, it.y2});
    // Short paths go back untouched, curves and parts outside the clip included; longer ones come
    // back as straight segments within the clip.
    if (length <= longestDashedWhole)
        return path;
    juce::Path out;
    bool open = false;
    for (juce::PathFlatteningIterator it (path); it.next ();)
    {
        addClippedSegment (out, {it.x1, it.y1}, {it.x2, it.y2}, clip, open);
        // Without this the next subpath's first segment could be joined to this one's end.
        if (it.isLastInSubpath ())
            open = false;
    }
    return out;
}

} // namespace quirkstave
