/*
 * Times the painting of the lane panel under three tabs: layered pressure, a dense CC lane and
 * velocity. The three benchmarks share one static RollView, filled on first use, and differ only
 * in the tab number that paintPanel writes into it before its loop. The image is made once outside
 * the loop, so an iteration costs a Graphics object and one drawExpressionPanel call.
 */
#include "gui/paint/LanePanelPainter.h"
#include "gui/paint/RollView.h"
#include "model/LayerRendering.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** A 1920 px roll with the lane panel open on 100 selected notes whose pressure carries a
    layer, and a CC lane of 10,000 points. */
RollView& laneView ()
{
    static RollView view;
    static bool made = false;
    // Later calls return the same view, so the 100 notes and the lane are not appended a second
    // time.
    if (made)
        return view;
    made = true;
    auto& g = view.geometry;
    g.width = 1920, g.height = 1000;
    g.zoomX = 16.0f;
    g.timelineBeats = 128;
    g.expressionPanelOpen = true;
    g.expressionPanelReveal = 1.0f;
    view.fonts = RollFonts::installed (1.0f);
    for (int i = 0; i < 100; ++i)
    {
        NoteData n;
        n.id = i + 1;
        // Starts run from 0 to 15.84 beats, so the notes cover about the same 16 beats as the CC
        // points, whose last lies at 9999 * 0.0016 = 15.9984.
        n.start = i * 0.16;
        n.len = 0.5;
        for (int k = 0; k <= 8; ++k)
            n.PressP.push_back ({k / 8.0, 0.5 + 0.3 * std::sin (k + i)});
        ExpressionLayer layer;
        layer.ln = 0;
        layer.cb = 0;
        layer.cy = 2.0;
        regenerateExpressionLayer (layer, n.len);
        n.ExprLayer.push_back (layer);
        view.notes.push_back (n);
        view.selectedNoteIds.insert (n.id);
    }
    view.focusedNoteId = 1;
    CCAutomationLane lane;
    lane.id = 1;
    lane.cc = 74;
    for (int j = 0; j < 10000; ++j)
        lane.CCP.push_back ({j * 0.0016, 0.5 + 0.4 * std::sin (j * 0.01)});
    view.lanes.push_back (lane);
    view.lanePanel.activeCcLaneId = 1;
    return view;
}

void paintPanel (benchmark::State& state, int tab)
{
    auto& view = laneView ();
    // Must be set on every call, because the shared view still holds the previous benchmark's tab.
    view.lanePanel.activeLaneTab = tab;
    juce::Image image (juce::Image::ARGB, view.geometry.width, view.geometry.height, true, juce::SoftwareImageType ());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        LanePanelPainter (view, g).drawExpressionPanel ();
    }
}

void BM_LanePanelLayeredPressure (benchmark::State& state)
{
    paintPanel (state, pressureTab);
}
void BM_LanePanelDenseCcLane (benchmark::State& state)
{
    paintPanel (state, ccTab);
}
void BM_LanePanelVelocity (benchmark::State& state)
{
    paintPanel (state, velocityTab);
}
BENCHMARK (BM_LanePanelLayeredPressure)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LanePanelDenseCcLane)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LanePanelVelocity)->Unit (benchmark::kMillisecond);
} // namespace
