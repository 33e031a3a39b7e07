#include "tools/expression/TakeFinisher.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** A 20,000-point sung take (scoop, hold, 5.5 Hz vibrato, small jitter) finished as a recording
    drain finishes it: capture, Musical reduction, Polish, write-back. */
void BM_FinishRecordedNote (benchmark::State& state)
{
    const int count = (int) state.range (0);
    NoteData take;
    take.len = 16.0;
    for (int i = 0; i < count; ++i)
    {
        const double t = i / (count - 1.0), seconds = t * 8.0;
        PitchPoint p;
        p.t = t;
        p.p = (t < 0.05 ? -1.0 + t * 14.0 : -0.3)
              + (seconds > 1.0 ? 0.4 * std::sin (2 * M_PI * 5.5 * (seconds - 1.0)) : 0) + 0.005 * std::sin (i * 1.7);
        take.PP.push_back (p);
        AutomationPoint a;
        a.t = t;
        a.v = 0.6 + 0.2 * std::sin (seconds);
        take.PressP.push_back (a);
    }
    NoteSequence seq;
    TakeFinishSettings settings;
    for (auto _ : state)
    {
        state.PauseTiming ();
        seq.clear ();
        const int id = seq.addNote (take);
        state.ResumeTiming ();
        benchmark::DoNotOptimize (finishRecordedNote (seq, id, false, true, settings));
    }
}
BENCHMARK (BM_FinishRecordedNote)->Arg (4000)->Arg (20000)->Unit (benchmark::kMillisecond);
} // namespace
