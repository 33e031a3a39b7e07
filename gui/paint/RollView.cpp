/*
 * Derives from the view's fields what the painters ask for: highlighted points, the beat at which
 * the cursor is drawn, the timeline's length and the boxes of delete pops.
 */
#include "gui/paint/RollView.h"

namespace quirkstave
{

bool RollView::isPointHighlighted (int noteId, int pointIndex) const
{
    if (selectedPoints.count ({noteId, pointIndex}) > 0)
        return true;
    // Without the index test, point 0 would match an unset index of -1 through the + 1.
    return hoveredSegmentIndex >= 0 && noteId == hoveredSegmentNoteId
           && (pointIndex == hoveredSegmentIndex || pointIndex == hoveredSegmentIndex + 1);
}

double RollView::ledPlayheadBeat (double t) const noexcept
{
    if (playheadLeadBeats <= 0.0 || (followMode == 0 && ! (playheadLeadActive && revealMode)))
        return t;
    const double u = t + playheadLeadBeats;
    // With a wrap from 16 back to 4 and a lead of 0.5, beat 15.75 leads to 16.25 and shows at
    // 4.25. Without a usable start the cursor stops just short of the end.
    if (playheadWrapEndBeat > 0.0 && u >= playheadWrapEndBeat)
    {
        if (playheadWrapStartBeat >= 0.0 && playheadWrapStartBeat < playheadWrapEndBeat)
            return u - playheadWrapEndBeat + playheadWrapStartBeat;
        return playheadWrapEndBeat - 0.000001;
    }
    return u;
}

double RollView::displayedPlayheadBeat () const noexcept
{
    // A display beat of 0 or more overrides the transport and gets no lead.
    return displayPlayheadBeat >= 0.0 ? displayPlayheadBeat : ledPlayheadBeat (playheadBeat.load ());
}

double RollView::timelineLengthBeats () const noexcept
{
    return loopRangeOn && loopRangeEnd > 0.0 ? loopRangeEnd : unboundedTimelineBeats;
}

juce::Rectangle<float> RollView::noteAreaToBottom () const noexcept
{
    const auto area = geometry.noteArea ();
    const float y = juce::jmin (area.getY (), (float) geometry.height);
    return {area.getX (), y, area.getWidth (), (float) geometry.height - y};
}

juce::Rectangle<float> deletePopArea (const DeletePop& pop, const RollGeometry& geometry) noexcept
{
    // Position follows the current geometry; offsets and size scale by the zoom since capture, so
    // both capture sizes must be non-zero.
    const float ratio = geometry.pixelsPerBeat () / pop.captureBeatWidth;
    const float rowRatio = geometry.pixelsPerRow () / pop.captureRowHeight;
    return {geometry.beatToX (pop.startBeat) + pop.offsetX * ratio,
            geometry.pitchToY (pop.pitch) + pop.offsetY * rowRatio, pop.boxWidth * ratio, pop.boxHeight * rowRatio};
}

juce::Rectangle<int> deletePopReach (juce::Rectangle<float> box) noexcept
{
    // A 100 by 20 box grows by 9 px on the left and right and 3.4 px above and below, then rounds
    // outwards.
    return box.expanded (0.07f * box.getWidth () + 2.0f, 0.07f * box.getHeight () + 2.0f)
        .getSmallestIntegerContainer ();
}

} // namespace quirkstave
