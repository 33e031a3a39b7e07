/*
 * Pins down the neutral test, layer construction and preset lookups of the expression tool. A spec
 * is built by hand or taken from defaultExpressionToolSpec, then checked directly or passed
 * through makeExpressionLayer, and the preset tables are read by index.
 */
#include "tools/expression/ExpressionPresets.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (ExpressionPresets, NeutralSpecsAndLayers)
{
    ExpressionLayerSpec flat;
    // With cb at 1 the all-zero curve counts as neutral, while the same curve with cb at 2 does
    // not. The default spec with cb at 0 is not neutral either, so the answer depends on the mode
    // and the curve together.
    flat.cb = 1;
    flat.XS = {AutomationPoint{0.0, 0.0}, AutomationPoint{1.0, 0.0}};
    EXPECT_TRUE (isNeutralLayerSpec (flat));
    flat.cb = 2;
    EXPECT_FALSE (isNeutralLayerSpec (flat)) << "Replace always changes the lane";
    auto shaped = defaultExpressionToolSpec (0);
    shaped.cb = 0;
    EXPECT_FALSE (isNeutralLayerSpec (shaped));

    auto spec = defaultExpressionToolSpec (1);
    spec.cy = 2.0;
    spec.dp = 0.5;
    spec.an = 1;
    const auto layer = makeExpressionLayer (0, spec, 0.0, 1.0, 2.0, 0.0, 1.0);
    // cb and sp are not set above, so their expected values show what the layer gets without the
    // caller's help.
    EXPECT_EQ (layer.g, 0);
    EXPECT_EQ (layer.ln, 1);
    EXPECT_EQ (layer.cb, 2);
    EXPECT_EQ (layer.sp, 1);
    EXPECT_EQ (layer.an, 1);
    EXPECT_DOUBLE_EQ (layer.cy, 2.0);
    EXPECT_DOUBLE_EQ (layer.dp, 0.5);
    EXPECT_EQ (layer.XS.size (), spec.XS.size ());
    EXPECT_FALSE (layer.XG.empty ());
    EXPECT_DOUBLE_EQ (layer.generatedLength, 2.0);
}

TEST (ExpressionPresets, PresetsNamesAndColours)
{
    const auto ramp = shapePresetPoints (1);
    EXPECT_DOUBLE_EQ (ramp.front ().v, 1.0);
    EXPECT_DOUBLE_EQ (ramp.back ().v, -1.0);
    EXPECT_EQ (defaultExpressionToolSpec (0).XS.size (), shapePresetPoints (2).size ());
    EXPECT_DOUBLE_EQ (shapePresetPoints (2).front ().hox, 0.4);
    EXPECT_TRUE (shapePresetPoints (3)[1].broken);
    // front () and back () are read on these curves, and a curve needs two points to span
    // anything, so each index from 0 to 8 must give at least two.
    for (int i = 0; i <= 8; ++i)
        EXPECT_GE (shapePresetPoints (i).size (), 2u) << i;
    for (int i = 0; i <= 4; ++i)
        EXPECT_GE (depthPresetPoints (i).size (), 2u) << i;
    EXPECT_DOUBLE_EQ (layerShapePreset (1).front ().hox, 0.4) << "kind 1 is the S-rise";
    EXPECT_DOUBLE_EQ (layerShapePreset (0).back ().v, 1.0) << "kind 0 is the flat top";
    EXPECT_EQ (expressionLaneColour (7), 0xFFEAB308u);
    EXPECT_EQ (expressionLaneColour (0), 0xFFF97316u);
    EXPECT_STREQ (expressionLaneName (2), "Pan");
    EXPECT_STREQ (expressionLaneName (9), "Velocity");
}
