#pragma once

#include "services/online/BackgroundTasks.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave
{

/** One announcement of the maker's news. A value; copies share the decoded picture. */
struct NewsEntry
{
    juce::String id, title, body, dateLabel, ctaLabel, ctaUrl, ctaDestLabel, imageUrl;
    juce::Image image; // invalid when the entry has no picture
};

struct ReleaseNoteSection
{
    juce::String title;
    juce::StringArray items;
};

struct ReleaseNoteVersion
{
    juce::String version, releasedOn;
    std::vector<ReleaseNoteSection> sections;
};

/** The news and release notes of What's New, filled from the cache and the two downloads. The
    lists are read and replaced whole under `mutex`, never held during network work. Its
    BackgroundTasks are the two download threads; `stopping` is set at exit: no store task
    starts and no news picture is downloaded afterwards. */
class NewsStore : public BackgroundTasks
{
public:
    NewsStore () = default;
    ~NewsStore () { shutdown (); }

    static constexpr int maxNewsEntries = 25, maxReleaseVersions = 15, maxSeenIds = 200;

    std::mutex mutex;
    std::vector<NewsEntry> newsEntries;
    std::vector<ReleaseNoteVersion> releaseNoteVersions;
    std::atomic<bool> fetchStarted{false};

    /** The first call reads the notes' cache into the store, then starts the news download and
        the notes' download, each on a store thread; later calls do nothing. Any thread. */
    void startFetchOnce ();
    /** The notes, or the built-in notes under the given version when none came. Any thread. */
    std::vector<ReleaseNoteVersion> releaseNotes (const juce::String& fallbackVersion);
    /** Entries whose id is not in the seen list of the settings. Message thread. */
    int unseenCount ();
    /** Adds every entry's id to the seen list (at most the newest 200) and saves; with no news
        nothing is touched. Message thread. */
    void markAllSeen ();
    /** A copy of the news. Any thread. */
    std::vector<NewsEntry> copyNews ();
    bool hasReleaseNotes ();

    /** Starts a task on a store thread unless stopping. Any thread. */
    bool startTask (std::function<void ()> task);
    /** Stops and joins the store threads and empties both lists. At exit. */
    void shutdown ();

    /** Fills the entry's picture from its cache file or a download (cached before decoding, when
        there is a cache file). The news thread. */
    void loadNewsImage (NewsEntry& entry);
};

/** The process's store. Any thread. */
NewsStore& newsStore ();

/** Stores the version as the last one What's New showed and saves. Message thread. */
void rememberWhatsNewVersion (const juce::String& version);

std::vector<ReleaseNoteSection> builtInReleaseNotes ();

/** "release_notes_cache.json" in the current application data folder. Any thread. */
juce::File releaseNotesCacheFile ();
/** A cache file larger than this is not read; the download still brings the notes. */
inline constexpr juce::int64 maxReleaseNotesCacheBytes = 2'097'152;
inline constexpr int maxReleaseNotesChars = 1'200'000;
inline constexpr int maxNewsChars = 64000;
inline constexpr size_t maxNewsImageBytes = 2'097'152;
/** Pictures whose header states more are not decoded. */
inline constexpr int maxNewsImageSide = 4096;

/** Replaces the store's notes with the usable versions of a document; false (store unchanged)
    when it holds none. Any thread. */
bool parseReleaseNotes (NewsStore& store, const juce::String& documentText);
std::vector<ReleaseNoteSection> parseReleaseNotesBody (const juce::String& body);
/** The text as the cache file holds it: every LF without a CR before it becomes CR LF. */
juce::String withCrLfLineEnds (const juce::String& text);

/** The two store tasks. Store threads. */
void fetchReleaseNotes (NewsStore& store);
void fetchNews (NewsStore& store);

/** The link rule, or https to a strict subdomain of the picture host. */
bool isAllowedNewsImageUrl (const juce::String& address);
juce::int64 hashCode64 (const juce::String& text);
/** Beside the notes' cache; none when there is no data folder. Any thread. */
juce::File newsImageCacheFile (const NewsEntry& entry);
/** The news of a document, cut and checked; false when it has no "entries" array. */
bool parseNewsDocument (const juce::String& text, std::vector<NewsEntry>& entries);

} // namespace quirkstave
