/*
 * Tests pitches against the chosen scale, snaps them to the semitone or divided-octave grid, and
 * folds the roll down to in-scale and used rows. The scale table supplies a 12-bit mask, the
 * membership test reads it relative to the root, and both the nearest-pitch search and the fold
 * build on that test. Folding writes its result into the caller's RollGeometry, and a hash the
 * caller keeps between calls lets unchanged inputs return early.
 */
#include "gui/paint/PitchRows.h"
#include "model/KeySpelling.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// A row's twelve degree flags, written as text with degree 0 first.
std::uint16_t maskOf (const char (&bits)[13]) noexcept
{
    std::array<bool, 12> degrees{};
    for (int i = 0; i < 12; ++i)
        degrees[(size_t) i] = bits[i] == '1';
    return pitchClassMask (degrees);
}

constexpr std::uint64_t foldPrime = 1099511628211ull;
// Differs from the FNV offset basis so a stale zero in foldHash never matches a real decision.
constexpr std::uint64_t foldSeed = 0x6b3a9c1d52e8f407ull;

// One FNV-1a style step over a whole 64-bit word; the multiply makes the order of the words count.
std::uint64_t mix (std::uint64_t h, std::uint64_t v) noexcept
{
    return (h ^ v) * foldPrime;
}
} // namespace

const std::array<RollScaleEntry, 12>& rollScaleTable () noexcept
{
    static const std::array<RollScaleEntry, 12> table{{
        {"Major (Ionian)", "Maj", maskOf ("101011010101")},
        {"Natural Minor", "Min", maskOf ("101101011010")},
        {"Dorian", "Dor", maskOf ("101101010110")},
        {"Phrygian", "Phr", maskOf ("110101011010")},
        {"Lydian", "Lyd", maskOf ("101010110101")},
        {"Mixolydian", "Mix", maskOf ("101011010110")},
        {"Locrian", "Loc", maskOf ("110101101010")},
        {"Harmonic Minor", "HMi", maskOf ("101101011001")},
        {"Melodic Minor", "MMi", maskOf ("101101010101")},
        {"Pentatonic Maj", "PMj", maskOf ("101010010100")},
        {"Pentatonic Min", "PMn", maskOf ("100101010010")},
        {"Blues", "Blu", maskOf ("100101110010")},
    }};
    return table;
}

bool PitchMask::test (int n) const noexcept
{
    // The range check comes first because a shift by a negative count or by 64 or more is
    // undefined. Pitch 64 reads bit 0 of high.
    if (n < 0 || n > 127)
        return false;

    return n < 64 ? ((low >> n) & 1) != 0 : ((high >> (n - 64)) & 1) != 0;
}

std::uint16_t RollPitchGrid::currentScaleMask () const noexcept
{
    return rollScaleTable ()[(size_t) juce::jlimit (0, 11, scaleMode)].mask;
}

bool RollPitchGrid::isPitchInScale (int pitch) const noexcept
{
    // Adding 24 keeps the last % on a non-negative number: pitch 61 with root 2 gives 1 - 2 + 24 =
    // 23, so degree 11.
    const int pc = ((pitch % 12) - scaleRoot + 24) % 12;
    return ((currentScaleMask () >> pc) & 1) != 0;
}

int RollPitchGrid::nearestInScale (int pitch) const noexcept
{
    // -1 and 128 mean nothing was found on that side. Both searches start one step away, so the
    // pitch itself is not tested.
    int below = -1, above = 128;
    for (int n = std::min (pitch - 1, 127); n >= 0; --n)
        if (isPitchInScale (n))
        {
            below = n;
            break;
        }
    for (int n = std::max (pitch + 1, 0); n <= 127; ++n)
        if (isPitchInScale (n))
        {
            above = n;
            break;
        }
    if (below < 0)
        return above <= 127 ? above : pitch;
    if (above > 127)
        return below;
    if (pitch - below != above - pitch)
        return pitch - below < above - pitch ? below : above;
    // Settles a tie: in C major, 66 lies one from both 65 (degree 5, rank 3) and 67 (degree 7,
    // rank 6), so 67 wins.
    auto rank = [this] (int n)
    {
        const int degree = ((n % 12) - scaleRoot + 24) % 12;
        return degree == 0 ? 7 : degree == 7 ? 6 : (degree == 3 || degree == 4) ? 5 : 3;
    };
    return rank (below) >= rank (above) ? below : above;
}

double RollPitchGrid::pitchDivisionStep () const noexcept
{
    return isEdoGrid () ? 12.0 / pitchDivision : 1.0;
}

