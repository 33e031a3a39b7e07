/*
 * Runs a table of pitches through RollPitchGrid: a pitch already in the scale is kept, another
 * goes to the nearest scale pitch the grid finds.
 */
#include "gui/paint/PitchRows.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (ScaleSnap, NearestInScalePitchAndItsTies)
{
    struct Case
    {
        int root, mode, pitch, expected;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, 61, 60, "C# in C major: the root outranks D"},
        {0, 0, 66, 67, "F# in C major: the fifth outranks F"},
        {0, 11, 61, 60, "blues on C: C is nearer than Eb"},
        {0, 0, 127, 127, "G is in C major"},
        {1, 0, 127, 126, "Db major: nothing in the scale above 127, the nearest below"},
        {0, 0, 0, 0, "C is in the scale"},
        {2, 0, 60, 59, "D major: B and C# tie at equal rank, the lower wins"},
    };
    for (const auto& c : cases)
    {
        RollPitchGrid grid;
        grid.scaleRoot = c.root;
        grid.scaleMode = c.mode;
        // nearestInScale is asked only about pitches outside the scale: 127 in C major is kept as
        // it is, while 127 in Db major is looked up and falls to 126.
        const int got = grid.isPitchInScale (c.pitch) ? c.pitch : grid.nearestInScale (c.pitch);
        EXPECT_EQ (got, c.expected) << c.why;
    }
}
