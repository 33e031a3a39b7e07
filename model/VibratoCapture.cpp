/*
 * Looks for a regular pitch wobble in a note's points and replaces it with a smooth centre line
 * plus an LFO that redraws the wobble. Turning points are grouped into runs of large swings, then
 * into stretches of even timing, and each stretch becomes a candidate with its own rate, depth and
 * centre. Three wave shapes are rendered over the centre and measured against the recorded points.
 * The note is written only at the end, once at least one candidate fits closely enough; every
 * earlier return leaves it as it was.
 */
#include "model/VibratoCapture.h"
#include "model/AutomationPointMaker.h"

#include "model/CurveMath.h"
#include "model/LfoRendering.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// A confirmed peak or trough, with its index in the pitch curve. Peaks and troughs strictly
// alternate in the list that findTurns builds.
struct Turn
{
    int index = 0;
    double time = 0.0, value = 0.0;
    bool peak = false;
};

// A moment when the pitch passes the level halfway between two neighbouring turns. Lists of these
// double as the corner points of the centre line.
struct Crossing
{
    double time = 0.0, value = 0.0;
};

// One stretch that may become an LFO. The centre curve stands in for the points first to last,
// both included, and those indices refer to the curve as it was before any merging.
struct Candidate
{
    PitchCurve centre;
    int first = 0, last = 0;
    // Set when the stretch begins on a downward crossing, so the wave shape has to be turned
    // upside down.
    bool startsFalling = false;
    PitchLfo lfo;
};

// One cycle over times 0 to 1: it starts at the centre going up, peaks at 0.25 and bottoms out at
// 0.75.
AutomationCurve sineShape ()
{
    return {automationPoint (0.0, 0.0, 0.0, 0.0, 0.091, 0.524), automationPoint (0.25, 1.0, -0.091, 0.0, 0.091, 0.0),
            automationPoint (0.5, 0.0, -0.091, 0.524, 0.091, -0.524),
            automationPoint (0.75, -1.0, -0.091, 0.0, 0.091, 0.0), automationPoint (1.0, 0.0, -0.091, -0.524)};
}

// The jump in the middle is spread over 0.01 of a cycle, so times keep rising and no two points
// share one.
AutomationCurve squareShape ()
{
    return {automationPoint (0.0, 1.0), automationPoint (0.495, 1.0), automationPoint (0.505, -1.0),
            automationPoint (0.995, -1.0), automationPoint (1.0, 1.0)};
}

// Handle values are offsets from their point, so they change sign along with it; handle times
// stay.
AutomationCurve flipped (AutomationCurve shape)
{
    for (auto& p : shape)
    {
        p.v = -p.v;
        p.hiy = -p.hiy;
        p.hoy = -p.hoy;
    }
    return shape;
}

// The list must not be empty. It is taken by value because nth_element reorders it, and run()
// still looks up its half periods by position afterwards. With an even count this is the upper of
// the two middle values.
double medianOf (std::vector<double> values)
{
    const auto mid = values.begin () + (std::ptrdiff_t) (values.size () / 2);
    std::nth_element (values.begin (), mid, values.end ());
    return *mid;
}

// Picks the same element as medianOf, by a full sort.
double sortedMedian (std::vector<double> values)
{
    std::sort (values.begin (), values.end ());
    return values[values.size () / 2];
}

/** Crossing of the level c between points j and j + 1, interpolated. */
double crossingTime (const PitchCurve& pts, int j, double c)
{
    // Between pitches 60 and 62, the level 60.5 gives f = 0.25, a quarter of the way along the
    // segment. A nearly flat segment gets a tiny divisor instead of zero, and the clamp then keeps
    // the time inside the segment.
    const double dy = pts[(size_t) j + 1].p - pts[(size_t) j].p;
    const double f = (c - pts[(size_t) j].p) / (std::abs (dy) < 1e-12 ? (dy < 0 ? -1e-12 : 1e-12) : dy);
    return pts[(size_t) j].t + std::clamp (f, 0.0, 1.0) * (pts[(size_t) j + 1].t - pts[(size_t) j].t);
}

