/*
 * Keeps the news and the release notes in memory and fills them from a disk cache and two JSON
 * downloads. startFetchOnce parses the cached notes on the caller's thread, then hands fetchNews
 * and fetchReleaseNotes to store threads. Both downloads build their lists apart and take the
 * store's mutex just to move the finished list in, so readers, who get copies under the same
 * mutex, never see half a list. Texts from the service are cut to fixed lengths, and links and
 * picture addresses must pass a host rule before an entry keeps them. Which news counts as seen is
 * held in the settings, not here.
 */
#include "services/online/NewsStore.h"
#include "appearance/CheckedImage.h"
#include "services/online/HttpFetch.h"
#include "services/online/OnlineServices.h"
#include "services/online/ServiceAddresses.h"
#include "settings/AppSettings.h"
#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/SafeJson.h"

namespace quirkstave
{

NewsStore& newsStore ()
{
    // The downloads may still run at exit: the library they run in must go after the store.
    [[maybe_unused]] static const bool libraryFirst = (loadHttpLibrary (), true);
    // Statics are destroyed in the reverse order of their making, so the store's destructor, which
    // joins the threads, runs first.
    static NewsStore store;
    return store;
}

bool NewsStore::startTask (std::function<void ()> task)
{
    return startTaskThread (std::move (task));
}

void NewsStore::shutdown ()
{
    // Joined before the lock is taken: a download that is just finishing needs the mutex to store
    // its list, and waiting for it with the mutex held would never end. Clearing afterwards also
    // means no late result refills the lists.
    stopAndJoinTasks ();
    const std::lock_guard<std::mutex> lock (mutex);
    releaseNoteVersions.clear ();
    newsEntries.clear ();
}

void NewsStore::startFetchOnce ()
{
    // exchange sets the flag and returns its old value in one step, so of several callers at once
    // just one goes on. A failed download does not reset it.
    if (fetchStarted.exchange (true))
        return;
    // Read here, not on a store thread: the notes show as soon as the first start returns.
    const auto cache = releaseNotesCacheFile ();
    juce::String text;
    // The result is not needed: an unusable cache leaves the list empty and the download still
    // follows. Parsing comes before the tasks start, so old cached notes cannot replace freshly
    // downloaded ones.
    if (cache != juce::File () && loadRegularText (cache, (juce::int64) maxReleaseNotesCacheBytes, text))
        parseReleaseNotes (*this, text);
    startTask ([this] { fetchNews (*this); });
    startTask ([this] { fetchReleaseNotes (*this); });
}

std::vector<ReleaseNoteVersion> NewsStore::releaseNotes (const juce::String& fallbackVersion)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! releaseNoteVersions.empty ())
            return releaseNoteVersions;
    }
    // The built-in notes are returned but not stored, so hasReleaseNotes stays false until a cache
    // or a download brings real ones.
    ReleaseNoteVersion builtIn;
    builtIn.version = fallbackVersion;
    builtIn.sections = builtInReleaseNotes ();
    return {builtIn};
}

std::vector<NewsEntry> NewsStore::copyNews ()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return newsEntries;
}

bool NewsStore::hasReleaseNotes ()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return ! releaseNoteVersions.empty ();
}

int NewsStore::unseenCount ()
{
    // The seen list is copied before the lock, so the mutex covers just the walk over the news.
    // Ids are compared with case: "A1" and "a1" are two entries.
    const auto seen = AppSettings::instance ().seenNewsIds;
    const std::lock_guard<std::mutex> lock (mutex);
    int count = 0;
    for (const auto& e : newsEntries)
        if (! seen.contains (e.id, false))
            ++count;
    return count;
}

void NewsStore::markAllSeen ()
{
    const auto news = copyNews ();
    if (news.empty ())
        return;
    auto& settings = AppSettings::instance ();
    auto ids = settings.seenNewsIds;
    for (const auto& e : news)
        if (! ids.contains (e.id, false))
            ids.add (e.id);
    // New ids are added at the end, so trimming at the front drops those added longest ago: 190
    // known ids and 15 new ones make 205, and the first 5 go.
    while (ids.size () > maxSeenIds)
        ids.remove (0);
    settings.seenNewsIds = ids;
    settings.save ();
}

void rememberWhatsNewVersion (const juce::String& version)
{
    AppSettings::instance ().set (&AppSettings::lastSeenWhatsNewVersion, version);
}

