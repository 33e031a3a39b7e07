/*
 * Checks the steps that turn a freehand pitch stroke into notes with curves. A stroke is a list of
 * (beat, pitch) pairs, and splitStrokeAtReversals cuts it into sweeps that, apart from small
 * jitter, run one way in time. fitBezierSpan fits a single cubic between two indices of a point
 * list, and spanCurveError measures how far a given cubic strays from those points. fitStrokeRun
 * makes one sweep into a note whose curve points are relative to its length and pitch. The tests
 * share no state and work from tables or worked numbers.
 */
#include "gui/roll/pointer/BrushStrokeFit.h"
#include "model/CurveMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::brushfit;

namespace
{
// A stroke along beats at one pitch.
std::vector<StrokePoint> along (std::initializer_list<double> beats, double pitch = 60.0)
{
    std::vector<StrokePoint> out;
    for (const double b : beats)
        out.emplace_back (b, pitch);
    return out;
}

// Drops the pitches so that a run compares with a plain list of beats. Drawing order is kept, so a
// backwards sweep reads 1.0, 0.5, 0.0.
std::vector<double> beatsOf (const StrokeRun& run)
{
    std::vector<double> out;
    for (const auto& p : run)
        out.push_back (p.first);
    return out;
}
} // namespace

TEST (BrushStrokeSweeps, AStrokeIsCutWhereItTurnsBackInTime)
{
    struct Case
    {
        const char* what;
        std::vector<StrokePoint> stroke;
        // A step back of less than tau makes no cut: 0.5 to 0.45 is 0.05, under 0.1. The same
        // value sets the least width of an end sweep, 2.5 * 0.2 = 0.5 beats in the rows that drop
        // widths of 0.3 and 0.4.
        double tau;
        std::vector<std::vector<double>> runs;
    };
    const Case cases[] = {
        {"nothing drawn", {}, 0.1, {}},
        {"a single point", along ({1.0}), 0.1, {{1.0}}},
        {"forwards only", along ({0.0, 0.5, 1.0, 1.5}), 0.1, {{0.0, 0.5, 1.0, 1.5}}},
        {"a jitter back within tau stays one sweep", along ({0.0, 0.5, 0.45, 1.0}), 0.1, {{0.0, 0.5, 0.45, 1.0}}},
        {"there and back: the turning point belongs to both",
         along ({0.0, 0.5, 1.0, 0.5, 0.0}),
         0.1,
         {{0.0, 0.5, 1.0}, {1.0, 0.5, 0.0}}},
        {"three sweeps", along ({0.0, 1.0, 0.0, 1.0}), 0.1, {{0.0, 1.0}, {1.0, 0.0}, {0.0, 1.0}}},
        {"a first sweep narrower than 2.5 tau is dropped", along ({0.0, 0.3, -2.0}), 0.2, {{0.3, -2.0}}},
        {"an end sweep narrower than 2.5 tau is dropped", along ({0.0, 2.0, 1.6}), 0.2, {{0.0, 2.0}}},
        {"when every sweep would go the first stays", along ({0.0, 0.3, 0.0}), 0.2, {{0.0, 0.3}}},
        {"backwards first", along ({2.0, 1.0, 0.0, 1.0, 2.0}), 0.1, {{2.0, 1.0, 0.0}, {0.0, 1.0, 2.0}}},
    };
    for (const auto& c : cases)
    {
        const auto runs = splitStrokeAtReversals (c.stroke, c.tau);
        // Fatal on a mismatch, since the loop below indexes c.runs by the size of runs.
        ASSERT_EQ (runs.size (), c.runs.size ()) << c.what;
        for (std::size_t i = 0; i < runs.size (); ++i)
            EXPECT_EQ (beatsOf (runs[i]), c.runs[i]) << c.what << ", run " << i;
    }
}

TEST (BrushStrokeFitting, TheHandlesAreTheLeastSquaresControlPointsAsNumpyFindsThem)
{
    // numpy.linalg.lstsq over the two inner Bernstein columns gave C1 = (0.366667, 1.995734),
    // C2 = (0.633333, 0.089614); the handles below are those, clamped to the span and the points'
    // pitch range (the out-handle's pitch meets the range's top, 1.3).
    const std::vector<std::pair<double, double>> q{{0.1, 0.0}, {0.2, 0.3}, {0.3, 0.9}, {0.4, 1.2}, {0.5, 1.0},
                                                   {0.6, 0.7}, {0.7, 0.8}, {0.8, 1.1}, {0.9, 1.3}};
    // Four zero offsets make the cubic a straight segment from point 0 to point 8, which is the
    // error to beat.
    const auto straight = spanCurveError (q, 0, 8, 0, 0, 0, 0);
    const auto fit = fitBezierSpan (q, 0, 8, 0.1);
    // Handles are offsets from their own end point: 0.366667 - 0.1 for the out time, 0.633333 -
    // 0.9 for the in time, 0.089614 - 1.3 for the in pitch.
    EXPECT_NEAR (fit.outDt, 0.266666666667, 1e-9);
    EXPECT_NEAR (fit.outDy, 1.3, 1e-9);
    EXPECT_NEAR (fit.inDt, -0.266666666667, 1e-9);
    EXPECT_NEAR (fit.inDy, -1.210385588646, 1e-9);
    EXPECT_LT (fit.error, straight.first) << "kept only because it fits better than a straight segment";
    // The reported error and index must belong to the clamped handles that are returned, so
    // measuring those again gives the same pair.
    const auto again = spanCurveError (q, 0, 8, fit.outDt, fit.outDy, fit.inDt, fit.inDy);
    EXPECT_DOUBLE_EQ (fit.error, again.first);
    EXPECT_EQ (fit.worstIndex, again.second);

    // A quadratic is a cubic exactly: (0, 0, 1/3, 1) in pitch, thirds in time.
    std::vector<std::pair<double, double>> parabola;
    for (int i = 0; i <= 10; ++i)
        parabola.emplace_back (i / 10.0, (i / 10.0) * (i / 10.0));
    const auto exact = fitBezierSpan (parabola, 0, 10, 0.1);
    EXPECT_NEAR (exact.outDt, 1.0 / 3.0, 1e-9);
    EXPECT_NEAR (exact.outDy, 0.0, 1e-9);
    EXPECT_NEAR (exact.inDt, -1.0 / 3.0, 1e-9);
    // The in-handle counts back from the end point at pitch 1, so 1/3 - 1 = -2/3.
    EXPECT_NEAR (exact.inDy, -2.0 / 3.0, 1e-9);
    EXPECT_LT (exact.error, 0.01);
}

