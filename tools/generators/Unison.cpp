/*
 * Turns one note into a stack of detuned copies. Offsets are computed first, then each copy has
 * its pitch points shifted by its offset, scaled over time by the depth curve. When a depth curve
 * shaped the copy, its LFO spans are then fitted to the new points and rendered again, so that
 * step must come after the points are final and sorted.
 */
#include "tools/generators/Unison.h"

#include "model/CurveMath.h"
#include "model/LfoRendering.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
/** The depth curve read with the pitch-curve rule. */
double depthAt (const std::vector<PitchPoint>& depth, double t)
{
    return std::clamp (evaluatePitchCurve (depth, t), 0.0, 1.0);
}

// A negative offset turns the vertical handles over together with the value, so lower voices
// mirror the upper ones.
PitchPoint depthPoint (const AutomationPoint& d, double offset)
{
    PitchPoint pt;
    pt.t = d.t;
    pt.p = std::clamp (d.v, 0.0, 1.0) * offset;
    if (hasHandles (d))
    {
        pt.hix = d.hix;
        pt.hox = d.hox;
        pt.hiy = d.hiy * offset;
        pt.hoy = d.hoy * offset;
        pt.broken = d.broken;
    }
    return pt;
}
} // namespace

std::vector<double> unisonDetuneOffsets (int voices, double detune)
{
    std::vector<double> offsets;
    if (voices < 2)
        return offsets;
    // Odd counts have a centre voice: 5 voices at 0.2 give -0.2, -0.1, 0, 0.1, 0.2.
    if (voices % 2 == 1)
    {
        const int half = (voices - 1) / 2;
        for (int k = half; k >= 1; --k)
            offsets.push_back (-((double) k / half) * detune);
        offsets.push_back (0.0);
        for (int k = 1; k <= half; ++k)
            offsets.push_back (((double) k / half) * detune);
    }
    else
    {
        const int half = voices / 2;
        // Even counts have no centre voice; 4 voices at 0.3 have den 3 and give -0.3, -0.1, 0.1,
        // 0.3.
        const double den = 2.0 * half - 1.0;
        for (int k = half; k >= 1; --k)
            offsets.push_back (-((2.0 * k - 1.0) / den) * detune);
        for (int k = 1; k <= half; ++k)
            offsets.push_back (((2.0 * k - 1.0) / den) * detune);
    }
    return offsets;
}

std::vector<NoteData> buildUnisonVoices (const NoteData& source, int voices, double detune,
                                         const std::vector<AutomationPoint>& depthCurve)
{
    // Written as a negated comparison so that a NaN detune also ends here.
    if (voices < 2 || ! (detune >= 0.0001))
    {
        auto copy = source;
        copy.id = 0;
        return {copy};
    }
    std::vector<PitchPoint> depth;
    for (const auto& d : depthCurve)
    {
        PitchPoint pt;
        pt.t = d.t;
        pt.p = d.v;
        pt.hix = d.hix;
        pt.hiy = d.hiy;
        pt.hox = d.hox;
        pt.hoy = d.hoy;
        depth.push_back (pt);
    }
    std::vector<NoteData> result;
    for (const double f : unisonDetuneOffsets (voices, detune))
    {
        auto copy = source;
        copy.id = 0;
        copy.sgrp = 0;
        const bool zero = std::abs (f) < 0.0001;
        if (depthCurve.empty () || zero)
        {
            // Read before the shift: a note without pitch points gets two explicit ones holding
            // the offset from start to end.
            const bool flat = copy.PP.empty ();
            copy.shiftPitchCurve (f);
            if (flat)
                copy.PP = {PitchPoint{0.0, f}, PitchPoint{1.0, f}};
            result.push_back (std::move (copy));
            continue;
        }
        if (copy.PP.empty ())
            for (const auto& d : depthCurve)
                copy.PP.push_back (depthPoint (d, f));
        else
        {
            // With an offset of -0.2 and a depth of 0.5 at its time, a point moves down by 0.1.
            for (auto& pt : copy.PP)
                pt.p += depthAt (depth, pt.t) * f;
            for (const auto& d : depthCurve)
            {
                // The search includes depth points added in earlier rounds, so of two that lie
                // closer than 0.005 the second is left out.
                const bool near = std::any_of (copy.PP.begin (), copy.PP.end (),
                                               [&d] (const PitchPoint& pt) { return std::abs (pt.t - d.t) < 0.005; });
                if (near || ! (d.t > 0.001 && d.t < 0.999))
                    continue;
                auto pt = depthPoint (d, f);
                // The base pitch comes from the source because the copy's own points already carry
                // the offset.
                pt.p += evaluatePitchCurve (source.PP, d.t);
                copy.PP.push_back (pt);
            }
            sortPointsByTime (copy.PP);
        }
        copy.resolveAnchorIndices ();
        const auto& points = copy.PP;
        // Finds the closest point within 0.05, or keeps the old time; the earlier point wins a
        // tie.
        auto nearestTime = [&points] (double old)
        {
            double best = old, distance = 1e300;
            for (const auto& pt : points)
                if (std::abs (pt.t - old) < distance)
                {
                    distance = std::abs (pt.t - old);
                    best = pt.t;
                }
            return distance <= 0.05 ? best : old;
        };
        for (auto& lfo : copy.LFO)
        {
            const double old0 = lfo.t0, old1 = lfo.t1;
            const int n = (int) points.size ();
            // Anchor indices are used when both fall inside the point list; otherwise both ends
            // are matched by time.
            if (lfo.ai0 >= 0 && lfo.ai0 < n && lfo.ai1 >= 0 && lfo.ai1 < n)
            {
                lfo.t0 = points[(size_t) lfo.ai0].t;
                lfo.t1 = points[(size_t) lfo.ai1].t;
            }
            else
            {
                lfo.t0 = nearestTime (old0);
                lfo.t1 = nearestTime (old1);
            }
            // Both ends may have landed on one point, which would leave no span, so the old times
            // return.
            if (lfo.t0 >= lfo.t1)
            {
                lfo.t0 = old0;
                lfo.t1 = old1;
            }
            lfo.p0 = evaluatePitchCurve (points, lfo.t0);
            lfo.p1 = evaluatePitchCurve (points, lfo.t1);
            lfo.GP = renderPitchLfo (lfo, [&points] (double t) { return evaluatePitchCurve (points, t); });
        }
        result.push_back (std::move (copy));
    }
    return result;
}

} // namespace quirkstave
