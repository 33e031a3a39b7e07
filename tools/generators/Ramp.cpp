/*
 * Merges a ramp shape into one end of a note's pitch curve and returns a new span, leaving the
 * input as it was. The shape is first scaled into a fraction of the note's length, then joined
 * with the old points, which are either squeezed to make room or dropped where the ramp covers
 * them. Times inside a span run 0..1 over its length, while start, length and the ramp's time are
 * in beats.
 */
#include "tools/generators/Ramp.h"

#include "model/CurveMath.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
PitchPoint plainPoint (double t, double p)
{
    PitchPoint pt;
    pt.t = t;
    pt.p = p;
    return pt;
}
} // namespace

// Handles are offsets from their point, so they take the scale but not valueOffset. With fraction
// 0.25 at the end, shape times 0 and 1 land on 0.75 and 1.
std::vector<PitchPoint> placeRampShape (const std::vector<AutomationPoint>& shape, double fraction, bool atEnd,
                                        double valueScale, double valueOffset)
{
    std::vector<PitchPoint> out;
    out.reserve (shape.size ());
    for (const auto& s : shape)
    {
        PitchPoint pt;
        pt.t = atEnd ? 1.0 - fraction + fraction * s.t : fraction * s.t;
        pt.p = valueScale * s.v + valueOffset;
        pt.hix = fraction * s.hix;
        pt.hox = fraction * s.hox;
        pt.hiy = valueScale * s.hiy;
        pt.hoy = valueScale * s.hoy;
        pt.broken = s.broken;
        out.push_back (pt);
    }
    return out;
}

PitchCurveSpan applyRampToPitchCurve (const PitchCurveSpan& in, const RampSettings& s, double depthFactor)
{
    // Besides skipping ramps too short to matter, this keeps the divisions by length below away
    // from zero.
    if (in.length < 0.001 || s.time < 0.001)
        return in;
    std::vector<AutomationPoint> shape = s.shape;
    if (shape.empty ())
    {
        AutomationPoint a, b;
        a.t = 0.0;
        a.v = -1.0;
        b.t = 1.0;
        b.v = 0.0;
        shape = {a, b};
    }
    // The shape swings over two units, -1..1, hence the half: a depth of 12 with factor 1 gives a
    // scale of 6.
    const double valueScale = s.depth * 0.5 * depthFactor;
    const auto& old = in.points;
    auto curve = [&old] (double x) { return old.empty () ? 0.0 : evaluatePitchCurve (old, x); };

    PitchCurveSpan out;
    std::vector<PitchPoint> list;
    if (s.extend)
    {
        // A note of 1 beat with a 0.25 beat ramp becomes 1.25 long: keep is 0.8 and r is 0.2, so
        // an old point at 0.5 moves to 0.6 behind a leading ramp.
        const double newLength = in.length + s.time;
        const double keep = in.length / newLength, r = s.time / newLength;
        auto squeezed = [keep] (PitchPoint pt, double shift)
        {
            pt.t = pt.t * keep + shift;
            pt.hix *= keep;
            pt.hox *= keep;
            return pt;
        };
        if (! s.atEnd)
        {
            list = placeRampShape (shape, r, false, valueScale, curve (0.0));
            for (const auto& pt : old)
                list.push_back (squeezed (pt, r));
            // Starting earlier by the added time keeps the old points on the beats where they
            // were.
            out.start = in.start - s.time;
        }
        else
        {
            const double m = curve (1.0);
            // The old curve needs a point at its start, or its opening level would be lost once
            // the ramp's points follow.
            if (old.empty ())
                list.push_back (plainPoint (0.0, 0.0));
            else if (old.front ().t > 0.01)
                list.push_back (plainPoint (0.0, curve (0.0)));
            for (const auto& pt : old)
                list.push_back (squeezed (pt, 0.0));
            list.push_back (plainPoint (keep, m));
            const auto ramp = placeRampShape (shape, r, true, valueScale, m);
            list.insert (list.end (), ramp.begin (), ramp.end ());
            out.start = in.start;
        }
        out.length = newLength;
    }
    else
    {
        // A ramp longer than the note is limited to the whole note, g = 1.
        const double g = std::min (s.time, in.length) / in.length;
        if (! s.atEnd)
        {
            list = placeRampShape (shape, g, false, valueScale, curve (g));
            // Old points under the ramp, or within 0.005 after it, give way so they cannot bend
            // the joint.
            for (const auto& pt : old)
                if (pt.t > g + 0.005)
                    list.push_back (pt);
            if (list.empty () || list.back ().t < 0.99)
                list.push_back (plainPoint (1.0, curve (1.0)));
        }
        else
        {
            const double l = curve (1.0 - g);
            for (const auto& pt : old)
                if (pt.t < 1.0 - g - 0.005)
                    list.push_back (pt);
            if (list.empty () || list.front ().t > 0.01)
                list.insert (list.begin (), plainPoint (0.0, curve (0.0)));
            const auto ramp = placeRampShape (shape, g, true, valueScale, l);
            list.insert (list.end (), ramp.begin (), ramp.end ());
        }
        out.start = in.start;
        out.length = in.length;
    }
    // Every point stays, also where two share a time (the curve's evaluation takes the later of
    // them from there on); equal times keep the order they were placed in.
    std::stable_sort (list.begin (), list.end (), [] (const PitchPoint& a, const PitchPoint& b) { return a.t < b.t; });
    out.points = std::move (list);
    return out;
}

} // namespace quirkstave
