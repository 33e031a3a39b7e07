/*
 * Checks that expression layers and LFOs can be written into a note's own lanes and velocity.
 * renderLayerIntoLane joins one lane with one layer curve and returns the new points; the NoteData
 * bake methods put such results on the note and clear the layers or LFOs they used up. Results are
 * mostly read back by evaluating the curve rather than by comparing points, since baking may add
 * points. The combine modes are 0 for scaling, 1 for adding and 2 for replacing.
 */
#include "model/CurveMath.h"
#include "model/LayerBaking.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Sets only time and value; the other fields keep their PitchPoint defaults.
PitchCurve layerCurve (std::initializer_list<std::pair<double, double>> points)
{
    PitchCurve out;
    for (const auto& [t, v] : points)
    {
        PitchPoint p;
        p.t = t;
        p.p = v;
        out.push_back (p);
    }
    return out;
}

std::vector<AutomationPoint> flatLane (double v)
{
    return {AutomationPoint{0.0, v}, AutomationPoint{1.0, v}};
}
} // namespace

TEST (LayerBaking, CombineTable)
{
    struct Case
    {
        int mode;
        std::vector<AutomationPoint> lane;
        int laneIndex;
        PitchCurve layer;
        double t, expected;
    };
    // By row: 0.8 x (1 - 0.5) = 0.4; 0.8 + 0.5 = 1.3, held at 1; the layer alone, halfway from 0.2
    // to 0.6; 0.5 + 0.1 = 0.6; and an empty lane 0 standing for 1, so 1 x (1 - 0.25) = 0.75.
    const Case cases[] = {
        {0, flatLane (0.8), 0, layerCurve ({{0, -0.5}, {1, -0.5}}), 0.5, 0.4},
        {1, flatLane (0.8), 0, layerCurve ({{0, 0.5}, {1, 0.5}}), 0.5, 1.0},
        {2, flatLane (0.8), 0, layerCurve ({{0, 0.2}, {1, 0.6}}), 0.5, 0.4},
        {1, {}, 1, layerCurve ({{0, 0.1}, {1, 0.1}}), 0.3, 0.6}, // an empty slide lane stands for 0.5
        {0, {}, 0, layerCurve ({{0, -0.25}, {1, -0.25}}), 0.3, 0.75},
    };
    for (const auto& c : cases)
    {
        const auto out = renderLayerIntoLane (c.lane, c.laneIndex, c.mode, c.layer);
        EXPECT_NEAR (evaluateUnitCurve (out, c.t), c.expected, 1e-9) << c.mode << " " << c.t;
    }

    // A rising sum passes the top rail: a point of value 1 where it crosses.
    const auto clipped = renderLayerIntoLane (flatLane (0.8), 0, 1, layerCurve ({{0, 0}, {1, 0.5}}));
    // The sum 0.8 + 0.5t reaches 1 at t = 0.4. Without a point there, a line from 0.8 to the
    // clamped end would read too low in between, for example 0.84 instead of 0.9 at t = 0.2.
    bool crossing = false;
    for (const auto& p : clipped)
        crossing = crossing || (std::abs (p.t - 0.4) < 1e-3 && p.v == 1.0);
    EXPECT_TRUE (crossing);
    EXPECT_NEAR (evaluateUnitCurve (clipped, 0.2), 0.9, 1e-3);
    EXPECT_DOUBLE_EQ (evaluateUnitCurve (clipped, 0.8), 1.0);

    // Replace ignores the lane's own points.
    std::vector<AutomationPoint> busy{{0.0, 0.1}, {0.3, 0.9}, {0.6, 0.2}, {1.0, 0.7}};
    const auto replaced = renderLayerIntoLane (busy, 0, 2, layerCurve ({{0, 0.5}, {1, 0.5}}));
    EXPECT_EQ (replaced.size (), 2u);

    // A cut over a lane that is not flat still cuts (the layer is read unclamped).
    const auto cut = renderLayerIntoLane (busy, 0, 0, layerCurve ({{0, -0.5}, {1, -0.5}}));
    // Samples between the lane's points too, so a result that is right only at the points fails.
    for (int i = 0; i <= 20; ++i)
        EXPECT_NEAR (evaluateUnitCurve (cut, i / 20.0), evaluateUnitCurve (busy, i / 20.0) * 0.5, 0.005) << i;

    const auto single = renderLayerIntoLane (busy, 0, 1, layerCurve ({{0.5, 0.3}}));
    EXPECT_EQ (single.size (), busy.size ()) << "a one-point layer leaves the lane";
}

