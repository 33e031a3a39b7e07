/*
 * Thins the curves of a freshly recorded take once, and moves every time stored in a note when its
 * time base is shifted or scaled. The simplifier clears the fresh flag, sends the pitch points
 * down one of several routes, then treats the three expression lanes alike. LFOs refer to curve
 * points by index, so the route that thins around them must look those indices up again. Remapping
 * moves the points first, because anchored LFO ends copy their times.
 */
#include "model/CurveSimplify.h"
#include "model/NoteData.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
std::vector<std::pair<double, double>> pairsOf (const PitchCurve& points)
{
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve (points.size ());
    for (const auto& pt : points)
        pairs.emplace_back (pt.t, pt.p);
    return pairs;
}

// The mask needs an entry for every point; marked points keep their order and their handles.
PitchCurve marked (const PitchCurve& points, const std::vector<bool>& mask)
{
    PitchCurve out;
    for (size_t i = 0; i < points.size (); ++i)
        if (mask[i])
            out.push_back (points[i]);
    return out;
}

bool insideAny (const std::vector<std::pair<double, double>>& spans, double t) noexcept
{
    for (const auto& [a, b] : spans)
        if (t >= a && t <= b)
            return true;
    return false;
}

/** Fits only the runs between pitch LFOs, so that the points an LFO rides on stay exactly. */
void simplifyAroundLfos (NoteData& note, const MusicalFitSettings& fit)
{
    // The spans are widened by 1e-9 so that a point sitting on an LFO's end still counts as inside
    // after rounding.
    std::vector<std::pair<double, double>> spans;
    for (const auto& lfo : note.LFO)
        spans.emplace_back (lfo.t0 - 1e-9, lfo.t1 + 1e-9);

    PitchCurve out, run;
    auto flush = [&]
    {
        // A run of three points or fewer passes through unfitted.
        if (run.size () > 3)
            run = fitMusicalCurve (run, fit);
        out.insert (out.end (), run.begin (), run.end ());
        run.clear ();
    };
    for (const auto& pt : note.PP)
    {
        if (insideAny (spans, pt.t))
        {
            // The pending run goes out before the LFO point, which keeps the output in time order.
            flush ();
            out.push_back (pt);
        }
        else
            run.push_back (pt);
    }
    flush ();

    const double L = note.len;
    const double reach = std::max (1.2 * fit.splitTolerance, 0.08);
    // Each removal changes the chord its neighbours are measured against, so passes repeat until
    // one removes nothing. The first and last points are never candidates.
    for (bool removed = true; removed;)
    {
        removed = false;
        for (size_t i = 1; i + 1 < out.size ();)
        {
            const auto &prev = out[i - 1], &pt = out[i], &next = out[i + 1];
            const bool close =
                (pt.t - prev.t) * L <= fit.minAnchorSpacingBeats || (next.t - pt.t) * L <= fit.minAnchorSpacingBeats;
            const double span = next.t - prev.t;
            const double u = span <= 1e-12 ? 0.0 : (pt.t - prev.t) / span;
            if (! insideAny (spans, pt.t) && close && std::abs (pt.p - (prev.p + (next.p - prev.p) * u)) <= reach)
            {
                // The index stays put, since the next point has just moved into this place.
                out.erase (out.begin () + (std::ptrdiff_t) i);
                removed = true;
            }
            else
                ++i;
        }
    }

    note.PP = std::move (out);
    for (auto& lfo : note.LFO)
    {
        // Points were added and removed, so old indices mean nothing now. An end without a point
        // at its time stays at -1.
        lfo.ai0 = lfo.ai1 = -1;
        for (int i = 0; i < (int) note.PP.size (); ++i)
        {
            const double t = note.PP[(size_t) i].t;
            if (lfo.ai0 < 0 && std::abs (t - lfo.t0) <= 1e-9)
                lfo.ai0 = i;
            if (std::abs (t - lfo.t1) <= 1e-9)
                lfo.ai1 = i;
        }
    }
}
} // namespace

