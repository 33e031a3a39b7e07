/*
 * Checks the scheme and every character before openWithDesktop sees the address, so a refused one
 * starts nothing.
 */
#include "services/online/OpenInBrowser.h"

#include "settings/DesktopOpen.h"

namespace quirkstave
{

bool openInBrowser (const juce::String& address)
{
    if (! address.startsWithIgnoreCase ("https://"))
        return false;
    for (auto c : address)
        if (c < 0x20 || c == 0x7f)
            return false;
    return openWithDesktop (address);
}

} // namespace quirkstave
