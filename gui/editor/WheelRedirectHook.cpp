#include "gui/editor/WheelRedirectHook.h"
#include "model/ThreadContract.h"

namespace quirkstave
{
namespace
{
int users = 0;
bool installed = false;
} // namespace

void installWheelRedirectHook ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (users++ == 0)
        installed = true;
}

void removeWheelRedirectHook ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (users > 0 && --users == 0)
        installed = false;
}

int wheelRedirectHookUsers () noexcept
{
    return users;
}

bool isWheelRedirectHookInstalled () noexcept
{
    return installed;
}

} // namespace quirkstave
