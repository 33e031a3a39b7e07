#pragma once

#include "model/CurvePoints.h"

#include <vector>

namespace quirkstave
{

struct PitchLfo;

//==============================================================================
// Evaluators: any thread (the audio thread included); no allocation, lock or throw.
// A segment is a cubic bezier whose inner control points are the left point's out-handle and the
// right point's in-handle; handle x offsets are clamped to the segment.

/** (1-u)^3 y0 + 3(1-u)^2 u y1 + 3(1-u) u^2 y2 + u^3 y3 */
double cubicBezier (double u, double y0, double y1, double y2, double y3) noexcept;

/** General value curve: 0 when empty; 0 where no segment contains t (an unordered list). */
double evaluateCurve (const std::vector<AutomationPoint>& points, double t) noexcept;

/** Pitch and rendered curves: starts from 0 at time 0; trailing org points are skipped. */
double evaluatePitchCurve (const std::vector<PitchPoint>& points, double t) noexcept;

/** 0..1 lane curve: 0.5 when empty, result clamped to 0..1. */
double evaluateUnitCurve (const std::vector<AutomationPoint>& points, double t) noexcept;

/** Straight lines between the points, handles ignored; the last value where no segment fits. */
double evaluateCurveLinear (const std::vector<AutomationPoint>& points, double t) noexcept;

//==============================================================================
// Tests: any thread, no allocation.

/** Same length and every t, v and handle equal within |x - y| <= max(|x|, |y|, 1) * 1e-9. */
bool curvesEqual (const std::vector<AutomationPoint>& a, const std::vector<AutomationPoint>& b) noexcept;

/** Whether the pitch curve between note positions a and b is a line that two points can replace. */
bool isCurveStraightBetween (const std::vector<PitchPoint>& points, const std::vector<PitchLfo>& lfos, double a,
                             double b, double tolerance) noexcept;

//==============================================================================
// Shape-keeping edits. Any thread. The value-returning forms allocate; the Into forms write into
// an existing list and need no storage beyond what destination and scratch already hold once the
// scratch has room for the source plus two points.

/** Inserts a point at t without changing the curve's shape. Returns the index of the point at t
    (an existing one within 1e-6), or -1 when t lies outside the list. Adds at most one point. */
int splitPitchCurveAt (std::vector<PitchPoint>& points, double t);
int splitAutomationCurveAt (std::vector<AutomationPoint>& points, double t);

/** The part [a, b] renormalised to 0..1; the list unchanged when it has fewer than 2 points or
    b - a < 1e-9. */
PitchCurve cropPitchCurve (PitchCurve points, double a, double b);
AutomationCurve cropAutomationCurve (AutomationCurve points, double a, double b);

void cropPitchCurveInto (const std::vector<PitchPoint>& source, double a, double b,
                         std::vector<PitchPoint>& destination, std::vector<PitchPoint>& scratch);
void cropAutomationCurveInto (const std::vector<AutomationPoint>& source, double a, double b,
                              std::vector<AutomationPoint>& destination, std::vector<AutomationPoint>& scratch);

/** Like crop, with a and b clamped to 0..1, and a two-point line (value at a, value at b) when the
    crop does not cover the whole of 0..1. */
PitchCurve slicePitchCurve (const std::vector<PitchPoint>& points, double a, double b);
AutomationCurve sliceAutomationCurve (const std::vector<AutomationPoint>& points, double a, double b);

/** A periodic shape (points from t = 0 to t = 1) started at phase x instead of 0, the same
    shape otherwise; unchanged when it is not such a shape or x is within 1e-4 of a cycle's end. */
AutomationCurve rotatePeriodicCurve (const std::vector<AutomationPoint>& curve, double x);

/** Over 0..1, straight segments only; empty when the list is empty or x1 - x0 < 1e-4. */
AutomationCurve sliceCurveLinear (const std::vector<AutomationPoint>& points, double x0, double x1);
void sliceCurveLinearInto (const std::vector<AutomationPoint>& points, double x0, double x1,
                           std::vector<AutomationPoint>& destination);

} // namespace quirkstave
