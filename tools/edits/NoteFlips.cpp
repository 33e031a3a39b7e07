/*
 * Reverses, inverts or stretches a list of notes in place. Each function first measures the extent
 * or anchor over the whole list, then rewrites the notes, because moving one earlier would shift
 * the reference for the rest. The horizontal flip also re-sorts curve points, so the LFO and chop
 * fields that hold point indices are translated through maps returned by mirrorPointsInTime. The
 * vertical flip keeps the point order and needs no maps.
 */
#include "tools/edits/NoteFlips.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quirkstave
{

namespace
{
/** Mirrors a curve in time (t -> 1 - t, handles traded and negated), re-sorted stably; the map of
    old to new indices. */
template <typename Points>
std::vector<int> mirrorPointsInTime (Points& points)
{
    for (auto& p : points)
    {
        // Handles are offsets from their point, so reversing time swaps the incoming and outgoing
        // one and negates x: an outgoing (0.1, 2) becomes an incoming (-0.1, 2).
        p.t = 1.0 - p.t;
        const double hix = p.hix, hiy = p.hiy;
        p.hix = -p.hox;
        p.hiy = p.hoy;
        p.hox = -hix;
        p.hoy = hiy;
    }

    std::vector<int> order (points.size ());
    std::iota (order.begin (), order.end (), 0);
    std::stable_sort (order.begin (), order.end (),
                      [&] (int a, int b) { return points[(std::size_t) a].t < points[(std::size_t) b].t; });

    Points sorted;
    sorted.reserve (points.size ());
    std::vector<int> oldToNew (points.size (), -1);

    for (std::size_t k = 0; k < order.size (); ++k)
    {
        sorted.push_back (points[(std::size_t) order[k]]);
        // order lists old indices by new position; this stores the inverse, which is what index
        // fields need.
        oldToNew[(std::size_t) order[k]] = (int) k;
    }

    points = std::move (sorted);
    return oldToNew;
}

int mapped (const std::vector<int>& map, int index) noexcept
{
    // Any index outside the map, such as -1, comes back as -1.
    return index >= 0 && index < (int) map.size () ? map[(std::size_t) index] : -1;
}
} // namespace

bool flipNotesHorizontal (std::vector<NoteData>& notes)
{
    if (notes.empty ())
        return false;

    double lo = notes.front ().start, hi = notes.front ().endBeat ();

    for (const auto& n : notes)
    {
        lo = std::min (lo, n.start);
        hi = std::max (hi, n.endBeat ());
    }

    for (auto& n : notes)
    {
        // The old end becomes the new start. With notes at 0-1 and 3-4 the extent is 0 to 4, so
        // the first note moves to 4 + 0 - 0 - 1 = 3.
        n.start = std::max (0.0, hi + lo - n.start - n.len);
        // A layer's shape is the note's own once baked: it mirrors with the lanes.
        n.bakeExpressionLayers (-1);

        // The maps are taken after baking, so they describe the points the lanes finally hold, and
        // before the LFO and chop indices that depend on them are rewritten.
        const auto pitchMap = mirrorPointsInTime (n.PP);
        const auto pressureMap = mirrorPointsInTime (n.PressP);
        const auto slideMap = mirrorPointsInTime (n.SlideP);
        const auto panMap = mirrorPointsInTime (n.PanP);

        for (auto& lfo : n.LFO)
        {
            const double t0 = lfo.t0;
            // A span of 0.2 to 0.5 becomes 0.5 to 0.8; the values and point indices at its two
            // ends trade places with it.
            lfo.t0 = 1.0 - lfo.t1;
            lfo.t1 = 1.0 - t0;
            std::swap (lfo.p0, lfo.p1);
            const int ai0 = lfo.ai0;
            lfo.ai0 = mapped (pitchMap, lfo.ai1);
            lfo.ai1 = mapped (pitchMap, ai0);
            mirrorPointsInTime (lfo.SP);
            mirrorPointsInTime (lfo.DP);
            mirrorPointsInTime (lfo.EP);
            mirrorPointsInTime (lfo.GP);

            if (lfo.sa == 0 || lfo.sa == 1)
                lfo.sa = 1 - lfo.sa;
        }

        for (auto& lfo : n.ExprLFO)
        {
            // ai0 and ai1 index the points of the lane this LFO acts on, so the map must come from
            // that same lane.
            const auto& map = lfo.type == 1 ? slideMap : (lfo.type == 2 ? panMap : pressureMap);
            const double t0 = lfo.t0;
            lfo.t0 = 1.0 - lfo.t1;
            lfo.t1 = 1.0 - t0;
            std::swap (lfo.v0, lfo.v1);
            const int ai0 = lfo.ai0;
            lfo.ai0 = mapped (map, lfo.ai1);
            lfo.ai1 = mapped (map, ai0);
            mirrorPointsInTime (lfo.ESP);
            mirrorPointsInTime (lfo.EDP);
            mirrorPointsInTime (lfo.EEP);
            mirrorPointsInTime (lfo.EAP);
        }

        if (n.hasChop)
        {
            auto& chop = n.Chop;
            const double rs = chop.rs;
            chop.rs = 1.0 - chop.re;
            chop.re = 1.0 - rs;
            const int ra0 = chop.ra0;
            chop.ra0 = mapped (pitchMap, chop.ra1);
            chop.ra1 = mapped (pitchMap, ra0);

            for (auto& x : chop.CSlice)
                x = 1.0 - x;

            // Mirroring leaves ascending slices descending; sorting restores the order.
            std::sort (chop.CSlice.begin (), chop.CSlice.end ());

            // The old end supplies the new start, so a range with s below e keeps that order.
            for (auto& range : chop.CRG)
                range = {1.0 - range.e, 1.0 - range.s};

            std::sort (chop.CRG.begin (), chop.CRG.end (),
                       [] (const ChopRange& a, const ChopRange& b) { return a.s != b.s ? a.s < b.s : a.e < b.e; });
            mirrorPointsInTime (chop.CSP);
            mirrorPointsInTime (chop.CVP);
            mirrorPointsInTime (chop.CGP);
        }
    }

    return true;
}

bool flipNotesVertical (std::vector<NoteData>& notes)
{
    // The inverted limits survive when the list is empty, which the lo > hi test below detects.
    double lo = 1e300, hi = -1e300;

    for (const auto& n : notes)
    {
        auto extend = [&] (double v)
        {
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        };

        extend (n.nn);

        for (const auto& p : n.PP)
            extend (n.nn + p.p);

        for (const auto& lfo : n.LFO)
            for (const auto& p : lfo.GP)
                extend (n.nn + p.p);
    }

    if (lo > hi)
        return false;

    for (auto& n : notes)
    {
        // Notes 60 and 64, the latter with a point at +0.5, span 60 to 64.5. Note 64 gives m =
        // 60.5, g = 61 and r = -0.5; its point becomes -0.5 - 0.5 = -1, which sounds at 60, the
        // mirror of 64.5.
        const double m = hi + lo - n.nn;
        // When m falls outside 0 to 127, r carries the whole excess: m = 130 gives g = 127 and r =
        // 3.
        const int g = std::clamp ((int) std::round (m), 0, 127);
        const double r = m - g;
        n.nn = g;

        auto mirrorValues = [r] (PitchCurve& points)
        {
            for (auto& p : points)
            {
                p.p = r - p.p;
                p.hiy = -p.hiy;
                p.hoy = -p.hoy;
            }
        };

        mirrorValues (n.PP);

        for (auto& lfo : n.LFO)
        {
            lfo.p0 = r - lfo.p0;
            lfo.p1 = r - lfo.p1;
            mirrorValues (lfo.GP);
        }
    }

    return true;
}

double timeStretchNotes (std::vector<NoteData>& notes, double factor)
{
    if (notes.empty ())
        return 0.0;

    double anchor = notes.front ().start;

    for (const auto& n : notes)
        anchor = std::min (anchor, n.start);

    for (auto& n : notes)
    {
        // The anchor stays fixed: with anchor 2 and factor 1.5, a start at 4 moves to 5.
        n.start = (n.start - anchor) * factor + anchor;
        n.len = std::max (0.01, n.len * factor);
    }

    return anchor;
}

} // namespace quirkstave
