/*
 * Draws the editing overlays of the roll: a cut line, the camera path, the marquee, and the boxes
 * around selected notes and points. Each paint first tests the gesture state, the tool or the
 * selection and returns if nothing is to show, then calls settleBackground just before its first
 * drawing, so a pass that shows nothing never gets that far. Beats, pitches and rows become pixels
 * through the shared geometry. The two box passes cut their box to the visible note area and share
 * the dash and handle helpers. One of them also records the rectangles of its hint in painted, the
 * only state written here.
 */
#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollPainter.h"

#include <cmath>

namespace quirkstave
{

// A path value counts rows from the middle of the note area, positive downwards: with the centre
// at y 300 and rows of 20 px, 1.5 lands at 330. It must stay the exact inverse of
// cameraPathValueAtY.
float cameraPathY (const RollGeometry& geo, double value) noexcept
{
    const auto area = geo.noteArea ();
    return area.getCentreY () + (float) value * geo.pixelsPerRow ();
}

// Undoes cameraPathY: with the centre at 300 and 20 px rows, y 330 gives 1.5. A row height of zero
// gives 0 instead of a division by zero.
double cameraPathValueAtY (const RollGeometry& geo, float y) noexcept
{
    const float rowHeight = geo.pixelsPerRow ();
    return rowHeight > 0.0f ? (double) ((y - geo.noteArea ().getCentreY ()) / rowHeight) : 0.0;
}

namespace
{
// Dashes of 5 px with 5 px gaps, 1 px strips, phase from the box's own edges, each edge only
// where it lies inside the visible area.
void drawDashedBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Rectangle<float> clipped,
                    juce::Rectangle<float> visible, juce::Colour colour)
{
    g.setColour (colour);
    const float left = box.getX (), right = box.getRight (), top = box.getY (), bottom = box.getBottom ();
    auto horizontal = [&] (float y)
    {
        // Starts at the last dash at or before the visible part, counted from the box's own edge,
        // so the dashes stay fixed to the box while it scrolls. With left 3 and the visible part
        // from 47, floor (4.4) gives 4 and the start is 43.
        const float start = left + 10.0f * std::floor ((clipped.getX () - left) / 10.0f);
        for (float x = start; x < clipped.getRight (); x += 10.0f)
        {
            // Cuts the dash to the visible part: a dash at 43..48 seen from 47 keeps 47..48. If
            // the visible part begins in a gap, b is not above a and nothing is filled.
            const float a = juce::jmax (x, clipped.getX ()), b = juce::jmin (x + 5.0f, clipped.getRight ());
            if (b > a)
                g.fillRect (juce::Rectangle<float> (a, std::floor (y), b - a, 1.0f));
        }
    };
    auto vertical = [&] (float x)
    {
        const float start = top + 10.0f * std::floor ((clipped.getY () - top) / 10.0f);
        for (float y = start; y < clipped.getBottom (); y += 10.0f)
        {
            const float a = juce::jmax (y, clipped.getY ()), b = juce::jmin (y + 5.0f, clipped.getBottom ());
            if (b > a)
                g.fillRect (juce::Rectangle<float> (std::floor (x), a, 1.0f, b - a));
        }
    };
    // One comparison per edge is enough because callers pass a box that overlaps the visible area,
    // so its top cannot lie below that area, nor its left beyond the right side. An edge outside
    // is left out, not drawn along the border.
    if (top >= visible.getY ())
        horizontal (top);
    if (bottom <= visible.getBottom ())
        horizontal (bottom);
    if (left >= visible.getX ())
        vertical (left);
    if (right <= visible.getRight ())
        vertical (right);
}

// The eight handles: corners and edge midpoints, each only near or inside the visible area.
void drawBoxHandles (juce::Graphics& g, juce::Rectangle<float> box, juce::Rectangle<float> visible, float size,
                     float slack)
{
    const float l = box.getX (), r = box.getRight (), t = box.getY (), b = box.getBottom ();
    const float cx = box.getCentreX (), cy = box.getCentreY ();
    const juce::Point<float> places[] = {{l, t}, {cx, t}, {r, t}, {r, cy}, {r, b}, {cx, b}, {l, b}, {l, cy}};
    // Callers pass half the handle size as slack, so a handle is dropped only once its whole
    // square is outside.
    const auto allowed = visible.expanded (slack);
    for (const auto p : places)
    {
        if (p.x < allowed.getX () || p.x > allowed.getRight () || p.y < allowed.getY () || p.y > allowed.getBottom ())
            continue;
        const juce::Rectangle<float> square (p.x - size / 2.0f, p.y - size / 2.0f, size, size);
        g.setColour (juce::Colours::white);
        g.fillRect (square);
        g.setColour (juce::Colour (0xfffbbf24));
        g.drawRect (square, 1.0f);
    }
}
} // namespace

