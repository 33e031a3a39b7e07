#pragma once

#include "model/WorkerPool.h"

#include <cstddef>

namespace quirkstave
{

/** The roll's hand-out of paint strips to the process's helper threads: a HandOut over
    WorkerPool::process () (or another pool, for tests), with no threads of its own, so every
    editor shares the same few helpers. run: one thread at a time (the message thread); the tasks
    run on any of the threads. */
class PaintWorkers : public HandOut
{
public:
    /** Over the process's pool. Message thread. */
    PaintWorkers () : HandOut (WorkerPool::process ()) {}
    /** Over helpers, a pool that must outlive it. Message thread. */
    explicit PaintWorkers (WorkerPool& helpers) : HandOut (helpers) {}

    /** Where part part of parts begins when count items are shared out in parts that shrink
        along the way, from 7/4 of the mean to 1/4 (parts gives count): the threads take the parts
        in order, and small last parts let them end together. Any thread. */
    static size_t taperedBound (size_t count, int parts, int part) noexcept;
};

} // namespace quirkstave
