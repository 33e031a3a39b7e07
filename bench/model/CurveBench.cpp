#include "bench/model/BentNotes.h"
#include "model/CurveCursor.h"
#include "model/CurveMath.h"
#include "model/NoteData.h"

#include <benchmark/benchmark.h>

#include <cmath>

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
    const auto times = queryTimes (curve.back ().t);
    std::size_t i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (evaluate (curve, times[i]));
        i = (i + 1) & 1023;
    }

    state.SetItemsProcessed (state.iterations ());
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
    const double span = curve.back ().t;
    for (auto _ : state)
        for (int i = 0; i < 2000; ++i)
            benchmark::DoNotOptimize (evaluatePitchCurve (curve, span * i / 2000.0));
    state.SetItemsProcessed (state.iterations () * 2000);
}

void BM_PitchCurveRisingByCursor (benchmark::State& state)
{
    const auto curve = risingCurve (state);
    const double span = curve.back ().t;
    for (auto _ : state)
    {
        PitchCurveCursor cursor (curve);
        for (int i = 0; i < 2000; ++i)
            benchmark::DoNotOptimize (cursor.valueAt (span * i / 2000.0));
    }
    state.SetItemsProcessed (state.iterations () * 2000);
}

// Notes as the roll draws them densely: a 50-point bend and a 121-point vibrato over the last
// 70 %, read at 130 rising beats along each (the roll's samples) or at every point's own time.
std::vector<NoteData> bentNotes (size_t count)
{
    std::vector<NoteData> notes (count);
    for (size_t i = 0; i < count; ++i)
    {
        notes[i].start = (double) (i % 120) * 0.25;
        notes[i].len = 1.0 + (double) (i % 3) * 0.5;
        bench::addBend (notes[i], i);
    }
    return notes;
}

void BM_NoteOffsetsAtSamples (benchmark::State& state)
{
    const auto notes = bentNotes ((size_t) state.range (0));
    std::vector<double> beats (130);
    for (auto _ : state)
        for (const auto& note : notes)
        {
            for (size_t j = 0; j < beats.size (); ++j)
                beats[j] = note.start + (double) j / 129.0 * note.len;
            NotePitchCursor cursor (note);
            cursor.offsetsAtBeats (beats.data (), beats.data (), beats.size ());
            benchmark::DoNotOptimize (beats.data ());
        }
    state.SetItemsProcessed (state.iterations () * state.range (0) * 130);
}

// The same through each note's curve tables, as the roll reads a drawn note's curves.
void BM_NoteOffsetsAtSamplesByTables (benchmark::State& state)
{
    const auto notes = bentNotes ((size_t) state.range (0));
    std::vector<NotePitchTables> tables (notes.size ());
    for (size_t i = 0; i < notes.size (); ++i)
        tables[i].build (notes[i]);
    std::vector<double> beats (130);
    for (auto _ : state)
        for (size_t i = 0; i < notes.size (); ++i)
        {
            const auto& note = notes[i];
            for (size_t j = 0; j < beats.size (); ++j)
                beats[j] = note.start + (double) j / 129.0 * note.len;
            NotePitchCursor cursor (note, &tables[i]);
            cursor.offsetsAtBeats (beats.data (), beats.data (), beats.size ());
            benchmark::DoNotOptimize (beats.data ());
        }
    state.SetItemsProcessed (state.iterations () * state.range (0) * 130);
}

// Every point's own time, each curve's read in one go near its points through the note's
// tables, as the roll adds a drawn note's points to its samples.
void BM_NoteOffsetsNearEveryPointByTables (benchmark::State& state)
{
    const auto notes = bentNotes ((size_t) state.range (0));
    std::vector<NotePitchTables> tables (notes.size ());
    for (size_t i = 0; i < notes.size (); ++i)
        tables[i].build (notes[i]);
    std::vector<double> beats;
    std::vector<size_t> points;
    for (auto _ : state)
        for (size_t i = 0; i < notes.size (); ++i)
        {
            const auto& note = notes[i];
            NotePitchCursor cursor (note, &tables[i]);
            for (int curve = -1; curve < (int) note.LFO.size (); ++curve)
            {
                const auto& curvePoints = curve < 0 ? note.PP : note.LFO[(size_t) curve].GP;
                beats.clear ();
                points.clear ();
                for (size_t k = 0; k < curvePoints.size (); ++k)
                    beats.push_back (note.start + curvePoints[k].t * note.len), points.push_back (k);
                cursor.offsetsAtBeatsNear (beats.data (), curve, points.data (), beats.data (), beats.size ());
                benchmark::DoNotOptimize (beats.data ());
            }
        }
    state.SetItemsProcessed (state.iterations () * state.range (0) * 171);
}

