/*
 * Checks how a pitch LFO is turned into a curve of points. computeLfoTiming combines a cycle
 * count, an anchor and a rate envelope into total cycles and a starting phase, curveSampleCount
 * picks a resolution from the envelope, and renderPitchLfo repeats the shape across the span on
 * top of a baseline. A shared triangle shape keeps the expected points simple enough to work out
 * by hand. Further tests push on the limits: the point cap, very large cycle counts, NaN rates and
 * handles longer than their segments.
 */
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using quirkstave::test::ap;

namespace
{
// Straight segments go from 0 to 1 and back over a span of 0.6, so with n cycles each one is 0.6 /
// n long and peaks halfway. p0 and p1 keep their defaults, which leaves the baseline at 0.
PitchLfo triangleLfo (double cycles)
{
    PitchLfo lfo;
    lfo.t0 = 0.2;
    lfo.t1 = 0.8;
    lfo.cy = cycles;
    lfo.dp = 1.0;
    lfo.SP = {ap (0, 0), ap (0.5, 1), ap (1, 0)};
    return lfo;
}
} // namespace

TEST (LfoTiming, Table)
{
    // The table rows hold references to these curves, so both must outlive it.
    const AutomationCurve none;
    const AutomationCurve twice{ap (0, 2), ap (1, 2)};

    const struct
    {
        const char* name;
        double cycles;
        int anchor;
        const AutomationCurve& envelope;
        // In each row totalCycles is baseCycles * meanRate. Anchors 0 and 1 keep the given count
        // as the base, so rate 2 turns 4 into 8; anchor 2 first divides by the mean rate, 4 / 2 =
        // 2, and the total is 4 again. Anchor 1 picks the phase that lets the last cycle finish
        // whole: 3.3 gives 1 - 0.3 = 0.7, while 3.0 gives 0, not 1.
        double meanRate, baseCycles, totalCycles, phaseOffset;
    } cases[] = {
        {"no envelope, anchor start", 3.3, 0, none, 1.0, 3.3, 3.3, 0.0},
        {"no envelope, anchor end", 3.3, 1, none, 1.0, 3.3, 3.3, 0.7},
        {"whole cycles, anchor end", 3.0, 1, none, 1.0, 3.0, 3.0, 0.0},
        {"rate 2, anchor both keeps the count", 4.0, 2, twice, 2.0, 2.0, 4.0, 0.0},
        {"rate 2, anchor start doubles it", 4.0, 0, twice, 2.0, 4.0, 8.0, 0.0},
        {"anchor clamped", 4.0, 9, twice, 2.0, 2.0, 4.0, 0.0},
    };

    for (const auto& c : cases)
    {
        const LfoTiming t = computeLfoTiming (c.cycles, c.anchor, c.envelope);
        EXPECT_NEAR (t.meanRate, c.meanRate, 1e-9) << c.name;
        EXPECT_NEAR (t.baseCycles, c.baseCycles, 1e-9) << c.name;
        EXPECT_NEAR (t.totalCycles, c.totalCycles, 1e-9) << c.name;
        EXPECT_NEAR (t.phaseOffset, c.phaseOffset, 1e-9) << c.name;
    }

    // Rates are clamped to 0.01..4 before averaging.
    EXPECT_NEAR (computeLfoTiming (1.0, 0, {ap (0, 9), ap (1, 9)}).meanRate, 4.0, 1e-9);
}

TEST (LfoTiming, SampleCounts)
{
    const struct
    {
        AutomationCurve envelope;
        // An empty envelope and a two-point one very close to 1 get the small count; 1.02 is
        // already too far off. Being flat is not enough: two points at 2, a lone point at 1 and
        // three points at 1 get 2048.
        int samples;
    } cases[] = {
        {{}, 256},
        {{ap (0, 1.005), ap (1, 0.998)}, 256},
        {{ap (0, 1), ap (1, 1.02)}, 2048},
        {{ap (0, 2), ap (1, 2)}, 2048},
        {{ap (0, 1)}, 2048},
        {{ap (0, 1), ap (0.5, 1), ap (1, 1)}, 2048},
    };

    for (const auto& c : cases)
        EXPECT_EQ (curveSampleCount (c.envelope), c.samples) << c.envelope.size ();
}

TEST (PitchLfoRendering, NothingForDegenerateLfos)
{
    // Each of these LFOs departs from a valid one in a single respect, so every guard is exercised
    // alone.
    PitchLfo fewCycles = triangleLfo (0.04);
    PitchLfo shallow = triangleLfo (2);
    shallow.dp = 0.0005;
    PitchLfo noShape = triangleLfo (2);
    noShape.SP.clear ();
    PitchLfo noSpan = triangleLfo (2);
    noSpan.t1 = noSpan.t0;
    // NaN compares false with any bound, so a plain "less than the minimum" test would let it
    // through.
    PitchLfo nanCycles = triangleLfo (std::nan (""));

    for (const auto* lfo : {&fewCycles, &shallow, &noShape, &noSpan, &nanCycles})
        EXPECT_TRUE (renderPitchLfo (*lfo).empty ());
}

