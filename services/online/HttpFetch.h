#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace quirkstave
{

/** One request to a web service, bounded in every direction: the connection time-out, a total
    deadline (a server that trickles bytes cannot hold the thread), a cap on what is read (the
    reading stops one unit past it) and redirects followed only to addresses the rule accepts.
    Blocking; any thread but the message thread. */
struct HttpRequest
{
    juce::String address;
    int connectTimeoutMs = 5000;
    /** From the start of the request to the last byte read. */
    int deadlineMs = 15000;
    /** POST with this body (UTF-8) and the extra headers; GET when empty. */
    juce::String postBody, extraHeaders;
    /** Redirects go only to https addresses this accepts; none are followed without it. */
    std::function<bool (const juce::String&)> redirectAllowed;
    /** Polled between reads: set, the request ends as failed. Whoever sets it calls
        cancelHttpRequests with it, which also ends a read waiting on a silent server. */
    const std::atomic<bool>* stopping = nullptr;
};

struct HttpReply
{
    bool opened = false;   // a response arrived (any status)
    bool complete = false; // read to its end within the cap and the deadline
    bool cut = false;      // more came than the cap: only the first maxBytes are here
    int status = 0;
    juce::MemoryBlock bytes;
};

/** Reads at most maxBytes + 1 bytes: a reply with more is marked incomplete. cutAtCap instead
    keeps the first maxBytes and counts as complete. */
HttpReply fetchBytes (const HttpRequest& request, size_t maxBytes, bool cutAtCap = false);

/** The reply as text of at most maxChars code points; stops reading at maxChars + 1 and then
    gives no text (complete false). countPastCap reads on to the end instead, counting without
    keeping: a longer reply then comes complete, with its count and no text. */
struct HttpText
{
    bool opened = false, complete = false;
    int status = 0;
    juce::String text;
    juce::int64 characters = 0; // code points read
};
HttpText fetchText (const HttpRequest& request, int maxChars, bool countPastCap = false);

/** Sends the request and closes the stream without reading the answer. */
void sendOnly (const HttpRequest& request);

/** Ends at once every request now open whose stopping flag is this one, even one whose connection or
    read is waiting on a server that sends nothing: the flag alone is seen only between reads, and a
    silent server holds a read until the connection's own time-out. Call it after setting the flag.
    Any thread. */
void cancelHttpRequests (const std::atomic<bool>& stopping);

/** Loads the network library now. It is loaded on first use into a static of its own and unloaded
    at exit once the statics made after it are gone: a static whose threads may still be in a
    request at exit calls this before it is made, so that it joins them while the library is still
    there. Any thread. */
void loadHttpLibrary ();

} // namespace quirkstave
