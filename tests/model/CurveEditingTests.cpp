/*
 * Checks splitting, cropping, slicing and comparing of automation and pitch curves. A split edits
 * the list in place and returns the index of the point at that time, or -1, while crop and slice
 * return a new list whose times are normally stretched to 0..1. The shape checks evaluate the
 * edited curve and an untouched original at matching times, so they rest on evaluateCurve and
 * evaluatePitchCurve being right. The other checks use small hand-made lists whose expected
 * counts, values and handles can be worked out on paper.
 */
#include "model/CurveMath.h"
#include "model/NoteData.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace quirkstave;
using quirkstave::test::ap;
using quirkstave::test::pp;

TEST (CurveSplitting, IndicesAndNoOps)
{
    // The times leave gaps before 0.2 and after 0.9, so the table can ask for splits outside the
    // curve. A split at 0.4 falls between points 0 and 1, so the new point takes index 1 and the
    // size grows from 3 to 4.
    const AutomationCurve base{ap (0.2, 0), ap (0.6, 1), ap (0.9, 0)};

    const struct
    {
        double t;
        int index;
        std::size_t size;
    } cases[] = {
        {0.6 + 5e-7, 1, 3}, // within 1e-6 of a point: that point, nothing inserted
        {0.2, 0, 3},        // the first point's exact time
        {0.9, 2, 3},        // the last point's exact time
        {0.1, -1, 3},       // outside
        {0.95, -1, 3},      {0.4, 1, 4}, {0.7, 2, 4},
    };

    for (const auto& c : cases)
    {
        // A split may insert a point, so each case starts from its own copy; a shared list would
        // carry points from one case into the next.
        AutomationCurve list = base;
        EXPECT_EQ (list.splitAutomationCurveAt (c.t), c.index) << c.t;
        EXPECT_EQ (list.size (), c.size) << c.t;
    }

    // One point makes no segment and an empty list has no points, so both return -1 through the
    // free functions.
    AutomationCurve one{ap (0.5, 1)};
    EXPECT_EQ (splitAutomationCurveAt (one, 0.7), -1);
    PitchCurve none;
    EXPECT_EQ (splitPitchCurveAt (none, 0.5), -1);
}

TEST (CurveSplitting, KeepsTheCurveShape)
{
    // The fixed seed repeats the same split times from run to run, and the range keeps them off
    // the exact ends 0 and 1.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> where (0.001, 0.999);

    for (int round = 0; round < 20; ++round)
    {
        AutomationCurve automation = quirkstave::test::curvedAutomation (6);
        PitchCurve pitch = quirkstave::test::curvedPitch (6);
        // The split changes its argument, so the reference shapes must be copied before it runs.
        const AutomationCurve automationBefore = automation;
        const PitchCurve pitchBefore = pitch;
        const double at = where (random);

        // An assertion rather than an expectation: after a -1 nothing would have been split, and
        // the comparison below would pass without testing anything.
        ASSERT_GE (automation.splitAutomationCurveAt (at), 0);
        ASSERT_GE (splitPitchCurveAt (pitch, at), 0);

        for (double t = 0.0; t <= 1.0; t += 0.002)
        {
            EXPECT_NEAR (evaluateCurve (automation, t), evaluateCurve (automationBefore, t), 2e-3) << at << " " << t;
            EXPECT_NEAR (evaluatePitchCurve (pitch, t), evaluatePitchCurve (pitchBefore, t), 2e-3) << at << " " << t;
        }
    }
}

TEST (CurveSplitting, StraightAndShortSegmentsGetPlainPoints)
{
    // The line rises 4 over a length of 1, so a split at 0.25 must give exactly 0.25 * 4 = 1.0,
    // with no handles added to a segment that had none.
    PitchCurve straight{pp (0, 0), pp (1, 4)};
    ASSERT_EQ (splitPitchCurveAt (straight, 0.25), 1);
    EXPECT_DOUBLE_EQ (straight[1].p, 1.0);
    EXPECT_FALSE (hasHandles (straight[1]));
    EXPECT_FALSE (straight[1].org);

    // The points are only 0.00005 apart. Half way the straight line would give 2.5, but so short a
    // segment yields its left value, 2.0, and the out-handle on the first point does not make the
    // new point curved.
    AutomationCurve tiny{ap (0.5, 2, 0, 0, 1e-5, 1), ap (0.50005, 3)};
    ASSERT_EQ (tiny.splitAutomationCurveAt (0.500025), 1);
    EXPECT_DOUBLE_EQ (tiny[1].v, 2.0);
    EXPECT_FALSE (hasHandles (tiny[1]));
}

