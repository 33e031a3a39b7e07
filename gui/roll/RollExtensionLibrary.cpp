/*
 * Runs the extensions page: it creates the panel, fills it from the registry or the online index,
 * and acts on clicks. The panel lives in a slot of toolWindows and its callbacks lead back here,
 * guarded by a safe pointer to the roll's surface. Whatever changes the registry, the stars or the
 * filters ends in buildLibraryItems, which collects, filters and sorts the items and hands the
 * panel a copy. Card indices from the panel refer to libraryItems as last built, so the two lists
 * must stay in the same order. View settings and stars share one saved state object.
 */
#include "gui/roll/RollExtensionLibrary.h"

#include "extensions/files/ExtensionFiles.h"
#include "extensions/files/ExtensionImages.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ExtensionLibraryCalls.h"
#include "gui/roll/RollDragCursor.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"
#include "settings/DesktopOpen.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"

#include <algorithm>
#include <map>
#include <set>

namespace quirkstave
{

namespace
{
// These are UTF-8 bytes, so the text must go through CharPointer_UTF8 before it joins a
// juce::String.
const char* const dot = "  \xc2\xb7  ";

// Trims before cutting, so outer spaces don't use up the limit: " abcd " with limit 3 gives "abc".
juce::String cut (const juce::var& value, int limit)
{
    return value.isVoid () ? juce::String () : value.toString ().trim ().substring (0, limit);
}

// An address that isn't allowed becomes empty, so later code sees it as not given.
juce::String httpsOnly (const juce::var& value)
{
    const auto text = value.isVoid () ? juce::String () : value.toString ().trim ();
    return isAllowedExtensionAddress (text) ? text : juce::String ();
}

// Anything but a number or bool gives 0, also the text "2". The value is limited before the cast
// because a double outside int's range has no defined result: 5e9 becomes 1000000.
int intSetting (const juce::var& state, const char* key)
{
    const auto v = state[key];
    return v.isInt () || v.isInt64 () || v.isDouble () || v.isBool () ? (int) juce::jlimit (-1.0e6, 1.0e6, (double) v)
                                                                      : 0;
}
} // namespace

// Completes an item from the manifest in its folder. Name, description and version are kept when
// the caller has set them, while author, category and pictures are overwritten. If the manifest
// can't be read or isn't an object, the item stays as it was.
void readManifestListing (const juce::File& folder, LibraryItem& item)
{
    juce::var manifest;
    if (readJsonFile (folder.getChildFile ("manifest.json"), manifest, 1024 * 1024).failed ()
        || manifest.getDynamicObject () == nullptr || manifest.isArray ())
        return;
    if (item.name.isEmpty ())
        item.name = manifest.hasProperty ("name") ? manifest["name"].toString () : folder.getFileName ();
    item.author = cut (manifest["author"], 60);
    item.category = cut (manifest["category"], 30);
    if (item.description.isEmpty ())
        item.description = manifest["description"].toString ().trim ();
    if (item.version.isEmpty ())
        item.version = manifest["version"].toString ().trim ();
    item.thumbnail = loadExtensionImage (folder, manifest["thumbnail"].toString ());
    item.icon = loadExtensionImage (folder, manifest["icon"].toString ());
}

// Starred items come first, then those with a local state (review, changed, error), then the rest,
// each group by name without regard to case. So a starred Zeta stands before an Alpha in review,
// and that before a Beta that is on. Online items get neither mark and sort by name alone.
bool libraryItemLess (const LibraryItem& a, const LibraryItem& b)
{
    if (a.starred != b.starred)
        return a.starred;
    const bool sa = a.localState.isNotEmpty (), sb = b.localState.isNotEmpty ();
    if (sa != sb)
        return sa;
    return a.name.compareIgnoreCase (b.name) < 0;
}

RollExtensionLibrary::RollExtensionLibrary (const RollPointerContext& r, RollExtensions& o, RollToolWindows& w,
                                            ExtensionLibraryCalls& c)
    : roll (r), owner (o), toolWindows (w), calls (c)
{
    openPage = [] (const juce::String& address) { openExtensionPage (address); };
}

// Does the work of close() without going through roll.surface, which may no longer be reachable at
// this point.
RollExtensionLibrary::~RollExtensionLibrary ()
{
    // Network reads end first: the jobs see the flag between reads, then they are joined.
    jobs.stop ();
    // Through its parent, the roll, which outlives its narrow context. The page's callbacks know
    // this library, so it goes with it.
    if (auto& state = toolWindows.extState; state != nullptr && state->libraryPanel != nullptr)
    {
        if (auto* parent = state->libraryPanel->getParentComponent ())
            parent->removeChildComponent (state->libraryPanel.get ());
        state->libraryPanel.reset ();
    }
    dismissReplaceDialog ();
}

// Null while the page is closed and before the extension state exists, so callers test it each
// time.
ExtensionsLibraryPanel* RollExtensionLibrary::getPanel () const noexcept
{
    // Only this library fills the slot, always with its panel.
    const auto& state = toolWindows.extState;
    return state != nullptr ? static_cast<ExtensionsLibraryPanel*> (state->libraryPanel.get ()) : nullptr;
}

void RollExtensionLibrary::readCachedIndex ()
{
    if (indexCacheRead)
        return;
    // Set before the read, so a missing or broken file isn't tried again at each rebuild.
    // onlineIndex is then void, which the page shows as no list.
    indexCacheRead = true;
    juce::var document;
    onlineIndex = readJsonFile (indexFilePath (), document).wasOk () ? validatedIndexDocument (document) : juce::var ();
}

// Deletes the panel at once, so it must not run from one of the panel's own callbacks; those use
// closeLater. An open replace question goes even when the page isn't there.
void RollExtensionLibrary::close ()
{
    dismissReplaceDialog ();
    if (getPanel () == nullptr)
        return;
    auto& slot = toolWindows.extState->libraryPanel;
    roll.surface.removeChildComponent (slot.get ());
    slot.reset ();
    roll.surface.repaint ();
}

// Posts the close, so that the click or menu callback that asked for it can return before its
// panel is deleted. Code after a closeLater call therefore still runs with the page in place.
void RollExtensionLibrary::closeLater ()
{
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    juce::MessageManager::callAsync (
        [this, safe]
        {
            if (safe == nullptr)
                return;
            close ();
            // What was under the pointer went with the page.
            refreshCursorIfHovered (*safe);
        });
}

void RollExtensionLibrary::saveViewSettings ()
{
    const auto* panel = getPanel ();
    if (panel == nullptr)
        return;
    // Loads the saved state and changes three keys, so that others, such as the stars, survive the
    // save.
    auto state = loadLibraryState ();
    auto* object = state.getDynamicObject ();
    object->setProperty ("view", panel->viewMode);
    object->setProperty ("show", panel->starFilter);
    object->setProperty ("source", panel->source);
    saveLibraryState (state);
}

// Shows the page, building it on the first call and reusing the open panel after that. In both
// cases the items are rebuilt and the panel comes to the front.
void RollExtensionLibrary::open ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& extensions = owner;
    extensions.reloadExtensions (false);
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    auto* panel = getPanel ();
    if (panel == nullptr)
    {
        const auto state = loadLibraryState ();
        // The reload above made the extension state.
        auto& slot = toolWindows.extState->libraryPanel;
        slot = std::make_unique<ExtensionsLibraryPanel> ();
        panel = getPanel ();
        // "All" is the one category known before there are items; buildLibraryItems supplies the
        // others.
        panel->setFilterState (intSetting (state, "view"), intSetting (state, "show"), {"All"}, 0);
        // Gives the library while the roll's surface lives and null after that, so a late callback
        // does nothing.
        auto self = [this, safe] () -> RollExtensionLibrary* { return safe != nullptr ? this : nullptr; };
        panel->onFiltersChanged = [self]
        {
            if (auto* s = self ())
            {
                s->saveViewSettings ();
                // Source 1 is the online list. The argument is true when no index is held yet.
                if (const auto* p = s->getPanel (); p != nullptr && p->source == 1)
                    s->calls.refreshExtensionIndexIfDue (s->onlineIndex.isVoid ());
                s->buildLibraryItems ();
            }
        };
        panel->onCentreButton = [self]
        {
            auto* s = self ();
            auto* p = s != nullptr ? s->getPanel () : nullptr;
            if (p == nullptr)
                return;
            // The button follows the text set in buildLibraryItems: online it opens the site, on
            // the installed list it switches to the online one.
            if (p->source == 1)
                s->openPage (extensionServiceBase () + "/go/app-extensions");
            else
            {
                p->setSource (1);
                // Called by hand so that the switch is saved and the list rebuilt just as after a
                // click on the tab.
                p->onFiltersChanged ();
            }
        };
        panel->onBrowseOnline = [self]
        {
            if (auto* s = self ())
                s->openPage (extensionServiceBase () + "/go/app-extensions");
        };
        panel->onClose = [self]
        {
            if (auto* s = self ())
                s->closeLater ();
        };
        panel->onOpenFolder = []
        {
            // Created first, since the folder may not exist before the first install.
            extensionsFolder ().createDirectory ();
            openWithDesktop (extensionsFolder ().getFullPathName ());
        };
        panel->onDeveloperGuide = [this, safe]
        {
            if (safe != nullptr)
                owner.openAboutExtensions ();
        };
        panel->onReload = [this, safe]
        {
            if (safe == nullptr)
                return;
            // Reload before rebuild, because the items are read from the registry. The index
            // refresh comes last, so local changes don't wait for it.
            owner.reloadExtensions (true);
            calls.markExtensionsChanged ();
            buildLibraryItems ();
            calls.refreshExtensionIndexIfDue (true);
        };
        panel->onInstallFromZip = [this, safe]
        {
            if (safe != nullptr)
                owner.chooseExtensionZip ();
        };
        panel->onZipDropped = [this, safe] (const juce::File& zip)
        {
            if (safe != nullptr)
                owner.installFromZip (zip);
        };
        panel->onStarClick = [self] (int index)
        {
            if (auto* s = self ())
                s->toggleExtensionStar (index);
        };
        panel->onItemClick = [self] (int index, juce::Rectangle<int> area)
        {
            if (auto* s = self (); s != nullptr && s->getPanel () != nullptr)
                s->showLibraryItemMenu (index, area, s->getPanel ()->itemsView.popupClick);
        };
        panel->onActionClick = [self] (int index)
        {
            if (auto* s = self ())
                s->runCardAction (index);
        };
        panel->setSource (intSetting (state, "source"));
        const auto area = roll.view.geometry.floatingPanelArea ();
        // Leaves 16 pixels on each side and centres the panel, at most 860 by 600. An area of 1000
        // by 700 gives w0 968 and h0 668, so the panel sits 54 + 16 = 70 from the left and 34 + 16
        // = 50 from the top. An area of 32 or less gives size 0 instead of a negative one.
        const int w0 = area.getWidth () > 32 ? area.getWidth () - 32 : 0;
        const int h0 = area.getHeight () > 32 ? area.getHeight () - 32 : 0;
        const int w = std::min (w0, 860), h = std::min (h0, 600);
        panel->setBounds (area.getX () + (w0 - w) / 2 + 16, area.getY () + (h0 - h) / 2 + 16, w, h);
        roll.surface.addAndMakeVisible (*panel);
    }
    extensions.reloadExtensions (false);
    // With nothing loaded, waiting or failed, the installed list would be empty, so the page opens
    // on the online one.
    if (const auto* reg = extensions.registry ();
        reg != nullptr && reg->loaded.empty () && reg->review.empty () && reg->errors.empty ())
        panel->setSource (1);
    panel->toFront (true);
    buildLibraryItems ();
    calls.refreshExtensionIndexIfDue (panel->source == 1 && onlineIndex.isVoid ());
}

