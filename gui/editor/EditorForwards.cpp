/*
 * Passes calls on the editor window to the part that does the work, such as the roll, the header,
 * the file commands, the menus, the window fit or the transport. Most bodies are one call, often
 * behind a message-thread assertion, so the rules and the state belong to the part called. Some
 * names are second doors to the same work: the grip's resize calls run through the window-resize
 * calls, and toggleFullscreen runs through toggleFitMode. A few functions do more than forward:
 * they take ownership of an object, build the window grip, or make the display-synchronised
 * callback that drives the playhead.
 */
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorMidiSettings.h"
#include "gui/editor/EditorPerfTrace.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/OutputModeCallout.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/SynthQuickStartCard.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"

// The window's named entry points that hand their work to the parts it owns.

namespace quirkstave
{

// The roll's answer goes back to JUCE unchanged: true ends the key event here, false lets it
// travel on to the parent component.
bool QuirkstaveAudioProcessorEditor::keyStateChanged (bool isKeyDown)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return roll.keyStateChanged (isKeyDown);
}

void QuirkstaveAudioProcessorEditor::showVoiceNotice (const juce::String& title, const juce::String& detail)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    roll.showNotice (title, detail, 0.0f);
}

void QuirkstaveAudioProcessorEditor::updateSynthTabLabel (const juce::String& name)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    header.updateSynthTabLabel (name);
}

void QuirkstaveAudioProcessorEditor::updateViewSwitchTip ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    header.updateViewSwitchTip ();
}

// The window takes ownership in a single slot, so a later call replaces the object kept before it,
// and a null pointer empties the slot.
void QuirkstaveAudioProcessorEditor::keepOnDemandObject (std::unique_ptr<juce::Component> object)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    onDemandObject = std::move (object);
}

// Builds the attachment but does not keep it: the caller owns it, and destroying it ends the
// callbacks. setRollVBlank is where the window stores one.
std::unique_ptr<juce::VBlankAttachment>
QuirkstaveAudioProcessorEditor::makePlayheadVBlank (juce::Component& component, QuirkstaveAudioProcessorEditor& editor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The callback holds a safe pointer instead of the reference, because the attachment may
    // outlive the editor. Once the editor is gone the pointer reads null and the callback does
    // nothing.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&editor);
    return std::make_unique<juce::VBlankAttachment> (&component,
                                                     [safe]
                                                     {
                                                         if (safe != nullptr)
                                                             safe->smoothPlayheadTick ();
                                                     });
}

void QuirkstaveAudioProcessorEditor::smoothPlayheadTick ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    tick.smoothPlayheadTick ();
}

// Fills grip slot 0. A second call replaces the grip, and the old one leaves the window as it is
// destroyed.
void QuirkstaveAudioProcessorEditor::makeWindowGrip ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    grips[0] = std::make_unique<WindowGrip> (*this, 0);
    addAndMakeVisible (*grips[0]);
    // JUCE keeps always-on-top children in front of ordinary siblings, so a view added or raised
    // later cannot cover the grip and take its mouse events.
    grips[0]->setAlwaysOnTop (true);
}

// Starts a drag on windowDragFlush. The three functions after this one act on the same object, so
// the moves and flushes of a drag belong between this call and endWindowResize.
void QuirkstaveAudioProcessorEditor::beginWindowResize (juce::Point<int> screenPointer)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    windowDragFlush.begin (screenPointer);
}

void QuirkstaveAudioProcessorEditor::dragWindowResize (int dx, int dy)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    windowDragFlush.resizeBy ({dx, dy});
}

void QuirkstaveAudioProcessorEditor::applyPendingWindowSize ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    windowDragFlush.flush ();
}

void QuirkstaveAudioProcessorEditor::endWindowResize ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    windowDragFlush.end ();
}

// windowFit is used without a null test, so it must exist before anything asks. The header's
// fullscreen button asks through the callback that EditorHeader::wire installs.
bool QuirkstaveAudioProcessorEditor::isFullscreen () const noexcept
{
    return windowFit->isFullscreen ();
}

void QuirkstaveAudioProcessorEditor::setEditorResizeLimits (int wantWidth, int wantHeight)
{
    windowFit->setResizeLimits (wantWidth, wantHeight);
}

void QuirkstaveAudioProcessorEditor::updateResizeLimits (int wantWidth, int wantHeight)
{
    setEditorResizeLimits (wantWidth, wantHeight);
}

// The thread assertion is reached inside beginWindowResize; the same holds for the two grip
// functions that follow.
void QuirkstaveAudioProcessorEditor::beginGripResize (juce::Point<int> screenPointer)
{
    beginWindowResize (screenPointer);
}

// An offset of (12, -5) is passed as dx 12 and dy -5, and dragWindowResize packs the pair into one
// value again.
void QuirkstaveAudioProcessorEditor::gripResizeBy (juce::Point<int> offset)
{
    dragWindowResize (offset.x, offset.y);
}

void QuirkstaveAudioProcessorEditor::flushGripResize ()
{
    applyPendingWindowSize ();
}

void QuirkstaveAudioProcessorEditor::toggleFitMode ()
{
    windowFit->toggleFitMode ();
}

// Fullscreen and fit mode are one toggle, so calling both in a row switches twice.
void QuirkstaveAudioProcessorEditor::toggleFullscreen ()
{
    toggleFitMode ();
}

