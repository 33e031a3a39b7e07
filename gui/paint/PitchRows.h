#pragma once

#include "gui/paint/RollGeometry.h"
#include "model/EdoGrid.h"

#include <array>
#include <cstdint>

namespace quirkstave
{

/** One row of the roll's built-in scale table: bit k of mask is the pitch class k semitones
    above the root. Shared with the scale highlight dialog. */
struct RollScaleEntry
{
    const char* name;
    const char* shortName;
    std::uint16_t mask;
};

/** The twelve built-in scales, index = scaleMode. Any thread (constant data). */
const std::array<RollScaleEntry, 12>& rollScaleTable () noexcept;

/** 128 bits, bit n = pitch n: the pitches that some note touches. */
struct PitchMask
{
    std::uint64_t low = 0, high = 0;

    /** n must be 0..127. */
    void setUnchecked (int n) noexcept { (n < 64 ? low : high) |= 1ull << (n & 63); }
    bool test (int n) const noexcept;
    bool operator== (const PitchMask& o) const noexcept { return low == o.low && high == o.high; }
};

/** The key, scale and pitch grid of the roll, and the operations that only need them.
    A plain value; message thread, like the roll that owns it. */
struct RollPitchGrid
{
    bool scaleHighlight = false;
    int scaleRoot = 0; // 0..11, 0 = C
    int scaleMode = 0; // index into rollScaleTable
    bool scaleFlats = false;
    bool scaleFold = false;
    int pitchDivision = 12; // below 2 and 12 mean the semitone grid

    std::uint16_t currentScaleMask () const noexcept;
    bool isPitchInScale (int pitch) const noexcept;
    /** The in-scale pitch nearest to one outside the scale, 0..127; on a tie the more important
        degree (root, fifth, thirds) wins, then the lower pitch. The pitch itself when no pitch is in
        the scale. */
    int nearestInScale (int pitch) const noexcept;
    bool isEdoGrid () const noexcept { return pitchDivision >= 2 && pitchDivision != 12; }
    double pitchDivisionStep () const noexcept;
    double snapPitchToDivision (double pitch) const noexcept;
    double snapPitchOffset (double base, double offset) const noexcept;
    static constexpr double edoAnchorPitch () noexcept { return 60.0; }
    int edoRootDegree () const noexcept;
};

/** What the fold decision reads besides the grid. */
struct FoldInputs
{
    PitchMask usedPitches;
    bool imageOverlay = false; // overlays and scan layers are laid out on linear rows
    bool scanLayers = false;
    bool mouseButtonDown = false;
};

/** Re-decides folding and rebuilds the folded tables of the geometry, keeping the pitch at the
    grid's centre in place. Cheap when nothing changed (compares the hash in foldHash). Never
    changes the rows while a mouse button is down; call again on release. Returns true when the
    rows or the scroll changed and the roll needs a repaint. Message thread. */
bool rebuildFoldedRows (RollGeometry& geometry, const RollPitchGrid& grid, const FoldInputs& inputs,
                        std::uint64_t& foldHash);

} // namespace quirkstave
