#include "processor/OnlineHooks.h"

#include <atomic>

namespace quirkstave
{
namespace
{
// Every deliverable's factory installs the same hooks again for each instance it makes, while
// other instances may read them.
std::atomic<void (*) ()> usagePingHook{nullptr};
std::atomic<bool (*) ()> requestsOnHook{nullptr};
} // namespace

void setOnlineHooks (const OnlineHooks& hooks) noexcept
{
    usagePingHook = hooks.sendUsagePingOnce;
    requestsOnHook = hooks.requestsOn;
}

OnlineHooks getOnlineHooks () noexcept
{
    return {usagePingHook.load (), requestsOnHook.load ()};
}
} // namespace quirkstave
