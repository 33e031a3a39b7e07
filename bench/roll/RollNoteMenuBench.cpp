#include "roll/PianoRollEditor.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// A long right press on a note: the menu's context (the note underneath, the hidden duplicates)
// and the menu itself, over a pattern of bent notes where every tenth note has a twin.
void buildNoteMenu (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PitchCurve rising;
    for (int p = 0; p < 8; ++p)
        rising.push_back ({p / 7.0, 0.1 * p, 0, 0, 0, 0, false, false});
    std::vector<NoteData> notes;
    for (int i = 0; i < (int) state.range (0); ++i)
    {
        notes.push_back (test::noteOf (36 + i % 60, (double) (i / 4) * 0.5, 1.0).withPitch (rising));
        if (i % 10 == 0)
            notes.push_back (test::noteOf (36 + i % 60, (double) (i / 4) * 0.5, 1.0).withPitch (rising));
    }
    sequence.setNotes (notes);
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1920, 1080);
    roll.syncFromModel ();
    const auto& shown = roll.getNotes ();
    const auto& clicked = shown[shown.size () / 2];
    for (const auto& n : shown)
        if (std::abs (n.start - clicked.start) < 2.0)
            roll.rollView.selectedNoteIds.insert (n.id);
    const auto& g = roll.rollView.geometry;
    const float x = g.beatToX (clicked.start + 0.5), y = g.pitchToY (clicked.nn);
    int items = 0;
    for (auto _ : state)
    {
        const auto context = roll.noteMenu.makeContext (clicked.id, x, y);
        const auto menu = roll.noteMenu.buildMenu (context);
        items = menu.getNumItems ();
        benchmark::DoNotOptimize (items);
    }
    state.counters["items"] = items;
    state.counters["selected"] = (double) roll.rollView.selectedNoteIds.size ();
}
} // namespace

BENCHMARK (buildNoteMenu)->Arg (10000)->Unit (benchmark::kMillisecond);
