#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

class ExtensionCalls;
class ExtensionRegistry;
class ExtensionPanel;
class RollExtensionLibrary;
struct ExtensionEntry;
struct NoteData;
class RollLoopMenu;
class RollMenus;
class RollNoteDesign;
class RollPitchOps;
class RollRowCard;
class RollToolWindows;
class RollViewCalls;
class RulerClicks;
struct RollPointerContext;

/** The controllers the extensions read and hand work to. */
struct RollExtensionParts
{
    RollToolWindows& toolWindows;
    RollMenus& menus;
    RollNoteDesign& design;
    RulerClicks& ruler;
    RollRowCard& rowCard;
    RollLoopMenu& loopMenu;
    RollPitchOps& pitchOps;
};

/** The roll's side of the extensions: loading, the Extensions menus, running commands, the
    review before an extension first runs, shortcuts and the folder watch. Its state lives in
    the roll's extension state (RollToolWindows::ExtState), made on first use. Message thread. */
class RollExtensions
{
public:
    /** All are held: the extensions are made before the context and most of the parts. surface is
        the roll as a component, which its pages leave when the extensions go (after the context). */
    RollExtensions (RollPointerContext& context, juce::Component& surface, RollExtensionParts parts,
                    ExtensionCalls& calls, RollViewCalls& viewCalls);
    ~RollExtensions ();

    /** Scans the extension folders once (again when forced) and starts the folder watch. */
    void reloadExtensions (bool force);
    /** The File menu's Extensions submenu. */
    void addExtensionsSubmenu (juce::PopupMenu& menu);
    /** Fills the Extensions menu, or the puzzle button's quick menu. */
    void buildExtensionsMenu (juce::PopupMenu& menu, bool quick);
    /** Ids 30000..31999; false for any other id. */
    bool handleExtensionMenuCommand (int itemId);
    /** The puzzle button: its quick menu at the button (roll coordinates). */
    void showExtensionsQuickMenu (juce::Rectangle<int> buttonArea);
    void runExtensionEntry (int extensionIndex, int entryIndex);
    /** Ctrl+Alt with a letter, digit or F1-F12 bound to an entry; true when one ran. */
    bool handleExtensionShortcut (const juce::KeyPress& key);
    /** The note menu's extension entries (those that asked for it), ids 30000 + n. */
    void addNoteMenuEntries (juce::PopupMenu& menu);
    void setExtensionClickedNote (int noteId, double beat, int pitch);

    juce::var buildScriptContext () const;
    void applyScriptResult (const juce::String& extensionName, const juce::var& result);
    /** The note part of a result on the open pattern, with the roll's design for new notes; its
        refused entries go to the log. No undo step (the caller takes it). */
    int applyScriptNoteUpdates (const juce::var& result, bool applying, std::set<int>* changedIds,
                                std::vector<int>& addedIds);
    void reportScriptError (const juce::String& extensionName, const juce::String& message);

    /** The review of a folder waiting to run: what it may do, then Turn On (which, when asked,
        opens the extension at once). */
    void startExtensionReview (int reviewIndex, bool openAfterTurnOn = false);
    /** Runs the extension's only entry, or shows a menu of its entries. */
    void openExtensionById (const juce::String& extensionId);
    /** Checks and installs an extension zip, then offers its review. False (with a notice) when
        it was refused. */
    bool installFromZip (const juce::File& zip);
    void chooseExtensionZip ();
    /** The library: every extension with its state, its entries and its review. */
    void openExtensionsLibrary ();

    ExtensionRegistry* registry () const;

    //==================================================================== the open tool
    /** Opens a tool's panel over the roll (an open one is cancelled first) and runs its first
        preview. */
    void openToolPanel (int extensionIndex, int entryIndex);
    /** Apply: the tool runs once more and its result lands as one undo step. Cancel: the notes,
        lanes and selection go back to how they were when the panel opened. */
    void closeToolPanel (bool apply);
    /** One preview for the event waiting in the panel; the last preview is taken off first. */
    void runToolPreview (const juce::var& values);
    void revertToolPreview ();
    void restoreToolSelection ();
    void toggleToolHear (bool on);
    /** What Hear plays: the notes around the tool's notes and the quarter-beat span they lie in. */
    bool collectHearNotes (std::vector<NoteData>& notes, double& startBeat, double& lengthBeats) const;
    ExtensionPanel* getToolPanel () const;
    bool hasOpenToolPanel () const { return getToolPanel () != nullptr; }

    //==================================================================== the tool's presets
    void showToolPresetsMenu (juce::Rectangle<int> areaInPanel);
    /** The menu's pick (ids as the menu gives them; 0 does nothing). */
    void handleToolPresetPick (int itemId);
    void saveToolUserPreset (const juce::String& typedName);
    juce::String buildToolPresetJson () const;
    bool exportToolPreset (const juce::File& file);
    bool importToolPreset (const juce::File& file);
    /** The shipped and the user presets' names, as the menu lists them. */
    juce::StringArray toolPresetNames (bool user) const;

    //==================================================================== pages over the roll
    void openAboutExtensions ();
    /** The key capture for an entry's shortcut; the key is stored in library.json. */
    void captureToolShortcut (const juce::String& extensionId, const juce::String& entryId, const juce::String& title);
    /** Stores (a description) or removes (empty) the binding; one key press binds one entry. */
    void setToolShortcut (const juce::String& bindingKey, const juce::String& description);
    /** Closes the tool panel without applying it, then the About, review, library and shortcut
        pages. */
    void closeExtensionUi ();
    enum class Page
    {
        about,
        review,
        library,
        shortcut
    };
    /** The open page (held in the extension state), or null. */
    juce::Component* getPage (Page page) const;
    /** The Extensions Library's flows (cards, installs, downloads, the online index). */
    RollExtensionLibrary& library ();

    /** Hear through the processor's extension preview; the editor fills these. Message thread. */
    std::function<bool (const std::vector<NoteData>&notes, double startBeat, double lengthBeats)> startHear, updateHear;
    std::function<void ()> stopHear;
    std::function<bool ()> isHearPlaying;
    std::function<double ()> hearBeat;

private:
    RollPointerContext& ctx;
    juce::Component& surface;
    RollExtensionParts parts;
    ExtensionCalls& calls;
    RollViewCalls& viewCalls;
    struct Session;
    std::unique_ptr<Session> session;
    /** The page's slot in the extension state; null while there is no state. */
    std::unique_ptr<juce::Component>* pageSlot (Page page) const;
    void showPage (Page page, std::unique_ptr<juce::Component> component, juce::Rectangle<int> bounds);
    void closePage (Page page);
    void placeToolPanel (int wantedHeight, bool first);
    void ensureState ();
    void runCommandWithFile (int extensionIndex, const ExtensionEntry& entry, const juce::var& file);
    void onExtensionsFolderChanged ();
    void saveScriptFile (const juce::String& extensionName, const juce::var& save);
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace quirkstave
