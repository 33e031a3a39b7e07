#pragma once

#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/visualizer/Oscilloscope.h"
#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

namespace quirkstave
{

class RollToolWindowCalls;
struct RollLaunchContext;
class ArpDialog;
class ChopDialog;
class ConfirmDialog;
class EquationDialog;
class GrooveDialog;
class JiRatioDialog;
class JoinSettingsDialog;
class KeyboardMidiDialog;
class LFODialog;
class PitchSimplifyDialog;
class QuantizeDialog;
class RampDialog;
class RhythmDialog;
class ScaleHighlightDialog;
class SimplifyDialog;
class StrumDialog;
class TuneDialog;
class UnisonDialog;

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
    RollToolWindows (const RollLaunchContext& c, RollToolWindowCalls& calls) noexcept;
    ~RollToolWindows ();

    std::unique_ptr<LFODialog> lfoDialog;
    std::unique_ptr<RampDialog> rampDialog;
    std::unique_ptr<JoinSettingsDialog> joinSettingsDialog;
    std::unique_ptr<ScaleHighlightDialog> scaleHighlightDialog;
    std::unique_ptr<StrumDialog> strumDialog;
    std::unique_ptr<KeyboardMidiDialog> keyboardMidiDialog;
    std::unique_ptr<ChopDialog> chopDialog;
    std::unique_ptr<RhythmDialog> rhythmDialog;
    std::unique_ptr<GrooveDialog> grooveDialog;
    std::unique_ptr<QuantizeDialog> quantizeDialog;
    std::unique_ptr<SimplifyDialog> simplifyDialog;
    std::unique_ptr<PitchSimplifyDialog> pitchSimplifyDialog;
    std::unique_ptr<ArpDialog> arpDialog;
    std::unique_ptr<UnisonDialog> unisonDialog;
    std::unique_ptr<TuneDialog> tuneDialog;
    std::unique_ptr<EquationDialog> equationDialog;
    std::unique_ptr<JiRatioDialog> jiRatioDialog;
    std::unique_ptr<ConfirmDialog> confirmDialog;
    /** Removes the dialog from the roll and deletes it; nothing when it is closed. */
    template <typename Dialog>
    void closeToolDialog (std::unique_ptr<Dialog>& dialog)
    {
        closeComponent (dialog.get ());
        dialog.reset ();
    }
    /** Everything that hangs off the roll for one pattern: tool windows, panels, previews. */
    void closeFloatingTools ();

    /** The extension state of this roll, made when extensions are first used; nothing of it
        outlives the roll. */
    struct ExtState
    {
        juce::var clickedNote; // the right-clicked note while a note-menu entry runs
        ExtensionRegistry registry;
        bool extensionsLoaded = false;
        std::vector<std::pair<int, int>> menuItems;     // (extension, entry) behind item 30000 + n
        std::unique_ptr<juce::Component> openToolPanel; // the open extension tool panel
        /** The pages over the roll: About, a review, the Extensions Library and a shortcut's key
            capture; each null while closed. The extension controller makes and closes them. */
        std::unique_ptr<juce::Component> aboutPanel, reviewPanel, libraryPanel, shortcutCapture;
        juce::String folderSignature;
        std::map<juce::String, juce::String> shortcuts; // "<extension id>/<entry id>" -> key
        struct Watch : juce::Timer
        {
            std::function<void ()> onTick;
            void timerCallback () override
            {
                if (onTick)
                    onTick ();
            }
        } watch;
    };
    std::shared_ptr<ExtState> extState;
    /** Closes an open extension tool panel without applying it, and the extension pages. */
    void closeExtensionUi ();

    /** The Expression panel while it exists. */
    juce::Component::SafePointer<juce::Component> expressionPanel;
    bool isExpressionPanelVisible () const { return expressionPanel != nullptr && expressionPanel->isVisible (); }
    /** Cancels an open Expression panel: its notes go back as they were before it opened. */
    void closeExpressionPanel ();
    /** The open Expression panel holds edits not yet applied. */
    bool isExpressionPanelDirty () const noexcept;

