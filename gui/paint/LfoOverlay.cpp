/*
 * Draws the on-screen controls of the notes' pitch LFOs: the depth band, shape and flip buttons,
 * speed panel, depth and rate handles, depth points, value readouts, link icons and the brackets
 * that offer a new LFO. Each frame starts in paint, which empties the rectangles recorded in
 * painted and then hands the LFOs of the edited, active, focused and selected notes to
 * drawLfoControls one by one. Positions come from an LfoGeometry built out of the same view state,
 * and what gets drawn is written back to painted and lfoBandTops. Order matters within one LFO:
 * the band top is recorded first, then the speed panel is laid out, and the shape button and rate
 * handle are placed around that panel.
 */
#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollTheme.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"

#include <cmath>

namespace quirkstave
{

// Link icons come first because they lie outside the reveal clip and fade in by their own alpha.
// The brackets and LFO controls are drawn under the clip.
void LfoOverlayPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Emptied before any early return, so a control skipped in this frame leaves no rectangle
    // behind from the last one. lfoBandTops is not reset here: its tops carry over between frames.
    painted.lfoGenesisBrackets.clear ();
    painted.speedPanelRect = painted.lfoShapeButtonRect = painted.lfoFlipButtonRect = {};
    painted.speedLockButtonRects = painted.depthEndHandleRects = {};
    if (geometry.pixelsPerBeat () >= 8.0f)
        drawLinkIcons (g);
    // Undoes the reveal clip when the method returns, on the early return too.
    juce::Graphics::ScopedSaveState state (g);
    clipToRevealedBeats (g);
    // Stands before the early return below because brackets follow the selected segments as well,
    // which that test does not look at.
    drawLfoGenesisBrackets (g);
    const auto& lfo = view.lfo;
    // Only the notes of the edited and the selected LFO, the focused and the selected notes show
    // their controls: none, no walk.
    if (lfo.lfoEditNoteId < 0 && lfo.activeLfoNoteId < 0 && focusedNoteId < 0 && selectedNoteIds.empty ())
        return;
    // Ghosted notes show no controls even when selected. LFOs are drawn in index order, so a later
    // one lies over an earlier one of the same note.
    for (const auto& note : notes)
        if (! note.ghosted && ! note.LFO.empty ()
            && (note.id == lfo.lfoEditNoteId || note.id == lfo.activeLfoNoteId || note.id == focusedNoteId
                || selectedNoteIds.count (note.id) > 0))
            for (int w = 0; w < (int) note.LFO.size (); ++w)
                drawLfoControls (g, note, w);
}

LfoGeometry LfoOverlayPass::lfoGeometry () const
{
    // Filled by position, so the values must keep the order of LfoGeometry's fields; the last two
    // are both rectangles, and swapping them would still compile. The band tops go in by
    // reference, so a top recorded later is visible through an existing LfoGeometry, while the two
    // rectangles are copies from the moment of the call.
    LfoGeometry geo{geometry, lfoBandTops, view.curveThickness, painted.speedPanelRect, painted.lfoShapeButtonRect};
    if (view.lfoDialogShown && view.lfoDialogLfoIndex >= 0)
    {
        // Set only while the dialog works on an existing LFO (index 0 or more); otherwise the ids
        // stay -1 and no LFO counts as the window's. windowBase points into view, so the result is
        // meant for use within the call, not for keeping.
        geo.windowNoteId = view.lfoDialogNoteId;
        geo.windowLfoIndex = view.lfoDialogLfoIndex;
        geo.windowBase = &view.lfo.generatorBaseCurve;
    }
    return geo;
}

namespace
{
// Colours are ARGB: the alpha 0xd8 of controlFill is 216 of 255, about 85 % opaque, and 0xe0 of
// readoutFill about 88 %, so the roll shows through faintly.
constexpr juce::uint32 lfoAmber = 0xfffbbf24, lfoAmberBright = 0xfffbcb4f, controlFill = 0xd8060a12,
                       readoutFill = 0xe0080c14, unlockedOutline = 0xff334155, unlockedIcon = 0xff64748b,
                       unlockedIconHover = 0xffcbd5e1, handleOrange = 0xfff97316;

// Every colour channel moved toward white: 255 - (255 - c) x f.
juce::Colour towardWhite (juce::Colour c, float f)
{
    // f must lie in 0..1: 1 keeps the colour, 0 gives white, and above 1 a dark channel would drop
    // below zero and wrap in the cast. A channel of 36 with f = 1/1.5 becomes 255 - 219 / 1.5 =
    // 109.
    auto ch = [f] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * f); };
    return juce::Colour (ch (c.getRed ()), ch (c.getGreen ()), ch (c.getBlue ()), c.getAlpha ());
}

// The stroke is centred on the given diameter, so the ring reaches half the width beyond it on
// either side.
void ring (juce::Graphics& g, juce::Point<float> c, float diameter, float width, juce::Colour colour)
{
    g.setColour (colour);
    g.drawEllipse (c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter, width);
}

void dot (juce::Graphics& g, juce::Point<float> c, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter);
}

void line (juce::Graphics& g, float x0, float y0, float x1, float y1, float width, juce::Colour colour)
{
    g.setColour (colour);
    g.drawLine (x0, y0, x1, y1, width);
}

void dashedLine (juce::Graphics& g, float x0, float y0, float x1, float y1, float width, juce::Colour colour)
{
    // 5 px on, 4 px off; the count passed to drawDashedLine must match the array's length.
    static constexpr float dashes[] = {5.0f, 4.0f};
    g.setColour (colour);
    g.drawDashedLine ({x0, y0, x1, y1}, dashes, 2, width);
}

