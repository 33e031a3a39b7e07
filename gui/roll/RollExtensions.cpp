/*
 * Loads the extensions, offers their entries in menus and shortcuts, runs their commands and puts
 * script results into the roll. Menu choices and shortcuts meet in runExtensionEntry, which opens
 * a tool's panel or runs a command on the context from buildScriptContext; the result then goes
 * through applyScriptResult. The registry, the menu's item list and the folder signature live in
 * the extension state that the tool windows hold. reloadExtensions has to run before that state is
 * read, which is why the menu and shortcut paths call it first. Entries are addressed by their
 * position in the loaded list, so a scan makes earlier positions stale, and whatever must outlast
 * one is kept by id.
 */
#include "gui/roll/RollExtensions.h"

#include "extensions/files/ExtensionFiles.h"
#include "extensions/runtime/ExtensionZip.h"
#include "extensions/script/ScriptNoteJson.h"
#include "extensions/script/ScriptResult.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/paint/GridRules.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/ExtensionCalls.h"
#include "gui/roll/RollExtensionSession.h"
#include "gui/roll/RollLoopMenu.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollRowCard.h"
#include "gui/roll/RollScriptExtras.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/ScriptResultCalls.h"
#include "gui/roll/TimelineLength.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/Arrangement.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "settings/AtomicFile.h"
#include "settings/DesktopOpen.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "tools/edits/KeyGuess.h"

namespace quirkstave
{

// The hooks hold references to the design and the pitch operations and must not outlive them.
// applyScriptNoteUpdates uses them as a local for the length of one call.
ScriptResultHooks designScriptHooks (RollNoteDesign& design, RollPitchOps& pitchOps)
{
    ScriptResultHooks hooks;
    hooks.resetToDesign = [&design] (int id)
    {
        // A reset gives the note the design's look, never its channel.
        const juce::ScopedValueSetter<bool> keep (design.keepChannel, true);
        design.applyCurrentDesignToNote (id);
    };
    // As a note drawn by hand: the design's look (or the theme's) and the channel for new notes,
    // whatever colour the script gave it.
    hooks.designNewNote = [&design] (int id) { design.applyCurrentDesignToNote (id); };
    hooks.refreshCarried = [&pitchOps] (const std::vector<int>& ids) { pitchOps.refreshNotesAfterScript (ids); };
    return hooks;
}

namespace
{
/** A script result's calls: the roll's own through its extension calls, the rest on the parts
    that keep them. */
class ScriptResultSeams final : public ScriptResultCalls
{
public:
    // Holds references alone, so it is cheap to make on the stack for one result, as
    // applyScriptResult does.
    ScriptResultSeams (ExtensionCalls& c, RollExtensionParts& p) noexcept : calls (c), parts (p) {}

    double timeOffset () const noexcept override { return calls.timeOffset (); }
    void setScale (const EditorViewState::Scale& scale) override { calls.setScale (scale); }
    void setRedRange (bool exists, double start, double end) override { parts.ruler.selection = {exists, start, end}; }
    bool applyLoopRequest (bool hasOnOff, bool on, double start, double end) override
    {
        return parts.loopMenu.applyLoopRequest (hasOnOff, on, start, end);
    }
    bool requestMeter (int numerator, int denominator) override
    {
        return parts.menus.showHostTimeChangeNotice (numerator, denominator, false);
    }
    std::map<int, CustomNoteSetting>& rowSettings () override { return parts.rowCard.customNoteSettings; }

private:
    ExtensionCalls& calls;
    RollExtensionParts& parts;
};

// The id ranges must not overlap, since handleExtensionMenuCommand tells the commands apart by
// range. Entries run from 30000 to 30993, the fixed commands from 30994 to 30999, reviews from
// 31000 to 31499, and turning off from 31500 to 31999. An entry's id less 30000 is its index in
// menuItems, so 30002 is the third entry.
constexpr int firstEntryItem = 30000, devModeItem = 30994, libraryItem = 30995, logItem = 30996, aboutItem = 30997,
              folderItem = 30998, reloadItem = 30999, firstReviewItem = 31000, firstTurnOffItem = 31500;
// Entry items stop below the fixed items.
constexpr int entryItemLimit = devModeItem - firstEntryItem;

// The words bring their own leading space: with " note" and " notes", 1 gives "1 note" and 0 gives
// "0 notes".
juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + (n == 1 ? one : many);
}

juce::String libraryLabel (const ExtensionRegistry& registry)
{
    juce::String label = "Extension Library...";
    if (! registry.review.empty ())
        label << "  (" << juce::String ((int) registry.review.size ()) << " to review)";
    return label;
}
} // namespace

// Null until ensureState has made the state, so callers that may run before the first load must
// test it.
ExtensionRegistry* RollExtensions::registry () const
{
    auto& state = parts.toolWindows.extState;
    return state != nullptr ? &state->registry : nullptr;
}

// Makes the state without scanning, and keeps one that exists, so the loaded extensions, shortcuts
// and clicked note in it are not lost.
void RollExtensions::ensureState ()
{
    if (parts.toolWindows.extState == nullptr)
        parts.toolWindows.extState = std::make_shared<RollToolWindows::ExtState> ();
}

