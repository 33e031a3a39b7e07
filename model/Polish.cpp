/*
 * Tidies a note's pitch curve in a fixed order: values snap to levels, the points that shape the
 * curve are marked, the runs between them are refitted, and inner points snap to the time grid.
 * The work happens on copies that replace the note's curve only if something changed. Spans under
 * a pitch LFO are protected throughout, and the LFO anchors are found again at the end because the
 * point indices have changed.
 */
#include "model/Polish.h"

#include "model/CurveMath.h"
#include "model/CurveSimplify.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

PolishSettings PolishSettings::forPitchDivision (int division, double notePitch)
{
    PolishSettings s;
    if (division >= 2 && division != 12)
    {
        // With 5 divisions the step is 2.4; on note 61 the offset is 1, so k = 1 gives the level
        // 1.4, which is pitch 62.4.
        s.stepSemitones = 12.0 / division;
        s.referenceOffset = notePitch - 60.0;
    }
    return s;
}

// True only when points were removed. A pitch LFO or a single handle keeps even a level curve.
bool NoteData::clearFlatPitchCurve () noexcept
{
    if (! LFO.empty () || PP.empty ())
        return false;
    for (const auto& pt : PP)
        if (std::abs (pt.p) > 0.02 || hasHandles (pt))
            return false;
    PP.clear ();
    return true;
}

namespace
{
struct Protection
{
    const std::vector<PitchLfo>& lfos;

    bool covers (double t) const noexcept
    {
        for (const auto& lfo : lfos)
            if ((t > lfo.t0 + 1e-6 && t < lfo.t1 - 1e-6) || std::abs (t - lfo.t0) <= 1e-6
                || std::abs (t - lfo.t1) <= 1e-6)
                return true;
        return false;
    }
};

double roundHalfAway (double v) noexcept
{
    return std::round (v); // std::round rounds halves away from zero
}

void fitHandlesIntoSpan (PitchPoint& left, PitchPoint& right)
{
    const double span = right.t - left.t;
    if (span <= 1e-9)
    {
        left.hox = left.hoy = right.hix = right.hiy = 0.0;
        return;
    }
    left.hox = std::max (left.hox, 0.0);
    right.hix = std::min (right.hix, 0.0);
    const double reach = left.hox - right.hix;
    if (reach > span)
    {
        const double k = span / reach;
        left.hox *= k;
        left.hoy *= k;
        right.hix *= k;
        right.hiy *= k;
    }
}
} // namespace

