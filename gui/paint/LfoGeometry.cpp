/*
 * Works out where a note's LFO segments appear on screen: their span, the edge of their depth
 * band, the points on it and the handle above it. lfoSegmentSpan supplies the height handleY, and
 * depthEdgeLift raises the depth edge to meet it; lfoEnvelopeY and lfoPointPosition both add that
 * lift, so points and edge stay together. Note times are fractions of the note's length, while
 * depth points are fractions of their LFO segment. The free functions format depths and decide
 * whether handles show.
 */
#include "gui/paint/LfoGeometry.h"

#include "gui/paint/PointLabelTexts.h"
#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

float LfoGeometry::xAt (const NoteData& note, double t) const noexcept
{
    return geometry.beatToX (note.start) + geometry.pixelsPerBeat () * (float) (note.len * t);
}

float LfoGeometry::curveY (const NoteData& note, double offset) const noexcept
{
    const double base = note.exactPitch ();
    return geometry.pitchToY (base) + geometry.pixelsPerRow () / 2.0f + geometry.pitchOffsetToDeltaY (base, offset);
}

// Anchors on the highest point on screen, the one with the smallest y; the first wins a tie. An
// LFO without GP points borrows the note's PP points inside its time range, but only when inWindow
// holds. With no point found it returns false and leaves the outputs untouched.
bool LfoGeometry::lfoSegmentGeometry (const NoteData& note, int i, float& x, float& y, double& t) const noexcept
{
    if (i < 0 || i >= (int) note.LFO.size ())
        return false;
    const auto& lfo = note.LFO[(size_t) i];
    float best = std::numeric_limits<float>::max ();
    double bestT = 0.0;
    const auto topmost = [&] (const PitchPoint& p)
    {
        if (const float py = curveY (note, p.p); py < best)
            best = py, bestT = p.t;
    };
    for (const auto& p : lfo.GP)
        topmost (p);
    if (lfo.GP.empty () && inWindow (note, i))
        for (const auto& p : note.PP)
            if (p.t >= lfo.t0 && p.t <= lfo.t1)
                topmost (p);
    if (best == std::numeric_limits<float>::max ())
        return false;
    x = xAt (note, bestT);
    y = best - 18.0f;
    t = bestT;
    const float keys = (float) geometry.keysWidth;
    // Keeps the anchor visible while enough of the segment is still to the right of the keys. t
    // keeps the point's real time, so it no longer matches x here.
    if (x < keys + 16.0f && xAt (note, lfo.t1) > keys + 24.0f)
        x = keys + 16.0f;
    return true;
}

bool LfoGeometry::lfoSegmentSpan (const NoteData& note, int i, float& x0, float& x1, float& handleY) const noexcept
{
    float x, y;
    double t;
    if (! lfoSegmentGeometry (note, i, x, y, t))
        return false;
    const auto& lfo = note.LFO[(size_t) i];
    x0 = xAt (note, lfo.t0);
    x1 = xAt (note, lfo.t1);
    // A recorded band top wins. Otherwise half the line width is taken off y: rows of 20 pixels
    // and a width of 0.5 give 5 pixels.
    if (const auto it = bandTops.find ({note.id, i}); it != bandTops.end ())
        handleY = it->second;
    else
        handleY = y - geometry.pixelsPerRow () * (note.lineW >= 0.0f ? note.lineW : defaultLineWidth) * 0.5f;
    return true;
}

double lfoDepthFactor (const AutomationCurve& depth, double u) noexcept
{
    if (depth.empty ())
        return 1.0;
    // Past its ends the curve holds its end values, as the LFO sounds: ramping from 0 before the
    // first point would narrow the band to nothing where the LFO plays at full depth.
    const double v =
        depth.curveValueAt (juce::jlimit (depth.front ().t, juce::jmax (depth.front ().t, depth.back ().t), u));
    return juce::jlimit (0.0, 1.0, v);
}

float LfoGeometry::depthEdgeAtU (const NoteData& note, const PitchLfo& lfo, double u) const noexcept
{
    // lfo must be an element of note.LFO itself, not a copy, because its index is worked out from
    // its address just below.
    const double t = lfo.t0 + (lfo.t1 - lfo.t0) * u;
    const auto& base = depthBase (note, (int) (&lfo - note.LFO.data ()));
    return curveY (note, evaluatePitchCurve (base, t) + lfoDepthFactor (lfo.DP, u) * lfo.dp);
}

const PitchCurve& LfoGeometry::depthBase (const NoteData& note, int i) const noexcept
{
    return inWindow (note, i) && windowBase != nullptr && ! windowBase->empty () ? *windowBase : note.PP;
}

// The shift that brings the edge's highest of 49 samples up to handleY, never down: with handleY
// 100, a top of 110 gives -10 and a top of 90 gives 0.
float LfoGeometry::depthEdgeLift (const NoteData& note, const PitchLfo& lfo, float handleY) const noexcept
{
    float top = std::numeric_limits<float>::max ();
    for (int k = 0; k <= 48; ++k)
        top = juce::jmin (top, depthEdgeAtU (note, lfo, k / 48.0));
    return juce::jmin (handleY - top, 0.0f);
}

