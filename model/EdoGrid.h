#pragma once

namespace quirkstave
{

/** A pitch grid that divides the octave into equal steps: row k sounds at
    anchorPitch + k * 12 / divisions. Any thread. */
struct EdoGrid
{
    int divisions = 12; // 2..128
    double anchorPitch = 60.0;

    double step () const noexcept { return 12.0 / divisions; }
    /** The grid degree nearest to a 12-TET pitch class, counted from C. */
    int nearestDegree (int pitchClass) const noexcept;
};

} // namespace quirkstave
