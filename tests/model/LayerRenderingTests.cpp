/*
 * Checks how a layer's settings become the curve that a note plays. ExpressionLayerSpec::fromLayer
 * limits raw settings to their ranges, renderLayerShape repeats and transforms the drawn shape
 * over 0 to 1, and renderExpressionLayer takes out the part that belongs to one note.
 * renderLayerShapeWithRate covers shapes timed in beats instead of fitted to the note. Most tests
 * render a simple reference curve and compare the result with it at remapped positions. The last
 * one checks that the regenerator hook is already set and fills a layer's generated curve.
 */
#include "model/CurveMath.h"
#include "model/LayerRendering.h"
#include "model/ModelHooks.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using quirkstave::test::ap;

namespace
{
// Starts and ends at 0, so whole cycles need no seam.
ExpressionLayerSpec zigzagSpec (double cycles)
{
    // The peak of 1 lies at a quarter of a cycle and the trough of -1 at three quarters; the tests
    // below sample at those places.
    ExpressionLayerSpec spec;
    spec.cb = 0;
    spec.sp = 0;
    spec.cy = cycles;
    spec.XS = {ap (0, 0), ap (0.25, 1), ap (0.75, -1), ap (1, 0)};
    return spec;
}

int countPeaks (const PitchCurve& curve)
{
    int peaks = 0;
    // Strictly above the point before but only level with the one after, so a flat top counts
    // once. The 0.5 threshold leaves out small bumps, and the end points are not counted.
    for (std::size_t i = 1; i + 1 < curve.size (); ++i)
        if (curve[i].p > curve[i - 1].p && curve[i].p >= curve[i + 1].p && curve[i].p > 0.5)
            ++peaks;
    return peaks;
}
} // namespace

TEST (LayerSpec, FromLayerClamps)
{
    // The integer settings lie outside their ranges on purpose: too large stops at the top (ln 9
    // becomes 3), negative at 0 (cb -3 becomes 0). The switches vo and pc turn into booleans, 5 to
    // true and 0 to false, while dp passes unchanged.
    ExpressionLayer layer;
    layer.ln = 9;
    layer.cb = -3;
    layer.sp = 5;
    layer.ds = 7;
    layer.ss = -1;
    layer.an = 3;
    layer.dr = 4;
    layer.ft = 2;
    layer.vo = 5;
    layer.pc = 0;
    layer.dp = 0.3;
    layer.XS = {ap (0, 0), ap (1, 1)};

    const auto spec = ExpressionLayerSpec::fromLayer (layer);
    EXPECT_EQ (spec.ln, 3);
    EXPECT_EQ (spec.cb, 0);
    EXPECT_EQ (spec.sp, 2);
    EXPECT_EQ (spec.ds, 2);
    EXPECT_EQ (spec.ss, 0);
    EXPECT_EQ (spec.an, 2);
    EXPECT_EQ (spec.dr, 2);
    EXPECT_EQ (spec.ft, 1);
    EXPECT_TRUE (spec.vo);
    EXPECT_FALSE (spec.pc);
    EXPECT_EQ (spec.dp, 0.3);
    EXPECT_EQ (spec.XS.size (), 2u);
    EXPECT_EQ (ExpressionLayerSpec ().cb, 2);
}

TEST (LayerShape, WholeCyclesRepeatTheShape)
{
    const PitchCurve shape = renderLayerShape (zigzagSpec (3), 0);
    ASSERT_FALSE (shape.empty ());
    EXPECT_DOUBLE_EQ (shape.front ().t, 0.0);
    EXPECT_NEAR (shape.back ().t, 1.0, 1e-12);
    EXPECT_EQ (countPeaks (shape), 3);
    // The first of three cycles fills a third of the curve, so its peak moves from 0.25 to 0.25 /
    // 3, about 0.083.
    EXPECT_NEAR (evaluatePitchCurve (shape, 0.25 / 3.0), 1.0, 1e-9);
}

