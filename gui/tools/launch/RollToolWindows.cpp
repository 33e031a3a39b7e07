#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"

#include "gui/paint/RollView.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollToolWindowCalls.h"
#include "gui/tools/launch/RollToolWindowTypes.h"

#include <algorithm>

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
    view.adjustTimingBaseNotes.clear ();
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
           || (extState != nullptr && extState->openToolPanel != nullptr && child == extState->openToolPanel.get ());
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
        for (auto& veiled : veiledUnderModal)
            if (veiled.panel != nullptr)
            {
                veiled.panel->setAlpha (veiled.alpha);
                veiled.panel->setInterceptsMouseClicks (veiled.clicks, veiled.childClicks);
            }
        veiledUnderModal.clear ();
        return;
    }
    // The tool windows close by leaving the roll, so they hide and come back.
    for (auto* child : ctx.surface.getChildren ())
        if (child->isVisible ()
            && (dynamic_cast<const FloatingToolDialog*> (child) != nullptr
                || dynamic_cast<const ToolDialog*> (child) != nullptr))
        {
            child->setVisible (false);
            hiddenUnderModal.emplace_back (child);
        }
    // The panels that close by hiding keep being shown (showing one again would reopen it after a
    // close meanwhile): they draw nothing and the pointer reaches the modal through them.
    for (auto* child : ctx.surface.getChildren ())
    {
        const bool closesByHiding =
            dynamic_cast<const StampPalette*> (child) != nullptr || child->getName () == "stampGhosts"
            || (expressionPanel != nullptr && child == expressionPanel.getComponent ())
            || (extState != nullptr && extState->openToolPanel != nullptr && child == extState->openToolPanel.get ());
        if (! closesByHiding)
            continue;
        if (std::none_of (veiledUnderModal.begin (), veiledUnderModal.end (),
                          [child] (const Veiled& v) { return v.panel == child; }))
        {
            // The roll paints some of them among its stages, see-through in their own turn: they
            // come back as they were, not opaque.
            Veiled veiled{child, child->getAlpha ()};
            child->getInterceptsMouseClicks (veiled.clicks, veiled.childClicks);
            veiledUnderModal.push_back (std::move (veiled));
        }
        // Set again on each paint: the playhead's hand-over may have made it opaque meanwhile.
        child->setAlpha (0.0f);
        child->setInterceptsMouseClicks (false, false);
        if (child->hasKeyboardFocus (true) && ctx.surface.isShowing ())
            ctx.surface.grabKeyboardFocus ();
    }
}

} // namespace quirkstave
