#include "services/online/OpenInBrowser.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace quirkstave
{

bool openInBrowser (const juce::String& address)
{
    if (! address.startsWithIgnoreCase ("https://"))
        return false;
    for (auto c : address)
        if (c < 0x20 || c == 0x7f)
            return false;
    // Finished openers are reaped here, so none is left behind as a zombie for long.
    static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
    openers.erase (std::remove_if (openers.begin (), openers.end (), [] (auto& p) { return ! p->isRunning (); }),
                   openers.end ());
    auto process = std::make_unique<juce::ChildProcess> ();
    if (! process->start (juce::StringArray{"xdg-open", address}, 0))
        return false;
    openers.push_back (std::move (process));
    return true;
}

} // namespace quirkstave