TEST (LayerShape, FractionalCyclesKeepTheStartOrTheEnd)
{
    const PitchCurve three = renderLayerShape (zigzagSpec (3), 0);
    const PitchCurve keepStart = renderLayerShape (zigzagSpec (2.5), 0);
    const PitchCurve keepEnd = renderLayerShape (zigzagSpec (2.5), 1);
    // 2.5 cycles are three whole ones with a sixth cut off and the rest stretched to fill 0 to 1.
    // Keeping the start shows 0 to 0.833 of the three, and keeping the end shows 0.167 to 1, so
    // that one begins in the middle of a cycle.
    const double ratio = 2.5 / 3.0;

    for (double x = 0.0; x <= 1.0; x += 0.01)
    {
        EXPECT_NEAR (evaluatePitchCurve (keepStart, x), evaluatePitchCurve (three, x * ratio), 1e-6) << x;
        EXPECT_NEAR (evaluatePitchCurve (keepEnd, x), evaluatePitchCurve (three, 1 - ratio + x * ratio), 1e-6) << x;
    }
}

TEST (LayerShape, CyclesAreCappedAt512)
{
    // The larger shape must not make the point cap retime the layer below 512 cycles.
    for (int shapePoints : {4, 65})
    {
        ExpressionLayerSpec spec = zigzagSpec (600);

        if (shapePoints != 4)
            spec.XS = quirkstave::test::sineShape (shapePoints);

        // Asking for 600 cycles must give as many points as asking for exactly 512.
        ExpressionLayerSpec top = spec;
        top.cy = 512;
        const PitchCurve capped = renderLayerShape (spec, 0);
        ASSERT_EQ (capped.size (), renderLayerShape (top, 0).size ()) << shapePoints;
        EXPECT_EQ (countPeaks (capped), 512) << shapePoints;
        EXPECT_NEAR (capped.back ().t, 1.0, 1e-12) << shapePoints;
    }
}

TEST (LayerShape, EmptyAndFlatCases)
{
    // Zero depth squeezes the shape onto its anchor. With an at 1 the anchor is the middle, so a
    // replacing layer still gives a line at 0.5, while a scaling layer has nothing to change and
    // comes back empty.
    ExpressionLayerSpec replaceFlat = zigzagSpec (1);
    replaceFlat.cb = 2;
    replaceFlat.an = 1;
    replaceFlat.dp = 0.0;
    const PitchCurve flat = renderLayerShape (replaceFlat, 0);
    ASSERT_EQ (flat.size (), 2u);
    EXPECT_EQ (flat[0].p, 0.5);
    EXPECT_EQ (flat[1].p, 0.5);

    ExpressionLayerSpec scaleFlat = replaceFlat;
    scaleFlat.cb = 0;
    EXPECT_TRUE (renderLayerShape (scaleFlat, 0).empty ());

    // A shape needs two points and a usable cycle count: NaN and 0.04 cycles both give an empty
    // curve rather than a bad one.
    ExpressionLayerSpec onePoint = zigzagSpec (1);
    onePoint.XS = {ap (0, 1)};
    EXPECT_TRUE (renderLayerShape (onePoint, 0).empty ());
    EXPECT_TRUE (renderLayerShape (zigzagSpec (std::nan ("")), 0).empty ());
    EXPECT_TRUE (renderLayerShape (zigzagSpec (0.04), 0).empty ());
}

TEST (LayerShape, ReplaceAndDirectionTransformTheShape)
{
    // Replacing maps -1..1 to 0..1, then the depth pulls values toward the anchor, here the top.
    // The peak stays at 1; the trough becomes 0 and then 1 - 0.5 = 0.5.
    ExpressionLayerSpec replace = zigzagSpec (1);
    replace.cb = 2;
    replace.an = 2;
    replace.dp = 0.5; // squashes toward the top
    const PitchCurve r = renderLayerShape (replace, 0);
    EXPECT_NEAR (evaluatePitchCurve (r, 0.25), 1.0, 1e-9);
    EXPECT_NEAR (evaluatePitchCurve (r, 0.75), 0.5, 1e-9);

    // With dr at 1 the trough of -1 ends up at 0; with dr at 2 the peak ends up at 0 and the
    // trough stays at -1.
    ExpressionLayerSpec boost = zigzagSpec (1);
    boost.dr = 1;
    EXPECT_NEAR (evaluatePitchCurve (renderLayerShape (boost, 0), 0.75), 0.0, 1e-9);

    ExpressionLayerSpec cut = zigzagSpec (1);
    cut.dr = 2;
    EXPECT_NEAR (evaluatePitchCurve (renderLayerShape (cut, 0), 0.25), 0.0, 1e-9);
    EXPECT_NEAR (evaluatePitchCurve (renderLayerShape (cut, 0), 0.75), -1.0, 1e-9);
}

