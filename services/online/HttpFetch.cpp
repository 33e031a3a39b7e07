#include "services/online/HttpFetch.h"
#include "services/online/WebAddress.h"
#include "settings/Utf8Text.h"

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace quirkstave
{

namespace
{
bool isRedirect (int status) noexcept
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool stopped (const HttpRequest& r) noexcept
{
    return r.stopping != nullptr && r.stopping->load ();
}

/** The streams open now with their requests' stopping flags, so that a stop can cancel them. */
struct OpenStreams
{
    std::mutex mutex;
    std::vector<std::pair<const std::atomic<bool>*, juce::WebInputStream*>> streams;

    // Never destroyed: a static's destructor at exit (the online services joining their tasks)
    // may still cancel through it after every other static has gone.
    static OpenStreams& get ()
    {
        static auto& open = *new OpenStreams;
        return open;
    }
};

/** Keeps a stream cancellable by its request's stopping flag while it lives; a stop already set
    cancels it at once. */
class CancelWhileOpen
{
public:
    CancelWhileOpen (const HttpRequest& request, juce::WebInputStream& s) : flag (request.stopping), stream (s)
    {
        if (flag == nullptr)
            return;
        auto& open = OpenStreams::get ();
        const std::lock_guard<std::mutex> lock (open.mutex);
        open.streams.emplace_back (flag, &stream);
        if (flag->load ())
            stream.cancel ();
    }

    ~CancelWhileOpen ()
    {
        if (flag == nullptr)
            return;
        auto& open = OpenStreams::get ();
        const std::lock_guard<std::mutex> lock (open.mutex);
        open.streams.erase (std::find (open.streams.begin (), open.streams.end (), std::make_pair (flag, &stream)));
    }

    CancelWhileOpen (const CancelWhileOpen&) = delete;
    CancelWhileOpen& operator= (const CancelWhileOpen&) = delete;

private:
    const std::atomic<bool>* flag;
    juce::WebInputStream& stream;
};

struct Opened
{
    std::unique_ptr<juce::WebInputStream> stream;
    int status = 0;
};

Opened openFollowingRedirects (const HttpRequest& request, juce::uint32 startMs)
{
    juce::String address = request.address;
    const bool post = request.postBody.isNotEmpty ();
    for (int hop = 0; hop <= 5; ++hop)
    {
        if (stopped (request) || juce::Time::getMillisecondCounter () - startMs > (juce::uint32) request.deadlineMs)
            return {};
        // The one way out of the program: whatever check let the address through, it leaves only
        // as https or as plain http to this machine, and never with user information.
        if (! isHttpsAddress (address) && ! isLocalHttpAddress (address))
            return {};
        juce::URL url (address);
        if (post)
            url = url.withPOSTData (request.postBody);
        auto stream = std::make_unique<juce::WebInputStream> (url, post);
        if (request.extraHeaders.isNotEmpty ())
            stream->withExtraHeaders (request.extraHeaders);
        if (request.connectTimeoutMs != 0)
            stream->withConnectionTimeout (request.connectTimeoutMs);
        stream->withNumRedirectsToFollow (0);
        bool connected = false;
        {
            const CancelWhileOpen cancellable (request, *stream);
            connected = stream->connect (nullptr);
        }
        const int status = stream->getStatusCode ();
        if (! connected || stream->isError () || stopped (request))
            return {nullptr, status};
        if (! isRedirect (status))
            return {std::move (stream), status};
        // A redirect is ours to check: only to https, only where the rule allows, never for a POST.
        const auto location = stream->getResponseHeaders ().getValue ("Location", {}).trim ();
        if (post || ! request.redirectAllowed || ! isHttpsAddress (location) || ! request.redirectAllowed (location))
            return {nullptr, status};
        address = location;
    }
    return {};
}

template <typename Sink>
bool readBounded (const HttpRequest& request, juce::WebInputStream& stream, juce::uint32 startMs, Sink&& sink)
{
    const CancelWhileOpen cancellable (request, stream);
    // Small reads: each returns once its bytes came, so the deadline is looked at often even when
    // the server trickles.
    char chunk[512];
    juce::int64 received = 0;
    for (;;)
    {
        if (stopped (request) || juce::Time::getMillisecondCounter () - startMs > (juce::uint32) request.deadlineMs)
            return false;
        const int got = stream.read (chunk, (int) sizeof (chunk));
        if (got <= 0)
        {
            // The transfer's own verdict: a connection closed or timed out early, or a chunk
            // that never came whole, ends the stream as an error, and a stated length must be met.
            const auto promised = stream.getTotalLength ();
            return ! stopped (request) && stream.isExhausted () && ! stream.isError ()
                   && (promised < 0 || promised == received);
        }
        received += got;
        if (! sink (chunk, (size_t) got))
            return true;
    }
}

struct Fetched
{
    bool opened = false, ended = false;
    int status = 0;
};

/** Opens the request and hands what it reads to the sink until the end, the deadline, a stop or
    the sink's refusal. */
template <typename Sink>
Fetched fetchThrough (const HttpRequest& request, Sink&& sink)
{
    Fetched f;
    if (request.address.isEmpty () || stopped (request))
        return f;
    const auto startMs = juce::Time::getMillisecondCounter ();
    auto opened = openFollowingRedirects (request, startMs);
    f.status = opened.status;
    if (opened.stream == nullptr)
        return f;
    f.opened = true;
    f.ended = readBounded (request, *opened.stream, startMs, sink);
    return f;
}
} // namespace

HttpReply fetchBytes (const HttpRequest& request, size_t maxBytes, bool cutAtCap)
{
    HttpReply reply;
    bool over = false;
    const auto f = fetchThrough (request,
                                 [&] (const char* data, size_t n)
                                 {
                                     const size_t room = maxBytes - reply.bytes.getSize ();
                                     reply.bytes.append (data, juce::jmin (n, room));
                                     over = n > room;
                                     return ! over;
                                 });
    reply.opened = f.opened;
    reply.status = f.status;
    reply.complete = f.ended && (! over || cutAtCap);
    reply.cut = over;
    return reply;
}

HttpText fetchText (const HttpRequest& request, int maxChars, bool countPastCap)
{
    HttpText result;
    juce::MemoryBlock bytes;
    juce::int64 chars = 0;
    bool over = false;
    const auto f = fetchThrough (request,
                                 [&] (const char* data, size_t n)
                                 {
                                     // Code points: every byte that does not continue a UTF-8 sequence.
                                     for (size_t i = 0; i < n; ++i)
                                         if (((unsigned char) data[i] & 0xc0) != 0x80 && ++chars > maxChars)
                                             over = true;
                                     if (over)
                                     {
                                         bytes.reset ();
                                         return countPastCap;
                                     }
                                     bytes.append (data, n);
                                     return true;
                                 });
    result.opened = f.opened;
    result.status = f.status;
    result.characters = chars;
    if (! f.ended || (over && ! countPastCap))
        return result;
    result.complete = true;
    if (! over)
        result.text = textFromUtf8 ((const char*) bytes.getData (), bytes.getSize ());
    return result;
}

void sendOnly (const HttpRequest& request)
{
    if (request.address.isEmpty () || stopped (request))
        return;
    const auto startMs = juce::Time::getMillisecondCounter ();
    openFollowingRedirects (request, startMs);
}

void cancelHttpRequests (const std::atomic<bool>& stopping)
{
    auto& open = OpenStreams::get ();
    const std::lock_guard<std::mutex> lock (open.mutex);
    for (const auto& [flag, stream] : open.streams)
        if (flag == &stopping)
            stream->cancel ();
}

void loadHttpLibrary ()
{
    // Pinned for the life of the process, whoever unloads it: a thread still in a request at exit
    // would otherwise run in unmapped code, and what the library keeps for the process would be
    // reported as leaked from a module that is gone.
    [[maybe_unused]] static const bool pinned = []
    {
        for (const char* name : {"libcurl.so", "libcurl.so.4", "libcurl.so.3"})
            if (::dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr)
                return true;
        return false;
    }();
    // JUCE loads libcurl lazily; a stream that never connects loads it.
    const juce::WebInputStream stream (juce::URL ("http://127.0.0.1/"), false);
}

} // namespace quirkstave
