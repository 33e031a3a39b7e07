/*
 * Sets the rules the roll's tool windows share: which window keeps another from opening, which one
 * receives an undo request, and how windows are taken down. The blocking checks return true after
 * showing a notice, and undoRedo returns true when the request has been dealt with, so callers go
 * on only after false. Closing is mostly put off to a later message, so that a window is not
 * destroyed inside its own callback. Released windows wait in a shared list until their message
 * arrives or the list is emptied.
 */
#include "gui/kit/ConfirmDialog.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollToolWindowCalls.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
const juce::String applyOrCancel = "Apply or Cancel first.";

/** One step of a window's own history; a window without one swallows the request. */
void stepWindowHistory (juce::Component* window, bool redo)
{
    if (auto* dialog = dynamic_cast<ToolDialog*> (window))
        dialog->stepHistory (redo);
}

/** The prompt's answer: the text goes to onConfirm only when confirmed; the prompt closes either
    way. A roll gone by then takes nothing. */
std::function<void (bool)> confirmResultCallback (juce::Component::SafePointer<juce::Component> safeRoll,
                                                  RollToolWindows& windows,
                                                  std::function<void (const juce::String&)> onConfirm)
{
    // The roll is tested before windows is touched, because that reference is usable only while
    // the roll lives. It is tested again at the end, since onConfirm may have led to the roll's
    // removal.
    return [safeRoll, &windows, onConfirm = std::move (onConfirm)] (bool confirmed)
    {
        if (safeRoll == nullptr)
            return;

        // The text is read before the prompt is released, because the slot may no longer hold it
        // afterwards.
        const auto* shown = windows.confirmDialog.get ();
        const juce::String text = shown != nullptr ? shown->getText () : juce::String ();
        windows.deleteLater (windows.confirmDialog);

        if (confirmed && onConfirm)
            onConfirm (text);

        if (safeRoll != nullptr)
            safeRoll->repaint ();
    };
}
} // namespace

// Accepts null, so slots can be passed unchecked. A hidden window awaiting deletion does not count
// as showing.
bool RollToolWindows::isToolWindowShowing (const juce::Component* window) noexcept
{
    return window != nullptr && window->isVisible ();
}

// Returns true, with a notice, when another tool window is showing. The caller passes its own
// window so that it does not block itself; Strum asked for while Ramp shows gives "Strum waits
// while Ramp is open".
bool RollToolWindows::blockIfToolWindowOpen (const juce::String& tool, const juce::Component* own)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The first showing entry names the notice, so the order matters only when several windows are
    // up. The Expression panel is entered as null unless visible.
    const std::pair<const juce::Component*, const char*> order[] = {
        {isExpressionPanelVisible () ? expressionPanel.getComponent () : nullptr, "Expression"},
        {lfoDialog.get (), "LFO"},
        {rampDialog.get (), "Ramp"},
        {arpDialog.get (), "Arp"},
        {unisonDialog.get (), "Unison"},
        {chopDialog.get (), "Chop"},
        {grooveDialog.get (), "Groove"},
        {quantizeDialog.get (), "Quantize"},
        {strumDialog.get (), "Strum"},
        {rhythmDialog.get (), "Rhythm"},
        {tuneDialog.get (), "Tune"},
        {simplifyDialog.get (), "Simplify"},
        {pitchSimplifyDialog.get (), "Simplify"},
    };

    const char* open = nullptr;

    for (const auto& [window, label] : order)
        if (window != own && isToolWindowShowing (window))
        {
            open = label;
            break;
        }

    // Adjust Timing is known here by a flag in the view instead of a window, so it is tested apart
    // from the table, and only when no window was found.
    if (open == nullptr && ctx.view.adjustTimingOpen)
        open = "Adjust Timing";

    if (open == nullptr)
        return false;

    ctx.edits.showNotice (tool + " waits while " + open + " is open", applyOrCancel, 0.0f);
    return true;
}

// A separate check for Expression and Join Settings. When both show, Expression is the one named.
bool RollToolWindows::blockIfExpressionOpen (const juce::String& tool)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Join Settings previews on the selection and reverts to the notes it saved: a tool editing
    // them meanwhile would have its work taken back, and Join's Apply would join nothing.
    const char* open = isExpressionPanelVisible ()                       ? "Expression"
                       : isToolWindowShowing (joinSettingsDialog.get ()) ? "Join"
                                                                         : nullptr;
    if (open == nullptr)
        return false;

    ctx.edits.showNotice (tool + " waits while " + open + " is open", applyOrCancel, 0.0f);
    return true;
}

