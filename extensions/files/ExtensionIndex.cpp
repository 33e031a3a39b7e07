/*
 * Reads an extension index, a parsed JSON document, and works out what a library card shows from
 * it: page, withdrawal and update offer. validatedIndexDocument checks the outer shape, and
 * parseIndexEntry finds one extension's entry and passes its values through the small checks for
 * addresses, hashes, versions and API levels. hasUpdate later reads the fields that were filled
 * in. No state is kept between calls, and a value of the wrong kind reads as empty or zero instead
 * of raising an error.
 */
#include "extensions/files/ExtensionIndex.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace quirkstave
{

bool LibraryItem::hasUpdate () const
{
    if (online)
        return indexStatus == "update";
    // Any text in localState, be it "review", "changed" or "error", holds the offer back, even
    // when updateVersion is filled.
    return localState.isEmpty () && withdrawnReason.isEmpty () && updateVersion.isNotEmpty ();
}

juce::String extensionServiceBase ()
{
    return "https://quirkstave.example";
}

juce::var validatedIndexDocument (const juce::var& document)
{
    if (document.getDynamicObject () == nullptr || document.isArray ())
        return {};
    const auto& format = document["format"];
    // The number 1, the text "1" and true all count as format 1. The kind is tested first so that
    // an object or array is never converted.
    const bool formatOne =
        (format.isInt () || format.isInt64 () || format.isDouble () || format.isString () || format.isBool ())
        && (int) format == 1;
    if (! formatOne || ! document["extensions"].isArray ())
        return {};
    return document;
}

juce::String normalizeSha256Hex (const juce::var& value)
{
    if (! value.isString ())
        return {};
    const auto text = value.toString ().trim ().toLowerCase ();
    return text.length () == 64 && text.containsOnly ("0123456789abcdef") ? text : juce::String ();
}

bool fingerprintMatches (const juce::String& fingerprint, const juce::var& release)
{
    // The empty test matters: a release without a valid fingerprint normalizes to empty text and
    // would otherwise equal an empty one. The fingerprint must come in lower case, since only the
    // release's side is normalized.
    return fingerprint.isNotEmpty () && release.isObject ()
           && fingerprint == normalizeSha256Hex (release["fingerprint"]);
}

bool isAllowedDownloadUrl (const juce::String& address)
{
    return address.substring (0, 8).equalsIgnoreCase ("https://");
}

bool versionIsNewer (const juce::String& a, const juce::String& b)
{
    auto split = [] (const juce::String& v, juce::StringArray& pieces, juce::String& pre)
    {
        const int dash = v.indexOfChar ('-');
        pre = dash >= 0 ? v.substring (dash + 1) : juce::String ();
        pieces.addTokens (dash >= 0 ? v.substring (0, dash) : v, ".", {});
    };
    juce::StringArray pa, pb;
    juce::String prea, preb;
    split (a, pa, prea);
    split (b, pb, preb);
    // Missing pieces count as 0, so 1.2 and 1.2.0 tie, and pieces compare as numbers, so 1.10 is
    // newer than 1.9.
    for (int i = 0; i < std::max (pa.size (), pb.size ()); ++i)
    {
        const int na = i < pa.size () ? std::atoi (pa[i].toRawUTF8 ()) : 0;
        const int nb = i < pb.size () ? std::atoi (pb[i].toRawUTF8 ()) : 0;
        if (na != nb)
            return na > nb;
    }
    // Reached only when the numbers tie. 2.0 is newer than 2.0-beta, and 2.0-beta10 is newer than
    // 2.0-beta9.
    const bool hasA = a.containsChar ('-'), hasB = b.containsChar ('-');
    if (hasA != hasB)
        return ! hasA;
    if (hasA)
        return prea.compareNatural (preb, false) > 0;
    return false;
}

int releaseApiLevel (const juce::var& api)
{
    double level = 0.0;
    if (api.isInt ())
        return (int) api;
    if (api.isInt64 ())
        level = (double) (juce::int64) api;
    else if (api.isDouble ())
        level = (double) api;
    else if (api.isString ())
        level = api.toString ().trim ().getDoubleValue ();
    else if (api.isBool ())
        level = (bool) api ? 1.0 : 0.0;
    if (std::isnan (level))
        return 0;
    // Clamped before the cast, because converting a double outside int's range is undefined. A
    // level of 1e12 becomes 2147483647 and fails the "at most 2" test in parseIndexEntry, while
    // 2.5 is cut to 2.
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min (), (double) std::numeric_limits<int>::max (),
                               level);
}

void parseIndexEntry (const juce::var& document, const juce::String& extensionId, const juce::String& fingerprint,
                      const juce::String& installedVersion, LibraryItem& item)
{
    const auto* list = document["extensions"].getArray ();
    if (list == nullptr)
        return;
    const juce::var* found = nullptr;
    for (const auto& entry : *list)
        if (entry.getDynamicObject () != nullptr && ! entry.isArray () && entry["id"].toString () == extensionId)
        {
            found = &entry;
            // The first entry with the id wins; later duplicates are ignored.
            break;
        }
    if (found == nullptr)
        return;
    const auto& entry = *found;
    const auto page = entry["page"].isString () ? entry["page"].toString ().trim () : juce::String ();
    // A page that is absent or not https falls back to the extension's page on the web service.
    item.page = isAllowedDownloadUrl (page) ? page : extensionServiceBase () + extensionPagesPath + extensionId;
    item.withdrawnReason =
        entry["withdrawn"].isString () ? entry["withdrawn"].toString ().trim ().substring (0, 200) : juce::String ();
    const auto installed = fingerprint.toLowerCase ();
    const auto& latest = entry["latest"];
    // The installed copy counts as listed when its fingerprint is that of the latest release or of
    // one in "versions".
    bool listed = fingerprintMatches (installed, latest);
    if (const auto* versions = entry["versions"].getArray ())
        for (const auto& release : *versions)
            listed = listed || fingerprintMatches (installed, release);
    item.listedRelease = listed;

    const auto version = latest.isObject () ? latest["version"].toString ().trim () : juce::String ();
    const auto download = latest.isObject () ? latest["download"].toString ().trim () : juce::String ();
    const int apiLevel = releaseApiLevel (latest["api"]);
    // An offer needs all of these at once. The fingerprint test stops a release from being offered
    // to someone who already has those very files under an older version number. When a condition
    // fails, the three update fields keep what they held.
    if (item.withdrawnReason.isEmpty () && version.isNotEmpty () && versionIsNewer (version, installedVersion)
        && ! fingerprintMatches (installed, latest) && apiLevel <= 2 && isAllowedDownloadUrl (download)
        && normalizeSha256Hex (latest["sha256"]).isNotEmpty ())
    {
        item.updateVersion = version.substring (0, 20);
        item.downloadUrl = download;
        item.sha256 = normalizeSha256Hex (latest["sha256"]);
    }
}

} // namespace quirkstave
