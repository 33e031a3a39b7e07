/*
 * Cuts the expression layers and LFOs of one note down to a slice a..b and writes them into
 * another. Elements already in the target are overwritten from the given indices on and new ones
 * are appended only past the end, so repeated slicing can reuse their storage.
 * NoteData::sliceExpressionLayers starts at the end of both lists and therefore only appends.
 */
#include "model/detail/ExpressionSlicing.h"
#include "model/CurveMath.h"

#include <algorithm>

namespace quirkstave
{

namespace detail
{
namespace
{
// The reference lasts only until the list grows again.
template <typename Element>
Element& elementAt (std::vector<Element>& list, std::size_t index)
{
    return index < list.size () ? list[index] : list.emplace_back ();
}

// Everything but the rendered points, which the caller computes in place.
void copyDescription (const ExpressionLfo& from, ExpressionLfo& to)
{
    to.type = from.type;
    to.t0 = from.t0;
    to.t1 = from.t1;
    to.v0 = from.v0;
    to.v1 = from.v1;
    to.ai0 = from.ai0;
    to.ai1 = from.ai1;
    to.cy = from.cy;
    to.dp = from.dp;
    to.tied = from.tied;
    to.perp = from.perp;
    to.xe = from.xe;
    to.ESP = from.ESP;
    to.EDP = from.EDP;
    to.EEP = from.EEP;
}
} // namespace

// Returns every field to its default but keeps the capacity of the four lists: they are emptied,
// swapped into a fresh layer and moved back with it.
void resetKeepingStorage (ExpressionLayer& layer) noexcept
{
    ExpressionLayer fresh;
    layer.XS.clear ();
    layer.XD.clear ();
    layer.XV.clear ();
    layer.XG.clear ();
    fresh.XS.swap (layer.XS);
    fresh.XD.swap (layer.XD);
    fresh.XV.swap (layer.XV);
    fresh.XG.swap (layer.XG);
    layer = std::move (fresh);
}

// Source and target must be different notes, since growing the target's lists would invalidate the
// loops over the source. The returned indices lie one past the last elements written; anything
// beyond them is left in place.
SlicedCounts writeSlicedExpression (const NoteData& source, double a, double b, NoteData& target,
                                    std::size_t layerIndex, std::size_t lfoIndex, std::vector<PitchPoint>& pitchScratch,
                                    std::vector<AutomationPoint>& automationScratch)
{
    // Also keeps the divisions by b - a below away from zero.
    if (b - a < 1e-9)
        return {layerIndex, lfoIndex};

    const bool wholeOnEachSlice = source.hasChop && source.Chop.xw;

    for (const auto& layer : source.ExprLayer)
    {
        // A skipped layer uses up no target index, so the output has no gaps.
        if (layer.ln > 2 || layer.XG.size () < 2)
            continue;

        auto& out = elementAt (target.ExprLayer, layerIndex++);
        resetKeepingStorage (out);
        out.g = layer.g;
        out.ln = layer.ln;
        out.cb = layer.cb;
        out.sp = layer.sp;
        out.ft = layer.ft;
        out.ae = layer.ae;
        out.u0 = layer.u0;
        out.u1 = layer.u1;
        out.p0 = layer.p0;
        out.p1 = layer.p1;
        out.dp = layer.dp;
        out.cy = layer.cy;
        out.lb = layer.lb;
        out.generatedLength = layer.generatedLength;
        // Set on every copy, whatever the source layer holds.
        out.lk = true;

        if (! wholeOnEachSlice || layer.sp != 0)
        {
            cropPitchCurveInto (layer.XG, a, b, out.XG, pitchScratch);
            // The ranges shrink in proportion: with p0 = 60 and p1 = 64, a slice 0.25..0.5 gets
            // 61..62.
            const double du = layer.u1 - layer.u0;
            const double dp = layer.p1 - layer.p0;
            out.u0 = layer.u0 + du * a;
            out.u1 = layer.u0 + du * b;
            out.p0 = layer.p0 + dp * a;
            out.p1 = layer.p0 + dp * b;
        }
        else if (layer.ft == 1)
        {
            // Timed cycles restart on every piece: its own length's worth of the curve.
            const double w = b - a;

            // With ae set the piece takes the end of the curve, otherwise its start: a width of
            // 0.25 reads 0.75..1 or 0..0.25.
            if (layer.ae)
                cropPitchCurveInto (layer.XG, 1.0 - w, 1.0, out.XG, pitchScratch);
            else
                cropPitchCurveInto (layer.XG, 0.0, w, out.XG, pitchScratch);
        }
        else
        {
            out.XG = layer.XG;
        }
    }

    for (const auto& lfo : source.ExprLFO)
    {
        if (lfo.EAP.size () < 2)
            continue;

        // Only the overlap of LFO and slice survives, even when the layers are repeated whole.
        const double u = std::max (lfo.t0, a);
        const double v = std::min (lfo.t1, b);

        if (v - u < 1e-9)
            continue;

        auto& out = elementAt (target.ExprLFO, lfoIndex++);
        copyDescription (lfo, out);
        cropAutomationCurveInto (lfo.EAP, u, v, out.EAP, automationScratch);

        // Maps 0..1 across the overlap to the slice's own time. An LFO over 0.2..0.6 in a slice
        // 0.4..0.8 overlaps at 0.4..0.6, giving scale 0.5, shift 0 and a new range of 0..0.5.
        const double scale = (v - u) / (b - a);
        const double shift = (u - a) / (b - a);

        for (auto& pt : out.EAP)
        {
            pt.t = pt.t * scale + shift;
            // Handles are offsets from their point, so they scale but do not shift.
            pt.hix *= scale;
            pt.hox *= scale;
        }

        out.t0 = shift;
        out.t1 = (v - a) / (b - a);
    }

    return {layerIndex, lfoIndex};
}
} // namespace detail

void NoteData::sliceExpressionLayers (const NoteData& source, double a, double b, NoteData& target)
{
    if (&source == &target)
    {
        // Slicing a note into itself reads from a copy, because the lists being read would
        // otherwise grow during the loops.
        const NoteData copy = source;
        sliceExpressionLayers (copy, a, b, target);
        return;
    }

    PitchCurve pitchScratch;
    AutomationCurve automationScratch;
    detail::writeSlicedExpression (source, a, b, target, target.ExprLayer.size (), target.ExprLFO.size (), pitchScratch,
                                   automationScratch);
}

} // namespace quirkstave
