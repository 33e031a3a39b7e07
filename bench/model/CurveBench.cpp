#include "model/CurveCursor.h"
#include "model/CurveMath.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace quirkstave;

namespace
{
// Points 0.01 apart (a long CC lane in beats, say), so that no segment is short enough to be read
// as a step and every evaluation solves the bezier. reach is the handles' x as a fraction of the
// segment: 0.9 (control x 0.9 and 0.1) is where the Newton solve works hardest, 1/3 where its
// first guess is already right.
constexpr double step = 0.01;

AutomationCurve automationCurve (int n, double reach)
{
    AutomationCurve c;

    for (int i = 0; i < n; ++i)
    {
        AutomationPoint pt;
        pt.t = i * step;
        pt.v = (i % 2) ? 0.8 : 0.2;
        pt.hix = -reach * step;
        pt.hiy = 0.1;
        pt.hox = reach * step;
        pt.hoy = -0.1;
        c.push_back (pt);
    }

    return c;
}

PitchCurve pitchCurve (int n, double reach)
{
    PitchCurve c;

    for (const auto& a : automationCurve (n, reach))
    {
        PitchPoint pt;
        pt.t = a.t;
        pt.p = a.v * 4.0;
        pt.hix = a.hix;
        pt.hiy = a.hiy;
        pt.hox = a.hox;
        pt.hoy = a.hoy;
        c.push_back (pt);
    }

    return c;
}

// Query times spread over the curve so that no branch or cache line is always the same.
std::vector<double> queryTimes (double span)
{
    std::vector<double> times;
    for (int i = 0; i < 1024; ++i)
        times.push_back (span * ((i * 617) % 1024 + 0.37) / 1024.0);
    return times;
}

double reachOf (const benchmark::State& state)
{
    return state.range (1) != 0 ? 0.9 : 1.0 / 3.0;
}

template <typename Curve, typename Evaluate>
void runEvaluation (benchmark::State& state, const Curve& curve, Evaluate evaluate)
{
    const auto times = queryTimes (curve.back().t);
    std::size_t i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (evaluate (curve, times[i]));
        i = (i + 1) & 1023;
    }

    state.SetItemsProcessed (state.iterations());
}

void BM_EvaluatePitchCurve (benchmark::State& state)
{
    const auto curve = pitchCurve ((int) state.range (0), reachOf (state));
    runEvaluation (state, curve, [] (const PitchCurve& c, double t) { return evaluatePitchCurve (c, t); });
}

void BM_EvaluateUnitCurve (benchmark::State& state)
{
    const auto curve = automationCurve ((int) state.range (0), reachOf (state));
    runEvaluation (state, curve, [] (const AutomationCurve& c, double t) { return evaluateUnitCurve (c, t); });
}

void BM_EvaluateCurve (benchmark::State& state)
{
    const auto curve = automationCurve ((int) state.range (0), reachOf (state));
    runEvaluation (state, curve, [] (const AutomationCurve& c, double t) { return evaluateCurve (c, t); });
}
// A line drawn along a curve: 2,000 rising times over it, read one by one from scratch or by a
// cursor (the same values). Handles: straight segments (0) or hard ones (1).
PitchCurve risingCurve (const benchmark::State& state)
{
    auto curve = pitchCurve ((int) state.range (0), 0.9);
    if (state.range (1) == 0)
        for (auto& pt : curve)
            pt.hix = pt.hiy = pt.hox = pt.hoy = 0.0;
    return curve;
}

void BM_PitchCurveRisingFromScratch (benchmark::State& state)
{
    const auto curve = risingCurve (state);
    const double span = curve.back().t;
    for (auto _ : state)
        for (int i = 0; i < 2000; ++i)
            benchmark::DoNotOptimize (evaluatePitchCurve (curve, span * i / 2000.0));
    state.SetItemsProcessed (state.iterations() * 2000);
}

void BM_PitchCurveRisingByCursor (benchmark::State& state)
{
    const auto curve = risingCurve (state);
    const double span = curve.back().t;
    for (auto _ : state)
    {
        PitchCurveCursor cursor (curve);
        for (int i = 0; i < 2000; ++i)
            benchmark::DoNotOptimize (cursor.valueAt (span * i / 2000.0));
    }
    state.SetItemsProcessed (state.iterations() * 2000);
}
} // namespace

BENCHMARK (BM_PitchCurveRisingFromScratch)->ArgsProduct ({ { 50, 500, 24000 }, { 0, 1 } });
BENCHMARK (BM_PitchCurveRisingByCursor)->ArgsProduct ({ { 50, 500, 24000 }, { 0, 1 } });

// Arguments: point count, hard handles (1) or easy ones (0).
BENCHMARK (BM_EvaluatePitchCurve)->ArgsProduct ({ { 2, 50, 500, 24000 }, { 1, 0 } });
BENCHMARK (BM_EvaluateUnitCurve)->ArgsProduct ({ { 2, 50, 500, 24000 }, { 1, 0 } });
BENCHMARK (BM_EvaluateCurve)->ArgsProduct ({ { 2, 50, 500, 24000 }, { 1, 0 } });
