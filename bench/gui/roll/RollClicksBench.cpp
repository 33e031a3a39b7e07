/*
 * Times single edits on a piano roll: two Pencil presses, a bulk delete and a MIDI conversion. The
 * mouse cases feed hand-made events to the roll, the menu cases call the menu handler with a
 * result number. Only the edit itself is timed; with the timer paused, the cases that change notes
 * undo the edit and sync the roll again, so the next iteration starts from the same notes.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** A roll of 1200 x 700 showing 10,000 notes around the view (pitches 48..72, a note every
    quarter beat over 2,500 beats, the first one under the pointer at beat 2). */
struct ClickBenchRoll
{
    // Declaration order matters: JUCE has to be up before the roll is built and until it is gone,
    // and the roll is constructed from the sequence.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};

    explicit ClickBenchRoll (int notes = 10000)
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 1200, 700);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        std::vector<NoteData> list;
        for (int i = 0; i < notes; ++i)
        {
            NoteData n;
            // 7 and 25 share no factor, so 25 notes in a row take 25 different pitches: 48, 55,
            // 62, 69, then 51.
            n.nn = 48 + (i * 7) % 25;
            n.start = 2.0 + 0.25 * i;
            n.len = 0.25;
            list.push_back (n);
        }
        sequence.setNotes (list);
        roll.syncFromModel ();
    }
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods)
    {
        const auto t = juce::Time::getCurrentTime ();
        // The position doubles as the mouse-down position and the drag flag is false, so this
        // describes a press or release that has not moved.
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, t, p, t,
                                 1, false);
    }
    juce::Point<float> at (double beat, double pitch) const
    {
        const auto& g = roll.getGeometry ();
        return {g.beatToX (beat), g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f};
    }
};

const juce::ModifierKeys clickButton (juce::ModifierKeys::leftButtonModifier);

// A Pencil press on a note among 10,000: it is grabbed for a move (goal: 2 ms).
void pencilPressOnNote (benchmark::State& state)
{
    ClickBenchRoll bench;
    // Note 0 has pitch 48 and lasts from beat 2 to 2.25, so beat 2.1 is inside it.
    const auto p = bench.at (2.1, 48.0);
    for (auto _ : state)
    {
        bench.roll.mouseDown (bench.event (p, clickButton));
        state.PauseTiming ();
        bench.roll.mouseUp (bench.event (p, {}));
        state.ResumeTiming ();
    }
}

// A Pencil press on the empty grid beside 10,000 notes: a note is drawn (goal: 2 ms).
void pencilPressOnEmptyGrid (benchmark::State& state)
{
    ClickBenchRoll bench;
    // The first note starts at beat 2, so beat 1 is empty on any row.
    const auto p = bench.at (1.0, 60.0);
    for (auto _ : state)
    {
        const auto version = bench.sequence.getVersion ();
        bench.roll.mouseDown (bench.event (p, clickButton));
        state.PauseTiming ();
        // The counter is overwritten on each pass, so the report shows the last iteration's value.
        state.counters["publications"] = (double) (bench.sequence.getVersion () - version);
        bench.roll.mouseUp (bench.event (p, {}));
        // Without the undo and sync, the next press would meet the note just drawn instead of an
        // empty grid.
        bench.sequence.undo ();
        bench.roll.syncFromModel ();
        state.ResumeTiming ();
    }
}

// The selection menu's Delete on 5,000 selected notes: one undo step, one publication.
void deleteFiveThousandSelected (benchmark::State& state)
{
    ClickBenchRoll bench;
    for (auto _ : state)
    {
        state.PauseTiming ();
        auto& view = bench.roll.rollView;
        // The selection is rebuilt from the synced notes, as the last iteration deleted the ones
        // it held.
        view.selectedNoteIds.clear ();
        for (int i = 0; i < 5000; ++i)
            view.selectedNoteIds.insert (view.notes[(size_t) i].id);
        const auto version = bench.sequence.getVersion ();
        state.ResumeTiming ();
        bench.roll.menus.handleNoteMenuResult (1, *view.selectedNoteIds.begin ());
        state.PauseTiming ();
        state.counters["publications"] = (double) (bench.sequence.getVersion () - version);
        bench.sequence.undo ();
        bench.roll.syncFromModel ();
        state.ResumeTiming ();
    }
}

// Convert to Standard MIDI of one bent note lasting 4,000 beats (80,000 samples).
void convertLongBentNote (benchmark::State& state)
{
    ClickBenchRoll bench (0);
    NoteData n;
    n.nn = 60;
    n.len = 4000.0;
    for (int i = 0; i <= 40; ++i)
        n.PP.push_back ({i / 40.0, (i % 5) - 2.0});
    // This id is selected again in each iteration, so the loop counts on undo bringing the note
    // back under the same id.
    const int id = bench.sequence.addNote (n);
    bench.roll.syncFromModel ();
    for (auto _ : state)
    {
        state.PauseTiming ();
        bench.roll.rollView.selectedNoteIds = {id};
        const auto version = bench.sequence.getVersion ();
        state.ResumeTiming ();
        bench.roll.menus.handleNoteMenuResult (27, id);
        state.PauseTiming ();
        state.counters["publications"] = (double) (bench.sequence.getVersion () - version);
        // Read before the undo, so it counts the notes the conversion left, not the one restored.
        state.counters["notes"] = (double) bench.sequence.getNoteCount ();
        bench.sequence.undo ();
        bench.roll.syncFromModel ();
        state.ResumeTiming ();
    }
}
} // namespace

BENCHMARK (pencilPressOnNote)->Unit (benchmark::kMillisecond);
BENCHMARK (pencilPressOnEmptyGrid)->Unit (benchmark::kMillisecond);
BENCHMARK (deleteFiveThousandSelected)->Unit (benchmark::kMillisecond);
BENCHMARK (convertLongBentNote)->Unit (benchmark::kMillisecond);