// Offers the request to whatever is open, in a fixed order, and the first taker ends the search.
// False means nothing claimed it, and the caller may step the model's own history.
bool RollToolWindows::undoRedo (bool redo)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;

    // Ramp and LFO come before the Expression panel, so while one of them shows, undo steps its
    // history and leaves the panel's tags alone.
    for (juce::Component* window : std::initializer_list<juce::Component*>{rampDialog.get (), lfoDialog.get ()})
        if (isToolWindowShowing (window))
        {
            stepWindowHistory (window, redo);
            return true;
        }

    // While the Expression panel shows, undo walks its tags only; the model's history waits.
    if (isExpressionPanelVisible ())
    {
        calls.undoRedoExpression (redo);
        return true;
    }

    // An open tool panel takes the request without acting on it, so the model does not change
    // beneath it.
    if (extState != nullptr && isToolWindowShowing (extState->openToolPanel.get ()))
        return true;

    if (isToolWindowShowing (joinSettingsDialog.get ()))
    {
        stepWindowHistory (joinSettingsDialog.get (), redo);
        return true;
    }

    // A pending transform claims the request even when no step function is set.
    if (freeTransformPending)
    {
        if (freeTransformUndoStep)
            freeTransformUndoStep (redo);
        return true;
    }

    // An armed Detune gives its note back first; the undo or redo then goes on as ever.
    if (calls.detuneArmed ())
        calls.cancelDetune ();

    // These windows are asked after the armed Detune has been cancelled. One that shows steps its
    // own history, and the model is left alone.
    for (juce::Component* window :
         std::initializer_list<juce::Component*>{chopDialog.get (), quantizeDialog.get (), grooveDialog.get (),
                                                 unisonDialog.get (), arpDialog.get (), strumDialog.get ()})
        if (isToolWindowShowing (window))
        {
            stepWindowHistory (window, redo);
            return true;
        }

    // These windows have no history step here. The request is still claimed, with a message,
    // because an undo in the model would change the notes they are working on.
    const bool paused = isToolWindowShowing (rhythmDialog.get ()) || isToolWindowShowing (tuneDialog.get ())
                        || isToolWindowShowing (simplifyDialog.get ())
                        || isToolWindowShowing (pitchSimplifyDialog.get ()) || ctx.view.adjustTimingOpen;

    if (paused)
    {
        ctx.edits.showToast ("Undo is paused while this window is open - Cancel to revert", 4000);
        return true;
    }

    return false;
}

// Shows a text prompt over the whole roll. There is one at a time: a prompt still up is silenced
// and released before the new one takes the slot.
void RollToolWindows::showConfirmDialog (const juce::String& title, const juce::String& message,
                                         const juce::String& confirmLabel, const juce::String& initialText,
                                         const juce::String& fieldLabel,
                                         std::function<void (const juce::String&)> onConfirm)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The prompt still up is dropped unanswered: its own answer must not reach its callback.
    if (auto* old = confirmDialog.get ())
        old->onResult = nullptr;

    deleteLater (confirmDialog);

    auto dialog = std::make_unique<ConfirmDialog> (title, message, confirmLabel, 0, "Cancel");
    dialog->addTextField (initialText, fieldLabel);
    // The callback is given the roll as a guarded pointer and takes over onConfirm, which is empty
    // here afterwards.
    dialog->onResult = confirmResultCallback (&ctx.surface, *this, std::move (onConfirm));

    auto* shown = dialog.get ();
    confirmDialog = std::move (dialog);
    ctx.surface.addAndMakeVisible (shown);
    shown->setBounds (ctx.surface.getLocalBounds ());
    shown->toFront (true);
}

