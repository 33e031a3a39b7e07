/*
 * Keeps the extension registry up to date and runs the panel of the tool that is open on the piano
 * roll. Entry points load the registry on first use through reloadExtensions, and a timer then
 * compares a signature of the folder once a second and reloads on a change. A menu command is
 * mapped back to an extension and entry index, which leads to openToolPanel for a tool. Panel
 * changes go to runToolPreview, and closeToolPanel saves the panel's state, applies if asked and
 * destroys it. The panel sits in roll.toolWindows.extState, while openTool remembers which tool it
 * belongs to.
 */
#include "roll/RollExtensions.h"

#include "extensions/files/ExtensionFiles.h"
#include "extensions/library/AboutExtensionsPanel.h"
#include "extensions/panels/ExtensionPanel.h"
#include "extensions/panels/PanelControls.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "settings/Folders.h"
#include "sketch/SketchDocument.h"

namespace quirkstave
{

namespace
{
juce::File extensionsFolder ()
{
    return documentsDataFolder ().getChildFile ("Extensions");
}

// Must not be 0, which the menu reports when it is dismissed.
constexpr int presetsDefaultId = 1;

// Lets a plain function serve as a JUCE timer callback, which runs on the message thread.
class WatchTimer : public juce::Timer
{
public:
    explicit WatchTimer (std::function<void ()> tick) : onTick (std::move (tick)) {}
    void timerCallback () override
    {
        if (onTick)
            onTick ();
    }

private:
    std::function<void ()> onTick;
};
} // namespace

// Builds one string from the path, change time and size of each .js and .json file, subfolders
// included, such as "demo/main.js:5000:120;". Editing, adding, removing or renaming such a file
// changes it; other file types do not count. It is empty when the folder does not exist.
juce::String extensionFolderSignature ()
{
    const auto folder = extensionsFolder ();
    if (! folder.isDirectory ())
        return {};
    juce::String signature;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.js;*.json", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto& file = entry.getFile ();
        signature << file.getRelativePathFrom (folder) << ":" << entry.getModificationTime ().toMilliseconds () << ":"
                  << entry.getFileSize () << ";";
    }
    return signature;
}

RollExtensions::~RollExtensions () = default;

bool RollExtensions::hasOpenToolPanel () const
{
    return getToolPanel () != nullptr;
}

// Null when no state has been made yet, when the slot is empty and also when the slot holds some
// other kind of component.
ExtensionPanel* RollExtensions::getToolPanel () const
{
    const auto& state = roll.toolWindows.extState;
    return state != nullptr ? dynamic_cast<ExtensionPanel*> (state->toolPanel.get ()) : nullptr;
}

// Without force it scans once and later calls return early, so callers can use it as a cheap check
// that the registry is loaded. With force it scans again. In both cases extState exists
// afterwards.
void RollExtensions::reloadExtensions (bool force)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (roll.toolWindows.extState == nullptr)
        roll.toolWindows.extState = std::make_shared<RollToolWindows::ExtState> ();
    if (loaded && ! force)
        return;
    // The open panel goes before the scan replaces the extensions it was built from; closing it
    // this way still saves its values.
    if (hasOpenToolPanel ())
        closeToolPanel (false);
    registry.scan (extensionsFolder ());
    loaded = true;
    loadToolShortcuts (toolShortcuts);
    // Stored with each scan, so that the timer reports only what changes after it and one edit
    // does not cause a reload every second.
    folderSignature = extensionFolderSignature ();
    // When there is no library state file yet, one is written with all loaded extensions starred.
    // An existing file is left alone, so later reloads do not star anything again.
    if (! libraryStatePath ().existsAsFile ())
    {
        juce::Array<juce::var> starred;
        for (const auto& extension : registry.loaded)
            starred.add (extension.id);
        juce::var state (new juce::DynamicObject ());
        state.getDynamicObject ()->setProperty ("starred", starred);
        saveLibraryState (state);
    }
    for (const auto& [folder, message] : registry.loadErrors)
        appendExtensionLog (folder + " did not load: " + message);
    // The timer is made by the first load and kept, so forced reloads do not start a second one.
    // It checks the roll before it touches this object.
    if (watch == nullptr)
    {
        juce::Component::SafePointer<juce::Component> safeRoll (&roll);
        watch = std::make_unique<WatchTimer> (
            [this, safeRoll]
            {
                if (safeRoll != nullptr)
                    onExtensionsFolderChanged ();
            });
        watch->startTimer (1000);
    }
}