void QuirkstaveAudioProcessorEditor::postFullscreenRefit ()
{
    windowFit->postFullscreenRefit ();
}

void QuirkstaveAudioProcessorEditor::dismissPillCallout ()
{
    callout->dismiss ();
}

bool QuirkstaveAudioProcessorEditor::isQuickStartHotspot (juce::Point<float> position) const
{
    return quickStart->isHotspot (position);
}

bool QuirkstaveAudioProcessorEditor::quickStartHotSpotAt (juce::Point<float> position) const
{
    return isQuickStartHotspot (position);
}

void QuirkstaveAudioProcessorEditor::fitEditorWindow ()
{
    windowFit->fitToDisplay ();
}

void QuirkstaveAudioProcessorEditor::growToHostedEditor ()
{
    windowFit->growToHostedEditor ();
}

// Takes ownership. Replacing the attachment destroys the old one, which stops its callbacks, so
// the roll never has two running from this slot; null stops them altogether.
void QuirkstaveAudioProcessorEditor::setRollVBlank (std::unique_ptr<juce::VBlankAttachment> attachment)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    rollVBlank = std::move (attachment);
}

void QuirkstaveAudioProcessorEditor::showFileMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->showFileMenu ();
}

void QuirkstaveAudioProcessorEditor::showOptionsMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->showOptionsMenu ();
}

void QuirkstaveAudioProcessorEditor::showRecordMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->showRecordMenu ();
}

void QuirkstaveAudioProcessorEditor::showSynthTabMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->showSynthTabMenu ();
}

void QuirkstaveAudioProcessorEditor::showSynthMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->showSynthMenu ();
}

void QuirkstaveAudioProcessorEditor::showPluginScanMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->showPluginScanMenu ();
}

// Returning does not mean the sketch is on disk: without a usable path a chooser opens, and the
// writing waits for its answer.
void QuirkstaveAudioProcessorEditor::saveSketch ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    files->saveSketch ();
}

void QuirkstaveAudioProcessorEditor::showSaveSketchAsChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    files->showSaveSketchAsChooser ();
}

// The user is asked what to load after the file is read, so callers must not expect the new sketch
// to be in place on return.
void QuirkstaveAudioProcessorEditor::openSketchFile (const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    files->openSketchFile (file);
}

void QuirkstaveAudioProcessorEditor::showOpenSketchChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    files->showOpenSketchChooser ();
}

void QuirkstaveAudioProcessorEditor::autosaveTick ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    files->autosaveTick ();
}

void QuirkstaveAudioProcessorEditor::showExportMidiChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    files->showExportMidiChooser ();
}

// Destroys the dialog at once, so code running inside it must not touch it after this call. With
// no dialog open it does nothing.
void QuirkstaveAudioProcessorEditor::closeVoiceSettingsDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    voiceWindow.reset ();
}

void QuirkstaveAudioProcessorEditor::togglePlayback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    transport.togglePlayback ();
}

void QuirkstaveAudioProcessorEditor::toggleLoopPlayback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    transport.clickLoop ();
}

void QuirkstaveAudioProcessorEditor::showMidiSettingsDialog (int page)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    midiSettings->show (page);
}

// The returned reference is the dialog, not the answer. The answer arrives through onAnswer, which
// is moved along so that what it captured is not copied again.
ConfirmDialog& QuirkstaveAudioProcessorEditor::showConfirm (const juce::String& title, const juce::String& message,
                                                            const juce::String& confirmText, bool destructive,
                                                            const juce::String& cancelText,
                                                            std::function<void (bool)> onAnswer,
                                                            bool hidesFloatingWindow)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return modals.showConfirm (title, message, confirmText, destructive, cancelText, std::move (onAnswer),
                               hidesFloatingWindow);
}

void QuirkstaveAudioProcessorEditor::resetWorkspace (bool confirmed)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->resetWorkspace (confirmed);
}

void QuirkstaveAudioProcessorEditor::newWorkspace ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus->newWorkspace ();
}

void QuirkstaveAudioProcessorEditor::showOutputModeChooser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    modals.showOutputModeChooser ();
}

// Opens the chooser without any condition of its own; the thread assertion is in
// showOutputModeChooser.
void QuirkstaveAudioProcessorEditor::offerOutputModeChooser ()
{
    showOutputModeChooser ();
}

void QuirkstaveAudioProcessorEditor::refreshMidiPortLists ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    midiSettings->refreshMidiSettingsDialog ();
}

void QuirkstaveAudioProcessorEditor::paintSynthQuickStart (juce::Graphics& g)
{
    quickStart->paint (g);
}

void QuirkstaveAudioProcessorEditor::handleQuickStartClick (juce::Point<float> position)
{
    quickStart->handleClick (position);
}

void QuirkstaveAudioProcessorEditor::togglePerfTrace ()
{
    perfTrace->toggle ();
}

void QuirkstaveAudioProcessorEditor::perfTraceTick ()
{
    perfTrace->tick ();
}

juce::String QuirkstaveAudioProcessorEditor::perfReportText ()
{
    return perfTrace->reportText ();
}

void QuirkstaveAudioProcessorEditor::updateSynthMpeVerdict ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    synthLoads->updateSynthMpeVerdict ();
}

void QuirkstaveAudioProcessorEditor::checkVitalSetup ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    synthLoads->checkVitalSetup ();
}

} // namespace quirkstave