// Rebuilds the page from scratch: gather every item of the current source, filter, sort, then set
// the texts. Does nothing while the page is closed, so callers needn't check. Card indices taken
// before the call no longer hold after it.
void RollExtensionLibrary::buildLibraryItems ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* reg = owner.registry ();
    auto* panel = getPanel ();
    if (reg == nullptr || panel == nullptr)
        return;
    const auto starred = starredExtensionIds (loadLibraryState ());
    readCachedIndex ();
    std::vector<LibraryItem> all;
    const bool online = panel->source == 1;
    if (online)
    {
        // Looked up by id below, so that each index entry can be marked as installed or waiting.
        std::map<juce::String, juce::String> installed;
        std::set<juce::String> pending;
        for (const auto& e : reg->loaded)
            installed.emplace (e->id, e->version);
        for (const auto& r : reg->review)
            pending.insert (r.id);
        if (const auto* entries = onlineIndex["extensions"].getArray ())
            for (const auto& entry : *entries)
            {
                if (entry.getDynamicObject () == nullptr || entry.isArray ())
                    continue;
                LibraryItem item;
                item.online = true;
                item.id = entry["id"].toString ().trim ();
                // The id goes into the fallback page address and is matched with the registry, so
                // an entry with an invalid one is left out.
                if (! isValidExtensionId (item.id))
                    continue;
                const auto found = installed.find (item.id);
                const bool isInstalled = found != installed.end (), isPending = pending.count (item.id) > 0;
                item.withdrawnReason = entry["withdrawn"].isString () ? cut (entry["withdrawn"], 200) : juce::String ();
                // A withdrawn extension disappears for those who don't have it, but stays listed
                // where it is installed or waiting, with its reason.
                if (item.withdrawnReason.isNotEmpty () && ! isInstalled && ! isPending)
                    continue;
                item.name = entry.hasProperty ("name") ? cut (entry["name"], 80) : item.id;
                item.author = cut (entry["author"], 60);
                item.category = cut (entry["category"], 30);
                item.description = cut (entry["description"], 300);
                const auto page = entry["page"].toString ().trim ();
                // A page address that isn't allowed is replaced by the service's own page for this
                // id.
                item.page = isAllowedDownloadUrl (page) ? page : extensionServiceBase () + extensionPagesPath + item.id;
                const auto latest = entry["latest"];
                item.version = cut (latest["version"], 20);
                item.downloadUrl = httpsOnly (latest["download"]);
                item.sha256 = normalizeSha256Hex (latest["sha256"]);
                const int apiLevel = releaseApiLevel (latest["api"]);
                if (isPending)
                    item.indexStatus = "review";
                else if (isInstalled)
                {
                    // An update needs a supported API level, no withdrawal and a strictly newer
                    // version. With 1.0.0 installed and 1.1.0 listed the status is "update"; if
                    // that release has level 3, it stays "installed". The same release shows as
                    // "newer" to someone without the extension, and the menu then offers no
                    // install.
                    if (apiLevel <= 2 && item.withdrawnReason.isEmpty ()
                        && versionIsNewer (item.version, found->second))
                    {
                        item.indexStatus = "update";
                        item.updateVersion = item.version;
                    }
                    else
                        item.indexStatus = "installed";
                }
                else
                    item.indexStatus = apiLevel > 2 ? "newer" : "";
                item.thumbnailUrl = httpsOnly (entry["thumbnail"]);
                item.iconUrl = httpsOnly (entry["icon"]);
                item.thumbnail = thumbnailCache (item.thumbnailUrl);
                item.icon = thumbnailCache (item.iconUrl);
                if (auto* e = reg->findLoaded (item.id);
                    e != nullptr && ! item.thumbnail.isValid () && ! item.icon.isValid ())
                {
                    // Read into a scratch item, because readManifestListing would overwrite the
                    // author and category taken from the index.
                    LibraryItem pictures;
                    pictures.name = item.name;
                    readManifestListing (juce::File (e->folder), pictures);
                    item.thumbnail = pictures.thumbnail;
                    item.icon = pictures.icon;
                }
                all.push_back (item);
            }
    }
    else
    {
        for (const auto& e : reg->loaded)
        {
            LibraryItem item;
            item.id = e->id;
            item.name = e->name;
            item.version = e->version;
            item.description = e->description;
            item.toolCount = (int) e->entries.size ();
            readManifestListing (juce::File (e->folder), item);
            parseIndexEntry (onlineIndex, item.id, e->fingerprint, e->version, item);
            all.push_back (item);
        }
        for (const auto& r : reg->review)
        {
            LibraryItem item;
            item.id = r.id;
            item.name = r.name;
            item.version = r.version;
            item.description = r.description;
            item.localState = r.changedSinceTrusted ? "changed" : "review";
            readManifestListing (juce::File (r.folder), item);
            parseIndexEntry (onlineIndex, item.id, r.fingerprint, r.version, item);
            // Files waiting for review must not be offered or counted as an update too.
            item.updateVersion.clear ();
            all.push_back (item);
        }
        for (const auto& error : reg->errors)
        {
            LibraryItem item;
            // A folder that failed to load is known by its folder name alone, which serves as both
            // id and name.
            item.id = item.name = error.folderName;
            item.localState = "error";
            // Just the first line, at most 200 characters.
            item.errorMessage = error.message.upToFirstOccurrenceOf ("\n", false, false).trim ().substring (0, 200);
            readManifestListing (extensionsFolder ().getChildFile (error.folderName), item);
            all.push_back (item);
        }
        for (auto& item : all)
            item.starred = starred.contains (item.id);
    }

    // Taken from all items before filtering, so choosing one category doesn't remove the others
    // from the choice.
    juce::StringArray categories{"All"};
    for (const auto& item : all)
        if (item.category.isNotEmpty () && ! categories.contains (item.category))
            categories.add (item.category);
    const auto search = panel->query.trim ().toLowerCase ();
    const int ci = panel->categoryIndex;
    // Index 0 is "All"; it and an index out of range mean no category filter.
    const auto category = ci >= 1 && ci < panel->categories.size () ? panel->categories[ci] : juce::String ();
    libraryItems.clear ();
    for (const auto& item : all)
    {
        // Stars exist for the installed list, so the star filter is ignored online.
        if (! online && panel->starFilter == 1 && ! item.starred)
            continue;
        if (category.isNotEmpty () && item.category != category)
            continue;
        // The fields are joined by spaces, so a search can run across two of them: "swing tool"
        // finds the name Swing with a description that starts with Tool.
        if (search.isNotEmpty ()
            && ! (item.name + " " + item.description + " " + item.author + " " + item.category)
                     .toLowerCase ()
                     .contains (search))
            continue;
        libraryItems.push_back (item);
    }
    // Stable, so items that compare equal, such as two with the same name, keep their order from
    // one rebuild to the next.
    std::stable_sort (libraryItems.begin (), libraryItems.end (), libraryItemLess);
    panel->itemsView.items = libraryItems;

    const juce::String sep{juce::CharPointer_UTF8 (dot)};
    juce::String summary, emptyText, centre;
    if (online)
    {
        if (! onlineIndex.isVoid ())
        {
            int mine = 0;
            for (const auto& item : all)
                mine += item.indexStatus == "installed" || item.indexStatus == "update" || item.indexStatus == "review";
            // Counts are shown to someone who has extensions, including ones the index doesn't
            // list; others get the introduction.
            if (mine > 0 || ! reg->loaded.empty () || ! reg->review.empty ())
                summary = juce::String ((int) all.size ()) + " in Corvantis's list" + sep + juce::String (mine)
                          + " installed";
            else
                summary = "Small tools that add to Quirkstave, reviewed by Corvantis" + sep
                          + juce::String ((int) all.size ()) + " available";
            emptyText = "No extensions here match. The site may have more.";
        }
        else
        {
            summary =
                indexRefreshRunning ? "Loading Corvantis's extension list..." : "The extension list isn't available";
            emptyText = indexRefreshRunning
                            ? "Loading the list..."
                            : "Couldn't reach the extension list. You can browse and download extensions on the site.";
        }
        // An empty result offers the site, except while the first list is still loading and items
        // may yet arrive.
        if (libraryItems.empty () && ! (onlineIndex.isVoid () && indexRefreshRunning))
            centre = "Browse the site";
    }
    else if (all.empty ())
    {
        summary = "Nothing installed yet";
        emptyText = "No extensions installed yet. Extensions are small tools that add to Quirkstave - generators, "
                    "expression shapes, checks, file formats. The Online tab lists the ones Corvantis reviewed.";
        centre = "Show Online";
    }
    else
    {
        // Counted over all items, not the filtered ones, so a search doesn't change the summary.
        // With four on, one update and two stars it reads 4 on, 1 update, 2 in the quick menu;
        // review, errors and updates are left out at zero.
        int on = 0, waiting = 0, errors = 0, updates = 0, stars = 0;
        for (const auto& item : all)
        {
            on += item.localState.isEmpty ();
            waiting += item.localState == "review" || item.localState == "changed";
            errors += item.localState == "error";
            updates += item.updateVersion.isNotEmpty ();
            stars += item.starred;
        }
        summary = juce::String (on) + " on";
        if (waiting > 0)
            summary << sep << waiting << " waiting for review";
        if (errors > 0)
            summary << sep << errors << " with errors";
        if (updates > 0)
            summary << sep << updates << (updates == 1 ? " update" : " updates");
        summary << sep << stars << " in the quick menu";
    }
    panel->summaryText = summary;
    panel->itemsView.emptyText = emptyText;
    panel->setCentreButton (centre);
    if (categories != panel->categories)
        panel->setFilterState (panel->viewMode, panel->starFilter, categories, panel->categoryIndex);
    panel->layoutItems ();
}