// The readout box of the LFO's values: text left-aligned in the box less its right inset.
void readout (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
              float corner, float textInset, juce::Colour colour)
{
    // Callers make the box wider than the text by 10 or 14 units of UI scale against insets of 4
    // or 5 a side. With less room than two insets, drawText would shorten the value with an
    // ellipsis.
    g.setColour (juce::Colour (readoutFill));
    g.fillRoundedRectangle (box, corner);
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, box.withTrimmedLeft (textInset).withTrimmedRight (textInset), juce::Justification::centredLeft,
                true);
}

// The buttons' colour: the note's own, raised when it would vanish on the dark fill.
juce::Colour buttonColour (const NoteData& note, juce::Colour skinNote)
{
    // The test weighs the channels by how bright they look; the weights add up to 1, so a grey of
    // 0.3 scores 0.3, falls under 0.45 and is raised to brightness 0.85. Hue and saturation stay,
    // and jmax keeps a colour that is already brighter from being dimmed.
    auto c = note.hasCustomColours ? juce::Colour (note.colA) : skinNote;
    const float r = c.getFloatRed (), gr = c.getFloatGreen (), b = c.getFloatBlue ();
    if (std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b) < 0.45f)
        c = c.withBrightness (juce::jmax (c.getBrightness (), 0.85f));
    return c;
}

// inner and outer are radii, whereas ring and dot take diameters.
juce::Path star (juce::Point<float> c, float inner, float outer)
{
    juce::Path p;
    p.addStar (c, 4, inner, outer, 0.0f);
    return p;
}
} // namespace

