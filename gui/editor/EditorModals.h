#pragma once

#include "gui/editor/ModeOnboardingDialog.h"
#include "gui/hosting/MpeGuideDialog.h"
#include "gui/kit/ConfirmDialog.h"

#include <functional>
#include <memory>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window's modal overlays: the confirmation and the first-run output-mode chooser (the modal
    frames of later work join them here). Each covers the whole window, comes to the front and is
    closed through removeChildAndDeleteLater, since its answer arrives inside its own handlers. A
    floating plug-in window hides while a confirmation is up. The window owns this part and
    forwards its named entry points here. Message thread. */
class EditorModals
{
public:
    explicit EditorModals (QuirkstaveAudioProcessorEditor& window);

    /** Opens a confirmation over the whole window, replacing one still open (which goes
        unanswered); the answer arrives once, after which the dialog is removed and deleted later.
        hidesFloatingWindow: the floating plug-in window hides while it is open and comes back with
        the answer. Message thread. */
    ConfirmDialog& showConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                bool destructive, const juce::String& cancelText, std::function<void (bool)> onAnswer,
                                bool hidesFloatingWindow = false);
    ConfirmDialog* getConfirmDialog () const noexcept { return confirmDialog.get (); }

    /** Shows a guide card over the whole window, replacing one still open; the floating plug-in
        window hides while it is up. */
    MpeGuideDialog& showGuide (const juce::String& title, const juce::String& steps);
    MpeGuideDialog* getGuide () const noexcept { return guideDialog.get (); }

    /** Shows the output-mode chooser over the whole window, unless one is open, the processor
        loaded a saved state or its output mode was chosen already. */
    void showOutputModeChooser ();
    ModeOnboardingDialog* getModeChooser () const noexcept { return modeChooser.get (); }

    /** True while the output-mode chooser or a visible confirmation is up. */
    bool isShowing () const noexcept;
    /** Gives every open modal the window's whole bounds. */
    void fitToWindow ();
    /** At teardown: an open question gets no answer, its continuation would run into the dying
        window. */
    void silence () noexcept;

private:
    void closeModeChooser ();

    QuirkstaveAudioProcessorEditor& window;
    std::unique_ptr<ConfirmDialog> confirmDialog;
    bool confirmHidesFloatingWindow = false; // the open confirmation hid the plug-in's window
    std::unique_ptr<ModeOnboardingDialog> modeChooser;
    std::unique_ptr<MpeGuideDialog> guideDialog;
};

} // namespace quirkstave
