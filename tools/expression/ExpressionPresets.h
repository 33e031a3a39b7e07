#pragma once

#include "model/LayerRendering.h"

#include <cstdint>

namespace quirkstave
{

// What the Expression tool, the roll's Expression panel and the script interface share: built-in
// curves, lane names and colours, and building a layer from the tool's settings. Any thread.

/** The SHAPE presets 0..8: flat top, falling ramp, S-rise, pluck, swell, sine, triangle, saw,
    square; any other index gives the S-rise. */
AutomationCurve shapePresetPoints (int index);

/** The DEPTH and SPEED presets 0..4: full, grow, fade, peak, bump; any other index gives full. */
AutomationCurve depthPresetPoints (int index);

/** Presets 0, 2, 3 and 4 for kinds 0..3; any other kind gives the S-rise. */
AutomationCurve layerShapePreset (int kind);

/** "Pressure", "Slide", "Pan", any other lane "Velocity". */
const char* expressionLaneName (int lane) noexcept;

/** ARGB; any lane beyond 2 gives the velocity colour. */
std::uint32_t expressionLaneColour (int lane) noexcept;

constexpr std::uint32_t expressionDepthColour = 0xFFFBBF24u;

/** The settings the tool opens with: the S-rise, flat depth and speed. */
ExpressionLayerSpec defaultExpressionToolSpec (int lane);

/** A layer for one note of a group: the settings copied, the windows set, its curve rendered
    for the note's length. */
ExpressionLayer makeExpressionLayer (int groupId, const ExpressionLayerSpec& spec, double u0, double u1,
                                     double noteLengthBeats, double p0, double p1);

/** True when the settings would change no lane: not Replace, and the rendered shape is zero
    everywhere with level handles. */
bool isNeutralLayerSpec (const ExpressionLayerSpec& spec);

} // namespace quirkstave
