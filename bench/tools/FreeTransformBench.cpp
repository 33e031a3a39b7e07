#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollPaintTools.h"
#include "tools/transform/FreeTransformMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** The ith of 1,000 notes of 8 bent points over 62 beats and 20 rows. */
NoteData bentNote (int i)
{
    NoteData n;
    n.start = (i % 250) * 0.25;
    n.len = 0.5;
    n.nn = 50 + i % 20;
    for (int k = 0; k < 8; ++k)
    {
        PitchPoint pt;
        pt.t = k / 7.0;
        pt.p = std::sin (k + i) * 0.8;
        n.PP.push_back (pt);
    }
    return n;
}

/** Four slices, the inner node (1, 1) moved and the node (2, 2) curved. */
void bendMesh (FreeTransformMesh& mesh)
{
    mesh.addSlice (true, 0.33);
    mesh.addSlice (true, 0.66);
    mesh.addSlice (false, 0.5);
    mesh.addSlice (false, 0.75);
    auto& middle = mesh.nodes[(size_t) mesh.nodeIndex (1, 1)];
    middle.x += 3.0;
    middle.y += 2.0;
    auto& h = mesh.nodeHandles[(size_t) mesh.nodeIndex (2, 2)];
    h.custom = true;
    h.toNextColumn = {4.0, 1.0};
    h.toPrevColumn = {-4.0, -1.0};
}

/** 1,000 bent notes of 8 points under a bent 4 x 4 mesh with one curved node: what one drag step of
    the mesh recomputes. */
void BM_FreeTransformDragStep (benchmark::State& state)
{
    FreeTransformMesh mesh;
    mesh.boxLeft = 0.0;
    mesh.boxRight = 64.0;
    mesh.boxBottom = 48.0;
    mesh.boxTop = 72.0;
    mesh.layFirstGrid ();
    bendMesh (mesh);
    mesh.mode = (int) state.range (0);
    for (int i = 0; i < 1000; ++i)
    {
        NoteData n = bentNote (i);
        n.id = i + 1;
        mesh.savedNotes[n.id] = n;
    }
    NoteData result;
    std::map<int, int> map;
    for (auto _ : state)
    {
        for (const auto& [id, note] : mesh.savedNotes)
        {
            mesh.applyToNote (result, note, &map);
            benchmark::DoNotOptimize (result.PP.data ());
        }
    }
}

// 10,000 notes, the 1,000 of the drag step above among them and selected, the rest after the box.
std::vector<NoteData> dragSketch ()
{
    std::vector<NoteData> notes;
    for (int i = 0; i < 1000; ++i)
        notes.push_back (bentNote (i));
    for (int i = 0; i < 9000; ++i)
    {
        NoteData n;
        n.nn = 40 + i % 40;
        n.start = 72.0 + (i / 4) * 0.5;
        n.len = 0.75;
        if (i % 10 == 0)
            n.PP = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
        notes.push_back (n);
    }
    return notes;
}

/** One pointer event of a node drag, through the roll's own handler, with Free Transform over the
    1,000 bent notes of 10,000 under the same bent and curved mesh: the mesh moved, every warped
    note written back and published, and the roll's copy synced. */
void BM_FreeTransformDragEvent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    sequence.setNotes (dragSketch ());
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1920, 1080);
    roll.setView (0.0f, 60.0f, 1.0f, 5.12f);
    roll.syncFromModel ();
    for (const auto& n : roll.rollView.notes)
        if (n.start < 70.0)
            roll.rollView.selectedNoteIds.insert (n.id);
    auto& ft = *roll.paintTools.freeTransform;
    ft.start ();
    auto& mesh = ft.mesh;
    bendMesh (mesh);
    mesh.mode = (int) state.range (0);

    const auto& node = mesh.node (1, 1);
    const auto down = ft.beatPitchToScreen (node.x, node.y);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const auto event = [&] (juce::Point<float> at, juce::ModifierKeys mods, bool dragged)
    {
        const auto t = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, t, down,
                                 t, 1, dragged);
    };
    roll.mouseDown (event (down, left, false));
    if (ft.gesture != RollFreeTransform::Gesture::node)
    {
        state.SkipWithError ("the press missed the node");
        return;
    }
    bool right = false;
    std::uint64_t publications = 0, events = 0;
    for (auto _ : state)
    {
        right = ! right;
        const auto p = down + juce::Point<float> (right ? 9.0f : 17.0f, right ? -6.0f : -11.0f);
        const auto version = sequence.getVersion ();
        roll.mouseDrag (event (p, left, true));
        publications += sequence.getVersion () - version;
        ++events;
    }
    roll.mouseUp (event (down, {}, true));
    state.counters["publications per event"] = (double) publications / (double) std::max<std::uint64_t> (1, events);
    state.counters["warped"] = (double) mesh.savedNotes.size ();
}
} // namespace

BENCHMARK (BM_FreeTransformDragStep)->Arg (0)->Arg (1)->ArgName ("refit")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FreeTransformDragEvent)->Arg (0)->Arg (1)->ArgName ("refit")->Unit (benchmark::kMillisecond);
