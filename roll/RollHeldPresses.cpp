/*
 * Turns presses held long enough into actions: a segment press is taken back, and a note or pitch
 * point press opens its menu. Both checks are polled, compare the time of the press with the same
 * clock, and clear the press once it has fired so that it acts once.
 */
#include "roll/RollHeldPresses.h"
#include "roll/PianoRollEditor.h"

namespace quirkstave
{

RollHeldPresses::RollHeldPresses (PianoRollEditor& r) : roll (r)
{
    // Hold times are measured through this callable, so the stored press times have to come from
    // the same time base.
    clock = [] { return juce::Time::getMillisecondCounter (); };
}

// Pending presses keep an index into the notes, which may have shrunk since the press. With an
// empty list every index fails.
bool RollHeldPresses::validNote (int index) const noexcept
{
    return index >= 0 && index < (int) roll.getNotes ().size ();
}

void RollHeldPresses::cancelStuckSegmentPress ()
{
    if (! segmentPress.armed)
        return;
    if (clock () - segmentPress.pressMs >= segmentHoldMs)
    {
        segmentPressTimedOut = true;
        auto& seq = roll.getSequence ();
        // The undo comes before getGroove, so the values copied below are the restored ones.
        seq.undo ();
        // The roll's groove copies follow the model back, as an undo does.
        const auto values = seq.getGroove ();
        // Starts from the roll's current settings, so fields other than these four keep their
        // values.
        auto groove = roll.grooveSettings ();
        groove.on = values.grooveActive;
        groove.division = values.grooveStepsPerBeat;
        groove.swing = values.grooveSwing;
        groove.tighten = values.grooveTighten;
        roll.setGrooveSettings (groove);
        seq.pushUndoSnapshot ();
        roll.syncFromModel ();
        // Disarmed here, or the next poll would undo a second time.
        segmentPress = {};
        // The Pencil's long hold leaves the note in the selection frame.
        if (roll.rollView.currentTool == 0 && ! roll.rollView.selectedNoteIds.empty ())
            roll.rollView.gestures.pencilBoxSelected = true;
        roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    roll.repaint ();
}

void RollHeldPresses::openHeldContextMenus ()
{
    const auto now = clock ();
    if (pendingNoteMenu.armed && validNote (pendingNoteMenu.noteIndex) && now - pendingNoteMenu.pressMs >= menuHoldMs)
    {
        noteMenuRequest = {pendingNoteMenu.noteIndex, -1, pendingNoteMenu.x, pendingNoteMenu.y};
        // Cleared after its fields are copied and before the menu opens, so a later poll cannot
        // open it again. The -1 above stands in the point index's place: this request is for the
        // note itself.
        pendingNoteMenu = {};
        roll.noteMenu.request (roll.getNotes ()[(size_t) noteMenuRequest.noteIndex].id, noteMenuRequest.x,
                               noteMenuRequest.y);
        roll.showNoteContextMenu ();
    }
    if (pendingPointMenu.armed && validNote (pendingPointMenu.noteIndex)
        && now - pendingPointMenu.pressMs >= menuHoldMs)
    {
        const MenuRequest request{pendingPointMenu.noteIndex, pendingPointMenu.pointIndex, pendingPointMenu.x,
                                  pendingPointMenu.y};
        pendingPointMenu = {};
        pointMenuRequests.push_back (request);
        const auto& notes = roll.getNotes ();
        if (request.noteIndex >= 0 && request.noteIndex < (int) notes.size ())
            roll.menus.showPitchPointMenu (notes[(size_t) request.noteIndex].id, request.pointIndex);
    }
}

} // namespace quirkstave