bool polishPitchCurve (NoteData& note, double grid, const PolishSettings& s)
{
    if (note.clearFlatPitchCurve ())
        return true;
    if (note.PP.size () < 3)
        return false;

    const Protection guard{note.LFO};
    const double L = std::max (note.len, 1e-9);
    auto points = note.PP;
    const size_t n = points.size ();
    bool changed = false;

    if (s.snapFraction > 0.0 && s.stepSemitones > 0.0)
        for (auto& pt : points)
        {
            if (guard.covers (pt.t))
                continue;
            // With step 1, offset 0 and fraction 0.35, a value of 1.9 moves to 2, while 1.5 is 0.5
            // away from its level and stays.
            const double k = roundHalfAway ((s.referenceOffset + pt.p) / s.stepSemitones);
            const double levelValue = k * s.stepSemitones - s.referenceOffset;
            if (pt.p != levelValue && std::abs (pt.p - levelValue) <= s.stepSemitones * s.snapFraction)
            {
                pt.p = levelValue;
                changed = true;
            }
        }

    std::vector<bool> essential (n, false), isProtected (n, false);
    essential.front () = essential.back () = true;
    for (size_t i = 0; i < n; ++i)
        isProtected[i] = guard.covers (points[i].t);
    // Besides spikes and protected points, the corners of a level are kept: flat on exactly one
    // side. A point that is flat on both sides lies inside a level, one that is flat on neither
    // lies inside a glide, and both may go.
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const double y = points[i].p, a = points[i - 1].p, b = points[i + 1].p;
        const bool spike =
            (y - a > s.spikeHeight && y - b > s.spikeHeight) || (a - y > s.spikeHeight && b - y > s.spikeHeight);
        const bool flatIn = std::abs (y - a) <= s.flatStepTolerance, flatOut = std::abs (b - y) <= s.flatStepTolerance;
        essential[i] = isProtected[i] || spike || (flatIn != flatOut);
    }

    // A short flat spot that a glide merely passes through is not a level.
    for (size_t j = 1; j + 1 < n;)
    {
        size_t k = j;
        if (essential[j] && ! isProtected[j])
        {
            while (k + 1 < n && std::abs (points[k + 1].p - points[k].p) <= s.plateauStepTolerance)
                ++k;
            if (k > j && k < n - 1 && ! isProtected[k] && (points[k].t - points[j].t) * L < s.maxPlateauBeats)
            {
                // Both ramps must run the same way: 0, 1, 1, 2 loses its short step, while 0, 1,
                // 1, 0 is a peak and keeps it.
                const double into = points[j].p - points[j - 1].p, outOf = points[k + 1].p - points[k].p;
                if (std::abs (into) > 0.15 && std::abs (outOf) > 0.15 && into * outOf > 0.0
                    && (points[j].t - points[j - 1].t) * L > s.minRampBeats
                    && (points[k + 1].t - points[k].t) * L > s.minRampBeats)
                    essential[j] = essential[k] = false;
            }
        }
        j = std::max (j + 1, k);
    }

    const SegmentFitLimits limits{s.straightDelta, s.rmsTolerance, s.rmsPerSemitone, s.maxTolerance};
    PitchCurve rebuilt;
    if (refitSegmentRuns (
            points, essential, limits, [] (const PitchPoint& p) { return p.p; },
            [&points] (double t) { return evaluatePitchCurve (points, t); }, [] (size_t, size_t) { return false; },
            rebuilt))
        changed = true;

    if (grid > 1e-9 && rebuilt.size () > 2)
    {
        // With a grid of 0.25 the reach is 0.0875: a point at beat 1.06 moves to 1, one at 1.12
        // stays. From a grid of about 0.29 upwards, the default maxShiftBeats of 0.1 is the limit.
        const double reach = std::min (0.35 * grid, s.maxShiftBeats);
        for (size_t i = 1; i + 1 < rebuilt.size (); ++i)
        {
            auto& pt = rebuilt[i];
            if (guard.covers (pt.t))
                continue;
            const double b = pt.t * L + note.start;
            const double shift = roundHalfAway (b / grid) * grid - b;
            if (std::abs (shift) < 1e-9 || std::abs (shift) > reach)
                continue;
            const double t = pt.t + shift / L;
            // The previous point may already have moved, so its new time is compared; the margin
            // keeps the points in order.
            if (t > rebuilt[i - 1].t + 1e-4 && t < rebuilt[i + 1].t - 1e-4)
            {
                pt.t = t;
                fitHandlesIntoSpan (rebuilt[i - 1], pt);
                fitHandlesIntoSpan (pt, rebuilt[i + 1]);
                changed = true;
            }
        }
    }

    if (! changed)
        return false;
    note.PP = std::move (rebuilt);
    for (auto& lfo : note.LFO)
    {
        // Without a point within 1e-4 the old index stays as it was.
        auto nearest = [&note] (double t, int& index)
        {
            int best = -1;
            double bestDistance = 1e-4;
            for (int i = 0; i < (int) note.PP.size (); ++i)
            {
                const double d = std::abs (note.PP[(size_t) i].t - t);
                if (d <= bestDistance && (best < 0 || d < bestDistance))
                {
                    best = i;
                    bestDistance = d;
                }
            }
            if (best >= 0)
                index = best;
        };
        nearest (lfo.t0, lfo.ai0);
        nearest (lfo.t1, lfo.ai1);
    }
    // Snapping may have flattened the curve, so the flat test runs once more.
    note.clearFlatPitchCurve ();
    return true;
}

} // namespace quirkstave