// Scans the extension folder and refreshes what depends on it. Without force, it returns at once
// when a scan has been done, so menus and shortcuts can call it each time and pay for the first
// load alone.
void RollExtensions::reloadExtensions (bool force)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ensureState ();
    auto& state = *parts.toolWindows.extState;
    if (state.extensionsLoaded && ! force)
        return;
    // The open tool is cancelled before the scan, because its indices point into the list that the
    // scan is about to refill. Closing also takes its preview out of the notes.
    closeToolPanel (false);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    ExtensionHostCallbacks callbacks;
    // The lookups answer a missing note, lane, pattern or host with a neutral value instead of
    // failing. Here the result is the note's own pitch plus its offset at the beat: 60 with an
    // offset of 0.5 gives 60.5, and an unknown id gives 0.
    callbacks.pitchAt = [this, safe] (int id, double beat)
    {
        NoteData note;
        if (safe == nullptr || ! ctx.edits.sequence ().getNote (id, note))
            return 0.0;
        return note.exactPitch () + note.pitchOffsetAtBeat (beat);
    };
    // Lane names other than "slide" and "pan" are answered with the pressure.
    callbacks.laneAt = [this, safe] (int id, const juce::String& lane, double beat)
    {
        NoteData note;
        if (safe == nullptr || ! ctx.edits.sequence ().getNote (id, note))
            return 0.0;
        if (lane == "slide")
            return note.slideAtBeat (beat, true);
        if (lane == "pan")
            return note.panAtBeat (beat, true);
        return note.pressureAtBeat (beat, true);
    };
    callbacks.ccAt = [this, safe] (int laneId, double beat)
    {
        if (safe != nullptr)
            for (const auto& lane : ctx.edits.sequence ().getCCLanesCopy ())
                if (lane.id == laneId)
                    return lane.valueAt (beat);
        return 0.5;
    };
    callbacks.toast = [this, safe] (const juce::String& title, const juce::String& detail)
    {
        if (safe != nullptr)
            ctx.edits.showNotice (title, detail, 0.0f);
    };
    callbacks.log = [] (const juce::String& line) { appendExtensionLog (line); };
    // An unknown pattern or a missing host gives an empty array, so a script can loop over the
    // result without a test. The notes are marked as not selected, since the selection belongs to
    // the open pattern.
    callbacks.patternNotes = [this, safe] (int patternId)
    {
        juce::Array<juce::var> notes;
        RollSketchHost* host = safe != nullptr ? ctx.host () : nullptr;
        auto* song = host != nullptr ? host->songArrangement () : nullptr;
        if (auto* pattern = song != nullptr ? song->findPattern (patternId) : nullptr)
            for (const auto& note : pattern->getSequence ().getNotesCopy ())
                notes.add (noteToScriptJson (note, false));
        return juce::var (notes);
    };
    callbacks.clipboardRead = [] { return juce::SystemClipboard::getTextFromClipboard (); };
    callbacks.noteName = [this, safe] (int pitch)
    { return safe != nullptr ? ctx.view.naming.rowLabel (pitch) : juce::String (); };
    callbacks.chordName = [] (const std::vector<int>& pitches) { return scriptChordName (pitches); };
    callbacks.keyOf = [] (const std::vector<int>& pitches) { return scriptKeyOf (pitches); };
    callbacks.sketchGet = [this, safe] (const juce::String& extensionId)
    {
        RollSketchHost* host = safe != nullptr ? ctx.host () : nullptr;
        return host != nullptr ? host->extensionSketchData (extensionId) : juce::String ();
    };
    // False tells the script that nothing was stored, because there is no host or because the host
    // turned the data down.
    callbacks.sketchSet = [this, safe] (const juce::String& extensionId, const juce::String& json)
    {
        RollSketchHost* host = safe != nullptr ? ctx.host () : nullptr;
        return host != nullptr && host->setExtensionSketchData (extensionId, json, sketchExtensionDataLimitBytes);
    };
    state.registry.scan (callbacks);
    state.extensionsLoaded = true;
    loadToolShortcuts (state.shortcuts);
    // The folder watch compares the folder with this value. Without the refresh after a scan,
    // onExtensionsFolderChanged would see the same difference on the next tick and reload again.
    state.folderSignature = extensionFolderSignature ();
    // On a first start, with no library file yet, all loaded extensions are starred so the quick
    // menu has something to list. Once the file exists this is skipped, so stars the user has
    // taken away stay away.
    if (! libraryStatePath ().existsAsFile ())
    {
        auto library = loadLibraryState ();
        juce::Array<juce::var> starred;
        for (const auto& e : state.registry.loaded)
            starred.add (e->id);
        library.getDynamicObject ()->setProperty ("starred", starred);
        saveLibraryState (library);
    }
    library ().buildLibraryItems ();
    for (const auto& error : state.registry.errors)
        appendExtensionLog (error.folderName + " did not load: " + error.message);
    // Started once; a later forced reload, including one that the timer itself set off, finds it
    // running and leaves it alone.
    if (! state.watch.isTimerRunning ())
    {
        juce::Component::SafePointer<juce::Component> editor (&ctx.surface);
        state.watch.onTick = [this, editor]
        {
            if (editor != nullptr && parts.toolWindows.extState != nullptr)
                onExtensionsFolderChanged ();
        };
        state.watch.startTimer (1000);
    }
}

