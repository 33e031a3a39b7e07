/*
 * Turns a layer's description into the curve of one note. regenerateExpressionLayer makes a
 * clamped spec and passes it to renderExpressionLayer, which picks a constant, a direct rendering,
 * or a rendering of the whole note that is then cropped. renderLayerSegment cuts envelopes or the
 * phrase to the note's range, and renderLayerShape repeats the shape by handing it to
 * renderPitchLfo on a flat base. Curves run over positions 0..1, and an empty result means there
 * is nothing to draw.
 */
#include "model/LayerRendering.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/detail/CurveTemplates.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

using detail::flatPoint;

namespace
{
// The level depth squashes toward: the replace anchor, else 0.
double anchorLevel (const ExpressionLayerSpec& spec) noexcept
{
    if (spec.cb != 2)
        return 0.0;

    return spec.an == 1 ? 0.5 : (spec.an == 2 ? 1.0 : 0.0);
}

bool depthAcrossGroup (const ExpressionLayerSpec& spec) noexcept
{
    // A ds of 0 follows the spread: across the group when sp is 1, per note otherwise. A ds of 2
    // forces across, and 1 forces per note.
    return spec.ds == 2 || (spec.ds == 0 && spec.sp == 1);
}

AutomationCurve transformedShape (const ExpressionLayerSpec& spec, double anchor)
{
    AutomationCurve shape = spec.XS;

    // Shape values of -1..1 become 0..1 less the anchor, which the renderer adds back as its base.
    // With anchor 0.5, a value of 0.5 becomes 0.25 and ends at 0.75 at full depth. Handles are
    // offsets, so they are halved but not moved.
    if (spec.cb == 2)
    {
        for (auto& pt : shape)
        {
            pt.v = (pt.v + 1.0) * 0.5 - anchor;
            pt.hiy *= 0.5;
            pt.hoy *= 0.5;
        }
    }
    else if (spec.dr == 1 || spec.dr == 2)
    {
        for (auto& pt : shape)
        {
            // A dr of 1 maps -1..1 to 0..1, and a dr of 2 maps it to -1..0.
            pt.v = spec.dr == 1 ? (1.0 + pt.v) * 0.5 : (pt.v - 1.0) * 0.5;
            pt.hiy *= 0.5;
            pt.hoy *= 0.5;
        }
    }

    return shape;
}
} // namespace

ExpressionLayerSpec ExpressionLayerSpec::fromLayer (const ExpressionLayer& layer)
{
    ExpressionLayerSpec spec;
    // Stored integers outside the known range are pulled to the nearest valid choice, so the
    // comparisons in the renderers can rely on them.
    spec.ln = std::clamp (layer.ln, 0, 3);
    spec.sp = std::clamp (layer.sp, 0, 2);
    spec.cb = std::clamp (layer.cb, 0, 2);
    spec.dp = layer.dp;
    spec.cy = layer.cy;
    spec.XS = layer.XS;
    spec.XD = layer.XD;
    spec.XV = layer.XV;
    spec.ds = std::clamp (layer.ds, 0, 2);
    spec.ss = std::clamp (layer.ss, 0, 2);
    spec.ft = std::clamp (layer.ft, 0, 1);
    spec.lb = layer.lb;
    spec.lp = layer.lp;
    spec.ae = layer.ae;
    spec.lk = layer.lk;
    spec.an = std::clamp (layer.an, 0, 2);
    spec.dr = std::clamp (layer.dr, 0, 2);
    spec.vo = layer.vo != 0;
    spec.pc = layer.pc != 0;
    return spec;
}

//==============================================================================
AutomationCurve stretchCurveForPartialCycle (const std::vector<AutomationPoint>& curve, bool atEnd, double ratio)
{
    AutomationCurve out = curve;

    if (out.size () < 2)
        return out;

    for (auto& pt : out)
    {
        // The envelope is squeezed into the part that survives the crop, whose rescaling then
        // restores its timing. For 2.5 cycles rendered as 3 the ratio is 0.833, so a point at 0.5
        // moves to 0.417, or to 0.583 when the end survives.
        pt.t = atEnd ? ratio * pt.t + (1.0 - ratio) : ratio * pt.t;
        pt.hix *= ratio;
        pt.hox *= ratio;
    }

    if (atEnd)
    {
        out.front ().hix = 0.0;
        out.front ().hiy = 0.0;
        // The part to be cropped away holds the nearest envelope value, with the handle cleared so
        // that the hold stays flat.
        out.insert (out.begin (), flatPoint<AutomationPoint> (0.0, out.front ().v));
    }
    else
    {
        out.back ().hox = 0.0;
        out.back ().hoy = 0.0;
        out.push_back (flatPoint<AutomationPoint> (1.0, out.back ().v));
    }

    return out;
}

