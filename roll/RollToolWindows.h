#pragma once

#include "base/StandIn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

class PianoRollEditor;

/** A tool dialog that floats over the roll: the roll keeps it inside its floating area whenever
    the dialog or the roll moves. Message thread. */
class FloatingToolDialog
{
public:
    virtual ~FloatingToolDialog () = default;
};

/** The tool windows, panels and pattern-wide tools that hang off the roll: each window is null
    while it is closed, and an open one is a child of the roll, which made it and deletes it when
    it closes. The launchers open them here; the roll closes them all when it shows another
    pattern or goes. Message thread. */
class RollToolWindows
{
public:
    explicit RollToolWindows (PianoRollEditor& r) noexcept : roll (r) {}
    ~RollToolWindows ();

    QUIRKSTAVE_STAND_IN ("Stand-in: the dialogs' classes wait for their tools");
    std::unique_ptr<juce::Component> lfoDialog, rampDialog, joinSettingsDialog, scaleHighlightDialog, strumDialog,
        keyboardMidiDialog, chopDialog, rhythmDialog, grooveDialog, quantizeDialog, simplifyDialog, pitchSimplifyDialog,
        arpDialog, unisonDialog, tuneDialog, equationDialog, midiTriggerDialog, jiRatioDialog, confirmDialog;
    /** Removes the dialog from the roll and deletes it; nothing when it is closed. */
    void closeToolDialog (std::unique_ptr<juce::Component>& dialog);
    /** Everything that hangs off the roll for one pattern: tool windows, panels, previews. */
    void closeFloatingTools ();

    /** The extension state of this roll, made when extensions are first used. */
    struct ExtState
    {
        std::unique_ptr<juce::Component> toolPanel; // the open extension tool panel
    };
    std::shared_ptr<ExtState> extState;
    /** Closes an open extension tool panel without applying it. */
    void closeExtensionUi ();

    /** The Expression panel while it exists. */
    juce::Component::SafePointer<juce::Component> expressionPanel;
    bool isExpressionPanelVisible () const { return expressionPanel != nullptr && expressionPanel->isVisible (); }
    /** Hides the Expression panel and forgets the notes it was opened on. Nothing is written
        back: the panel shown today edits nothing, so its unapplied-edits flag is only cleared. */
    void closeExpressionPanel ();

    /** What the pattern-wide tools keep while they run. */
    bool freeTransformPending = false; // Free Transform holds moved notes not yet applied
    bool expressionPanelDirty = false; // the Expression panel holds unapplied edits
    bool performTakeRecording = false; // a Perform-tool take is being recorded in the roll
    bool brushStrokeActive = false, extractionRunning = false, stateNameEditing = false;
    /** Whether a window or panel floats over the roll and is kept inside its floating area. */
    bool isFloating (const juce::Component* child) const noexcept;

private:
    PianoRollEditor& roll;
    JUCE_DECLARE_NON_COPYABLE (RollToolWindows)
};

} // namespace quirkstave
