#pragma once

#include "roll/RollExtensionStandIns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

class PianoRollEditor;
class ExtensionPanel;

/** Menu ids of the extension commands, wherever the menu was shown. */
namespace extmenu
{
constexpr int firstEntry = 30000, developerMode = 30994, library = 30995, log = 30996, about = 30997,
              revealFolder = 30998, reload = 30999, firstReview = 31000, firstTurnOff = 31500, last = 31999;
} // namespace extmenu

/** The files of the documents "Extensions" folder that a change to an extension touches, as one
    text of path:modified:size; records. Empty when the folder does not exist. Message thread. */
juce::String extensionFolderSignature ();

/** The roll's extension controller: loading, the note menu's entries, the one handler of every
    extension menu id and the open tool panel with its preview protocol. Message thread. */
class RollExtensions
{
public:
    explicit RollExtensions (PianoRollEditor& r) noexcept : roll (r) {}
    ~RollExtensions ();

    using Registry = rollstandin::ExtensionRegistry;

    void reloadExtensions (bool force);
    void addExtensionNoteMenuItems (juce::PopupMenu& menu);
    bool handleExtensionMenuCommand (int id);
    void markExtensionsChanged ();
    void runExtensionEntry (int extensionIndex, int entryIndex);

    /** Opens a tool's panel at the roll's right; an open one is cancelled first. */
    void openToolPanel (int extensionIndex, int entryIndex);
    void closeToolPanel (bool apply);
    void runToolPreview (const juce::var& values);
    void toggleToolHear (bool on);
    bool hasOpenToolPanel () const;
    ExtensionPanel* getToolPanel () const;
    void showPresetsMenu (juce::Rectangle<int> area);
    /** The About Extensions page over the roll, replacing one already open. */
    void openAboutExtensions ();
    /** Closes the tool panel without applying it and deletes the extension pages. */
    void closeExtensionPages ();
    juce::Component* getAboutPanel () const noexcept { return aboutPanel.get (); }
    void handlePresetsResult (int result);

    Registry registry;
    bool loaded = false;
    juce::String folderSignature;
    std::map<juce::String, juce::String> toolShortcuts;
    std::vector<std::pair<int, int>> menuEntries;

    /** The script run of a preview: values and event in, the result object out (notes, "set",
        "draw", "status"), or an error text. Empty until the runtime provides it. */
    std::function<juce::var (const juce::var& values, const juce::var& event, juce::String& error)> runScript;

private:
    PianoRollEditor& roll;
    struct OpenTool
    {
        juce::String extensionId, extensionName, toolId, title;
        juce::var controls;
    } openTool;
    std::unique_ptr<juce::Timer> watch;
    std::unique_ptr<juce::Component> aboutPanel;

    void rememberPanelState ();
    void onExtensionsFolderChanged ();
};

} // namespace quirkstave