TEST (CurveCropping, RenormalisesAndClearsOuterHandles)
{
    const PitchCurve curve = quirkstave::test::curvedPitch (5);
    const PitchCurve cropped = cropPitchCurve (curve, 0.3, 0.7);

    ASSERT_GE (cropped.size (), 2u);
    EXPECT_DOUBLE_EQ (cropped.front ().t, 0.0);
    EXPECT_DOUBLE_EQ (cropped.back ().t, 1.0);
    // The first point's in-handle and the last point's out-handle would reach outside the cropped
    // range, so both must be exactly zero.
    EXPECT_EQ (cropped.front ().hix, 0.0);
    EXPECT_EQ (cropped.front ().hiy, 0.0);
    EXPECT_EQ (cropped.back ().hox, 0.0);
    EXPECT_EQ (cropped.back ().hoy, 0.0);

    // Position x in the crop matches 0.3 + 0.4 * x in the source, because the range is 0.4 wide: x
    // = 0.5 compares with source time 0.5.
    for (double x = 0.0; x <= 1.0; x += 0.01)
        EXPECT_NEAR (evaluatePitchCurve (cropped, x), evaluatePitchCurve (curve, 0.3 + 0.4 * x), 3e-3) << x;

    // Too short a range, or too few points: unchanged.
    EXPECT_EQ (cropPitchCurve (curve, 0.5, 0.5).size (), curve.size ());
    EXPECT_EQ (cropAutomationCurve ({ap (0.4, 1)}, 0, 1).size (), 1u);

    // Into form: the same result.
    PitchCurve into, scratch;
    cropPitchCurveInto (curve, 0.3, 0.7, into, scratch);
    ASSERT_EQ (into.size (), cropped.size ());
    for (std::size_t i = 0; i < into.size (); ++i)
        EXPECT_EQ (into[i].p, cropped[i].p);
}

TEST (CurveCropping, OutsideTheListKeepsTheSplitList)
{
    // Nothing lies between 0.6 and 0.9, so the list comes back with its own times. The first point
    // stays at 0.2 and is not moved to 0.
    const AutomationCurve curve{ap (0.2, 1), ap (0.4, 2)};
    const AutomationCurve cropped = cropAutomationCurve (curve, 0.6, 0.9);
    ASSERT_EQ (cropped.size (), 2u); // fewer than 2 kept: the list whole
    EXPECT_EQ (cropped[0].t, 0.2);
}

TEST (CurveSlicing, EdgeCases)
{
    const PitchCurve curve = quirkstave::test::curvedPitch (5);

    // The range is only 1e-7 wide, too narrow to stretch. The result is a flat pair holding the
    // curve's value at the start of the range.
    const PitchCurve tiny = slicePitchCurve (curve, 0.4, 0.4000001);
    ASSERT_EQ (tiny.size (), 2u);
    EXPECT_EQ (tiny[0].p, tiny[1].p);
    EXPECT_DOUBLE_EQ (tiny[0].p, evaluatePitchCurve (curve, 0.4));

    // Slicing the full range must keep the number of points and leave the out-handles exactly
    // equal, not merely close.
    const PitchCurve whole = slicePitchCurve (curve, 0.0, 1.0);
    ASSERT_EQ (whole.size (), curve.size ());
    for (std::size_t i = 0; i < curve.size (); ++i)
        EXPECT_EQ (whole[i].hox, curve[i].hox);

    EXPECT_EQ (slicePitchCurve ({pp (0.3, 1)}, 0.2, 0.5).size (), 1u);

    // Clamped to 0..1 and equal to the crop inside.
    const AutomationCurve automation = quirkstave::test::curvedAutomation (5);
    // The start of -0.5 is clamped to 0, so the slice covers 0..0.5 and its position 1.0 is source
    // time 0.5.
    const AutomationCurve sliced = sliceAutomationCurve (automation, -0.5, 0.5);
    EXPECT_NEAR (sliced.curveValueAt (1.0), evaluateCurve (automation, 0.5), 1e-9);

    // A curve that does not reach the range's ends gives the two-point line.
    const AutomationCurve partial{ap (0.4, 1), ap (0.6, 3)};
    // Time 0.1 lies before the first point and takes its value, 1.0. Time 0.5 is half way between
    // 1 and 3, giving 2.0. The point at 0.4 does not appear in the result.
    const AutomationCurve line = sliceAutomationCurve (partial, 0.1, 0.5);
    ASSERT_EQ (line.size (), 2u);
    EXPECT_DOUBLE_EQ (line[0].v, 1.0);
    EXPECT_DOUBLE_EQ (line[1].v, 2.0);
}

