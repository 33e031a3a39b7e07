#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** One card of the Extensions Library, a value type. */
struct LibraryItem
{
    juce::String id, name, author, version, description, category;
    juce::String localState; // "", "review", "changed" or "error"
    juce::String errorMessage;
    bool starred = false;
    int toolCount = 0;
    juce::Image thumbnail, icon;
    juce::String page, withdrawnReason;
    bool listedRelease = false;
    juce::String updateVersion, downloadUrl, sha256;
    bool online = false;
    juce::String indexStatus;
    juce::String thumbnailUrl, iconUrl; // online cards' pictures on the web

    /** The card offers an update: an online card's index says "update"; an installed card is
        on, not withdrawn and has a newer release to take. Any thread. */
    bool hasUpdate () const;
};

/** The path of an extension's page below the web service. */
constexpr const char* extensionPagesPath = "/quirkstave/extensions/";
/** The web service's base address (scheme and host). */
juce::String extensionServiceBase ();

/** The document when it is an index of format 1 with an "extensions" array; void otherwise. Any
    thread. */
juce::var validatedIndexDocument (const juce::var& document);
/** Fills the card's page, withdrawn reason, listed release and update offer from the entry with
    that id; nothing when there is none. Any thread. */
void parseIndexEntry (const juce::var& document, const juce::String& extensionId, const juce::String& fingerprint,
                      const juce::String& installedVersion, LibraryItem& item);
/** The API level a release asks for: a number or numeric text, as an integer (0 when absent or not
    numeric); a level past an int reads as the int's bound, so it never passes for a low one. Any
    thread. */
int releaseApiLevel (const juce::var& api);
/** 64 hex digits, trimmed and lower-cased; empty for anything else. Any thread. */
juce::String normalizeSha256Hex (const juce::var& value);
bool fingerprintMatches (const juce::String& fingerprint, const juce::var& release);
/** a orders after b: dot-separated numbers, then a release after its pre-releases, pre-releases in
    natural order. Any thread. */
bool versionIsNewer (const juce::String& a, const juce::String& b);
/** Only https addresses. Any thread. */
bool isAllowedDownloadUrl (const juce::String& address);

} // namespace quirkstave
