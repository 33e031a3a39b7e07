/*
 * Draws and edits a curve that maps an input level in 0..1 to an output level, as line segments
 * that can each be bent. Mouse handlers change the point list, then publish writes it to any bound
 * storage and hands a sampled table to the listener. Drawing, hit tests and table all rest on the
 * same bend formula, and one pair of coordinate mappings serves both painting and the mouse.
 * evaluate walks the points from left to right, so edits must keep their x ascending. Painting
 * also records the gate label boxes that the next mouse press tests. A timer drives the input
 * meter and its falling peak.
 */
#include "gui/voice/CurvePad.h"

#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"

namespace quirkstave
{

CurvePad::CurvePad ()
{
    // Five points on the diagonal with no bend make the starting curve the identity, so output
    // equals input until something is edited.
    for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        points.push_back ({v, v, 0.0f});
    startTimer (50);
}

// Bends progress t along a segment while keeping 0 at 0 and 1 at 1, so neighbouring segments still
// meet at their points. The exponent runs from 1 to 4 as the size of bend goes from 0 to 1.
// Positive bend sags and negative bend is its mirror: at t = 0.5, bend 1 gives 0.5^4 = 0.0625 and
// bend -1 gives 0.9375.
float CurvePad::bendShape (float t, float bend) noexcept
{
    if (std::abs (bend) < 0.001f)
        return t;
    const float p = 3.0f * std::abs (bend) + 1.0f;
    return bend > 0.0f ? std::pow (t, p) : 1.0f - std::pow (1.0f - t, p);
}

// Finds the segment holding x and blends its two y values through the bend of its left point. The
// bend stored in the last point is therefore never read. An x outside the span of the points
// yields the y of the nearer end point, because t is clamped.
float CurvePad::evaluate (float x) const noexcept
{
    if (points.size () < 2)
        return x;
    x = juce::jlimit (0.0f, 1.0f, x);
    size_t i = 0;
    // Stopping at size - 2 leaves i + 1 a valid index even when x lies beyond the last point.
    while (i + 2 < points.size () && x > points[i + 1].x)
        ++i;
    const auto& a = points[i];
    const auto& b = points[i + 1];
    // The minimum width avoids a division by zero when two points share the same x.
    const float t = juce::jlimit (0.0f, 1.0f, (x - a.x) / std::max (b.x - a.x, 0.0001f));
    return a.y + bendShape (t, a.bend) * (b.y - a.y);
}

float CurvePad::inverse (float level) const noexcept
{
    float a = evaluate (0.0f);
    if (level <= a)
        return 0.0f;
    for (int k = 1; k <= 128; ++k)
    {
        const float b = evaluate ((float) k / 128.0f);
        if (level <= b)
        {
            const float f = b - a > 0.000001f ? (level - a) / (b - a) : 0.0f;
            return ((float) (k - 1) + f) / 128.0f;
        }
        a = b;
    }
    return 1.0f;
}

// Must follow every change to points, or the bound storage and the listener keep the old curve.
// The listener receives 33 outputs for inputs k / 32, both ends included. The table lives on this
// function's stack, so a listener that needs it later has to copy it.
void CurvePad::publish ()
{
    if (boundPoints != nullptr)
        *boundPoints = points;
    if (onCurveChanged)
    {
        std::array<float, 33> v{};
        for (int k = 0; k <= 32; ++k)
            v[(size_t) k] = points.size () < 2 ? (float) k / 32.0f : evaluate ((float) k / 32.0f);
        onCurveChanged (v.data (), 33);
    }
}

// Replaces the whole curve and straightens every segment. The xs must already ascend, since
// nothing here sorts them.
void CurvePad::setPoints (const std::array<float, 5>& xs, const std::array<float, 5>& ys)
{
    points.clear ();
    for (size_t i = 0; i < 5; ++i)
        points.push_back ({xs[i], ys[i], 0.0f});
    publish ();
    repaint ();
}

// Keeps a raw pointer that publish writes through, so the storage must outlive this binding or be
// released by binding nullptr. Empty storage is seeded from the current points, with no callback
// as the curve stays as it was; filled storage replaces the points and is published.
void CurvePad::bindStorage (std::vector<CurvePoint>* storage)
{
    boundPoints = storage;
    if (storage == nullptr)
        return;
    if (storage->empty ())
    {
        *storage = points;
        return;
    }
    points = *storage;
    publish ();
    repaint ();
}

// The plot is what remains after the 9 pixel meter strip at the bottom and, with axes on, 12
// pixels at the left and 11 more at the bottom for the captions. A 200 by 120 pad with axes gives
// a plot of 188 by 100 starting at x = 12. The min calls keep the height from going negative on a
// tiny pad.
juce::Rectangle<float> CurvePad::plotArea () const noexcept
{
    const float w = (float) getWidth (), h = (float) getHeight ();
    const float x0 = showAxes ? std::min (w, 12.0f) : 0.0f;
    const float strip = std::min (h, 9.0f);
    const float H = h - strip - (showAxes ? std::min (h - strip, 11.0f) : 0.0f);
    return {x0, 0.0f, w - x0, H};
}

// Maps curve values to pixels with y pointing up. The 6 pixel margin leaves room for the point
// discs, 4 pixels in radius, at the extremes. In a 188 by 100 plot starting at x = 12, (0, 0)
// lands on (18, 94) and (1, 1) on (194, 6).
juce::Point<float> CurvePad::pixelOf (float x, float y) const noexcept
{
    const auto a = plotArea ();
    return {a.getX () + 6.0f + x * (a.getWidth () - 12.0f),
            a.getY () + a.getHeight () - 6.0f - y * (a.getHeight () - 12.0f)};
}

// Reverses pixelOf and clamps, so a drag that leaves the plot holds at its edge.
juce::Point<float> CurvePad::curveOf (juce::Point<float> p) const noexcept
{
    const auto a = plotArea ();
    return {juce::jlimit (0.0f, 1.0f, (p.x - a.getX () - 6.0f) / (a.getWidth () - 12.0f)),
            juce::jlimit (0.0f, 1.0f, (a.getY () + a.getHeight () - 6.0f - p.y) / (a.getHeight () - 12.0f))};
}

// The handle sits on the curve itself, at the middle of segment i, and so moves as the bend
// changes. Point i + 1 must exist.
juce::Point<float> CurvePad::bendHandle (int i) const noexcept
{
    const auto& a = points[(size_t) i];
    const auto& b = points[(size_t) i + 1];
    return pixelOf ((a.x + b.x) / 2.0f, a.y + bendShape (0.5f, a.bend) * (b.y - a.y));
}

juce::Rectangle<float> CurvePad::snapBox () const noexcept
{
    const auto a = plotArea ();
    return {(float) getWidth () - 34.0f, a.getY () + a.getHeight () - 14.0f, 32.0f, 12.0f};
}

// Returns -1 when no point is closer than radius. The comparison is strict, so the lower index
// wins a tie.
int CurvePad::nearestPoint (juce::Point<float> p, float radius) const noexcept
{
    int best = -1;
    float bestDistance = radius;
    for (size_t i = 0; i < points.size (); ++i)
    {
        const float d = pixelOf (points[i].x, points[i].y).getDistanceFrom (p);
        if (d < bestDistance)
            best = (int) i, bestDistance = d;
    }
    return best;
}

int CurvePad::nearestHandle (juce::Point<float> p, float radius) const noexcept
{
    int best = -1;
    float bestDistance = radius;
    for (int i = 0; i + 1 < (int) points.size (); ++i)
    {
        const float d = bendHandle (i).getDistanceFrom (p);
        if (d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

// Moves the dragged point without publishing; the callers do that. The first and last points move
// only vertically, which keeps the curve's span fixed.
void CurvePad::moveDragged (juce::Point<float> p)
{
    if (draggedPoint < 0 || draggedPoint >= (int) points.size ())
        return;
    const auto c = curveOf (p);
    auto& point = points[(size_t) draggedPoint];
    point.y = c.y;
    if (draggedPoint > 0 && draggedPoint + 1 < (int) points.size ())
    {
        // Snapping rounds to eighths, so 0.3 becomes 0.25. The neighbour limits apply afterwards
        // and can push the point off the grid.
        float x = snapToGrid ? std::round (c.x * 8.0f) / 8.0f : c.x;
        const float lo = points[(size_t) draggedPoint - 1].x + 0.02f, hi = points[(size_t) draggedPoint + 1].x - 0.02f;
        // Neighbours less than 0.04 apart leave no room for the 0.02 gap on both sides, so x stays
        // put; jlimit also needs its limits in order.
        if (lo <= hi)
            point.x = juce::jlimit (lo, hi, x);
    }
}

// The order of the tests decides what a press grabs where targets overlap: snap box, right-button
// actions, gate labels, points, bend handles, gate lines, and last the nearest point at any
// distance.
void CurvePad::mouseDown (const juce::MouseEvent& e)
{
    draggedPoint = draggedBend = draggedMarker = -1;
    const auto p = e.position;
    if (snapBox ().contains (p))
    {
        snapToGrid = ! snapToGrid;
        repaint ();
        return;
    }
    if (e.mods.isRightButtonDown ())
    {
        const int i = nearestPoint (p, 9.0f);
        // Only inner points can be deleted. A right click on an end point goes on to the handle
        // test, which straightens a segment instead.
        if (i > 0 && i + 1 < (int) points.size ())
        {
            points.erase (points.begin () + i);
            publish ();
            repaint ();
            return;
        }
        const int s = nearestHandle (p, 12.0f);
        if (s >= 0)
        {
            points[(size_t) s].bend = 0.0f;
            publish ();
            repaint ();
        }
        return;
    }
    const bool gates = gateLevel && setGateLevel;
    if (gates)
        for (int m = 0; m < 2; ++m)
            if (markerHitBoxes[(size_t) m].contains (p))
            {
                draggedMarker = m;
                return;
            }
    draggedPoint = nearestPoint (p, 9.0f);
    if (draggedPoint < 0)
    {
        const int s = nearestHandle (p, 8.0f);
        if (s >= 0)
        {
            draggedBend = s;
            // The drag works from the bend and height at the press, so the handle doesn't jump
            // when grabbed.
            bendAtDragStart = points[(size_t) s].bend;
            yAtDragStart = p.y;
            return;
        }
        // The gate lines span the whole width, so they are tried only after points and handles,
        // which would otherwise be hard to grab near a line.
        if (gates)
            for (int m = 0; m < 2; ++m)
                if (std::abs (pixelOf (0.0f, juce::jlimit (0.0f, 1.0f, gateLevel (m))).y - p.y) < 5.0f)
                {
                    draggedMarker = m;
                    return;
                }
        // A press on empty space pulls the nearest point to the cursor; the index stays -1 only
        // when there are no points.
        draggedPoint = nearestPoint (p, std::numeric_limits<float>::max ());
        if (draggedPoint < 0)
            return;
    }
    moveDragged (p);
    publish ();
    repaint ();
}

void CurvePad::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (draggedMarker >= 0 && setGateLevel)
    {
        // Gate levels live behind the callbacks and not in points, so there is nothing to publish.
        setGateLevel (draggedMarker, curveOf (p).y);
        repaint ();
    }
    else if (draggedBend >= 0 && draggedBend + 1 < (int) points.size ())
    {
        auto& a = points[(size_t) draggedBend];
        // The sign makes the curve follow the mouse on both rising and falling segments. Seventy
        // pixels change the bend by 1: dragging 35 pixels down from a straight rising segment
        // gives 0.5, an exponent of 2.5.
        const float s = points[(size_t) draggedBend + 1].y >= a.y ? 1.0f : -1.0f;
        a.bend = juce::jlimit (-1.0f, 1.0f, (p.y - yAtDragStart) * s / 70.0f + bendAtDragStart);
        publish ();
        repaint ();
    }
    else if (draggedPoint >= 0 && draggedPoint < (int) points.size ())
    {
        moveDragged (p);
        publish ();
        repaint ();
    }
}

void CurvePad::mouseUp (const juce::MouseEvent&)
{
    draggedPoint = draggedBend = draggedMarker = -1;
}

// On a point, returns it to the diagonal and straightens the segment to its right. Elsewhere it
// adds a point, up to a total of 12.
void CurvePad::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown ())
        return;
    const auto p = e.position;
    const int i = nearestPoint (p, 9.0f);
    if (i >= 0)
    {
        points[(size_t) i].y = points[(size_t) i].x;
        points[(size_t) i].bend = 0.0f;
    }
    else if (points.size () <= 11)
    {
        const auto c = curveOf (p);
        size_t at = points.size () - 1;
        // Inserting between the two points that enclose the new x keeps the list ascending: with
        // points at 0, 0.25 and 0.5, x = 0.3 goes in at index 2.
        for (size_t s = 0; s + 1 < points.size (); ++s)
            if (points[s].x < c.x && c.x < points[s + 1].x)
            {
                at = s + 1;
                break;
            }
        points.insert (points.begin () + (std::ptrdiff_t) at, {c.x, c.y, 0.0f});
        draggedPoint = (int) at;
    }
    else
        return;
    publish ();
    repaint ();
}

void CurvePad::timerCallback ()
{
    if (! isShowing () || ! inputLevel)
        return;
    // The peak jumps up at once and loses 6% per 50 ms tick, leaving about 29% after a second.
    peakLevel = std::max (peakLevel * 0.94f, juce::jlimit (0.0f, 1.0f, inputLevel ()));
    repaint ();
}

void CurvePad::paint (juce::Graphics& g)
{
    const auto a = plotArea ();
    VoiceStyle::drawInset (g, getLocalBounds ().toFloat (), juce::Colour ());
    g.setColour (juce::Colour (0x22334155));
    for (int k = 1; k <= 7; ++k)
        g.fillRect ((float) (int) (a.getX () + a.getWidth () * (float) k / 8.0f), a.getY (), 1.0f, a.getHeight ());
    for (int k = 1; k <= 3; ++k)
        g.fillRect (a.getX (), (float) (int) (a.getY () + a.getHeight () * (float) k / 4.0f), a.getWidth (), 1.0f);
    g.setColour (juce::Colour (0x3364748b));
    g.drawLine (a.getX () + 4.0f, a.getBottom () - 4.0f, a.getRight () - 4.0f, a.getY () + 4.0f, 1.0f);
    const float bottom = a.getBottom ();
    if (gateLevel)
    {
        const float l0 = juce::jlimit (0.0f, 1.0f, gateLevel (0)), l1 = juce::jlimit (0.0f, 1.0f, gateLevel (1));
        const float Y0 = pixelOf (0.0f, l0).y, Y1 = pixelOf (0.0f, l1).y;
        g.setColour (juce::Colours::black.withAlpha (0.34f));
        // Pixel y grows downwards, so the larger Y is the lower level. The area below it is
        // darkened most, the band between the two levels less.
        g.fillRect (a.getX (), std::max (Y0, Y1), a.getWidth (), std::max (0.0f, bottom - std::max (Y0, Y1)));
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.fillRect (a.getX (), std::min (Y0, Y1), a.getWidth (), std::abs (Y0 - Y1));
        const auto mouse = getMouseXYRelative ().toFloat ();
        for (int m = 0; m < 2; ++m)
        {
            const float Y = m == 0 ? Y0 : Y1;
            // The ON label normally sits above its line and the OFF label below; each flips when
            // the plot's edge is too close.
            const float LY = m == 0 ? (Y0 >= a.getY () + 13.0f || Y0 > bottom - 13.0f ? Y0 - 12.0f : Y0 + 2.0f)
                                    : (Y1 > bottom - 13.0f ? Y1 - 12.0f : Y1 + 2.0f);
            const float LX = Y < bottom - 26.0f ? a.getX () + 4.0f : a.getRight () - 46.0f;
            // Stored for mouseDown, so a press is tested against the labels as last painted.
            markerHitBoxes[(size_t) m] = {LX - 3.0f, LY - 4.0f, 48.0f, 19.0f};
            const bool active =
                draggedMarker == m || std::abs (mouse.y - Y) <= 6.0f || markerHitBoxes[(size_t) m].contains (mouse);
            const juce::Colour colour (m == 0 ? 0xff22c55e : 0xffeab308);
            g.setColour (colour.withAlpha (active ? 0.95f : 0.3f));
            const float thickness = active ? 2.0f : 1.0f;
            g.fillRect (a.getX () + 2.0f, Y - thickness / 2.0f, a.getWidth () - 4.0f, thickness);
            // Drops a dashed line at the input where the curve first reaches this gate level.
            const float ix = pixelOf (inverse (m == 0 ? l0 : l1), 0.0f).x;
            const float dashes[] = {3.0f, 3.0f};
            g.setColour (colour.withAlpha (active ? 0.55f : 0.18f));
            g.drawDashedLine ({ix, Y, ix, bottom}, dashes, 2, 1.0f);
            const float M = LY + 5.5f;
            juce::Path triangle;
            if (m == 0)
                triangle.addTriangle (LX, M + 2.5f, LX + 7.0f, M + 2.5f, LX + 3.5f, M - 3.5f);
            else
                triangle.addTriangle (LX, M - 2.5f, LX + 7.0f, M - 2.5f, LX + 3.5f, M + 3.5f);
            g.setColour (colour.withAlpha (active ? 0.95f : 0.55f));
            g.fillPath (triangle);
            g.setFont (appBoldFont (9.0f));
            g.drawText (m == 0 ? "ON" : "OFF", juce::Rectangle<float> (LX + 10.0f, LY, 32.0f, 11.0f),
                        juce::Justification::centredLeft, false);
        }
    }
    const float m = inputLevel ? juce::jlimit (0.0f, 1.0f, inputLevel ()) : 0.0f;
    if (inputLevel && m > 0.001f)
    {
        juce::Path fill;
        fill.startNewSubPath (pixelOf (0.0f, 0.0f));
        for (int k = 0; k <= 40; ++k)
        {
            const float x = (float) k * m / 40.0f;
            fill.lineTo (pixelOf (x, evaluate (x)));
        }
        fill.lineTo (pixelOf (m, 0.0f));
        fill.closeSubPath ();
        g.setColour (juce::Colour (0x3822c55e));
        g.fillPath (fill);
    }
    if (! points.empty ())
    {
        juce::Path curve;
        curve.startNewSubPath (pixelOf (points[0].x, points[0].y));
        // Sampling each segment separately puts a vertex on every point, so corners stay sharp
        // however close the points are.
        for (size_t i = 0; i + 1 < points.size (); ++i)
            for (int j = 1; j <= 16; ++j)
            {
                const float u = (float) j / 16.0f;
                curve.lineTo (pixelOf (points[i].x + u * (points[i + 1].x - points[i].x),
                                       points[i].y + bendShape (u, points[i].bend) * (points[i + 1].y - points[i].y)));
            }
        g.setColour (juce::Colour (0xff22c55e));
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }
    g.setFont (appBoldFont (9.0f));
    // While a value is held, its line and number replace the live output readout. Values show on a
    // 0..127 scale, so 0.25 reads 32.
    if (isHolding && heldValue && isHolding ())
    {
        const float v = juce::jlimit (0.0f, 1.0f, heldValue ());
        const float y = pixelOf (0.0f, v).y;
        const float dashes[] = {4.0f, 3.0f};
        g.setColour (juce::Colour (0xffeab308).withAlpha (0.8f));
        g.drawDashedLine ({a.getX (), y, a.getRight (), y}, dashes, 2, 1.4f);
        g.setColour (juce::Colour (0xffeab308));
        g.drawText ("HOLD " + juce::String (juce::roundToInt (v * 127.0f)),
                    juce::Rectangle<float> (a.getX () + 3.0f, y - 12.0f, 70.0f, 11.0f),
                    juce::Justification::centredLeft, false);
    }
    else if (m > 0.001f)
    {
        const float o = juce::jlimit (0.0f, 1.0f, evaluate (m));
        const auto P = pixelOf (m, o);
        const float dashes[] = {3.0f, 3.0f};
        g.setColour (juce::Colour (0x8ce2e8f0));
        g.drawDashedLine ({a.getX (), P.y, P.x, P.y}, dashes, 2, 1.0f);
        g.drawDashedLine ({P.x, P.y, P.x, bottom}, dashes, 2, 1.0f);
        g.setColour (juce::Colour (0xffe2e8f0));
        g.drawText (juce::String (juce::roundToInt (o * 127.0f)),
                    juce::Rectangle<float> (a.getX () + 3.0f, P.y - 12.0f, 56.0f, 11.0f),
                    juce::Justification::centredLeft, false);
    }
    g.setColour (juce::Colour (0xff64748b));
    for (int i = 0; i + 1 < (int) points.size (); ++i)
    {
        const auto c = bendHandle (i);
        juce::Path diamond;
        diamond.addQuadrilateral (c.x, c.y - 3.4f, c.x + 3.4f, c.y, c.x, c.y + 3.4f, c.x - 3.4f, c.y);
        g.fillPath (diamond);
    }
    for (const auto& point : points)
    {
        const auto c = pixelOf (point.x, point.y);
        g.setColour (juce::Colour (0xffe2e8f0));
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
        g.setColour (juce::Colour (0xff0f172a));
        g.drawEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f, 1.0f);
    }
    const auto box = snapBox ();
    g.setColour (juce::Colour (snapToGrid ? 0x5522c55e : 0xff252530));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (snapToGrid ? 0xffa7f3d0 : 0xff94a3b8));
    g.setFont (appBoldFont (8.0f));
    g.drawText (snapToGrid ? "SNAP" : "FREE", box, juce::Justification::centred, false);
    if (inputLevel)
    {
        const auto dot = pixelOf (m, evaluate (m));
        g.setColour (juce::Colour (0xffeab308));
        g.fillEllipse (dot.x - 3.0f, dot.y - 3.0f, 6.0f, 6.0f);
    }
    const float stripHeight = std::min ((float) getHeight (), 9.0f);
    // Matches the horizontal span pixelOf uses, so the end of the meter bar lines up with the
    // input dot on the curve.
    const float B = std::max (a.getWidth () - 12.0f, 0.0f);
    const juce::Rectangle<float> bar (a.getX () + 6.0f, bottom + 1.5f, B, std::max (stripHeight - 3.0f, 0.0f));
    g.setColour (juce::Colour (0xff060b14));
    g.fillRoundedRectangle (bar, 2.0f);
    if (inputLevel)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff16a34a), bar.getX (), 0.0f,
                                                 juce::Colour (0xffeab308), bar.getRight (), 0.0f, false));
        g.fillRoundedRectangle (bar.withWidth (std::max (B * m, 0.0f)), 2.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        g.fillRect (bar.getX () + B * peakLevel - 0.75f, bar.getY (), 1.5f, bar.getHeight ());
    }
    if (showAxes)
    {
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (appBoldFont (8.5f));
        g.drawText ("INPUT", juce::Rectangle<float> (a.getX (), (float) getHeight () - 11.0f, a.getWidth (), 11.0f),
                    juce::Justification::centred, false);
        // Restores the graphics state on leaving the block, so the rotation affects only this
        // caption. The text box is centred on the pivot and as wide as the plot is high, so turned
        // a quarter it runs along the left edge.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 6.0f, a.getCentreY ()));
        g.drawText (
            "OUTPUT",
            juce::Rectangle<float> (6.0f - a.getHeight () / 2.0f, a.getCentreY () - 6.0f, a.getHeight (), 12.0f),
            juce::Justification::centred, false);
    }
}

} // namespace quirkstave
