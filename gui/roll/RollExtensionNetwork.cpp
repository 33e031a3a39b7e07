/*
 * Runs the network side of the extension library: the index refresh, release downloads and card
 * pictures. Each flow starts on the message thread, fetches in a background job and posts its
 * outcome back with callAsync, so the index, the picture maps and the download list are changed on
 * the message thread alone. A job posts nothing once stopping is set, and a posted call does
 * nothing when the roll's surface is gone or the extension state isn't ready. Downloads go on to
 * installExtensionFromZip, while a new index or picture ends in buildLibraryItems.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/files/ExtensionImages.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/extensions/library/ExtensionNetwork.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ExtensionLibraryCalls.h"
#include "gui/roll/RollExtensionLibrary.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/SafeJson.h"
#include "sketch/Sha256.h"

namespace quirkstave
{

namespace
{
// In milliseconds, the unit of nowMs: 900000 / 60000 = 15 minutes.
constexpr juce::int64 refreshInterval = 900000;
constexpr size_t indexLimit = 2097152, zipLimit = 6291456;

juce::int64 nowMs ()
{
    return juce::Time::currentTimeMillis ();
}
} // namespace

// The due time is kept as "indexNext" in the saved library state, so the wait carries over to a
// later run. Even a forced call returns while a fetch is running.
void RollExtensionLibrary::refreshExtensionIndexIfDue (bool force)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    owner.reloadExtensions (false);
    if (indexRefreshRunning)
        return;
    auto state = loadLibraryState ();
    const auto now = nowMs ();
    const auto stored = state["indexNext"];
    // The value comes from a file, so it is clamped before the cast: converting a double beyond
    // the range of int64 is undefined. A missing or non-numeric value becomes 0, which counts as
    // due.
    const auto next = stored.isInt () || stored.isInt64 () || stored.isDouble ()
                          ? (juce::int64) juce::jlimit (-9.0e15, 9.0e15, (double) stored)
                          : (juce::int64) 0;
    // Waits only when the due time lies within one interval ahead. With now at 1000000, a stored
    // 1900000 waits but 1900001 fetches, so a clock that was set back can't hold off the refresh
    // for long.
    if (! force && next > now && next <= now + refreshInterval)
        return;
    const auto address = extensionIndexAddress ();
    if (address.isEmpty ())
        return;
    // Saved before the fetch starts, so a failed fetch also waits out the interval unless the next
    // call is forced.
    state.getDynamicObject ()->setProperty ("indexNext", now + refreshInterval);
    saveLibraryState (state);
    indexRefreshRunning = true;
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    const bool started = jobs.startBackgroundJob ([this, safe, address] (const std::atomic<bool>& stopping)
                                                  { indexFetchJob (safe, address, stopping); });
    if (! started)
        indexRefreshRunning = false;
}

void RollExtensionLibrary::indexFetchJob (juce::Component::SafePointer<juce::Component> safe,
                                          const juce::String& address, const std::atomic<bool>& stopping)
{
    const auto fetched = fetchExtensionAddress (address, indexLimit, 6000, 15000, stopping);
    if (stopping.load ())
        return;
    // A failure still posts an empty text, because onIndexFetched has to run to clear
    // indexRefreshRunning.
    const auto text = fetched.ok ? fetched.bytes.toString () : juce::String ();
    juce::MessageManager::callAsync (
        [this, safe, text]
        {
            // The surface is tested first, so calls isn't reached through the raw this pointer
            // once the surface has gone.
            if (safe != nullptr && calls.extensionStateReady ())
                onIndexFetched (text);
        });
}

void RollExtensionLibrary::onIndexFetched (const juce::String& text)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Cleared ahead of the early returns, so an unusable answer leaves the held index and its
    // cache alone without blocking the next refresh.
    indexRefreshRunning = false;
    juce::var parsed;
    if (text.isEmpty () || parseJsonSafely (text, parsed).failed ())
        return;
    const auto document = validatedIndexDocument (parsed);
    if (document.isVoid ())
        return;
    onlineIndex = document;
    indexCacheRead = true;
    const auto cache = indexFilePath ();
    cache.getParentDirectory ().createDirectory ();
    // Caches the text as fetched, not the validated document. The result is ignored: if the write
    // fails, the index in memory is still used.
    writeFileAtomically (cache, text);
    auto state = loadLibraryState ();
    // Counts the interval anew from the answer instead of from the request.
    state.getDynamicObject ()->setProperty ("indexNext", nowMs () + refreshInterval);
    saveLibraryState (state);
    buildLibraryItems ();
}

void RollExtensionLibrary::downloadExtension (const juce::String& id, const juce::String& name,
                                              const juce::String& version, const juce::String& downloadUrl,
                                              const juce::String& sha256, const juce::String& pageUrl)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    owner.reloadExtensions (false);
    // A second request for an id whose download is still running is dropped silently.
    if (downloadingIds.contains (id))
        return;
    LibraryItem card;
    card.id = id;
    card.name = name;
    card.updateVersion = version;
    card.downloadUrl = downloadUrl;
    card.sha256 = sha256;
    card.page = pageUrl.isNotEmpty () ? pageUrl : extensionServiceBase () + extensionPagesPath + id;
    // Without a permitted address and a listed hash the release can't be fetched and verified, so
    // the user is sent to its page instead.
    if (downloadUrl.isEmpty () || sha256.isEmpty () || ! isAllowedExtensionAddress (downloadUrl))
    {
        roll.edits.showNotice ("Can't install " + name + " here", "Opening its page so you can download it.", 5.0f);
        openPage (card.page);
        return;
    }
    // Listed before the job starts; the id leaves the list in onDownloadFinished, or below when no
    // job could be started.
    downloadingIds.add (id);
    roll.edits.showToast ("Downloading " + name + " " + version + "...", 3000);
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    const bool started = jobs.startBackgroundJob ([this, safe, card] (const std::atomic<bool>& stopping)
                                                  { downloadJob (safe, card, stopping); });
    if (! started)
    {
        downloadingIds.removeString (id);
        roll.edits.showToast ("Busy downloading - try again in a moment", 2500);
    }
}

void RollExtensionLibrary::downloadJob (juce::Component::SafePointer<juce::Component> safe, const LibraryItem& card,
                                        const std::atomic<bool>& stopping)
{
    juce::String reason;
    auto fetched = fetchExtensionAddress (card.downloadUrl, zipLimit, 8000, 60000, stopping);
    if (! fetched.opened || fetched.status != 200)
        reason = "couldn't download it";
    else if (! fetched.ok)
        reason = "the download didn't finish";
    else if (fetched.bytes.getSize () == 0)
        reason = "the download was empty";
    else if (sha256Hex (fetched.bytes.getData (), fetched.bytes.getSize ()) != card.sha256)
        reason = "the download didn't match the reviewed release";
    if (stopping.load ())
        return;
    juce::MemoryBlock bytes;
    if (reason.isEmpty ())
        bytes = std::move (fetched.bytes);
    juce::MessageManager::callAsync (
        [this, safe, card, reason, bytes]
        {
            if (safe != nullptr && calls.extensionStateReady ())
                onDownloadFinished (card, reason, bytes);
        });
}

void RollExtensionLibrary::onDownloadFinished (const LibraryItem& card, const juce::String& failure,
                                               const juce::MemoryBlock& bytes)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Removed before the install, so the id can be downloaded again whatever happens next.
    downloadingIds.removeString (card.id);
    auto reason = failure;
    if (reason.isEmpty ())
    {
        const auto zip =
            checkedChild (currentAppDataFolder (), "Extensions/Downloads/" + sanitisedExtensionId (card.id) + ".zip");
        if (! zip.getParentDirectory ().createDirectory ().wasOk () || writeFileAtomically (zip, bytes).failed ())
            reason = "couldn't save the download";
        else
        {
            // Replacement counts as confirmed, so no question is asked, and the zip must carry
            // this card's id. The saved zip is only a hand-over copy and is deleted whether or not
            // the install succeeds.
            const auto result = installExtensionFromZip (zip, true, card.id);
            zip.deleteFile ();
            // A result without "install_error" gives an empty string, which counts as success.
            reason = result["install_error"].toString ();
        }
    }
    if (reason.isEmpty ())
        return;
    roll.edits.showNotice ("Couldn't update " + card.name, "Opening its page so you can download it (" + reason + ").",
                           6.0f);
    openPage (card.page);
}

void RollExtensionLibrary::checkExtensionUpdate (const juce::String& id)
{
    owner.reloadExtensions (false);
    readCachedIndex ();
    auto* extension = owner.registry () != nullptr ? owner.registry ()->findLoaded (id) : nullptr;
    if (extension == nullptr)
        return;
    LibraryItem card;
    card.id = extension->id;
    card.name = extension->name;
    // Compares the loaded copy's fingerprint and version with the index entry; an updateVersion
    // that stays empty means there is nothing to download.
    parseIndexEntry (onlineIndex, id, extension->fingerprint, extension->version, card);
    if (card.updateVersion.isEmpty ())
        return;
    downloadExtension (card.id, card.name, card.updateVersion, card.downloadUrl, card.sha256, card.page);
}

void RollExtensionLibrary::runCardAction (int index)
{
    if (index < 0 || index >= (int) libraryItems.size ())
        return;
    // A copy, because the calls below take references to its strings and must not depend on
    // libraryItems staying unchanged meanwhile.
    const auto card = libraryItems[(size_t) index];
    if (card.online)
        downloadExtension (card.id, card.name, card.version, card.downloadUrl, card.sha256, card.page);
    else
        checkExtensionUpdate (card.id);
}

juce::File RollExtensionLibrary::thumbnailFile (const juce::String& address)
{
    // h x 101 + each code point, wrapping at 64 bits, in lower-case hex without leading zeros.
    std::uint64_t h = 0;
    // For "ab": 97, then 97 x 101 + 98 = 9895, which is 26a7 in hex, so the file is 26a7.img. The
    // do-while below writes at least one digit, so a hash of 0 gives "0".
    for (auto p = address.getCharPointer (); ! p.isEmpty ();)
        h = h * 101u + (std::uint32_t) p.getAndAdvance ();
    juce::String name;
    do
        name = juce::String::charToString ("0123456789abcdef"[h & 15u]) + name;
    while ((h >>= 4) != 0);
    return checkedChild (currentAppDataFolder (), "Extensions/Images/" + name + ".img");
}

juce::Image RollExtensionLibrary::thumbnailCache (const juce::String& address)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (address.isEmpty () || ! calls.extensionStateReady ())
        return {};
    // An empty image is a hit too, so a picture that failed isn't read or fetched again on each
    // rebuild.
    if (auto it = thumbnails.find (address); it != thumbnails.end ())
        return it->second;
    const auto file = thumbnailFile (address);
    juce::Image cached;
    bool fresh = false;
    if (file.existsAsFile ())
    {
        // The size first: nothing larger than a picture may be is read.
        if (juce::MemoryBlock bytes; loadRegularFile (file, (juce::int64) maxExtensionImageBytes, bytes))
            cached = decodeCheckedImage (bytes);
        // Held even when stale: a picture 25 hours old is shown at once while a new one is
        // fetched, and one 23 hours old isn't fetched.
        thumbnails[address] = cached;
        fresh = juce::Time::getCurrentTime () - file.getLastModificationTime () < juce::RelativeTime::days (1.0);
    }
    if (fresh || thumbnailFetches.count (address) > 0 || ! isAllowedExtensionAddress (address))
        return cached;
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    if (jobs.startBackgroundJob (
            [this, safe, address, file] (const std::atomic<bool>& stopping)
            {
                auto fetched = fetchExtensionAddress (address, maxExtensionImageBytes, 6000, 15000, stopping);
                if (stopping.load ())
                    return;
                juce::MemoryBlock data;
                if (fetched.ok)
                    data = std::move (fetched.bytes);
                juce::MessageManager::callAsync (
                    [this, safe, address, file, data]
                    {
                        if (safe != nullptr && calls.extensionStateReady ())
                            onThumbnailFetched (address, file, data);
                    });
            }))
        thumbnailFetches.insert (address);
    return cached;
}

void RollExtensionLibrary::onThumbnailFetched (const juce::String& address, const juce::File& file,
                                               const juce::MemoryBlock& data)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto image = data.getSize () > 0 ? decodeCheckedImage (data) : juce::Image ();
    // Only data that decodes reaches the disk cache, so a bad answer can't overwrite a good file.
    if (image.isValid ())
    {
        file.getParentDirectory ().createDirectory ();
        writeFileAtomically (file, data);
        thumbnails[address] = image;
    }
    else if (auto it = thumbnails.find (address); it == thumbnails.end () || ! it->second.isValid ())
        thumbnails[address] = juce::Image ();
    buildLibraryItems ();
}

} // namespace quirkstave