// Needs the extension state to exist, which the timer's callback checks before calling. The open
// tool is remembered by ids, not positions, because the reload may reorder the list or drop the
// extension.
void RollExtensions::onExtensionsFolderChanged ()
{
    auto& state = *parts.toolWindows.extState;
    if (extensionFolderSignature () == state.folderSignature)
        return;
    juce::String toolExtensionId, toolId;
    if (hasOpenToolPanel ())
    {
        toolExtensionId = session->extensionId;
        toolId = session->entry.id;
    }
    const bool devMode = (bool) loadLibraryState ().getProperty ("devMode", false);
    // The trust entry of a replaced extension stays as it was, so the reload puts it up for review.
    juce::StringArray replaced;
    // Has to run before the reload: the loaded entries still carry the fingerprint of the files
    // they were read from, and the scan replaces them. A folder that has been deleted doesn't
    // count as replaced.
    for (const auto& e : state.registry.loaded)
    {
        const juce::File folder (e->folder);
        if (! folder.isDirectory () || computeExtensionFingerprint (folder) == e->fingerprint)
            continue;
        // With Developer Mode off, a changed extension goes straight into the list and the
        // registry isn't asked. With it on, the extension is listed only when
        // checkLoadedForChanges returns false.
        if (! devMode || ! state.registry.checkLoadedForChanges (e->id))
            replaced.add (e->name);
    }
    reloadExtensions (true);
    calls.markExtensionsChanged ();
    // One message at most is shown: replaced extensions come first, then a plain success, then the
    // first load error. All the errors are in the log already, written by the reload.
    if (! replaced.isEmpty ())
        ctx.edits.showNotice (
            replaced.joinIntoString (", ") + (replaced.size () == 1 ? " was replaced" : " were replaced"),
            "Its files are different now - review it in the Extensions Library before it runs again.", 6.0f);
    else if (state.registry.errors.empty ())
        ctx.edits.showToast ("Extensions reloaded (a file changed)", 2500);
    else
    {
        const auto& first = state.registry.errors.front ();
        ctx.edits.showNotice (first.folderName + " didn't load",
                              first.message.upToFirstOccurrenceOf ("\n", false, false).substring (0, 160), 6.0f);
    }
    if (toolExtensionId.isEmpty ())
        return;
    const auto& loaded = state.registry.loaded;
    for (size_t i = 0; i < loaded.size (); ++i)
        if (loaded[i]->id == toolExtensionId)
        {
            const auto& entries = loaded[i]->entries;
            for (size_t k = 0; k < entries.size (); ++k)
                if (entries[k].id == toolId && entries[k].isTool)
                {
                    // The reload closed the tool and saved its values, so it comes back with the
                    // same settings and takes a new snapshot of the notes. If the extension or the
                    // tool is no longer loaded, the panel stays closed.
                    openToolPanel ((int) i, (int) k);
                    return;
                }
            return;
        }
}

// buildExtensionsMenu empties menuItems, so entries from addNoteMenuEntries that are to share a
// menu with this one must be added after it.
void RollExtensions::addExtensionsSubmenu (juce::PopupMenu& menu)
{
    juce::PopupMenu sub;
    buildExtensionsMenu (sub, false);
    menu.addSubMenu ("Extensions", sub);
}