TEST (CurveSlicing, LinearSlices)
{
    // The points at 0.2005 and 0.7995 lie 0.0005 inside the range 0.2..0.8 used below, so they are
    // dropped in favour of the computed ends. The point at 0.5 maps to (0.5 - 0.2) / 0.6 = 0.5.
    // The last point has an out-handle so that the final loop can show that handles are removed.
    const AutomationCurve curve{ap (0, 0), ap (0.2005, 9), ap (0.5, 1), ap (0.7995, 9), ap (1, 0, 0, 0, 0.3, 1)};

    // A range 0.00005 wide gives an empty list here, unlike slicePitchCurve, which returns a flat
    // pair for a tiny range.
    EXPECT_TRUE (sliceCurveLinear (curve, 0.3, 0.30005).empty ());
    EXPECT_TRUE (sliceCurveLinear ({}, 0, 1).empty ());

    const AutomationCurve s = sliceCurveLinear (curve, 0.2, 0.8);
    ASSERT_EQ (s.size (), 3u); // points within 0.001 of either end dropped
    EXPECT_DOUBLE_EQ (s[0].t, 0.0);
    EXPECT_NEAR (s[0].v, evaluateCurveLinear (curve, 0.2), 1e-12);
    EXPECT_NEAR (s[1].t, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ (s[1].v, 1.0);
    EXPECT_DOUBLE_EQ (s[2].t, 1.0);

    for (const auto& pt : sliceCurveLinear (curve, 0, 1))
        EXPECT_FALSE (hasHandles (pt));
}

TEST (CurveTests, CurvesEqualUsesARelativeTolerance)
{
    // A difference of 5e-7 passes at 1000 while 2e-9 fails at 0, so the allowance grows with the
    // size of the numbers. Near zero it still accepts 5e-10, so it does not shrink to nothing.
    const struct
    {
        double a, b;
        bool equal;
    } cases[] = {
        {1000.0, 1000.0000005, true},
        {0.0, 2e-9, false},
        {0.0, 5e-10, true},
        {1.0, 1.0, true},
    };

    for (const auto& c : cases)
    {
        // The same pairs are tried first as point times and then as in-handle times, so both
        // fields must follow the same rule.
        EXPECT_EQ (curvesEqual ({ap (c.a, 0)}, {ap (c.b, 0)}), c.equal) << c.a << " " << c.b;
        EXPECT_EQ (curvesEqual ({ap (0, 0, c.a)}, {ap (0, 0, c.b)}), c.equal) << c.a << " " << c.b;
    }

    // The broken flag takes no part in the comparison, whereas a different number of points makes
    // the curves unequal.
    AutomationCurve brokenOne{ap (0, 1)};
    brokenOne[0].broken = true;
    EXPECT_TRUE (curvesEqual (brokenOne, {ap (0, 1)}));
    EXPECT_FALSE (curvesEqual ({ap (0, 1)}, {ap (0, 1), ap (1, 1)}));
}

TEST (CurveTests, StraightBetween)
{
    const PitchCurve line{pp (0, 0), pp (0.5, 1), pp (1, 2)};
    // The middle point is 0.2 above the straight line's 1.0, far beyond the 0.005 tolerance used
    // in the loop. From 0.6 to 1 only the straight second segment is seen, so the same curve then
    // counts as straight.
    const PitchCurve bent{pp (0, 0), pp (0.5, 1.2), pp (1, 2)};
    const PitchCurve handled{pp (0, 0), pp (0.5, 1, -0.1, 0, 0.1, 0), pp (1, 2)};
    // This handle leaves the start point into the tested span and bends it. The in-handle of the
    // next curve points away from the span and must be ignored.
    const PitchCurve outerHandle{pp (0, 0, 0, 0, 0, 0.5), pp (1, 2)};
    const PitchCurve outerInHandle{pp (0, 0, 0, 0.5), pp (1, 2)};

    PitchLfo rendered;
    rendered.t0 = 0.6;
    rendered.t1 = 0.9;
    rendered.GP = {pp (0.6, 0), pp (0.9, 0)};
    // The copy differs from rendered only in its emptied GP, and that alone stops it from counting
    // as an overlap.
    PitchLfo unrendered = rendered;
    unrendered.GP.clear ();

    const std::vector<PitchLfo> none;
    const PitchCurve empty;
    const struct
    {
        const char* name;
        // A reference, so the curves above must stay alive until the loop has run. The LFO lists
        // are held by value.
        const PitchCurve& points;
        std::vector<PitchLfo> lfos;
        double a, b;
        bool straight;
    } cases[] = {
        {"a straight line", line, none, 0.0, 1.0, true},
        {"a bend beyond tolerance", bent, none, 0.0, 1.0, false},
        {"a bend outside the span", bent, none, 0.6, 1.0, true},
        {"handles inside", handled, none, 0.0, 1.0, false},
        {"out-handle at the start", outerHandle, none, 0.0, 1.0, false},
        {"in-handle at the start is fine", outerInHandle, none, 0.0, 1.0, true},
        {"rendered LFO overlapping", line, {rendered}, 0.0, 0.7, false},
        {"rendered LFO not overlapping", line, {rendered}, 0.0, 0.6, true},
        {"unrendered LFO", line, {unrendered}, 0.0, 1.0, true},
        {"no points", empty, none, 0.0, 1.0, true},
    };

    // The LFO starts at 0.6, so a span ending at 0.7 overlaps it, while one ending at exactly 0.6
    // only touches it and still counts as straight.
    for (const auto& c : cases)
        EXPECT_EQ (isCurveStraightBetween (c.points, c.lfos, c.a, c.b, 0.005), c.straight) << c.name;
}