    /** What the pattern-wide tools keep while they run. */
    bool freeTransformPending = false; // Free Transform holds moved notes not yet applied
    bool brushStrokeActive = false, stateNameEditing = false;
    //==================================================================== the tool window protocol
    // (RollToolProtocol.cpp)
    /** Open: the window exists and is visible. A closing window is hidden first, so it no longer
        counts. */
    static bool isToolWindowShowing (const juce::Component* window) noexcept;
    /** Refuses a tool (with a notice naming the first open window) while any counted tool window
        is open. The tool's own window (`own`) does not count: its launcher replaces it. */
    bool blockIfToolWindowOpen (const juce::String& tool, const juce::Component* own = nullptr);
    /** Refuses a tool (with a notice) while the Expression panel or Join Settings previews. */
    bool blockIfExpressionOpen (const juce::String& tool);
    /** Undo or redo for the open tool windows first; false when the note model's own undo is to
        run. */
    bool undoRedo (bool redo);
    /** A one-field text prompt over the whole roll; confirmed, the callback gets the text. A
        prompt still up is closed unanswered. */
    void showConfirmDialog (const juce::String& title, const juce::String& message, const juce::String& confirmLabel,
                            const juce::String& initialText, const juce::String& fieldLabel,
                            std::function<void (const juce::String&)> onConfirm);
    /** Posted closes: each does nothing once the roll is gone. */
    void closeChopDialogAsync ();
    void closeJoinSettingsDialogAsync ();
    void closeOscilloscopeAsync (Oscilloscope* window);
    /** Hides the window, takes it out of its slot, cuts a tool window's callbacks and deletes it on
        a posted call, safely from inside its own callbacks. The roll keeps it until then: should the
        roll go first, the window goes with it, so nothing it still has pending (a slider's posted
        change, a timer) outlives the roll. */
    template <typename Dialog>
    void releaseLater (std::unique_ptr<Dialog>& slot)
    {
        releaseComponentLater (std::unique_ptr<juce::Component> (slot.release ()));
    }
    /** Takes a child of the roll out of its slot and out of the roll (with the usual notices) and
        deletes it on a posted call, safely from inside its own callbacks; the roll keeps it until
        then, as it keeps a released window. An empty slot does nothing. */
    template <typename Child>
    void deleteLater (std::unique_ptr<Child>& slot)
    {
        static_assert (std::is_base_of_v<juce::Component, Child>, "only components have a parent to leave");
        keepUntilPosted (std::unique_ptr<juce::Component> (slot.release ()));
    }
    /** Deletes now every released window whose posted call has not come yet; the roll does it
        when it goes. */
    void deleteReleasedWindows () noexcept;
    /** How many released windows wait for their posted call. */
    std::size_t releasedWindowCount () const noexcept { return released->size (); }

    /** The scope windows over the roll; the processor captures for them while any is open. */
    std::vector<std::unique_ptr<Oscilloscope>> oscilloscopes;
    /** Sets the processor's scope-capture flag; the editor fills it, and keeps the capture on while
        the header's scope shows. */
    std::function<void (bool)> setScopeCapture;
    /** Gives a new scope window what it reads of the processor; the editor fills it. */
    std::function<void (Oscilloscope&)> connectScope;

    /** The notes the chop preview began from, and the notes it touched. */
    std::vector<NoteData> chopOriginals;
    std::set<int> chopAffectedIds;

    /** Free Transform's own undo step (redo flag); empty swallows the request. */
    std::function<void (bool)> freeTransformUndoStep;

    /** Whether a window or panel floats over the roll and is kept inside its floating area. */
    bool isFloating (const juce::Component* child) const noexcept;

    /** A modal the roll paints is drawn under the roll's children: while one is open the tool
        windows floating over the roll hide, and the ones hidden so come back when none is; the
        panels that close by hiding (Expression, an extension's panel, the Stamp palette and its
        ghosts) stay shown but draw nothing and let the pointer through. The roll's paint calls it. */
    void keepUnderModals (bool modalOpen);

private:
    const RollLaunchContext& ctx;
    RollToolWindowCalls& calls;

    // Shared with no one: the posted deletes hold it weakly, so a delete arriving after the roll
    // finds nothing.
    std::shared_ptr<std::vector<std::unique_ptr<juce::Component>>> released =
        std::make_shared<std::vector<std::unique_ptr<juce::Component>>> ();
    // The tool windows a modal hid; one closed meanwhile has left the roll and stays hidden.
    std::vector<juce::Component::SafePointer<juce::Component>> hiddenUnderModal;
    /** A panel that closes by hiding, made see-through and deaf to the pointer under a modal, with
        the opacity and pointer flags it had. */
    struct Veiled
    {
        juce::Component::SafePointer<juce::Component> panel;
        float alpha = 1.0f;
        bool clicks = true, childClicks = true;
    };
    std::vector<Veiled> veiledUnderModal;

    void closeComponent (juce::Component* dialog);
    void releaseComponentLater (std::unique_ptr<juce::Component> window);
    void keepUntilPosted (std::unique_ptr<juce::Component> child);
    JUCE_DECLARE_NON_COPYABLE (RollToolWindows)
};

} // namespace quirkstave
