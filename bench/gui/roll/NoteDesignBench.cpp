/*
 * Times two edits on large note lists: recolouring the selected notes during a Note Design drag,
 * and deleting a thousand pitch points through the point menu's action. Both build their input
 * with manyNotes and take note ids from the copy the sequence hands back. The drag reuses one
 * sequence throughout, while the deletion needs a new one per iteration because it uses up its
 * points.
 */
#include "gui/roll/NoteDesignState.h"
#include "gui/roll/PitchPointMenuAction.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// Fills 48 rows, 40 to 87, at each beat before moving on, so no two notes overlap on a row. Note
// 100 lands on row 44 at beat 2.
std::vector<NoteData> manyNotes (int count, int points)
{
    std::vector<NoteData> notes;
    for (int i = 0; i < count; ++i)
    {
        NoteData n = test::noteOf (40 + i % 48, (double) (i / 48), 1.0);
        n.ExprGS = {{0.0f, 0xff000000}, {0.5f, 0xff777777}, {1.0f, 0xffffffff}};
        n.exprCol = 1;
        for (int p = 0; p < points; ++p)
        {
            PitchPoint pp;
            // Spreads the points evenly from 0 to 1: with 20 points the step is 1/19. The jmax
            // keeps a single point from dividing by zero.
            pp.t = (double) p / juce::jmax (1, points - 1);
            n.PP.push_back (pp);
        }
        notes.push_back (n);
    }
    return notes;
}

// One drag step in the Note Design square with an expression stop selected: 10,000 notes, 1,000
// of them selected (goal: 4 ms an event, one publication a step).
void noteDesignDragStep (benchmark::State& state)
{
    NoteSequence sequence;
    sequence.setNotes (manyNotes (10000, 2));
    const auto cached = sequence.getNotesCopy ();
    std::set<int> selected;
    for (int i = 0; i < 10000; i += 10)
        selected.insert (cached[(size_t) i].id);
    NoteDesignState design;
    design.designTargetNoteId = cached[0].id;
    design.designSelectedExprStop = 1;
    float hue = 0.0f;
    for (auto _ : state)
    {
        // The hue changes on each step and wraps to 0 above 0.99, so no step applies the colour
        // already there.
        design.designHue = hue = hue > 0.99f ? 0.0f : hue + 0.01f;
        design.applyDesignColour (sequence, cached, selected, false);
    }
}

// Keeps the model, its note copy and the point sets in memory. Repaints and dialogs do nothing, so
// the timing holds the edit without any window work.
struct BenchHost : PitchPointMenuHost
{
    NoteSequence sequence;
    std::vector<NoteData> notes;
    PointSet selected, gestures;
    double clipboard = -1.0;
    NoteSequence& pattern () override { return sequence; }
    const std::vector<NoteData>& cachedNotes () const override { return notes; }
    void syncFromModel () override { notes = sequence.getNotesCopy (); }
    void refreshNoteAfterEdit (int) override {}
    void smoothPointHandles (const std::vector<std::pair<int, int>>& points, bool sharp) override
    {
        smoothPitchPointHandles (sequence, points, sharp);
    }
    void repaintRoll () override {}
    PointSet& selectedPoints () override { return selected; }
    PointSet& gesturePoints () override { return gestures; }
    double& pitchClipboard () override { return clipboard; }
    void showSetPitchPanel (const PointSet&) override {}
    void showTuneDialogForPoints () override {}
    void showLfoDialog (int, int, int) override {}
    void showAdjustTimingForPoints () override {}
};

// "Delete the 1000 selected points" from the point menu: ten points of each of 100 notes among
// 2,000 (goal: 50 ms).
void deleteThousandPoints (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component roll;
    for (auto _ : state)
    {
        state.PauseTiming ();
        // Rebuilt while the timer is paused, since the previous iteration deleted the points.
        auto host = std::make_shared<BenchHost> ();
        host->sequence.setNotes (manyNotes (2000, 20));
        host->syncFromModel ();
        PitchPointMenuAction action;
        action.host = host;
        action.alive = &roll;
        for (int n = 0; n < 100; ++n)
            for (int p = 2; p < 12; ++p)
                action.points.insert ({host->notes[(size_t) n * 20].id, p});
        action.useSelection = true;
        // Runs before deleteSelectedId is read for the call below.
        action.numberItems (true, false);
        state.ResumeTiming ();
        action (action.deleteSelectedId);
    }
}
} // namespace

BENCHMARK (noteDesignDragStep)->Unit (benchmark::kMillisecond);
BENCHMARK (deleteThousandPoints)->Unit (benchmark::kMillisecond)->UseRealTime ()->Iterations (3);
