#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/tools/harmony/StampPalette.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
std::vector<NoteData> manyNotes (int count)
{
    std::vector<NoteData> notes;
    for (int i = 0; i < count; ++i)
    {
        NoteData n;
        n.nn = 48 + (i * 7) % 25;
        n.start = 0.25 * i;
        n.len = 0.5 + 0.25 * (i % 3);
        n.vel = 100;
        notes.push_back (n);
    }
    return notes;
}

/** A fresh frame of an empty 1920 x 1080 roll on the 1/32 grid, straight (arg 0), swung by a
    live 1/32 groove (arg 1), or with the grid hidden (arg 2); the zoom alternates so the grid is
    drawn directly every frame, never from its cached picture (goal for the swung grid: 2 ms; arg 1
    minus arg 2 is the grid's share, arg 1 minus arg 0 the swing's). */
void BM_ThirtySecondGridFreshFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1920, 1080);
    roll.rollView.gridDivision = 4; // "1/32"
    if (state.range (0) == 1)
    {
        GrooveSettings groove;
        groove.on = true;
        groove.division = 8;
        groove.swing = 0.6f;
        roll.setGrooveSettings (groove);
    }
    if (state.range (0) == 2)
    {
        auto grid = roll.getGrid ();
        grid.visible = false;
        roll.setGrid (grid);
    }
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true);
    const auto view = roll.getView ();
    int frame = 0;
    for (auto _ : state)
    {
        roll.setView (view.scrollX, view.scrollY, 4.0f + (float) (frame++ % 2) * 0.01f, view.zoomY);
        juce::Graphics g (image);
        roll.paintEntireComponent (g, false);
    }
    state.counters["grid_cache_rebuilds"] = roll.painter.grid.gridCacheRebuilds;
}

/** The Stamp tool's ghost layer painted after each pointer move over a roll of 10,000 notes:
    over empty rows (arg 0: the chord at the pointer with its tooltip), over notes (arg 1: the
    chord each hovered note would become), and with a build target (arg 2: its chord and the Add
    chord button). Goal: 2 ms a move. */
void BM_ChordGhostPerHoverMove (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1920, 1080);
    sequence.setNotes (manyNotes (10000));
    roll.syncFromModel ();
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    const auto& g = roll.getGeometry ();
    const int mode = (int) state.range (0);
    if (mode == 2)
    {
        const int id = roll.getNotes ()[40].id;
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
        roll.stampPalette.sync ();
    }
    auto* layer = roll.stampPalette.ghostLayer ();
    if (layer == nullptr)
    {
        state.SkipWithError ("no ghost layer");
        return;
    }
    juce::Image image (juce::Image::ARGB, std::max (1, layer->getWidth ()), std::max (1, layer->getHeight ()), true);
    int step = 0;
    for (auto _ : state)
    {
        const int k = step++ % 40;
        // Over notes the pointer follows one (beat 0.25 k at its row); otherwise rows above them.
        const auto& n = roll.getNotes ()[(size_t) k];
        const juce::Point<float> at =
            mode == 1 ? juce::Point<float> (g.beatToX (n.start + 0.1), g.noteNumberToY (n.nn) + 2.0f)
                      : juce::Point<float> (g.beatToX (2.0 + 0.25 * k), g.noteNumberToY (90 + k % 6) + 2.0f);
        roll.stampPalette.pointerMoved (at);
        image.clear (image.getBounds ());
        juce::Graphics graphics (image);
        layer->paintEntireComponent (graphics, false);
    }
    state.counters["target"] = chordBuildTarget (roll.chordBuild) != nullptr ? 1.0 : 0.0;
}

/** The playhead's key readout each tick while 10,000 notes play (goal: 1 ms). */
void BM_KeyReadoutPerTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    roll.setBounds (0, 0, 1200, 700);
    sequence.setNotes (manyNotes (10000));
    roll.syncFromModel ();
    roll.rollView.isPlaying = true;
    int tick = 0;
    juce::String text;
    for (auto _ : state)
    {
        roll.rollView.playheadBeat = 0.033 * 2.0 * (double) (tick++ % 30000);
        text = roll.readouts.playheadKeyText ();
        benchmark::DoNotOptimize (text);
    }
    state.counters["chars"] = (double) text.length ();
}
} // namespace

BENCHMARK (BM_ThirtySecondGridFreshFrame)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (BM_ChordGhostPerHoverMove)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (BM_KeyReadoutPerTick)->Unit (benchmark::kMillisecond);
