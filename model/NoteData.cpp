/*
 * Keeps LFO spans and the chop range of a note tied to points of its curves, each end stored both
 * as an index and as a time. resolveAnchorIndices and reanchorByTime go by the times and repair
 * the indices; followAnchors goes by the indices and moves the times, along with the rendered
 * points between them. After points are inserted or removed, the indices therefore have to be
 * repaired before followAnchors runs, or spans would jump to other points.
 */
#include "model/NoteData.h"
#include "model/detail/ChopEnvelope.h"
#include "model/detail/CurveTemplates.h"
#include "model/detail/NoteLanes.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
bool isIndexInto (int index, std::size_t size) noexcept
{
    return index >= 0 && static_cast<std::size_t> (index) < size;
}

int firstPointWithin (const PitchCurve& points, double t, double tolerance) noexcept
{
    for (std::size_t i = 0; i < points.size (); ++i)
        if (std::abs (points[i].t - t) < tolerance)
            return static_cast<int> (i);

    return -1;
}

int nearestPointWithin (const PitchCurve& points, double t, double tolerance) noexcept
{
    int best = -1;
    double bestDistance = 0.0;

    for (std::size_t i = 0; i < points.size (); ++i)
    {
        const double d = std::abs (points[i].t - t);

        if (d < tolerance && (best < 0 || d < bestDistance))
        {
            best = static_cast<int> (i);
            bestDistance = d;
        }
    }

    return best;
}

// The four steps shared by LFO spans and the chop range after loading.
void resolvePair (const PitchCurve& points, int& i0, double t0, int& i1, double t1) noexcept
{
    // Two negative indices mean a span tied to no points, and it stays that way.
    if (i0 < 0 && i1 < 0)
        return;

    const auto resolveOne = [&points] (int& index, double t)
    {
        // An index that still agrees with its stored time is kept, even if another point lies just
        // as near; otherwise the time decides.
        if (! isIndexInto (index, points.size ()) || std::abs (points[(std::size_t) index].t - t) >= 0.001)
            index = firstPointWithin (points, t, 0.001);
    };

    resolveOne (i0, t0);
    resolveOne (i1, t1);

    // Half a pair or a reversed one is no use, so both are cleared. With i0 valid and i1 at -1,
    // the second test catches it.
    if (i0 < 0 || i0 >= i1)
        i0 = i1 = -1;
}

// Can also tie an end that had no anchor, unlike reanchorExact. With no point within 0.02, an
// index still in range is kept as it is.
void reanchorNearest (const PitchCurve& points, int& index, double t) noexcept
{
    const int found = nearestPointWithin (points, t, 0.02);

    if (found >= 0)
        index = found;
    else if (! isIndexInto (index, points.size ()))
        index = -1;
}

void reanchorExact (const PitchCurve& points, int& index, double t) noexcept
{
    if (index < 0)
        return;

    const int found = firstPointWithin (points, t, 1e-6);

    if (found >= 0)
        index = found;
    else if (! isIndexInto (index, points.size ()))
        index = -1;
}

template <typename Point>
void remapTimes (std::vector<Point>& points, double from0, double from1, double to0, double to1) noexcept
{
    for (auto& pt : points)
        pt.t = to0 + (pt.t - from0) * (to1 - to0) / (from1 - from0);
}
} // namespace

//==============================================================================
bool NoteData::hasExpressionLayer (int lane) const noexcept
{
    for (const auto& layer : ExprLayer)
        if (layer.ln == lane && ! layer.XG.empty ())
            return true;

    return false;
}

double ChopSettings::gapAt (double position) const noexcept
{
    // Outside 0..1 a gap would overlap slices or stretch them past their range.
    const double g = detail::clampUnit (gap);

    if (CGP.size () < 2)
        return g;

    // The envelope scales the gap: 0.5 with an envelope value of 0.4 gives 0.2.
    return g * std::clamp (detail::chopEnvelopeValue (CGP, position), 0.0, 1.0);
}

//==============================================================================
void NoteData::shiftPitchCurve (double semitones) noexcept
{
    // Adding NaN or infinity would destroy every pitch beyond undoing.
    if (! std::isfinite (semitones))
        return;
    for (auto& p : PP)
        p.p += semitones;
    for (auto& lfo : LFO)
    {
        // p0 and p1 are the anchor pitches the rendered points were last fitted to. Left behind,
        // they would make followAnchors see a move and shift GP again.
        lfo.p0 += semitones;
        lfo.p1 += semitones;
        for (auto& p : lfo.GP)
            p.p += semitones;
    }
}