PitchCurve renderLayerShape (const ExpressionLayerSpec& spec, int speedAnchor)
{
    if (spec.XS.size () < 2 || ! std::isfinite (spec.cy) || spec.cy < 0.05)
        return {};

    // The cap is a whole number, so the repeated call does not enter the fractional branch.
    if (spec.cy > maxLayerCycles)
    {
        ExpressionLayerSpec capped = spec;
        capped.cy = maxLayerCycles;
        return renderLayerShape (capped, speedAnchor);
    }

    // The small tolerance keeps a count such as 3.0000005 at 3 instead of rounding it up to 4.
    const double whole = std::ceil (spec.cy - 1e-6);

    if (whole - spec.cy > 1e-6 && spec.dp >= 1e-4)
    {
        // A fractional count: render whole cycles stretched, then keep the part that survives.
        const double ratio = spec.cy / whole;
        const bool atEnd = speedAnchor == 1;
        ExpressionLayerSpec stretched = spec;
        stretched.cy = whole;
        stretched.XD = stretchCurveForPartialCycle (spec.XD, atEnd, ratio);
        stretched.XV = stretchCurveForPartialCycle (spec.XV, atEnd, ratio);
        const auto rendered = renderLayerShape (stretched, speedAnchor);
        // Three cycles cut to 0.833 of their length leave 2.5. Keeping the end lets the last cycle
        // finish with the note, while keeping the start lets the first one begin with it.
        return atEnd ? slicePitchCurve (rendered, 1.0 - ratio, 1.0) : slicePitchCurve (rendered, 0.0, ratio);
    }

    const double anchor = anchorLevel (spec);

    if (spec.dp < 1e-4)
    {
        // A replacing layer without depth still has to give a level, so it rests on the anchor.
        // The other kinds contribute nothing.
        if (spec.cb == 2)
            return {flatPoint<PitchPoint> (0.0, anchor), flatPoint<PitchPoint> (1.0, anchor)};

        return {};
    }

    PitchLfo lfo;
    lfo.t0 = 0.0;
    lfo.t1 = 1.0;
    // Equal ends give a flat base, so the wave swings around the anchor.
    lfo.p0 = lfo.p1 = anchor;
    lfo.ai0 = lfo.ai1 = -1;
    lfo.cy = spec.cy;
    lfo.dp = spec.dp;
    lfo.tied = false;
    lfo.perp = false;
    lfo.sa = std::clamp (speedAnchor, 0, 2);
    lfo.xe = true;
    lfo.DP = spec.XD;
    lfo.EP = spec.XV;
    lfo.SP = transformedShape (spec, anchor);

    // The renderer merges the first point of a cycle into the last point of the one before and
    // keeps the earlier value. A shape running from -1 to 1 would therefore lose its jump back. At
    // 100 cycles it is squeezed to 0.997 of the cycle and returns to -1 in the rest.
    if (spec.cy > 1.000000001 && std::abs (lfo.SP.front ().v - lfo.SP.back ().v) > 1e-6)
    {
        // Each cycle returns to its start value in its last 0.1 % to 3 %, so cycles join.
        const double g = 1.0 - std::clamp (spec.cy * 3e-5, 0.001, 0.03);

        for (auto& pt : lfo.SP)
        {
            pt.t *= g;
            pt.hix *= g;
            pt.hox *= g;
        }

        lfo.SP.back ().hox = 0.0;
        lfo.SP.back ().hoy = 0.0;
        lfo.SP.push_back (flatPoint<AutomationPoint> (1.0, lfo.SP.front ().v));
    }

    PitchCurve rendered = renderPitchLfo (lfo);

    if (rendered.empty ())
        return rendered;

    // Together with the next step this makes the curve span 0..1 even if the renderer's first or
    // last point lies inside.
    if (rendered.front ().t > 1e-6)
        rendered.insert (rendered.begin (), flatPoint<PitchPoint> (0.0, rendered.front ().p));

    if (rendered.back ().t < 0.999999)
        rendered.push_back (flatPoint<PitchPoint> (1.0, rendered.back ().p));

    return rendered;
}

PitchCurve renderLayerShapeWithRate (const ExpressionLayerSpec& spec, double beats)
{
    const double cycleBeats = std::clamp (spec.lb, 1.0 / 64.0, 64.0);
    beats = std::max (beats, 1e-6);

    if (spec.lp)
    {
        ExpressionLayerSpec looped = spec;
        // A 2-beat note with cycles of 0.5 beats gets 4 cycles. With ae set, the speed anchor
        // makes the last cycle end with the note.
        looped.cy = beats / cycleBeats;
        return renderLayerShape (looped, spec.ae ? 1 : 0);
    }

    ExpressionLayerSpec once = spec;
    once.cy = 1.0;
    PitchCurve cycle = renderLayerShape (once, 0);

    if (cycle.size () <= 1)
        return cycle;

    // The share of the note that one cycle takes. A 4-beat cycle on a 1-beat note gives 4, so a
    // quarter of the cycle is kept; a 1-beat cycle on a 4-beat note gives 0.25 and fills a quarter
    // of the note.
    const double q = cycleBeats / beats;

    if (q >= 1.0)
        return spec.ae ? slicePitchCurve (cycle, 1.0 - 1.0 / q, 1.0) : slicePitchCurve (cycle, 0.0, 1.0 / q);

    PitchCurve out;
    out.reserve (cycle.size () + 1);

    if (spec.ae)
    {
        // The lane holds the shape's first value until the cycle arrives at the note's end.
        out.push_back (flatPoint<PitchPoint> (0.0, cycle.front ().p));

        for (auto pt : cycle)
        {
            pt.t = 1.0 - q + q * pt.t;
            pt.hix *= q;
            pt.hox *= q;
            out.push_back (pt);
        }

        // Index 1 is the cycle's first point, behind the hold point. Its incoming handle would
        // otherwise bend the flat stretch.
        out[1].hix = 0.0;
        out[1].hiy = 0.0;
    }
    else
    {
        for (auto pt : cycle)
        {
            pt.t *= q;
            pt.hix *= q;
            pt.hox *= q;
            out.push_back (pt);
        }

        // After its single cycle the lane holds the last value to the end of the note.
        out.back ().hox = 0.0;
        out.back ().hoy = 0.0;
        out.push_back (flatPoint<PitchPoint> (1.0, out.back ().p));
    }

    return out;
}

