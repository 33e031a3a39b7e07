/*
 * Times the retuning of a large batch of notes to a fixed tuning grid in a piano roll. The grid is
 * chosen and synced once; each pass then reloads the flat notes, syncs the roll with them and
 * times the retune alone.
 */
#include "appearance/Theme.h"
#include "roll/PianoRollEditor.h"
#include "tests/support/TempHome.h"
#include "tools/tuning/TuningPreset.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** RETUNE on 10,000 flat notes (pitches 48..72, one every quarter beat) with a 12-key tuning at
    A = 432, so every note takes two points (goal: 100 ms for the batch). */
void BM_RetuneTenThousandNotes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1200, 700);
    std::vector<NoteData> list;
    for (int i = 0; i < 10000; ++i)
    {
        NoteData n;
        // As 7 and 25 share no factor, the steps visit all 25 pitches before repeating: 48, 55,
        // 62, 69, 51 and so on.
        n.nn = 48 + (i * 7) % 25;
        n.start = 2.0 + 0.25 * i;
        n.len = 0.25;
        list.push_back (n);
    }
    const auto presets = builtInTuningPresets ();
    int fixed = 0;
    for (int i = 0; i < (int) presets.size (); ++i)
        if (! presets[(size_t) i].rootDependent && presets[(size_t) i].category != "EDO")
        {
            fixed = i;
            break;
        }
    auto snap = roll.getTuneSnap ();
    snap.index = fixed;
    snap.hz = 432.0;
    snap.on = true;
    roll.setTuneSnap (snap);
    roll.syncTuning ();
    for (auto _ : state)
    {
        state.PauseTiming ();
        // Retuning changes the notes, so each pass needs the flat list back.
        sequence.setNotes (list);
        roll.syncFromModel ();
        state.ResumeTiming ();
        roll.tuningSnap.retuneToGrid ();
    }
    state.counters["notes"] = (double) sequence.getNoteCount ();
}
} // namespace

BENCHMARK (BM_RetuneTenThousandNotes)->Unit (benchmark::kMillisecond)->Iterations (3);
