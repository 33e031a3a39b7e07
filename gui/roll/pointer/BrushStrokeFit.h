#pragma once

#include "model/CurvePoints.h"

#include <utility>
#include <vector>

namespace quirkstave
{

/** What a Brush stroke becomes: its sweeps in time, and for each sweep a note pitch, a length and a
    curve of few points whose bezier handles are fitted to the drawn points. Pure functions of
    their arguments; any thread. */
namespace brushfit
{

/** A drawn point: (beat, fractional MIDI pitch). */
using StrokePoint = std::pair<double, double>;
/** Points that move one way in time. */
using StrokeRun = std::vector<StrokePoint>;

/** Cuts a stroke where it turns back in time by more than tau beats; the turning point ends one run
    and starts the next. Sweeps narrower than 2.5 tau at the ends (tau in between) are dropped
    unless every one would be, when the first stays. */
std::vector<StrokeRun> splitStrokeAtReversals (const std::vector<StrokePoint>& points, double tau);

/** One span's fit: the left point's out-handle, the right point's in-handle (note lengths and
    semitones), the largest vertical deviation left and where (-1: none). */
struct BezierSpanFit
{
    double outDt = 0.0, outDy = 0.0, inDt = 0.0, inDy = 0.0;
    double error = 0.0;
    int worstIndex = -1;
};

/** The largest |curve(t) - y| over the points strictly between a and b of the two-point curve from
    q[a] (out-handle) to q[b] (in-handle), and the first index reaching it (0 and -1 when there are
    no such points). */
std::pair<double, int> spanCurveError (const std::vector<std::pair<double, double>>& q, int a, int b, double outDt,
                                       double outDy, double inDt, double inDy);

/** Least-squares handles for the span a..b of normalised points (t, y), kept only when they fit
    better than a straight segment; a segment within eps / 2 keeps no handles. */
BezierSpanFit fitBezierSpan (const std::vector<std::pair<double, double>>& q, int a, int b, double eps);

/** A sweep as a note: its pitch, its length and its curve (times 0..1, semitones from the pitch). */
struct FittedRun
{
    int pitch = 60;
    double length = 0.25;
    std::vector<PitchPoint> points;
};

/** Fits one sweep starting at start (beats, the caller's snap applied) and at least minimumLength
    long; simplify is the reduction tolerance (0.05..1), 0.4 of it the refit threshold. */
FittedRun fitStrokeRun (const StrokeRun& run, double start, double minimumLength, double simplify);

} // namespace brushfit
} // namespace quirkstave