TEST (PitchLfoRendering, WholeCyclesJoinAtOneBrokenPoint)
{
    const PitchCurve gp = renderPitchLfo (triangleLfo (2));
    // Two cycles of three points share their joint: 2 * 3 - 1 = 5 points, at 0.2, 0.35, 0.5, 0.65
    // and 0.8.
    ASSERT_EQ (gp.size (), 5u);
    EXPECT_DOUBLE_EQ (gp.front ().t, 0.2);
    EXPECT_NEAR (gp.back ().t, 0.8, 1e-12);
    EXPECT_NEAR (gp[1].p, 1.0, 1e-12);
    EXPECT_NEAR (gp[2].t, 0.5, 1e-12);
    // Index 2 is both the last point of the first cycle and the first of the second; the peak at
    // index 1 lies inside a cycle and stays unbroken.
    EXPECT_TRUE (gp[2].broken);
    EXPECT_FALSE (gp[1].broken);
}

TEST (PitchLfoRendering, RidesOnTheBaseline)
{
    PitchLfo lfo = triangleLfo (2);
    lfo.p0 = 1.0;
    lfo.p1 = 3.0;
    const PitchCurve line = renderPitchLfo (lfo);
    ASSERT_EQ (line.size (), 5u);
    EXPECT_NEAR (line[0].p, 1.0, 1e-9);
    // A quarter of the way along, the baseline is 1 + 2 * 0.25 = 1.5, and the triangle's peak adds
    // 1.
    EXPECT_NEAR (line[1].p, 1.5 + 1.0, 1e-9);
    EXPECT_NEAR (line[4].p, 3.0, 1e-9);

    // The callback takes the place of the straight line from p0 to p1. At the middle joint the
    // shape is 0, so the result is the callback's 10 * 0.5 = 5, where the line would have given 2.
    const PitchCurve riding = renderPitchLfo (lfo, [] (double x) { return 10.0 * x; });
    EXPECT_NEAR (riding[2].p, 5.0, 1e-9);
}

TEST (PitchLfoRendering, PerpendicularRotatesBy45Degrees)
{
    PitchLfo lfo;
    lfo.t0 = 0.0;
    lfo.t1 = 1.0;
    lfo.p0 = 0.0;
    lfo.p1 = 4.0;
    lfo.cy = 1.0;
    lfo.dp = 1.0;
    // The baseline rises by 4 over a width of 1. Scaled by 0.25 that is a slope of 1, hence the 45
    // degrees; the rotated values are multiplied by 4 again to get back to pitch.
    lfo.perp = true;
    lfo.SP = {ap (0, 0), ap (0.5, 1), ap (1, 0)};

    const PitchCurve gp = renderPitchLfo (lfo);
    ASSERT_EQ (gp.size (), 3u);
    const double c = std::sqrt (0.5);
    // (0.5, 1) in the 0.25-scaled plane is (0.5, 0.25), rotated by 45 degrees.
    EXPECT_NEAR (gp[1].t, 0.5 * c - 0.25 * c, 1e-9);
    EXPECT_NEAR (gp[1].p, 4.0 * (0.25 * c + 0.5 * c), 1e-9);
    EXPECT_NEAR (gp[2].t, c, 1e-9);
    EXPECT_NEAR (gp[2].p, 4.0 * c, 1e-9);
}

TEST (PitchLfoRendering, EndAnchorStartsMidCycleAndEndsOnTheShapeEnd)
{
    PitchLfo lfo = triangleLfo (1.5);
    // With 1.5 cycles the starting phase is 1 - 0.5 = 0.5, so half a cycle comes first and a full
    // one follows.
    lfo.sa = 1;
    const PitchCurve gp = renderPitchLfo (lfo);
    ASSERT_GE (gp.size (), 3u);
    EXPECT_DOUBLE_EQ (gp.front ().t, 0.2);
    EXPECT_NEAR (gp.front ().p, 1.0, 1e-9); // the phase starts at 0.5: the triangle's top
    EXPECT_NEAR (gp.back ().t, 0.8, 1e-9);
    EXPECT_NEAR (gp.back ().p, 0.0, 1e-9);
}

