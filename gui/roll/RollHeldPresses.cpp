#include "gui/roll/RollHeldPresses.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollNoteMenu.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"

namespace quirkstave
{

RollHeldPresses::RollHeldPresses (const RollPointerContext& c, RollMenus& m, RollNoteMenu& nm, RollViewCalls& vc)
    : ctx (c), menus (m), noteMenu (nm), viewCalls (vc)
{
    clock = [] { return juce::Time::getMillisecondCounter (); };
}

bool RollHeldPresses::validNote (int index) const noexcept
{
    return index >= 0 && index < (int) ctx.view.notes.size ();
}

void RollHeldPresses::cancelStuckSegmentPress ()
{
    if (! segmentPress.armed)
        return;
    if (clock () - segmentPress.pressMs >= segmentHoldMs)
    {
        segmentPressTimedOut = true;
        auto& seq = ctx.edits.sequence ();
        seq.undo ();
        // The roll's groove copies follow the model back, as an undo does.
        const auto values = seq.getGroove ();
        auto groove = ctx.calls.viewSettings ().grooveSettings ();
        groove.on = values.grooveActive;
        groove.division = values.grooveStepsPerBeat;
        groove.swing = values.grooveSwing;
        groove.tighten = values.grooveTighten;
        viewCalls.setGrooveSettings (groove);
        seq.pushUndoSnapshot ();
        ctx.edits.syncFromModel ();
        segmentPress = {};
        // The Pencil's long hold leaves the note in the selection frame.
        if (ctx.view.currentTool == 0 && ! ctx.view.selectedNoteIds.empty ())
            ctx.view.gestures.pencilBoxSelected = true;
        ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    ctx.surface.repaint ();
}

void RollHeldPresses::openHeldContextMenus ()
{
    const auto now = clock ();
    if (pendingNoteMenu.armed && validNote (pendingNoteMenu.noteIndex) && now - pendingNoteMenu.pressMs >= menuHoldMs)
    {
        noteMenuRequest = {pendingNoteMenu.noteIndex, -1, pendingNoteMenu.x, pendingNoteMenu.y};
        pendingNoteMenu = {};
        noteMenu.request (ctx.view.notes[(size_t) noteMenuRequest.noteIndex].id, noteMenuRequest.x, noteMenuRequest.y);
        menus.showNoteContextMenu ();
    }
    if (pendingPointMenu.armed && validNote (pendingPointMenu.noteIndex)
        && now - pendingPointMenu.pressMs >= menuHoldMs)
    {
        const MenuRequest request{pendingPointMenu.noteIndex, pendingPointMenu.pointIndex, pendingPointMenu.x,
                                  pendingPointMenu.y};
        pendingPointMenu = {};
        pointMenuRequests.push_back (request);
        const auto& notes = ctx.view.notes;
        if (request.noteIndex >= 0 && request.noteIndex < (int) notes.size ())
            menus.showPitchPointMenu (notes[(size_t) request.noteIndex].id, request.pointIndex);
    }
}

} // namespace quirkstave
