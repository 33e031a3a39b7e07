/*
 * Pins down what the curve evaluators return at ordinary times, at the ends, and for lists that
 * are empty, unordered or hold a non-finite time. Automation curves hold their first value before
 * the first point, while pitch curves run on a line from the origin to it. The first tests compare
 * against values worked out by hand, and a later one checks the evaluators against each other on
 * the same points. The last test requires finite results without memory allocation, so its curves
 * must be built before counting starts.
 */
#include "model/CurveMath.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using quirkstave::test::ap;
using quirkstave::test::pp;

TEST (CurveEvaluation, EdgeCases)
{
    const AutomationCurve single{ap (0.3, 5)};
    // The pitch line runs from (0, 0) to (0.5, 2), a slope of 4. Time 0.25 gives 1.0 and time
    // -0.25 gives -1.0, so the line also extends below zero.
    const PitchCurve pitchSingle{pp (0.5, 2)};
    PitchCurve withOrg{pp (0, 0), pp (0.5, 1), pp (1, 3)};
    // With the last point skipped, the curve holds 1.0 from time 0.5 on. Counting that point would
    // give 2.0 at 0.75 and 3.0 at the end.
    withOrg.back ().org = true;
    // The line from the origin would give 0.8 at time 0.00001, but a first point this close to
    // zero is not approached by a line and its own value, 4.0, is returned.
    const PitchCurve tinyFirst{pp (0.00005, 4), pp (1, 0)};
    // The gap of 0.00005 is too short to interpolate. At 0.50003 a straight line would give 2.2,
    // but the expected result is the left value, 1.0.
    const AutomationCurve close{ap (0.5, 1), ap (0.50005, 3)};
    // With finite times every t between the first and last time lies in some segment; a time no
    // segment holds needs a non-finite point time.
    const AutomationCurve holed{ap (0, 0.2), ap (std::nan (""), 0.4), ap (1, 0.8)};
    // Time 0.5 lies in both 0..0.8 and 0.2..0.9, and the scan takes the first, giving 0.325. Time
    // 0.85 lies only in 0.2..0.9, giving about 0.786.
    const AutomationCurve unordered{ap (0, 0.2), ap (0.8, 0.4), ap (0.2, 0.6), ap (0.9, 0.8)};
    // The out-handle reaches time 5 in a segment of length 1. It must behave like the next curve's
    // handle, which ends at time 1 with the same value.
    const AutomationCurve overshoot{ap (0, 0, 0, 0, 5.0, 1.0), ap (1, 0)};
    const AutomationCurve clampedHandle{ap (0, 0, 0, 0, 1.0, 1.0), ap (1, 0)};
    const AutomationCurve high{ap (0, 0.2), ap (0.5, 1.4), ap (1, 0.2)};

    // The calls run while the table is being built; the loop below only compares the stored
    // results.
    const struct
    {
        const char* name;
        double actual;
        double expected;
    } cases[] = {
        {"single point before", evaluateCurve (single, 0.0), 5.0},
        {"single point after", evaluateCurve (single, 0.9), 5.0},
        {"pitch single from origin", evaluatePitchCurve (pitchSingle, 0.25), 1.0},
        {"pitch single at point", evaluatePitchCurve (pitchSingle, 0.5), 2.0},
        {"pitch single after", evaluatePitchCurve (pitchSingle, 0.9), 2.0},
        {"pitch before time 0 runs on the first line", evaluatePitchCurve (pitchSingle, -0.25), -1.0},
        {"trailing org skipped mid", evaluatePitchCurve (withOrg, 0.75), 1.0},
        {"trailing org skipped end", evaluatePitchCurve (withOrg, 1.0), 1.0},
        {"first point near zero", evaluatePitchCurve (tinyFirst, 0.00001), 4.0},
        {"empty unit curve", evaluateUnitCurve ({}, 0.3), 0.5},
        {"empty curve", evaluateCurve ({}, 0.3), 0.0},
        {"empty pitch curve", evaluatePitchCurve ({}, 0.3), 0.0},
        {"empty linear", evaluateCurveLinear ({}, 0.3), 0.0},
        {"short segment left value", evaluateCurve (close, 0.50003), 1.0},
        {"short segment left value (unit)", evaluateUnitCurve (close, 0.50003), 1.0},
        {"no segment holds t", evaluateCurve (holed, 0.5), 0.0},
        {"no segment holds t (linear): last value", evaluateCurveLinear (holed, 0.5), 0.8},
        {"unordered: later segment holds t", evaluateCurve (unordered, 0.85), 0.6 + 0.2 * 0.65 / 0.7},
        {"unordered: first holding segment", evaluateCurve (unordered, 0.5), 0.2 + 0.2 * 0.5 / 0.8},
        {"handle past the next point acts as ending there",
         evaluateCurve (overshoot, 0.37) - evaluateCurve (clampedHandle, 0.37), 0.0},
        {"unit curve clamps the segment", evaluateUnitCurve (high, 0.5), 1.0},
        {"unit curve clamps the ends", evaluateUnitCurve ({ap (0, 1.4), ap (1, -0.3)}, 2.0), 0.0},
        {"straight segment", evaluateCurve ({ap (0, 0), ap (1, 2)}, 0.25), 0.5},
        {"inner point uses the segment ending there", evaluateCurve ({ap (0, 0), ap (0.5, 1), ap (1, 5)}, 0.5), 1.0},
        {"linear ignores handles", evaluateCurveLinear ({ap (0, 0, 0, 0, 0.3, 2), ap (1, 1)}, 0.5), 0.5},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.actual, c.expected, 1e-9) << c.name;

    // The curve high passes 1 at about 0.333 and returns below it at about 0.667, so this sweep
    // covers the stretch where clamping matters. For the unordered curve only the 0..1 range is
    // checked.
    for (double t = 0; t <= 1.0; t += 0.01)
    {
        EXPECT_LE (evaluateUnitCurve (high, t), 1.0);
        const double bisected = evaluateUnitCurve (unordered, t); // whatever segment the bisection lands on
        EXPECT_TRUE (bisected >= 0.0 && bisected <= 1.0) << t;
    }
}