// The quick form lists the entries of starred extensions; the other form holds the management
// commands and no entries. Both clear menuItems, so the ids of a menu built earlier no longer
// point to its entries.
void RollExtensions::buildExtensionsMenu (juce::PopupMenu& menu, bool quick)
{
    reloadExtensions (false);
    auto& state = *parts.toolWindows.extState;
    state.menuItems.clear ();
    const auto label = libraryLabel (state.registry);
    if (! quick)
    {
        menu.addItem (libraryItem, label);
        menu.addItem (folderItem, "Open Extensions Folder");
        menu.addItem (reloadItem, "Reload Extensions");
        menu.addItem (logItem, "Extension Errors and Messages...");
        menu.addItem (devModeItem, "Developer Mode (my edits stay on)", true,
                      (bool) loadLibraryState ().getProperty ("devMode", false));
        menu.addSeparator ();
        menu.addItem (aboutItem, "About Extensions...");
        return;
    }
    const auto starred = starredExtensionIds (loadLibraryState ());
    auto& loaded = state.registry.loaded;
    bool any = false;
    for (size_t i = 0; i < loaded.size (); ++i)
    {
        const auto& e = *loaded[i];
        if (! starred.contains (e.id) || e.entries.empty ())
            continue;
        if (! any)
            menu.addSectionHeader (juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85  Starred")));
        any = true;
        if (e.entries.size () > 1)
            menu.addSectionHeader (e.name);
        // The id comes from the size of menuItems before the pair is added, which makes the id's
        // offset the index of that pair. Item and pair must therefore be added together. The limit
        // counts over all extensions, not per extension.
        for (size_t k = 0; k < e.entries.size () && (int) state.menuItems.size () < entryItemLimit; ++k)
        {
            menu.addItem (firstEntryItem + (int) state.menuItems.size (),
                          e.entries[k].title + (e.entries[k].isTool ? "..." : ""));
            state.menuItems.emplace_back ((int) i, (int) k);
        }
    }
    // A disabled line that explains the empty list. Its id of -1 lies outside the range that
    // handleExtensionMenuCommand accepts.
    if (! any)
        menu.addItem (-1, "Star extensions in the Library to list them here", false);
    menu.addSeparator ();
    menu.addItem (libraryItem, label);
}

void RollExtensions::showExtensionsQuickMenu (juce::Rectangle<int> buttonArea)
{
    reloadExtensions (false);
    const auto& reg = *registry ();
    // With nothing loaded, failed or waiting for review, the library opens in place of an almost
    // empty menu. The registry can be used without a test here because the reload above made the
    // state.
    if (reg.loaded.empty () && reg.errors.empty () && reg.review.empty ())
    {
        calls.openExtensionsLibrary ();
        return;
    }
    juce::PopupMenu menu;
    buildExtensionsMenu (menu, true);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    parts.menus.showMenu (
        menu, RollMenus::Kind::extensions,
        [this, safe] (int id)
        {
            // JUCE reports a menu closed without a choice as id 0.
            if (safe != nullptr && id != 0)
                handleExtensionMenuCommand (id);
        },
        ctx.surface.localAreaToGlobal (buttonArea));
}

// False means the id belongs to some other menu, so the caller can offer it elsewhere. An id in
// range returns true even when it matches nothing: 30005 with three items in the list runs nothing
// and still counts as handled.
bool RollExtensions::handleExtensionMenuCommand (int itemId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (itemId < 30000 || itemId > 31999)
        return false;
    reloadExtensions (false);
    auto& state = *parts.toolWindows.extState;
    const int n = itemId - firstEntryItem;
    if (itemId < devModeItem)
    {
        if (n >= 0 && n < (int) state.menuItems.size ())
            runExtensionEntry (state.menuItems[(size_t) n].first, state.menuItems[(size_t) n].second);
        return true;
    }
    // The higher range is tested first, since its ids would also pass the review test below. So
    // 31502 turns off the extension at index 2, and 31003 starts the review at index 3.
    if (itemId >= firstTurnOffItem)
    {
        const auto i = (size_t) (itemId - firstTurnOffItem);
        if (i < state.registry.loaded.size ())
        {
            // A copy, because the forced reload refills the list before the name is used in the
            // toast.
            const auto name = state.registry.loaded[i]->name;
            state.registry.revoke (state.registry.loaded[i]->id);
            reloadExtensions (true);
            calls.markExtensionsChanged ();
            ctx.edits.showToast (name + " is off - it's listed for review if you want it back", 3000);
        }
        return true;
    }
    if (itemId >= firstReviewItem)
    {
        calls.startExtensionReview (itemId - firstReviewItem, true);
        return true;
    }
    switch (itemId)
    {
        case libraryItem:
            calls.openExtensionsLibrary ();
            break;
        case devModeItem:
        {
            auto library = loadLibraryState ();
            const bool on = ! (bool) library.getProperty ("devMode", false);
            library.getDynamicObject ()->setProperty ("devMode", on);
            saveLibraryState (library);
            ctx.edits.showToast (on ? "Developer Mode on: saving your extension's files reloads it, still turned on"
                                    : "Developer Mode off: changed extension files are reviewed again",
                                 3500);
            break;
        }
        case logItem:
            // Writes a first line when there is no log yet, so that there is a file for the
            // desktop to open.
            if (! extensionLogPath ().existsAsFile ())
                appendExtensionLog ("(the log starts here)");
            openWithDesktop (extensionLogPath ().getFullPathName ());
            break;
        case aboutItem:
            openAboutExtensions ();
            break;
        case folderItem:
            // Created first for the same reason: on a new installation the folder may not exist.
            extensionsFolder ().createDirectory ();
            openWithDesktop (extensionsFolder ().getFullPathName ());
            break;
        case reloadItem:
        {
            reloadExtensions (true);
            calls.markExtensionsChanged ();
            const auto& reg = state.registry;
            juce::String text = "Extensions reloaded: " + juce::String ((int) reg.loaded.size ()) + " loaded";
            if (! reg.errors.empty ())
                text << ", " << juce::String ((int) reg.errors.size ()) << " with errors";
            ctx.edits.showToast (text, 3000);
            break;
        }
        default:
            break;
    }
    return true;
}

void RollExtensions::openExtensionsLibrary ()
{
    library ().open ();
}

// The chooser is a member because JUCE needs it alive until its asynchronous callback has run.
// Choosing a zip, importing and saving share this one member, so starting one of them replaces the
// chooser of another.
void RollExtensions::chooseExtensionZip ()
{
    chooser = std::make_unique<juce::FileChooser> (
        "Install an Extension", checkedChild (userFolder (juce::File::userHomeDirectory), "Downloads"), "*.zip", true);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, safe] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr && fc.getResult ().existsAsFile ())
                                  installFromZip (fc.getResult ());
                          });
}

// The library reports a failure through the "install_error" property of its result; a result
// without it counts as installed.
bool RollExtensions::installFromZip (const juce::File& zip)
{
    return ! library ().installExtensionFromZip (zip, false, {}).hasProperty ("install_error");
}