PitchCurve renderLayerSegment (const ExpressionLayerSpec& spec, double r0, double r1, double beats)
{
    const bool depthAcross = depthAcrossGroup (spec);

    if (spec.sp == 0 && spec.ft == 1 && beats > 0.0)
    {
        ExpressionLayerSpec part = spec;

        // Each note gets its own stretch of an envelope that runs across the group, while the
        // cycles themselves restart on the note.
        if (depthAcross)
            part.XD = sliceAutomationCurve (spec.XD, r0, r1);

        if (spec.ss == 2)
            part.XV = sliceAutomationCurve (spec.XV, r0, r1);

        return renderLayerShapeWithRate (part, beats);
    }

    if (spec.sp == 1)
    {
        ExpressionLayerSpec phrase = spec;

        // A per-note depth must not be applied over the whole phrase, so it is left out here and
        // applied after the slice.
        if (! depthAcross)
            phrase.XD.clear ();

        PitchCurve out = slicePitchCurve (renderLayerShape (phrase, 0), r0, r1);

        if (! depthAcross && spec.XD.size () > 1)
        {
            // Depth per note: the envelope runs over the note's own 0..1.
            const double m = anchorLevel (spec);
            const auto depthAt = [&spec] (double t) { return std::clamp (evaluateCurve (spec.XD, t), 0.0, 1.0); };

            for (auto& pt : out)
            {
                const double d = pt.p - m;
                const double p = d * depthAt (pt.t) + m;
                // The end of the handle is scaled toward the anchor with the depth at its own
                // time, then made relative to the new point. With anchor 0, value 1, handle 0.2
                // and depth 0.5 at both times, the point becomes 0.5 and the handle 0.1.
                pt.hiy = (d + pt.hiy) * depthAt (pt.t + pt.hix) + m - p;
                pt.hoy = (d + pt.hoy) * depthAt (pt.t + pt.hox) + m - p;
                pt.p = p;
            }
        }

        return out;
    }

    ExpressionLayerSpec part = spec;

    if (depthAcross)
        part.XD = sliceAutomationCurve (spec.XD, r0, r1);

    if (spec.ss == 2)
        part.XV = sliceAutomationCurve (spec.XV, r0, r1);

    return renderLayerShape (part, 0);
}

PitchCurve renderExpressionLayer (const ExpressionLayerSpec& spec, double u0, double u1, double noteLengthBeats,
                                  double p0, double p1)
{
    if (spec.sp == 2)
    {
        const auto whole = renderLayerShape (spec, 0);

        if (whole.empty ())
            return {};

        // The note's place in the group picks one level from the shape, which is held for the
        // whole note.
        const double c = evaluatePitchCurve (whole, std::clamp (u0, 0.0, 1.0));
        return {flatPoint<PitchPoint> (0.0, c), flatPoint<PitchPoint> (1.0, c)};
    }

    if (spec.sp == 1 || p1 - p0 < 1e-9 || (p0 < 1e-12 && p1 > 0.999999999999))
        return renderLayerSegment (spec, u0, u1, noteLengthBeats);

    // Spread 0 on part of a note: render as if the layer covered the whole note, keep the part.
    const double e = (u1 - u0) / (p1 - p0);
    // Extends the group range linearly from the covered part to the whole note. A part 0.25..0.75
    // with range 0.2..0.4 gives a width of 0.4 from 0.1, so the range is 0.1..0.5, and a length of
    // 1 beat becomes 2 before the crop.
    const double d = u0 - p0 * e;
    return slicePitchCurve (renderLayerSegment (spec, d, d + e, noteLengthBeats / (p1 - p0)), p0, p1);
}

void regenerateExpressionLayer (ExpressionLayer& layer, double noteLengthBeats)
{
    layer.XG = renderExpressionLayer (ExpressionLayerSpec::fromLayer (layer), layer.u0, layer.u1, noteLengthBeats,
                                      layer.p0, layer.p1);
    // The refit at publication compares this with the note's length to find time-fitted curves
    // that are out of date.
    layer.generatedLength = noteLengthBeats;
}

} // namespace quirkstave
