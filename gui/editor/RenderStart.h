#pragma once

#include "model/WorkerPool.h"

#include <functional>

namespace quirkstave
{

/** How the editor starts its render: posted to the editor's queue of render jobs, which runs it
    on the process's helpers; false when nothing can run it. Tests replace it to see that refusal
    handled. Message thread. */
using RenderStarter = std::function<bool (JobQueue& renders, std::function<void ()> body)>;
RenderStarter& renderStarter ();

} // namespace quirkstave