// The common end of menus and shortcuts. A tool opens its panel, a plain command runs at once with
// a void file, and a command with an import pattern asks for a file first. Indices out of range
// are ignored.
void RollExtensions::runExtensionEntry (int extensionIndex, int entryIndex)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* reg = registry ();
    if (reg == nullptr || extensionIndex < 0 || extensionIndex >= (int) reg->loaded.size ())
        return;
    if (parts.toolWindows.blockIfExpressionOpen ("Extensions"))
        return;
    auto& extension = *reg->loaded[(size_t) extensionIndex];
    if (entryIndex < 0 || entryIndex >= (int) extension.entries.size ())
        return;
    // A copy, because the file callback runs later and the registry may have refilled its entries
    // by then.
    const auto entry = extension.entries[(size_t) entryIndex];
    if (entry.isTool)
    {
        openToolPanel (extensionIndex, entryIndex);
        return;
    }
    if (entry.import.isEmpty ())
    {
        runCommandWithFile (extensionIndex, entry, {});
        return;
    }
    chooser = std::make_unique<juce::FileChooser> (entry.title, documentsDataFolder (), entry.import, true);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    const auto name = extension.name;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, safe, extensionIndex, entry, name] (const juce::FileChooser& fc)
                          {
                              if (safe == nullptr)
                                  return;
                              const auto file = fc.getResult ();
                              if (! file.existsAsFile ())
                                  return;
                              auto& self = *this;
                              // The size is tested before anything is read. Binary files have the
                              // lower limit, as each of their bytes becomes a var of its own in
                              // the list: a file of 5 MB is refused for a binary entry and
                              // accepted for a text one.
                              if (file.getSize () > 20971520)
                                  return self.reportScriptError (name, "the file is larger than 20 MB");
                              if (entry.binary && file.getSize () > 4194304)
                                  return self.reportScriptError (name, "the file is larger than 4 MB");
                              juce::MemoryBlock bytes;
                              auto refusal = FileRefusal::none;
                              // Given the same limits as above, so a file that has grown since the
                              // size was read is still held to them. Other refusals come back as a
                              // reason for the message.
                              if (! loadRegularFile (file, entry.binary ? 4194304 : 20971520, bytes, &refusal))
                                  return self.reportScriptError (name, "the file " + describeRefusal (refusal));
                              auto* object = new juce::DynamicObject ();
                              object->setProperty ("name", file.getFileName ());
                              if (entry.binary)
                              {
                                  juce::Array<juce::var> list;
                                  list.ensureStorageAllocated ((int) bytes.getSize ());
                                  // The cast through uint8_t keeps the values between 0 and 255;
                                  // where char is signed, a byte of 0xFF would otherwise reach the
                                  // script as -1.
                                  for (size_t i = 0; i < bytes.getSize (); ++i)
                                      list.add ((int) (uint8_t) bytes[i]);
                                  object->setProperty ("bytes", list);
                              }
                              else
                              {
                                  // The stream reads straight from bytes without a copy, which
                                  // works because bytes outlives it in this scope.
                                  juce::MemoryInputStream text (bytes, false);
                                  object->setProperty ("text", text.readEntireStreamAsString ());
                              }
                              // The var takes a counted reference to the object and frees it when
                              // the last reference goes.
                              self.runCommandWithFile (extensionIndex, entry, juce::var (object));
                          });
}

// A command is run by the user's own choice, so userAction is set for the length of the call, and
// cleared before the result is applied. An error and a result exclude each other: after an error,
// nothing of the result is used.
void RollExtensions::runCommandWithFile (int extensionIndex, const ExtensionEntry& entry, const juce::var& file)
{
    auto* reg = registry ();
    if (reg == nullptr || extensionIndex >= (int) reg->loaded.size ())
        return;
    auto& extension = *reg->loaded[(size_t) extensionIndex];
    extension.userAction = true;
    juce::String error;
    const auto result = extension.runCommand (entry.id, buildScriptContext (), file, error);
    extension.userAction = false;
    const auto name = extension.name;
    if (error.isNotEmpty ())
        reportScriptError (name, error);
    else
        applyScriptResult (name, result);
}

