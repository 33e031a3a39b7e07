#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// A stored row scroll of the default centres this pitch instead.
constexpr float defaultScrollRows = 55.0f;
constexpr int centredPitch = 72;
} // namespace

void PianoRollEditor::restoreView (float scrollX, float scrollY, float zoomX, float zoomY)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    syncFromModel ();
    const float base = (float) juce::jmax (1, timelineViewBeats ());
    auto& g = geometry;
    // The stored zoom is of this timeline: the first paint must not zoom in for it as for a
    // timeline that grew, or every opened window moves the saved view and the host hears of it.
    g.timelineBeats = (int) base;
    // A stored zoom below 1 (or none at all) opens the whole timeline.
    g.zoomX = zoomX >= 1.0f ? juce::jmin (zoomX, juce::jmax (base, 128.0f)) : 1.0f;
    // A damaged zoom of 0 would make the visible rows and their limits infinite.
    g.zoomY = std::isfinite (zoomY) ? juce::jlimit (RollGeometry::minZoomY, RollGeometry::maxZoomY, zoomY) : 5.12f;

    const float rows = 128.0f / g.zoomY;
    if (scrollY == defaultScrollRows && rows > 1.0f)
        scrollY = (float) g.pitchToRowPosition (centredPitch) - rows / 2.0f + 0.5f;
    g.scrollY = g.clampScrollY (std::isfinite (scrollY) ? scrollY : defaultScrollRows);

    const float lo = g.viewBeforeBarOne ? -(base / g.zoomX / 4.0f) : 0.0f;
    const float hi = juce::jmax (base - base / g.zoomX, lo);
    g.scrollX = juce::jlimit (lo, hi, std::isfinite (scrollX) ? scrollX : 0.0f);
}

void PianoRollEditor::syncGrooveFromModel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An undo or redo brings deleted notes back: their delete pops must not go on over them.
    clearHoverGhosts ();
    syncViewAfterUndo ();
}

void PianoRollEditor::syncViewAfterUndo ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The model's groove is what an undo or redo put back; the live settings follow it.
    const auto model = getSequence ().getGroove ();
    groove.on = model.grooveActive;
    groove.swing = model.grooveSwing;
    groove.tighten = model.grooveTighten;
    groove.division = model.grooveStepsPerBeat;
}

} // namespace quirkstave