// Decides what a click on a card does. Online items get a small menu, items in review open the
// review, failed ones show their error, and loaded ones run or show the full menu.
void RollExtensionLibrary::showLibraryItemMenu (int index, juce::Rectangle<int> screenArea, bool rightClick)
{
    auto* reg = owner.registry ();
    if (reg == nullptr || index < 0 || index >= (int) libraryItems.size ())
        return;
    // A copy, because the menu is answered later and libraryItems may have been rebuilt by then.
    const auto item = libraryItems[(size_t) index];
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    if (item.online)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (item.name + (item.version.isNotEmpty () ? " " + item.version : juce::String ()));
        // The rows with id -1 are disabled and just tell the state; 1 installs or updates and 2
        // opens the page.
        if (item.indexStatus == "newer")
            menu.addItem (-1, "Needs a newer Quirkstave", false);
        else if (item.indexStatus == "review")
            menu.addItem (-1, "Installed - waiting for your review", false);
        else if (item.indexStatus == "installed")
            menu.addItem (-1, "Installed", false);
        else if (item.indexStatus == "update")
            menu.addItem (1, "Update to " + item.updateVersion);
        else
            menu.addItem (1, "Install");
        menu.addItem (2, "View Page");
        calls.showMenu (
            menu,
            [this, safe, item] (int id)
            {
                if (safe == nullptr)
                    return;
                auto& self = *this;
                if (id == 2)
                    self.openPage (item.page);
                else if (id == 1)
                    self.downloadExtension (item.id, item.name, item.version, item.downloadUrl, item.sha256, item.page);
            },
            screenArea);
        return;
    }
    if (item.localState == "review" || item.localState == "changed")
    {
        // The card's index isn't a place in the review list, so that is found by id. If the entry
        // has gone since the last rebuild, the click does nothing.
        for (size_t i = 0; i < reg->review.size (); ++i)
            if (reg->review[i].id == item.id)
            {
                closeLater ();
                calls.startExtensionReview ((int) i, true);
                return;
            }
        return;
    }
    if (item.localState == "error")
    {
        roll.edits.showNotice (item.name + " didn't load",
                               item.errorMessage + "  (File > Extensions > Extension Errors and Messages)", 6.0f);
        return;
    }
    int position = -1;
    for (size_t i = 0; i < reg->loaded.size (); ++i)
        if (reg->loaded[i]->id == item.id)
            position = (int) i;
    if (position < 0)
        return;
    const auto& extension = *reg->loaded[(size_t) position];
    // One entry and no update leaves nothing to choose, so a plain click runs it. A right click
    // still opens the menu, which is the way to the star, the shortcuts and turning it off.
    if (extension.entries.size () == 1 && item.updateVersion.isEmpty () && ! rightClick)
    {
        closeLater ();
        owner.runExtensionEntry (position, 0);
        return;
    }
    juce::PopupMenu menu;
    menu.addSectionHeader (extension.name);
    if (item.updateVersion.isNotEmpty ())
    {
        menu.addItem (903, "Update to " + item.updateVersion);
        menu.addSeparator ();
    }
    for (size_t k = 0; k < extension.entries.size (); ++k)
        menu.addItem ((int) k + 1, extension.entries[k].title + (extension.entries[k].isTool ? "..." : ""));
    menu.addSeparator ();
    menu.addItem (900, item.starred ? "Unstar" : "Star");
    if (item.page.isNotEmpty ())
        menu.addItem (904, "View Page");
    juce::PopupMenu shortcuts;
    const auto& bound = calls.extensionShortcuts ();
    // At most 41 entries, so the ids run from 950 to 990, the range handleLoadedMenuPick tests.
    // Change both together.
    for (size_t k = 0; k < extension.entries.size () && k <= 40; ++k)
    {
        auto text = extension.entries[k].title;
        if (auto it = bound.find (extension.id + "/" + extension.entries[k].id); it != bound.end ())
            text << "    " << juce::KeyPress::createFromDescription (it->second).getTextDescription ();
        shortcuts.addItem (950 + (int) k, text);
    }
    menu.addSubMenu ("Shortcuts", shortcuts);
    menu.addItem (901, "Show Files");
    menu.addItem (902, "Turn Off");
    // The callback takes copies and not the extension reference, since a reload can replace the
    // loaded list while the menu is open.
    const auto id = item.id, pageUrl = item.page;
    calls.showMenu (
        menu,
        [this, safe, id, index, pageUrl] (int picked)
        {
            if (safe != nullptr)
                handleLoadedMenuPick (id, index, pageUrl, picked);
        },
        screenArea);
}

