#include "tools/simplify/PitchSimplify.h"

#include "base/StandIn.h"
#include "model/CurveMath.h"
#include "tools/simplify/PointReduction.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
PitchPoint plainCopy (const PitchPoint& in, bool keepEndMarker)
{
    PitchPoint out;
    out.t = in.t;
    out.p = in.p;
    out.org = keepEndMarker && in.org;
    return out;
}

bool curvedSegment (const std::vector<PitchPoint>& points, size_t k) noexcept
{
    const double d = points[k + 1].t - points[k].t;
    return d > 1e-9
           && (points[k].hox != 0.0 || points[k].hoy != 0.0 || points[k + 1].hix != 0.0 || points[k + 1].hiy != 0.0);
}

std::vector<std::pair<double, double>> pairsOf (const std::vector<PitchPoint>& points)
{
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve (points.size ());
    for (const auto& pt : points)
        pairs.emplace_back (pt.t, pt.p);
    return pairs;
}

/** The first point within 1e-9 of a time, or the indexed one when the index is valid. */
const PitchPoint* anchorPoint (const std::vector<PitchPoint>& points, int index, double time)
{
    if (index >= 0 && index < (int) points.size ())
        return &points[(size_t) index];
    for (const auto& pt : points)
        if (std::abs (pt.t - time) <= 1e-9)
            return &pt;
    return nullptr;
}
} // namespace

std::vector<bool> douglasPeuckerKeepMask (const std::vector<std::pair<double, double>>& pairs, double tolerance)
{
    std::vector<bool> keep (pairs.size (), false);
    if (pairs.empty ())
        return keep;
    keep.front () = keep.back () = true;
    pointreduction::douglasPeuckerSplit (pairs, 0, (int) pairs.size () - 1, tolerance, keep,
                                         pointreduction::SpanDistance::toLine);
    return keep;
}

std::vector<PitchPoint> fitMusicalCurve (const std::vector<PitchPoint>& samples, double, double, double,
                                         double tolerance, double, double, double, double, double, double)
{
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for the pitch-point editing tools' musical curve fit");
    const auto keep = douglasPeuckerKeepMask (pairsOf (samples), tolerance);
    std::vector<PitchPoint> out;
    for (size_t i = 0; i < samples.size (); ++i)
        if (keep[i])
            out.push_back (plainCopy (samples[i], true));
    return out;
}

bool polishPitchCurve (NoteData& note, double grid, const PolishSettings& s)
{
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for the pitch-point editing tools' polish pass (levels and grid only)");
    auto& points = note.PP;
    if (points.size () < 3)
        return false;
    const double capture = s.values[0], step = s.values[1], offset = s.values[2];
    if (capture > 0.0 && step > 0.0)
        for (auto& pt : points)
        {
            const double level = std::round ((pt.p + offset) / step) * step - offset;
            if (std::abs (pt.p - level) <= capture * step)
                pt.p = level;
        }
    const double reach = std::min (s.values[12], 0.35 * grid);
    if (reach > 0.0 && grid > 0.0 && note.len > 1e-6)
        for (size_t i = 1; i + 1 < points.size (); ++i)
        {
            const double beat = note.start + points[i].t * note.len;
            const double g = std::round (beat / grid) * grid;
            const double t = std::clamp ((g - note.start) / note.len, 0.0, 1.0);
            if (std::abs (g - beat) <= reach && t > points[i - 1].t + 1e-4 && t < points[i + 1].t - 1e-4)
                points[i].t = t;
        }
    return true;
}