void NoteData::simplifyRecordedTake (bool fine, int mode, double gridStep, double pitchStrength, double exprStrength,
                                     bool lfoAware)
{
    if (! freshTake)
        return;
    // Cleared before the mode is looked at, so even simplifyNone uses up the one chance to
    // simplify.
    freshTake = false;
    if (mode == simplifyNone)
        return;

    const double s = pitchStrength;
    const double geometric = fine ? 0.002 : toleranceFromStrength (s);
    MusicalFitSettings fit;
    // With a strength of 0.5 and fine off, the level range is 0.07, the turn depth 0.21 and the
    // anchor spacing 0.04 beats.
    fit.levelRange = fine ? 0.04 : 0.06 * s + 0.04;
    fit.minHoldBeats = 0.1;
    fit.turnDepth = fine ? 0.05 : 0.3 * s + 0.06;
    fit.splitTolerance = fine ? 0.004 : geometric;
    fit.gridStep = gridStep;
    fit.minAnchorSpacingBeats = 0.05 * s + 0.015;
    fit.gridWindowBeats = 0.045;
    fit.timeOffsetBeats = start;
    fit.beatsPerUnit = len;
    fit.straightDelta = 0.3;

    std::vector<bool> mask;
    if (lfoAware)
    {
        // In any other case an LFO-aware call leaves the pitch points as they are; the lanes below
        // are still simplified.
        if (mode == simplifyMusical && ! LFO.empty () && PP.size () >= 4)
            simplifyAroundLfos (*this, fit);
    }
    else if (mode != simplifyMusical || PP.size () < 4)
    {
        if (PP.size () >= 3)
        {
            douglasPeuckerKeepMask (pairsOf (PP), geometric, mask);
            PP = marked (PP, mask);
        }
    }
    else
    {
        // Very long takes get a light thinning before the musical fit. A mask that keeps fewer
        // than two points is ignored.
        if (PP.size () > 4000)
        {
            douglasPeuckerKeepMask (pairsOf (PP), 0.002, mask);
            if (std::count (mask.begin (), mask.end (), true) >= 2)
                PP = marked (PP, mask);
        }
        PP = fitMusicalCurve (PP, fit);
    }

    auto lane = [&] (std::vector<AutomationPoint>& points, int type)
    {
        const bool hasLfo =
            std::any_of (ExprLFO.begin (), ExprLFO.end (), [type] (const ExpressionLfo& l) { return l.type == type; });
        simplifyCurvePoints (points, mode, exprStrength, start, len, gridStep, hasLfo, fine, 1.0, 0.0);
    };
    lane (PressP, 0);
    lane (SlideP, 1);
    lane (PanP, 2);
}

void NoteData::remapCurveTimes (double offset, double scale)
{
    if (std::abs (scale - 1.0) < 1e-12 && std::abs (offset) < 1e-12)
        return;
    // With offset 0.25 and scale 2, time 0.5 stays at 0.5, while 0.1 would land at -0.3 and is
    // held at 0.
    auto map = [offset, scale] (double t) { return std::clamp ((t - offset) * scale, 0.0, 1.0); };
    auto points = [&] (auto& list)
    {
        for (auto& pt : list)
        {
            pt.t = map (pt.t);
            // Handle times are relative to their point, so they scale but take no offset.
            pt.hix *= scale;
            pt.hox *= scale;
        }
    };
    points (PP);
    points (PressP);
    points (SlideP);
    points (PanP);
    // The slices are shares of the chop range, so only the range itself moves, and only while no
    // point anchors it.
    if (hasChop && Chop.ra0 < 0 && Chop.ra1 < 0)
    {
        Chop.rs = map (Chop.rs);
        Chop.re = map (Chop.re);
    }
    // An anchored end takes its (already moved) point's time.
    auto span = [&] (auto& lfo, const auto& anchors)
    {
        const auto n = (int) anchors.size ();
        // An index of -1, or one past the end of the list, falls back to mapping the LFO's own
        // time.
        lfo.t0 = lfo.ai0 >= 0 && lfo.ai0 < n ? anchors[(size_t) lfo.ai0].t : map (lfo.t0);
        lfo.t1 = lfo.ai1 >= 0 && lfo.ai1 < n ? anchors[(size_t) lfo.ai1].t : map (lfo.t1);
    };
    for (auto& lfo : LFO)
    {
        span (lfo, PP);
        points (lfo.GP);
    }
    for (auto& lfo : ExprLFO)
    {
        span (lfo, lfo.type == 0 ? PressP : lfo.type == 1 ? SlideP : PanP);
        points (lfo.EAP);
    }
    followAnchors ();
}

} // namespace quirkstave