std::vector<ReleaseNoteSection> builtInReleaseNotes ()
{
    // Each section is a title and its items. Neighbouring literals without a comma join into one
    // item, so a comma lost between two items would merge them.
    return {
        {"Highlights",
         {"Microtonal overhaul: exact-ratio tunings, Scala keyboard maps (.kbm), an editable reference pitch, EDO "
          "chosen in the Tuning Snap modal, one-click undoable Retune, and MTS-ESP support.",
          "MIDI FX builds: Quirkstave as a MIDI effect - Logic AU MIDI FX, plus VST3 and CLAP (use CLAP in Bitwig "
          "to keep MPE).",
          "Dotted and triplet snap from the status bar, with an Auto density choice for how soon finer lines "
          "appear.",
          "Hold X and drag to erase notes; duplicate before a selection by dragging the duplicate button left."}},
        {"Improved",
         {"Chords built on a bent note keep its MPE; the LFO dialog applies to every selected note.",
          "Save a rhythm drawn in the roll as a Chop rhythm, and save Chop settings as presets.",
          "Brush strokes and simplified recordings follow what you drew or played - no invented humps.",
          "Scale modal: snap or delete notes outside the scale. Mouse-wheel and middle-drag zoom speed "
          "preferences.",
          "The red time selection loops playback; a two-line chord / key readout; a cleaner header scope."}},
        {"Fixed",
         {"SoundFont and Sampler played the Synth sound.",
          "Sketches reopen at their saved tempo, and MIDI import takes the file's tempo (standalone).",
          "Reopening the plugin window returns to your pattern; LFO end-arrow shortening; stuck keyboard notes "
          "on the Synth tab."}},
    };
}

juce::File releaseNotesCacheFile ()
{
    const auto folder = currentAppDataFolder ();
    return folder == juce::File () ? juce::File () : folder.getChildFile ("release_notes_cache.json");
}

namespace
{
// A missing key gives an empty text, and a number becomes its text: an id of 12 reads as "12". The
// limit counts characters, not bytes.
juce::String textOf (const juce::var& object, const char* key, int maxChars)
{
    const auto& v = object.getProperty (key, {});
    return v.isVoid () ? juce::String () : v.toString ().substring (0, maxChars);
}

AtomicWriteOptions cacheWriteOptions ()
{
    AtomicWriteOptions o;
    o.hiddenTemporary = true;
    o.replaceAttempts = 5;
    o.retryDelayMs = 100;
    return o;
}
} // namespace

// Reads line by line: "## " opens a section, and other lines that are not blank become items of
// the open one, without a leading "- ". The lines "## Fixed", "- Crash", "Hang" give the section
// Fixed with the items Crash and Hang. Items before the first heading land in a section without a
// title.
std::vector<ReleaseNoteSection> parseReleaseNotesBody (const juce::String& body)
{
    std::vector<ReleaseNoteSection> result;
    ReleaseNoteSection current;
    int itemLines = 0;
    const auto flush = [&]
    {
        // Skips the empty section that is open before the first heading; a heading without items
        // is kept.
        if (current.title.isNotEmpty () || ! current.items.isEmpty ())
            result.push_back (current);
    };
    juce::StringArray lines;
    lines.addLines (body.replace ("\r\n", "\n").replace ("\r", "\n"));
    for (const auto& raw : lines)
    {
        const auto line = raw.trim ();
        if (line.isEmpty ())
            continue;
        if (line.startsWith ("## "))
        {
            flush ();
            current = {};
            current.title = line.substring (3).trim ().substring (0, 40);
            if (result.size () >= 30)
                break;
            continue;
        }
        // Counts over the whole body, not per section, and headings do not add to it. The 401st
        // item line ends the reading, and the flush below still stores the section read so far.
        if (++itemLines > 400)
            break;
        current.items.add ((line.startsWith ("- ") ? line.substring (2).trim () : line).substring (0, 400));
    }
    flush ();
    return result;
}

