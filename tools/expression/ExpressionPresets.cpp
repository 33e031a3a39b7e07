/*
 * Supplies fixed curves, lane labels and colours, and turns a set of layer settings into the layer
 * that a note carries. The preset functions are plain index lookups with a default branch, so an
 * unknown index still yields a usable curve. The default settings draw on those presets, and a
 * layer is built by copying the settings and rendering their curve for one note. Nothing here
 * keeps state between calls.
 */
#include "tools/expression/ExpressionPresets.h"

#include "model/AutomationPointMaker.h"
#include "tools/generators/CurveShapes.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Handles are offsets from the point, not positions: an incoming handle has a negative or zero x,
// an outgoing one a positive or zero x. Left at zero, they make a corner.
AutomationPoint point (double t, double v, double hix = 0.0, double hiy = 0.0, double hox = 0.0, double hoy = 0.0,
                       bool broken = false)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    p.hix = hix;
    p.hiy = hiy;
    p.hox = hox;
    p.hoy = hoy;
    p.broken = broken;
    return p;
}
} // namespace

AutomationCurve shapePresetPoints (int index)
{
    switch (index)
    {
        case 0:
            return {point (0, 1), point (1, 1)};
        case 1:
            return {point (0, 1), point (1, -1)};
        case 3:
            // The peak at 0.05 is marked broken because both its handles point downwards, so they
            // can't lie on one line through the point. The outgoing one aims at time 0.25, value
            // -0.6, which gives the steep first part of the decay.
            return {point (0, -1), point (0.05, 1, -0.025, -1.1, 0.2, -1.6, true), point (1, -1, -0.3, 0)};
        case 4:
            return {point (0, -1, 0, 0, 0.2, 0), point (0.5, 1, -0.2, 0, 0.2, 0), point (1, -1, -0.2, 0)};
        case 5:
            return sineShapePoints ();
        case 6:
            return triangleWavePoints ();
        case 7:
            return sawShapePoints ();
        case 8:
            return squareShapePoints ();
        // Index 2 has no case of its own and lands here, so the S-rise is both a preset and the
        // fallback.
        default:
            return {point (0, -1, 0, 0, 0.4, 0), point (1, 1, -0.4, 0)};
    }
}

AutomationCurve depthPresetPoints (int index)
{
    switch (index)
    {
        case 1:
            return {point (0, 0, 0, 0, 0.45, 0.08), point (1, 1, -0.22, -0.6)};
        case 2:
            return {point (0, 1, 0, 0, 0.12, -0.8), point (1, 0, -0.45, 0)};
        case 3:
            return {point (0, 0), point (0.5, 1), point (1, 0)};
        case 4:
            return bumpShapePoints ();
        default:
            return {point (0, 1), point (1, 1)};
    }
}

AutomationCurve layerShapePreset (int kind)
{
    // Kind 2, for example, reads index 3, the pluck. The range test comes before the array access,
    // so a negative or large kind never indexes the table.
    constexpr int presets[] = {0, 2, 3, 4};
    return shapePresetPoints (kind >= 0 && kind < 4 ? presets[kind] : 2);
}

const char* expressionLaneName (int lane) noexcept
{
    switch (lane)
    {
        case 0:
            return "Pressure";
        case 1:
            return "Slide";
        case 2:
            return "Pan";
        default:
            return "Velocity";
    }
}

std::uint32_t expressionLaneColour (int lane) noexcept
{
    switch (lane)
    {
        case 0:
            return 0xFFF97316u;
        case 1:
            return 0xFF8B5CF6u;
        case 2:
            return 0xFF22D3EEu;
        default:
            return 0xFFEAB308u;
    }
}

ExpressionLayerSpec defaultExpressionToolSpec (int lane)
{
    ExpressionLayerSpec spec;
    spec.ln = lane;
    spec.sp = 1;
    spec.cb = 2;
    spec.XS = shapePresetPoints (2);
    spec.XD = depthPresetPoints (0);
    spec.XV = depthPresetPoints (0);
    return spec;
}

ExpressionLayer makeExpressionLayer (int groupId, const ExpressionLayerSpec& spec, double u0, double u1,
                                     double noteLengthBeats, double p0, double p1)
{
    ExpressionLayer layer;
    layer.g = groupId;
    layer.ln = spec.ln;
    layer.cb = spec.cb;
    layer.sp = spec.sp;
    layer.ds = spec.ds;
    layer.ss = spec.ss;
    layer.dp = spec.dp;
    layer.cy = spec.cy;
    layer.XS = spec.XS;
    layer.XD = spec.XD;
    layer.XV = spec.XV;
    layer.ft = spec.ft;
    layer.lb = spec.lb;
    layer.lp = spec.lp;
    layer.ae = spec.ae;
    layer.lk = spec.lk;
    layer.an = spec.an;
    layer.dr = spec.dr;
    layer.vo = spec.vo ? 1 : 0;
    layer.pc = spec.pc ? 1 : 0;
    layer.u0 = u0;
    layer.u1 = u1;
    layer.p0 = p0;
    layer.p1 = p1;
    // Rendered from the settings with the same windows stored above. The curve holds for this note
    // length only, which is why the length is kept beside it.
    layer.XG = renderExpressionLayer (spec, u0, u1, noteLengthBeats, p0, p1);
    layer.generatedLength = noteLengthBeats;
    return layer;
}

bool isNeutralLayerSpec (const ExpressionLayerSpec& spec)
{
    if (spec.cb == 2)
        return false;
    // Heights and vertical handles are compared with a tiny tolerance for rounding. Horizontal
    // handles are ignored, since they can't lift a curve whose points and handles all lie at zero.
    for (const auto& p : renderLayerShape (spec, 0))
        if (std::abs (p.p) > 1e-9 || std::abs (p.hiy) > 1e-9 || std::abs (p.hoy) > 1e-9)
            return false;
    return true;
}

} // namespace quirkstave
