/*
 * Times two kinds of work on a roll of many notes: building the note menu, and the live preview of
 * five tool windows. Each preview benchmark makes its own PreviewRig, opens one window through the
 * launchers and hands measure a lambda that alters one setting and triggers the preview. The
 * window is opened before measure and cancelled after it, so neither falls inside the timed loop
 * or the count of publications.
 */
#include "bench/gui/roll/BenchPatterns.h"
#include "gui/roll/PianoRollEditor.h"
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
    const auto notes = bench::bentChordsWithTwins ((int) state.range (0), false);
    sequence.setNotes (notes);
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1920, 1080);
    roll.syncFromModel ();
    const auto& shown = roll.getNotes ();
    // A reference into the roll's own list, so it is taken after the sync and nothing may refill
    // that list while it is in use.
    const auto& clicked = shown[shown.size () / 2];
    // Selects what starts less than 2 beats before or after the clicked note, that note included;
    // a start exactly 2 beats away stays out.
    for (const auto& n : shown)
        if (std::abs (n.start - clicked.start) < 2.0)
            roll.rollView.selectedNoteIds.insert (n.id);
    const auto& g = roll.rollView.geometry;
    // The press lands half a beat after the note's start, at the height of its pitch.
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

#include "gui/tools/generators/RampDialog.h"
#include "gui/tools/generators/StrumDialog.h"
#include "gui/tools/timing/GrooveDialog.h"
#include "gui/tools/timing/JoinSettingsDialog.h"
#include "gui/tools/timing/QuantizeDialog.h"

namespace
{
// One change in an open tool window previews 1,000 selected notes of 10,000 (chords of four, a
// little off the grid); the publications per change are counted.
struct PreviewRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    // Held by pointer so that the roll can be built after the sequence has its notes; declared
    // last, it is also destroyed before the sequence it refers to.
    std::unique_ptr<PianoRollEditor> roll;

    PreviewRig ()
    {
        std::vector<NoteData> notes;
        // Four notes in a row share i / 4 and so form a chord on 48, 52, 56 and 60, half a beat
        // after the last one. The i % 3 term shifts them by 0, 0.03 or 0.06 beats: note 5 has
        // pitch 52 and starts at 0.5 + 0.06 = 0.56.
        for (int i = 0; i < 10000; ++i)
            notes.push_back (test::noteOf (48 + (i % 4) * 4, (double) (i / 4) * 0.5 + 0.03 * (i % 3), 0.45));
        sequence.setNotes (notes);
        roll = std::make_unique<PianoRollEditor> (sequence);
        roll->setBounds (0, 0, 1920, 1080);
        roll->syncFromModel ();
        const auto& shown = roll->getNotes ();
        for (size_t i = 4000; i < 5000; ++i)
            roll->rollView.selectedNoteIds.insert (shown[i].id);
    }
};

// Calls change with 0, 1, 2 and so on, then divides the growth of the sequence's version by the
// number of calls: a version going from 10 to 60 over 50 calls gives 1. The max keeps the division
// valid when the loop never ran.
template <typename Change>
void measure (benchmark::State& state, NoteSequence& sequence, Change&& change)
{
    int step = 0;
    const auto before = sequence.getVersion ();
    for (auto _ : state)
        change (step++);
    state.counters["publications per change"] =
        (double) (sequence.getVersion () - before) / (double) std::max (1, step);
}

void previewGroove (benchmark::State& state)
{
    PreviewRig rig;
    rig.roll->launchers.showGrooveDialog ();
    auto* dialog = dynamic_cast<GrooveDialog*> (rig.roll->toolWindows.grooveDialog.get ());
    measure (state, rig.sequence,
             [dialog] (int step)
             {
                 auto settings = dialog->settings;
                 settings.on = true;
                 settings.division = 2;
                 // Swing runs from 0.50 to 0.69 and starts over at step 20, so no two successive
                 // calls pass the same value.
                 settings.swing = 0.5f + 0.01f * (float) (step % 20);
                 dialog->settings = settings;
                 dialog->onChange (settings);
             });
    // Cancelled while the rig still lives, and after measure has read the version.
    dialog->cancel ();
}

void previewQuantize (benchmark::State& state)
{
    PreviewRig rig;
    rig.roll->launchers.showQuantizeDialog ();
    auto* dialog = dynamic_cast<QuantizeDialog*> (rig.roll->toolWindows.quantizeDialog.get ());
    measure (state, rig.sequence,
             [dialog] (int step)
             {
                 dialog->settings.startStrength = 0.5f + 0.02f * (float) (step % 20);
                 dialog->onChange (dialog->settings);
             });
    dialog->cancel ();
}

void previewStrum (benchmark::State& state)
{
    PreviewRig rig;
    rig.roll->launchers.showStrumDialog ();
    auto* dialog = dynamic_cast<StrumDialog*> (rig.roll->toolWindows.strumDialog.get ());
    measure (state, rig.sequence,
             [dialog] (int step)
             {
                 dialog->amountBeats = 0.05 + 0.01 * (step % 20);
                 dialog->preview ();
             });
    dialog->cancel ();
}

void previewRamp (benchmark::State& state)
{
    PreviewRig rig;
    rig.roll->launchers.showRampDialog ();
    auto* dialog = dynamic_cast<RampDialog*> (rig.roll->toolWindows.rampDialog.get ());
    measure (state, rig.sequence,
             [dialog] (int step)
             {
                 // The slider is set without notifying its listeners, so the explicit
                 // updatePreview call is what starts the preview. Depth runs from 2.0 to 5.8.
                 dialog->depthSlider.setValue (2.0 + (step % 20) * 0.2, juce::dontSendNotification);
                 dialog->updatePreview ();
             });
    dialog->cancel ();
}

// The roll's whole Join Settings step: the saved notes put back over the pattern, the join of the
// 1,000 selected notes (smart voices) and both resyncs, not the engine alone.
void previewJoin (benchmark::State& state)
{
    PreviewRig rig;
    auto join = rig.roll->getJoin ();
    join.smart = true;
    // The smart setting is stored in the roll before the window opens; the lambda then varies the
    // transition length alone, from 0.10 to 0.29.
    rig.roll->setJoin (join);
    rig.roll->launchers.showJoinSettingsDialog ();
    auto* dialog = dynamic_cast<JoinSettingsDialog*> (rig.roll->toolWindows.joinSettingsDialog.get ());
    measure (state, rig.sequence,
             [dialog] (int step)
             {
                 dialog->transitionLength = 0.1 + 0.01 * (step % 20);
                 dialog->preview ();
             });
    dialog->cancel ();
}
} // namespace

BENCHMARK (previewGroove)->Unit (benchmark::kMillisecond);
BENCHMARK (previewQuantize)->Unit (benchmark::kMillisecond);
BENCHMARK (previewStrum)->Unit (benchmark::kMillisecond);
BENCHMARK (previewRamp)->Unit (benchmark::kMillisecond);
BENCHMARK (previewJoin)->Unit (benchmark::kMillisecond);
