#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TimelineLength.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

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
    auto& g = geometry;
    const int base = juce::jmax (1, timelineViewBeats ());
    const float beats = (float) base;
    g.timelineBeats = base;
    // A stored zoom below 1 (or none at all) opens the whole timeline.
    g.zoomX = zoomX >= 1.0f ? juce::jmin (zoomX, juce::jmax (beats, 128.0f)) : 1.0f;
    const float visible = beats / g.zoomX;
    frameState.restoredZoomX = g.zoomX;
    frameState.restoredVisibleBeats = (double) beats / (double) g.zoomX;
    frameState.restoredContentBeats = notesTimelineBeats ();
    // A damaged zoom of 0 or less, or none at all, would make the visible rows and their limits
    // infinite.
    g.zoomY = std::isfinite (zoomY) && zoomY > 0.0f ? zoomY : 5.12f;

    const float rows = 128.0f / g.zoomY;
    if (scrollY == defaultScrollRows && rows > 1.0f)
        scrollY = (float) g.pitchToRowPosition (centredPitch) - rows / 2.0f + 0.5f;
    g.scrollY = g.clampScrollY (std::isfinite (scrollY) ? scrollY : defaultScrollRows);

    const float lo = g.viewBeforeBarOne ? -(visible / 4.0f) : 0.0f;
    const float hi = juce::jmax (beats - visible, lo);
    g.scrollX = juce::jlimit (lo, hi, std::isfinite (scrollX) ? scrollX : 0.0f);
}

int PianoRollEditor::notesTimelineBeats () const
{
    // Only what the sketch holds when it opens: a scan layer is analysed later, the playhead and
    // the host's position are wherever they are.
    auto in = timelineInputs ();
    in.contentBeats = latestNoteEnd (notes);
    return contentTimelineBeats (in);
}

PianoRollEditor::View PianoRollEditor::storedView () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto view = getView ();
    // With the timeline following the view, a zoom is of the length the same view gives again.
    if (AppSettings::instance ().autoExpandTimeline)
        return view;
    const int content = notesTimelineBeats ();
    const double visible = (double) juce::jmax (1, geometry.timelineBeats) / (double) geometry.zoomX;
    const auto& f = frameState;
    // Not zoomed since the restore (the timeline may have grown under it): the very zoom it came
    // from, not one a rounding away.
    if (f.restoredContentBeats == content && std::abs (visible - f.restoredVisibleBeats) <= 1.0e-5 * visible)
        view.zoomX = f.restoredZoomX;
    else
        view.zoomX = juce::jmax (1.0f, (float) ((double) content / visible));
    return view;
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