TEST (LayerShape, SeamReturnsEachCycleToItsStart)
{
    // The ramp ends at 1 but starts at 0, so joining cycles needs a quick return. Each boundary
    // must already read the start value, yet at 0.24, which is 96% through the first cycle, the
    // curve is still above 0.9.
    ExpressionLayerSpec ramp = zigzagSpec (4);
    ramp.XS = {ap (0, 0), ap (1, 1)};
    const PitchCurve r = renderLayerShape (ramp, 0);
    for (int cycle = 1; cycle < 4; ++cycle)
        EXPECT_NEAR (evaluatePitchCurve (r, cycle / 4.0), 0.0, 1e-9) << cycle;
    EXPECT_GT (evaluatePitchCurve (r, 0.24), 0.9);
}

TEST (LayerShape, StretchForPartialCycle)
{
    // At fraction 0.5 the curve is squeezed into half the span and its horizontal handles shrink
    // with it, 0.2 to 0.1. The added third point holds the last value up to 1, or the first value
    // from 0 when the curve is aligned to the end.
    const AutomationCurve curve{ap (0, 1, 0, 0, 0.2, 0), ap (1, 0, -0.2, 0.1)};
    const AutomationCurve start = stretchCurveForPartialCycle (curve, false, 0.5);
    ASSERT_EQ (start.size (), 3u);
    EXPECT_DOUBLE_EQ (start[1].t, 0.5);
    EXPECT_DOUBLE_EQ (start[0].hox, 0.1);
    EXPECT_DOUBLE_EQ (start[1].hox, 0.0);
    EXPECT_DOUBLE_EQ (start[2].t, 1.0);
    EXPECT_DOUBLE_EQ (start[2].v, 0.0);

    const AutomationCurve end = stretchCurveForPartialCycle (curve, true, 0.5);
    ASSERT_EQ (end.size (), 3u);
    EXPECT_DOUBLE_EQ (end[0].t, 0.0);
    EXPECT_DOUBLE_EQ (end[0].v, 1.0);
    EXPECT_DOUBLE_EQ (end[1].t, 0.5);
    EXPECT_DOUBLE_EQ (end[2].hix, -0.1);

    // A curve of one point has no span to squeeze and gains no hold point.
    EXPECT_EQ (stretchCurveForPartialCycle ({ap (0.3, 1)}, true, 0.5).size (), 1u);
}

TEST (LayerShape, TimeFitPlaysOnceAndHolds)
{
    // The shape lasts one beat, so in a note of four beats it fills a quarter. It ends at -0.5,
    // not 0, so that holding the last value can be told apart from falling back to the start.
    ExpressionLayerSpec timed = zigzagSpec (1);
    timed.ft = 1;
    timed.lb = 1.0;
    timed.XS = {ap (0, 0), ap (0.5, 1), ap (1, -0.5)};
    const PitchCurve cycle = renderLayerShape (timed, 0);

    const PitchCurve once = renderLayerShapeWithRate (timed, 4.0);
    timed.ae = true;
    const PitchCurve arriving = renderLayerShapeWithRate (timed, 4.0);

    for (double x = 0.0; x <= 1.0; x += 0.01)
    {
        // Played once, the shape runs up to 0.25 and then holds -0.5. With ae set it waits at its
        // first value, 0, and runs from 0.75 to the note's end.
        const double expectOnce = x <= 0.25 ? evaluatePitchCurve (cycle, x * 4) : -0.5;
        const double expectArriving = x >= 0.75 ? evaluatePitchCurve (cycle, (x - 0.75) * 4) : 0.0;
        EXPECT_NEAR (evaluatePitchCurve (once, x), expectOnce, 1e-9) << x;
        EXPECT_NEAR (evaluatePitchCurve (arriving, x), expectArriving, 1e-9) << x;
    }

    // Longer than the note: only its first part plays.
    timed.ae = false;
    // Half a beat plays half of the one-beat shape, so the note ends on the point at 0.5, where
    // the value is 1.
    const PitchCurve cut = renderLayerShapeWithRate (timed, 0.5);
    EXPECT_NEAR (evaluatePitchCurve (cut, 1.0), 1.0, 1e-9);

    // Looping: one cycle per lb beats.
    timed.lp = true;
    EXPECT_EQ (countPeaks (renderLayerShapeWithRate (timed, 4.0)), 4);
}