bool parseReleaseNotes (NewsStore& store, const juce::String& documentText)
{
    juce::var root;
    if (parseJsonSafely (documentText, root, 64).failed () || ! root.isObject ())
        return false;
    const auto* versions = root.getProperty ("versions", {}).getArray ();
    if (versions == nullptr)
        return false;
    // Collected without the lock, so readers are not held up by a long document, and a document
    // without usable versions leaves the earlier notes in place.
    std::vector<ReleaseNoteVersion> result;
    for (const auto& element : *versions)
    {
        if (! element.isObject ())
            continue;
        ReleaseNoteVersion v;
        v.version = textOf (element, "version", 24);
        v.releasedOn = textOf (element, "released_on", 24);
        v.sections = parseReleaseNotesBody (textOf (element, "body", 60000));
        // Skipped versions do not count towards maxReleaseVersions; the document's order is kept.
        if (v.version.isEmpty () || v.sections.empty ())
            continue;
        result.push_back (std::move (v));
        if ((int) result.size () >= NewsStore::maxReleaseVersions)
            break;
    }
    if (result.empty ())
        return false;
    const std::lock_guard<std::mutex> lock (store.mutex);
    store.releaseNoteVersions = std::move (result);
    return true;
}

juce::String withCrLfLineEnds (const juce::String& text)
{
    // An existing CR LF is first reduced to LF; without that step the second replacement would
    // turn it into CR CR LF.
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

void fetchReleaseNotes (NewsStore& store)
{
    HttpRequest request;
    request.address = serviceaddresses::endpoint ("release-notes");
    request.connectTimeoutMs = 4000;
    request.deadlineMs = 30000;
    request.redirectAllowed = isAllowedLinkUrl;
    request.stopping = &store.stopping;
    const auto reply = fetchText (request, maxReleaseNotesChars);
    // Parsed before it is written: a failed download or an answer without usable versions leaves
    // both the store and the cache file as they were. The status is not looked at, so it is the
    // parse that turns an error page away.
    if (! reply.complete || ! parseReleaseNotes (store, reply.text))
        return;
    const auto cache = releaseNotesCacheFile ();
    if (cache == juce::File () || ! cache.getParentDirectory ().createDirectory ())
        return;
    writeFileAtomically (cache, withCrLfLineEnds (reply.text), cacheWriteOptions ());
}

bool isAllowedNewsImageUrl (const juce::String& address)
{
    if (isAllowedLinkUrl (address))
        return true;
    // The link rule's refusal does not say why it refused, so control characters are tested again
    // before the picture host gets its chance.
    for (auto c : address)
        if (c < 0x20 || c == 0x7f)
            return false;
    const auto lower = address.toLowerCase ();
    if (! lower.startsWith ("https://"))
        return false;
    const auto domain = serviceaddresses::newsImageDomain ().toLowerCase ();
    // The added dot demands a real subdomain: for "pics.test", "a.pics.test" passes, while
    // "pics.test" and "mypics.test" do not. With an empty domain the ending would be a mere dot,
    // hence the first test.
    return domain.isNotEmpty () && linkHostOf (lower).endsWith ("." + domain);
}

juce::int64 hashCode64 (const juce::String& text)
{
    // Unsigned, so that overflow wraps instead of being undefined. "ab" gives 97 * 101 + 98 =
    // 9895. The values name the picture files: another formula would make fetchNews delete the
    // cached ones and load them again.
    juce::uint64 h = 0;
    for (auto c : text)
        h = h * 101u + (juce::uint64) (juce::uint32) c;
    return (juce::int64) h;
}

juce::File newsImageCacheFile (const NewsEntry& entry)
{
    // Without a data folder the name would land at the top of the file system.
    const auto notes = releaseNotesCacheFile ();
    if (notes == juce::File ())
        return {};
    // The address is part of the name, so an entry whose picture moves gets a new file and not the
    // old picture. The hash may be negative; the name still matches the pattern fetchNews cleans
    // up by.
    return notes.getParentDirectory ().getChildFile (
        "news_img_" + juce::String (hashCode64 (entry.id + "|" + entry.imageUrl)) + ".bin");
}

void NewsStore::loadNewsImage (NewsEntry& entry)
{
    if (entry.imageUrl.isEmpty ())
        return;
    const auto file = newsImageCacheFile (entry);
    juce::MemoryBlock bytes;
    if (file != juce::File ())
        loadRegularFile (file, (juce::int64) maxNewsImageBytes, bytes);
    if (bytes.isEmpty ())
    {
        if (stopping.load ())
            return;
        HttpRequest request;
        request.address = entry.imageUrl;
        request.connectTimeoutMs = 6000;
        request.deadlineMs = 30000;
        request.redirectAllowed = isAllowedNewsImageUrl;
        request.stopping = &stopping;
        // With cutAtCap a picture above the cap still counts as complete, and its first bytes go
        // to the decoder below.
        auto reply = fetchBytes (request, maxNewsImageBytes, true);
        if (! reply.complete || reply.bytes.isEmpty ())
            return;
        bytes = std::move (reply.bytes);
        // Only a whole picture is kept: the first bytes of a bigger one would stand for it for good.
        if (! reply.cut && file != juce::File () && file.getParentDirectory ().createDirectory ())
            writeFileAtomically (file, bytes, cacheWriteOptions ());
    }
    PictureBounds bounds;
    bounds.maxSide = maxNewsImageSide;
    bounds.maxPixels = (juce::int64) maxNewsImageSide * maxNewsImageSide;
    auto image = decodePictureChecked (bytes.getData (), bytes.getSize (), bounds);
    if (image.isValid () && image.getWidth () > 0 && image.getHeight () > 0)
        entry.image = image;
}

bool parseNewsDocument (const juce::String& text, std::vector<NewsEntry>& entries)
{
    // Emptied first, so a false return never leaves older entries in the caller's list.
    entries.clear ();
    juce::var root;
    if (text.length () > maxNewsChars || parseJsonSafely (text, root, 64).failed () || ! root.isObject ())
        return false;
    const auto* list = root.getProperty ("entries", {}).getArray ();
    if (list == nullptr)
        return false;
    for (const auto& element : *list)
    {
        // Tested against the entries kept, so elements skipped below do not use up the limit.
        if ((int) entries.size () >= NewsStore::maxNewsEntries)
            break;
        if (! element.isObject ())
            continue;
        NewsEntry e;
        e.id = textOf (element, "id", 64);
        e.title = textOf (element, "title", 140);
        e.body = textOf (element, "body", 2000);
        e.dateLabel = textOf (element, "date_label", 40);
        e.ctaLabel = textOf (element, "cta_label", 40);
        e.ctaDestLabel = textOf (element, "cta_dest_label", 40);
        // Whole: the answer it comes in is already bounded.
        if (const auto url = textOf (element, "cta_url", maxNewsChars); isAllowedLinkUrl (url))
            e.ctaUrl = url;
        // Without an accepted address the label would lead nowhere, so it is dropped and the entry
        // stays.
        if (e.ctaUrl.isEmpty ())
            e.ctaLabel = {};
        if (const auto image = textOf (element, "image_url", 100000); isAllowedNewsImageUrl (image))
            e.imageUrl = image.substring (0, 400);
        if (e.id.isEmpty () || e.title.isEmpty ())
            continue;
        entries.push_back (std::move (e));
    }
    // An empty array is a valid answer too: fetchNews then empties the store's news and removes
    // the cached pictures.
    return true;
}

void fetchNews (NewsStore& store)
{
    HttpRequest request;
    request.address = serviceaddresses::endpoint ("news");
    request.connectTimeoutMs = 4000;
    request.deadlineMs = 15000;
    request.redirectAllowed = isAllowedLinkUrl;
    request.stopping = &store.stopping;
    const auto reply = fetchText (request, maxNewsChars);
    std::vector<NewsEntry> entries;
    // Leaving here also skips the clean-up below, so a failed download costs no cached picture.
    if (! reply.complete || ! parseNewsDocument (reply.text, entries))
        return;
    juce::StringArray keep;
    // Pictures load one after another, each download with its own 30 second deadline, and the news
    // reach the store after the last one. The mutex must not be held here.
    for (auto& e : entries)
    {
        store.loadNewsImage (e);
        // Kept by name, even when the picture did not load this time, so stopping halfway does not
        // delete files that are still in use.
        if (e.imageUrl.isNotEmpty ())
            keep.add (newsImageCacheFile (e).getFileName ());
    }
    const auto folder = releaseNotesCacheFile ().getParentDirectory ();
    if (folder != juce::File () && folder.isDirectory ())
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "news_img_*.bin"))
            if (! keep.contains (f.getFileName (), false))
                f.deleteFile ();
    const std::lock_guard<std::mutex> lock (store.mutex);
    store.newsEntries = std::move (entries);
}

} // namespace quirkstave
