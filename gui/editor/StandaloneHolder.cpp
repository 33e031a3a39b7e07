#include "gui/editor/StandaloneHolder.h"

namespace quirkstave
{

namespace
{
StandaloneHolder* standaloneHolder = nullptr;
StandaloneHolder::Provider standaloneProvider = nullptr;
} // namespace

StandaloneHolder* StandaloneHolder::get () noexcept
{
    if (standaloneHolder != nullptr)
        return standaloneHolder;
    return standaloneProvider != nullptr ? standaloneProvider () : nullptr;
}

void StandaloneHolder::set (StandaloneHolder* holder) noexcept
{
    standaloneHolder = holder;
}

void StandaloneHolder::setProvider (Provider provider) noexcept
{
    standaloneProvider = provider;
}

} // namespace quirkstave