TEST (LayerBaking, VelocityAtStartRoundsHalvesToEven)
{
    ExpressionLayer layer;
    layer.ln = 3;
    layer.cb = 2;
    // 0.5 x 127 = 63.5 goes to 64 (even); 2.5 / 127 x 127 = 2.5 goes to 2.
    layer.XG = layerCurve ({{0, 0.5}, {1, 0.5}});
    EXPECT_EQ (layer.velocityAtStart (), 64);
    layer.XG = layerCurve ({{0, 2.5 / 127.0}, {1, 0}});
    EXPECT_EQ (layer.velocityAtStart (), 2);
    layer.XG.clear ();
    layer.cb = 1;
    layer.ov = 0;
    EXPECT_EQ (layer.velocityAtStart (), 100) << "no own velocity means 100";
    // Layer velocity stops at 1, not 0, because MIDI reads a note-on with velocity 0 as a
    // note-off.
    EXPECT_EQ (unitToLayerVelocity (-1.0), 1);
}

TEST (LayerBaking, LaneLfosAndLayers)
{
    NoteData note;
    note.PressP = flatLane (0.6);
    ExpressionLfo lfo;
    lfo.type = 0;
    lfo.t0 = 0.0;
    lfo.t1 = 0.5;
    // These three points replace the lane from 0 to 0.5. The lane then resumes at 0.6 just after,
    // at 0.50001, and keeps its end point at 1: 3 + 1 + 1 = 5 points.
    lfo.EAP = {AutomationPoint{0.0, 0.2}, AutomationPoint{0.25, 0.9}, AutomationPoint{0.5, 0.2}};
    note.ExprLFO = {lfo};
    note.bakeLaneExpressionLfos (0);
    EXPECT_TRUE (note.ExprLFO.empty ());
    EXPECT_TRUE (note.prEd);
    ASSERT_EQ (note.PressP.size (), 5u) << "no point before an LFO at 0; one just after its end";
    EXPECT_DOUBLE_EQ (note.PressP[0].t, 0.0);
    EXPECT_NEAR (note.PressP[3].t, 0.50001, 1e-12);
    EXPECT_DOUBLE_EQ (note.PressP[3].v, 0.6);

    NoteData layered;
    layered.vel = 90;
    ExpressionLayer velocity, slide, lone;
    velocity.ln = 3;
    velocity.XG = layerCurve ({{0, 0.2}, {1, 0.9}});
    slide.ln = 1;
    slide.cb = 1;
    slide.XG = layerCurve ({{0, 0.2}, {1, 0.2}});
    lone.ln = 2;
    lone.XG = layerCurve ({{0.5, 0.3}});
    // One layer of each kind: velocity without chop, an adding slide layer over an empty lane (0.5
    // + 0.2 = 0.7), and a layer too short to bake.
    layered.ExprLayer = {velocity, slide, lone};
    EXPECT_TRUE (layered.bakeExpressionLayers (-1));
    EXPECT_TRUE (layered.ExprLayer.empty ()) << "every layer goes, baked or not";
    EXPECT_EQ (layered.vel, 90) << "a velocity layer without chop leaves the stored velocity";
    EXPECT_TRUE (layered.slEd);
    EXPECT_NEAR (evaluateUnitCurve (layered.SlideP, 0.5), 0.7, 1e-9);
    EXPECT_TRUE (layered.PanP.empty ()) << "a one-point layer leaves its lane";

    // With chop the slices take the layer's velocities, the loudest becomes the note's velocity.
    NoteData chopped;
    chopped.hasChop = true;
    chopped.Chop.CSlice = {0.0, 0.5, 1.0};
    velocity.cb = 2;
    chopped.bakeVelocityLayer (velocity);
    // Slices start at 0 and 0.5, where the layer reads 0.2 and 0.55, giving velocities 25 and 70.
    // The note takes 70; the layer's 0.9 at time 1 does not count, as no slice starts there.
    EXPECT_EQ (chopped.vel, unitToLayerVelocity (evaluatePitchCurve (velocity.XG, 0.5)));
    ASSERT_GE (chopped.Chop.CVP.size (), 2u);
    // Slice values are stored relative to the note's velocity, so the first is 25 / 70 and
    // multiplying by 70 gives 25 back.
    EXPECT_NEAR (chopped.Chop.CVP.front ().v * chopped.vel, unitToLayerVelocity (0.2), 1e-9);
}
