/*
 * Handles the ruler strip of the header: a press clears the selection, grabs one of its edges,
 * starts a new range or scrubs the playhead. press () raises either scrubActive or
 * rangeDragActive, drag () follows that flag and release () lowers it, each returning true when it
 * used the event. A range is kept as a fixed anchor plus a moving end, so it stays ordered
 * whichever way the pointer travels.
 */
#include "roll/pointer/RulerClicks.h"

#include "roll/PianoRollEditor.h"

namespace quirkstave
{

namespace
{
bool hits (const juce::Rectangle<float>& r, juce::Point<float> p) noexcept
{
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

// The lower edge is exclusive, so a point exactly at headerHeight is outside the ruler.
bool RulerClicks::contains (juce::Point<float> p) const noexcept
{
    const auto& g = roll.getGeometry ();
    return p.x >= (float) g.keysWidth && p.y >= (float) g.headerToolRowHeight && p.y < (float) g.headerHeight;
}

double RulerClicks::beatAt (float x, bool alt) const
{
    return roll.snapBeatToGridNonNegative (roll.getGeometry ().xToBeat (x), alt);
}

void RulerClicks::setPlayhead (double beat)
{
    roll.playheadMarker = juce::jmax (0.0, beat);
    // During playback only the marker moves; the running playhead position is left alone.
    if (! roll.rollView.isPlaying.load ())
        roll.rollView.playheadBeat.store (roll.playheadMarker);
    roll.repaint ();
}

void RulerClicks::startRange (double beat, bool right)
{
    // This and the saved copy must be taken before selection is overwritten below. release () puts
    // the copy back after a right click.
    modifyExisting = right && selection.exists && selection.end - selection.start > 1.0e-6;
    previous = selection;
    rangeDragActive = true;
    edgeDrag = false;
    rightPress = right;
    selectNotes = right || roll.getTool () == 2;
    rangeAnchorBeat = beat;
    selection = {true, beat, beat};
    roll.setActiveGesture ((int) GestureKind::rulerRange);
}

bool RulerClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount)
{
    if (! contains (p))
        return false;
    const bool right = mods.isRightButtonDown (), left = mods.isLeftButtonDown ();

    if (left && selection.exists && hits (clearButtonRect, p))
    {
        selection = {};
        rangeDragActive = false;
        clearButtonRect = {};
        roll.repaint ();
        return true;
    }
    // The opposite edge becomes the anchor. With a selection from 4 to 8, grabbing the start
    // anchors at 8, and dragging on to 10 turns the range into 8 to 10. The start handle wins
    // where both overlap.
    if (left && selection.exists && selection.end > selection.start)
        for (const bool startEdge : {true, false})
            if (hits (startEdge ? startHandleRect : endHandleRect, p))
            {
                // With these cleared, releasing an edge drag neither selects notes nor restores an
                // earlier range.
                modifyExisting = selectNotes = rightPress = false;
                rangeAnchorBeat = startEdge ? selection.end : selection.start;
                edgeDrag = rangeDragActive = true;
                roll.setActiveGesture ((int) GestureKind::rulerRange);
                roll.repaint ();
                return true;
            }

    const int tool = roll.getTool ();
    // Tool 2 starts a range on a plain press; tools 0 and 1 need the right button or a double
    // click. Whatever is left scrubs the playhead.
    if (tool == 2 || ((tool == 0 || tool == 1) && (right || clickCount >= 2)))
    {
        startRange (beatAt (p.x, mods.isAltDown ()), right);
        roll.repaint ();
        return true;
    }

    setPlayhead (beatAt (p.x, mods.isAltDown ()));
    scrubActive = true;
    roll.setActiveGesture ((int) GestureKind::rulerScrub);
    return true;
}

bool RulerClicks::drag (juce::Point<float> p, bool alt)
{
    if (scrubActive)
    {
        setPlayhead (beatAt (p.x, alt));
        return true;
    }
    if (! rangeDragActive)
        return false;
    const double a = beatAt (p.x, alt);
    selection = {true, juce::jmin (a, rangeAnchorBeat), juce::jmax (a, rangeAnchorBeat)};
    roll.repaint ();
    return true;
}

bool RulerClicks::release ()
{
    if (scrubActive)
    {
        scrubActive = false;
        roll.clearActiveGesture ();
        roll.repaint ();
        return true;
    }
    if (! rangeDragActive)
        return false;
    rangeDragActive = edgeDrag = false;
    roll.clearActiveGesture ();
    // Judged by the largest distance reached during the press, so dragging out and back again is
    // not a click.
    const bool click = roll.clicks.records.maxDragDistance < 4.0f;
    if (rightPress && click)
    {
        // Stand-in: the loop and trigger menu of a right click waits for the loop markers; the
        // selection before the click is kept.
        selection = previous;
    }
    else if (selection.end - selection.start < 1.0e-6)
    {
        // A range press without movement leaves start equal to end, so it clears the selection.
        selection = {};
    }
    else
    {
        setPlayhead (selection.start);
        if (selectNotes)
        {
            auto& view = roll.rollView;
            view.selectedNoteIds.clear ();
            view.selectedPoints.clear ();
            int first = -1;
            // Both comparisons are strict, so touching is not overlapping: for a range from 4 to
            // 8, a note from 2 to 4 stays out and one from 3 to 5 is selected.
            for (const auto& n : roll.getNotes ())
                if (n.start < selection.end && selection.start < n.endBeat ())
                {
                    view.selectedNoteIds.insert (n.id);
                    if (first < 0)
                        first = n.id;
                }
            // Focus goes to the first match in note order and stays where it was when the range
            // covers no note.
            if (first >= 0)
                view.focusedNoteId = first;
        }
    }
    rightPress = selectNotes = modifyExisting = false;
    roll.repaint ();
    return true;
}

} // namespace quirkstave
