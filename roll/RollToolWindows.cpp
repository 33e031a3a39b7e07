#include "roll/RollToolWindows.h"
#include "model/ThreadContract.h"

#include "roll/PianoRollEditor.h"

namespace quirkstave
{

RollToolWindows::~RollToolWindows () = default;

void RollToolWindows::closeToolDialog (std::unique_ptr<juce::Component>& dialog)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (dialog == nullptr)
        return;
    roll.removeChildComponent (dialog.get ());
    dialog.reset ();
    roll.repaint ();
}

void RollToolWindows::closeExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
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
    for (auto* dialog :
         {&lfoDialog, &rampDialog, &joinSettingsDialog, &scaleHighlightDialog, &strumDialog, &keyboardMidiDialog,
          &chopDialog, &rhythmDialog, &grooveDialog, &quantizeDialog, &simplifyDialog, &pitchSimplifyDialog, &arpDialog,
          &unisonDialog, &tuneDialog, &equationDialog})
        closeToolDialog (*dialog);
    auto& view = roll.rollView;
    view.lfoDialogNoteId = -1;
    view.lfoPreviewLfos.clear ();
    view.quantizeSnapshot.clear ();
    view.adjustTimingSnapshot.clear ();
    roll.adjustTiming.dismiss ();
    closeExpressionPanel ();
    closeExtensionUi ();
    brushStrokeActive = false;
}

bool RollToolWindows::isFloating (const juce::Component* child) const noexcept
{
    return dynamic_cast<const FloatingToolDialog*> (child) != nullptr
           || dynamic_cast<const ToolDialog*> (child) != nullptr
           || (expressionPanel != nullptr && child == expressionPanel.getComponent ())
           || (extState != nullptr && extState->toolPanel != nullptr && child == extState->toolPanel.get ());
}

} // namespace quirkstave
