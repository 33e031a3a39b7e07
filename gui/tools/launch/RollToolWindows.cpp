#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"

#include "gui/paint/RollView.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollToolWindowCalls.h"
#include "gui/tools/launch/RollToolWindowTypes.h"

namespace quirkstave
{

RollToolWindows::RollToolWindows (const RollLaunchContext& c, RollToolWindowCalls& toolCalls) noexcept
    : ctx (c), calls (toolCalls)
{
}

RollToolWindows::~RollToolWindows ()
{
    deleteReleasedWindows ();
}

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
    if (calls.expressionPanelOpen ())
        calls.cancelExpressionPanel ();
    else if (expressionPanel != nullptr)
        expressionPanel->setVisible (false);
    ctx.view.expressionPanelNoteIds.clear ();
}

bool RollToolWindows::isExpressionPanelDirty () const noexcept
{
    return isExpressionPanelVisible () && calls.expressionPanelHasUnappliedChanges ();
}

void RollToolWindows::closeExtensionUi ()
{
    calls.closeExtensionTool ();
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
    view.lfoDialogNoteId = -1;
    view.lfoPreviewLfos.clear ();
    view.quantizeSnapshot.clear ();
    view.adjustTimingSnapshot.clear ();
    calls.dismissAdjustTiming ();
    closeExpressionPanel ();
    calls.closeExtensionUi (); // the extension tool panel goes unapplied, with the extension overlays
    brushStrokeActive = false;
}

bool RollToolWindows::isFloating (const juce::Component* child) const noexcept
{
    return dynamic_cast<const FloatingToolDialog*> (child) != nullptr
           || dynamic_cast<const ToolDialog*> (child) != nullptr
           || (expressionPanel != nullptr && child == expressionPanel.getComponent ())
           || (extState != nullptr && extState->toolPanel != nullptr && child == extState->toolPanel.get ());
}

void RollToolWindows::keepUnderModals (bool modalOpen)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! modalOpen)
    {
        for (auto& window : hiddenUnderModal)
            if (window != nullptr && window->getParentComponent () == &ctx.surface)
                window->setVisible (true);
        hiddenUnderModal.clear ();
        return;
    }
    // Only the tool windows, which close by leaving the roll: the Expression and extension panels
    // close by hiding, and showing them again would reopen them.
    for (auto* child : ctx.surface.getChildren ())
        if (child->isVisible ()
            && (dynamic_cast<const FloatingToolDialog*> (child) != nullptr
                || dynamic_cast<const ToolDialog*> (child) != nullptr))
        {
            child->setVisible (false);
            hiddenUnderModal.emplace_back (child);
        }
}

} // namespace quirkstave
