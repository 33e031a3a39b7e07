#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** The maker's web addresses. The domains and the built-in base address are settings of the
    build; QUIRKSTAVE_SERVICES_URL, when set, replaces the base address ("off" or empty: no
    request at all). A base address is used only when it is https, or plain http to 127.0.0.1.
    Any thread. */
namespace serviceaddresses
{
/** The maker's two domains: the first hosts the download page, the second is named in the
    banner's hint. */
juce::String makerDomain (int index);
/** The outside host of the news pictures (only its strict subdomains are accepted). */
juce::String newsImageDomain ();

/** The base address in use, without a trailing slash; empty when requests are off or the
    address is refused. */
juce::String baseAddress ();

/** baseAddress + "/" + path; empty when requests are off. */
juce::String endpoint (const char* path);
} // namespace serviceaddresses

} // namespace quirkstave
