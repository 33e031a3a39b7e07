#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Opens a web address in the user's browser through "xdg-open", the address handed over as one
    argument and never read by a shell. Only https addresses without control characters are
    opened; false when the address is refused or the program could not start. Message thread. */
bool openInBrowser (const juce::String& address);

} // namespace quirkstave
