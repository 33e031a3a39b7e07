/*
 * Times the roll's update of the Expression panel's add chip. Argument 0 leaves the selection
 * alone between updates; argument 1 changes it before each one, with the timer paused. The roll,
 * its notes and the open panel are made ready before the loop, and the panel is closed before they
 * go down.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** A 1200 x 700 roll of 10,000 notes with the Expression panel open on 1,000 of them and 20
    others selected: the tick's add-chip step, steady (its key unchanged) and after the selection
    moved on (the chip rebuilt). */
struct ChipBenchRoll
{
    // The order matters: JUCE must start before the roll and end after it, and the roll refers to
    // the sequence.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};

    ChipBenchRoll ()
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 1200, 700);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        std::vector<NoteData> list;
        for (int i = 0; i < 10000; ++i)
        {
            NoteData n;
            n.nn = 48 + (i * 7) % 25;
            n.start = 0.25 * i;
            n.len = 0.25;
            list.push_back (n);
        }
        sequence.setNotes (list);
        roll.syncFromModel ();
        const auto& notes = roll.getNotes ();
        // Takes notes 40 to 1039, which leaves the first 40 free for selectOutside.
        for (int i = 40; i < 1040; ++i)
            roll.rollView.selectedNoteIds.insert (notes[(size_t) i].id);
        roll.expression.showExpressionPanel ();
    }
    void selectOutside (int first)
    {
        const auto& notes = roll.getNotes ();
        roll.rollView.selectedNoteIds.clear ();
        for (int i = 0; i < 20; ++i)
            roll.rollView.selectedNoteIds.insert (notes[(size_t) (first + i)].id);
    }
};

void BM_ExpressionAddChipTick (benchmark::State& state)
{
    ChipBenchRoll bench;
    const bool rebuild = state.range (0) != 0;
    bench.selectOutside (0);
    // An untimed first update, so that argument 0 measures only the steady case.
    bench.roll.expression.updateExpressionAddChip ();
    int round = 0;
    for (auto _ : state)
    {
        if (rebuild)
        {
            state.PauseTiming ();
            // Alternates between notes 20 to 39 and 0 to 19. The first round picks 20, unlike the
            // 0 chosen above, so even that update meets a changed selection.
            bench.selectOutside ((++round % 2) * 20);
            state.ResumeTiming ();
        }
        bench.roll.expression.updateExpressionAddChip ();
    }
    bench.roll.expression.cancelExpressionPanel ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); // the panel's posted delete
}
BENCHMARK (BM_ExpressionAddChipTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
