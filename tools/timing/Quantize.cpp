/*
 * Pulls note starts and ends toward a beat grid. applyTimingEngine picks the divisions, sorts the
 * notes, computes one start shift per note with snapToTimingGrid, evens the shifts out within
 * chords, and then sets starts, ends and lengths. findScoopArrival moves the reference point of
 * notes that slide into pitch, and warpNoteContent re-times a note's inside when its midpoint must
 * stay. The order matters, because chord grouping reads the original starts before any note is
 * changed.
 */
#include "tools/timing/Quantize.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quirkstave
{

namespace
{
double stepOf (int division) noexcept
{
    return 1.0 / std::max (division, 1);
}

/** The nearest of a pair's three lines; ties keep the earlier line. */
double straightLine (double x, double step, double& distance) noexcept
{
    // Lines are searched in pairs: for x = 0.3 and step 0.25 the base is 0, the candidates are 0,
    // 0.25 and 0.5, and 0.25 wins.
    const double pair = 2.0 * step;
    const double base = std::floor (x / pair) * pair;
    double line = base;
    distance = std::abs (x - base);
    for (const double candidate : {base + step, base + pair})
        if (std::abs (x - candidate) < distance)
        {
            line = candidate;
            distance = std::abs (x - candidate);
        }
    return line;
}

double mapTime (const std::vector<std::pair<double, double>>& map, double t) noexcept
{
    // Walks the segments from the implicit (0, 0), so the map must be sorted by x. With the single
    // point (0.5, 0.7), t = 0.25 gives 0.35 and t = 0.75, past the last point, gives 0.85.
    double x0 = 0.0, y0 = 0.0;
    for (const auto& [x, y] : map)
    {
        if (x >= t)
        {
            const double width = x - x0;
            return width < 1e-12 ? y : y0 + (t - x0) / width * (y - y0);
        }
        x0 = x;
        y0 = y;
    }
    const double width = 1.0 - x0;
    return width < 1e-12 ? 1.0 : y0 + (t - x0) / width * (1.0 - y0);
}

template <typename Points>
void mapPoints (Points& points, const std::vector<std::pair<double, double>>& map)
{
    for (auto& pt : points)
        pt.t = mapTime (map, pt.t);
}
} // namespace

double snapToTimingGrid (double x, double step, const QuantizeSettings& settings) noexcept
{
    double straightDistance = 0.0;
    const double straight = straightLine (x, step, straightDistance);
    const double third = 2.0 * step / 3.0;
    const double triplet = std::round (x / third) * third;
    bool useTriplet = settings.tupletMode == 1;
    // The triplet line must be less than half as far away as the straight one, which favours
    // straight. At step 0.25, x = 0.34 is 0.09 from 0.25 but under 0.01 from 0.333, so it goes to
    // the triplet.
    if (settings.tupletMode == 2)
        useTriplet = std::abs (x - triplet) < 0.5 * straightDistance;
    const double target = useTriplet ? triplet : straight;
    const double radius = useTriplet ? third / 2.0 : std::max (step / 2.0, 1e-9);
    const double move = target - x;
    return std::abs (move) > radius ? 0.0 : move;
}

int inferGridDivision (const std::vector<NoteData>& notes, bool ends)
{
    const int n = (int) notes.size ();
    if (n == 0)
        return 4;
    std::vector<double> times;
    times.reserve (notes.size ());
    for (const auto& note : notes)
        times.push_back (ends ? note.start + note.len : note.start);
    const auto [lo, hi] = std::minmax_element (times.begin (), times.end ());
    const bool wide = n >= 4 && *hi - *lo >= 2.0;
    for (const int d : {1, 2, 4, 8})
    {
        if (d <= 2 && ! wide)
            continue;
        const double step = 1.0 / d;
        // The fixed 0.0875 beat applies up to 4 steps per beat; at 8, 0.35 of the step is smaller
        // and gives 0.04375.
        const double tolerance = std::min (0.0875, 0.35 * step);
        int count = 0;
        for (const double t : times)
        {
            double distance = 0.0;
            straightLine (t, step, distance);
            if (distance <= tolerance)
                ++count;
        }
        if ((std::int64_t) count * 100 >= (std::int64_t) n * 85)
            return d;
    }
    return 4;
}

double findScoopArrival (const NoteData& note, double windowFraction)
{
    if (note.PP.size () < 2 || ! (note.len > 1e-9))
        return 0.0;
    auto p = [&] (double f) { return note.pitchOffsetAtBeat (note.start + f * note.len); };
    double steady[8];
    // Eight samples from 50 % to 78 % of the note must agree within 0.3, or there is no steady
    // target. The target is the median, the mean of the middle two after sorting.
    for (int i = 0; i < 8; ++i)
        steady[i] = p (0.50 + 0.04 * i);
    std::sort (std::begin (steady), std::end (steady));
    if (steady[7] - steady[0] > 0.3)
        return 0.0;
    const double target = (steady[3] + steady[4]) / 2.0;
    const double first = p (0.0);
    if (std::abs (first - target) < 0.5)
        return 0.0;
    const double direction = target > first ? 1.0 : -1.0;
    const double limit = std::clamp (windowFraction, 0.025, 0.6);
    double previous = first;
    int samples = 0, moving = 0;
    for (int i = 1;; ++i)
    {
        const double f = 0.025 * i;
        if (f > limit + 1e-12)
            return 0.0;
        const double value = p (f);
        ++samples;
        if ((value - previous) * direction >= -0.02)
            ++moving;
        previous = value;
        // Arrival means being within 0.12 of the target and staying level over the next two
        // samples, so a curve merely passing through does not count. At least three quarters of
        // the samples so far must also have headed toward the target, with 0.02 of backward drift
        // allowed.
        if (std::abs (value - target) <= 0.12 && std::abs (p (f + 0.025) - value) <= 0.08
            && std::abs (p (f + 0.05) - p (f + 0.025)) <= 0.08)
            return moving * 4 >= samples * 3 ? f : 0.0;
    }
}

void warpNoteContent (NoteData& note, const std::vector<std::pair<double, double>>& map)
{
    // Point times, modulation spans and chop positions all go through the same map, so they stay
    // lined up with each other.
    if (map.empty ())
        return;
    note.bakeExpressionLayers (-1);
    mapPoints (note.PP, map);
    mapPoints (note.PressP, map);
    mapPoints (note.SlideP, map);
    mapPoints (note.PanP, map);
    for (auto& lfo : note.LFO)
    {
        lfo.t0 = mapTime (map, lfo.t0);
        lfo.t1 = mapTime (map, lfo.t1);
        mapPoints (lfo.GP, map);
    }
    for (auto& lfo : note.ExprLFO)
    {
        lfo.t0 = mapTime (map, lfo.t0);
        lfo.t1 = mapTime (map, lfo.t1);
        mapPoints (lfo.EAP, map);
    }
    if (note.hasChop)
    {
        auto& chop = note.Chop;
        chop.rs = mapTime (map, chop.rs);
        chop.re = mapTime (map, chop.re);
        for (auto& slice : chop.CSlice)
            slice = mapTime (map, slice);
        for (auto& range : chop.CRG)
        {
            range.s = mapTime (map, range.s);
            range.e = mapTime (map, range.e);
        }
    }
}

std::uint32_t noteIdHash (const std::vector<NoteData>& notes) noexcept
{
    std::uint32_t h = 2166136261u;
    for (const auto& n : notes)
        h = (h ^ static_cast<std::uint32_t> (n.id)) * 16777619u;
    return h;
}

TimingResult applyTimingEngine (std::vector<NoteData> notes, const QuantizeSettings& settings, double tempoBpm,
                                [[maybe_unused]] std::uint32_t seed)
{
    TimingResult result;
    if (notes.empty ())
        return result;
    const int startDivision = settings.inferStartDivision ? inferGridDivision (notes, false) : settings.startDivision;
    const int endDivision = settings.inferEndDivision ? inferGridDivision (notes, true) : settings.endDivision;
    result.startDivisionUsed = startDivision;
    result.endDivisionUsed = endDivision;

    // startShifts is filled in this sorted order and lines up with result.notes by index; equal
    // starts keep their input order.
    std::stable_sort (notes.begin (), notes.end (),
                      [] (const NoteData& a, const NoteData& b) { return a.start < b.start; });
    const size_t n = notes.size ();
    std::vector<double> shifts (n, 0.0);
    const double s1 = stepOf (startDivision);
    for (size_t i = 0; i < n; ++i)
    {
        const auto& note = notes[i];
        // The search window is 0.16 seconds as a fraction of the note: at 120 BPM that is 0.32
        // beat, or 0.32 of a one-beat note.
        const double window = tempoBpm > 1.0 ? (tempoBpm * 0.16 / 60.0) / std::max (note.len, 1e-9) : 0.35;
        const double reference =
            settings.startStrength > 1e-4f ? note.start + findScoopArrival (note, window) * note.len : note.start;
        shifts[i] = settings.startStrength * snapToTimingGrid (reference, s1, settings);
    }

    // Notes struck together move together, by the smallest move among them.
    const double chordThreshold = std::min (0.45 * s1, 0.1);
    for (size_t first = 0; first < n;)
    {
        size_t last = first;
        // The gap is measured from neighbour to neighbour, so a chord can spread wider than the
        // threshold: at step 0.25 it is 0.1, and starts at 0, 0.08 and 0.16 form one chord.
        while (last + 1 < n && notes[last + 1].start - notes[last].start <= chordThreshold)
            ++last;
        if (last > first)
        {
            size_t smallest = first;
            for (size_t k = first + 1; k <= last; ++k)
                if (std::abs (shifts[k]) < std::abs (shifts[smallest]))
                    smallest = k;
            for (size_t k = first; k <= last; ++k)
                shifts[k] = shifts[smallest];
        }
        first = last + 1;
    }

    const double s2 = stepOf (endDivision);
    const double floorLength = std::min (s1, s2) * 0.25;
    result.startShifts.reserve (n);
    for (size_t i = 0; i < n; ++i)
    {
        auto& note = notes[i];
        const double a = note.start, length = note.len, e = a + length;
        const double start = std::max (a + shifts[i], 0.0);
        // An anchored end stays where it was; otherwise it travels with the start, which keeps the
        // length.
        double t = settings.anchorEnd || settings.anchorMiddle ? e : e + (start - a);
        if (settings.endStrength > 1e-4f && length > floorLength + 1e-12)
        {
            const double move = snapToTimingGrid (t, s2, settings);
            if (move != 0.0)
                t = std::max (t + settings.endStrength * move, start + floorLength);
        }
        // A note already shorter than the floor may keep its length, but nothing gets below 1/32
        // beat, even when the start has passed an anchored end.
        const double newLength = std::max (t - start, std::max (std::min (length, floorLength), 1.0 / 32.0));
        note.start = start;
        note.len = newLength;
        if (settings.anchorMiddle && newLength > 1e-9)
        {
            // m is the old midpoint as a fraction of the new note. A note from 1 to 2 whose start
            // moves to 1.2 gives 0.3 / 0.8 = 0.375, and mapping 0.5 there holds the middle content
            // at beat 1.5.
            const double m = ((a + e) / 2.0 - start) / newLength;
            if (m > 0.02 && m < 0.98 && std::abs (m - 0.5) > 1e-6)
                warpNoteContent (note, {{0.5, m}});
        }
        result.startShifts.push_back (start - a);
    }
    result.notes = std::move (notes);
    return result;
}

} // namespace quirkstave
