/*
 * Checks how a pitch grid looks up its scale, snaps pitches and folds the roll down to the rows a
 * scale uses. The grid tests call a RollPitchGrid alone; the fold tests pass a grid, a geometry
 * and the FoldInputs to rebuildFoldedRows, then read the rows and positions it left in the
 * geometry. The caller keeps the hash between calls: with unchanged inputs the rebuild returns
 * false, so each independent case starts again from zero.
 */
#include "gui/paint/PitchRows.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Sets the flags only: mode and root keep their defaults, which the tests below rely on being C
// major.
RollPitchGrid cMajorFolded ()
{
    RollPitchGrid grid;
    grid.scaleHighlight = true;
    grid.scaleFold = true;
    return grid;
}

RollGeometry view ()
{
    RollGeometry g;
    g.width = 800;
    g.height = 400;
    return g;
}
} // namespace

TEST (PitchRows, ScaleTableAndMask)
{
    const auto& table = rollScaleTable ();
    EXPECT_STREQ (table[0].name, "Major (Ionian)");
    EXPECT_EQ (table[0].mask, 0xAB5);
    EXPECT_STREQ (table[11].shortName, "Blu");

    // A mode outside the table is clamped to it: 99 reads entry 11 and -3 reads entry 0.
    RollPitchGrid grid;
    grid.scaleMode = 99;
    EXPECT_EQ (grid.currentScaleMask (), table[11].mask);
    grid.scaleMode = -3;
    EXPECT_EQ (grid.currentScaleMask (), table[0].mask);
}

TEST (PitchRows, SnapsToTheSemitoneAndEdoGrids)
{
    struct Case
    {
        int division;
        double in, expected;
    };
    // Steps are counted from pitch 60. With 5 divisions a step is 12 / 5 = 2.4, so 61.3 is 0.54
    // steps up, rounds to 1 and gives 62.4; 130 would give 129.6 and is held at 127.
    const Case cases[] = {
        {12, 61.3, 61.0},
        {0, 61.5, 62.0},
        {12, -3.6, -4.0}, // no clamping without a grid
        {24, 61.3, 61.5},
        {5, 61.3, 62.4},
        {5, 130.0, 127.0},
        {5, -20.0, 0.0},
        {19, 60.0, 60.0},
        {19, 61.0, 60.0 + 12.0 / 19.0 * 2.0},
        {19, 72.0, 72.0},
        {31, 60.2, 60.0 + 12.0 / 31.0 * 1.0},
        {31, 59.0, 60.0 - 12.0 / 31.0 * 3.0},
        {53, 67.0, 60.0 + 12.0 / 53.0 * 31.0},
        {53, 60.1, 60.0},
    };

    for (const auto& c : cases)
    {
        RollPitchGrid grid;
        grid.pitchDivision = c.division;
        EXPECT_NEAR (grid.snapPitchToDivision (c.in), c.expected, 1e-9) << c.division << " " << c.in;
    }

    RollPitchGrid grid;
    grid.pitchDivision = 24;
    // The offset is snapped through the pitch it leads to: 61.3 goes to 61.5, which is 1.5 above
    // 60.
    EXPECT_NEAR (grid.snapPitchOffset (60.0, 1.3), 1.5, 1e-12);
    EXPECT_FALSE (RollPitchGrid ().isEdoGrid ());
    EXPECT_DOUBLE_EQ (grid.pitchDivisionStep (), 0.5);
}

TEST (PitchRows, EdoRootDegree)
{
    RollPitchGrid grid;
    grid.scaleRoot = 7;
    EXPECT_EQ (grid.edoRootDegree (), 0); // 12-TET
    grid.pitchDivision = 19;
    EXPECT_EQ (grid.edoRootDegree (), 0); // no key
    grid.scaleHighlight = true;
    EXPECT_EQ (grid.edoRootDegree (), 11); // G: 7 / (12/19) = 11.08
    // 7 / (12 / 31) = 18.08, so the nearest degree is 18.
    grid.pitchDivision = 31;
    EXPECT_EQ (grid.edoRootDegree (), 18);
}