void RollExtensions::onExtensionsFolderChanged ()
{
    const auto signature = extensionFolderSignature ();
    if (signature == folderSignature)
        return;
    QUIRKSTAVE_STAND_IN (
        "Stand-in: changed folders are reloaded; review and Developer Mode wait for the runtime's trust");
    // This also stores the new signature, so the next tick finds nothing changed.
    reloadExtensions (true);
    markExtensionsChanged ();
}

void RollExtensions::markExtensionsChanged ()
{
    auto& chrome = roll.chrome;
    chrome.extensionsChecked = true;
    // Repaints only when the button first appears; later calls change nothing on screen.
    if (! chrome.extensionsButtonShown)
    {
        chrome.extensionsButtonShown = true;
        roll.repaint ();
    }
}

void RollExtensions::addExtensionNoteMenuItems (juce::PopupMenu& menu)
{
    reloadExtensions (false);
    // menuEntries is the key to the item ids: id firstEntry + n stands for element n, a pair of
    // extension and entry index. It is rebuilt with each menu, so handleExtensionMenuCommand reads
    // the list of the last one built.
    menuEntries.clear ();
    juce::PopupMenu sub;
    int dropped = 0;
    for (int e = 0; e < (int) registry.loaded.size (); ++e)
    {
        const auto& extension = registry.loaded[(size_t) e];
        for (int i = 0; i < (int) extension.entries.size (); ++i)
        {
            const auto& entry = extension.entries[(size_t) i];
            if (! entry.noteMenu)
                continue;
            // Ids from 30994 on are the menu's own commands: entries past them are not listed.
            if (extmenu::firstEntry + (int) menuEntries.size () >= extmenu::developerMode)
            {
                ++dropped;
                continue;
            }
            // The id uses the list's size before the pair is added below, which is what keeps ids
            // and positions in step. With two entries already listed the item gets firstEntry + 2,
            // and its pair becomes element 2.
            sub.addItem (extmenu::firstEntry + (int) menuEntries.size (), entry.title + (entry.isTool ? "..." : ""));
            menuEntries.emplace_back (e, i);
        }
    }
    if (dropped > 0)
        appendExtensionLog ("The note menu lists the first " + juce::String (menuEntries.size ())
                            + " extension entries; " + juce::String (dropped) + " more are left out");
    if (sub.getNumItems () > 0)
    {
        menu.addSeparator ();
        menu.addSubMenu ("Extensions", sub, true);
    }
}

// False means the id is outside the extension range and left to the caller. An id within the range
// returns true even if nothing was run for it.
bool RollExtensions::handleExtensionMenuCommand (int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (id < extmenu::firstEntry || id > extmenu::last)
        return false;
    reloadExtensions (false);
    if (id < extmenu::developerMode)
    {
        // An offset past the end of the list is ignored.
        const auto i = (size_t) (id - extmenu::firstEntry);
        if (i < menuEntries.size ())
            runExtensionEntry (menuEntries[i].first, menuEntries[i].second);
        return true;
    }
    switch (id)
    {
        case extmenu::developerMode:
        {
            auto state = loadLibraryState ();
            // A value that is not a boolean counts as off, so the first use of the command turns
            // the mode on.
            const bool wasOn = state["devMode"].isBool () && (bool) state["devMode"];
            state.getDynamicObject ()->setProperty ("devMode", ! wasOn);
            saveLibraryState (state);
            roll.showToast (wasOn ? "Developer Mode off: changed extension files are reviewed again"
                                  : "Developer Mode on: saving your extension's files reloads it, still turned on",
                            3500);
            return true;
        }
        case extmenu::library:
            QUIRKSTAVE_STAND_IN ("Stand-in: the Extensions Library page is not built yet");
            return true;
        case extmenu::about:
            openAboutExtensions ();
            return true;
        case extmenu::log:
        {
            const auto log = extensionLogPath ();
            // An opening line is written if there is no log yet, so that there is a file to show.
            // The second check covers the case where writing it failed.
            if (! log.existsAsFile ())
                appendExtensionLog ("(the log starts here)");
            if (log.existsAsFile ())
                juce::ChildProcess ().start (juce::StringArray{"xdg-open", log.getFullPathName ()});
            return true;
        }
        case extmenu::revealFolder:
        {
            const auto folder = extensionsFolder ();
            // Creates the folder on first use, since there would otherwise be nothing to open.
            folder.createDirectory ();
            juce::ChildProcess ().start (juce::StringArray{"xdg-open", folder.getFullPathName ()});
            return true;
        }
        case extmenu::reload:
        {
            reloadExtensions (true);
            markExtensionsChanged ();
            auto text = "Extensions reloaded: " + juce::String (registry.loaded.size ()) + " loaded";
            if (! registry.loadErrors.empty ())
                text << ", " << (int) registry.loadErrors.size () << " with errors";
            roll.showToast (text, 3000);
            return true;
        }
        default:
            break;
    }
    QUIRKSTAVE_STAND_IN ("Stand-in: review and turning off wait for the runtime's trust store");
    return true;
}

