#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

class PianoRollEditor;
class ExtensionRegistry;
struct ExtensionEntry;

/** The roll's side of the extensions: loading, the Extensions menus, running commands, the
    review before an extension first runs, shortcuts and the folder watch. Its state lives in
    the roll's extension state (RollToolWindows::ExtState), made on first use. Message thread. */
class RollExtensions
{
public:
    explicit RollExtensions (PianoRollEditor& r) noexcept : roll (r) {}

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
    void reportScriptError (const juce::String& extensionName, const juce::String& message);

    /** The review of a folder waiting to run: what it may do, then Turn On. */
    void openReview (int reviewIndex);
    /** Checks and installs an extension zip, then offers its review. False (with a notice) when
        it was refused. */
    bool installFromZip (const juce::File& zip);
    void chooseZipToInstall ();
    /** The library: every extension with its state, its entries and its review. */
    void openExtensionsLibrary ();

    ExtensionRegistry* registry () const;

private:
    PianoRollEditor& roll;
    void ensureState ();
    void runCommandWithFile (int extensionIndex, const ExtensionEntry& entry, const juce::var& file);
    void watchTick ();
    void saveScriptFile (const juce::String& extensionName, const juce::var& save);
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace quirkstave