// Finds the first upward crossing between the two indices. The left point must be strictly below
// the level and the right one may touch it, so a point lying exactly on the level is not counted
// twice. The time is left untouched when nothing is found.
bool risingCrossing (const PitchCurve& pts, int from, int to, double c, double& time)
{
    for (int j = from; j < to; ++j)
        if (pts[(size_t) j].p < c && c <= pts[(size_t) j + 1].p)
        {
            time = crossingTime (pts, j, c);
            return true;
        }
    return false;
}

// The mirror case: the left point may touch the level and the right one must be strictly below it.
bool fallingCrossing (const PitchCurve& pts, int from, int to, double c, double& time)
{
    for (int j = from; j < to; ++j)
        if (pts[(size_t) j].p >= c && c > pts[(size_t) j + 1].p)
        {
            time = crossingTime (pts, j, c);
            return true;
        }
    return false;
}

// Straight interpolation between crossings, held flat before the first and after the last. The
// line needs at least one entry.
double centreAt (const std::vector<Crossing>& line, double t)
{
    if (t <= line.front ().time)
        return line.front ().value;
    for (size_t i = 0; i + 1 < line.size (); ++i)
        if (t <= line[i + 1].time)
        {
            const double span = std::max (line[i + 1].time - line[i].time, 1e-12);
            return line[i].value + (line[i + 1].value - line[i].value) * (t - line[i].time) / span;
        }
    return line.back ().value;
}

/** Douglas-Peucker by value distance to the chord. */
std::vector<Crossing> reduceByValue (const std::vector<Crossing>& in, double tolerance)
{
    if (in.size () < 3)
        return in;
    std::vector<bool> keep (in.size (), false);
    keep.front () = keep.back () = true;
    // Spans still to be examined wait on a stack, which takes the place of recursion.
    std::vector<std::pair<size_t, size_t>> spans{{0, in.size () - 1}};
    while (! spans.empty ())
    {
        const auto [a, b] = spans.back ();
        spans.pop_back ();
        if (b - a < 2)
            continue;
        double worst = -1.0;
        size_t f = a;
        const double dx = in[b].time - in[a].time;
        for (size_t i = a + 1; i < b; ++i)
        {
            // The distance is measured in pitch only, straight up or down to the chord. A span
            // without width is compared with its first value.
            const double line =
                dx <= 1e-12 ? in[a].value : in[a].value + (in[b].value - in[a].value) * (in[i].time - in[a].time) / dx;
            const double d = std::abs (in[i].value - line);
            if (d > worst)
            {
                worst = d;
                f = i;
            }
        }
        // When the worst point lies within tolerance, everything between the two ends is dropped;
        // otherwise it is kept and both halves are examined.
        if (worst > tolerance)
        {
            keep[f] = true;
            spans.emplace_back (a, f);
            spans.emplace_back (f, b);
        }
    }
    std::vector<Crossing> out;
    for (size_t i = 0; i < in.size (); ++i)
        if (keep[i])
            out.push_back (in[i]);
    return out;
}

PitchPoint plainPoint (double t, double p)
{
    PitchPoint pt;
    pt.t = t;
    pt.p = p;
    return pt;
}