// Carries out a choice from a loaded extension's menu. The extension is found again by id, as its
// position may have changed while the menu was open.
void RollExtensionLibrary::handleLoadedMenuPick (const juce::String& extensionId, int cardIndex,
                                                 const juce::String& pageUrl, int itemId)
{
    auto* reg = owner.registry ();
    if (reg == nullptr || itemId <= 0)
        return;
    // Update and page need just the id or address, so they are handled before the search and work
    // even if the extension is no longer loaded.
    if (itemId == 903)
        return checkExtensionUpdate (extensionId);
    if (itemId == 904)
        return openPage (pageUrl);
    int position = -1;
    for (size_t i = 0; i < reg->loaded.size (); ++i)
        if (reg->loaded[i]->id == extensionId)
            position = (int) i;
    if (position < 0)
        return;
    const auto& extension = *reg->loaded[(size_t) position];
    if (itemId >= 950 && itemId <= 990)
    {
        // Id 952 is entry 2. The test below matters because the entries may be fewer than when the
        // menu was built.
        const auto k = (size_t) (itemId - 950);
        if (k < extension.entries.size ())
        {
            closeLater ();
            calls.captureToolShortcut (extension.id, extension.entries[k].id, extension.entries[k].title);
        }
        return;
    }
    switch (itemId)
    {
        case 900:
            toggleExtensionStar (cardIndex);
            return;
        case 901:
            openWithDesktop (extension.folder);
            return;
        case 902:
            // The id is read before the reload; extension refers into the loaded list and must not
            // be used after it.
            reg->revoke (extension.id);
            owner.reloadExtensions (true);
            calls.markExtensionsChanged ();
            buildLibraryItems ();
            return;
        default:
            closeLater ();
            // The remaining ids are the entries themselves: id 3 runs entry 2.
            owner.runExtensionEntry (position, itemId - 1);
            return;
    }
}

void RollExtensionLibrary::toggleExtensionStar (int index)
{
    if (owner.registry () == nullptr || index < 0 || index >= (int) libraryItems.size ())
        return;
    // Copies, because the rebuild below replaces libraryItems before the name is used in the
    // notice.
    const auto id = libraryItems[(size_t) index].id, name = libraryItems[(size_t) index].name;
    auto state = loadLibraryState ();
    auto list = starredExtensionIds (state);
    const bool add = ! list.contains (id);
    if (add)
        list.add (id);
    else
        list.removeString (id);
    juce::Array<juce::var> starred;
    for (const auto& s : list)
        starred.add (s);
    // One key of the loaded state is replaced, so the view settings saved with it are kept.
    state.getDynamicObject ()->setProperty ("starred", starred);
    saveLibraryState (state);
    // Saved first, since the rebuild reads the stars from the saved state. The card may move, as
    // starred items sort to the front.
    buildLibraryItems ();
    if (auto* panel = getPanel ())
        panel->showNotice (add ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85  ")) + name
                                     + " is in the quick menu (puzzle button)"
                               : name + " left the quick menu");
}

} // namespace quirkstave
