/*
 * Times two pointer tools of the roll: fitting notes to a long brush stroke, and moving a node of
 * the Free Transform mesh. The stroke benchmark needs no editor and works on plain points. The
 * transform benchmark builds a full roll, selects every tenth note, slices the mesh and then sends
 * made-up mouse events straight to the tool, or only hit tests when its argument is 1.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/pointer/BrushStrokeFit.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// A release's stroke fit: 20,000 points sweeping back and forth ten times over 8 beats with a
// wobble (goal: 50 ms).
void BM_StrokeToNotesFit (benchmark::State& state)
{
    std::vector<brushfit::StrokePoint> stroke;
    const int count = 20000, sweeps = 11;
    for (int i = 0; i < count; ++i)
    {
        const double s = (double) i / count * sweeps;
        const double phase = s - std::floor (s);
        // Even sweeps run from beat 0 to 8 and odd ones back, so the stroke turns without a jump.
        // Point 2000 has s = 1.1, an odd sweep at phase 0.1, and lands on 0.9 * 8 = 7.2.
        const double beat = ((int) s % 2 == 0 ? phase : 1.0 - phase) * 8.0;
        stroke.emplace_back (beat, 60.0 + 2.0 * std::sin (i * 0.01));
    }
    for (auto _ : state)
    {
        const auto runs = brushfit::splitStrokeAtReversals (stroke, 0.1);
        std::size_t points = 0;
        for (const auto& run : runs)
            points += brushfit::fitStrokeRun (run, 0.0, 1.0 / 64.0, 0.3).points.size ();
        // Keeps the compiler from dropping the fits, whose results are not used otherwise.
        benchmark::DoNotOptimize (points);
    }
}
BENCHMARK (BM_StrokeToNotesFit)->Unit (benchmark::kMillisecond);

// One Free Transform drag step on a 4 x 4 mesh with 1,000 of 10,000 notes of 32 points selected
// (goal: 4 ms per pointer event).
void BM_FreeTransformDragStep (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1200, 700);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    std::vector<NoteData> notes;
    for (int i = 0; i < 10000; ++i)
    {
        NoteData n;
        n.nn = 48 + (i * 7) % 25;
        n.start = 2.0 + 0.01 * i;
        n.len = 1.0;
        for (int k = 0; k < 32; ++k)
        {
            PitchPoint p;
            // Dividing by 31 puts the last of the 32 points exactly at 1.
            p.t = k / 31.0;
            p.p = 0.5 * std::sin (k * 0.4);
            n.PP.push_back (p);
        }
        notes.push_back (n);
    }
    sequence.setNotes (notes);
    roll.syncFromModel ();
    // The ids come from the roll's own notes, which is why syncFromModel runs first. Taking every
    // tenth note spreads the selection over the whole length.
    for (int i = 0; i < 1000; ++i)
        roll.rollView.selectedNoteIds.insert (roll.getNotes ()[(std::size_t) i * 10].id);
    auto& ft = *roll.paintTools.freeTransform;
    ft.start ();
    // Two slices in each direction cut the mesh into 3 x 3 cells, so node (1, 1) is an inner node.
    ft.mesh.addSlice (true, 0.33);
    ft.mesh.addSlice (true, 0.66);
    ft.mesh.addSlice (false, 0.33);
    ft.mesh.addSlice (false, 0.66);
    const auto n = ft.mesh.node (1, 1);
    const auto from = ft.beatPitchToScreen (n.x, n.y);
    const auto t = juce::Time::getCurrentTime ();
    // Every event carries the same press position and time, as the events of one gesture do; only
    // the current position and the dragged flag vary.
    const auto event = [&] (juce::Point<float> p, bool dragged)
    {
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, t, from,
                                 t, 1, dragged);
    };
    if (state.range (0) == 1)
    {
        // The hover: a full hit test of the mesh per move (goal: 2 ms).
        float dx = 0.0f;
        for (auto _ : state)
        {
            dx = dx > 40.0f ? -40.0f : dx + 1.0f;
            benchmark::DoNotOptimize (ft.hitTest (from + juce::Point<float> (dx, dx * 0.5f)));
        }
        ft.cancel ();
        return;
    }
    ft.mouseDown (event (from, false));
    float dx = 0.0f;
    for (auto _ : state)
    {
        // Offsets climb by 1 to 41 and then jump to -40, so each drag event lands in a new place.
        // They are measured from the press point and do not add up.
        dx = dx > 40.0f ? -40.0f : dx + 1.0f;
        ft.mouseDrag (event (from + juce::Point<float> (dx, dx * 0.5f), true));
    }
    // Releases at the press point before cancel ends the tool, so the gesture is closed when the
    // roll is destroyed.
    ft.mouseUp (event (from, true));
    ft.cancel ();
}
// 0: a drag step, 1: a hover hit test.
BENCHMARK (BM_FreeTransformDragStep)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