// Turns the crossings into the simplest centre that follows them: a flat line if they barely move,
// else a single cubic, else a chain of straight pieces.
PitchCurve centreLineOf (const std::vector<Crossing>& crossings)
{
    auto line = reduceByValue (crossings, 0.12);
    if (line.size () > 2)
    {
        double lo = line.front ().value, hi = lo, sum = 0.0;
        for (const auto& c : line)
        {
            lo = std::min (lo, c.value);
            hi = std::max (hi, c.value);
            sum += c.value;
        }
        // A centre that drifts by half a unit or less is drawn flat at the mean of the reduced
        // points. A mean of 60.1 snaps to 60, while 60.2 is kept.
        if (hi - lo <= 0.5)
        {
            double mean = sum / (double) line.size ();
            if (std::abs (mean - std::round (mean)) <= 0.15)
                mean = std::round (mean);
            return {plainPoint (line.front ().time, mean), plainPoint (line.back ().time, mean)};
        }

        const double t0 = line.front ().time, t1 = line.back ().time, span = t1 - t0;
        const double y0 = line.front ().value, y3 = line.back ().value;
        if (span > 1e-9)
        {
            // Least-squares fit of a cubic Bezier whose ends are fixed. b1 and b2 are the weights
            // of the two inner control values, and rest is what the fixed ends leave for them to
            // explain. Using the time fraction as the curve parameter is exact because the handles
            // are placed at a third of the span.
            double a11 = 0.0, a12 = 0.0, a22 = 0.0, r1 = 0.0, r2 = 0.0;
            for (const auto& c : line)
            {
                const double u = (c.time - t0) / span, w = 1.0 - u;
                const double b1 = 3.0 * w * w * u, b2 = 3.0 * w * u * u;
                const double rest = c.value - w * w * w * y0 - u * u * u * y3;
                a11 += b1 * b1;
                a12 += b1 * b2;
                a22 += b2 * b2;
                r1 += b1 * rest;
                r2 += b2 * rest;
            }
            // Near zero when the points cannot settle both inner values. Three points, for
            // instance, give only one between the ends, so they fall through to the straight
            // pieces.
            const double det = a11 * a22 - a12 * a12;
            if (std::abs (det) >= 1e-12)
            {
                PitchCurve two{plainPoint (t0, y0), plainPoint (t1, y3)};
                two[0].hox = std::clamp (span / 3.0, 0.0, span);
                // The solution gives absolute pitches; taking away the end's pitch turns each into
                // a handle offset.
                two[0].hoy = (r1 * a22 - r2 * a12) / det - y0;
                two[1].hix = std::clamp (-span / 3.0, -span, 0.0);
                two[1].hiy = (a11 * r2 - a12 * r1) / det - y3;
                two[0].broken = two[1].broken = true;
                double sum2 = 0.0;
                for (const auto& c : line)
                {
                    const double e = evaluatePitchCurve (two, c.time) - c.value;
                    sum2 += e * e;
                }
                // The cubic is used only if its root mean square error stays within the tolerance
                // of the first reduction.
                if (std::sqrt (sum2 / (double) line.size ()) <= 0.12)
                    return two;
            }
        }
        // Each wider tolerance is applied only while more than five points remain. More than five
        // may still be left after the last.
        for (const double tolerance : {0.15, 0.225, 0.3375})
            if (line.size () > 5)
                line = reduceByValue (line, tolerance);
    }
    PitchCurve out;
    for (const auto& c : line)
        out.push_back (plainPoint (c.time, c.value));
    return out;
}

// Reports an extreme only after the pitch has moved back from it by more than the hysteresis. With
// 0.15, a rise to 60.5 becomes a peak once a point falls below 60.35. An extreme that is not yet
// confirmed at the end of the curve is left out. The curve must not be empty.
std::vector<Turn> findTurns (const PitchCurve& pts, double hysteresis)
{
    std::vector<Turn> turns;
    double maxV = pts[0].p, minV = pts[0].p;
    int maxI = 0, minI = 0, state = 0; // 1 after a peak, -1 after a trough
    for (int i = 1; i < (int) pts.size (); ++i)
    {
        const double v = pts[(size_t) i].p;
        if (v > maxV)
        {
            maxV = v;
            maxI = i;
        }
        if (v < minV)
        {
            minV = v;
            minI = i;
        }
        if (state != 1 && v < maxV - hysteresis)
        {
            turns.push_back ({maxI, pts[(size_t) maxI].t, maxV, true});
            state = 1;
            // The search for the next trough starts afresh here, otherwise a low from before the
            // peak could be reported.
            minV = v;
            minI = i;
        }
        else if (state != -1 && v > minV + hysteresis)
        {
            turns.push_back ({minI, pts[(size_t) minI].t, minV, false});
            state = -1;
            maxV = v;
            maxI = i;
        }
    }
    return turns;
}