TEST (ExpressionLayers, SpreadTwoIsOneValuePerNote)
{
    ExpressionLayerSpec spec = zigzagSpec (1);
    spec.sp = 2;
    const PitchCurve whole = renderLayerShape (spec, 0);

    // The note's start picks one value from the whole shape, 0.25 giving the peak of 1, and the
    // note holds it throughout. A start of 1.5 is read as 1.
    for (double u0 : {0.0, 0.25, 0.6, 1.5})
    {
        const PitchCurve xg = renderExpressionLayer (spec, u0, u0, 2.0, 0.0, 1.0);
        ASSERT_EQ (xg.size (), 2u);
        const double expected = evaluatePitchCurve (whole, std::clamp (u0, 0.0, 1.0));
        EXPECT_DOUBLE_EQ (xg[0].p, expected) << u0;
        EXPECT_DOUBLE_EQ (xg[1].p, expected) << u0;
    }
}

TEST (ExpressionLayers, PhraseSpreadTakesTheNotesPart)
{
    ExpressionLayerSpec spec = zigzagSpec (2);
    spec.sp = 1;
    const PitchCurve whole = renderLayerShape (spec, 0);
    // The note covers 0.5 to 0.75 of the phrase, so its middle reads the whole curve at 0.625, the
    // peak of the second cycle.
    const PitchCurve part = renderExpressionLayer (spec, 0.5, 0.75, 1.0, 0.0, 1.0);

    for (double x = 0.0; x <= 1.0; x += 0.05)
        EXPECT_NEAR (evaluatePitchCurve (part, x), evaluatePitchCurve (whole, 0.5 + 0.25 * x), 1e-6) << x;
}

TEST (ExpressionLayers, PartOfANoteRendersAsIfWhole)
{
    ExpressionLayerSpec spec = zigzagSpec (1);
    const PitchCurve whole = renderExpressionLayer (spec, 0.0, 1.0, 4.0, 0.0, 1.0);
    // The last two arguments choose the first half of the note. Its end must read the whole curve
    // at 0.5; fitting the full cycle into the half would read the value at 1 instead.
    const PitchCurve part = renderExpressionLayer (spec, 0.0, 0.5, 4.0, 0.0, 0.5);

    for (double x = 0.0; x <= 1.0; x += 0.05)
        EXPECT_NEAR (evaluatePitchCurve (part, x), evaluatePitchCurve (whole, 0.5 * x), 1e-6) << x;
}

TEST (ExpressionLayers, RegeneratorHookIsSetFromTheStart)
{
    // Must come before the test sets the hook itself, or it would no longer show that the hook was
    // there from the start.
    ASSERT_EQ (layerRegenerator (), &regenerateExpressionLayer);

    ExpressionLayer layer;
    layer.cb = 0;
    layer.sp = 0;
    layer.cy = 2;
    layer.XS = {ap (0, 0), ap (0.25, 1), ap (0.75, -1), ap (1, 0)};
    // The hook gets the layer and the note length; it fills XG and records the length, 3.5, that
    // the curve was made for.
    layerRegenerator () (layer, 3.5);
    EXPECT_FALSE (layer.XG.empty ());
    EXPECT_EQ (layer.generatedLength, 3.5);

    // Re-setting to the same function (as a processor constructor does) changes nothing.
    setLayerRegenerator (&regenerateExpressionLayer);
    EXPECT_EQ (layerRegenerator (), &regenerateExpressionLayer);
}