// Draws the controls of LFO w in layers: band, speed panel and buttons for the grabbed or active
// LFO, then the depth handles, the rate handle, and last the depth points of the active one. An
// LFO whose topmost point lies outside the note area gets nothing; one that has scrolled partly
// under the keys still passes, since its x is held at the keys edge + 16.
void LfoOverlayPass::drawLfoControls (juce::Graphics& g, const NoteData& note, int w)
{
    // Taken before this LFO's panel and button are laid out, so its copies of those rectangles can
    // be out of date further down; code that needs the panel of this frame reads
    // painted.speedPanelRect instead.
    const auto geo = lfoGeometry ();
    const float keys = (float) geometry.keysWidth, width = (float) getWidth (), header = (float) geometry.headerHeight;
    float gx, gy;
    double gt;
    if (! geo.lfoSegmentGeometry (note, w, gx, gy, gt) || gx < keys - 1.0f || gx > width || gy < header)
        return;
    const auto& lfo = view.lfo;
    const auto& l = note.LFO[(size_t) w];
    const float u = geometry.uiScale;
    const auto accent2 = Theme::get ().accent2 ();
    const auto amber = juce::Colour (lfoAmber);
    const bool grabbed = note.id == lfo.grabbedNoteId && w == lfo.grabbedIndex;
    // The last clicked LFO shows its band, shape button and depth points; its speed panel and flip
    // button take presses only under an edit, so they wait for one.
    const auto picked = lfo.selected ();
    const bool active = note.id == picked.first && w == picked.second;
    const bool edited = note.id == lfo.lfoEditNoteId && w == lfo.lfoEditIndex;
    const bool speedPanel = note.id == lfo.speedPanelNoteId && w == lfo.speedPanelIndex && edited;
    // Not limited to the visible area: for a span that is partly scrolled away, x0 may lie left of
    // the keys and x1 beyond the right edge.
    const float x0 = geo.xAt (note, l.t0), x1 = geo.xAt (note, l.t1);
    const auto mouse = view.mouse;
    settleBackground ();

    // The band and the depth edge follow the base curve: the LFO Generator's preview while it
    // edits this note, else the note's own points.
    const auto& base = view.lfoDialogShown && view.lfoDialogNoteId == note.id && ! lfo.generatorBaseCurve.empty ()
                           ? lfo.generatorBaseCurve
                           : note.PP;
    // Remembered for the depth handles, which take a brighter amber on top of the band's tint.
    bool banded = false;
    float bandTop = gy;
    if (grabbed || active)
    {
        banded = true;
        juce::Path band;
        std::array<juce::Point<float>, 49> lower;
        // Starts at the largest float so that the first sample replaces it; y grows downward, so
        // the smallest y is the top.
        bandTop = std::numeric_limits<float>::max ();
        for (int i = 0; i <= 48; ++i)
        {
            const double t = l.t0 + (l.t1 - l.t0) * i / 48.0;
            // The band runs from b - f x dp to b + f x dp around the base curve: with dp 0.5 and a
            // depth factor of 0.5 it reaches 0.25 semitones to either side at that position.
            const double b = evaluatePitchCurve (base, t), f = lfoDepthFactor (l.DP, i / 48.0);
            const float x = geo.xAt (note, t), up = geo.curveY (note, b + f * l.dp);
            lower[(size_t) i] = {x, geo.curveY (note, b - f * l.dp)};
            bandTop = juce::jmin (bandTop, up);
            if (i == 0)
                band.startNewSubPath (x, up);
            else
                band.lineTo (x, up);
        }
        // The lower edge is appended from right to left, so the outline goes round once; in
        // left-to-right order the two edges would cross.
        for (int i = 48; i >= 0; --i)
            band.lineTo (lower[(size_t) i]);
        band.closeSubPath ();
        g.setColour (amber.withAlpha (0.06f));
        g.fillPath (band);
        // One dash pattern along the whole edge: dashed segment by segment, a short segment would
        // be all dash.
        juce::Path dashedEdge;
        // Only the lower edge is dashed here. The upper side gets its line from the depth handles
        // further down.
        const auto edge =
            polylineForDashing (lower.data (), lower.size (), g.getClipBounds ().toFloat ().expanded (8.0f));
        static constexpr float edgeDashes[] = {5.0f, 4.0f};
        // createDashedStroke yields the outlines of the dashes, which is why the result is filled
        // and not stroked.
        juce::PathStrokeType (1.2f).createDashedStroke (dashedEdge, edge, edgeDashes, 2);
        g.setColour (amber.withAlpha (0.3f));
        g.fillPath (dashedEdge);
        // The record keeps the highest top seen: with 120 stored, a new top of 140 changes nothing
        // and one of 100 replaces it. geo refers to this same map, so the update has to come
        // before the span and handle queries below.
        auto& recorded = lfoBandTops.try_emplace ({note.id, w}, bandTop).first->second;
        recorded = juce::jmin (recorded, bandTop);

        // Must run before the button is placed, because it fills painted.speedPanelRect, which is
        // read on the next line and again for the rate handle.
        if (speedPanel)
            drawLfoSpeedPanel (g, l, x0, x1, bandTop);
        const auto panel = painted.speedPanelRect;
        const auto c = buttonColour (note, RollTheme::noteColour (editingTriggerPattern));
        const auto fill = juce::Colour (controlFill);

        // The shape button, over the rate handle (or the panel while it is open).
        const float m = juce::jmin (56.0f, x1 - x0);
        float centre, anchorY, hx, htop, hbottom;
        // The button's anchor, in order of preference: the open panel, the rate handle's upper
        // end, and, when the span leaves no room for a handle, the middle of the span just above
        // the band.
        if (speedPanel)
            centre = panel.getCentreX (), anchorY = panel.getY ();
        else if (geo.lfoHandlePosition (note, w, hx, htop, hbottom))
            centre = hx, anchorY = htop;
        else
            centre = (x0 + x1) / 2.0f, anchorY = juce::jmax (bandTop - 32.0f, header + 1.0f);
        // The button is 20 px high, so 26 px leaves a gap of 6 above the anchor, and the 24 px
        // below leave 4 above the depth handle. With anchorY 200 and handleY 190 the candidates
        // are 174 and 166; the higher one, 166, wins, unless the header pushes it down.
        float top = anchorY - 26.0f, sx0, sx1, handleY;
        if (geo.lfoSegmentSpan (note, w, sx0, sx1, handleY))
            top = juce::jmin (top, handleY - 24.0f);
        top = juce::jmax (header + 2.0f, top);
        // Centred on the anchor but held 4 px inside the note area, the left limit being tested
        // first. With keys at 60, width 800, m 56 and centre 790, the wanted 762 becomes 740, so
        // the button ends at 796.
        const float left =
            keys + 4.0f > centre - m / 2.0f ? keys + 4.0f : juce::jmin (width - m - 4.0f, centre - m / 2.0f);
        if (left + m > keys + 2.0f && left < width - 2.0f)
        {
            painted.lfoShapeButtonRect = {left, top, m, 20.0f};
            // Hover reaches 3 px beyond the recorded rectangle on each side, here and for the flip
            // button.
            const bool hovered = juce::Rectangle<float> (left - 3.0f, top - 3.0f, m + 6.0f, 26.0f).contains (mouse);
            auto button = [&] (juce::Rectangle<float> r, bool hot)
            {
                g.setColour (fill);
                g.fillRoundedRectangle (r, 3.0f);
                g.setColour (c.withAlpha (hot ? 0.95f : 0.45f));
                g.drawRoundedRectangle (r, 3.0f, hot ? 1.6f : 1.0f);
            };
            button (painted.lfoShapeButtonRect, hovered);
            std::array<double, 41> v;
            double lo = 1.0e9, hi = -1.0e9;
            for (int k = 0; k <= 40; ++k)
            {
                // An empty shape curve stands for one sine cycle.
                v[(size_t) k] = l.SP.empty () ? std::sin (juce::MathConstants<double>::twoPi * k / 40.0)
                                              : l.SP.curveValueAt (k / 40.0);
                lo = juce::jmin (lo, v[(size_t) k]), hi = juce::jmax (hi, v[(size_t) k]);
            }
            // The floor avoids dividing by zero when the shape is constant; such a shape is drawn
            // as a flat line at the bottom of the button.
            const double range = juce::jmax (hi - lo, 0.0001);
            juce::Path shape;
            for (int k = 0; k <= 40; ++k)
            {
                const float px = left + 3.0f + (m - 6.0f) * (float) k / 40.0f;
                // Scales the shape to 14 px of the 20 px button: for the sine, lo is -1 and hi is
                // 1, so the crest lands at top + 3 and the trough at top + 17.
                const float py = top + 17.0f - (float) ((v[(size_t) k] - lo) * 14.0 / range);
                if (k == 0)
                    shape.startNewSubPath (px, py);
                else
                    shape.lineTo (px, py);
            }
            g.setColour (c.withAlpha (hovered ? 1.0f : 0.85f));
            g.strokePath (shape,
                          juce::PathStrokeType (2.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            // The flip button beside it.
            const float fl = left + m + 4.0f;
            // Left out, not moved, when it would not fit whole to the right of the shape button.
            if ((grabbed || edited) && fl + 20.0f < width - 2.0f)
            {
                painted.lfoFlipButtonRect = {fl, top, 20.0f, 20.0f};
                const bool hot = juce::Rectangle<float> (fl - 3.0f, top - 3.0f, 26.0f, 26.0f).contains (mouse);
                button (painted.lfoFlipButtonRect, hot);
                const float cx = fl + 10.0f, cy = top + 10.0f;
                // One vertical shaft and two open heads, as three subpaths so that no line joins
                // them.
                juce::Path arrows;
                arrows.startNewSubPath (cx, cy - 6.0f);
                arrows.lineTo (cx, cy + 6.0f);
                arrows.startNewSubPath (cx - 3.6f, cy - 2.4f);
                arrows.lineTo (cx, cy - 6.0f);
                arrows.lineTo (cx + 3.6f, cy - 2.4f);
                arrows.startNewSubPath (cx - 3.6f, cy + 2.4f);
                arrows.lineTo (cx, cy + 6.0f);
                arrows.lineTo (cx + 3.6f, cy + 2.4f);
                g.setColour (c.withAlpha (hot ? 1.0f : 0.8f));
                g.strokePath (arrows,
                              juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }

        // The depth readout while the depth is grabbed or a curve point is dragged.
        if ((note.id == lfo.grabbedNoteId && lfo.grabMode != 2) || lfo.draggedDepthPointIndex >= 0
            || lfo.draggedSpeedPointIndex >= 0)
        {
            // Grab mode 2 is the cycles drag, which shows its own readout at the rate handle; the
            // other modes, and drags of curve points, show the depth here.
            const auto text = lfoDepthReadout (l, settings.pitchLabelsCents);
            const auto font = fonts.get (RollFonts::appBold, 11.0f);
            const float bw = 10.0f * u + font.getStringWidthFloat (text);
            // At the height of the depth handle where the span can be had, else at the topmost
            // rendered point.
            const float y = geo.lfoSegmentSpan (note, w, sx0, sx1, handleY) ? handleY : gy;
            // The condition is evaluated before its branch, so sx1 already holds this span's right
            // end when it is read.
            float x = (geo.lfoSegmentSpan (note, w, sx0, sx1, handleY) ? sx1 : x1) + 10.0f * u;
            x = x < keys ? keys : juce::jmin (x, width - bw);
            readout (g, text, font, {x - 4.0f * u, y - 8.0f * u, bw, 16.0f * u}, 3.0f * u, 4.0f * u, amber);
        }
    }

    // The depth handles: the depth edge with a stem at either end.
    float sx0, sx1, handleY;
    // Goes by selection, not by the band: an unselected LFO also shows its handles when its range
    // holds a selected segment.
    const LfoSelection selection{picked.first, picked.second, lfo.grabbedNoteId, lfo.grabbedIndex,
                                 &view.selectedSegments};
    if (showsLfoDepthHandles (note, w, selection) && geo.lfoSegmentSpan (note, w, sx0, sx1, handleY))
    {
        const bool hot = (note.id == lfo.grabbedNoteId && lfo.grabMode != 2) || note.id == lfo.hoveredDepthHandleNoteId;
        const auto colour = juce::Colour (banded ? lfoAmberBright : lfoAmber);
        const float H = hot ? 2.4f : 1.6f;
        // The part of the span inside the note area. When the span lies wholly outside, right
        // falls below left and the test that follows skips the handles.
        const float left = juce::jmax (keys + 2.0f, sx0), right = juce::jmin (width - 2.0f, sx1);
        if (right > left + 2.0f)
        {
            // Height of the depth edge at 49 even steps over the full span, not just its visible
            // part, so that the stems can look up their height by position.
            std::array<float, 49> edge;
            if (l.DP.empty ())
                edge.fill (handleY);
            else
            {
                float highest = std::numeric_limits<float>::max ();
                for (int i = 0; i <= 48; ++i)
                {
                    const double t = l.t0 + (l.t1 - l.t0) * i / 48.0;
                    edge[(size_t) i] =
                        geo.curveY (note, evaluatePitchCurve (base, t) + lfoDepthFactor (l.DP, i / 48.0) * l.dp);
                    highest = juce::jmin (highest, edge[(size_t) i]);
                }
                // Negative only when the edge's highest point lies below the handle height. With
                // handleY 100 and a highest point at 112 the whole edge moves up 12 px and keeps
                // its shape; with 90 it stays put.
                const float shift = juce::jmin (handleY - highest, 0.0f);
                for (auto& e : edge)
                    e += shift;
            }
            if (l.DP.empty ())
            {
                if (hot)
                    line (g, left, handleY, right, handleY, 6.0f, colour.withAlpha (0.22f));
                dashedLine (g, left, handleY + 1.2f, right, handleY + 1.2f, H, juce::Colours::black.withAlpha (0.4f));
                dashedLine (g, left, handleY, right, handleY, H, colour.withAlpha (hot ? 1.0f : 0.8f));
            }
            else
            {
                // A path holding only its start point still counts as empty, so the points are counted.
                juce::Path path;
                int points = 0;
                for (int i = 0; i <= 48; ++i)
                {
                    // Steps are 1/48 of the span wide and those outside the visible part are
                    // dropped. Zoomed in far enough, a step can be wider than the view and no
                    // point is left, hence the count test below.
                    const float x = sx0 + (sx1 - sx0) * (float) i / 48.0f;
                    if (x < left || x > right)
                        continue;
                    if (points++ == 0)
                        path.startNewSubPath (x, edge[(size_t) i]);
                    else
                        path.lineTo (x, edge[(size_t) i]);
                }
                if (points > 0)
                {
                    if (hot)
                    {
                        g.setColour (colour.withAlpha (0.22f));
                        g.strokePath (path, juce::PathStrokeType (6.0f));
                    }
                    // Expanded to an outline once and filled twice, first as the shadow 1.2 px
                    // lower, then in colour.
                    juce::Path outline;
                    juce::PathStrokeType (H).createStrokedPath (outline, path);
                    g.setColour (juce::Colours::black.withAlpha (0.4f));
                    g.fillPath (outline, juce::AffineTransform::translation (0.0f, 1.2f));
                    g.setColour (colour.withAlpha (hot ? 1.0f : 0.8f));
                    g.fillPath (outline);
                }
            }
            // End stems, reaching down toward the first and last depth points.
            auto stem = [&] (float x, const AutomationPoint* end, juce::Rectangle<float>* record)
            {
                // Finds the nearest edge sample for x: halfway along the span f is 0.5 and the
                // index 24. The limit keeps the index within 0..48, and the width test avoids
                // dividing by zero.
                const double f = sx1 > sx0 ? juce::jlimit (0.0, 1.0, (double) ((x - sx0) / (sx1 - sx0))) : 0.0;
                const float y = edge[(size_t) juce::roundToInt (48.0 * f)];
                // A stem is 6 px long unless its depth point lies more than 12 px below the edge;
                // then it stops 8 px above the point. From y 100, a point at 130 gives a bottom of
                // 122, and one at 110 leaves it at 106.
                float bottom = y + 6.0f;
                float px, py;
                // end has to point into l.DP itself, since its index is the distance from the
                // start of the array.
                if (end != nullptr && geo.lfoPointPosition (note, w, (int) (end - l.DP.data ()), px, py)
                    && py > y + 12.0f)
                    bottom = py - 8.0f;
                line (g, x, y, x, bottom, H, colour.withAlpha (hot ? 1.0f : 0.8f));
                // At least 8 px high, so the short 6 px stem still has a usable area.
                if (record != nullptr)
                    *record = {x - 4.0f, y, 8.0f, juce::jmax (bottom - y, 8.0f)};
            };
            // The stems stand at the visible ends, half a stroke inside. Only the active LFO
            // records them, so another LFO showing its handles does not overwrite its rectangles.
            stem (left + H / 2.0f, l.DP.empty () ? nullptr : &l.DP.front (),
                  active ? &painted.depthEndHandleRects[0] : nullptr);
            stem (right - H / 2.0f, l.DP.empty () ? nullptr : &l.DP.back (),
                  active ? &painted.depthEndHandleRects[1] : nullptr);
        }
    }

    // The rate handle with its cycles readout while the cycles are dragged.
    if (geo.lfoSegmentSpan (note, w, sx0, sx1, handleY) && sx0 >= keys + 16.0f && sx1 <= width - 16.0f)
    {
        const float gxs = juce::jlimit (keys + 16.0f, width - 16.0f, (sx0 + sx1) / 2.0f);
        // The stem ends on the depth edge (J) and starts 30 px above it (K).
        float J = geo.lfoEnvelopeY (note, w, gxs), K = J - 30.0f;
        const auto panel = painted.speedPanelRect;
        if (! panel.isEmpty () && K < panel.getBottom () + 4.0f)
        {
            // Keeps the stem below the open panel. With J 130 and the panel's bottom at 110, K
            // moves from 100 to 114 and J down to 140, so that at least 26 px remain to grab.
            K = juce::jmin (panel.getBottom () + 4.0f, J - 8.0f);
            J = juce::jmax (K + 26.0f, J);
        }
        const bool cyclesDrag = note.id == lfo.grabbedNoteId && lfo.grabMode == 2;
        const bool hot = cyclesDrag || note.id == lfo.hoveredRateHandleNoteId;
        const float W = hot ? 2.4f : 1.6f;
        if (hot)
            line (g, gxs, K, gxs, J, 6.0f, accent2.withAlpha (0.22f));
        line (g, gxs + 1.2f, K, gxs + 1.2f, J, W, juce::Colours::black.withAlpha (0.4f));
        line (g, gxs, K, gxs, J, W, accent2.withAlpha (hot ? 1.0f : 0.8f));
        line (g, gxs - 5.0f, K + W / 2.0f, gxs + 5.0f, K + W / 2.0f, W, accent2.withAlpha (hot ? 1.0f : 0.8f));
        if (cyclesDrag)
        {
            const auto text = juce::String (l.cy, 1) + " cyc";
            const auto font = fonts.get (RollFonts::appBold, 13.0f);
            const float bw = 14.0f * u + font.getStringWidthFloat (text);
            float x = gxs + 9.0f * u;
            x = x < keys ? keys : juce::jmin (x, width - bw);
            readout (g, text, font, {x - 5.0f * u, K - 4.0f * u, bw, 20.0f * u}, 4.0f * u, 5.0f * u, accent2);
        }
    }

    // The depth curve's points of the active LFO, with their bezier handles.
    if (! active)
        return;
    // Width of the span in pixels. Handle offsets are stored relative to the span and the depth:
    // at 100 px per beat, a 2-beat note with a span of 0.25..0.75 gives 100 px, and a dx of 0.1
    // moves the end 10 px.
    const float L = geometry.pixelsPerBeat () * (float) (note.len * (l.t1 - l.t0));
    const float rowH = geometry.pixelsPerRow ();
    for (int i = 0; i < (int) l.DP.size (); ++i)
    {
        float px, py;
        if (! geo.lfoPointPosition (note, w, i, px, py))
            continue;
        const auto& p = l.DP[(size_t) i];
        if ((p.hix != 0.0 || p.hiy != 0.0 || p.hox != 0.0 || p.hoy != 0.0) && L > 1.0f)
        {
            auto handle = [&] (double dx, double dy)
            {
                // dy is a share of dp: with dp 0.5, rows of 20 px and dy 0.2 the end lies 2 px
                // above the point.
                const juce::Point<float> end (px + L * (float) dx, py - rowH * (float) (l.dp * dy));
                const auto colour = juce::Colour (handleOrange).withAlpha (0.6f);
                // A broken point is told apart by dashed handle lines.
                if (p.broken)
                {
                    static constexpr float dashes[] = {4.0f, 3.0f};
                    g.setColour (colour);
                    g.drawDashedLine ({px, py, end.x, end.y}, dashes, 2, 1.2f);
                }
                else
                    line (g, px, py, end.x, end.y, 1.2f, colour);
                g.setColour (juce::Colours::black.withAlpha (0.45f));
                // A dark, wider star under an orange one at nine tenths of its size gives the mark
                // a rim that stands out on a light ground.
                g.strokePath (star (end, 4.03f, 6.5f), juce::PathStrokeType (2.6f));
                g.setColour (juce::Colour (handleOrange));
                g.strokePath (star (end, 3.627f, 5.85f), juce::PathStrokeType (1.8f));
            };
            // The first point has no segment before it and the last none after it, so their outer
            // handles are not drawn.
            if (i > 0)
                handle (p.hix, p.hiy);
            if (i + 1 < (int) l.DP.size ())
                handle (p.hox, p.hoy);
        }
        const bool dragged = i == lfo.draggedDepthPointIndex;
        const juce::Point<float> c (px, py);
        // The dark ring covers diameters from 7.8 to 12.2 and the amber one at rest 6.3 to 9.7,
        // which leaves a dark rim outside the amber.
        ring (g, c, 10.0f, 2.2f, juce::Colours::black.withAlpha (0.6f));
        ring (g, c, 8.0f, dragged ? 2.2f : 1.7f, towardWhite (amber, dragged ? 1.0f / 1.5f : 1.0f / 1.2f));
        dot (g, c, 3.0f, juce::Colours::white);
        if (dragged && lfo.depthPointDragPart == 0)
        {
            const auto text = lfoPointReadout (l, p.v, settings.pitchLabelsCents);
            const auto font = fonts.get (RollFonts::appBold, 13.0f);
            const float bw = 14.0f * u + font.getStringWidthFloat (text);
            float x = px + 10.0f * u;
            x = x < keys ? keys : juce::jmin (x, width - bw);
            readout (g, text, font, {x - 5.0f * u, py - 26.0f * u, bw, 20.0f * u}, 4.0f * u, 5.0f * u,
                     towardWhite (amber, 0.71428573f));
        }
    }
}

// Draws the speed curve's panel over the span, with cycle ticks, lock toggles and points. It
// leaves the panel's rectangle in painted for the button and rate handle that are placed
// afterwards.
void LfoOverlayPass::drawLfoSpeedPanel (juce::Graphics& g, const PitchLfo& l, float x0, float x1, float bandTop)
{
    const float keys = (float) geometry.keysWidth, width = (float) getWidth (), header = (float) geometry.headerHeight;
    const auto accent2 = Theme::get ().accent2 ();
    const juce::Rectangle<float> panel (
        x0, juce::jmax (header + 2.0f, juce::jmax (bandTop - 32.0f, header + 1.0f) - 48.0f), x1 - x0, 44.0f);
    painted.speedPanelRect = panel;
    g.setColour (juce::Colour (controlFill));
    g.fillRoundedRectangle (panel.expanded (2.0f), 3.0f);
    g.setColour (accent2.withAlpha (0.5f));
    g.drawRoundedRectangle (panel.expanded (2.0f), 3.0f, 1.0f);

    // The speed curve over the panel's height.
    juce::Path curve, area;
    for (int k = 0; k <= 64; ++k)
    {
        // An empty speed curve is drawn as a constant 1, along the panel's top edge. Values are
        // limited to 0..1 for drawing only.
        const double v = l.EP.empty () ? 1.0 : juce::jlimit (0.0, 1.0, l.EP.curveValueAt (k / 64.0));
        const float x = panel.getX () + panel.getWidth () * (float) k / 64.0f;
        const float y = panel.getBottom () - 44.0f * (float) v;
        // Two paths, because area also runs along the panel's bottom, which the curve's stroke
        // must not follow.
        if (k == 0)
            curve.startNewSubPath (x, y), area.startNewSubPath (x, panel.getBottom ()), area.lineTo (x, y);
        else
            curve.lineTo (x, y), area.lineTo (x, y);
    }
    area.lineTo (panel.getRight (), panel.getBottom ());
    area.closeSubPath ();
    g.setColour (accent2.withAlpha (0.1f));
    g.fillPath (area);
    g.setColour (accent2.withAlpha (0.95f));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved));

    // A tick where each whole cycle begins.
    const auto timing = computeLfoTiming (l.cy, juce::jmax (0, l.sa), l.EP);
    // Running integral of the speed curve over 96 steps; baseCycles times it plus the phase offset
    // is the phase reached so far. Without a curve, at 4 base cycles and offset 0, the first tick
    // falls at step 24, a quarter of the way.
    double sum = 0.0;
    // The first whole cycle strictly after the starting phase, so an offset of 0 puts no tick on
    // the left edge.
    double next = std::floor (timing.phaseOffset) + 1.0;
    g.setColour (accent2.withAlpha (0.85f));
    for (int j = 1; j <= 96; ++j)
    {
        // Sampled at the middle of each step. The limits are 0.01..4 here, not the 0..1 of the
        // drawing, and the lower one keeps the sum rising.
        const double r = l.EP.empty () ? 1.0 : juce::jlimit (0.01, 4.0, evaluateCurve (l.EP, (j - 0.5) / 96.0));
        sum += r / 96.0;
        // A loop, since one step may pass several cycle starts, whose ticks then share an x. The
        // small tolerance catches sums of 1/96 that land just short of a whole number, and the
        // bound of 513 caps the work at high cycle counts.
        while (timing.baseCycles * sum + timing.phaseOffset >= next - 0.000001 && next < 513.0)
        {
            const float x = panel.getX () + panel.getWidth () * (float) j / 96.0f;
            g.drawLine (x, panel.getBottom () - 8.0f, x, panel.getBottom (), 1.6f);
            next += 1.0;
        }
    }

    // The two lock toggles, left and right of the panel; not drawn where they would be pushed in.
    const int anchor = juce::jmax (0, l.sa);
    for (int k = 0; k < 2; ++k)
    {
        const float wanted = k == 0 ? panel.getX () - 14.0f : panel.getRight () + 14.0f;
        const float centre = k == 0 ? juce::jmax (wanted, keys + 10.0f) : juce::jmin (wanted, width - 10.0f);
        // With keys at 60 and the panel starting at 80, the left toggle wants its centre at 66 but
        // is limited to 70, so it is skipped and its rectangle stays empty.
        if (std::abs (centre - wanted) > 0.5f)
            continue;
        const float left = centre - 8.0f, top = panel.getY () + 22.0f - 8.0f;
        painted.speedLockButtonRects[(size_t) k] = {left, top, 16.0f, 16.0f};
        const bool hovered = juce::Rectangle<float> (left - 3.0f, top - 3.0f, 22.0f, 22.0f).contains (view.mouse);
        // Anchor 0 locks the left side, 1 the right, and 2 or more both; a negative sa was already
        // raised to 0.
        const bool locked = k == 0 ? (anchor == 0 || anchor >= 2) : (anchor == 1 || anchor >= 2);
        const juce::Rectangle<float> box (left - 2.0f, top - 2.0f, 20.0f, 20.0f);
        g.setColour (juce::Colour (controlFill));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (locked ? accent2.withAlpha (0.6f) : juce::Colour (unlockedOutline));
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
        const auto colour = locked ? towardWhite (accent2, hovered ? 1.0f / 1.5f : 1.0f / 1.15f)
                                   : juce::Colour (hovered ? unlockedIconHover : unlockedIcon);
        // A copy, because applyTransform changes the path in place and the view's icon is needed
        // again.
        auto icon = locked ? view.toolIcons.lockClosedIcon : view.toolIcons.lockOpenIcon;
        if (! icon.isEmpty ())
        {
            // Scales the icon from a 24-unit grid to 13 px, and the stroke with it; the 1.5 px
            // offset centres it in the 16 px toggle.
            const float s = 13.0f / 24.0f;
            icon.applyTransform (juce::AffineTransform::scale (s).translated (left + 1.5f, top + 1.5f));
            g.setColour (colour);
            g.strokePath (icon,
                          juce::PathStrokeType (2.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    // The speed curve's points.
    for (size_t i = 0; i < l.EP.size (); ++i)
    {
        const auto& p = l.EP[i];
        // Limited like the curve above, so a point with a value outside 0..1 sits on the panel's
        // edge.
        const juce::Point<float> c (panel.getX () + panel.getWidth () * (float) p.t,
                                    panel.getBottom () - 44.0f * (float) juce::jlimit (0.0, 1.0, p.v));
        const bool dragged = (int) i == view.lfo.draggedSpeedPointIndex;
        ring (g, c, 12.0f, 2.4f, juce::Colours::black.withAlpha (0.65f));
        ring (g, c, 10.4f, dragged ? 2.4f : 1.8f, towardWhite (accent2, dragged ? 1.0f / 1.5f : 1.0f / 1.2f));
        dot (g, c, 3.6f, juce::Colours::white);
    }
}

// Puts a link icon just left of each note that is not ghosted and has sgrp of at least 1, level
// with the start of its pitch curve.
void LfoOverlayPass::drawLinkIcons (juce::Graphics& g)
{
    const auto& icon = view.toolIcons.linkIcon;
    if (icon.isEmpty ())
        return;
    const auto& geo = geometry;
    const float keys = (float) geo.keysWidth, width = (float) getWidth (), header = (float) geo.headerHeight;
    // Fading applies only in reveal mode during playback; at other times the icons have full
    // strength.
    const bool fading = revealMode && isPlaying.load () && view.displayedPlayheadBeat () >= 0.0;
    bool settled = false;
    for (const auto& note : notes)
    {
        if (note.sgrp < 1 || note.ghosted)
            continue;
        const double base = note.exactPitch ();
        // Middle of the note's row, moved by the first curve point's offset when the note has a
        // curve.
        float y = geo.pitchToY (base) + geo.pixelsPerRow () / 2.0f;
        if (! note.PP.empty ())
            y += geo.pitchOffsetToDeltaY (base, note.PP.front ().p);
        // A 14 px square whose right edge ends 7 px before the note. An icon that would stick out
        // past the keys, the right edge or the header is left out whole.
        const juce::Rectangle<float> r (geo.beatToX (note.start) - 21.0f, y - 7.0f, 14.0f, 14.0f);
        if (r.getX () < keys || r.getRight () > width || r.getY () < header)
            continue;
        float a = 1.0f;
        if (fading)
        {
            // Fades in over 0.35 beats from the note's start: 0.175 beats after it the icon is at
            // half strength, and before it nothing is drawn.
            a = (float) juce::jlimit (0.0, 1.0, (view.displayedPlayheadBeat () - note.start) / 0.35);
            if (a <= 0.001f)
                continue;
        }
        // Runs once, right before the first icon, and not at all in a pass that draws none.
        if (! std::exchange (settled, true))
            settleBackground ();
        auto stroke = [&] (juce::Rectangle<float> b, juce::Colour colour)
        {
            auto path = icon;
            const float m = juce::jmin (b.getWidth (), b.getHeight ()), k = m / 24.0f;
            // A scale by k followed by a move that centres the icon in b; for the 14 px square k
            // is about 0.58 and the stroke about 1.2 px.
            path.applyTransform (
                juce::AffineTransform (k, 0.0f, b.getCentreX () - m * 0.5f, 0.0f, k, b.getCentreY () - m * 0.5f));
            g.setColour (colour);
            g.strokePath (path,
                          juce::PathStrokeType (2.0f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };
        stroke (r.translated (0.6f, 0.9f), juce::Colours::black.withAlpha (0.45f * a));
        stroke (r, juce::Colours::white.withAlpha (0.75f * a));
    }
}

// Offers brackets over the selected curve segments or, with none selected, over a focused note
// whose curve is still simple.
void LfoOverlayPass::drawLfoGenesisBrackets (juce::Graphics& g)
{
    const auto& lfo = view.lfo;
    const auto& segments = view.selectedSegments;
    // A pressed bracket makes its new LFO the selected one at once, which hides them all.
    if (! settings.showLfoGenesis || lfo.selected ().first >= 0 || view.lfoDialogShown || lfo.chopDialogOpen)
        return;
    auto find = [this] (int id) -> const NoteData*
    {
        for (const auto& n : notes)
            if (n.id == id)
                return &n;
        return nullptr;
    };
    if (! segments.empty ())
    {
        // The set is ordered by note id, then segment: runs of consecutive segments per note.
        auto it = segments.begin ();
        // Segment n lies between points n and n + 1, so a run ends at point last + 1: segments 0,
        // 1 and 3 of a note give brackets over points 0 to 2 and 3 to 4. The iterator moves on
        // even when the note is not found, so a stale id cannot stall the loop.
        while (it != segments.end ())
        {
            const int id = it->first;
            const auto* note = find (id);
            int first = it->second, last = first;
            for (++it; it != segments.end () && it->first == id; ++it)
            {
                if (it->second == last + 1)
                {
                    last = it->second;
                    continue;
                }
                if (note != nullptr && ! note->ghosted)
                    drawLfoGenesisBracket (g, *note, first, last + 1);
                first = last = it->second;
            }
            // The loop above draws a run only when a gap follows it, so the note's last run is
            // drawn here.
            if (note != nullptr && ! note->ghosted)
                drawLfoGenesisBracket (g, *note, first, last + 1);
        }
        // Selected segments rule out the focused note's bracket, even if none of them led to one.
        return;
    }
    // A note without points passes -1 as its end, which the bracket takes as the whole note; with
    // two points it spans both, and with a single point the range is empty and nothing is drawn.
    if (focusedNoteId >= 0 && selectedNoteIds.size () < 2)
        if (const auto* note = find (focusedNoteId); note != nullptr && ! note->ghosted && note->PP.size () <= 2)
            drawLfoGenesisBracket (g, *note, 0, note->PP.empty () ? -1 : (int) note->PP.size () - 1);
}

// Draws one bracket from curve point k to point e and records it, unless the range is empty,
// overlaps an LFO of the note, or is too narrow or out of view.
void LfoOverlayPass::drawLfoGenesisBracket (juce::Graphics& g, const NoteData& note, int k, int e)
{
    const auto& points = note.PP;
    // An index outside the points stands for the note's own start (0) or end (1).
    const double a = k >= 0 && k < (int) points.size () ? points[(size_t) k].t : 0.0;
    const double b = e >= 0 && e < (int) points.size () ? points[(size_t) e].t : 1.0;
    if (! (a < b))
        return;
    // Strict comparisons, so a range that merely touches an LFO's end keeps its bracket: 0..0.5 is
    // free beside an LFO over 0.5..1.
    for (const auto& l : note.LFO)
        if (b > l.t0 && a < l.t1)
            return;
    const auto& geo = geometry;
    const float rowHeight = geo.pixelsPerRow ();
    const double base = note.exactPitch ();
    const float centre = geo.pitchToY (base) + rowHeight / 2.0f;
    // Highest point of the pitch curve over the range, from 17 samples, so that the bracket clears
    // a bend inside it.
    float top = std::numeric_limits<float>::max ();
    for (int i = 0; i <= 16; ++i)
    {
        const double t = a + (b - a) * i / 16.0;
        top = juce::jmin (top, centre + geo.pitchOffsetToDeltaY (base, evaluatePitchCurve (points, t)));
    }
    float half, lift;
    if (points.empty ())
    {
        // Without a curve the clearance follows the note's row: at 20 px, half is 8 and lift 10,
        // so the bracket lies 18 px above the centre.
        half = juce::jmax (rowHeight - 4.0f, 0.0f) / 2.0f;
        lift = juce::jlimit (10.0f, 18.0f, 0.3f * rowHeight);
    }
    else
    {
        // With a curve it follows the line's width, 0.35 of a row where the note sets none: at 20
        // px that is 3.5 + 9 = 12.5, which the minimum of 16 below overrides.
        const float w = note.lineW >= 0.0f ? note.lineW : 0.35f;
        half = juce::jmax (w, 0.3f) * rowHeight / 2.0f;
        lift = juce::jmax (0.35f * rowHeight, 9.0f);
    }
    const float y = top - juce::jmax (half + lift, 16.0f);
    const float noteX = geo.beatToX (note.start), noteW = geo.pixelsPerBeat () * (float) note.len;
    const float left = noteX + noteW * (float) a, right = noteX + noteW * (float) b;
    const float keys = (float) geo.keysWidth, width = (float) getWidth ();
    if (right - left < 14.0f || y < (float) geo.headerHeight || right < keys || left > width)
        return;
    // The hover index counts brackets in drawing order, so it must be compared before this one is
    // added to the list.
    const bool hovered = (int) painted.lfoGenesisBrackets.size () == view.lfo.hoveredGenesisBracket;
    // k and e are stored as passed, -1 included, and the rectangle covers the full range, while
    // the drawing below is cut to the visible part.
    painted.lfoGenesisBrackets.push_back ({note.id, k, e, {left, y - 4.0f, right - left, 8.0f}});

    settleBackground ();
    const float lx = juce::jmax (keys, left), rx = juce::jmin (width, right), E = hovered ? 2.2f : 1.4f;
    if (hovered)
    {
        g.setColour (juce::Colour (0x33fbbf24));
        g.drawLine (lx, y, rx, y, 6.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (hovered ? 0.4f : 0.25f));
    g.drawLine (lx, y + 1.0f, rx, y + 1.0f, E);
    g.setColour (juce::Colour (0xfffbbf24).withAlpha (hovered ? 0.95f : 0.4f));
    g.drawLine (lx, y, rx, y, E);
    // The two ends turn down 5 px toward the note, set in by half a stroke so they stay within the
    // line's length.
    g.drawLine (lx + E / 2.0f, y, lx + E / 2.0f, y + 5.0f, E);
    g.drawLine (rx - E / 2.0f, y, rx - E / 2.0f, y + 5.0f, E);
}

} // namespace quirkstave