double RollPitchGrid::snapPitchToDivision (double p) const noexcept
{
    if (! isEdoGrid ())
        return std::round (p);

    const double step = pitchDivisionStep ();
    // Steps are counted from the anchor: with 24 divisions, 60.3 is 0.6 steps up and becomes 60.5.
    // The limit below can leave the grid: with 5 divisions, 127 rounds to 127.2 and comes back as
    // 127.
    const double q = std::round ((p - edoAnchorPitch ()) / step) * step + edoAnchorPitch ();
    return q < 0.0 ? 0.0 : std::min (q, 127.0);
}

double RollPitchGrid::snapPitchOffset (double base, double offset) const noexcept
{
    // Snaps the sum, not the offset, so a base off the grid still lands on it: with 24 divisions,
    // 60.2 + 0.5 snaps to 60.5 and returns about 0.3.
    return snapPitchToDivision (base + offset) - base;
}

int RollPitchGrid::edoRootDegree () const noexcept
{
    if (! isEdoGrid () || ! scaleHighlight)
        return 0;

    return EdoGrid{pitchDivision, edoAnchorPitch ()}.nearestDegree (juce::jlimit (0, 11, scaleRoot));
}

bool rebuildFoldedRows (RollGeometry& g, const RollPitchGrid& grid, const FoldInputs& in, std::uint64_t& foldHash)
{
    const bool applies =
        grid.scaleFold && grid.scaleHighlight && ! grid.isEdoGrid () && ! in.imageOverlay && ! in.scanLayers;

    std::uint64_t h = foldSeed;

    if (applies)
    {
        for (std::uint64_t v : {(std::uint64_t) 1, (std::uint64_t) (std::int64_t) grid.scaleRoot,
                                (std::uint64_t) (std::int64_t) grid.scaleMode, in.usedPitches.low, in.usedPitches.high})
            h = mix (h, v);
    }
    else
    {
        h = mix (h, 0);
    }

    // The exit for a held button leaves foldHash as it was, so the change is still pending at the
    // first call after release.
    if (h == foldHash || in.mouseButtonDown)
        return false;

    std::vector<int> rows;

    if (applies)
    {
        rows.reserve (128);

        for (int n = 127; n >= 0; --n)
            if (grid.isPitchInScale (n) || in.usedPitches.test (n))
                rows.push_back (n);
    }

    const bool folded = applies && ! rows.empty () && rows.size () < 128;

    if (! folded && ! g.rowsFolded)
    {
        foldHash = h;
        return false;
    }

    // The centre pitch must be read before rowsFolded and rowNotes change, while the geometry
    // still describes the old rows.
    const auto area = g.noteArea ();
    const float centre = area.getY () + area.getHeight () * 0.5f;
    const bool keepCentre = area.getHeight () > 0.0f && g.pixelsPerRow () > 0.0f;
    const double centrePitch = keepCentre ? g.yToPitch (centre) : 0.0;

    foldHash = h;
    g.rowsFolded = folded;

    if (folded)
    {
        g.rowNotes = std::move (rows);
        const auto count = g.rowNotes.size ();
        size_t u = 0;

        // Walking down from the top keeps u the first row at or below j.
        for (int j = 127; j >= 0; --j)
        {
            while (u < count && g.rowNotes[u] > j)
                ++u;

            // Row 0 is the highest pitch. A pitch without a row falls between its neighbours: 66
            // between rows 67 and 65 sits half a row below 67. Beyond either end, one semitone
            // counts as one row, so positions above the top row are negative.
            double position;

            if (u < count && g.rowNotes[u] == j)
                position = (double) u;
            else if (u == 0)
                position = (double) (g.rowNotes[0] - j);
            else if (u == count)
                position = (double) (g.rowNotes[count - 1] - j) + (double) (count - 1);
            else
            {
                const double a = g.rowNotes[u - 1], b = g.rowNotes[u];
                position = (a - j) / (a - b) + (double) (u - 1);
            }

            g.rowPositionOfPitch[(size_t) j] = position;
        }
    }
    else
    {
        g.rowNotes.clear ();
    }

    float newScroll = g.scrollY;

    // The scroll is counted in rows: if the pitch now sits at row 50 and the centre is 20 rows
    // below the header, the scroll becomes 30.
    if (keepCentre)
        newScroll = (float) (g.pitchToRowPosition (centrePitch)
                             - (double) (centre - (float) g.headerHeight) / (double) g.pixelsPerRow ());

    g.scrollY = g.clampScrollY (newScroll);
    return true;
}

} // namespace quirkstave
