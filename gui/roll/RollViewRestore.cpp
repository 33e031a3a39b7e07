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
    auto in = timelineInputs ();
    // The stored zoom is of the notes' timeline: a timeline this window grew to before, by
    // scrolling, playing or for another sketch, must not change the beats the stored view shows.
    const int content = notesTimelineBeats ();
    const float base = (float) content;
    g.timelineBeats = content;
    frameState.baseBeats = content;
    // A stored zoom below 1 (or none at all) opens the whole timeline.
    g.zoomX = zoomX >= 1.0f ? juce::jmin (zoomX, juce::jmax (base, 128.0f)) : 1.0f;
    const float visible = base / g.zoomX;
    frameState.restoredZoomX = g.zoomX;
    frameState.restoredVisibleBeats = (double) base / (double) g.zoomX;
    frameState.restoredContentBeats = content;
    // A damaged zoom of 0 would make the visible rows and their limits infinite.
    g.zoomY = std::isfinite (zoomY) ? juce::jlimit (RollGeometry::minZoomY, RollGeometry::maxZoomY, zoomY) : 5.12f;

    const float rows = 128.0f / g.zoomY;
    if (scrollY == defaultScrollRows && rows > 1.0f)
        scrollY = (float) g.pitchToRowPosition (centredPitch) - rows / 2.0f + 0.5f;
    g.scrollY = g.clampScrollY (std::isfinite (scrollY) ? scrollY : defaultScrollRows);

    // A view past the content's end is kept: the first paint grows the timeline to reach it, as
    // scrolling there did, the visible beats kept.
    in.timelineBeats = content;
    in.zoomX = g.zoomX;
    in.scrollX = std::isfinite (scrollX) ? scrollX : 0.0f;
    int grown = 0;
    const float reach = (float) juce::jmax (content, quirkstave::timelineViewBeats (in, grown));
    const float lo = g.viewBeforeBarOne ? -(visible / 4.0f) : 0.0f;
    const float hi = juce::jmax (reach - visible, lo);
    g.scrollX = juce::jlimit (lo, hi, in.scrollX);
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
