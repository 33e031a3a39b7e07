#pragma once

#include "model/NoteData.h"

namespace quirkstave
{

/** A working, clamped copy of an ExpressionLayer's description. */
struct ExpressionLayerSpec
{
    int ln = 0;
    int sp = 1;
    int cb = 2;
    double dp = 1.0, cy = 1.0;
    AutomationCurve XS, XD, XV;
    int ds = 0, ss = 0;
    int ft = 0;
    double lb = 0.25;
    bool lp = false, ae = false, lk = false;
    int an = 0, dr = 0;
    bool vo = false, pc = false;
    bool fitToNotes = false; // the group is refitted over all its notes; never part of a layer

    static ExpressionLayerSpec fromLayer (const ExpressionLayer& layer);
};

/** Rendering caps a layer's cycle count here, which bounds the size of its curve. */
constexpr double maxLayerCycles = 512.0;

// All of these run on the message thread and allocate their results.

/** The layer's shape repeated cy times over note positions 0..1. */
PitchCurve renderLayerShape (const ExpressionLayerSpec& spec, int speedAnchor);

/** Maps a depth or speed envelope onto the part of a stretched rendering that survives the crop of
    a fractional cycle count. */
AutomationCurve stretchCurveForPartialCycle (const std::vector<AutomationPoint>& curve, bool atEnd, double ratio);

/** Time fit: cycles that last lb beats each over a note of the given length. */
PitchCurve renderLayerShapeWithRate (const ExpressionLayerSpec& spec, double beats);

/** One note's part [r0, r1] of a group's layer, honouring spread and scopes. */
PitchCurve renderLayerSegment (const ExpressionLayerSpec& spec, double r0, double r1, double beats);

/** The layer's XG for one note: group range (u0, u1), note length, covered part (p0, p1). */
PitchCurve renderExpressionLayer (const ExpressionLayerSpec& spec, double u0, double u1, double noteLengthBeats,
                                  double p0, double p1);

/** Rebuilds XG and generatedLength of a layer for a note length. The model reaches it through
    the layer-regenerator hook (ModelHooks.h). */
void regenerateExpressionLayer (ExpressionLayer& layer, double noteLengthBeats);

} // namespace quirkstave