// Gathers what a script can read about the roll into one plain object, a snapshot that doesn't
// follow later changes. Without a host, the tempo is 120 and the bend range 48, while "synth",
// "meter", "patterns" and "pattern" are left out; "clicked" and "selectionRange" are also there
// just when they apply. Scripts must therefore test for these keys.
juce::var RollExtensions::buildScriptContext () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> keys)
    {
        auto* o = new juce::DynamicObject ();
        for (const auto& [key, value] : keys)
            o->setProperty (key, value);
        return juce::var (o);
    };
    auto* script = new juce::DynamicObject ();
    script->setProperty ("api", 2);
    juce::Array<juce::var> notes, selection;
    for (const auto& note : ctx.view.notes)
    {
        const bool selected = calls.isNoteSelected (note.id);
        notes.add (noteToScriptJson (note, selected));
        if (selected)
            selection.add (note.id);
    }
    script->setProperty ("notes", notes);
    script->setProperty ("selection", selection);
    auto* host = ctx.host ();
    script->setProperty ("tempo", host != nullptr ? host->tempoBpm () : 120.0);
    if (auto& state = parts.toolWindows.extState; state != nullptr && isJsonObject (state->clickedNote))
        script->setProperty ("clicked", state->clickedNote);
    if (host != nullptr)
        script->setProperty (
            "synth", object ({{"name", host->hostedSynthName ()},
                              {"hosted", host->isSynthHosted ()},
                              {"output", host->outputMode () == OutputMode::monoBend ? juce::String ("pitchWheel")
                                                                                     : juce::String ("mpe")}}));
    // Transport positions become the open pattern's own beats.
    const double offset = calls.timeOffset ();
    // With the pattern's offset at 16, a playhead at 18.5 is passed on as 2.5. The playing flag
    // and the position are atomics and are read one after the other, so they need not belong to
    // the same moment.
    const auto& view = ctx.view;
    script->setProperty ("playhead", ctx.calls.viewSettings ().playheadMarker - offset);
    script->setProperty ("playing", view.isPlaying.load ());
    script->setProperty ("playPosition", view.playheadBeat.load () - offset);
    {
        // A range without any length counts as off. "start" and "end" are filled in either way, so
        // a script has to look at "on" first.
        const auto& red = parts.ruler.selection;
        const bool on = red.exists && red.end > red.start;
        script->setProperty (
            "range",
            object ({{"on", on}, {"start", (on ? red.start : 0.0) - offset}, {"end", (on ? red.end : 0.0) - offset}}));
    }
    if (host != nullptr)
    {
        const auto [num, den] = host->sketchTimeSignature ();
        script->setProperty ("meter", object ({{"num", num}, {"den", den}}));
    }
    // One over the grid's lines per beat (the straight grid under a dotted one), or a bar; Auto
    // picks its lines at the widths the grid is drawn with.
    const auto& gridSettings = AppSettings::instance ();
    const int lines = gridSubdivisionsPerBeat ({view.gridDivision, view.gridTriplet, view.gridDotted},
                                               (double) gridSettings.gridDetail * view.geometry.pixelsPerBeat (),
                                               gridSettings.gridAppear);
    // Four lines per beat give a step of 0.25. With no lines inside the beat the step is a whole
    // bar, which also avoids a division by zero.
    script->setProperty ("grid", object ({{"step", lines > 0 ? 1.0 / lines : ctx.calls.beatsPerBar ()},
                                          {"snap", ctx.calls.viewSettings ().timeSnapping},
                                          {"triplet", view.gridTriplet}}));
    {
        const auto& scale = ctx.calls.viewSettings ().getScale ();
        // Mode and root are limited before use, the mode because it indexes the table. Bit i of
        // the mask means i semitones above the root, and the sum wraps at the octave: bits 0, 4
        // and 7 on root 9 give the pitch classes 9, 1 and 4.
        const auto& entry = scaleTable ()[(size_t) juce::jlimit (0, 11, scale.mode)];
        juce::Array<juce::var> classes;
        for (int i = 0; i < 12; ++i)
            if ((entry.mask >> i) & 1u)
                classes.add ((i + juce::jlimit (0, 11, scale.root)) % 12);
        script->setProperty ("scale", object ({{"on", scale.highlight},
                                               {"root", juce::jlimit (0, 11, scale.root)},
                                               {"name", juce::String (entry.name)},
                                               {"pitchClasses", classes}}));
        // The step is the size of one division in semitones: 12 divisions give 1.0 and 24 give
        // 0.5. The lower limit of 1 keeps a count of zero from dividing.
        const int edo = calls.isEdoGrid () ? calls.snapEdoDivisions () : 12;
        script->setProperty ("tuning", object ({{"stepSemis", 12.0 / std::max (1, edo)}, {"edo", edo}}));
    }
    script->setProperty (
        "loop", object ({{"on", parts.ruler.loopMarkersActive ()},
                         {"start", parts.ruler.loopStart () - offset},
                         {"end", loopOrContentLengthBeats (view.loopEndBeat, ctx.calls.beatsPerBar (), ctx.view.notes)
                                     - offset}}));
    {
        auto* rows = new juce::DynamicObject ();
        // Property names are text, so the row of pitch 60 is found under "60". A row without a
        // name of its own has a void name, not an empty one.
        for (const auto& [pitch, row] : parts.rowCard.customNoteSettings)
            rows->setProperty (
                juce::String (pitch),
                object ({{"name", row.name.isEmpty () ? juce::var () : juce::var (row.name)},
                         {"color", row.autoColour ? juce::var (colourToScriptHex (row.colour)) : juce::var ()}}));
        script->setProperty ("rows", juce::var (rows));
    }
    script->setProperty ("ccLanes", ccLanesToScriptJson (ctx.view.lanes));
    if (host != nullptr)
    {
        const int current = host->editedPatternId ();
        juce::Array<juce::var> patterns;
        if (auto* arrangement = host->songArrangement ())
            for (const auto& pattern : arrangement->getPatterns ())
                patterns.add (object ({{"id", pattern->id},
                                       {"name", pattern->name},
                                       {"length", pattern->len},
                                       {"current", pattern->id == current}}));
        script->setProperty ("patterns", patterns);
        script->setProperty ("pattern", current);
    }
    {
        // The y axis grows downwards, so the lowest visible note is read at the bottom of the
        // surface and the highest at the top of the note area. One pixel inwards keeps both
        // readings inside a visible row.
        const auto& g = ctx.view.geometry;
        const auto area = g.noteArea ();
        script->setProperty (
            "view", object ({{"start", (double) g.scrollX},
                             {"end", (double) g.scrollX + (double) g.visibleBeats ()},
                             {"low", juce::jlimit (0, 127, g.yToNoteNumber ((float) ctx.surface.getHeight () - 1.0f))},
                             {"high", juce::jlimit (0, 127, g.yToNoteNumber (area.getY () + 1.0f))}}));
    }
    script->setProperty ("bendRange", host != nullptr ? host->pitchBendRange () : 48);
    if (! selection.isEmpty ())
    {
        // The extremes start crossed, and a selected note is sure to replace them, since the same
        // test filled the selection above. Notes at 1 to 2 on key 60 and 3 to 3.5 on key 67 give
        // start 1, end 3.5, low 60 and high 67.
        double start = 1.0e12, end = -1.0e12;
        int low = 127, high = 0;
        for (const auto& note : ctx.view.notes)
            if (calls.isNoteSelected (note.id))
            {
                start = std::min (start, note.start);
                end = std::max (end, note.start + note.len);
                low = std::min (low, note.nn);
                high = std::max (high, note.nn);
            }
        script->setProperty ("selectionRange", object ({{"start", start}, {"end", end}, {"low", low}, {"high", high}}));
    }
    return juce::var (script);
}

