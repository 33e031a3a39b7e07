#pragma once

#include "model/NoteData.h"

namespace quirkstave
{

// Turning expression layers and expression LFOs into plain lane points. Any thread, on values
// (allocates); the callers take the undo step and write the note back.

/** mode 1 base + v, mode 2 v, else base x (1 + v); clamped to 0..1. */
double combineExpressionValue (int mode, double base, double layerValue) noexcept;

/** 1 for pressure (lane 0), 0.5 for slide and pan. */
double defaultLaneValue (int lane) noexcept;

/** The lane at t, clamped to 0..1 (0.5 for no points). */
double laneValueAt (const std::vector<AutomationPoint>& lane, double t) noexcept;

/** A layer's generated curve at t, clamped to 0..1; 0 for an empty curve. */
double layerValueAt (const PitchCurve& layer, double t) noexcept;

/** True when a point lies within 1e-6 of t. */
bool hasPointAtTime (const std::vector<AutomationPoint>& points, double t) noexcept;

/** A unit value as a velocity: x 127, halves to even, limited to 1..127. The one rounding of a
    velocity made from a layer. */
int unitToLayerVelocity (double unit) noexcept;

/** The lane's new points with the layer's curve combined in by mode, clipped at the rails; an
    empty lane stands for its default value. The inputs stay unchanged. */
std::vector<AutomationPoint> renderLayerIntoLane (const std::vector<AutomationPoint>& lanePoints, int lane, int mode,
                                                  const PitchCurve& layer);

} // namespace quirkstave
