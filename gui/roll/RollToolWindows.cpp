/*
 * Closes the roll's floating tool windows and tells which components count as floating.
 * closeFloatingTools is the full sweep: it closes the dialogs, then clears the previews and
 * snapshots they left in the shared view, then closes the Expression panel and the extension UI.
 * The methods that touch components assert the message thread.
 */
#include "gui/roll/RollToolWindows.h"
#include "model/ThreadContract.h"

#include "gui/paint/RollView.h"
#include "gui/roll/RollAdjustTiming.h"
#include "gui/roll/RollExpressionPanel.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/RollToolWindowTypes.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"

namespace quirkstave
{

RollToolWindows::RollToolWindows (const RollPointerContext& c, RollExpressionPanel& e, RollExtensions& x,
                                  RollAdjustTiming& a, RollDetune& d, RollViewCalls& v) noexcept
    : ctx (c), expression (e), extensions (x), adjustTiming (a), detuneTool (d), viewCalls (v)
{
}

RollToolWindows::~RollToolWindows ()
{
    // Windows that were let go but not yet deleted are cleared at the latest here, so they do not
    // wait past this object's end.
    deleteReleasedWindows ();
}

// Takes the component off the roll's surface without deleting it, so ownership stays where it was;
// null does nothing.
void RollToolWindows::closeComponent (juce::Component* dialog)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (dialog == nullptr)
        return;
    ctx.surface.removeChildComponent (dialog);
    ctx.surface.repaint ();
}

void RollToolWindows::closeExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An open panel is cancelled through its controller, while one that merely exists is just
    // hidden. The note ids are cleared either way, so no later step finds the panel's old notes.
    if (expression.isOpen ())
        expression.cancelExpressionPanel ();
    else if (expressionPanel != nullptr)
        expressionPanel->setVisible (false);
    ctx.view.expressionPanelNoteIds.clear ();
}

bool RollToolWindows::isExpressionPanelDirty () const noexcept
{
    const auto& panel = expression.exprPanel;
    // Changes left in a hidden panel do not count as dirty, and the null test guards the read of
    // the flag.
    return isExpressionPanelVisible () && panel != nullptr && panel->hasUnappliedChanges;
}

void RollToolWindows::closeExtensionUi ()
{
    extensions.closeExtensionUi ();
}

void RollToolWindows::closeFloatingTools ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Every tool window closes without applying, Join Settings and the Expression panel too.
    closeToolDialog (lfoDialog);
    closeToolDialog (rampDialog);
    closeToolDialog (joinSettingsDialog);
    closeToolDialog (scaleHighlightDialog);
    closeToolDialog (strumDialog);
    closeToolDialog (keyboardMidiDialog);
    closeToolDialog (chopDialog);
    closeToolDialog (rhythmDialog);
    closeToolDialog (grooveDialog);
    closeToolDialog (quantizeDialog);
    closeToolDialog (simplifyDialog);
    closeToolDialog (pitchSimplifyDialog);
    closeToolDialog (arpDialog);
    closeToolDialog (unisonDialog);
    closeToolDialog (tuneDialog);
    closeToolDialog (equationDialog);
    auto& view = ctx.view;
    // The value -1 stands for no note, so the view no longer ties the LFO preview to one.
    view.lfoDialogNoteId = -1;
    view.lfoPreviewLfos.clear ();
    view.quantizeSnapshot.clear ();
    view.adjustTimingSnapshot.clear ();
    // Runs after its snapshot was emptied above, so dismissing finds no old timing there.
    adjustTiming.dismiss ();
    closeExpressionPanel ();
    viewCalls.closeExtensionUi (); // the extension tool panel goes unapplied, with the extension overlays
    brushStrokeActive = false;
}

bool RollToolWindows::isFloating (const juce::Component* child) const noexcept
{
    // Tool dialogs are known by their type, the other two panels by identity. Both pointers are
    // tested for null first, so a null child gives false and never matches an absent panel.
    return dynamic_cast<const FloatingToolDialog*> (child) != nullptr
           || dynamic_cast<const ToolDialog*> (child) != nullptr
           || (expressionPanel != nullptr && child == expressionPanel.getComponent ())
           || (extState != nullptr && extState->toolPanel != nullptr && child == extState->toolPanel.get ());
}

} // namespace quirkstave