// Serves both previews and final results. A preview passes changedIds so that the revert knows
// which notes to put back; an applied result passes null, because undo covers it. Returns the
// count that the toast reports.
int RollExtensions::applyScriptNoteUpdates (const juce::var& result, bool applying, std::set<int>* changedIds,
                                            std::vector<int>& addedIds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::StringArray problems;
    const auto hooks = designScriptHooks (parts.design, parts.pitchOps);
    // The qualified name is needed: inside the class, the plain name would find this method and
    // not the free function.
    const int n = quirkstave::applyScriptNoteUpdates (ctx.edits.sequence (), result, applying, changedIds, addedIds,
                                                      problems, hooks);
    // A preview's refused entries are logged as an applied result's are.
    for (const auto& problem : problems)
        appendExtensionLog ("SKIPPED " + problem);
    return n;
}

// Works through the result in a fixed order: notes and lanes, selection, the extras, then the
// message and the file to save. A result that is not an object, such as the void one of a script
// that returned nothing, is ignored.
void RollExtensions::applyScriptResult (const juce::String& extensionName, const juce::var& result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! isJsonObject (result))
        return;
    auto& sequence = ctx.edits.sequence ();
    std::vector<int> added;
    if (scriptHasKey (result, "update") || scriptHasKey (result, "add") || scriptHasKey (result, "remove")
        || scriptHasKey (result, "expression") || scriptHasKey (result, "cc"))
    {
        // Taken before the first change and just for results that carry note or lane keys, so a
        // script that merely selects or shows a message adds no undo step here. All its changes
        // come back with one undo.
        sequence.pushUndoSnapshot ();
        const int n = applyScriptNoteUpdates (result, true, nullptr, added);
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        // A script's own toast, shown further down, takes the place of this count.
        if (! scriptHasKey (result, "toast"))
            ctx.edits.showToast (extensionName + ": " + plural (n, " note", " notes") + " changed", 2500);
    }
    if (scriptHasKey (result, "select"))
    {
        auto& view = ctx.view;
        // Comes after the changes, so that the script can select notes it has just added; their
        // ids are in added. The focus goes to the lowest selected id, or to -1 when nothing is
        // selected.
        view.selectedNoteIds = scriptSelectionIds (sequence, result["select"], added);
        view.focusedNoteId = view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ();
        view.selectedPoints.clear ();
        ctx.surface.repaint ();
    }
    ScriptResultSeams resultCalls{calls, parts};
    applyScriptResultExtras (ctx, resultCalls, extensionName, result);
    if (scriptHasKey (result, "toast"))
    {
        const auto toast = result["toast"];
        // Texts from the script are cut to a length that a notice can hold, and a missing title or
        // text becomes empty.
        ctx.edits.showNotice (extensionName + ": " + toast.getProperty ("title", "").toString ().substring (0, 120),
                              toast.getProperty ("text", "").toString ().substring (0, 300), 0.0f);
    }
    // Comes last, since it just opens a dialog; the file is written later, when the user has
    // chosen a place.
    if (scriptHasKey (result, "save"))
        saveScriptFile (extensionName, result["save"]);
}

// The data is turned into bytes before the dialog opens, so too large a file is refused without
// asking for a place. The callback keeps its own copy of the bytes and doesn't need the script's
// result any more.
void RollExtensions::saveScriptFile (const juce::String& extensionName, const juce::var& save)
{
    juce::MemoryBlock bytes;
    if (! scriptSaveBytes (save.getProperty ("data", {}), bytes))
        return reportScriptError (extensionName, "the file to save is larger than 64 MB");
    const auto name = scriptSaveFileName (save);
    // Gives the dialog its filter: a file named "take.mid" leads to "*.mid".
    const auto extension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", false, false) : name;
    chooser = std::make_unique<juce::FileChooser> ("Save " + name, checkedChild (documentsDataFolder (), name),
                                                   "*." + extension, true);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this, safe, bytes, extensionName] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult ();
                              // A cancelled dialog gives an empty File, and nothing is written or
                              // reported.
                              if (safe == nullptr || file == juce::File ())
                                  return;
                              if (writeFileAtomically (file, bytes).wasOk ())
                                  ctx.edits.showToast (extensionName + ": saved " + file.getFileName (), 3000);
                              else
                                  reportScriptError (extensionName, "could not write " + file.getFullPathName ());
                          });
}

