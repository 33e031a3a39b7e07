/*
 * Builds the presets menu of the open tool panel and carries out its picks: applying, saving,
 * deleting, exporting and importing settings. Shipped presets come from the tool's entry, while
 * the user's own sit in the extension's saved UI state under the tool id, then "presets", then the
 * name. A change loads that state, edits it in place and saves it whole. Menus, dialogs and file
 * choosers answer later, so their callbacks check the surface first and the methods behind them
 * ask for the panel again.
 */
#include "extensions/files/ExtensionFiles.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ExtensionCalls.h"
#include "gui/roll/RollExtensionSession.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"

namespace quirkstave
{

namespace
{
// A list item's id is the first id of its range plus its index. With listLimit at 99 the largest
// ids are 100 + 98 = 198, 200 + 98 = 298 and 300 + 98 = 398, so no range runs into the next. A
// listLimit above 100 would make them overlap.
constexpr int saveItem = 1, defaultItem = 2, exportItem = 3, importItem = 4, firstShipped = 100, firstUser = 200,
              firstDelete = 300, listLimit = 99;
constexpr juce::int64 presetFileLimit = 262144;

// Trims before cutting to 60 characters, so leading spaces don't use up the length. Blank text
// gives an empty name, which saveToolUserPreset refuses and importToolPreset replaces with the
// file's name.
juce::String presetName (const juce::String& text)
{
    return text.trim ().substring (0, 60);
}

/** The tool's user presets object, made when missing or not an object. */
juce::var userPresets (const juce::var& tool)
{
    return childObject (tool, "presets");
}

/** The notice of a preset the tool's presets file could not keep. */
void showPresetsNotKept (RollEditSink& edits, const juce::String& extensionId, const juce::String& title)
{
    edits.showNotice (title,
                      toolUiStatePath (extensionId).getFileName ()
                          + " can't be read, or would not read back with this preset; it was left as it is.",
                      0.0f);
}
} // namespace

// The order of the names matters, because menu ids are built from their indexes and turned back
// into indexes later. A shipped preset without a name still adds an empty string, which keeps the
// list in step with the presets array. User names are loaded from the saved state at each call
// rather than remembered.
juce::StringArray RollExtensions::toolPresetNames (bool user) const
{
    juce::StringArray names;
    if (getToolPanel () == nullptr)
        return names;
    const auto& s = *session;
    if (! user)
    {
        if (const auto* shipped = s.entry.presets.getArray ())
            for (const auto& preset : *shipped)
                names.add (preset["name"].toString ());
        return names;
    }
    const auto tool = loadToolUiState (s.extensionId)[juce::Identifier (s.entry.id)];
    if (auto* presets = tool["presets"].getDynamicObject ())
        for (const auto& property : presets->getProperties ())
            names.add (property.name.toString ());
    return names;
}

void RollExtensions::showToolPresetsMenu (juce::Rectangle<int> areaInPanel)
{
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    juce::PopupMenu menu;
    const auto shipped = toolPresetNames (false), user = toolPresetNames (true);
    if (! shipped.isEmpty ())
    {
        menu.addSectionHeader (session->extensionName);
        for (int i = 0; i < std::min (listLimit, shipped.size ()); ++i)
            menu.addItem (firstShipped + i, shipped[i]);
    }
    if (! user.isEmpty ())
    {
        menu.addSectionHeader ("Yours");
        for (int i = 0; i < std::min (listLimit, user.size ()); ++i)
            menu.addItem (firstUser + i, user[i]);
    }
    if (menu.getNumItems () > 0)
        menu.addSeparator ();
    menu.addItem (saveItem, "Save These Settings...");
    if (! user.isEmpty ())
    {
        juce::PopupMenu remove;
        for (int i = 0; i < std::min (listLimit, user.size ()); ++i)
            remove.addItem (firstDelete + i, user[i]);
        menu.addSubMenu ("Delete", remove);
    }
    menu.addItem (defaultItem, "Default Settings");
    menu.addSeparator ();
    menu.addItem (exportItem, "Export Preset...");
    menu.addItem (importItem, "Import Preset...");
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    const auto extensionId = session->extensionId, toolId = session->entry.id;
    parts.menus.showMenu (
        menu, RollMenus::Kind::extensions,
        [this, safe, extensionId, toolId, user] (int id)
        {
            // The pick belongs to the tool the menu was built for.
            if (safe == nullptr || ! hasOpenToolPanel () || session->extensionId != extensionId
                || session->entry.id != toolId)
                return;
            // A Yours or Delete pick names the preset the menu showed: the list may have changed
            // since (another roll of the extension), so it is found again by that name.
            if (id >= firstUser && id < firstDelete + listLimit)
            {
                const bool remove = id >= firstDelete;
                const auto shown = user[id - (remove ? firstDelete : firstUser)];
                // Suppose the menu showed A, B and C, and B was picked with id 201. If A has been
                // deleted meanwhile, B is now at index 0 and the id becomes 200. If B itself is
                // gone, indexOf gives -1 and the pick is dropped.
                const int now = toolPresetNames (true).indexOf (shown);
                if (shown.isEmpty () || now < 0 || now >= listLimit)
                    return;
                id = (remove ? firstDelete : firstUser) + now;
            }
            handleToolPresetPick (id);
        },
        panel->localAreaToGlobal (areaInPanel));
}

// Reads the id by its range and looks the user's preset up by index in a freshly loaded list. A
// caller holding an id from an older list must first convert it, as the menu callback does. Zero,
// the result of a dismissed menu, is ignored.
void RollExtensions::handleToolPresetPick (int itemId)
{
    auto* panel = getToolPanel ();
    if (panel == nullptr || itemId == 0)
        return;
    auto& s = *session;
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    if (itemId >= firstShipped && itemId < firstShipped + listLimit)
    {
        if (const auto* shipped = s.entry.presets.getArray ())
            if (itemId - firstShipped < shipped->size ())
                panel->applyPreset ((*shipped)[itemId - firstShipped]["values"]);
        return;
    }
    if (itemId >= firstUser && itemId < firstDelete + listLimit)
    {
        const auto names = toolPresetNames (true);
        const bool remove = itemId >= firstDelete;
        const auto name = names[itemId - (remove ? firstDelete : firstUser)];
        if (name.isEmpty ())
            return;
        auto state = loadToolUiState (s.extensionId);
        auto presets = state[juce::Identifier (s.entry.id)]["presets"];
        if (presets.getDynamicObject () == nullptr)
            return;
        if (! remove)
            panel->applyPreset (presets[juce::Identifier (name)]);
        else
        {
            // presets refers to the same object that state holds, so removing the name here is
            // enough for the save to write the state without it.
            presets.getDynamicObject ()->removeProperty (name);
            saveToolUiState (s.extensionId, state);
        }
        return;
    }
    switch (itemId)
    {
        case saveItem:
            parts.toolWindows.showConfirmDialog (
                "Save Preset", "Keep the panel's settings under a name - it appears in Presets > Yours.", "Save",
                "My preset", "Name",
                [this, safe] (const juce::String& text)
                {
                    if (safe != nullptr)
                        saveToolUserPreset (text);
                });
            break;
        case defaultItem:
            panel->applyPreset (defaultControlValues (s.entry.controls));
            break;
        case exportItem:
        {
            const auto text = buildToolPresetJson ();
            // The session keeps the chooser because launchAsync returns at once, and a local
            // chooser would be destroyed while its dialog is still open.
            s.presetChooser = std::make_unique<juce::FileChooser> (
                "Export Preset",
                checkedChild (documentsDataFolder (),
                              juce::File::createLegalFileName (s.entry.title + " preset.qvzpreset")),
                "*.qvzpreset", true);
            s.presetChooser->launchAsync (juce::FileBrowserComponent::saveMode
                                              | juce::FileBrowserComponent::canSelectFiles
                                              | juce::FileBrowserComponent::warnAboutOverwriting,
                                          [this, safe] (const juce::FileChooser& fc)
                                          {
                                              if (safe != nullptr && fc.getResult () != juce::File ())
                                                  exportToolPreset (fc.getResult ());
                                          });
            break;
        }
        case importItem:
            s.presetChooser = std::make_unique<juce::FileChooser> ("Import Preset", documentsDataFolder (),
                                                                   "*.qvzpreset;*.json", true);
            s.presetChooser->launchAsync (juce::FileBrowserComponent::openMode
                                              | juce::FileBrowserComponent::canSelectFiles,
                                          [this, safe] (const juce::FileChooser& fc)
                                          {
                                              const auto file = fc.getResult ();
                                              if (safe != nullptr && file.existsAsFile ())
                                                  importToolPreset (file);
                                          });
            break;
        default:
            break;
    }
}

// Keeps the panel's settings under the typed name. A preset that already has this name is replaced
// without a question, whereas an import looks for a free name.
void RollExtensions::saveToolUserPreset (const juce::String& typedName)
{
    auto* panel = getToolPanel ();
    const auto name = presetName (typedName);
    if (panel == nullptr || name.isEmpty ())
        return;
    auto& s = *session;
    auto state = loadToolUiState (s.extensionId);
    auto presets = userPresets (childObject (state, s.entry.id));
    // The childObject calls make missing levels inside state, and copies of a var share one
    // object, so this property lands in what is saved. clone detaches the stored values from the
    // panel's, which a plain var copy would go on sharing.
    presets.getDynamicObject ()->setProperty (name, panel->values.clone ());
    if (! saveToolUiState (s.extensionId, state))
        return showPresetsNotKept (ctx.edits, s.extensionId, "Preset not saved");
    ctx.edits.showToast ("Preset saved: " + name, 2000);
}

// Writes the fields that importToolPreset reads back: the extension and tool ids to recognise the
// right tool, a name and the values. Without an open panel the result is an empty string.
juce::String RollExtensions::buildToolPresetJson () const
{
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return {};
    const auto& s = *session;
    auto* object = new juce::DynamicObject ();
    object->setProperty ("extension", s.extensionId);
    object->setProperty ("tool", s.entry.id);
    object->setProperty ("name", s.entry.title + " preset");
    object->setProperty ("values", panel->values.clone ());
    return juce::JSON::toString (juce::var (object), false, 15);
}

bool RollExtensions::exportToolPreset (const juce::File& chosen)
{
    if (getToolPanel () == nullptr || chosen == juce::File ())
        return false;
    // A different extension is replaced, not added to: take.json is written as take.qvzpreset.
    const auto file = chosen.hasFileExtension ("qvzpreset") ? chosen : chosen.withFileExtension ("qvzpreset");
    // Line ends are first reduced to a bare newline and then all turned into CR LF. The second
    // step alone would give an existing CR LF a second CR.
    const auto text = buildToolPresetJson ().replace ("\r\n", "\n").replace ("\n", "\r\n");
    AtomicWriteOptions options;
    options.replaceAttempts = 5;
    if (writeFileAtomically (file, text, options).failed ())
    {
        reportScriptError ("Preset", "could not write " + file.getFullPathName ());
        return false;
    }
    ctx.edits.showToast ("Preset exported: " + file.getFileName (), 2500);
    return true;
}

// Makes its checks before it changes anything: size, JSON shape, then the tool the preset was made
// for. It returns true only once the preset has been saved and handed to the panel; the other ways
// out return false.
bool RollExtensions::importToolPreset (const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = getToolPanel ();
    if (panel == nullptr || file == juce::File () || ! file.existsAsFile ())
        return false;
    // The limit is 256 * 1024 = 262144 bytes, and a file of exactly that size still passes.
    // Testing it here gives an oversized file its own message instead of the general one below.
    if (file.getSize () > presetFileLimit)
    {
        ctx.edits.showNotice ("That preset file is too large", "A preset is at most 256 KB.", 0.0f);
        return false;
    }
    juce::var parsed;
    if (readJsonFile (file, parsed, presetFileLimit).failed () || ! isJsonObject (parsed)
        || ! isJsonObject (parsed["values"]))
    {
        ctx.edits.showNotice ("Not a preset", file.getFileName () + " isn't a Quirkstave extension preset.", 0.0f);
        return false;
    }
    auto& s = *session;
    const auto extension = parsed["extension"].isVoid () ? juce::String () : parsed["extension"].toString ();
    const auto tool = parsed["tool"].isVoid () ? juce::String () : parsed["tool"].toString ();
    // Both ids are optional. A file without an extension id is accepted whatever tool it names.
    // With a matching extension id, a missing tool id is accepted and a different one is refused.
    if (extension.isNotEmpty () && (extension != s.extensionId || (tool.isNotEmpty () && tool != s.entry.id)))
    {
        ctx.edits.showNotice ("This preset is for another tool",
                              "It was made for \"" + extension + "\" - open that extension's tool to use it.", 6.0f);
        return false;
    }
    auto base =
        presetName (parsed["name"].isVoid () ? file.getFileNameWithoutExtension () : parsed["name"].toString ());
    if (base.isEmpty ())
        base = file.getFileNameWithoutExtension ();
    auto state = loadToolUiState (s.extensionId);
    auto presets = userPresets (childObject (state, s.entry.id));
    auto* object = presets.getDynamicObject ();
    auto name = base;
    // Counts up from 2 in search of a free name. If Soft and Soft 2 are taken, n = 2 gives Soft 2,
    // n = 3 gives Soft 3, and the loop ends there.
    for (int n = 2; object->hasProperty (name) && n <= 99; ++n)
        name = base + " " + juce::String (n);
    object->setProperty (name, parsed["values"]);
    if (! saveToolUiState (s.extensionId, state))
    {
        showPresetsNotKept (ctx.edits, s.extensionId, "Preset not imported");
        return false;
    }
    // Applied only after the save has succeeded, so a failed import leaves the panel's settings as
    // they were.
    panel->applyPreset (parsed["values"]);
    ctx.edits.showToast ("Preset imported: " + name + " (in Presets > Yours)", 3000);
    return true;
}

} // namespace quirkstave
