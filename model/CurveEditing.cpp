/*
 * Splits, crops, slices and compares curves held as point lists. The split, crop and slice
 * functions are thin typed fronts over shared templates, so pitch and automation points go through
 * the same steps; a slice also passes in the evaluator that suits its point type. The linear slice
 * and the two tests are worked out here in full. Nothing is kept between calls: results go into
 * the return value or into lists the caller owns.
 */
#include "model/CurveMath.h"
#include "model/NoteData.h"
#include "model/detail/CurveTemplates.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

int splitPitchCurveAt (std::vector<PitchPoint>& points, double t)
{
    return detail::splitCurveAt (points, t);
}

int splitAutomationCurveAt (std::vector<AutomationPoint>& points, double t)
{
    return detail::splitCurveAt (points, t);
}

int AutomationCurve::splitAutomationCurveAt (double t)
{
    return detail::splitCurveAt (*this, t);
}

PitchCurve cropPitchCurve (PitchCurve points, double a, double b)
{
    // A reversed range (b below a) also counts as too narrow and returns the whole list. Since
    // points came by value, the template below works on this function's own copy and the caller's
    // list stays as it was.
    if (points.size () < 2 || b - a < 1e-9)
        return points;

    PitchCurve out;
    detail::cropWorkingCopyInto (points, a, b, out);
    return out;
}

AutomationCurve cropAutomationCurve (AutomationCurve points, double a, double b)
{
    if (points.size () < 2 || b - a < 1e-9)
        return points;

    AutomationCurve out;
    // AutomationCurve is a class derived from the vector, not an alias like PitchCurve, so the
    // point type is named outright.
    detail::cropWorkingCopyInto<AutomationPoint> (points, a, b, out);
    return out;
}

void cropPitchCurveInto (const std::vector<PitchPoint>& source, double a, double b,
                         std::vector<PitchPoint>& destination, std::vector<PitchPoint>& scratch)
{
    detail::cropCurveInto (source, a, b, destination, scratch);
}

void cropAutomationCurveInto (const std::vector<AutomationPoint>& source, double a, double b,
                              std::vector<AutomationPoint>& destination, std::vector<AutomationPoint>& scratch)
{
    detail::cropCurveInto (source, a, b, destination, scratch);
}

PitchCurve slicePitchCurve (const std::vector<PitchPoint>& points, double a, double b)
{
    // The pitch evaluator matters here: it rises from 0 before the first point and skips trailing
    // org points, which evaluateCurve does not do.
    return detail::sliceCurve (points, a, b,
                               [] (const std::vector<PitchPoint>& p, double t) { return evaluatePitchCurve (p, t); });
}

AutomationCurve sliceAutomationCurve (const std::vector<AutomationPoint>& points, double a, double b)
{
    return detail::sliceCurve (points, a, b,
                               [] (const std::vector<AutomationPoint>& p, double t) { return evaluateCurve (p, t); });
}

void sliceCurveLinearInto (const std::vector<AutomationPoint>& points, double x0, double x1,
                           std::vector<AutomationPoint>& destination)
{
    // Cleared before the checks, so a rejected range leaves an empty list and not old points. The
    // destination must therefore not be the source list.
    destination.clear ();

    if (points.empty () || x1 - x0 < 1e-4)
        return;

    const double w = x1 - x0;
    destination.push_back (detail::flatPoint<AutomationPoint> (0.0, evaluateCurveLinear (points, x0)));

    // Points within 0.001 of either end are dropped, as the two evaluated end points stand for
    // them. With x0 = 0.2 and x1 = 0.7, a point at 0.45 lands at (0.45 - 0.2) / 0.5 = 0.5.
    for (const auto& pt : points)
        if (x0 + 0.001 < pt.t && pt.t < x1 - 0.001)
            destination.push_back (detail::flatPoint<AutomationPoint> (detail::clampUnit ((pt.t - x0) / w), pt.v));

    destination.push_back (detail::flatPoint<AutomationPoint> (1.0, evaluateCurveLinear (points, x1)));
}

AutomationCurve sliceCurveLinear (const std::vector<AutomationPoint>& points, double x0, double x1)
{
    AutomationCurve out;
    sliceCurveLinearInto (points, x0, x1, out);
    return out;
}

//==============================================================================
static bool nearlyEqual (double x, double y) noexcept
{
    // Relative for large numbers, absolute below 1: near 1000 a gap of 1e-6 passes, near 0 only
    // 1e-9. NaN equals nothing, itself included.
    return std::abs (x - y) <= std::max ({std::abs (x), std::abs (y), 1.0}) * 1e-9;
}

bool curvesEqual (const std::vector<AutomationPoint>& a, const std::vector<AutomationPoint>& b) noexcept
{
    if (a.size () != b.size ())
        return false;

    for (std::size_t i = 0; i < a.size (); ++i)
    {
        const auto& p = a[i];
        const auto& q = b[i];

        // The broken flag is left out, so curves differing only in it count as equal.
        if (! (nearlyEqual (p.t, q.t) && nearlyEqual (p.v, q.v) && nearlyEqual (p.hix, q.hix)
               && nearlyEqual (p.hiy, q.hiy) && nearlyEqual (p.hox, q.hox) && nearlyEqual (p.hoy, q.hoy)))
            return false;
    }

    return true;
}

bool isCurveStraightBetween (const std::vector<PitchPoint>& points, const std::vector<PitchLfo>& lfos, double a,
                             double b, double tolerance) noexcept
{
    // An LFO that merely touches the range at one end does not count, nor does one without points.
    for (const auto& lfo : lfos)
        if (! lfo.GP.empty () && b > lfo.t0 && a < lfo.t1)
            return false;

    if (points.empty ())
        return true;

    const double ya = evaluatePitchCurve (points, a);
    const double yb = evaluatePitchCurve (points, b);
    // The floor keeps the division below finite when a and b coincide.
    const double w = b > a + 1e-12 ? b - a : 1e-12;

    for (const auto& pt : points)
    {
        if (pt.t <= a + 1e-9)
        {
            if (pt.hoy != 0.0)
                return false;
        }
        else if (pt.t >= b - 1e-9)
        {
            if (pt.hiy != 0.0)
                return false;
        }
        else
        {
            if (hasHandles (pt))
                return false;

            // With a = 0.2, b = 0.6, ya = 1 and yb = 3, a point at 0.3 is expected at 1 + 0.25 * 2
            // = 1.5 and may stray from it by the tolerance.
            if (std::abs (pt.p - (ya + (pt.t - a) / w * (yb - ya))) > tolerance)
                return false;
        }
    }

    return true;
}

} // namespace quirkstave
