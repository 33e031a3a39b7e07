/*
 * Thins a note's pitch curve by one of two routes: a Douglas-Peucker pass over the points
 * themselves, or a musical fit over dense samples of the curve, which is then polished or
 * straightened. Either route fills one working list, which is then quantized, given back its
 * missing LFO and chop anchors, pinned to the input's end times and freed of crossing handles.
 * That order matters: anchors come back after quantizing and so keep their own pitch, and handles
 * are limited once the times are final. Curves with fewer than three points come back unchanged.
 */
#include "tools/simplify/PitchSimplify.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Handles and the broken flag are left at their PitchPoint defaults, so a caller that needs broken
// copies it separately.
PitchPoint plainCopy (const PitchPoint& in, bool keepEndMarker)
{
    PitchPoint out;
    out.t = in.t;
    out.p = in.p;
    out.org = keepEndMarker && in.org;
    return out;
}

// Reads points[k + 1] unchecked, so k must not be the last index. Segments no wider than 1e-9
// count as straight, even with handles.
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
    // A valid index wins even if its point lies at another time. The result points into the vector
    // and lasts only as long as that stays unchanged.
    if (index >= 0 && index < (int) points.size ())
        return &points[(size_t) index];
    for (const auto& pt : points)
        if (std::abs (pt.t - time) <= 1e-9)
            return &pt;
    return nullptr;
}
} // namespace

std::vector<PitchPoint> simplifyPitchEngine (const NoteData& note, const PitchSimplifySettings& settings,
                                             PitchSimplifyStats* stats)
{
    const auto& input = note.PP;
    const size_t n = input.size ();
    // Set before the early return, which then reports equal counts and leaves the error fields as
    // the caller had them.
    if (stats != nullptr)
        stats->pointsBefore = stats->pointsAfter = (int) n;
    if (n < 3)
        return input;

    // Whole points are copied from the input before anything is simplified. One point can be
    // collected twice, by an LFO and the chop; the presence test further down then inserts it
    // once.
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
    // Grows tenfold over the strength range: 0.008 at 0, about 0.025 at 0.5 and 0.08 at 1.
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
        // m excludes the run of org points at the end, but not the first point: org flags 0, 0, 0,
        // 1, 1 give m = 3. Segments reaching past m are not sampled.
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
            // A segment adds at most 7 samples beyond its share of the 2000, so this reserve is
            // not outgrown.
            samples.reserve (9 * n + 2000);
            for (size_t k = 0; k < n; ++k)
            {
                samples.push_back (plainCopy (input[k], true));
                if (k + 1 < m && curvedSegment (input, k))
                {
                    const double d = input[k + 1].t - input[k].t;
                    // Parts are shared out by width: 0.25 of a curved span of 0.5 gets 1000 parts,
                    // thus 999 inner samples, while 0.001 of it would get about 4 and is raised to
                    // 8. The segment's end is pushed by the next round of the outer loop.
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
                // 0.002 is a quarter of the smallest tol, so this thinning costs little accuracy
                // before the fit.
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
        MusicalFitSettings fit;
        fit.levelRange = s * 0.06 + 0.04;
        fit.minHoldBeats = 0.1;
        fit.turnDepth = s * 0.3 + 0.06;
        fit.splitTolerance = tol;
        fit.gridStep = settings.snapGrid;
        fit.minAnchorSpacingBeats = s * 0.05 + 0.015;
        fit.gridWindowBeats = 0.045;
        fit.timeOffsetBeats = note.start;
        fit.beatsPerUnit = note.len;
        fit.straightDelta = 0.3;
        working = fitMusicalCurve (samples, fit);
        // A fit of fewer than three points takes the straightening branch even when curveFit is
        // on.
        if (settings.curveFit && working.size () >= 3)
        {
            // With levelsOnly the polish gets the quantize step; without it, points are rounded
            // one by one after this block. The two conditions exclude each other, so pitches are
            // not quantized twice.
            const bool levels = settings.quantizeStep > 0.0 && settings.levelsOnly;
            PolishSettings polish;
            polish.snapFraction = levels ? 0.5 : 0.0;
            polish.stepSemitones = levels ? settings.quantizeStep : 1.0;
            polish.referenceOffset = levels ? settings.quantizeOffset : 0.0;
            polish.rmsTolerance = s * 0.24 + 0.08;
            polish.rmsPerSemitone = s * 0.06 + 0.03;
            polish.straightDelta = 0.3;
            // Falls as strength rises, from 1.25 to 0.35, while the tolerances around it grow.
            polish.spikeHeight = (1.0 - s) * 0.9 + 0.35;
            polish.plateauStepTolerance = 0.02;
            polish.flatStepTolerance = s * 0.08 + 0.06;
            polish.maxTolerance = s * 0.32 + 0.12;
            polish.maxPlateauBeats = 0.3;
            polish.minRampBeats = 0.03;
            polish.maxShiftBeats = settings.snapReach;
            auto copy = note;
            copy.PP = working;
            polishPitchCurve (copy, settings.snapGrid, polish);
            // Two or more points replace the fit, a single point leaves the unpolished fit in
            // place, and an empty result becomes a flat line at pitch 0 between the input's ends.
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
                    // Snapping works in beats: with start 2, length 4 and grid 0.25, t = 0.24 is
                    // beat 2.96, goes to 3.0 if the reach allows 0.04, and is stored as 0.25.
                    const double b = note.start + working[i].t * note.len;
                    const double g = std::round (b / settings.snapGrid) * settings.snapGrid;
                    if (std::abs (g - b) > settings.snapReach)
                        continue;
                    const double t = std::clamp ((g - note.start) / note.len, 0.0, 1.0);
                    // A snap that would come within 1e-4 of a neighbour, or pass it, is dropped,
                    // which keeps the points in time order.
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
    // Anchors were appended at the end; the neighbour lookup below needs them in time order.
    sortPointsByTime (working);

    for (const double a : reinserted)
    {
        // Exact comparison works because the very same double was stored in the pushed point.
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
        // The new point splits the segment, so the outer handles shrink to their share of it: an
        // anchor at 0.3 between 0.2 and 0.6 leaves prev a quarter of its handle and next three
        // quarters.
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
            // Facing handles longer together than the segment would cross. One factor shrinks both
            // until they meet: d = 1 with 0.9 and -0.6 gives 0.6 and -0.4. The pitch parts shrink
            // too, which keeps the slopes.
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
        // 513 evenly spaced samples, both ends included, hence the divisor below. An error peaking
        // between two samples is not seen in full.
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