/** The candidate of one regular stretch of turning points s..e, or false. */
bool buildCandidate (const PitchCurve& pts, const std::vector<Turn>& turns, int s, int e,
                     const LFODetect::Settings& settings, Candidate& out)
{
    // Each swing from a trough up to the next peak gives one crossing, which marks the start of a
    // cycle. A trough at 59.8 and a peak at 60.4 put the level at 60.1.
    std::vector<Crossing> crossings;
    for (int k = s; k < e; ++k)
    {
        if (turns[(size_t) k].peak)
            continue;
        const double c = (turns[(size_t) k].value + turns[(size_t) k + 1].value) * 0.5;
        double time = 0.0;
        if (risingCrossing (pts, turns[(size_t) k].index, turns[(size_t) k + 1].index, c, time))
            crossings.push_back ({time, c});
    }
    // Crossings bound the cycles, so seven of them make six cycles. None at all gives -1 and fails
    // the same test when minCycles is zero or more.
    const int cycles = (int) crossings.size () - 1;
    if (cycles < settings.minCycles)
        return false;

    const double T0 = crossings.front ().time, T1 = crossings.back ().time, D = T1 - T0;
    const int n = (int) pts.size ();
    // Both searches have an answer for no match, n here and -1 below, that makes the first < last
    // test fail.
    auto firstAtOrAfter = [&] (double t)
    {
        for (int i = 0; i < n; ++i)
            if (pts[(size_t) i].t >= t)
                return i;
        return n;
    };
    auto lastAtOrBefore = [&] (double t)
    {
        for (int i = n - 1; i >= 0; --i)
            if (pts[(size_t) i].t <= t)
                return i;
        return -1;
    };
    int first = firstAtOrAfter (T0), last = lastAtOrBefore (T1);
    if (! (first < last))
        return false;

    Candidate cand;
    auto& lfo = cand.lfo;
    const double N = cycles;
    std::vector<double> rates, positions;
    for (int i = 0; i < cycles; ++i)
    {
        const double length = crossings[(size_t) i + 1].time - crossings[(size_t) i].time;
        // Rate relative to the average cycle: if the mean length is 0.25, a cycle lasting 0.2 has
        // rate 1.25. Positions are the cycle middles as shares of the stretch.
        rates.push_back (std::clamp ((D / N) / std::max (length, 1e-9), 0.25, 4.0));
        positions.push_back (((crossings[(size_t) i].time + crossings[(size_t) i + 1].time) * 0.5 - T0)
                             / std::max (D, 1e-9));
    }
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < cycles; ++i)
    {
        mx += positions[(size_t) i];
        my += rates[(size_t) i];
    }
    mx /= N;
    my /= N;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < cycles; ++i)
    {
        sxx += (positions[(size_t) i] - mx) * (positions[(size_t) i] - mx);
        sxy += (positions[(size_t) i] - mx) * (rates[(size_t) i] - my);
    }
    // A straight line is fitted to rate against position; a single cycle has no spread and gets
    // slope 0.
    const double slope = sxx <= 1e-12 ? 0.0 : sxy / sxx;
    const double intercept = my - slope * mx;
    const double r0 = std::clamp (intercept, 0.25, 4.0), r1 = std::clamp (intercept + slope, 0.25, 4.0);
    double residual = 0.0;
    for (int i = 0; i < cycles; ++i)
        residual = std::max (residual, std::abs (rates[(size_t) i] - (intercept + slope * positions[(size_t) i])));

    // When one cycle strays too far from the line, each cycle gets its own rate point and the
    // outer rates are repeated at the ends. Otherwise a ramp is stored if its ends differ
    // noticeably. An empty EP stands for a steady rate.
    if (residual > 0.18 && cycles >= 3 && cycles <= 24)
    {
        lfo.EP.push_back (automationPoint (0.0, rates.front ()));
        for (int i = 0; i < cycles; ++i)
            lfo.EP.push_back (automationPoint (positions[(size_t) i], rates[(size_t) i]));
        lfo.EP.push_back (automationPoint (1.0, rates.back ()));
    }
    else if (std::abs (r0 - r1) > 0.05)
        lfo.EP = {automationPoint (0.0, r0), automationPoint (1.0, r1)};
    // The area under the rate curve is its average rate. Dividing by it keeps the total cycles
    // right: six cycles at an average rate of 1.2 give cy = 5.
    double area = 1.0;
    if (! lfo.EP.empty ())
    {
        area = 0.0;
        for (size_t i = 0; i + 1 < lfo.EP.size (); ++i)
            area += (lfo.EP[i + 1].t - lfo.EP[i].t) * (lfo.EP[i].v + lfo.EP[i + 1].v) * 0.5;
    }
    lfo.cy = N / std::max (area, 0.05);

    std::vector<double> distances, where;
    for (int k = s; k <= e; ++k)
    {
        const auto& turn = turns[(size_t) k];
        // Turns outside the crossings have no measured centre beside them, so they do not count
        // towards the depth.
        if (turn.time < T0 || turn.time > T1)
            continue;
        distances.push_back (std::abs (turn.value - centreAt (crossings, turn.time)));
        where.push_back ((turn.time - T0) / std::max (D, 1e-9));
    }
    if (distances.empty ())
        return false;
    const double G = *std::max_element (distances.begin (), distances.end ());
    // minSwing is measured from trough to peak, and these distances from the centre to one side,
    // hence the half.
    if (G < settings.minSwing * 0.5)
        return false;
    const double M = sortedMedian (distances);
    std::vector<double> deviations;
    for (const double d : distances)
        deviations.push_back (std::abs (d - M));
    const double mad = sortedMedian (deviations);
    // Stops a single stray turn from setting the depth. With a median of 0.3, a median deviation
    // of 0.02 and a largest distance of 0.6, the depth is about 0.389. It never falls below the
    // median or rises above the largest distance.
    const double depth = std::max (std::min (M + 4.4478 * mad, std::max (G, M)), M);
    if (depth < settings.minSwing * 0.5)
        return false;
    lfo.dp = depth;
    lfo.tied = true;

    const double smallest = *std::min_element (distances.begin (), distances.end ());
    // A depth curve is worth storing only when the weakest turn is under 90% of the strongest.
    // Requiring three distances also keeps q - 1 above zero below.
    if (G > 1e-9 && smallest / G < 0.9 && distances.size () >= 3)
    {
        const int q = std::min ((int) distances.size (), 4);
        for (int i = 0; i < q; ++i)
        {
            const double at = i / (double) (q - 1);
            size_t nearest = 0;
            for (size_t k = 1; k < where.size (); ++k)
                if (std::abs (where[k] - at) < std::abs (where[nearest] - at))
                    nearest = k;
            lfo.DP.push_back (automationPoint (at, std::clamp (distances[nearest] / depth, 0.05, 1.0)));
        }
        size_t peakAt = 0;
        // Stops at the first turn that has the largest distance. The depth point nearest to it is
        // then raised to 1, so the curve reaches full depth somewhere.
        while (peakAt + 1 < distances.size () && distances[peakAt] < G)
            ++peakAt;
        size_t nearest = 0;
        for (size_t k = 1; k < lfo.DP.size (); ++k)
            if (std::abs (lfo.DP[k].t - where[peakAt]) < std::abs (lfo.DP[nearest].t - where[peakAt]))
                nearest = k;
        lfo.DP[nearest].v = 1.0;
    }

    // The ends may move only while the rate is steady: the points of a rate curve were placed as
    // shares of the stretch between the original crossings.
    if (lfo.EP.empty ())
    {
        bool extended = false;
        // Starting on a peak means there is a falling half swing before the first rising crossing.
        // Taking it in adds half a cycle and makes the wave start downwards.
        if (turns[(size_t) s].peak)
        {
            const double c = (turns[(size_t) s].value + turns[(size_t) s + 1].value) * 0.5;
            double time = 0.0;
            if (fallingCrossing (pts, turns[(size_t) s].index, turns[(size_t) s + 1].index, c, time))
            {
                crossings.insert (crossings.begin (), {time, c});
                cand.startsFalling = true;
                lfo.cy += 0.5;
                extended = true;
            }
        }
        // Likewise, ending on a trough leaves a falling half swing after the last rising crossing.
        if (! turns[(size_t) e].peak)
        {
            const double c = (turns[(size_t) e - 1].value + turns[(size_t) e].value) * 0.5;
            double time = 0.0;
            if (fallingCrossing (pts, turns[(size_t) e - 1].index, turns[(size_t) e].index, c, time))
            {
                crossings.push_back ({time, c});
                lfo.cy += 0.5;
                extended = true;
            }
        }
        if (extended)
        {
            first = std::min (first, firstAtOrAfter (crossings.front ().time));
            last = std::max (last, lastAtOrBefore (crossings.back ().time));
        }

        if (crossings.size () >= 2)
        {
            // If less than 1.25 periods remain before the curve's last point, and every point left
            // stays near the last level, the LFO is carried on to the end. With a period of 0.1, a
            // gap of 0.05 adds half a cycle.
            const double period = lfo.cy <= 0.05 ? 0.0 : (crossings.back ().time - crossings.front ().time) / lfo.cy;
            const auto& end = pts.back ();
            const double gap = end.t - crossings.back ().time;
            if (period > 1e-6 && gap > 1e-6 && gap < 1.25 * period)
            {
                const double reach = depth * 1.15 + 0.05, level = crossings.back ().value;
                bool near = true;
                for (int i = std::max (last, 0); i < n; ++i)
                    near = near && std::abs (pts[(size_t) i].p - level) <= reach;
                if (near)
                {
                    crossings.push_back ({end.t, end.p});
                    lfo.cy += gap / period;
                    last = n - 1;
                }
            }
        }
    }

    cand.centre = centreLineOf (crossings);
    cand.first = first;
    cand.last = last;
    // The caller's candidate is written only on success.
    out = std::move (cand);
    return true;
}