TEST (PitchLfoRendering, CycleAndPointCountsAreBounded)
{
    constexpr double manyCycles = 2000.0;
    const AutomationCurve none;
    const AutomationCurve fourTimes{ap (0, 4), ap (1, 4)};

    const struct
    {
        const char* name;
        double cycles;
        int shapePoints;
        const AutomationCurve& speed;
        bool retimed; // the point cap lowers the count
    } cases[] = {
        {"the top count with an ordinary shape is kept", manyCycles, 17, none, false},
        {"a fast rate with a small shape is kept", manyCycles, 9, fourTimes, false},
        {"a fast rate with a larger shape is lowered", manyCycles, 65, fourTimes, true},
        {"a hostile shape is lowered", manyCycles, 5000, none, true},
        {"a hostile count is lowered", 1e7, 17, none, true},
    };

    for (const auto& c : cases)
    {
        PitchLfo lfo = triangleLfo (c.cycles);
        lfo.SP = quirkstave::test::sineShape (c.shapePoints);
        lfo.EP = c.speed;
        const PitchCurve gp = renderPitchLfo (lfo);
        const double made = computeLfoTiming (c.cycles, 0, c.speed).totalCycles;
        // Each cycle adds shapePoints - 1 points and one more closes the curve; the extra 0.5
        // makes the cast round instead of truncate. For 2000 cycles of 17 points this is 2000 * 16
        // + 1 = 32001.
        const auto allPoints = static_cast<std::size_t> (made * (c.shapePoints - 1) + 1.5);

        EXPECT_LE (gp.size (), maxLfoRenderedPoints) << c.name;
        EXPECT_NEAR (gp.back ().t, 0.8, 1e-6) << c.name; // fewer cycles still fill the span

        if (c.retimed)
        {
            EXPECT_LT (gp.size (), allPoints) << c.name;
            // A lower bound as well: the cap must not throw away far more points than it has to.
            EXPECT_GT (gp.size (), maxLfoRenderedPoints / 2) << c.name;
        }
        else
        {
            EXPECT_EQ (gp.size (), allPoints) << c.name; // every cycle, joints shared
        }
    }

    // A shape that alone is larger than the cap.
    PitchLfo huge = triangleLfo (1.0);
    // Not even one whole cycle fits here, so reducing the cycle count to 1 cannot keep the result
    // within the cap.
    huge.SP = quirkstave::test::sineShape (static_cast<int> (maxLfoRenderedPoints) + 100);
    EXPECT_LE (renderPitchLfo (huge).size (), maxLfoRenderedPoints);
}

TEST (PitchLfoRendering, ACountAboveTwoThousandIsRenderedWhole)
{
    // 3000 cycles of a three-point shape: 6001 points, far below any point limit.
    const PitchCurve gp = renderPitchLfo (triangleLfo (3000.0));
    EXPECT_EQ (gp.size (), 6001u);
}

TEST (PitchLfoRendering, NonFiniteRatesCountAsTheSlowest)
{
    PitchLfo lfo = triangleLfo (200);
    // std::clamp returns a NaN unchanged, so clamping alone would not stop it from spreading into
    // the mean. Counted as 0.01, it leaves 200 * 0.01 = 2 cycles, enough for a curve that is not
    // empty.
    lfo.EP = {ap (0, std::nan ("")), ap (1, std::nan (""))};
    EXPECT_NEAR (computeLfoTiming (lfo.cy, 0, lfo.EP).totalCycles, 200 * 0.01, 1e-9);

    const PitchCurve gp = renderPitchLfo (lfo);
    ASSERT_FALSE (gp.empty ());
    for (const auto& pt : gp)
        EXPECT_TRUE (std::isfinite (pt.t) && std::isfinite (pt.p) && std::isfinite (pt.hox)) << pt.t;
}

TEST (PitchLfoRendering, VaryingRateLimitsHandles)
{
    PitchLfo lfo = triangleLfo (8);
    // The handles reach 0.9 although each segment of the shape is 0.5 wide, and the changing rate
    // stretches and squeezes the cycles unevenly.
    lfo.SP = {ap (0, 0, 0, 0, 0.9, 0), ap (0.5, 1, -0.9, 0, 0.9, 0), ap (1, 0, -0.9, 0, 0, 0)};
    lfo.EP = {ap (0, 0.5), ap (1, 3)};
    const PitchCurve gp = renderPitchLfo (lfo);
    ASSERT_GT (gp.size (), 3u);

    for (std::size_t i = 0; i + 1 < gp.size (); ++i)
    {
        // The two handles of a segment may each take up at most half its width, so they cannot
        // overlap in time. hix points backwards, hence the minus sign below.
        EXPECT_LE (gp[i].hox, (gp[i + 1].t - gp[i].t) * 0.5 + 1e-12) << i;
        EXPECT_LE (-gp[i + 1].hix, (gp[i + 1].t - gp[i].t) * 0.5 + 1e-12) << i;
    }
}
