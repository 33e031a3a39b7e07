#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** What the processor asks of the online services, which sit above it: the deliverables in plugin/
    install them before the first processor is made. Without them (headless tests) requests are
    off: no usage ping. */
struct OnlineHooks
{
    void (*sendUsagePingOnce) () = nullptr; // message thread
    bool (*requestsOn) () = nullptr;        // any thread
};

/** Any thread; call before the first processor is made. */
void setOnlineHooks (const OnlineHooks& hooks) noexcept;
OnlineHooks getOnlineHooks () noexcept; // any thread

} // namespace quirkstave
