/*
 * Splits an address into scheme, host and port from left to right, giving up at the first part
 * that breaks a rule. The two checks below it judge the parsed parts, never a text prefix.
 */
#include "services/online/WebAddress.h"

namespace quirkstave
{

namespace
{
bool isHostCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
           || c == '_';
}
} // namespace

std::optional<WebAddress> parseWebAddress (const juce::String& address)
{
    for (auto c : address)
        if (c <= 0x20 || c == 0x7f)
            return {};

    WebAddress parsed;
    const int schemeEnd = address.indexOf ("://");
    parsed.scheme = schemeEnd > 0 ? address.substring (0, schemeEnd).toLowerCase () : juce::String ();
    if (parsed.scheme != "http" && parsed.scheme != "https")
        return {};

    auto authority = address.substring (schemeEnd + 3);
    // The authority is cut off before the test for "@", so an "@" in a path or query is still
    // accepted.
    if (const int end = authority.indexOfAnyOf ("/?#"); end >= 0)
        authority = authority.substring (0, end);
    if (authority.containsAnyOf ("@\\"))
        return {};

    juce::String portText;
    if (authority.startsWithChar ('['))
    {
        // For "[::1]:8080" close is 4, the host "[::1]" and the port text "8080". A missing
        // bracket gives -1 and "[]" gives 1, both refused. Only the characters are checked, not
        // the form of the literal.
        const int close = authority.indexOfChar (']');
        if (close < 2 || ! authority.substring (1, close).containsOnly ("0123456789abcdefABCDEF:."))
            return {};
        parsed.host = authority.substring (0, close + 1);
        const auto after = authority.substring (close + 1);
        if (after.isNotEmpty () && ! after.startsWithChar (':'))
            return {};
        portText = after.substring (1);
        if (after.isNotEmpty () && portText.isEmpty ())
            return {};
    }
    else
    {
        const int colon = authority.indexOfChar (':');
        parsed.host = colon >= 0 ? authority.substring (0, colon) : authority;
        if (parsed.host.isEmpty ())
            return {};
        for (auto c : parsed.host)
            if (! isHostCharacter (c))
                return {};
        if (colon >= 0)
        {
            portText = authority.substring (colon + 1);
            if (portText.isEmpty ())
                return {};
        }
    }

    if (portText.isNotEmpty ())
    {
        // Five digits at most keep getIntValue from overflowing. Port 0 is refused below, so 0 in
        // the result can only mean that none was given.
        if (portText.length () > 5 || ! portText.containsOnly ("0123456789"))
            return {};
        parsed.port = portText.getIntValue ();
        if (parsed.port < 1 || parsed.port > 65535)
            return {};
    }
    return parsed;
}

bool isHttpsAddress (const juce::String& address)
{
    const auto parsed = parseWebAddress (address);
    return parsed.has_value () && parsed->scheme == "https";
}

bool isLocalHttpAddress (const juce::String& address)
{
    const auto parsed = parseWebAddress (address);
    return parsed.has_value () && parsed->scheme == "http" && parsed->host == "127.0.0.1";
}

} // namespace quirkstave
