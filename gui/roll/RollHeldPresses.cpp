/*
 * Undoes a segment press that has stayed armed too long, then brings the groove settings, the
 * selection flag and the mouse cursor in line with the restored model.
 */
#include "gui/roll/RollHeldPresses.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"

namespace quirkstave
{

RollHeldPresses::RollHeldPresses (const RollPointerContext& c, RollViewCalls& vc) : ctx (c), viewCalls (vc)
{
    clock = [] { return juce::Time::getMillisecondCounter (); };
}

void RollHeldPresses::cancelStuckSegmentPress ()
{
    if (! segmentPress.armed)
        return;
    // Unsigned subtraction stays right when the counter wraps: pressed at 4294967000 and read at
    // 1100, the difference is 1396, past the limit of 1300.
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
        // Disarmed here, so the next tick returns at the top instead of undoing a second step.
        segmentPress = {};
        // The Pencil's long hold leaves the note in the selection frame.
        if (ctx.view.currentTool == 0 && ! ctx.view.selectedNoteIds.empty ())
            ctx.view.gestures.pencilBoxSelected = true;
        ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    ctx.surface.repaint ();
}

} // namespace quirkstave