// Ends the chop in a later message, so the window can call this from its own code. A second call
// does no harm: the slot is tested again when the message runs.
void RollToolWindows::closeChopDialogAsync ()
{
    // Hidden at once, it no longer counts as the open tool window while its deletion waits.
    if (chopDialog != nullptr)
        chopDialog->setVisible (false);

    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    juce::MessageManager::callAsync (
        [safeRoll, this]
        {
            if (safeRoll == nullptr)
                return;

            auto& windows = *this;
            // The saved notes are dropped, not restored, so whatever the chop has left in the
            // sequence stays.
            windows.chopOriginals.clear ();
            windows.chopAffectedIds.clear ();

            if (windows.chopDialog != nullptr)
            {
                safeRoll->removeChildComponent (windows.chopDialog.get ());
                windows.chopDialog.reset ();
            }

            ctx.edits.syncFromModel ();
            safeRoll->repaint ();
            calls.refreshCursorIfHovered (); // the pointer may now rest on the roll, or a moved note
        });
}

// The counterpart for Join Settings. The window is not hidden beforehand, so it still counts as
// showing until the message runs, and no note cache is refreshed.
void RollToolWindows::closeJoinSettingsDialogAsync ()
{
    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    juce::MessageManager::callAsync (
        [safeRoll, this]
        {
            if (safeRoll == nullptr)
                return;

            auto& windows = *this;

            if (windows.joinSettingsDialog != nullptr)
            {
                safeRoll->removeChildComponent (windows.joinSettingsDialog.get ());
                windows.joinSettingsDialog.reset ();
            }

            safeRoll->repaint ();
            calls.refreshCursorIfHovered ();
        });
}

// Closes one oscilloscope in a later message. The pointer serves only to find the list entry and
// is not followed, so a window already gone is simply not found.
void RollToolWindows::closeOscilloscopeAsync (Oscilloscope* window)
{
    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    juce::MessageManager::callAsync (
        [safeRoll, this, window]
        {
            if (safeRoll == nullptr)
                return;

            auto& windows = *this;
            auto& list = windows.oscilloscopes;
            const auto found =
                std::find_if (list.begin (), list.end (), [window] (const auto& w) { return w.get () == window; });

            if (found != list.end ())
            {
                (*found)->stopTimer ();
                (*found)->active = false;
                (*found)->setVisible (false);
                // Taken off the roll before the erase, which destroys the window.
                safeRoll->removeChildComponent (found->get ());
                list.erase (found);
            }

            // The last window gone: the editor's callback keeps the capture while the header's scope shows.
            if (list.empty () && windows.setScopeCapture)
                windows.setScopeCapture (false);

            safeRoll->repaint ();
            calls.refreshCursorIfHovered ();
        });
}

// Takes ownership of a window and retires it: it is hidden and detached from its owner at once,
// and destroyed later. Null is accepted.
void RollToolWindows::releaseComponentLater (std::unique_ptr<juce::Component> window)
{
    if (window == nullptr)
        return;

    window->setVisible (false);

    // Whatever it still has pending reaches only the window itself from now on.
    if (auto* tool = dynamic_cast<ToolDialog*> (window.get ()))
        tool->detachFromOwner ();

    keepUntilPosted (std::move (window));
}

// Takes the component off its parent at once but keeps it alive until a posted message runs, so
// code still running inside it can finish.
void RollToolWindows::keepUntilPosted (std::unique_ptr<juce::Component> child)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (child == nullptr)
        return;

    if (auto* parent = child->getParentComponent ())
        parent->removeChildComponent (child.get ());

    // Ownership moves into the list on the next line; this pointer only identifies the entry when
    // the message arrives.
    auto* const raw = child.get ();
    released->push_back (std::move (child));
    // The message holds the list weakly: if the list has been destroyed by then, its components
    // went with it and there is nothing to do.
    juce::MessageManager::callAsync (
        [store = std::weak_ptr (released), raw]
        {
            if (auto children = store.lock ())
            {
                const auto found = std::find_if (children->begin (), children->end (),
                                                 [raw] (const auto& c) { return c.get () == raw; });
                if (found != children->end ())
                {
                    auto gone = std::move (*found); // out of the list before its destructor runs
                    children->erase (found);
                }
            }
        });
}

// Destroys the waiting windows now instead of when their messages run. Those messages then find no
// entry for them and do nothing.
void RollToolWindows::deleteReleasedWindows () noexcept
{
    // Moved out first: a window's destructor never sees the list half cleared.
    auto gone = std::move (*released);
    // Leaves the list empty whatever state the move left it in, before the destructors run on the
    // next line.
    released->clear ();
    gone.clear ();
}

} // namespace quirkstave