// Candidates must be in order and must not overlap. The walk waits for the exact first index of
// the next one, so a candidate whose start was jumped over would hold back all those after it.
PitchCurve merged (const PitchCurve& pts, const std::vector<const Candidate*>& candidates)
{
    PitchCurve out;
    size_t c = 0;
    for (int i = 0; i < (int) pts.size ();)
    {
        if (c < candidates.size () && i == candidates[c]->first)
        {
            out.insert (out.end (), candidates[c]->centre.begin (), candidates[c]->centre.end ());
            i = candidates[c]->last + 1;
            ++c;
            continue;
        }
        out.push_back (pts[(size_t) i++]);
    }
    return out;
}

// Ties the LFO's ends to the points at its start and end times. Fails if either has no point or if
// both fall on the same one.
bool anchorIn (const PitchCurve& pts, PitchLfo& lfo)
{
    lfo.ai0 = lfo.ai1 = -1;
    for (int i = 0; i < (int) pts.size (); ++i)
    {
        if (lfo.ai0 < 0 && std::abs (pts[(size_t) i].t - lfo.t0) <= 1e-9)
            lfo.ai0 = i;
        if (std::abs (pts[(size_t) i].t - lfo.t1) <= 1e-9)
            lfo.ai1 = i;
    }
    return lfo.ai0 >= 0 && lfo.ai0 < lfo.ai1;
}

