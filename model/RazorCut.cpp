/*
 * Turns a straight razor stroke over the roll into cut positions. Notes beside the stroke are
 * skipped by their horizontal extent; the rest are tested as a rectangle or, if they have a pitch
 * curve, by sampling it. The x found is turned back into a beat and kept only if it lies far
 * enough inside the note.
 */
#include "model/RazorCut.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quirkstave
{

namespace
{
/** Parametric clipping of the stroke against a rectangle: the x of the middle of what is
    inside, if anything is. */
std::optional<double> clippedMiddle (double x0, double y0, double dx, double dy, double left, double right, double top,
                                     double bottom)
{
    double from = 0.0, to = 1.0;

    // Narrows from..to, the part of the stroke still inside, so both axes have to be clipped in
    // turn. For a stroke from (0, 0) to (100, 100) and a rectangle of x 20..60 and y 30..50, x
    // leaves 0.2..0.6 and y leaves 0.3..0.5, with the middle at x = 40.
    auto clip = [&] (double start, double delta, double low, double high)
    {
        if (std::abs (delta) < 0.001)
            return start >= low && start <= high;

        double a = (low - start) / delta, b = (high - start) / delta;
        if (a > b)
            std::swap (a, b);
        from = std::max (from, a);
        to = std::min (to, b);
        return from <= to;
    };

    if (! clip (x0, dx, left, right) || ! clip (y0, dy, top, bottom))
        return std::nullopt;

    return x0 + dx * (from + to) * 0.5;
}

// Samples the curve about every 3 pixels and projects each sample onto the stroke. Among those
// close enough, the one with the smallest vertical distance wins, and the x on the stroke is
// returned. The stroke must have a length, as its square is a divisor.
std::optional<double> curveCrossing (const NoteData& note, const RazorGeometry& g, double left, double right, double x0,
                                     double y0, double dx, double dy)
{
    const double base = note.nn + note.mp;
    const double centre = g.rowTop (base) + g.rowHeight * 0.5;
    const int n = std::max (16, (int) ((right - left) / 3.0));
    const double lengthSquared = dx * dx + dy * dy;
    std::optional<double> best;
    double bestDistance = 0.0;

    for (int i = 0; i <= n; ++i)
    {
        const double fraction = (double) i / n;
        const double x = left + (right - left) * fraction;
        const double y = centre + g.pitchOffsetToDeltaY (base, note.pitchOffsetAt (fraction) + note.mp);
        const double tau = std::clamp (((y - y0) * dy + (x - x0) * dx) / lengthSquared, 0.0, 1.0);
        const double px = x0 + tau * dx, py = y0 + tau * dy;
        const double vertical = std::abs (py - y);

        if (std::abs (px - x) < 3.0 && vertical < g.rowHeight * 0.5 && (! best || vertical < bestDistance))
        {
            best = px;
            bestDistance = vertical;
        }
    }

    return best;
}
} // namespace

std::vector<RazorCut> findRazorCuts (const std::vector<NoteData>& notes, const RazorGeometry& g, double x0, double y0,
                                     double x1, double y1)
{
    std::vector<RazorCut> cuts;
    const double dx = x1 - x0, dy = y1 - y0;
    if (std::sqrt (dx * dx + dy * dy) < 1.0)
        return cuts;

    const double strokeLeft = std::min (x0, x1) - 2.0, strokeRight = std::max (x0, x1) + 2.0;

    for (const auto& note : notes)
    {
        const double left = g.beatToX (note.start), right = g.beatToX (note.start + note.len);
        if (right < strokeLeft || left > strokeRight)
            continue;

        const double top = g.rowTop (note.nn + note.mp);
        const auto x = note.PP.empty () ? clippedMiddle (x0, y0, dx, dy, left, right, top, top + g.rowHeight)
                                        : curveCrossing (note, g, left, right, x0, y0, dx, dy);
        if (! x)
            continue;

        const double beat = g.xToBeat (*x);
        // NoteSequence::splitNote applies the same 0.01 margins, so it does not refuse a cut found
        // here while the note is unchanged.
        if (note.start + 0.01 < beat && beat < note.start + note.len - 0.01)
            cuts.push_back ({note.id, beat});
    }

    return cuts;
}

} // namespace quirkstave
