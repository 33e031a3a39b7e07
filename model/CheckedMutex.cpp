#include "model/CheckedMutex.h"

#include <juce_core/juce_core.h>

#include <system_error>

namespace quirkstave
{

void CheckedMutex::lock ()
{
    // Only the calling thread can have stored its own id, so a relaxed load is enough here.
    if (isHeldByCurrentThread ())
    {
        jassertfalse;
        throw std::system_error (std::make_error_code (std::errc::resource_deadlock_would_occur),
                                 "sequence mutex locked twice by the same thread");
    }

    mutex.lock ();
    owner.store (std::this_thread::get_id (), std::memory_order_relaxed);
}

void CheckedMutex::unlock () noexcept
{
    owner.store (std::thread::id (), std::memory_order_relaxed);
    mutex.unlock ();
}

} // namespace quirkstave
