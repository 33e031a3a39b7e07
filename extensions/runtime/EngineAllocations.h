#pragma once

// The runtime's own header: the script engine's allocations, counted and gated where it makes them.

#include <cstddef>
#include <cstdint>

namespace quirkstave::script
{

/** Asked before the engine allocates `bytes` on the gated thread; false refuses the allocation,
    which the engine reports as its own out-of-memory exception. */
using AllocationGate = bool (*) (size_t bytes);

/** Sends the script engine library's own malloc family (the library that holds `insideEngine`)
    through counting wrappers: every block it allocates or frees moves `engineBytesInUse`, and on
    the calling thread every allocation of `gateFromBytes` or more asks `gate` first. Nothing else in the
    process is touched. False (and nothing changed) when the library's import slots could not be
    found or written. Once per process, before the engine allocates, on the thread that runs the
    scripts (the gated one). */
bool hookEngineAllocations (const void* insideEngine, AllocationGate gate, size_t gateFromBytes);

/** While on, every place in the engine that asks the gated thread's allocator for 64 KB or more
    is noted, and from then on never refused. Some of the engine's code ends the process when an
    allocation fails (its regular expression compiler, for one): running such code while noting
    keeps the gate away from it. Gated thread only. */
void noteUnrefusableAllocations (bool on);

/** Bytes the engine holds from its allocator, since the hook went in (a block freed that was made
    before counts down: only differences mean something). Any thread. */
int64_t engineBytesInUse () noexcept;

} // namespace quirkstave::script
