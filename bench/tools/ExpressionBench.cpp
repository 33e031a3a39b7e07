#include "model/LfoRendering.h"
#include "tools/expression/ExpressionGroups.h"
#include "tools/expression/ExpressionPresets.h"
#include "tools/expression/LfoOtherPreviews.h"
#include "tools/expression/PitchLfoSession.h"
#include "tools/expression/TakeFinisher.h"
#include "tools/generators/CurveShapes.h"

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

/** One change of the Expression panel's shape: 1,000 of 10,000 notes shaped across the phrase
    with pressure curves of their own; the preview puts the notes back and lays the new shape.
    Reports the publications per change. */
void BM_ExpressionReshape (benchmark::State& state)
{
    NoteSequence seq;
    std::vector<NoteData> list;
    for (int i = 0; i < 10000; ++i)
    {
        NoteData n;
        n.nn = 48 + i % 36;
        n.start = i * 0.25;
        n.len = 0.5;
        for (int k = 0; k <= 8; ++k)
            n.PressP.push_back ({k / 8.0, 0.5 + 0.3 * std::sin (k + i)});
        list.push_back (n);
    }
    seq.setNotes (list);
    const auto all = seq.getNotesCopy ();
    ExpressionSessionNotes session;
    for (int i = 4000; i < 5000; ++i)
    {
        session.noteIds.insert (all[(size_t) i].id);
        session.unshaped.push_back (all[(size_t) i]);
    }
    session.newGroupId = newExpressionGroupId (seq, all);
    auto spec = defaultExpressionToolSpec (0);
    spec.cy = 4.0;
    std::uint64_t publications = 0, changes = 0;
    for (auto _ : state)
    {
        spec.dp = 0.5 + 0.4 * (double) (changes % 2);
        const auto before = seq.getVersion ();
        benchmark::DoNotOptimize (writeExpressionPreview (seq, session, spec, session.noteIds, all));
        publications += seq.getVersion () - before;
        ++changes;
    }
    state.counters["publications_per_change"] = changes > 0 ? (double) publications / (double) changes : 0.0;
}
BENCHMARK (BM_ExpressionReshape)->Unit (benchmark::kMillisecond);

/** One change of a pitch LFO dialog's settings: the LFO of 1,000 cycles rendered over a run of a
    note of 200 points and written into it as the preview, among 10,000 notes with 32 others
    selected for the LFO, whose previews are built as the roll builds them for painting. Reports
    the publications per change. */
void BM_PitchLfoPreview (benchmark::State& state)
{
    NoteSequence seq;
    std::vector<NoteData> list;
    for (int i = 0; i < 10000; ++i)
    {
        NoteData n;
        n.nn = 48 + i % 36;
        n.start = i * 0.25;
        n.len = i == 0 ? 64.0 : 0.5;
        if (i == 0)
            for (int k = 0; k < 200; ++k)
                n.PP.push_back ({k / 199.0, 0.5 * std::sin (k * 0.3), 0, 0, 0, 0, false, false});
        list.push_back (n);
    }
    seq.setNotes (list);
    const auto all = seq.getNotesCopy ();
    std::vector<int> others;
    for (int i = 1; i <= 32; ++i)
        others.push_back (all[(size_t) i].id);
    PitchLfoSession session (seq);
    session.open (all[0].id, 20, 180, others);
    PitchLfo lfo;
    lfo.t0 = session.spanStartTime, lfo.t1 = session.spanEndTime;
    lfo.p0 = session.spanStartValue, lfo.p1 = session.spanEndValue;
    lfo.cy = 1000.0;
    lfo.SP = sineShapePoints ();
    LfoDialogValues values;
    values.cycles = lfo.cy;
    values.shape = lfo.SP;
    std::uint64_t publications = 0, changes = 0;
    for (auto _ : state)
    {
        lfo.dp = values.depth = 1.0 + 0.5 * (double) (changes % 2);
        const auto before = seq.getVersion ();
        session.preview (renderPitchLfo (lfo), true);
        benchmark::DoNotOptimize (previewLfoOnOtherNotes (session, all, values, 0.0));
        publications += seq.getVersion () - before;
        ++changes;
    }
    session.cancel ();
    state.counters["publications_per_change"] = changes > 0 ? (double) publications / (double) changes : 0.0;
}
BENCHMARK (BM_PitchLfoPreview)->Unit (benchmark::kMillisecond);
} // namespace