TEST (BrushStrokeFitting, SpansThatNeedNoCurveKeepNoHandles)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> q;
        double eps;
        double error;
        // Index of the point furthest from the segment, or -1 where nothing is measured.
        int worst;
    };
    const Case cases[] = {
        {"two points", {{0.0, 0.0}, {1.0, 2.0}}, 0.1, 0.0, -1},
        {"no width in time", {{0.5, 0.0}, {0.5, 1.0}, {0.5, 2.0}}, 0.1, 0.0, -1},
        {"straight within eps / 2", {{0.0, 0.0}, {0.5, 0.52}, {1.0, 1.0}}, 0.1, 0.02, 1},
    };
    for (const auto& c : cases)
    {
        const auto fit = fitBezierSpan (c.q, 0, (int) c.q.size () - 1, c.eps);
        // Compared exactly: an unused handle is a true zero, not a small fitted value.
        EXPECT_EQ (fit.outDt, 0.0) << c.what;
        EXPECT_EQ (fit.outDy, 0.0) << c.what;
        EXPECT_EQ (fit.inDt, 0.0) << c.what;
        EXPECT_EQ (fit.inDy, 0.0) << c.what;
        // In the last row the middle point lies 0.52 - 0.5 = 0.02 off the line, under eps / 2 =
        // 0.05. The segment stays straight, yet its error is still reported.
        EXPECT_NEAR (fit.error, c.error, 1e-9) << c.what;
        EXPECT_EQ (fit.worstIndex, c.worst) << c.what;
    }
}

TEST (BrushStrokeFitting, ASweepBecomesANoteWithFewPointsThatFollowIt)
{
    // A straight stroke at one pitch keeps its two ends, flat and without handles.
    std::vector<StrokePoint> flat;
    for (int i = 0; i <= 40; ++i)
        flat.emplace_back (1.0 + i * 0.05, 64.2);
    const auto line = fitStrokeRun (flat, 1.0, 0.25, 0.3);
    EXPECT_EQ (line.pitch, 64);
    // The beats run from 1.0 to 1.0 + 40 * 0.05 = 3.0, and the curve's t covers that length as 0
    // to 1.
    EXPECT_NEAR (line.length, 2.0, 1e-9);
    ASSERT_EQ (line.points.size (), 2u);
    EXPECT_EQ (line.points.front ().t, 0.0);
    EXPECT_EQ (line.points.back ().t, 1.0);
    for (const auto& p : line.points)
    {
        // Curve pitches are relative to the note: 64.2 rounds to 64 and leaves 0.2.
        EXPECT_NEAR (p.p, 0.2, 1e-9);
        EXPECT_EQ (p.hox, 0.0);
        EXPECT_EQ (p.hix, 0.0);
    }

    // A wobble: the curve stays near the drawn points, and a larger tolerance keeps fewer.
    std::vector<StrokePoint> wobble;
    for (int i = 0; i <= 200; ++i)
        wobble.emplace_back (i * 0.02, 60.0 + 1.5 * std::sin (i * 0.02 * 3.14159265 * 2.0));
    const auto fine = fitStrokeRun (wobble, 0.0, 0.25, 0.05);
    const auto coarse = fitStrokeRun (wobble, 0.0, 0.25, 1.0);
    EXPECT_EQ (fine.pitch, 60);
    EXPECT_LT (coarse.points.size (), fine.points.size ());
    EXPECT_LT (fine.points.size (), 40u) << "few points, not every sample";
    double worst = 0.0;
    // A drawn beat divided by the length is its curve time, and 60 comes off because the curve is
    // relative to the note's pitch.
    for (const auto& [beat, pitch] : wobble)
        worst = std::max (worst, std::abs (evaluatePitchCurve (fine.points, beat / fine.length) - (pitch - 60.0)));
    EXPECT_LT (worst, 0.1) << "within the refit threshold's reach";

    // A vertical stroke is a 0.25 beat note at its start; halves of the mean round away from zero.
    const auto vertical = fitStrokeRun ({{3.0, 60.0}, {3.0, 61.0}}, 3.0, 0.25, 0.3);
    // The mean is (60 + 61) / 2 = 60.5, which becomes 61.
    EXPECT_EQ (vertical.pitch, 61);
    EXPECT_NEAR (vertical.length, 0.25, 1e-12);
    // Points before a snapped start are pinned to its time 0.
    const auto snapped = fitStrokeRun (along ({1.9, 2.5, 3.0}, 70.0), 2.0, 0.25, 0.3);
    // 3.0 - 1.9 = 1.1, taken from the drawn beats and not from the start at 2.0.
    EXPECT_NEAR (snapped.length, 1.1, 1e-9) << "snapping does not change the length";
    EXPECT_EQ (snapped.points.front ().t, 0.0);
}