PitchCurve renderOver (const PitchLfo& lfo, const PitchCurve& base)
{
    return renderPitchLfo (lfo, [&base] (double t) { return evaluatePitchCurve (base, t); });
}
} // namespace

// Returns the number of captured LFOs, or 0 with the note unchanged. A note that already has LFOs,
// or has fewer than 16 pitch points, is not examined.
int LFODetect::run (NoteData& note, const Settings& settings, Report* report)
{
    // Stands in for a null report, so the counters below need no checks.
    Report scratch;
    auto& r = report != nullptr ? *report : scratch;
    // A reference, not a copy: it shows the recorded points only until the merged curve is stored
    // at the end.
    const auto& pts = note.PP;
    const int n = (int) pts.size ();
    if (n < 16 || ! note.LFO.empty ())
        return 0;

    const auto turns = findTurns (pts, settings.minSwing * 0.5);
    r.swings = (int) turns.size ();
    // A cycle is two swings, and swings lie between turns, so three cycles need seven turns.
    if (r.swings < 2 * settings.minCycles + 1)
        return 0;

    const int swingCount = (int) turns.size () - 1;
    auto big = [&] (int k)
    { return std::abs (turns[(size_t) k + 1].value - turns[(size_t) k].value) >= settings.minSwing; };
    // Runs are pairs of turn indices. A run opens on a large swing, puts up with at most
    // maxGapSwings small ones in a row and closes at its last large swing, so small swings at its
    // tail are not part of it.
    std::vector<std::pair<int, int>> runs;
    for (int k = 0; k < swingCount;)
    {
        if (! big (k))
        {
            ++k;
            continue;
        }
        int lastBig = k, gap = 0;
        for (int j = k + 1; j < swingCount; ++j)
        {
            if (big (j))
            {
                lastBig = j;
                gap = 0;
            }
            else if (++gap > settings.maxGapSwings)
                break;
        }
        runs.emplace_back (k, lastBig + 1);
        // Counted in turns, one more than the swings from k to lastBig.
        r.longestRun = std::max (r.longestRun, lastBig + 2 - k);
        k = lastBig + 1;
    }
    r.runs = (int) runs.size ();

    std::vector<Candidate> candidates;
    for (const auto& [a, b] : runs)
    {
        if (b - a < 2 * settings.minCycles)
        {
            ++r.shortRuns;
            continue;
        }
        // The time from one turn to the next is half a period. Their median is the yardstick for
        // regular timing within this run.
        std::vector<double> halves;
        for (int k = a; k < b; ++k)
            halves.push_back (turns[(size_t) k + 1].time - turns[(size_t) k].time);
        const double m = medianOf (halves);
        if (m <= 1e-9)
            continue;
        std::vector<std::pair<int, int>> stretches;
        int start = a, count = 0;
        auto close = [&]
        {
            if (count >= 2 * settings.minCycles)
                stretches.emplace_back (start, start + count);
        };
        for (int k = a; k < b; ++k)
        {
            const double h = halves[(size_t) (k - a)];
            if (h >= m * settings.minPeriodRatio && h <= m * settings.maxPeriodRatio)
            {
                if (count == 0)
                    start = k;
                ++count;
            }
            else
            {
                // A swing that is too short or too long ends the stretch and belongs to neither
                // side.
                close ();
                count = 0;
            }
        }
        // The last stretch may reach the end of the run without an uneven swing to close it.
        close ();
        if (stretches.empty ())
        {
            ++r.irregularRuns;
            continue;
        }
        for (const auto& [s, e] : stretches)
        {
            Candidate cand;
            if (buildCandidate (pts, turns, s, e, settings, cand))
                candidates.push_back (std::move (cand));
        }
    }
    r.candidates = (int) candidates.size ();
    if (candidates.empty ())
        return 0;

    // Candidates come in order; one that overlaps an earlier one is left out.
    std::vector<const Candidate*> ordered;
    // These pointers stay valid because candidates does not grow any more.
    for (const auto& c : candidates)
        if (ordered.empty () || c.first > ordered.back ()->last)
            ordered.push_back (&c);
    // Has the wobble of every ordered candidate replaced by its centre, so each LFO is tried on a
    // smooth base.
    const auto all = merged (pts, ordered);

    const AutomationCurve shapes[] = {sineShape (), triangleWavePoints (), squareShape ()};
    // Shapes are tried in order, and a later one must be clearly better to win. If the sine has an
    // error of 0.10, the triangle needs less than 0.085; if it wins with 0.08, the square needs
    // less than 0.064.
    const double factors[] = {1.0, 0.85, 0.8};
    std::vector<Candidate> accepted;
    for (const auto* c : ordered)
    {
        Candidate cand = *c;
        auto& lfo = cand.lfo;
        lfo.t0 = cand.centre.front ().t;
        lfo.t1 = cand.centre.back ().t;
        lfo.p0 = cand.centre.front ().p;
        lfo.p1 = cand.centre.back ().p;
        if (! anchorIn (all, lfo))
            continue;
        // Deeper wobbles are allowed a larger error, in proportion to their depth.
        const double allowed = std::max (settings.fitTolerance, settings.fitDepthFraction * lfo.dp);
        double best = 1e9;
        int winner = -1;
        PitchCurve winning;
        for (int k = 0; k < 3; ++k)
        {
            lfo.SP = cand.startsFalling ? flipped (shapes[k]) : shapes[k];
            auto rendered = renderOver (lfo, all);
            if (rendered.size () <= 2)
                continue;
            double sum = 0.0;
            int count = 0;
            for (int i = cand.first; i <= cand.last; ++i)
            {
                // The error is taken against the recorded points, not the merged curve, and only
                // within the LFO's own time range.
                const auto& pt = pts[(size_t) i];
                if (pt.t < lfo.t0 || pt.t > lfo.t1)
                    continue;
                const double err = evaluatePitchCurve (rendered, pt.t) - pt.p;
                sum += err * err;
                ++count;
            }
            // Too few points to judge a fit by.
            if (count < 8)
                continue;
            const double e = std::sqrt (sum / count);
            if (e < factors[k] * best)
            {
                best = e;
                winner = k;
                winning = std::move (rendered);
            }
        }
        if (winner < 0)
            continue;
        // A negative value means that no fit has been noted yet. The best error is reported even
        // if it turns out to be too large to accept.
        if (r.bestFitError < 0.0 || best < r.bestFitError)
        {
            r.bestFitError = best;
            r.allowedError = allowed;
        }
        if (best <= allowed)
        {
            // The loop leaves the last shape it tried in SP, so the winner has to be put back.
            lfo.SP = cand.startsFalling ? flipped (shapes[winner]) : shapes[winner];
            lfo.GP = std::move (winning);
            accepted.push_back (std::move (cand));
        }
    }

    r.captured = (int) accepted.size ();
    if (accepted.empty ())
        return 0;
    std::vector<const Candidate*> keep;
    for (const auto& c : accepted)
        keep.push_back (&c);
    // Merged anew from the recorded points with the accepted candidates only, so rejected
    // stretches keep their original points.
    note.PP = merged (note.PP, keep);
    note.LFO.clear ();
    for (auto& c : accepted)
        if (anchorIn (note.PP, c.lfo))
        {
            // Indices and the rendered curve came from the trial merge. Leaving out a rejected
            // candidate shifts the points, so both are worked out again on the final curve.
            c.lfo.GP = renderOver (c.lfo, note.PP);
            note.LFO.push_back (c.lfo);
        }
    return r.captured;
}

} // namespace quirkstave
