#include "settings/DesktopOpen.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace quirkstave
{

bool openWithDesktop (const juce::String& target)
{
    // Each opener is kept until it has ended and reaped on a later call, so none is left behind
    // as a zombie for long.
    static std::mutex lock;
    static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
    const std::lock_guard<std::mutex> hold (lock);
    openers.erase (std::remove_if (openers.begin (), openers.end (), [] (auto& p) { return ! p->isRunning (); }),
                   openers.end ());
    auto opener = std::make_unique<juce::ChildProcess> ();
    // Nothing reads its output, so it gets no pipe a chatty opener could die writing to.
    if (! opener->start (juce::StringArray{"xdg-open", target}, 0))
        return false;
    openers.push_back (std::move (opener));
    return true;
}

} // namespace quirkstave
