/*
 * Builds the window-sized dialogs when asked and takes them down once answered, with one owning
 * pointer per kind; a null pointer means none of that kind is open. The confirmation and the guide
 * close inside their own callbacks, so they are detached at once and deleted later, while the
 * chooser closes from a posted message and is deleted directly. Where opening a dialog hides the
 * synth view's floating window, that dialog's callback restores it, so the two calls have to stay
 * paired.
 */
#include "gui/editor/EditorModals.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/DeferredRemoval.h"
#include "model/ThreadContract.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"

namespace quirkstave
{
EditorModals::EditorModals (QuirkstaveAudioProcessorEditor& w) : window (w) {}

ConfirmDialog& EditorModals::showConfirm (const juce::String& title, const juce::String& message,
                                          const juce::String& confirmText, bool destructive,
                                          const juce::String& cancelText, std::function<void (bool)> onAnswer,
                                          bool hidesFloatingWindow)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A question still open is dropped unanswered; the plug-in's window comes back if that question
    // hid it, as its cancel would have brought it, before a new question that hides it hides it again.
    if (confirmDialog != nullptr && confirmHidesFloatingWindow)
        window.getSynthView ().restoreFloatingWindow ();
    removeChildAndDeleteLater (window, confirmDialog);
    // Kept for the next call, which may have to restore the floating window for a question whose
    // callback never ran.
    confirmHidesFloatingWindow = hidesFloatingWindow;
    if (hidesFloatingWindow)
        window.getSynthView ().hideFloatingWindow ();

    confirmDialog = std::make_unique<ConfirmDialog> (title, message, confirmText, destructive ? 1 : 0, cancelText);
    auto* dialog = confirmDialog.get ();
    // The callback holds this unguarded, so silence has to clear it before the window goes.
    dialog->onResult = [this, dialog, hidesFloatingWindow, answer = std::move (onAnswer)] (bool result)
    {
        const auto act = answer; // the dialog (and this function) lives on until its deletion runs
        // A replaced question must not remove its successor: once B has taken A's place,
        // confirmDialog holds B and A's pointer no longer matches.
        if (confirmDialog.get () == dialog)
            removeChildAndDeleteLater (window, confirmDialog);
        // Restored before the answer runs, because the answer may open another question that hides
        // the window again; in the other order it would come back over that question.
        if (hidesFloatingWindow)
            window.getSynthView ().restoreFloatingWindow ();
        if (act)
            act (result);
        window.repaint ();
    };
    // addChildComponent leaves the visibility as it is, so it is set here.
    dialog->setVisible (true);
    window.addChildComponent (dialog);
    dialog->setBounds (window.getLocalBounds ());
    dialog->toFront (true);
    return *dialog;
}

MpeGuideDialog& EditorModals::showGuide (const juce::String& title, const juce::String& steps)
{
    window.getSynthView ().hideFloatingWindow ();
    removeChildAndDeleteLater (window, guideDialog);
    guideDialog = std::make_unique<MpeGuideDialog> (title, steps);
    auto* dialog = guideDialog.get ();
    dialog->onClose = [this, dialog]
    {
        if (guideDialog.get () == dialog)
            removeChildAndDeleteLater (window, guideDialog);
        window.getSynthView ().restoreFloatingWindow ();
        window.repaint ();
    };
    window.addAndMakeVisible (*dialog);
    dialog->setBounds (window.getLocalBounds ());
    dialog->toFront (true);
    // A component can take the focus only while it is showing, so this follows the adding.
    dialog->grabKeyboardFocus ();
    return *dialog;
}

void EditorModals::showOutputModeChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = window.getProcessor ();
    if (modeChooser != nullptr || p.getParts ().getEditorHandOver ().sketchStateRestored.load ()
        || p.getParts ().getEditorHandOver ().outputModeChosen.load ())
        return;
    modeChooser = std::make_unique<ModeOnboardingDialog> ();
    // The choice and its posted follow-up may run after the editor has gone, so both look it up
    // through this pointer.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    modeChooser->onModeChosen = [safe] (int mode)
    {
        auto* e = safe.getComponent ();
        if (e == nullptr)
            return;
        auto& owner = e->getProcessor ();
        auto& sketch = owner.getParts ().getSketchSettings ();
        sketch.midiOutputMode.exchange (mode); // the audio thread reads it
        auto& pill = e->getHeader ().outputModePill;
        // Mode 1 puts monoBendRange on the pill; another value puts mpePitchBendRange there.
        pill.state.singleChannel = mode == 1;
        pill.state.bendRange =
            pill.state.singleChannel ? sketch.monoBendRange.load () : sketch.mpePitchBendRange.load ();
        pill.repaint ();
        e->resized ();
        // From here on showOutputModeChooser returns early.
        owner.getParts ().getEditorHandOver ().outputModeChosen = true;
        // Removed later: the choice arrives inside the chooser's own mouse handler.
        juce::MessageManager::callAsync (
            [safe]
            {
                if (auto* editor = safe.getComponent ())
                    editor->getModals ().closeModeChooser ();
            });
    };
    window.addAndMakeVisible (*modeChooser);
    modeChooser->setBounds (window.getLocalBounds ());
    modeChooser->toFront (true);
}

// Runs from the message loop, outside the chooser's handlers, so the chooser can be deleted on the
// spot. A second choice made before the first message arrives posts a second call, which finds
// null and returns.
void EditorModals::closeModeChooser ()
{
    if (modeChooser == nullptr)
        return;
    window.removeChildComponent (modeChooser.get ());
    modeChooser.reset ();
    window.repaint ();
}

// An open guide counts as well; a confirmation counts while it is visible, not merely while it is
// held.
bool EditorModals::isShowing () const noexcept
{
    return modeChooser != nullptr || (confirmDialog != nullptr && confirmDialog->isVisible ())
           || guideDialog != nullptr;
}

// The bounds are set once on opening, so a new window size reaches open dialogs through this call.
void EditorModals::fitToWindow ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto bounds = window.getLocalBounds ();
    if (confirmDialog != nullptr)
        confirmDialog->setBounds (bounds);
    if (modeChooser != nullptr)
        modeChooser->setBounds (bounds);
    if (guideDialog != nullptr)
        guideDialog->setBounds (bounds);
}

// The chooser needs no clearing, since its handler holds a SafePointer instead of this.
void EditorModals::silence () noexcept
{
    if (confirmDialog != nullptr)
        confirmDialog->onResult = nullptr;
    if (guideDialog != nullptr)
        guideDialog->onClose = nullptr;
}

} // namespace quirkstave
