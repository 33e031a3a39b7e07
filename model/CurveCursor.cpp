#include "model/CurveCursor.h"

#include "model/CurveMath.h"
#include "model/NoteData.h"
#include "model/detail/CurveTemplates.h"

namespace quirkstave
{

namespace
{
// detail::segmentValue, its straight case written out to be inlined: the same operations.
inline double straightOrSegmentValue (const PitchPoint& a, const PitchPoint& b, double t) noexcept
{
    const double dt = b.t - a.t;

    if (dt >= 1e-4 && a.hox == 0.0 && a.hoy == 0.0 && b.hix == 0.0 && b.hiy == 0.0)
        return a.p + (b.p - a.p) * ((t - a.t) / dt);

    return detail::segmentValue (a, b, t);
}
} // namespace

PitchCurveCursor::PitchCurveCursor (const std::vector<PitchPoint>& points) noexcept : curve (&points)
{
    count = points.size();

    while (count > 1 && points[count - 1].org)
        --count;
}

bool PitchCurveCursor::learnOrder() noexcept
{
    // The steps from one segment to the next find what the search of evaluatePitchCurve finds
    // only when the times rise; a NaN time fails this test too.
    const PitchPoint* points = curve->data();
    const std::size_t end = count - checked > 64 ? checked + 64 : count;
    bool rising = true;
    double previous = points[checked - 1].t;

    for (std::size_t k = checked; k < end; ++k)
    {
        const double next = points[k].t;
        rising &= previous <= next;
        previous = next;
    }

    checked = end;

    if (! rising)
        order = Order::notRising;
    else if (checked >= count)
        order = Order::rising;

    return order == Order::rising;
}

double PitchCurveCursor::valueAt (double t) noexcept
{
    if (curve == nullptr || curve->empty())
        return 0.0;

    if (! ordered())
        return evaluatePitchCurve (*curve, t);

    const PitchPoint* points = curve->data();

    // Before the first point and after the last the curve reads as evaluatePitchCurve reads it.
    if (t <= points[0].t || t >= points[count - 1].t)
        return evaluatePitchCurve (*curve, t);

    // Between them (so count >= 2): the segment whose end is the first point later than t. The
    // last point is later, so the steps on never pass it. They are taken without branches: times
    // that cross a segment or two per read (a line along a fast vibrato) would mispredict them.
    std::size_t u = upper;

    if (u == 0 || ! (points[u - 1].t <= t)) // a NaN time is searched, as the evaluator does
    {
        u = detail::upperBoundByTime (*curve, count, t);
    }
    else
    {
        u += points[u].t <= t ? 1 : 0;
        u += points[u].t <= t ? 1 : 0;

        for (int steps = 0; points[u].t <= t; ++steps)
        {
            if (steps == 14)
            {
                u = detail::upperBoundByTime (*curve, count, t);
                break;
            }
            ++u;
        }
    }

    if (u == 0 || u >= count)
    {
        upper = 0;
        return points[count - 1].p;
    }

    upper = u;
    return detail::segmentValue (points[u - 1], points[u], t);
}

double PitchCurveCursor::valueNear (double t, std::size_t point) noexcept
{
    if (curve == nullptr || curve->empty() || point >= count)
        return valueAt (t);

    if (! ordered())
        return evaluatePitchCurve (*curve, t);

    const PitchPoint* points = curve->data();

    if (! (t > points[0].t && t < points[count - 1].t))
        return evaluatePitchCurve (*curve, t);

    // The segment ending at the point, or the one after it; no step depends on an earlier read.
    std::size_t u = point > 0 ? point : 1;
    u += points[u].t <= t ? 1 : 0;

    if (! (points[u - 1].t <= t && t < points[u].t))
        return valueAt (t);

    return straightOrSegmentValue (points[u - 1], points[u], t);
}

void PitchCurveCursor::valuesAt (const double* times, double* values, std::size_t n) noexcept
{
    if (curve == nullptr || curve->empty())
    {
        for (std::size_t i = 0; i < n; ++i)
            values[i] = 0.0;
        return;
    }

    // valueAt read by read, with what holds for every read (the order learnt, the ends) asked
    // once, and the common read, a straight segment a step or two on, inline.
    const PitchPoint* points = curve->data();
    const double firstTime = points[0].t, lastTime = points[count - 1].t;
    std::size_t i = 0;

    while (i < n && ! ordered())
        values[i] = evaluatePitchCurve (*curve, times[i]), ++i;

    std::size_t u = upper;

    for (; i < n; ++i)
    {
        const double t = times[i];

        if (! (t > firstTime && t < lastTime && u != 0 && points[u - 1].t <= t))
        {
            upper = u;
            values[i] = valueAt (t);
            u = upper;
            continue;
        }

        u += points[u].t <= t ? 1 : 0;
        u += points[u].t <= t ? 1 : 0;

        if (points[u].t <= t)
        {
            upper = u;
            values[i] = valueAt (t);
            u = upper;
            continue;
        }

        values[i] = straightOrSegmentValue (points[u - 1], points[u], t);
    }

    upper = u;
}

//==============================================================================
NotePitchCursor::NotePitchCursor (const NoteData& n) noexcept : note (n), pitch (n.PP)
{
    // As NoteData::positionAtBeat.
    timed = n.len >= 1e-4;
    origin = n.curveOrigin();
    length = n.len;

    for (std::size_t k = 0; k < keptLfos && k < n.LFO.size(); ++k)
        lfos[k] = PitchCurveCursor (n.LFO[k].GP);
}

double NotePitchCursor::offsetAtBeat (double beat) noexcept
{
    if (! timed)
        return 0.0;

    return offsetAt (detail::clampUnit ((beat - origin) / length));
}

void NotePitchCursor::offsetsAtBeats (const double* beats, double* offsets, std::size_t count) noexcept
{
    if (! timed)
    {
        for (std::size_t i = 0; i < count; ++i)
            offsets[i] = 0.0;
        return;
    }

    // The positions first, in a loop of their own: the reads below then start without waiting
    // on a division each.
    for (std::size_t i = 0; i < count; ++i)
        offsets[i] = detail::clampUnit ((beats[i] - origin) / length);

    // Then runs of positions that read one curve, each read in one go.
    for (std::size_t i = 0; i < count;)
    {
        const int curve = curveAt (offsets[i]);
        std::size_t end = i + 1;

        while (end < count && curveAt (offsets[end]) == curve)
            ++end;

        if (curve < 0)
            pitch.valuesAt (offsets + i, offsets + i, end - i);
        else if ((std::size_t) curve < keptLfos)
            lfos[(std::size_t) curve].valuesAt (offsets + i, offsets + i, end - i);
        else
            for (std::size_t k = i; k < end; ++k)
                offsets[k] = evaluatePitchCurve (note.LFO[(std::size_t) curve].GP, offsets[k]);

        i = end;
    }
}

int NotePitchCursor::curveAt (double position) const noexcept
{
    for (std::size_t k = 0; k < note.LFO.size(); ++k)
    {
        const auto& lfo = note.LFO[k];

        if (lfo.t0 <= position && position <= lfo.t1 && ! lfo.GP.empty())
            return (int) k;
    }

    return -1;
}

double NotePitchCursor::offsetAtBeatNear (double beat, int curve, std::size_t point) noexcept
{
    if (! timed)
        return 0.0;

    const double position = detail::clampUnit ((beat - origin) / length);
    const int reads = curveAt (position);
    constexpr std::size_t nowhere = ~(std::size_t) 0;

    if (reads < 0)
        return pitch.valueNear (position, curve == reads ? point : nowhere);

    if ((std::size_t) reads < keptLfos)
        return lfos[(std::size_t) reads].valueNear (position, curve == reads ? point : nowhere);

    return evaluatePitchCurve (note.LFO[(std::size_t) reads].GP, position);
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
