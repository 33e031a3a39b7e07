#include "settings/DesktopOpen.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace quirkstave
{

void keepUntilEnded (std::unique_ptr<juce::ChildProcess> process)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<juce::ChildProcess>> kept;
    const std::lock_guard<std::mutex> hold (lock);
    // isRunning waits for a child that has ended, which is what reaps it.
    kept.erase (std::remove_if (kept.begin (), kept.end (), [] (auto& p) { return ! p->isRunning (); }), kept.end ());
    if (process != nullptr)
        kept.push_back (std::move (process));
}

bool openWithDesktop (const juce::String& target)
{
    auto opener = std::make_unique<juce::ChildProcess> ();
    // Nothing reads its output, so it gets no pipe a chatty opener could die writing to.
    const bool started = opener->start (juce::StringArray{"xdg-open", target}, 0);
    keepUntilEnded (started ? std::move (opener) : nullptr);
    return started;
}

} // namespace quirkstave