// The indices may come from an older menu, so both are checked here and one out of range does
// nothing. openToolPanel relies on this and does not check again.
void RollExtensions::runExtensionEntry (int extensionIndex, int entryIndex)
{
    if (extensionIndex < 0 || extensionIndex >= (int) registry.loaded.size ())
        return;
    const auto& extension = registry.loaded[(size_t) extensionIndex];
    if (entryIndex < 0 || entryIndex >= (int) extension.entries.size ())
        return;
    if (extension.entries[(size_t) entryIndex].isTool)
        openToolPanel (extensionIndex, entryIndex);
    else
        QUIRKSTAVE_STAND_IN ("Stand-in: commands run once the script runtime is built");
}

void RollExtensions::openToolPanel (int extensionIndex, int entryIndex)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Has to come before openTool is overwritten: closing saves the old panel's values under the
    // ids in openTool, and they would otherwise land under the new tool.
    if (hasOpenToolPanel ())
        closeToolPanel (false);
    const auto& extension = registry.loaded[(size_t) extensionIndex];
    const auto& entry = extension.entries[(size_t) entryIndex];
    // Holds its own ids, names and controls, so that closing, logging and resetting do not have to
    // look into the registry again.
    openTool = {extension.id, extension.name, entry.id, entry.title, entry.controls};

    auto uiState = loadToolUiState (extension.id);
    const auto remembered = childObject (uiState, entry.id);
    juce::StringArray warnings;
    const auto flat = parsePanelControls (entry.controls, &warnings);
    for (const auto& warning : warnings)
        appendExtensionLog (extension.name + " - " + entry.title + ": " + warning);
    juce::StringArray folded;
    // A saved list wins even when it is empty, so sections the user has unfolded stay open. Only
    // without one do the manifest's heading labels marked "folded" decide.
    if (const auto* list = remembered["folded"].getArray ())
        for (const auto& label : *list)
            folded.add (label.toString ());
    else
        for (const auto& control : *flat.getArray ())
            if (controlText (control, "type") == "label" && controlText (control, "style") == "heading"
                && control["folded"].isBool () && (bool) control["folded"])
                folded.add (controlText (control, "label"));

    auto panel = std::make_unique<ExtensionPanel> (flat, entry.title, remembered["last"], folded, entry.panel,
                                                   (int) controlNumber (remembered, "tab", 0.0));
    panel->extensionName = extension.name;
    juce::Component::SafePointer<juce::Component> safeRoll (&roll);
    // The unique_ptr is moved into the slot further down; the height callback and the first
    // preview still need the panel.
    auto* raw = panel.get ();
    panel->onChange = [this, safeRoll] (const juce::var& values)
    {
        if (safeRoll != nullptr)
            runToolPreview (values);
    };
    panel->onApply = [this, safeRoll]
    {
        // Apply and Cancel come from the panel itself, and closeToolPanel destroys it. The close
        // therefore waits for the next message, and the roll is checked once more when that
        // arrives.
        if (safeRoll != nullptr)
            juce::MessageManager::callAsync (
                [this, safeRoll]
                {
                    if (safeRoll != nullptr)
                        closeToolPanel (true);
                });
    };
    panel->onCancel = [this, safeRoll]
    {
        if (safeRoll != nullptr)
            juce::MessageManager::callAsync (
                [this, safeRoll]
                {
                    if (safeRoll != nullptr)
                        closeToolPanel (false);
                });
    };
    panel->onHeightChanged = [safeRoll, raw] (int height)
    {
        if (safeRoll == nullptr)
            return;
        const int room = safeRoll->getHeight ();
        const int h = std::min (height, room);
        // Moves the panel up only as far as needed to keep it inside the roll. In a roll 600 high,
        // a panel at y 400 that grows to 300 moves to y 300; one taller than the roll is cut to
        // its height and starts at 0.
        raw->setBounds (raw->getX (), juce::jlimit (0, std::max (0, room - h), raw->getY ()), raw->getWidth (), h);
    };
    panel->onPresets = [this, safeRoll] (juce::Rectangle<int> area)
    {
        if (safeRoll != nullptr)
            showPresetsMenu (area);
    };
    panel->onHear = [this, safeRoll] (bool on)
    {
        if (safeRoll != nullptr)
            toggleToolHear (on);
    };
    panel->getPlayPosition = [safeRoll, this]
    {
        // -1 stands for no play position, given when the roll or host is gone or the transport is
        // stopped.
        if (safeRoll == nullptr || roll.getHost () == nullptr || ! roll.getHost ()->isTransportRunning ())
            return -1.0;
        return roll.displayedPlayheadBeat ();
    };
    const auto extensionId = extension.id, toolId = entry.id;
    // This callback and the next use just the two copied ids and the saved state, so they need no
    // check on the roll. Each loads the state, changes one property and saves it, which leaves the
    // tool's other remembered values in place.
    panel->onTabChanged = [extensionId, toolId] (int tab)
    {
        auto state = loadToolUiState (extensionId);
        childObject (state, toolId).getDynamicObject ()->setProperty ("tab", tab);
        saveToolUiState (extensionId, state);
    };
    panel->onBannerToggled = [extensionId, toolId] (bool collapsed)
    {
        auto state = loadToolUiState (extensionId);
        childObject (state, toolId).getDynamicObject ()->setProperty ("bannerCollapsed", collapsed);
        saveToolUiState (extensionId, state);
    };

    const int room = roll.getHeight ();
    const int h = std::min (room, panel->preferredHeight ());
    // Sits 12 pixels from the right edge and is centred in height. With a roll 1000 wide and a
    // panel 300 wide, x is 688.
    panel->setBounds (std::max (0, roll.getWidth () - panel->getPanelWidth () - 12), std::max (0, (room - h) / 2),
                      panel->getPanelWidth (), h);
    roll.addAndMakeVisible (*panel);
    // The slot must be filled before the call below, because runToolPreview finds the panel
    // through getToolPanel and would return without a preview.
    roll.toolWindows.extState->toolPanel = std::move (panel);
    raw->onChange (raw->values); // the first preview: its event is "open"
}

