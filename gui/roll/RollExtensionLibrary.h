#pragma once

#include "extensions/files/ExtensionIndex.h"
#include "gui/extensions/library/ExtensionNetwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

class ExtensionLibraryCalls;
class RollExtensions;
struct RollPointerContext;
class ExtensionsLibraryPanel;
class ConfirmDialog;
class RollToolWindows;

/** The Extensions Library's flows over the roll: opening it, its cards and what a card does, the
    stars of the quick menu and the cached online index. Message thread. */
class RollExtensionLibrary
{
public:
    /** owner: the extension controller that holds the library; windows: whose extension state
        keeps the library's page. */
    RollExtensionLibrary (const RollPointerContext& roll, RollExtensions& owner, RollToolWindows& windows,
                          ExtensionLibraryCalls& calls);
    ~RollExtensionLibrary ();

    /** Shows (making when needed) the library over the roll and refreshes its cards. */
    void open ();
    /** Deletes the library on a posted call (it is asked from inside the library). */
    void closeLater ();
    /** Deletes it at once. */
    void close ();
    /** The open library page (the extension state's libraryPanel), or null. */
    ExtensionsLibraryPanel* getPanel () const noexcept;

    /** Rebuilds the cards from the registry, the review list, the load errors and the online
        index, filtered and sorted as the panel asks, and refreshes its texts. */
    void buildLibraryItems ();
    void showLibraryItemMenu (int index, juce::Rectangle<int> screenArea, bool rightClick);
    void toggleExtensionStar (int index);
    /** The menu of a loaded extension's card picked (ids as the menu gives them). */
    void handleLoadedMenuPick (const juce::String& extensionId, int cardIndex, const juce::String& pageUrl, int itemId);

    /** Checks and installs a zip (a pick, a drop or a download), asks before it replaces an
        installed copy unless confirmed, then keeps a reviewed update of a turned-on extension on
        or opens the review. The result holds "install_error", "pending" or "kept_on" (or
        nothing). expectedId: the id the zip must carry (empty: any). */
    juce::var installExtensionFromZip (const juce::File& zip, bool replaceConfirmed, const juce::String& expectedId);
    ConfirmDialog* getReplaceDialog () const noexcept { return confirmDialog.get (); }
    /** Reads the cached index once. */
    void readCachedIndex ();

    /** Fetches the online index on a background job when it is due (every 15 minutes, or
        forced); the answer replaces the held index and its cache when it is an index. */
    void refreshExtensionIndexIfDue (bool force);
    void onIndexFetched (const juce::String& text);
    /** Downloads a release zip on a background job, checks its SHA-256 against the listed one and
        installs it; a refusal opens the extension's page. */
    void downloadExtension (const juce::String& id, const juce::String& name, const juce::String& version,
                            const juce::String& downloadUrl, const juce::String& sha256, const juce::String& pageUrl);
    void onDownloadFinished (const LibraryItem& card, const juce::String& reason, const juce::MemoryBlock& bytes);
    /** Downloads the loaded extension's newer release when the index offers one. */
    void checkExtensionUpdate (const juce::String& id);
    /** An online card's picture: from memory, else from the disk cache (a day fresh), else
        fetched on a background job; empty while it is missing. */
    juce::Image thumbnailCache (const juce::String& address);
    void onThumbnailFetched (const juce::String& address, const juce::File& file, const juce::MemoryBlock& data);
    /** The disk cache file of a picture address. */
    static juce::File thumbnailFile (const juce::String& address);
    std::map<juce::String, juce::Image> thumbnails;
    std::set<juce::String> thumbnailFetches;

    /** The install or update action of a card. */
    void runCardAction (int index);
    /** Opens a page in the browser; tests replace it. */
    std::function<void (const juce::String&)> openPage;

    ExtensionJobs jobs;
    juce::StringArray downloadingIds;
    std::vector<LibraryItem> libraryItems;
    juce::var onlineIndex;
    bool indexCacheRead = false, indexRefreshRunning = false;

private:
    const RollPointerContext& roll;
    RollExtensions& owner;
    RollToolWindows& toolWindows;
    ExtensionLibraryCalls& calls;
    std::unique_ptr<ConfirmDialog> confirmDialog;
    void askToReplace (const juce::File& zip, const juce::String& name, const juce::String& version,
                       const juce::String& installedVersion);
    void dismissReplaceDialog ();
    void saveViewSettings ();
    /** The index fetch's body: the fetched text (empty on any failure) goes to onIndexFetched on
        the message thread unless stopping. Background thread. */
    void indexFetchJob (juce::Component::SafePointer<juce::Component> safe, const juce::String& address,
                        const std::atomic<bool>& stopping);
    /** The download's body: fetch and verify the release, then onDownloadFinished on the message
        thread unless stopping. Background thread. */
    void downloadJob (juce::Component::SafePointer<juce::Component> safe, const LibraryItem& card,
                      const std::atomic<bool>& stopping);
};

/** Completes a card from the folder's manifest.json: name when empty, author, category,
    description and version when empty, and the two pictures. Message thread. */
void readManifestListing (const juce::File& folder, LibraryItem& item);
/** Starred first, then cards with a state, then by name ignoring case. */
bool libraryItemLess (const LibraryItem& a, const LibraryItem& b);

} // namespace quirkstave
