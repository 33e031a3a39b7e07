/*
 * Turns beats and pitches into pixels and derives the edges that several painters must agree on,
 * reading the view afresh on each call and caching nothing. Vertical positions go from pitch to
 * row to pixel, with the scroll taken off in rows. The corner stack is measured up from the bottom
 * line, so it moves with that line as the expression panel opens. The one method that touches a
 * graphics context narrows its clip and leaves restoring it to the caller.
 */
#include "gui/paint/RollViewReader.h"
#include "gui/paint/GridRules.h"

#include <cmath>

namespace quirkstave
{

float RollViewReader::noteAreaBottom () const noexcept
{
    const float p = juce::jlimit (0.0f, 1.0f, geometry.expressionPanelReveal), s = geometry.uiScale;
    // Smoothstep easing, flat at both ends so the panel starts and stops gently: a reveal of 0.25
    // gives 0.156, 0.5 gives 0.5.
    const float t = (3.0f - 2.0f * p) * p * p;
    // The margin blends from m when closed to 8 scaled pixels when open: at scale 1 it is 20, then
    // 14 halfway, then 8.
    const float m = juce::jmax (20.0f, 8.0f * s);
    return (float) getHeight () - (float) std::lround (t * (float) (geometry.expressionLaneHeight + 18))
           - t * (float) geometry.expressionTabStripHeight - (m + t * (8.0f * s - m));
}

float RollViewReader::cornerButtonsTop () const noexcept
{
    const float s = geometry.uiScale;
    return noteAreaBottom () - 24.0f * s - 28.0f * s - 28.0f * s - (view.cursor.plugin ? 28.0f * s : 0.0f);
}

bool RollViewReader::chromeHidden () const noexcept
{
    const auto& p = view.panels;
    return p.helpBarOpen || p.designPanelOpen || p.preferencesOpen || p.cameraSettingsOpen || p.shortcutsOverlayOpen
           || p.exportModalOpen || currentTool == 6;
}

int RollViewReader::gridSubdivisions () const noexcept
{
    return gridSubdivisionsPerBeat (view.timeGrid.division, settings.gridDetail * geometry.pixelsPerBeat (),
                                    settings.gridAppear);
}

float RollViewReader::rowCentreOf (double pitch) const noexcept
{
    const float rowH = geometry.pixelsPerRow ();
    return (float) (geometry.pitchToRowPosition (pitch) - geometry.scrollY) * rowH + (float) geometry.headerHeight
           + rowH / 2.0f;
}

juce::Rectangle<float> RollViewReader::visibleNoteArea () const noexcept
{
    const auto area = geometry.noteArea ();
    const float top = (float) geometry.headerHeight;
    return {(float) geometry.keysWidth, top, (float) getWidth () - (float) geometry.keysWidth, area.getBottom () - top};
}

// On false the clip is untouched. On true it stays narrowed, so save the graphics state first if
// later drawing needs the full area.
bool RollViewReader::clipToRevealedBeats (juce::Graphics& g) const
{
    if (! revealMode || ! isPlaying.load ())
        return false;
    const double b = view.displayedPlayheadBeat ();
    if (b < 0.0)
        return false;
    const auto area = geometry.noteArea ();
    const int left = juce::roundToInt (area.getX ());
    const int width = (int) (geometry.beatToX (b) - (float) left);
    // Capped at the view's height so that the clip's height cannot go negative in a very short
    // view.
    const int top = (int) juce::jmin ((float) getHeight (), area.getY ());
    // A playhead at or left of the view's left edge has revealed nothing of it yet.
    g.reduceClipRegion (left, top, juce::jmax (0, width), getHeight () - top);
    return true;
}

NoteGeometry RollViewReader::noteGeometry (const NoteData& n) const noexcept
{
    NoteGeometry ng;
    ng.exact = n.nn + n.mp;
    ng.x = geometry.beatToX (n.start);
    ng.w = geometry.pixelsPerBeat () * (float) n.len;
    ng.rowH = geometry.pixelsPerRow ();
    ng.pitchY = geometry.pitchToY (ng.exact);
    ng.centreY = ng.pitchY + ng.rowH / 2.0f;
    // A division step below one row shrinks this in proportion, 0.5 giving half a row; larger
    // steps are capped at the row height.
    ng.T =
        naming.grid.isEdoGrid () ? juce::jmin (ng.rowH, (float) naming.grid.pitchDivisionStep () * ng.rowH) : ng.rowH;
    return ng;
}

float RollViewReader::offsetY (const NoteGeometry& ng, double offset) const noexcept
{
    // Unfolded rows are a plain scale, and ng.rowH already holds it (curves ask this per pixel).
    if (! geometry.isFoldedRows ())
        return ng.unfoldedOffsetY (offset);
    return ng.centreY + geometry.pitchOffsetToDeltaY (ng.exact, offset);
}

} // namespace quirkstave