void RollExtensions::runToolPreview (const juce::var& values)
{
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    // Taken before the script check, so the event is collected from the panel whether or not a
    // script is there to receive it.
    const auto event = panel->takePendingEvent ();
    if (! runScript)
    {
        QUIRKSTAVE_STAND_IN ("Stand-in: previews run once the script runtime is built");
        panel->setStatusText ("Preview waits for the script runtime");
        return;
    }
    juce::String error;
    const auto started = juce::Time::getMillisecondCounterHiRes ();
    const auto result = runScript (values, event, error);
    if (error.isNotEmpty ())
    {
        // Only the first line of the error is shown, and the return leaves the panel's last
        // drawing as it was.
        panel->setStatusText ("Error: " + juce::StringArray::fromLines (error)[0]);
        return;
    }
    panel->applySetAndDraw (result);
    auto status = controlText (result, "status").substring (0, 200);
    // Measures the script together with applying its result. Above 150 ms the time is added to the
    // status and logged; a status of "Done" at 200 ms reads "Done  (slow preview: 200 ms)".
    const auto took = (int) (juce::Time::getMillisecondCounterHiRes () - started);
    if (took > 150)
    {
        status << (status.isNotEmpty () ? "  " : "") << "(slow preview: " << took << " ms)";
        appendExtensionLog (openTool.extensionName + " - " + openTool.title + ": slow preview, " + juce::String (took)
                            + " ms");
    }
    panel->setStatusText (status);
    roll.repaint ();
}

void RollExtensions::toggleToolHear (bool on)
{
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    panel->commitPendingTextEdits ();
    // While the host is playing, hearing the tool is refused: the user gets a notice and the
    // panel's switch is set back.
    if (on && roll.getHost () != nullptr && roll.getHost ()->isHostPlaying ())
    {
        roll.showNotice ("The DAW is playing - stop it to hear the tool", {}, 0.0f);
        panel->setHearing (false);
        return;
    }
    QUIRKSTAVE_STAND_IN ("Stand-in: hearing the preview waits for the runtime's preview notes");
}

