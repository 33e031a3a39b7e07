#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** A roll of 1200 x 700 with 10,000 notes (pitches 48..72, a note every quarter beat), all
    selected: every key below acts on all of them (goal: 4 ms per key). */
struct KeyBenchRoll
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};

    KeyBenchRoll ()
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 1200, 700);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        std::vector<NoteData> list;
        for (int i = 0; i < 10000; ++i)
        {
            NoteData n;
            n.nn = 48 + (i * 7) % 25;
            n.start = 2.0 + 0.25 * i;
            n.len = 0.25;
            list.push_back (n);
        }
        sequence.setNotes (list);
        roll.syncFromModel ();
        press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    }
    void press (const juce::KeyPress& key) { roll.keyPressed (key); }
    void undo ()
    {
        press (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
        roll.syncFromModel ();
    }
};

void report (benchmark::State& state, const KeyBenchRoll& bench)
{
    state.counters["notes"] = (double) bench.sequence.getNoteCount ();
}

// Right arrow: the selection moves one grid step later.
void nudgeKey (benchmark::State& state)
{
    KeyBenchRoll bench;
    const juce::KeyPress right (juce::KeyPress::rightKey);
    const juce::KeyPress left (juce::KeyPress::leftKey);
    bool forward = true;
    for (auto _ : state)
    {
        bench.press (forward ? right : left);
        forward = ! forward;
    }
    report (state, bench);
}
BENCHMARK (nudgeKey)->Unit (benchmark::kMillisecond);

// Shift+Up: the selection moves a semitone up (and back down on the next key).
void transposeKey (benchmark::State& state)
{
    KeyBenchRoll bench;
    const juce::KeyPress up (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress down (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0);
    bool upward = true;
    for (auto _ : state)
    {
        bench.press (upward ? up : down);
        upward = ! upward;
    }
    report (state, bench);
}
BENCHMARK (transposeKey)->Unit (benchmark::kMillisecond);

// Ctrl+V of the 10,000 copied notes; the paste is undone outside the timing.
void pasteKey (benchmark::State& state)
{
    KeyBenchRoll bench;
    bench.press (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0));
    const juce::KeyPress paste ('v', juce::ModifierKeys::ctrlModifier, 0);
    for (auto _ : state)
    {
        bench.press (paste);
        state.PauseTiming ();
        bench.undo ();
        bench.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        state.ResumeTiming ();
    }
    report (state, bench);
}
BENCHMARK (pasteKey)->Unit (benchmark::kMillisecond);

// Delete of the 10,000 selected notes; undone and selected again outside the timing.
void deleteKey (benchmark::State& state)
{
    KeyBenchRoll bench;
    const juce::KeyPress del (juce::KeyPress::deleteKey);
    for (auto _ : state)
    {
        bench.press (del);
        state.PauseTiming ();
        bench.undo ();
        bench.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        state.ResumeTiming ();
    }
    report (state, bench);
}
BENCHMARK (deleteKey)->Unit (benchmark::kMillisecond);
} // namespace