void NoteData::resolveAnchorIndices () noexcept
{
    for (auto& lfo : LFO)
        resolvePair (PP, lfo.ai0, lfo.t0, lfo.ai1, lfo.t1);

    if (hasChop)
        resolvePair (PP, Chop.ra0, Chop.rs, Chop.ra1, Chop.re);
}

void NoteData::reanchorByTime () noexcept
{
    for (auto& lfo : LFO)
    {
        reanchorNearest (PP, lfo.ai0, lfo.t0);
        reanchorNearest (PP, lfo.ai1, lfo.t1);
    }

    if (hasChop)
    {
        reanchorExact (PP, Chop.ra0, Chop.rs);
        reanchorExact (PP, Chop.ra1, Chop.re);
    }
}

void NoteData::followAnchors () noexcept
{
    const std::size_t n = PP.size ();

    for (auto& lfo : LFO)
    {
        const bool valid0 = isIndexInto (lfo.ai0, n);
        const bool valid1 = isIndexInto (lfo.ai1, n);
        double shift0 = 0.0, shift1 = 0.0;
        bool shifted = false;
        double newStart = lfo.t0;

        if (valid0 && valid1)
        {
            shift0 = PP[(std::size_t) lfo.ai0].p - lfo.p0;
            shift1 = PP[(std::size_t) lfo.ai1].p - lfo.p1;
            shifted = std::abs (shift0) > 1e-9 || std::abs (shift1) > 1e-9;
            newStart = PP[(std::size_t) lfo.ai0].t;
        }
        else if (valid0)
        {
            newStart = PP[(std::size_t) lfo.ai0].t;
        }

        const double newEnd = valid1 ? PP[(std::size_t) lfo.ai1].t : lfo.t1;

        if (newStart != lfo.t0 || newEnd != lfo.t1)
        {
            // Times are mapped before pitches, because the blend below measures positions against
            // the new t0 and t1. Points of an empty span cannot be mapped and stay, though its
            // ends still move.
            if (lfo.t1 - lfo.t0 > 1e-9 && newEnd - newStart > 1e-9)
                remapTimes (lfo.GP, lfo.t0, lfo.t1, newStart, newEnd);

            lfo.t0 = newStart;
            lfo.t1 = newEnd;
        }

        if (shifted)
        {
            const double w = lfo.t1 - lfo.t0;

            for (auto& pt : lfo.GP)
            {
                // Blends the two shifts along the span: with 0 at the start and 2 at the end, a
                // point halfway rises by 1.
                const double g = w > 1e-9 ? std::clamp ((pt.t - lfo.t0) / w, 0.0, 1.0) : 0.0;
                pt.p += shift0 + (shift1 - shift0) * g;
            }

            // Records the pitches now followed, so a second call adds nothing.
            lfo.p0 += shift0;
            lfo.p1 += shift1;
        }
    }

    for (auto& lfo : ExprLFO)
    {
        // These indices count points of the LFO's own lane, not of the pitch curve, and only times
        // follow them, not values.
        const AutomationCurve& lane = detail::lanePoints (*this, lfo.type);
        const double newStart = isIndexInto (lfo.ai0, lane.size ()) ? lane[(std::size_t) lfo.ai0].t : lfo.t0;
        const double newEnd = isIndexInto (lfo.ai1, lane.size ()) ? lane[(std::size_t) lfo.ai1].t : lfo.t1;

        if (newStart == lfo.t0 && newEnd == lfo.t1)
            continue;

        if (lfo.t1 - lfo.t0 > 1e-9 && newEnd - newStart > 1e-9)
            remapTimes (lfo.EAP, lfo.t0, lfo.t1, newStart, newEnd);

        lfo.t0 = newStart;
        lfo.t1 = newEnd;
    }

    if (hasChop)
    {
        // Each end follows on its own; one without a valid index keeps its time.
        if (isIndexInto (Chop.ra0, n))
            Chop.rs = PP[(std::size_t) Chop.ra0].t;

        if (isIndexInto (Chop.ra1, n))
            Chop.re = PP[(std::size_t) Chop.ra1].t;
    }
}

} // namespace quirkstave