// The notice shows the first line, up to 160 characters, while the log gets the full message, with
// any further lines such as a stack trace.
void RollExtensions::reportScriptError (const juce::String& extensionName, const juce::String& message)
{
    ctx.edits.showNotice (extensionName + " - script error",
                          message.upToFirstOccurrenceOf ("\n", false, false).substring (0, 160), 0.0f);
    appendExtensionLog ("ERROR " + extensionName + ": " + message);
}

// Returns false for a key that no loaded entry claims, so that it can go on to other handlers. The
// cheap tests on modifiers and key come first and keep ordinary typing away from the disk.
bool RollExtensions::handleExtensionShortcut (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    if (! mods.isCtrlDown () || ! mods.isAltDown ())
        return false;
    const int code = key.getKeyCode ();
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    const bool digit = code >= '0' && code <= '9';
    const bool fKey = code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F12Key;
    if (! letter && ! digit && ! fKey)
        return false;
    // Before the first load, just the shortcut file is read. A user without any shortcuts thus
    // doesn't set off a scan of the extensions by pressing Ctrl+Alt and a letter.
    if (parts.toolWindows.extState == nullptr)
    {
        std::map<juce::String, juce::String> bindings;
        loadToolShortcuts (bindings);
        if (bindings.empty ())
            return false;
    }
    reloadExtensions (false);
    auto& state = *parts.toolWindows.extState;
    for (const auto& [binding, description] : state.shortcuts)
    {
        if (juce::KeyPress::createFromDescription (description) != key)
            continue;
        // A binding is the extension's id and the entry's id with a slash between them. It is
        // split at the first slash, so "abc/run/x" means entry "run/x" of extension "abc".
        const auto extensionId = binding.upToFirstOccurrenceOf ("/", false, false);
        const auto entryId = binding.fromFirstOccurrenceOf ("/", false, false);
        const auto& loaded = state.registry.loaded;
        for (size_t i = 0; i < loaded.size (); ++i)
        {
            if (loaded[i]->id != extensionId)
                continue;
            for (size_t k = 0; k < loaded[i]->entries.size (); ++k)
                if (loaded[i]->entries[k].id == entryId)
                {
                    runExtensionEntry ((int) i, (int) k);
                    // The key counts as used once its entry is found, even if runExtensionEntry
                    // then declines to run it. A binding whose extension isn't loaded is passed
                    // over, and the search goes on to the next one.
                    return true;
                }
        }
    }
    return false;
}

// Lists the entries that ask for the note menu from all loaded extensions, starred or not. It
// refills the same menuItems as buildExtensionsMenu, so its choices can be handled by the same
// command method.
void RollExtensions::addNoteMenuEntries (juce::PopupMenu& menu)
{
    reloadExtensions (false);
    auto& state = *parts.toolWindows.extState;
    state.menuItems.clear ();
    juce::PopupMenu sub;
    int dropped = 0;
    const auto& loaded = state.registry.loaded;
    for (size_t i = 0; i < loaded.size (); ++i)
        for (size_t k = 0; k < loaded[i]->entries.size (); ++k)
            if (loaded[i]->entries[k].noteMenu)
            {
                // Ids from 30994 on are the menu's own commands.
                if ((int) state.menuItems.size () >= entryItemLimit)
                {
                    // Counted on instead of stopping, so the log can say how many are missing: of
                    // 1000 entries, 994 are listed and 6 are reported.
                    ++dropped;
                    continue;
                }
                sub.addItem (firstEntryItem + (int) state.menuItems.size (),
                             loaded[i]->entries[k].title + (loaded[i]->entries[k].isTool ? "..." : ""));
                state.menuItems.emplace_back ((int) i, (int) k);
            }
    if (dropped > 0)
        appendExtensionLog ("The note menu lists the first " + juce::String ((int) state.menuItems.size ())
                            + " extension entries; " + juce::String (dropped) + " more are left out");
    // Without entries, neither the separator nor an empty submenu is added.
    if (! state.menuItems.empty ())
    {
        menu.addSeparator ();
        menu.addSubMenu ("Extensions", sub);
    }
}

// Notes what was clicked, for the "clicked" key of the next script context. A negative id clears
// it, and buildScriptContext then leaves the key out. Only the state is made here; the extensions
// are not scanned for a mere click.
void RollExtensions::setExtensionClickedNote (int noteId, double beat, int pitch)
{
    ensureState ();
    auto& clicked = parts.toolWindows.extState->clickedNote;
    if (noteId < 0)
    {
        clicked = juce::var ();
        return;
    }
    auto* o = new juce::DynamicObject ();
    o->setProperty ("note", noteId);
    o->setProperty ("beat", beat);
    o->setProperty ("pitch", pitch);
    clicked = juce::var (o);
}

} // namespace quirkstave
