#pragma once

#include "model/NoteData.h"

#include <functional>
#include <vector>

namespace quirkstave
{

/** What the razor needs of the roll's geometry, in roll pixels. */
struct RazorGeometry
{
    std::function<double (double beat)> beatToX;
    std::function<double (double x)> xToBeat;
    std::function<double (double pitch)> rowTop; // top of the row of a (fractional) pitch
    double rowHeight = 1.0;
    /** Vertical pixels of a pitch offset drawn on the row of a base pitch (negative is up). */
    std::function<double (double basePitch, double offset)> pitchOffsetToDeltaY;
};

struct RazorCut
{
    int noteId = 0;
    double beat = 0.0;
};

/** Where a razor stroke from (x0, y0) to (x1, y1) crosses the notes: at most one cut per note, in
    note order, each more than 0.01 beats inside its note. A note with a pitch curve is cut where
    the stroke meets the drawn curve, any other where it crosses the note's rectangle. Any
    thread; the notes are the roll's copies. */
std::vector<RazorCut> findRazorCuts (const std::vector<NoteData>& notes, const RazorGeometry& geometry, double x0,
                                     double y0, double x1, double y1);

} // namespace quirkstave
