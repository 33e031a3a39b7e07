#include "model/CurveMath.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace quirkstave;

namespace
{
// Strongly bent segments (control x 0.9 and 0.1): the Newton solve works hardest there.
constexpr double outReach = 0.9, inReach = -0.9;

AutomationCurve automationCurve (int n)
{
    AutomationCurve c;
    const double step = 1.0 / (n - 1);

    for (int i = 0; i < n; ++i)
    {
        AutomationPoint pt;
        pt.t = i * step;
        pt.v = (i % 2) ? 0.8 : 0.2;
        pt.hix = inReach * step;
        pt.hiy = 0.1;
        pt.hox = outReach * step;
        pt.hoy = -0.1;
        c.push_back (pt);
    }

    return c;
}

PitchCurve pitchCurve (int n)
{
    PitchCurve c;

    for (const auto& a : automationCurve (n))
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
std::vector<double> queryTimes()
{
    std::vector<double> times;
    for (int i = 0; i < 1024; ++i)
        times.push_back (((i * 617) % 1024 + 0.37) / 1024.0);
    return times;
}

template <typename Curve, typename Evaluate>
void runEvaluation (benchmark::State& state, const Curve& curve, Evaluate evaluate)
{
    const auto times = queryTimes();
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
    const auto curve = pitchCurve ((int) state.range (0));
    runEvaluation (state, curve, [] (const PitchCurve& c, double t) { return evaluatePitchCurve (c, t); });
}

void BM_EvaluateUnitCurve (benchmark::State& state)
{
    const auto curve = automationCurve ((int) state.range (0));
    runEvaluation (state, curve, [] (const AutomationCurve& c, double t) { return evaluateUnitCurve (c, t); });
}

void BM_EvaluateCurve (benchmark::State& state)
{
    const auto curve = automationCurve ((int) state.range (0));
    runEvaluation (state, curve, [] (const AutomationCurve& c, double t) { return evaluateCurve (c, t); });
}
} // namespace

BENCHMARK (BM_EvaluatePitchCurve)->Arg (2)->Arg (50)->Arg (500)->Arg (24000);
BENCHMARK (BM_EvaluateUnitCurve)->Arg (2)->Arg (50)->Arg (500)->Arg (24000);
BENCHMARK (BM_EvaluateCurve)->Arg (2)->Arg (50)->Arg (500)->Arg (24000);