TEST (CurveEvaluation, CurvedSegmentsFollowTheBezier)
{
    // Symmetric handles: x(u) = u exactly, so the value is the bezier at u = s.
    const AutomationCurve c{ap (0, 0, 0, 0, 1.0 / 3.0, 1.0), ap (1, 0, -1.0 / 3.0, 1.0)};
    for (double s : {0.1, 0.25, 0.5, 0.8})
        EXPECT_NEAR (evaluateCurve (c, s), cubicBezier (s, 0, 1, 1, 0), 1e-6) << s;

    // At the middle the two inner values weigh 3/8 each, so 3/8 + 3/8 = 0.75. At 0 and 1 the
    // result is exactly the first or last value.
    EXPECT_DOUBLE_EQ (cubicBezier (0.5, 0, 1, 1, 0), 0.75);
    EXPECT_DOUBLE_EQ (cubicBezier (0.0, 3, 1, 1, 0), 3.0);
    EXPECT_DOUBLE_EQ (cubicBezier (1.0, 3, 1, 1, 7), 7.0);

    // The member on the list type gives the same answer.
    const AutomationCurve curved = quirkstave::test::curvedAutomation (7);
    for (double t = 0; t <= 1.0; t += 0.05)
        EXPECT_EQ (curved.curveValueAt (t), evaluateCurve (curved, t));
}

TEST (CurveEvaluation, PitchCurveFromTheOriginWithAnInHandle)
{
    // The in-handle ends at time 0.25 and value 2 + 1 = 3.0. A bezier stays within its control
    // values, which gives the upper bound of 3; the straight line would give 1.0 at 0.25.
    const PitchCurve c{pp (0.5, 2, -0.25, 1.0)};
    EXPECT_NEAR (evaluatePitchCurve (c, 0.0), 0.0, 1e-9);
    EXPECT_NEAR (evaluatePitchCurve (c, 0.5), 2.0, 1e-9);
    const double mid = evaluatePitchCurve (c, 0.25);
    EXPECT_GT (mid, 0.0);
    EXPECT_LT (mid, 3.0);
    EXPECT_NE (mid, 1.0); // not the straight line
}

TEST (CurveEvaluation, BisectionAndScanAgreeOnOrderedCurves)
{
    const AutomationCurve a = quirkstave::test::curvedAutomation (41);
    PitchCurve p;
    // Both curve types get the same points and handles, so a difference in the results can only
    // come from the evaluators.
    for (const auto& pt : a)
        p.push_back (pp (pt.t, pt.v, pt.hix, pt.hiy, pt.hox, pt.hoy));

    for (double t = 0.0; t <= 1.0; t += 0.0137)
    {
        const double scanned = evaluateCurve (a, t);
        EXPECT_NEAR (evaluatePitchCurve (p, t), scanned, 1e-12) << t;
        // The unit evaluator limits its result to 0..1, so the scanned value is clamped before the
        // two are compared.
        EXPECT_NEAR (evaluateUnitCurve (a, t), std::clamp (scanned, 0.0, 1.0), 1e-12) << t;
    }
}

TEST (CurveEvaluation, EvaluatorsStayFiniteAndAllocateNothing)
{
    const AutomationCurve a = quirkstave::test::curvedAutomation (50);
    const PitchCurve p = quirkstave::test::curvedPitch (50);
    // Curves that rise from the origin to a later first point, curved and straight.
    const PitchCurve late{pp (0.5, 2, -0.25, 1.0), pp (1, 0)};
    // The line from the origin has a slope of 1e12. At -1e300 the plain product would be -1e312,
    // beyond the range of a double, so the evaluator must keep the result finite itself.
    const PitchCurve steep{pp (0.001, 1e9), pp (1, 0)};
    const double inputs[] = {-1e300, -1.0, 0.0, 0.5, 1.0, 2.0, 1e300, std::nan ("")};
    double sum = 0.0;

    // Counting starts after the curves above have allocated their storage, so only the evaluators'
    // own work is measured.
    quirkstave::test::AllocationScope scope;

    for (double t : inputs)
    {
        const double values[] = {evaluateCurve (a, t),         evaluateUnitCurve (a, t),
                                 evaluateCurveLinear (a, t),   evaluatePitchCurve (p, t),
                                 evaluatePitchCurve (late, t), evaluatePitchCurve (steep, t)};
        // Bad results are counted in sum and checked after the loop, which keeps test reporting
        // out of the measured part.
        for (double v : values)
            sum += std::isfinite (v) ? 0.0 : 1.0;
    }

    EXPECT_EQ (scope.count (), 0u);
    EXPECT_EQ (sum, 0.0);
}
