#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quirkstave
{

/** An absolute web address taken apart. Any thread. */
struct WebAddress
{
    juce::String scheme; // "http" or "https", lower case
    juce::String host;   // as written; a bracketed IPv6 literal keeps its brackets
    int port = 0;        // 0 when none is given
};

/** Nothing unless the text is "http://" or "https://" (any case) and a host of letters, digits,
    dots, hyphens and underscores (or a bracketed IPv6 literal), an optional port 1..65535, then the
    end or a "/", "?" or "#". User information is refused outright: a check that reads the host by
    prefix takes the text before the "@", while the request goes to the host after it and sends the
    rest as a password. So are spaces, control characters and a backslash before the path. Any
    thread. */
std::optional<WebAddress> parseWebAddress (const juce::String& address);

/** https to a host, or plain http to exactly 127.0.0.1: a service served on this machine. Any thread. */
bool isHttpsAddress (const juce::String& address);
bool isLocalHttpAddress (const juce::String& address);

} // namespace quirkstave
