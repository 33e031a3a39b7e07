#pragma once

#include <cstddef>

namespace quirkstave::test
{

/** Counts the heap allocations (operator new and the malloc family) made on the calling thread
    while it is alive. Scopes nest; each counts from its own start.

    Used to prove that a steady-state audio block allocates nothing:
        AllocationScope scope;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (scope.count(), 0u);
*/
class AllocationScope
{
public:
    AllocationScope () noexcept;
    ~AllocationScope () noexcept;

    std::size_t count () const noexcept;

    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

private:
    std::size_t startCount;
    bool wasArmed;
};

/** Counts the heap allocations made on every thread but the one that creates it, while it is
    alive: for work handed to other threads (the roll's painting threads), where the calling
    thread's own allocations are someone else's (the graphics context's). One at a time. */
class OtherThreadsAllocationScope
{
public:
    OtherThreadsAllocationScope () noexcept;
    ~OtherThreadsAllocationScope () noexcept;

    std::size_t count () const noexcept;

    OtherThreadsAllocationScope (const OtherThreadsAllocationScope&) = delete;
    OtherThreadsAllocationScope& operator= (const OtherThreadsAllocationScope&) = delete;
};

/** False in sanitizer builds, where the malloc family belongs to the sanitizer runtime and only
    operator new is counted. */
bool countsMallocFamily () noexcept;

} // namespace quirkstave::test
