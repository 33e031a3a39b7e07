#include "model/CurveCursor.h"

#include "model/CurveMath.h"
#include "model/NoteData.h"
#include "model/detail/CurveTemplates.h"

namespace quirkstave
{

PitchCurveCursor::PitchCurveCursor (const std::vector<PitchPoint>& points) noexcept : curve (&points)
{
    count = points.size();

    while (count > 1 && points[count - 1].org)
        --count;

    // The step from one segment to the next finds what the search of evaluatePitchCurve finds
    // only when the times rise; a NaN time fails this test too.
    ordered = true;

    for (std::size_t i = 1; i < count && ordered; ++i)
        ordered = points[i - 1].t <= points[i].t;
}

double PitchCurveCursor::valueAt (double t) noexcept
{
    if (curve == nullptr || curve->empty())
        return 0.0;

    if (! ordered)
        return evaluatePitchCurve (*curve, t);

    const PitchPoint* points = curve->data();
    const PitchPoint& first = points[0];

    // Before the first point and after the last the curve reads as evaluatePitchCurve reads it.
    if (t <= first.t || t >= points[count - 1].t)
        return evaluatePitchCurve (*curve, t);

    // Between them (so count >= 2): the segment whose end is the first point later than t.
    const auto holds = [&] (std::size_t u) { return u >= 1 && u < count && points[u - 1].t <= t && t < points[u].t; };

    if (! holds (upper))
    {
        // A few segments on (or back) are stepped over; a longer way is searched.
        std::size_t u = upper;
        int steps = 0;

        while (steps < 8 && u < count && ! (t < points[u].t))
            ++u, ++steps;

        while (steps < 8 && u > 1 && points[u - 1].t > t)
            --u, ++steps;

        upper = holds (u) ? u : detail::upperBoundByTime (*curve, count, t);
    }

    if (upper == 0 || upper >= count)
        return points[count - 1].p;

    return detail::segmentValue (points[upper - 1], points[upper], t);
}

//==============================================================================
NotePitchCursor::NotePitchCursor (const NoteData& n) noexcept : note (n), pitch (n.PP)
{
    for (std::size_t k = 0; k < keptLfos && k < n.LFO.size(); ++k)
        lfos[k] = PitchCurveCursor (n.LFO[k].GP);
}

double NotePitchCursor::offsetAtBeat (double beat) noexcept
{
    if (! (note.len >= 1e-4))
        return 0.0;

    return offsetAt (note.positionAtBeat (beat));
}

double NotePitchCursor::offsetAt (double position) noexcept
{
    position = detail::clampUnit (position);

    for (std::size_t k = 0; k < note.LFO.size(); ++k)
    {
        const auto& lfo = note.LFO[k];

        if (lfo.t0 <= position && position <= lfo.t1 && ! lfo.GP.empty())
            return k < keptLfos ? lfos[k].valueAt (position) : evaluatePitchCurve (lfo.GP, position);
    }

    return pitch.valueAt (position);
}

} // namespace quirkstave
