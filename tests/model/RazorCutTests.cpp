#include "model/RazorCut.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// 100 pixels a beat, rows 10 pixels high with pitch 127 at the top, one row per semitone.
RazorGeometry geometry ()
{
    RazorGeometry g;
    g.beatToX = [] (double beat) { return beat * 100.0; };
    g.xToBeat = [] (double x) { return x / 100.0; };
    g.rowTop = [] (double pitch) { return (127.0 - pitch) * 10.0; };
    g.rowHeight = 10.0;
    g.pitchOffsetToDeltaY = [] (double, double offset) { return -offset * 10.0; };
    return g;
}

NoteData note (int id, int pitch, double start, double length)
{
    return quirkstave::test::noteOf (pitch, start, length).withId (id);
}

double rowCentre (double pitch)
{
    return (127.0 - pitch) * 10.0 + 5.0;
}
} // namespace

TEST (RazorCut, VerticalStrokeCutsEveryNoteItCrosses)
{
    const std::vector<NoteData> notes{note (1, 60, 0.0, 2.0), note (2, 62, 1.0, 2.0), note (3, 64, 5.0, 1.0)};
    const auto cuts = findRazorCuts (notes, geometry (), 150.0, rowCentre (66), 150.0, rowCentre (58));
    ASSERT_EQ (cuts.size (), 2u);
    EXPECT_EQ (cuts[0].noteId, 1);
    EXPECT_NEAR (cuts[0].beat, 1.5, 1e-9);
    EXPECT_EQ (cuts[1].noteId, 2);
    EXPECT_NEAR (cuts[1].beat, 1.5, 1e-9);
}

TEST (RazorCut, CurvedNoteIsCutWhereTheStrokeMeetsItsCurve)
{
    // The curve climbs two semitones over the note: the stroke two rows up meets it late.
    auto bent = note (1, 60, 0.0, 2.0);
    bent.PP = {pp (0.0, 0.0), pp (1.0, 2.0)};
    const auto cuts = findRazorCuts ({bent}, geometry (), 0.0, rowCentre (61.5), 200.0, rowCentre (61.5));
    ASSERT_EQ (cuts.size (), 1u);
    EXPECT_NEAR (cuts[0].beat, 1.5, 0.05);

    // The same stroke misses a flat note on that row's neighbour.
    EXPECT_TRUE (
        findRazorCuts ({note (2, 60, 0.0, 2.0)}, geometry (), 0.0, rowCentre (61.5), 200.0, rowCentre (61.5)).empty ());
}

TEST (RazorCut, NoCutNearTheEndsOrForTinyStrokes)
{
    const std::vector<NoteData> notes{note (1, 60, 0.0, 2.0)};
    EXPECT_TRUE (
        findRazorCuts (notes, geometry (), 0.5, rowCentre (62), 0.5, rowCentre (58)).empty ()); // 0.005 beats in
    EXPECT_TRUE (findRazorCuts (notes, geometry (), 100.0, rowCentre (60), 100.5, rowCentre (60)).empty ());
    EXPECT_TRUE (findRazorCuts (notes, geometry (), 100.0, rowCentre (70), 120.0, rowCentre (68)).empty ());
}