float LfoGeometry::lfoEnvelopeY (const NoteData& note, int i, float x) const noexcept
{
    float x0, x1, handleY;
    if (! lfoSegmentSpan (note, i, x0, x1, handleY))
        return 0.0f;
    const auto& lfo = note.LFO[(size_t) i];
    // Without depth points the edge is flat. A span of almost no width also stops here, before the
    // division by it.
    if (lfo.DP.empty () || x1 <= x0 + 0.001f)
        return handleY;
    const double u = juce::jlimit (0.0, 1.0, (double) ((x - x0) / (x1 - x0)));
    return depthEdgeAtU (note, lfo, u) + depthEdgeLift (note, lfo, handleY);
}

bool LfoGeometry::lfoPointPosition (const NoteData& note, int i, int k, float& x, float& y) const noexcept
{
    if (i < 0 || i >= (int) note.LFO.size ())
        return false;
    const auto& lfo = note.LFO[(size_t) i];
    if (k < 0 || k >= (int) lfo.DP.size ())
        return false;
    const auto& point = lfo.DP[(size_t) k];
    // point.t runs within the segment: 0.5 in a segment from 0.2 to 0.6 lands at 0.4 of the note.
    const double t = lfo.t0 + (lfo.t1 - lfo.t0) * juce::jlimit (0.0, 1.0, point.t);
    x = xAt (note, t);
    y = curveY (note, evaluatePitchCurve (depthBase (note, i), t) + juce::jlimit (0.0, 1.0, point.v) * lfo.dp);
    float x0, x1, handleY;
    if (lfoSegmentSpan (note, i, x0, x1, handleY))
        y += depthEdgeLift (note, lfo, handleY);
    return true;
}

bool LfoGeometry::lfoHandlePosition (const NoteData& note, int i, float& x, float& top, float& bottom) const noexcept
{
    float x0, x1, handleY;
    if (! lfoSegmentSpan (note, i, x0, x1, handleY))
        return false;
    const float keys = (float) geometry.keysWidth, width = (float) geometry.width;
    // A span partly scrolled off keeps its handle at the visible edge; only one wholly off has none.
    if (x1 < keys + 16.0f || x0 > width - 16.0f)
        return false;
    x = juce::jmax (keys + 16.0f, juce::jmin ((x0 + x1) / 2.0f, width - 16.0f));
    bottom = lfoEnvelopeY (note, i, x);
    top = bottom - 30.0f;
    // Moves the handle clear of the panel where there is room, and keeps it at least 26 pixels
    // tall. With the panel's bottom at 100, a handle from 95 to 125 becomes 104 to 130.
    if (! speedPanel.isEmpty () && top < speedPanel.getBottom () + 4.0f)
    {
        top = juce::jmin (speedPanel.getBottom () + 4.0f, bottom - 8.0f);
        bottom = juce::jmax (top + 26.0f, bottom);
    }
    return true;
}

juce::String lfoDepthReadout (const PitchLfo& lfo, bool cents)
{
    // No points means full depth; otherwise the largest clamped value counts. A dp of 0.5 with
    // points at 0.2 and 0.8 reads 40.0 in cents or 0.40 in st.
    double most = lfo.DP.empty () ? 1.0 : 0.0;
    for (const auto& p : lfo.DP)
        most = juce::jmax (most, juce::jlimit (0.0, 1.0, p.v));
    const double d = lfo.dp * most;
    const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));
    return cents ? plusMinus + juce::String (d * 100.0, 1) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"))
                 : plusMinus + juce::String (d, 2) + " st";
}

juce::String lfoPointReadout (const PitchLfo& lfo, double v, bool cents)
{
    const double value = v * lfo.dp;
    return cents ? formatSignedCents (value * 100.0) : juce::String (value, 2) + " st";
}

bool showsLfoDepthHandles (const NoteData& note, int i, const LfoSelection& selection) noexcept
{
    if (i < 0 || i >= (int) note.LFO.size ())
        return false;
    if ((note.id == selection.activeNoteId && i == selection.activeIndex)
        || (note.id == selection.grabbedNoteId && i == selection.grabbedIndex))
        return true;
    const auto* segments = selection.selectedSegments;
    if (segments == nullptr || segments->empty ())
        return false;
    const auto& lfo = note.LFO[(size_t) i];
    const auto& points = note.PP;
    auto selected = [&] (int s) { return segments->count ({note.id, s}) > 0; };
    // A valid ai0..ai1 range, its end excluded, settles the answer alone; the time comparison
    // below serves only LFOs without one.
    if (lfo.ai0 >= 0 && lfo.ai0 < lfo.ai1)
    {
        for (int s = lfo.ai0; s < lfo.ai1; ++s)
            if (selected (s))
                return true;
        return false;
    }
    // Segment s runs from point s to s + 1. The 1e-9 margins leave out segments that merely touch:
    // an LFO ending at 0.5 does not match a segment starting there.
    for (int s = 0; s + 1 < (int) points.size (); ++s)
        if (points[(size_t) s].t < lfo.t1 - 1e-9 && lfo.t0 + 1e-9 < points[(size_t) s + 1].t && selected (s))
            return true;
    return false;
}

} // namespace quirkstave
