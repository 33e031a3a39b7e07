#include "model/CurveCursor.h"

#include "model/CurveMath.h"
#include "model/NoteData.h"
#include "model/detail/CurveTemplates.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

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
// The walks read a curve's times and values from its points, or from a table of them side by
// side (fewer cache lines); a segment's value is worked out the same way from either.
struct PointReads
{
    const PitchPoint* points;

    double time (std::size_t k) const noexcept { return points[k].t; }
    double valueIn (std::size_t u, double t) const noexcept
    {
        return straightOrSegmentValue (points[u - 1], points[u], t);
    }
};

struct TableReads
{
    const double* T;
    const double* V;
    const std::uint8_t* straight;
    const PitchPoint* points;

    double time (std::size_t k) const noexcept { return T[k]; }
    double valueIn (std::size_t u, double t) const noexcept
    {
        const double dt = T[u] - T[u - 1];

        if (dt < 1e-4)
            return V[u - 1];

        if (straight[u] != 0)
            return V[u - 1] + (V[u] - V[u - 1]) * ((t - T[u - 1]) / dt);

        return detail::segmentValue (points[u - 1], points[u], t);
    }
};

} // namespace

void PitchCurveTable::build (const std::vector<PitchPoint>& curve)
{
    points = curve.size ();
    count = points;

    while (count > 1 && curve[count - 1].org)
        --count;

    times.resize (points);
    values.resize (points);
    straight.assign (points, 0);
    // As learnOrder finds it: a NaN time is no rise either.
    rising = true;

    for (std::size_t k = 0; k < points; ++k)
    {
        times[k] = curve[k].t;
        values[k] = curve[k].p;

        if (k >= 1 && k < count)
        {
            const PitchPoint& a = curve[k - 1];
            const PitchPoint& b = curve[k];
            rising = rising && a.t <= b.t;
            straight[k] = a.hox == 0.0 && a.hoy == 0.0 && b.hix == 0.0 && b.hiy == 0.0 ? 1 : 0;
        }
    }
}

void NotePitchTables::build (const NoteData& note)
{
    static const std::vector<PitchPoint> none;
    pitch.build (note.PP);

    for (std::size_t k = 0; k < keptLfos; ++k)
        lfos[k].build (k < note.LFO.size () ? note.LFO[k].GP : none);
}

PitchCurveCursor::PitchCurveCursor (const std::vector<PitchPoint>& points) noexcept : curve (&points)
{
    count = points.size ();

    while (count > 1 && points[count - 1].org)
        --count;
}

PitchCurveCursor::PitchCurveCursor (const std::vector<PitchPoint>& points, const PitchCurveTable* t) noexcept
    : curve (&points)
{
    if (t == nullptr || t->points != points.size () || points.empty ())
    {
        *this = PitchCurveCursor (points);
        return;
    }

    // A release build checks only the size (the table's owner remakes it whenever its curve
    // changes); a debug build checks that it holds this curve's times.
#ifndef NDEBUG
    for (std::size_t k = 0; k < points.size (); ++k)
        assert ((t->times[k] == points[k].t || (t->times[k] != t->times[k] && points[k].t != points[k].t))
                && "a table of another curve");
#endif
    // What learnOrder would learn, known already.
    table = t;
    count = t->count;
    checked = count;
    order = t->rising ? Order::rising : Order::notRising;
}

