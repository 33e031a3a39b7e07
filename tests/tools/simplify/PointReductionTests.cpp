/*
 * Checks the Douglas-Peucker point reduction from two sides: against Shapely, run in a Python
 * child process on the same curve, and against small shapes whose kept indices can be worked out
 * by hand. On top of that, reduceToPointCount searches for a tolerance that brings a curve down to
 * a wanted number of points, and its tests cover both automation and pitch points. The remaining
 * tests pin the suggested target count and a very long input.
 */
#include "tools/simplify/PointReduction.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::pointreduction;

namespace
{
// Needs n of at least 2 because of the division by n - 1. The faster sine grows with t, so the
// bumps differ along the curve and the tolerances cut it at different places.
std::vector<Pair> wave (int n, double amplitude)
{
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / (n - 1);
        pairs.emplace_back (t, amplitude * std::sin (t * 9.0) + 0.3 * std::sin (t * 31.0) * t);
    }
    return pairs;
}
} // namespace

TEST (PointReduction, KeptCountsMatchShapelysDouglasPeucker)
{
    const auto pairs = wave (300, 0.8);
    const double tolerances[] = {0.0005, 0.003, 0.01, 0.04, 0.1, 0.3, 0.9};
    juce::String coordinates;
    // Seventeen decimals keep the rounding of the text far below the smallest tolerance, 0.0005.
    for (const auto& [x, y] : pairs)
        coordinates << juce::String (x, 17) << " " << juce::String (y, 17) << "\n";
    const auto file = juce::File::createTempFile (".txt");
    file.replaceWithText (coordinates);
    juce::String toleranceList;
    for (const double t : tolerances)
        toleranceList << juce::String (t, 17) << " ";
    juce::ChildProcess python;
    // Each array entry reaches Python as one argument, so the tolerances travel as a single string
    // that the script splits. Turning preserve_topology off selects the plain Douglas-Peucker
    // algorithm.
    ASSERT_TRUE (python.start (
        juce::StringArray{"/usr/bin/python3", "-c",
                          "import sys\nfrom shapely.geometry import LineString\n"
                          "pts=[tuple(map(float,l.split())) for l in open(sys.argv[1]) if l.strip()]\n"
                          "line=LineString(pts)\n"
                          "print(' '.join(str(len(line.simplify(float(t),preserve_topology=False).coords)) for t in "
                          "sys.argv[2].split()))",
                          file.getFullPathName (), toleranceList.trim ()}));
    // Reading the output waits for the process to finish, so the file may only be deleted after
    // this.
    const auto counts = juce::StringArray::fromTokens (python.readAllProcessOutput ().trim (), " ", "");
    file.deleteFile ();
    // Has to stop the test here: the loop runs over the counts received, and with no output it
    // would compare nothing and pass.
    ASSERT_EQ (counts.size (), (int) std::size (tolerances));
    for (int i = 0; i < counts.size (); ++i)
        EXPECT_EQ (countKeptPoints (pairs, tolerances[i]), counts[i].getIntValue ()) << "tolerance " << tolerances[i];
}

TEST (PointReduction, SplitEdges)
{
    // A zero-length span measures plain distance from its first point.
    std::vector<Pair> loop{{0, 0}, {0.5, 0.2}, {0, 0}};
    EXPECT_EQ (countKeptPoints (loop, 0.538), 3) << "hypot (0.5, 0.2) = 0.5385";
    EXPECT_EQ (countKeptPoints (loop, 0.539), 2);
    // Ties keep the lowest index.
    std::vector<Pair> tie{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    // Points 1 and 3 are both 1 from the base line, and the split takes 1. From there to the end,
    // points 2 and 3 are only 2 / sqrt (10) = 0.632 away and go. A tie won by 3 would give 0, 3,
    // 4.
    EXPECT_EQ (keptPointIndices (tie, 0.99), (std::vector<int>{0, 1, 4}));
    std::vector<Pair> collinear{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ (keptPointIndices (collinear, 1e-9), (std::vector<int>{0, 3}));
    EXPECT_EQ (countKeptPoints ({{0, 0}}, 0.1), 1);
    EXPECT_EQ (countKeptPoints ({}, 0.1), 0);
}

TEST (PointReduction, ReducesToTheTargetAsStraightSegments)
{
    std::vector<AutomationPoint> curve;
    for (const auto& [t, v] : wave (120, 0.4))
    {
        AutomationPoint pt;
        pt.t = t;
        pt.v = v + 0.5;
        // Handles and the broken flag are set on each point so that the check below can see them
        // removed.
        pt.hox = 0.01;
        pt.broken = true;
        curve.push_back (pt);
    }
    for (const int target : {2, 5, 12, 30})
    {
        const auto out = reduceToPointCount (curve, target);
        EXPECT_LE ((int) out.size (), target);
        EXPECT_GE ((int) out.size (), target - 3) << "the bisection lands near the goal";
        EXPECT_EQ (out.front ().t, curve.front ().t);
        EXPECT_EQ (out.back ().t, curve.back ().t);
        for (const auto& pt : out)
            EXPECT_FALSE (hasHandles (pt) || pt.broken);
    }
    EXPECT_EQ (reduceToPointCount (curve, 0).size (), 2u) << "a target below 2 is 2";
    const auto whole = reduceToPointCount (curve, 120);
    ASSERT_EQ (whole.size (), curve.size ());
    EXPECT_TRUE (whole[3].broken) << "at or above the point count the curve comes back as it was";

    // Values far beyond 0..1: even a tolerance of 1 keeps more than the goal, and so does the result.
    std::vector<PitchPoint> spiky;
    // A zigzag between 0 and 40 in steps of 5: each corner is far more than 1 from any line that
    // skips it.
    for (int i = 0; i < 9; ++i)
        spiky.push_back ({i * 5.0, (i % 2) * 40.0});
    EXPECT_EQ (reduceToPointCount (spiky, 3).size (), 9u);

    std::vector<PitchPoint> one{{0.5, 3.0, 0.1, 0.0, 0.0, 0.0, true}};
    const auto single = reduceToPointCount (one, 0);
    ASSERT_EQ (single.size (), 1u);
    // A lone point survives a target of 0 but still loses its flag, unlike a curve that is
    // returned whole.
    EXPECT_FALSE (single[0].broken);
}

TEST (PointReduction, DefaultTargets)
{
    struct Case
    {
        int count, remembered, expected;
    };
    // Without a remembered value the target is three quarters of the count, halves going to the
    // even number (7.5 to 8, 4.5 to 4), held between 2 and 48. A remembered 20 is cut to the count
    // of 12, 5 is used as it is, and 1 is too small, so 40 gives 30.
    for (const auto& c : {Case{10, -1, 8}, Case{6, -1, 4}, Case{100, -1, 48}, Case{12, 20, 12}, Case{12, 5, 5},
                          Case{1, -1, 2}, Case{3, -1, 2}, Case{40, 1, 30}})
        EXPECT_EQ (defaultTargetPoints (c.count, c.remembered), c.expected) << c.count << " " << c.remembered;
}

TEST (PointReduction, ALongLaneNeedsNoDeepRecursion)
{
    // Each split finds the farthest point at the right end of the span left over: a recursion
    // would go as deep as the points it keeps.
    std::vector<Pair> pairs;
    const int n = 200000;
    for (int i = 0; i < n; ++i)
        pairs.emplace_back ((double) i, i == n - 1 ? 0.0 : std::pow ((double) i / n, 8.0) * 1e6);
    // Only a loose lower bound, since the test is mainly about the call returning at all on 200000
    // points.
    EXPECT_GT (countKeptPoints (pairs, 1e-9), 1000);
}
