/*
 * Checks for a newer program version, sends a usage ping and decides which web addresses links and
 * redirects may lead to. The check and the ping each start at most once per OnlineServices, behind
 * their own once flags, and run on background threads that watch the stopping flag. The check
 * hands over its results as texts under updateMutex, then as flags set after them. probeNetwork
 * stands apart: it asks the same address while its caller waits and leaves the services' state
 * alone.
 */
#include "services/online/OnlineServices.h"
#include "services/online/HttpFetch.h"
#include "services/online/ServiceAddresses.h"
#include "settings/AppSettings.h"
#include "settings/SafeJson.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace quirkstave
{

juce::String OnlineServices::copyLatestVersion () const
{
    // The copy is made under the lock; a returned reference would be read after its release, while
    // checkForUpdates may be assigning the text.
    const std::lock_guard<std::mutex> lock (updateMutex);
    return latestVersion;
}

juce::String OnlineServices::copyDownloadUrl () const
{
    const std::lock_guard<std::mutex> lock (updateMutex);
    return downloadUrl;
}

OnlineServices& onlineServices ()
{
    // The checks may still run at exit: the library they run in must go after the services.
    [[maybe_unused]] static const bool libraryFirst = (loadHttpLibrary (), true);
    static OnlineServices services;
    return services;
}

bool runInBackground (OnlineServices& services, std::function<void ()> task)
{
    return services.startTaskThread (std::move (task));
}

void startUpdateCheckOnce (OnlineServices& services)
{
    std::call_once (services.updateCheckOnce,
                    [&services]
                    {
                        services.checksStarted.fetch_add (1);
                        // When no thread starts, checkDone is set at once, so code waiting for the
                        // check does not wait for a task that never runs.
                        if (! runInBackground (services,
                                               [&services]
                                               {
                                                   checkForUpdates (services);
                                                   // Set after failed checks too: it means the check is
                                                   // over, not that an answer came.
                                                   services.checkDone = true;
                                               }))
                            services.checkDone = true;
                    });
}

// Reads up to four parts and leaves missing ones at 0: "1.10" gives 1, 10, 0, 0. atoi stops at the
// first character that is no digit, so "3-beta" counts as 3 and "beta" as 0.
std::array<int, 4> versionValue (const juce::String& text)
{
    std::array<int, 4> v{};
    if (text.isEmpty ())
        return v;
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    for (int i = 0; i < 4 && i < parts.size (); ++i)
        v[(size_t) i] = std::atoi (parts[i].toRawUTF8 ());
    return v;
}

// Compares number by number, so "1.10" is above "1.9", which a text comparison would reverse, and
// "1.2" equals "1.2.0".
int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto x = versionValue (a), y = versionValue (b);
    for (size_t i = 0; i < 4; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

juce::String linkHostOf (const juce::String& lower)
{
    const int scheme = lower.indexOf ("://");
    if (scheme < 0)
        return {};
    auto host = lower.substring (scheme + 3);
    // The host ends where the path, the query, the fragment or a backslash begins: otherwise
    // "https://evil.test?.maker" would pass as a subdomain.
    const int end = host.indexOfAnyOf ("/?#\\");
    if (end >= 0)
        host = host.substring (0, end);
    // The user part goes before the port: in "me:pw@host" a cut at the first colon would leave
    // "me" as the host.
    if (const int at = host.lastIndexOfChar ('@'); at >= 0)
        host = host.substring (at + 1);
    if (const int colon = host.indexOfChar (':'); colon >= 0)
        host = host.substring (0, colon);
    return host;
}

namespace
{
bool hasControlCharacters (const juce::String& s)
{
    for (auto c : s)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool hostIsOrIsBelow (const juce::String& host, const juce::String& domain)
{
    // The dot keeps "notmaker.test" from counting as below "maker.test". An empty domain matches
    // nothing, not even an empty host.
    return domain.isNotEmpty () && (host == domain || host.endsWith ("." + domain));
}
} // namespace

bool isAllowedLinkUrl (const juce::String& address)
{
    // Browsers drop tabs and line breaks from an address, so the host they open could differ from
    // the one compared below.
    if (hasControlCharacters (address))
        return false;
    const auto lower = address.toLowerCase ();
    if (! lower.startsWith ("https://"))
        return false;
    const auto host = linkHostOf (lower);
    return hostIsOrIsBelow (host, serviceaddresses::makerDomain (0).toLowerCase ())
           || hostIsOrIsBelow (host, serviceaddresses::makerDomain (1).toLowerCase ());
}

juce::String downloadPageUrl (OnlineServices& services)
{
    // Empty until a check has brought an accepted address; the maker's own page serves until then.
    const auto url = services.copyDownloadUrl ();
    if (url.isNotEmpty ())
        return url;
    return "https://www." + serviceaddresses::makerDomain (0) + "/download";
}

void checkForUpdates (OnlineServices& services)
{
    HttpRequest request;
    request.address = serviceaddresses::endpoint ("update");
    request.connectTimeoutMs = 5000;
    request.deadlineMs = 15000;
    request.redirectAllowed = isAllowedLinkUrl;
    request.stopping = &services.stopping;
    // An update answer is a few short texts; anything long is not one.
    const auto reply = fetchText (request, 64000);
    if (! reply.complete)
        return;
    juce::var root;
    parseJsonSafely (reply.text, root, 64);
    juce::String latest, url;
    if (auto* object = root.getDynamicObject ())
    {
        latest = object->getProperty ("latest").toString ().substring (0, 64);
        url = object->getProperty ("url").toString ();
    }
    {
        // Stored even when the answer names no version. A missing or refused address clears the
        // earlier one, which brings back the page of downloadPageUrl.
        const std::lock_guard<std::mutex> lock (services.updateMutex);
        services.downloadUrl = isAllowedLinkUrl (url) ? url : juce::String ();
    }
    if (latest.isEmpty ())
        return;
    {
        const std::lock_guard<std::mutex> lock (services.updateMutex);
        services.latestVersion = latest;
    }
    // The flag comes last, after both texts are in place. An equal or older version does not raise
    // it.
    if (compareVersions (programVersionText, services.copyLatestVersion ()) < 0)
        services.updateAvailable = true;
}

juce::String usagePingBody (const juce::String& sessionId, const juce::String& hostDescription)
{
    // The var made from it below takes over the reference-counted object, so nothing here deletes
    // it.
    auto* object = new juce::DynamicObject ();
    object->setProperty ("session_id", sessionId);
    object->setProperty ("version", programVersionText);
    object->setProperty ("os", "Linux");
    object->setProperty ("daw", hostDescription.isNotEmpty () ? hostDescription : juce::String ("Unknown DAW"));
    return toJsonText (juce::var (object), true);
}

void postUsagePing (const juce::String& body, const std::atomic<bool>* stopping)
{
    // redirectAllowed stays unset, so the ping's body goes to this one address and no redirect is
    // followed.
    HttpRequest request;
    request.address = serviceaddresses::endpoint ("ping");
    request.connectTimeoutMs = 5000;
    request.deadlineMs = 15000;
    request.postBody = body;
    request.extraHeaders = "Content-Type: application/json";
    request.stopping = stopping;
    sendOnly (request);
}

void sendUsagePing (OnlineServices& services)
{
    // Waits 10 seconds in steps of 100 ms, so that at exit the thread notices the stopping flag
    // within about one step.
    for (int step = 0; step < 100; ++step)
    {
        if (services.stopping.load ())
            return;
        juce::Thread::sleep (100);
    }
    if (services.stopping.load () || ! services.telemetryEnabled.load ())
        return;
    postUsagePing (services.usagePingText, &services.stopping);
}

void sendUsagePingOnce (OnlineServices& services)
{
    const auto& settings = AppSettings::instance ();
    // Set on each call, ahead of the once flag, so a later call with the setting off stops a ping
    // still in its wait. Returning before call_once leaves the flag unused, and turning the
    // setting on later can still send.
    services.telemetryEnabled = settings.usageTelemetryEnabled;
    if (! settings.usageTelemetryEnabled)
        return;
    std::call_once (services.usagePingOnce,
                    [&services, &settings]
                    {
                        // What the ping sends is copied here: its thread never reads the settings record.
                        services.usagePingText =
                            usagePingBody (settings.sessionId, juce::PluginHostType ().getHostDescription ());
                        runInBackground (services, [&services] { sendUsagePing (services); });
                    });
}

bool probeNetwork (juce::String& message)
{
    HttpRequest request;
    request.address = serviceaddresses::endpoint ("update");
    request.connectTimeoutMs = 10000;
    request.deadlineMs = 30000;
    request.redirectAllowed = isAllowedLinkUrl;
    // Counts past the cap, so an overlong answer still reports its length; it comes without text
    // and fails for want of "latest".
    const auto reply = fetchText (request, maxProbeChars, true);
    if (! reply.opened)
    {
        message = "no stream (networking unavailable, status " + juce::String (reply.status) + ")";
        return false;
    }
    juce::var root;
    parseJsonSafely (reply.text, root, 64);
    auto* object = root.getDynamicObject ();
    const bool hasLatest = reply.complete && object != nullptr && object->hasProperty ("latest");
    message = "HTTP " + juce::String (reply.status) + ", " + juce::String (reply.characters) + " bytes";
    if (! hasLatest)
        message << ", no \"latest\"";
    // Passes just for a complete JSON object with "latest" and status 200; the message tells what
    // came in either case.
    return hasLatest && reply.status == 200;
}

} // namespace quirkstave