void RollExtensions::rememberPanelState ()
{
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    // Loads the whole state and changes just "last" and "folded", so the tab and banner settings
    // written by the panel's callbacks stay. openToolPanel reads both back the next time.
    auto state = loadToolUiState (openTool.extensionId);
    auto tool = childObject (state, openTool.toolId);
    tool.getDynamicObject ()->setProperty ("last", panel->values);
    juce::Array<juce::var> folded;
    for (const auto& label : panel->foldedSectionLabels ())
        folded.add (label);
    tool.getDynamicObject ()->setProperty ("folded", folded);
    saveToolUiState (openTool.extensionId, state);
}

// Destroys the panel before returning, so the panel's own buttons must reach it through a queued
// message. Does nothing when no tool panel is open.
void RollExtensions::closeToolPanel (bool apply)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    // Text still being typed is committed first, so that both the remembered values and the apply
    // run below include it.
    panel->commitPendingTextEdits ();
    panel->setHearing (false);
    rememberPanelState ();
    // Runs while the panel still exists, because its values are the script's input. The event type
    // "apply" tells this run from a preview.
    if (apply && runScript)
    {
        juce::var event (new juce::DynamicObject ());
        event.getDynamicObject ()->setProperty ("type", "apply");
        juce::String error;
        runScript (panel->values, event, error);
    }
    roll.removeChildComponent (panel);
    roll.toolWindows.extState->toolPanel.reset ();
    roll.repaint ();
}

void RollExtensions::openAboutExtensions ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (roll.toolWindows.extState == nullptr)
        roll.toolWindows.extState = std::make_shared<RollToolWindows::ExtState> ();
    auto page = std::make_unique<AboutExtensionsPanel> (sketchAppVersion);
    juce::Component::SafePointer<juce::Component> safeRoll (&roll);
    page->onClose = [this, safeRoll]
    {
        // The page's own button or key calls this: it goes on the next message pass.
        juce::MessageManager::callAsync (
            [this, safeRoll]
            {
                if (safeRoll != nullptr && aboutPanel != nullptr)
                {
                    roll.removeChildComponent (aboutPanel.get ());
                    aboutPanel.reset ();
                    roll.repaint ();
                }
            });
    };
    // A page that is still open is detached here and destroyed by the assignment, so there is one
    // at most.
    if (aboutPanel != nullptr)
        roll.removeChildComponent (aboutPanel.get ());
    aboutPanel = std::move (page);
    // Centred at a fixed size of 560 by 440, with its top no higher than 8. In a roll 1000 by 800
    // it lies at x 220 and y 180.
    aboutPanel->setBounds ((roll.getWidth () - 560) / 2, std::max (8, (roll.getHeight () - 440) / 2), 560, 440);
    roll.addAndMakeVisible (*aboutPanel);
    aboutPanel->toFront (true);
}

// Closes the tool panel without applying and the about page at once, not through a queued message,
// so neither of them may call this from its own handler.
void RollExtensions::closeExtensionPages ()
{
    closeToolPanel (false);
    if (aboutPanel != nullptr)
    {
        roll.removeChildComponent (aboutPanel.get ());
        aboutPanel.reset ();
    }
}

void RollExtensions::showPresetsMenu (juce::Rectangle<int> area)
{
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    juce::PopupMenu menu;
    menu.addItem (presetsDefaultId, "Default Settings");
    QUIRKSTAVE_STAND_IN ("Stand-in: shipped and own presets wait for the runtime's preset files");
    juce::Component::SafePointer<juce::Component> safeRoll (&roll);
    // The menu answers after this function has returned, so the callback checks the roll before it
    // uses this object.
    menu.showMenuAsync (
        juce::PopupMenu::Options ().withTargetComponent (panel).withTargetScreenArea (panel->localAreaToGlobal (area)),
        [this, safeRoll] (int result)
        {
            if (safeRoll != nullptr)
                handlePresetsResult (result);
        });
}

void RollExtensions::handlePresetsResult (int result)
{
    // Looked up again because the panel may have been closed while the menu was up. A dismissed
    // menu gives 0, which matches no item and changes nothing.
    auto* panel = getToolPanel ();
    if (panel != nullptr && result == presetsDefaultId)
        panel->applyPreset (defaultControlValues (openTool.controls));
}

} // namespace quirkstave
