/*
 * Closes the windows and panels that float over the roll and tells which children count as
 * floating. closeFloatingTools is the full sweep: the tool dialogs go first, then the previews and
 * snapshots kept in the roll view, then the Expression and extension panels.
 */
#include "roll/RollToolWindows.h"
#include "model/ThreadContract.h"

#include "roll/PianoRollEditor.h"
#include "roll/RollToolWindowTypes.h"

namespace quirkstave
{

RollToolWindows::RollToolWindows (PianoRollEditor& r) noexcept : roll (r) {}

RollToolWindows::~RollToolWindows ()
{
    deleteReleasedWindows ();
}

// Detaches the dialog from the roll without deleting it, so its owner still has to. Null leaves
// the roll untouched.
void RollToolWindows::closeComponent (juce::Component* dialog)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (dialog == nullptr)
        return;
    roll.removeChildComponent (dialog);
    roll.repaint ();
}

void RollToolWindows::closeExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An open panel is cancelled through roll.expression; one that merely exists is hidden. The
    // note ids are dropped either way.
    if (roll.expression.isOpen ())
        roll.expression.cancelExpressionPanel ();
    else if (expressionPanel != nullptr)
        expressionPanel->setVisible (false);
    roll.rollView.expressionPanelNoteIds.clear ();
}

bool RollToolWindows::isExpressionPanelDirty () const noexcept
{
    const auto& panel = roll.expression.exprPanel;
    return isExpressionPanelVisible () && panel != nullptr && panel->hasUnappliedChanges;
}

void RollToolWindows::closeExtensionUi ()
{
    roll.extensions.closeExtensionUi ();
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
    auto& view = roll.rollView;
    // This state lives in the roll view, not in the dialogs, so closing the dialogs alone would
    // leave it behind.
    view.lfoDialogNoteId = -1;
    view.lfoPreviewLfos.clear ();
    view.quantizeSnapshot.clear ();
    view.adjustTimingSnapshot.clear ();
    roll.adjustTiming.dismiss ();
    closeExpressionPanel ();
    roll.closeExtensionUi (); // the extension tool panel goes unapplied, with the extension overlays
    brushStrokeActive = false;
}

bool RollToolWindows::isFloating (const juce::Component* child) const noexcept
{
    // Dialogs are recognised by class, the two panels by identity. The null tests keep a null
    // child from matching a panel that is gone.
    return dynamic_cast<const FloatingToolDialog*> (child) != nullptr
           || dynamic_cast<const ToolDialog*> (child) != nullptr
           || (expressionPanel != nullptr && child == expressionPanel.getComponent ())
           || (extState != nullptr && extState->toolPanel != nullptr && child == extState->toolPanel.get ());
}

} // namespace quirkstave