bool PitchCurveCursor::learnOrder () noexcept
{
    // The steps from one segment to the next find what the search of evaluatePitchCurve finds
    // only when the times rise; a NaN time fails this test too.
    const PitchPoint* points = curve->data ();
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

void PitchCurveCursor::enterSegment () noexcept
{
    // What detail::segmentValue works out on every call, once per segment; the same operations in
    // the same order, so the values are the same to the bit.
    const PitchPoint& a = (*curve)[upper - 1];
    const PitchPoint& b = (*curve)[upper];
    from = a.t;
    width = b.t - a.t;
    start = a.p;
    rise = b.p - a.p;

    if (width < 1e-4)
        segment = Segment::level;
    else if (a.hox == 0.0 && a.hoy == 0.0 && b.hix == 0.0 && b.hiy == 0.0)
        segment = Segment::straight;
    else
        segment = Segment::curved;
}

inline double PitchCurveCursor::segmentAt (double t) const noexcept
{
    switch (segment)
    {
        case Segment::level:
            return start;
        case Segment::straight:
            return start + rise * ((t - from) / width);
        case Segment::curved:
            return detail::segmentValue ((*curve)[upper - 1], (*curve)[upper], t);
        case Segment::none:
            break;
    }

    return 0.0;
}

double PitchCurveCursor::valueAt (double t) noexcept
{
    if (curve == nullptr || curve->empty ())
        return 0.0;

    if (! ordered ())
        return evaluatePitchCurve (*curve, t);

    const PitchPoint* points = curve->data ();

    // Before the first point and after the last the curve reads as evaluatePitchCurve reads it.
    if (t <= points[0].t || t >= points[count - 1].t)
        return evaluatePitchCurve (*curve, t);

    // Between them (so count >= 2): the segment whose end is the first point later than t.
    const auto holds = [&] (std::size_t u) { return u >= 1 && u < count && points[u - 1].t <= t && t < points[u].t; };

    if (holds (upper))
    {
        // A run read last leaves its segment to be worked out when a single read first needs it.
        if (segment == Segment::none)
            enterSegment ();
        return segmentAt (t);
    }

    // A few segments on (or back) are stepped over; a longer way is searched.
    std::size_t u = upper;
    int steps = 0;

    while (steps < 16 && u < count && ! (t < points[u].t))
        ++u, ++steps;

    while (steps < 16 && u > 1 && points[u - 1].t > t)
        --u, ++steps;

    upper = holds (u) ? u : detail::upperBoundByTime (*curve, count, t);

    if (upper == 0 || upper >= count)
    {
        upper = 0;
        return points[count - 1].p;
    }

    enterSegment ();
    return segmentAt (t);
}

double PitchCurveCursor::valueNear (double t, std::size_t point) noexcept
{
    if (curve == nullptr || curve->empty () || point >= count)
        return valueAt (t);

    if (! ordered ())
        return evaluatePitchCurve (*curve, t);

    const PitchPoint* points = curve->data ();

    if (! (t > points[0].t && t < points[count - 1].t))
        return evaluatePitchCurve (*curve, t);

    // The segment ending at the point, or the one after it; no step depends on an earlier read.
    std::size_t u = point > 0 ? point : 1;
    u += points[u].t <= t ? 1 : 0;

    if (! (points[u - 1].t <= t && t < points[u].t))
        return valueAt (t);

    return straightOrSegmentValue (points[u - 1], points[u], t);
}

bool PitchCurveCursor::readEmptyOrLearnOrder (double* values, std::size_t n) noexcept
{
    if (curve == nullptr || curve->empty ())
    {
        for (std::size_t i = 0; i < n; ++i)
            values[i] = 0.0;
        return true;
    }

    // A run long enough pays for learning the whole order at once.
    while (n >= 8 && order == Order::unknown)
        learnOrder ();

    return false;
}

void PitchCurveCursor::valuesNear (const double* times, const std::size_t* near, double* values, std::size_t n) noexcept
{
    if (readEmptyOrLearnOrder (values, n))
        return;

    if (order != Order::rising)
    {
        for (std::size_t i = 0; i < n; ++i)
            values[i] = valueNear (times[i], near[i]);
        return;
    }

    // valueNear with its tests made once: the same segment, worked out the same way.
    const PitchPoint* points = curve->data ();

    if (table != nullptr)
        readNear (TableReads{table->times.data (), table->values.data (), table->straight.data (), points}, times, near,
                  values, n);
    else
        readNear (PointReads{points}, times, near, values, n);
}

template <typename Reads>
void PitchCurveCursor::readNear (const Reads& reads, const double* times, const std::size_t* near, double* values,
                                 std::size_t n) noexcept
{
    const double first = reads.time (0), last = reads.time (count - 1);
    auto readOne = [&] (std::size_t i)
    {
        const double t = times[i];
        const std::size_t point = near[i];

        if (point < count && t > first && t < last)
        {
            std::size_t u = point > 0 ? point : 1;
            u += reads.time (u) <= t ? 1 : 0;

            if (reads.time (u - 1) <= t && t < reads.time (u))
            {
                values[i] = reads.valueIn (u, t);
                return;
            }
        }

        values[i] = valueNear (t, point);
    };
    std::size_t i = 0;

    for (; i < n; ++i)
        readOne (i);
}

void PitchCurveCursor::valuesAt (const double* times, double* values, std::size_t n) noexcept
{
    if (readEmptyOrLearnOrder (values, n))
        return;

    if (order != Order::rising || count < 2)
    {
        for (std::size_t i = 0; i < n; ++i)
            values[i] = valueAt (times[i]);
        return;
    }

    const PitchPoint* points = curve->data ();

    if (table != nullptr)
        readRising (TableReads{table->times.data (), table->values.data (), table->straight.data (), points}, times,
                    values, n);
    else
        readRising (PointReads{points}, times, values, n);
}

template <typename Reads>
void PitchCurveCursor::readRising (const Reads& reads, const double* times, double* values, std::size_t n) noexcept
{
    // Between the first and last point each read is the segment ending at the first point later
    // than the time, found by walking from the last read's (a couple of steps for rising
    // times); its value is worked out as enterSegment and segmentAt do, so equal to the bit.
    const double first = reads.time (0), last = reads.time (count - 1);
    std::size_t u = upper >= 1 && upper < count ? upper : 1;
    bool moved = false;
    auto readOne = [&] (std::size_t i)
    {
        const double t = times[i];

        if (! (t > first && t < last))
        {
            // Outside (and NaN) as valueAt reads it, which may leave it a segment of its own.
            if (moved)
                upper = u, segment = Segment::none, moved = false;
            values[i] = valueAt (t);
            u = upper >= 1 && upper < count ? upper : 1;
            return;
        }

        // The last point's time > t stops the walk forward before the end, the first's < t back.
        u += reads.time (u) <= t ? 1 : 0;
        u += reads.time (u) <= t ? 1 : 0;

        while (reads.time (u) <= t)
            ++u;

        while (reads.time (u - 1) > t)
            --u;

        moved = true;
        values[i] = reads.valueIn (u, t);
    };
    std::size_t i = 0;

    for (; i < n; ++i)
        readOne (i);

    if (moved)
        upper = u, segment = Segment::none;
}

//==============================================================================
NotePitchCursor::NotePitchCursor (const NoteData& n) noexcept : NotePitchCursor (n, nullptr) {}

NotePitchCursor::NotePitchCursor (const NoteData& n, const NotePitchTables* tables) noexcept
    : note (n), pitch (n.PP, tables != nullptr ? &tables->pitch : nullptr)
{
    // As NoteData::positionAtBeat.
    timed = n.len >= 1e-4;
    origin = n.curveOrigin ();
    length = n.len;

    for (std::size_t k = 0; k < keptLfos && k < n.LFO.size (); ++k)
        lfos[k] = PitchCurveCursor (n.LFO[k].GP, tables != nullptr ? &tables->lfos[k] : nullptr);
}

double NotePitchCursor::offsetAtBeat (double beat) noexcept
{
    if (! timed)
        return 0.0;

    return offsetAt (detail::clampUnit ((beat - origin) / length));
}

bool NotePitchCursor::positionsOf (const double* beats, double* positions, std::size_t count) const noexcept
{
    // In a loop of their own (clampUnit twice is clampUnit once).
    for (std::size_t i = 0; i < count; ++i)
        positions[i] = timed ? detail::clampUnit ((beats[i] - origin) / length) : 0.0;
    return timed;
}

void NotePitchCursor::offsetsAtBeats (const double* beats, double* offsets, std::size_t count) noexcept
{
    // The positions first; then each run of positions one curve reads, read by that curve's
    // cursor in one go.
    if (! positionsOf (beats, offsets, count))
        return;

    for (std::size_t i = 0; i < count;)
    {
        const int reads = curveAt (offsets[i]);
        const std::size_t end = runEnd (offsets, i + 1, count, reads);

        if (reads < 0)
            pitch.valuesAt (offsets + i, offsets + i, end - i);
        else if ((std::size_t) reads < keptLfos)
            lfos[(std::size_t) reads].valuesAt (offsets + i, offsets + i, end - i);
        else
            for (std::size_t k = i; k < end; ++k)
                offsets[k] = evaluatePitchCurve (note.LFO[(std::size_t) reads].GP, offsets[k]);

        i = end;
    }
}

std::size_t NotePitchCursor::runEnd (const double* positions, std::size_t from, std::size_t count,
                                     int reads) const noexcept
{
    std::size_t end = from;

    while (end < count && curveAt (positions[end]) == reads)
        ++end;

    return end;
}

int NotePitchCursor::curveAt (double position) const noexcept
{
    for (std::size_t k = 0; k < note.LFO.size (); ++k)
    {
        const auto& lfo = note.LFO[k];

        if (lfo.t0 <= position && position <= lfo.t1 && ! lfo.GP.empty ())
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

void NotePitchCursor::offsetsAtBeatsNear (const double* beats, int curve, const std::size_t* points, double* offsets,
                                          std::size_t count) noexcept
{
    if (! positionsOf (beats, offsets, count))
        return;

    // Each run of positions the asked curve reads is read near its points in one go; a run
    // another curve reads is read as offsetsAtBeats reads it (near a point of one curve is
    // nowhere near the other's).
    PitchCurveCursor* own = curve < 0 ? &pitch
                            : (std::size_t) curve < keptLfos && (std::size_t) curve < note.LFO.size ()
                                ? &lfos[(std::size_t) curve]
                                : nullptr;

    for (std::size_t i = 0; i < count;)
    {
        const int reads = curveAt (offsets[i]);
        const std::size_t end = runEnd (offsets, i + 1, count, reads);

        if (reads == curve && own != nullptr)
            own->valuesNear (offsets + i, points + i, offsets + i, end - i);
        else if (reads < 0)
            pitch.valuesAt (offsets + i, offsets + i, end - i);
        else if ((std::size_t) reads < keptLfos)
            lfos[(std::size_t) reads].valuesAt (offsets + i, offsets + i, end - i);
        else
            for (std::size_t k = i; k < end; ++k)
                offsets[k] = evaluatePitchCurve (note.LFO[(std::size_t) reads].GP, offsets[k]);

        i = end;
    }
}

double NotePitchCursor::offsetAt (double position) noexcept
{
    position = detail::clampUnit (position);

    for (std::size_t k = 0; k < note.LFO.size (); ++k)
    {
        const auto& lfo = note.LFO[k];

        if (lfo.t0 <= position && position <= lfo.t1 && ! lfo.GP.empty ())
            return k < keptLfos ? lfos[k].valueAt (position) : evaluatePitchCurve (lfo.GP, position);
    }

    return pitch.valueAt (position);
}

} // namespace quirkstave
