/*
 * Turns one press in the note area into one armed gesture by trying targets from the most specific
 * to the least: box handle, pitch point, note end, note start, note body, then empty grid. Each
 * left-button branch settles its selection changes first, then arms its gesture and returns, so
 * two targets under the pointer never both react. Middle and right presses are handed over before
 * this code touches the selection.
 */
#include "roll/PianoRollEditor.h"
#include "roll/pointer/RollGestures.h"
#include "roll/pointer/RollHitTests.h"

#include "base/StandIn.h"

namespace quirkstave
{

void RollGestures::pressStandIn (const juce::MouseEvent& e)
{
    QUIRKSTAVE_STAND_IN ("Stand-in: the click dispatcher waits for its owner; a press in the note area arms the "
                         "note, box and view gestures directly");
    auto& view = roll.rollView;
    const auto& g = roll.getGeometry ();
    const auto pos = e.position;
    if (! g.noteArea ().contains (pos))
        return;
    if (e.mods.isMiddleButtonDown ())
        return armViewPan (pos);
    if (e.mods.isRightButtonDown ())
        return armRightPress (roll.noteAt (pos.x, pos.y), pos);
    if (! e.mods.isLeftButtonDown ())
        return;

    const bool shift = e.mods.isShiftDown (), ctrl = e.mods.isCommandDown ();
    // Handles are tested before anything else because a note or point lying under one would
    // otherwise take the press.
    if (view.currentTool == 2)
        if (const int handle = hit::selectionBoxHandleAt (view, pos.x, pos.y); handle >= 0)
        {
            beginSelectionBoxScale (handle, pos);
            return;
        }

    // Ctrl toggles the note and Shift adds it. A plain press replaces the selection only when the
    // note is outside it: with {3, 5} selected, pressing 5 keeps both so the group can be dragged,
    // while pressing 7 leaves {7}.
    auto focus = [&] (int id)
    {
        if (ctrl)
        {
            if (view.selectedNoteIds.erase (id) == 0)
                view.selectedNoteIds.insert (id);
        }
        else if (! view.isNoteSelected (id))
        {
            if (! shift)
                view.selectedNoteIds.clear (), view.selectedPoints.clear (), view.selectedSegments.clear ();
            view.selectedNoteIds.insert (id);
        }
        view.focusedNoteId = id;
        roll.repaint ();
    };

    if (const auto point = hit::pitchPointAt (view, pos.x, pos.y); point.first >= 0)
    {
        // This may clear selectedPoints, so the pressed point has to be inserted after it.
        focus (point.first);
        if (! shift)
            view.selectedPoints.clear ();
        view.selectedPoints.insert (point);
        return armPointDrag (point.first, point.second, pos);
    }
    // The end edge is tested before the start edge, so it wins on a note short enough for both to
    // be hit.
    if (const int id = hit::noteEndEdgeAt (view, pos.x, pos.y); id >= 0)
    {
        focus (id);
        return armResize (id, false, pos);
    }
    if (const int id = hit::noteStartEdgeAt (view, pos.x, pos.y); id >= 0)
    {
        focus (id);
        return armResize (id, true, pos);
    }
    if (const int id = roll.noteAt (pos.x, pos.y); id >= 0)
    {
        focus (id);
        armNoteMove (id, pos, shift);
        // A Ctrl press may just have removed this note from the selection; the count check then
        // falls back to sounding the single note.
        if (view.selectedNoteIds.size () > 1 && view.selectedNoteIds.count (id) != 0)
            previewSelectionAt (pos.x);
        else if (const auto* note = roll.findCachedNote (id))
            startMoveAudition (*note);
        return;
    }
    if (! shift)
    {
        view.selectedNoteIds.clear (), view.selectedPoints.clear (), view.selectedSegments.clear ();
        view.focusedNoteId = -1;
    }
    armBoxSelect (pos, view.currentTool == 1);
}

} // namespace quirkstave
