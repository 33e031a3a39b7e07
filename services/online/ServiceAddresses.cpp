/*
 * Picks the base address of the services and joins endpoint paths to it, with empty text meaning
 * that no request can be made. The environment is read at each call.
 */
#include "services/online/ServiceAddresses.h"
#include "services/online/WebAddress.h"

#include <cstdlib>

namespace quirkstave::serviceaddresses
{

juce::String makerDomain (int index)
{
    return index == 0 ? QUIRKSTAVE_MAKER_DOMAIN_1 : QUIRKSTAVE_MAKER_DOMAIN_2;
}

juce::String newsImageDomain ()
{
    return QUIRKSTAVE_NEWS_IMAGE_DOMAIN;
}

namespace
{
bool isUsableBase (const juce::String& base)
{
    // Plain http only to this machine: a local stand-in of the services.
    return isHttpsAddress (base) || isLocalHttpAddress (base);
}
} // namespace

juce::String baseAddress ()
{
    juce::String base = QUIRKSTAVE_SERVICES_DEFAULT_URL;
    if (const char* chosen = std::getenv ("QUIRKSTAVE_SERVICES_URL"); chosen != nullptr)
        base = juce::String::fromUTF8 (chosen).trim ();
    // A refused override gives empty text; it does not fall back to the built-in address.
    if (base.isEmpty () || base.equalsIgnoreCase ("off") || ! isUsableBase (base))
        return {};
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);
    return base;
}

juce::String endpoint (const char* path)
{
    const auto base = baseAddress ();
    return base.isEmpty () ? juce::String () : base + "/" + path;
}

} // namespace quirkstave::serviceaddresses