void RazorLinePass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& m = view.gestures;
    if (! m.razorActive || m.razorStart.getDistanceFrom (m.razorEnd) < 3.0f)
        return;
    settleBackground ();
    juce::Path line, dashed;
    line.startNewSubPath (m.razorStart);
    line.lineTo (m.razorEnd);
    const float dashes[] = {6.0f, 4.0f};
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    stroke.createDashedStroke (dashed, line, dashes, 2, {}, 1.0f);
    g.setColour (juce::Colour (0x73ff3333));
    g.strokePath (dashed, stroke);
}

void CameraPathPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& m = view.gestures;
    const auto& path = m.cameraPath;
    if (path.empty () || isPlaying.load ())
        return;
    settleBackground ();
    const auto& geo = geometry;
    const bool editing = currentTool == 1 || currentTool == 7;
    const float e = editing ? 0.9f : 0.35f;
    const float ppb = geo.pixelsPerBeat (), rowHeight = geo.pixelsPerRow ();
    // Keyframe times are in beats, and values go through cameraPathY, not through pitches.
    auto at = [&] (const AutomationPoint& p) { return juce::Point<float> (geo.beatToX (p.t), cameraPathY (geo, p.v)); };
    // The handles' rows count the way the keyframes' values do.
    auto handle = [&] (const AutomationPoint& p, double hx, double hy)
    { return at (p) + juce::Point<float> ((float) hx * ppb, (float) hy * rowHeight); };
    const juce::Colour violet (0xffb36bff);

    if (path.size () >= 2)
    {
        juce::Path curve;
        curve.startNewSubPath (at (path[0]));
        for (size_t i = 1; i < path.size (); ++i)
        {
            const auto &a = path[i - 1], &b = path[i];
            // A segment is bent by the hi pair of its first keyframe and the ho pair of its
            // second. Only when both keyframes have all their handles at exactly zero is a plain
            // line used; a cubic whose two handles are zero still comes out straight.
            if (a.hix == 0.0 && a.hiy == 0.0 && a.hox == 0.0 && a.hoy == 0.0 && b.hix == 0.0 && b.hiy == 0.0
                && b.hox == 0.0 && b.hoy == 0.0)
                curve.lineTo (at (b));
            else
                curve.cubicTo (handle (a, a.hix, a.hiy), handle (b, b.hox, b.hoy), at (b));
        }
        // The wide faint stroke goes first, so the narrow one lies on top of it as a core with a
        // glow.
        g.setColour (violet.withAlpha (0.3f * e));
        g.strokePath (curve, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        g.setColour (violet.withAlpha (e));
        g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    for (size_t i = 0; i < path.size (); ++i)
    {
        const auto& p = path[i];
        const auto c = at (p);
        // Compared as int, so a negative index matches no keyframe.
        const bool selected = (int) i == m.cameraHoverIndex || (int) i == m.cameraDragIndex;
        const float r = selected ? 7.0f : 5.5f;
        if (editing && (p.hix != 0.0 || p.hiy != 0.0 || p.hox != 0.0 || p.hoy != 0.0))
            for (const auto& h : {std::pair<double, double> (p.hix, p.hiy), std::pair<double, double> (p.hox, p.hoy)})
                if (h.first != 0.0 || h.second != 0.0)
                {
                    const auto end = handle (p, h.first, h.second);
                    drawLineSolidOrDashed (g, c, end, juce::Colour (0x80fbbf24), 1.0f, p.broken, 1.0f);
                    drawStarMarker (g, end, 4.55f, juce::Colour (0xe6fbbf24), 0.6f, 1.0f);
                }
        if (selected)
        {
            // The halo reaches 3 px past the disc, radius 10 around 7, and must be filled before
            // it.
            g.setColour (juce::Colour (0x66b36bff));
            g.fillEllipse (c.x - r - 3.0f, c.y - r - 3.0f, 2.0f * (r + 3.0f), 2.0f * (r + 3.0f));
            g.setColour (juce::Colour (0xfffbbf24));
        }
        else
            g.setColour (violet.withAlpha (e));
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colours::white.withAlpha (0.8f * e));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.5f);
        if (selected || currentTool == 7)
        {
            g.setColour (juce::Colours::white.withAlpha (0.7f * e));
            g.setFont (fonts.get (RollFonts::app, 9.0f));
            g.drawText (juce::String (p.t, 1) + "b",
                        juce::Rectangle<float> ((float) (int) (c.x - 18.0f), (float) (int) (c.y - 18.0f), 36.0f, 12.0f),
                        juce::Justification::centred, true);
        }
    }
}

void HighlightRectPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& m = view.gestures;
    if (! m.marqueeActive)
        return;
    settleBackground ();
    // Built from two corner points, which may come in any order, so dragging up or left works too.
    const auto box = juce::Rectangle<float> (m.marqueeStart, m.marqueeEnd);
    const juce::Colour fill (m.marqueeSelectsPoints ? 0x21fbbf24u : 0x2052a0ffu);
    g.setColour (fill);
    g.fillRect (box);
    g.setColour (fill.withAlpha ((juce::uint8) (m.marqueeSelectsPoints ? 0xab : 0xaa)));
    g.drawRect (box, 1.5f);
}

void SelectionBoxPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Emptied before any return, so a frame without the hint leaves no rectangle from an earlier
    // one.
    painted.warpHintRect = painted.warpHintCloseRect = {};
    const auto& m = view.gestures;
    if (m.freeTransformActive || selectedNoteIds.empty () || m.marqueeActive)
        return;
    if (! (currentTool == 2 || currentTool == 5 || (currentTool == 0 && m.pencilBoxSelected)))
        return;
    const auto& geo = geometry;
    const auto bounds = selectionBounds (notes, selectedNoteIds);
    const float rowHeight = geo.pixelsPerRow ();
    const float left = geo.beatToX (bounds.minStart), right = geo.beatToX (bounds.maxEnd);
    // Insets the box within the outer rows: with 20 px rows and a single pitch at y 100, it runs
    // from 103 to 117.
    const float top = geo.pitchToY (bounds.maxPitch) + 0.15f * rowHeight;
    const float bottom = geo.pitchToY (bounds.minPitch) + 0.85f * rowHeight;
    const auto box = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
    const auto visible = visibleNoteArea ();
    const auto clipped = box.getIntersection (visible);
    if (clipped.getWidth () <= 0.0f || clipped.getHeight () <= 0.0f)
        return;
    settleBackground ();
    drawDashedBox (g, box, clipped, visible, juce::Colour (0xcc52a0ff));
    drawBoxHandles (g, box, visible, 8.0f, 4.0f);

    if (settings.warpHintDismissed)
        return;
#if JUCE_MAC
    const juce::String text ("Cmd+T to Warp");
#else
    const juce::String text ("Ctrl+T to Warp");
#endif
    const auto font = fonts.get (RollFonts::ui, 11.5f);
    const float w = font.getStringWidthFloat (text), P = w + 18.0f + 24.0f;
    const float keys = (float) geo.keysWidth, header = (float) geo.headerHeight, areaBottom = visible.getBottom ();
    // Keeps the pill right of the keys and inside the right border. With keys 60, width 800 and P
    // 132, a left of 20 gives 64 and 700 gives 664. In a very narrow view the keys win and the
    // pill may run past the right border.
    const float x =
        juce::jmin (juce::jmax (left, keys + 4.0f), juce::jmax ((float) getWidth () - P - 4.0f, keys + 4.0f));
    // Prefers the place above the box: 40 px up leaves a 16 px gap under the 24 px pill. If that
    // would touch the header, it goes 16 px below the box, but no lower than the area's bottom
    // allows.
    float y = top - 40.0f - (m.repeatSpanVisible ? 14.0f : 0.0f);
    if (y < header + 2.0f)
        y = juce::jmin (bottom + 16.0f, areaBottom - 26.0f);
    if (y < header || y + 24.0f > areaBottom)
        return;
    // Set only once the place is certain, and used for the drawing below, so the stored rectangles
    // match what is seen. The close part is the right 24 px of the pill.
    painted.warpHintRect = {x, y, P, 24.0f};
    painted.warpHintCloseRect = {x + P - 24.0f, y, 24.0f, 24.0f};
    const auto pill = painted.warpHintRect;
    g.setColour (juce::Colour (0xea0f1523));
    g.fillRoundedRectangle (pill, 5.0f);
    g.setColour (Theme::get ().accent ().withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (pill, 5.0f, 0.8f);
    g.setColour (juce::Colour (0xffdbe4f0));
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> ((float) (int) (x + 9.0f), (float) (int) y, (float) (int) w + 2.0f, 24.0f),
                juce::Justification::centredLeft, true);
    const auto close = painted.warpHintCloseRect;
    g.setColour (juce::Colour (0x33ffffff));
    g.fillRect (juce::Rectangle<float> (close.getX (), close.getY () + 5.0f, 1.0f, close.getHeight () - 10.0f));
    g.setColour (juce::Colour (0xffc3cfdd));
    const auto c = close.getCentre ();
    g.drawLine (c.x - 4.0f, c.y - 4.0f, c.x + 4.0f, c.y + 4.0f, 1.7f);
    g.drawLine (c.x - 4.0f, c.y + 4.0f, c.x + 4.0f, c.y - 4.0f, 1.7f);
}

void PointSelectionBoxPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& m = view.gestures;
    if (m.freeTransformActive || ! (currentTool == 0 || currentTool == 1))
        return;
    const size_t n = selectedPoints.size ();
    // Three points are enough by themselves. Two need a group selection, or tool 1 with no segment
    // selected.
    const bool shown =
        n >= 3 || (n == 2 && (m.pointGroupSelected || (currentTool == 1 && view.selectedSegments.empty ())));
    if (! shown || (m.pencilBoxSelected && ! selectedNoteIds.empty ()))
        return;

    // These mean nothing until any is set; the first usable point then seeds all four, so the
    // zeros never stretch the box.
    double minBeat = 0.0, maxBeat = 0.0, minPitch = 0.0, maxPitch = 0.0;
    bool any = false;
    for (const auto& [noteId, index] : selectedPoints)
        for (const auto& note : notes)
            if (note.id == noteId)
            {
                // An index outside the note's points is skipped, as is a note id that is not
                // found.
                if (index >= 0 && index < (int) note.PP.size ())
                {
                    const auto& p = note.PP[(size_t) index];
                    // A point's t is a fraction of the note's length: start 4, length 2 and t 0.25
                    // give beat 4.5. Its p is added to the note's pitch.
                    const double beat = note.start + p.t * note.len, pitch = note.exactPitch () + p.p;
                    // Leaves only the search through the notes; the next selected point is still
                    // looked at. One NaN or infinity would otherwise spoil the bounds.
                    if (! std::isfinite (beat) || ! std::isfinite (pitch))
                        break;
                    minBeat = any ? juce::jmin (minBeat, beat) : beat;
                    maxBeat = any ? juce::jmax (maxBeat, beat) : beat;
                    minPitch = any ? juce::jmin (minPitch, pitch) : pitch;
                    maxPitch = any ? juce::jmax (maxPitch, pitch) : pitch;
                    any = true;
                }
                break;
            }
    if (! any)
        return;

    const auto& geo = geometry;
    const float rowHeight = geo.pixelsPerRow (), D = m.pointSize * 0.5f + 4.0f;
    // The higher pitch has the smaller y, so maxPitch gives the top. Half a row moves each pitch
    // to the middle of its row, and D keeps the edge clear of the point's own mark.
    auto box = juce::Rectangle<float>::leftTopRightBottom (
        geo.beatToX (minBeat) - D, geo.pitchToY (maxPitch) + rowHeight / 2.0f - D, geo.beatToX (maxBeat) + D,
        geo.pitchToY (minPitch) + rowHeight / 2.0f + D);
    // Points at one beat leave only the margins: pointSize 2 makes D 5 and the width 10, which
    // grows to 12 about the same centre.
    if (box.getWidth () < 12.0f)
        box = box.withSizeKeepingCentre (12.0f, box.getHeight ());
    if (box.getHeight () < 12.0f)
        box = box.withSizeKeepingCentre (box.getWidth (), 12.0f);
    const auto visible = visibleNoteArea ();
    const auto clipped = box.getIntersection (visible);
    if (clipped.getWidth () <= 0.0f || clipped.getHeight () <= 0.0f)
        return;
    settleBackground ();
    drawDashedBox (g, box, clipped, visible, juce::Colour (0xccfbbf24));
    g.setColour (juce::Colour (0x0ffbbf24));
    // Tints just the visible part, while the handles and centre still follow the whole box.
    g.fillRect (clipped);
    drawBoxHandles (g, box, visible, 7.0f, 3.5f);

    const auto c = box.getCentre ();
    // Tests the centre of the whole box, so the cross vanishes when that point scrolls out, even
    // if part of the box still shows.
    if (visible.contains (c))
    {
        g.setColour (juce::Colour (0x40fbbf24));
        g.fillEllipse (c.x - 7.0f, c.y - 7.0f, 14.0f, 14.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.drawLine (c.x - 5.0f, c.y, c.x + 5.0f, c.y, 1.5f);
        g.drawLine (c.x, c.y - 5.0f, c.x, c.y + 5.0f, 1.5f);
        g.setColour (juce::Colour (0xfffbbf24));
        g.fillEllipse (c.x - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
    }
}

} // namespace quirkstave
