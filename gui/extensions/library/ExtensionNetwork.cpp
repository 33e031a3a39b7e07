/*
 * Runs the extension library's blocking jobs on threads of their own and does the address checks
 * and bounded downloads those jobs need. startBackgroundJob joins finished threads, then starts a
 * new one if there is room; the job gets the stopping flag, which it can hand on to
 * fetchExtensionAddress so that a stop also reaches the request. The index address is built from
 * the service address, which is worked out afresh at each call.
 */
#include "gui/extensions/library/ExtensionNetwork.h"

#include "extensions/files/ExtensionIndex.h"
#include "services/online/HttpFetch.h"
#include "services/online/OpenInBrowser.h"
#include "services/online/WebAddress.h"

#include <cstdlib>
#include <system_error>

namespace quirkstave
{

ExtensionJobs::~ExtensionJobs ()
{
    stop ();
}

bool ExtensionJobs::startBackgroundJob (std::function<void (const std::atomic<bool>&)> job)
{
    const std::lock_guard<std::mutex> lock (jobsLock);
    // Jobs that ended are joined here, so the list holds at most the running ones.
    for (auto it = jobs.begin (); it != jobs.end ();)
        if (it->done->load ())
        {
            it->thread.join ();
            it = jobs.erase (it);
        }
        else
            ++it;
    // stop sets the flag before it takes jobsLock, so a start either sees the flag here or has its
    // thread in the list before stop swaps it out. No thread can slip past the joins.
    if (stopping.load () || active.load () >= maxJobs)
        return false;
    auto done = std::make_shared<std::atomic<bool>> (false);
    // Counted before the thread exists, so the job's own decrement cannot come first; the catch
    // takes the count back when no thread could be made.
    ++active;
    try
    {
        jobs.push_back ({std::thread (
                             [this, done, body = std::move (job)]
                             {
                                 if (! stopping.load ())
                                     body (stopping);
                                 --active;
                                 // Set last, so the join in startBackgroundJob waits at most for
                                 // the thread's final exit.
                                 done->store (true);
                             }),
                         done});
    }
    catch (const std::system_error&)
    {
        --active;
        return false;
    }
    return true;
}

void ExtensionJobs::stop ()
{
    stopping = true;
    cancelHttpRequests (stopping);
    std::vector<BackgroundJob> all;
    {
        const std::lock_guard<std::mutex> lock (jobsLock);
        // Joining happens outside the lock on a list of its own. A second stop, such as the
        // destructor's, finds the list empty.
        all.swap (jobs);
    }
    for (auto& j : all)
        if (j.thread.joinable ())
            j.thread.join ();
}

juce::String extensionServiceAddress ()
{
    juce::String base = extensionServiceBase ();
    // A variable that is set but empty still replaces the built-in address, and so turns the
    // service off.
    if (const char* chosen = std::getenv ("QUIRKSTAVE_EXTENSIONS_URL"); chosen != nullptr)
        base = juce::String::fromUTF8 (chosen).trim ();
    if (base.isEmpty () || base.equalsIgnoreCase ("off") || ! (isHttpsAddress (base) || isLocalHttpAddress (base)))
        return {};
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);
    return base;
}

juce::String extensionIndexAddress ()
{
    const auto base = extensionServiceAddress ();
    return base.isEmpty () ? juce::String () : base + "/go/app-extensions-index";
}

bool isAllowedExtensionAddress (const juce::String& address)
{
    if (isHttpsAddress (address))
        return true;
    return isLocalHttpAddress (address) && isLocalHttpAddress (extensionServiceAddress ());
}

ExtensionFetch fetchExtensionAddress (const juce::String& address, size_t maxBytes, int connectTimeoutMs,
                                      int deadlineMs, const std::atomic<bool>& stopping)
{
    ExtensionFetch out;
    if (! isAllowedExtensionAddress (address))
        return out;
    HttpRequest request;
    request.address = address;
    request.connectTimeoutMs = connectTimeoutMs;
    request.deadlineMs = deadlineMs;
    request.stopping = &stopping;
    request.redirectAllowed = [] (const juce::String& next) { return isAllowedDownloadUrl (next); };
    auto reply = fetchBytes (request, maxBytes);
    out.opened = reply.opened;
    out.status = reply.status;
    // A 404 leaves ok false and bytes empty, while opened and status still tell the caller what
    // happened.
    out.ok = reply.opened && reply.complete && reply.status == 200;
    if (out.ok)
        out.bytes = std::move (reply.bytes);
    return out;
}

bool openExtensionPage (const juce::String& address)
{
    return openInBrowser (address);
}

} // namespace quirkstave