void BM_NoteOffsetsAtPoints (benchmark::State& state)
{
    const auto notes = bentNotes ((size_t) state.range (0));
    for (auto _ : state)
        for (const auto& note : notes)
        {
            NotePitchCursor cursor (note);
            double sum = 0.0;
            for (const auto& pt : note.PP)
                sum += cursor.offsetAtBeat (note.start + pt.t * note.len);
            for (const auto& pt : note.LFO[0].GP)
                sum += cursor.offsetAtBeat (note.start + pt.t * note.len);
            benchmark::DoNotOptimize (sum);
        }
    state.SetItemsProcessed (state.iterations () * state.range (0) * 171);
}

// Every second point, as the roll reads them: one by one, all at once, or each next to its place.
void BM_NoteOffsetsAtEverySecondPoint (benchmark::State& state)
{
    const auto notes = bentNotes ((size_t) state.range (0));
    const int how = (int) state.range (1);
    std::vector<double> beats;
    for (auto _ : state)
        for (const auto& note : notes)
        {
            NotePitchCursor cursor (note);
            double sum = 0.0;
            beats.clear ();
            for (size_t k = 0; k < note.PP.size (); k += 2)
                if (how == 2)
                    sum += cursor.offsetAtBeatNear (note.start + note.PP[k].t * note.len, -1, k);
                else
                    beats.push_back (note.start + note.PP[k].t * note.len);
            for (size_t k = 1; k < note.LFO[0].GP.size (); k += 2)
                if (how == 2)
                    sum += cursor.offsetAtBeatNear (note.start + note.LFO[0].GP[k].t * note.len, 0, k);
                else
                    beats.push_back (note.start + note.LFO[0].GP[k].t * note.len);
            if (how == 0)
                for (double& b : beats)
                    b = cursor.offsetAtBeat (b);
            if (how == 1)
                cursor.offsetsAtBeats (beats.data (), beats.data (), beats.size ());
            for (double b : beats)
                sum += b;
            benchmark::DoNotOptimize (sum);
        }
    state.SetItemsProcessed (state.iterations () * state.range (0) * 85);
}
} // namespace

BENCHMARK (BM_NoteOffsetsAtEverySecondPoint)->ArgsProduct ({{20, 2000}, {0, 1, 2}});

// Arguments: notes (20 stay in the cache, 2,000 do not).
BENCHMARK (BM_NoteOffsetsAtSamples)->Arg (20)->Arg (2000);
BENCHMARK (BM_NoteOffsetsAtSamplesByTables)->Arg (20)->Arg (2000);
BENCHMARK (BM_NoteOffsetsNearEveryPointByTables)->Arg (20)->Arg (2000);
BENCHMARK (BM_NoteOffsetsAtPoints)->Arg (20)->Arg (2000);

BENCHMARK (BM_PitchCurveRisingFromScratch)->ArgsProduct ({{50, 500, 24000}, {0, 1}});
BENCHMARK (BM_PitchCurveRisingByCursor)->ArgsProduct ({{50, 500, 24000}, {0, 1}});

// Arguments: point count, hard handles (1) or easy ones (0).
BENCHMARK (BM_EvaluatePitchCurve)->ArgsProduct ({{2, 50, 500, 24000}, {1, 0}});
BENCHMARK (BM_EvaluateUnitCurve)->ArgsProduct ({{2, 50, 500, 24000}, {1, 0}});
BENCHMARK (BM_EvaluateCurve)->ArgsProduct ({{2, 50, 500, 24000}, {1, 0}});
