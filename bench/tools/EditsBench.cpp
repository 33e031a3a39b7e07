/*
 * Times three note edits on a NoteSequence: strumming, joining, and baking chops into notes. The
 * first two share one pattern and wrap their work in a batch. Strum reuses its pattern and puts
 * the notes back at each step, while join and bake change their notes for good and so get new ones
 * in every iteration, built with the timer paused.
 */
#include "tools/edits/CurveThinning.h"
#include "tools/edits/JoinNotes.h"
#include "tools/edits/Strum.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** A pattern of 10,000 notes in chords of four, with the first 1,000 selected. */
struct Pattern
{
    NoteSequence sequence;
    std::vector<NoteData> saved;
    std::set<int> selected;

    Pattern ()
    {
        std::vector<NoteData> notes;

        for (int i = 0; i < 10000; ++i)
        {
            NoteData n;
            // Four notes in a row share a start and lie 4 keys apart, and the chord moves up a key
            // each time, over 12 keys. Note 5 is the second of chord 1: key 48 + 4 + 1 = 53 at
            // beat 0.5.
            n.nn = 48 + (i % 4) * 4 + (i / 4) % 12;
            n.start = (i / 4) * 0.5;
            n.len = 0.45;
            n.PP = {{0.0, 0.0}, {0.5, 0.3}, {1.0, 0.0}};
            notes.push_back (n);
        }

        sequence.setNotes (notes);

        // Read back from the sequence, because the edits find notes by the ids they have there,
        // and the notes built above were given none.
        for (const auto& n : sequence.getNotesCopy ())
            if (selected.size () < 1000)
            {
                selected.insert (n.id);
                saved.push_back (n);
            }
    }

    void restore ()
    {
        NoteSequence::ScopedEdit edit (sequence);

        for (const auto& copy : saved)
            if (auto* note = edit.findNoteForEdit (copy.id))
                *note = copy;

        edit.publish ();
    }
};

/** One Strum preview step: the saved notes written back and strummed again, one publication. */
void BM_StrumPreviewStep (benchmark::State& state)
{
    Pattern pattern;

    for (auto _ : state)
    {
        pattern.sequence.beginBatch ();
        // Must come before the strum: each step then starts from the saved notes instead of
        // strumming notes already strummed.
        pattern.restore ();
        applyStrum (pattern.sequence, pattern.saved, pattern.selected, 0.1, 0, true, {}, 0);
        pattern.sequence.endBatch ();
    }
}
BENCHMARK (BM_StrumPreviewStep)->Unit (benchmark::kMillisecond);

/** One Join preview step over the 1,000 selected notes, smart voices on. */
void BM_JoinPreviewStep (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming ();
        Pattern pattern;
        JoinSettings settings;
        state.ResumeTiming ();
        pattern.sequence.beginBatch ();
        joinSelectedNotes (pattern.sequence, pattern.selected, settings, 1);
        pattern.sequence.endBatch ();
    }
}
BENCHMARK (BM_JoinPreviewStep)->Unit (benchmark::kMillisecond)->Iterations (5);

/** Baking 128 notes of 64 slices each, with their curves thinned as the roll does. */
void BM_ChopBakeAndThin (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming ();
        NoteSequence sequence;
        std::vector<int> ids;

        for (int i = 0; i < 128; ++i)
        {
            NoteData n;
            n.start = i * 4.0;
            n.len = 4.0;

            for (int k = 0; k <= 32; ++k)
                n.PP.push_back ({k / 32.0, std::sin (k * 0.9) * 2.0});

            n.PressP = {{0.0, 0.2}, {0.5, 0.9}, {1.0, 0.4}};
            n.hasChop = true;

            // 65 values, since both ends count: 0, 1/64 and so on to 1. On a note of 4 beats they
            // lie 1/16 beat apart.
            for (int k = 0; k <= 64; ++k)
                n.Chop.CSlice.push_back (k / 64.0);

            ids.push_back (sequence.addNote (n));
        }

        state.ResumeTiming ();
        std::size_t pieces = 0;

        for (const int id : ids)
            for (const int piece : sequence.bakeChopIntoNotes (id))
            {
                NoteData baked;
                sequence.getNote (piece, baked);
                // Works on the copy in baked; the thinned points are not written back, so the
                // sequence keeps the full curves.
                benchmark::DoNotOptimize (thinPitchPoints (baked.PP, 0.02));
                ++pieces;
            }

        benchmark::DoNotOptimize (pieces);
    }
}
BENCHMARK (BM_ChopBakeAndThin)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