std::vector<PitchPoint> simplifyPitchEngine (const NoteData& note, const PitchSimplifySettings& settings,
                                             PitchSimplifyStats* stats)
{
    const auto& input = note.PP;
    const size_t n = input.size ();
    if (stats != nullptr)
        stats->pointsBefore = stats->pointsAfter = (int) n;
    if (n < 3)
        return input;

    std::vector<PitchPoint> anchors;
    auto collect = [&] (int index, double time)
    {
        if (const auto* pt = anchorPoint (input, index, time))
            anchors.push_back (*pt);
    };
    for (const auto& lfo : note.LFO)
    {
        collect (lfo.ai0, lfo.t0);
        collect (lfo.ai1, lfo.t1);
    }
    if (note.hasChop)
    {
        collect (note.Chop.ra0, note.Chop.rs);
        collect (note.Chop.ra1, note.Chop.re);
    }

    const double s = settings.strength;
    const double tol = std::pow (10.0, std::clamp (s, 0.0, 1.0)) * 0.008;
    std::vector<PitchPoint> working;

    if (settings.mode != 0)
    {
        const auto keep = douglasPeuckerKeepMask (pairsOf (input), tol);
        for (size_t i = 0; i < n; ++i)
            if (keep[i])
                working.push_back (plainCopy (input[i], true));
    }
    else
    {
        size_t m = n;
        while (m > 1 && input[m - 1].org)
            --m;
        double curvedSpan = 0.0;
        for (size_t k = 0; k + 1 < m; ++k)
            if (curvedSegment (input, k))
                curvedSpan += input[k + 1].t - input[k].t;
        std::vector<PitchPoint> samples;
        if (m < 2 || curvedSpan <= 0.0)
            samples = input;
        else
        {
            samples.reserve (9 * n + 2000);
            for (size_t k = 0; k < n; ++k)
            {
                samples.push_back (plainCopy (input[k], true));
                if (k + 1 < m && curvedSegment (input, k))
                {
                    const double d = input[k + 1].t - input[k].t;
                    const int count = std::clamp ((int) std::ceil (d * 2000.0 / curvedSpan), 8, 2000);
                    for (int l = 1; l < count; ++l)
                    {
                        PitchPoint pt;
                        pt.t = input[k].t + l * d / count;
                        pt.p = evaluatePitchCurve (input, pt.t);
                        samples.push_back (pt);
                    }
                }
            }
            if (samples.size () > 4000)
            {
                const auto keep = douglasPeuckerKeepMask (pairsOf (samples), 0.002);
                if (std::count (keep.begin (), keep.end (), true) > 1)
                {
                    std::vector<PitchPoint> thinned;
                    for (size_t i = 0; i < samples.size (); ++i)
                        if (keep[i])
                            thinned.push_back (samples[i]);
                    samples = std::move (thinned);
                }
            }
        }
        working = fitMusicalCurve (samples, s * 0.06 + 0.04, 0.1, s * 0.3 + 0.06, tol, settings.snapGrid,
                                   s * 0.05 + 0.015, 0.045, note.start, note.len, 0.3);
        if (settings.curveFit && working.size () >= 3)
        {
            const bool levels = settings.quantizeStep > 0.0 && settings.levelsOnly;
            PolishSettings polish{{levels ? 0.5 : 0.0, levels ? settings.quantizeStep : 1.0,
                                   levels ? settings.quantizeOffset : 0.0, s * 0.24 + 0.08, s * 0.06 + 0.03, 0.3,
                                   (1.0 - s) * 0.9 + 0.35, 0.02, s * 0.08 + 0.06, s * 0.32 + 0.12, 0.3, 0.03,
                                   settings.snapReach}};
            auto copy = note;
            copy.PP = working;
            polishPitchCurve (copy, settings.snapGrid, polish);
            if (copy.PP.size () > 1)
                working = copy.PP;
            else if (copy.PP.empty ())
            {
                working = {plainCopy (input.front (), true), plainCopy (input.back (), true)};
                working[0].broken = input.front ().broken;
                working[1].broken = input.back ().broken;
                working[0].p = working[1].p = 0.0;
            }
        }
        else
        {
            for (auto& pt : working)
            {
                pt.hix = pt.hiy = pt.hox = pt.hoy = 0.0;
                pt.broken = false;
            }
            if (settings.snapReach > 0.0 && note.len > 1e-6)
                for (size_t i = 1; i + 1 < working.size (); ++i)
                {
                    const double b = note.start + working[i].t * note.len;
                    const double g = std::round (b / settings.snapGrid) * settings.snapGrid;
                    if (std::abs (g - b) > settings.snapReach)
                        continue;
                    const double t = std::clamp ((g - note.start) / note.len, 0.0, 1.0);
                    if (t > working[i - 1].t + 1e-4 && t < working[i + 1].t - 1e-4)
                        working[i].t = t;
                }
        }
    }

    if (settings.quantizeStep > 0.0 && ! settings.levelsOnly)
        for (auto& pt : working)
            pt.p = std::round ((pt.p + settings.quantizeOffset) / settings.quantizeStep) * settings.quantizeStep
                   - settings.quantizeOffset;

    std::vector<double> reinserted;
    for (const auto& a : anchors)
    {
        const bool present = std::any_of (working.begin (), working.end (),
                                          [&a] (const PitchPoint& pt) { return std::abs (pt.t - a.t) <= 1e-6; });
        if (present)
            continue;
        PitchPoint copy = plainCopy (a, true);
        copy.broken = a.broken;
        working.push_back (copy);
        reinserted.push_back (a.t);
    }
    sortPointsByTime (working);

    for (const double a : reinserted)
    {
        const auto found =
            std::find_if (working.begin (), working.end (), [a] (const PitchPoint& pt) { return pt.t == a; });
        const auto i = (size_t) (found - working.begin ());
        if (found == working.end () || i == 0 || i + 1 >= working.size ())
            continue;
        auto& prev = working[i - 1];
        auto& next = working[i + 1];
        const double span = next.t - prev.t;
        if (span <= 1e-9)
            continue;
        const double before = (a - prev.t) / span, after = (next.t - a) / span;
        prev.hox *= before;
        prev.hoy *= before;
        next.hix *= after;
        next.hiy *= after;
    }

    if (! working.empty ())
    {
        working.front ().t = input.front ().t;
        working.back ().t = input.back ().t;
    }

    for (size_t i = 0; i + 1 < working.size (); ++i)
    {
        auto& a = working[i];
        auto& b = working[i + 1];
        const double d = b.t - a.t;
        if (d > 1e-9)
        {
            a.hox = std::max (a.hox, 0.0);
            b.hix = std::min (b.hix, 0.0);
            if (a.hox - b.hix > d)
            {
                const double k = d / (a.hox - b.hix);
                a.hox *= k;
                a.hoy *= k;
                b.hix *= k;
                b.hiy *= k;
            }
        }
        else
        {
            a.hox = a.hoy = 0.0;
            b.hix = b.hiy = 0.0;
        }
    }

    if (stats != nullptr)
    {
        stats->pointsAfter = (int) working.size ();
        double worst = 0.0, sum = 0.0;
        for (int i = 0; i <= 512; ++i)
        {
            const double t = i / 512.0;
            const double e = std::abs (evaluatePitchCurve (input, t) - evaluatePitchCurve (working, t));
            worst = std::max (worst, e);
            sum += e * e;
        }
        stats->maxErrorCents = 100.0 * worst;
        stats->rmsErrorCents = 100.0 * std::sqrt (sum / 513.0);
    }
    return working;
}

} // namespace quirkstave
