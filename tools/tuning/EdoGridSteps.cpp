/*
 * Converts between pitches in semitones and rows of an equal-division grid, and finds the scale
 * degree that acts as root at a given time. Rows are signed and counted from the grid's anchor
 * pitch; degrees are rows wrapped into one octave. gridStep picks a note's row, and both the snap
 * offset and the lowest-note search build on it, so they agree on where a steady note sits.
 */
#include "tools/tuning/EdoGridSteps.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Rows below the anchor are negative and % keeps the sign, so -1 with n = 12 gives 11.
int positiveModulo (long long x, int n) noexcept
{
    const auto r = (int) (x % n);
    return r < 0 ? r + n : r;
}

// The note's own span is closed at both ends. For others, a time shared by two touching notes
// belongs to the later one, or to the earlier one with endInclusive.
bool sounds (const NoteData& n, double t, int ownId, bool endInclusive) noexcept
{
    if (n.id == ownId)
        return n.start <= t && t <= n.start + n.len;
    if (! endInclusive)
        return n.start - 1e-9 <= t && t < n.start + n.len - 1e-9;
    return n.start + 1e-9 < t && t <= n.start + n.len + 1e-9;
}
} // namespace

double gridRowPitch (const std::vector<double>& degrees, const EdoGrid& grid, int row, int rootRow, double r) noexcept
{
    const int n = grid.divisions;
    if (n < 1 || (int) degrees.size () < n)
        return grid.anchorPitch + row * grid.step () + r;
    const int k = row - rootRow;
    // Floor, not truncation, keeps the index in 0..n-1 below the root: k = -1 with n = 12 gives o
    // = -1 and index 11, an octave down.
    const int o = (int) std::floor ((double) k / n);
    return degrees[(size_t) (k - n * o)] / 100.0 + rootRow * grid.step () + grid.anchorPitch + 12.0 * o + r;
}

int gridStep (const NoteData& note, const std::vector<double>& degrees, const EdoGrid& grid, const TuningPreset& preset,
              double r) noexcept
{
    const double s = grid.step ();
    const double own = note.nn + note.mp;
    const auto base = (int) std::llround ((own - grid.anchorPitch) / s);
    const double b = note.PP.empty () ? 0.0 : note.PP.front ().p;
    const double c = own + b;

    const auto k = (int) std::llround ((c - grid.anchorPitch) / s);
    if (std::abs (k * s + grid.anchorPitch - c) < 1e-6)
        return k;
    // An offset that is small, or close to r, counts as tuning and leaves the row alone. With s =
    // 1 and r = 0, 0.3 stays on base, while 2.4 goes on to the checks below.
    if (std::abs (b) < s / 2.0 || std::abs (b - r) < s / 2.0)
        return base;
    // A larger offset may still be the scale's tuning of the base row, so it is compared under
    // each root the preset allows.
    if ((int) degrees.size () == grid.divisions)
        for (int i = 0; i < grid.divisions; ++i)
        {
            const int rootRow = preset.kbmMiddleNote >= 0
                                    ? (int) std::llround ((preset.kbmMiddleNote - grid.anchorPitch) / s)
                                    : (preset.rootDependent ? i : 0);
            if (std::abs (gridRowPitch (degrees, grid, base, rootRow, r) - c) < 1e-4)
                return base;
        }
    return (int) std::llround ((c - r - grid.anchorPitch) / s);
}

double gridSnapOffset (const NoteData& note, const EdoGrid& grid, double r, const TuningPreset* preset)
{
    const TuningPreset plain;
    const auto& p = preset != nullptr ? *preset : plain;
    const auto degrees = preset != nullptr ? preset->degreeCents (grid.divisions) : std::vector<double>{};
    const int k = gridStep (note, degrees, grid, p, r);
    return k * grid.step () + grid.anchorPitch - (note.nn + note.mp);
}

int gridDegreeAt (const std::vector<NoteData>& notes, double t, const EdoGrid& grid, int ownId, double r,
                  const TuningPreset* preset, bool endInclusive)
{
    const TuningPreset plain;
    const auto& p = preset != nullptr ? *preset : plain;
    const auto degrees = preset != nullptr ? preset->degreeCents (grid.divisions) : std::vector<double>{};
    const double s = grid.step ();
    double lowest = 1e9;
    long long degree = 0;
    for (const auto& n : notes)
    {
        if (! sounds (n, t, ownId, endInclusive))
            continue;
        const double f = n.pitchOffsetAtBeat (t);
        bool moves = false;
        for (const auto& pt : n.PP)
            moves = moves || std::abs (pt.p - n.PP.front ().p) > 1e-6;
        const double first = n.PP.empty () ? 0.0 : n.PP.front ().p;
        double l;
        long long h;
        if (! moves && std::abs (f - first) <= 1e-9)
        {
            h = gridStep (n, degrees, grid, p, r);
            l = (double) h * s + grid.anchorPitch;
        }
        else
        {
            // A bending note is ranked by its pitch at t, less r, not by its first point.
            l = n.nn + n.mp + f - r;
            h = std::llround ((l - grid.anchorPitch) / s);
        }
        if (l < lowest)
        {
            lowest = l;
            degree = h;
        }
    }
    // With nothing sounding this is 0, the same as a real degree 0, so rootDegreeAt checks for
    // another note first and returns -1.
    return positiveModulo (degree, grid.divisions);
}

int rootDegreeAt (double t, const TuningPreset& tuning, int fixedRoot, const EdoGrid& grid,
                  const std::vector<NoteData>& notes, const NoteData& note, double r)
{
    if (! tuning.rootDependent)
        return 0;
    if (fixedRoot >= 0)
        return grid.nearestDegree (fixedRoot);
    if (! otherNoteSoundsAt (notes, t, note))
        return -1;
    // At the note's end, neighbours ending there count and those starting there don't.
    const bool endInclusive = note.len > 0.0 && t >= note.start + note.len - 1e-9;
    return gridDegreeAt (notes, t, grid, note.id, r, &tuning, endInclusive);
}

juce::String edoGridHint (int n)
{
    return juce::String (n) + "-EDO grid: load a " + juce::String (n) + "-note scale to tune its rows";
}

} // namespace quirkstave
