// Editing cost of a large pattern: 1,000 notes of 50 pitch points with one rendered LFO each.
// Memory figures come from the allocator (bytes in use), so they include every shared piece.

#include "model/LfoRendering.h"
#include "model/NoteSequence.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <memory>

using namespace quirkstave;

namespace
{
constexpr int noteCount = 1000;
constexpr int pointsPerNote = 50;

NoteData makeNote (int index)
{
    PitchCurve pitch;

    for (int i = 0; i < pointsPerNote; ++i)
    {
        PitchPoint p;
        p.t = (double) i / (pointsPerNote - 1);
        p.p = std::sin (i * 0.3);
        p.hix = -0.005;
        p.hox = 0.005;
        pitch.push_back (p);
    }

    PitchLfo lfo;
    lfo.t0 = 0.2;
    lfo.t1 = 0.8;
    lfo.cy = 6;
    lfo.dp = 0.5;
    lfo.SP = {{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.0}, {0.75, -1.0}, {1.0, 0.0}};
    lfo.GP = renderPitchLfo (lfo);
    return test::noteOf (48 + index % 36, index * 0.5, 2.0).withPitch (std::move (pitch)).withLfo (lfo);
}

std::unique_ptr<NoteSequence> makeSequence ()
{
    auto seq = std::make_unique<NoteSequence> ();
    std::vector<NoteData> notes;

    for (int i = 0; i < noteCount; ++i)
        notes.push_back (makeNote (i));

    seq->setNotes (notes);
    return seq;
}

std::size_t bytesInUse ()
{
    malloc_trim (0);
    return mallinfo2 ().uordblks;
}

// One user action on one note: an undo push, a change, a publication.
void editOneNote (NoteSequence& seq, int step)
{
    seq.pushUndoSnapshot ();
    NoteSequence::ScopedEdit edit (seq);
    auto& note = edit.editNote ((step * 37) % noteCount);
    note.PP[10].p += 0.01;
    note.vel = 1 + step % 127;
    edit.publish ();
}
} // namespace

static void BM_SingleNoteEdit (benchmark::State& state)
{
    auto seq = makeSequence ();
    int step = 0;

    for (auto _ : state)
        editOneNote (*seq, step++);
}
BENCHMARK (BM_SingleNoteEdit)->Unit (benchmark::kMicrosecond);

static void BM_PublishOnly (benchmark::State& state)
{
    auto seq = makeSequence ();

    for (auto _ : state)
    {
        NoteSequence::ScopedEdit edit (*seq);
        edit.publish ();
    }
}
BENCHMARK (BM_PublishOnly)->Unit (benchmark::kMicrosecond);

static void BM_UndoRedoPair (benchmark::State& state)
{
    auto seq = makeSequence ();

    for (int i = 0; i < 100; ++i)
        editOneNote (*seq, i);

    for (auto _ : state)
    {
        seq->undo ();
        seq->redo ();
    }
}
BENCHMARK (BM_UndoRedoPair)->Unit (benchmark::kMicrosecond);

// For comparison: one deep copy of the whole model's notes, what each undo step and each
// publication would cost without shared pieces.
static void BM_WholeModelCopy (benchmark::State& state)
{
    auto seq = makeSequence ();

    for (auto _ : state)
        benchmark::DoNotOptimize (seq->getNotesCopy ());
}
BENCHMARK (BM_WholeModelCopy)->Unit (benchmark::kMicrosecond);

static void BM_AcquireRelease (benchmark::State& state)
{
    auto seq = makeSequence ();

    for (auto _ : state)
    {
        auto guard = seq->acquirePublishedNotes ();
        benchmark::DoNotOptimize (guard.notes ().pieces ().size ());
    }
}
BENCHMARK (BM_AcquireRelease);

// The memory a hundred single-note edits add on top of the model (the undo history full), and
// for comparison what one whole-model copy of the notes costs.
static void BM_MemoryOfHundredEdits (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming ();
        auto seq = makeSequence ();
        const auto before = bytesInUse ();
        state.ResumeTiming ();

        for (int i = 0; i < 100; ++i)
            editOneNote (*seq, i);

        state.PauseTiming ();
        const auto after = bytesInUse ();
        auto copy = seq->getNotesCopy ();
        const auto withCopy = bytesInUse ();
        state.counters["edits_MB"] = (double) (after - before) / 1.0e6;
        state.counters["model_copy_MB"] = (double) (withCopy - after) / 1.0e6;
        copy.clear ();
        seq.reset ();
        state.ResumeTiming ();
    }
}
BENCHMARK (BM_MemoryOfHundredEdits)->Unit (benchmark::kMillisecond)->Iterations (3);

// What the history costs once it is full: a hundred more edits replace a hundred old steps.
static void BM_MemoryFullHistorySteadyState (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming ();
        auto seq = makeSequence ();
        const auto before = bytesInUse ();

        for (int i = 0; i < 300; ++i)
            editOneNote (*seq, i);

        state.counters["after_300_edits_MB"] = (double) (bytesInUse () - before) / 1.0e6;
        seq.reset ();
        state.ResumeTiming ();
    }
}
BENCHMARK (BM_MemoryFullHistorySteadyState)->Iterations (1);
