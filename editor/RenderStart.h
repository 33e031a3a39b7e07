#pragma once

#include <functional>
#include <thread>

namespace quirkstave
{

/** How the editor starts its render thread: a std::thread by default, which throws when the
    system refuses one. Tests replace it to see that refusal handled. Message thread. */
using RenderThreadStarter = std::function<std::thread (std::function<void ()>)>;
RenderThreadStarter& renderThreadStarter ();

} // namespace quirkstave