TEST (PitchRows, CMajorFoldsToSeventyFiveRowsWithHiddenPitchesHalfway)
{
    auto g = view ();
    std::uint64_t hash = 0;
    FoldInputs in;
    in.usedPitches.setUnchecked (60);
    in.usedPitches.setUnchecked (64);

    ASSERT_TRUE (rebuildFoldedRows (g, cMajorFolded (), in, hash));
    ASSERT_TRUE (g.isFoldedRows ());
    // Ten whole octaves of seven notes make 70 rows, and 120, 122, 124, 125 and 127 add five. The
    // used pitches 60 and 64 are in the scale and add none.
    EXPECT_EQ (g.rowNotes.size (), 75u);
    EXPECT_EQ (g.rowNotes.front (), 127);
    // Positions grow downwards, so the hidden 61 lies half a row below 62.
    EXPECT_DOUBLE_EQ (g.rowPositionOfPitch[61], g.rowPositionOfPitch[62] + 0.5);
    EXPECT_DOUBLE_EQ (g.pitchToRowPosition (61.0), g.pitchToRowPosition (62.0) + 0.5);

    // Same inputs: nothing to do.
    EXPECT_FALSE (rebuildFoldedRows (g, cMajorFolded (), in, hash));

    // A note on a foreign pitch gets its own row.
    in.usedPitches.setUnchecked (61);
    ASSERT_TRUE (rebuildFoldedRows (g, cMajorFolded (), in, hash));
    EXPECT_EQ (g.rowNotes.size (), 76u);
    EXPECT_DOUBLE_EQ (g.rowPositionOfPitch[61] - g.rowPositionOfPitch[62], 1.0);
}

TEST (PitchRows, FoldDecisions)
{
    struct Case
    {
        const char* name;
        bool fold, highlight;
        int division;
        bool overlay, scan;
        bool folded;
    };
    const Case cases[] = {
        {"folded", true, true, 12, false, false, true},
        {"no fold asked", false, true, 12, false, false, false},
        {"no key", true, false, 12, false, false, false},
        {"19-EDO grid", true, true, 19, false, false, false},
        {"division 1 is semitones", true, true, 1, false, false, true},
        {"image overlay", true, true, 12, true, false, false},
        {"scan layer", true, true, 12, false, true, false},
    };

    for (const auto& c : cases)
    {
        auto g = view ();
        std::uint64_t hash = 0;
        RollPitchGrid grid;
        grid.scaleFold = c.fold, grid.scaleHighlight = c.highlight, grid.pitchDivision = c.division;
        FoldInputs in;
        in.imageOverlay = c.overlay, in.scanLayers = c.scan;
        rebuildFoldedRows (g, grid, in, hash);
        EXPECT_EQ (g.isFoldedRows (), c.folded) << c.name;
    }
}

TEST (PitchRows, UnfoldsForAnEdoGridAndFoldsBackAndWaitsForTheMouse)
{
    auto g = view ();
    std::uint64_t hash = 0;
    auto grid = cMajorFolded ();
    FoldInputs in;
    rebuildFoldedRows (g, grid, in, hash);
    ASSERT_TRUE (g.isFoldedRows ());

    grid.pitchDivision = 19;
    // The postponed change must not be recorded as done: the next call differs only in the mouse
    // button and still has to unfold.
    in.mouseButtonDown = true;
    EXPECT_FALSE (rebuildFoldedRows (g, grid, in, hash)); // postponed during a drag
    EXPECT_TRUE (g.isFoldedRows ());
    in.mouseButtonDown = false;
    EXPECT_TRUE (rebuildFoldedRows (g, grid, in, hash));
    EXPECT_FALSE (g.isFoldedRows ());
    EXPECT_TRUE (g.rowNotes.empty ());

    grid.pitchDivision = 12;
    EXPECT_TRUE (rebuildFoldedRows (g, grid, in, hash));
    EXPECT_TRUE (g.isFoldedRows ());
}

TEST (PitchRows, FoldKeepsTheCentrePitchAndExtrapolatesAboveTheTopRow)
{
    auto g = view ();
    g.scrollY = 60.0f;
    const auto area = g.noteArea ();
    // The pitch at the middle of the note area is read before the fold and must still be there
    // after it, though the rows have moved.
    const float centre = area.getY () + area.getHeight () * 0.5f;
    const double before = g.yToPitch (centre);

    std::uint64_t hash = 0;
    auto grid = cMajorFolded ();
    grid.scaleMode = 9; // pentatonic: the top row is 127 only if it is in the scale
    grid.scaleRoot = 2;
    FoldInputs in;
    ASSERT_TRUE (rebuildFoldedRows (g, grid, in, hash));
    EXPECT_NEAR (g.yToPitch (centre), before, 1e-3);

    const int top = g.rowNotes.front ();
    // Also keeps the index top + 1 below inside the 128 pitches.
    ASSERT_LT (top, 127);
    // The top row is at position 0, and a semitone above it counts as one whole row.
    EXPECT_DOUBLE_EQ (g.rowPositionOfPitch[(size_t) top + 1], -1.0);
}
