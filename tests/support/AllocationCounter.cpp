/*
 * Counts heap allocations for tests by replacing the global operator new and delete and, where
 * possible, the malloc family. Each replacement calls noteAllocation and then gets its memory from
 * the C library. AllocationScope counts what its own thread allocates, and
 * OtherThreadsAllocationScope counts what the threads other than its creator allocate. Nothing is
 * counted unless a scope is alive.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers bring their own malloc, so it is left in place and only operator new is counted
// in those builds.
#    define QUIRKSTAVE_HOOK_MALLOC 0
#else
#    define QUIRKSTAVE_HOOK_MALLOC 1
#endif

namespace
{
// Thread-local plain integers: the hook itself must never allocate or lock.
thread_local std::size_t allocationCount = 0;
// A depth, not a flag, so that the end of an inner scope does not stop the count of the outer one.
thread_local int armedDepth = 0;

// The other-threads scope: lock-free, and pthread_self neither allocates nor locks.
std::atomic<bool> othersArmed{false};
std::atomic<std::size_t> othersCount{0};
// A plain value, published through othersArmed: it is written before the release store and read
// only after the acquire load has returned true.
pthread_t othersExcluded{};

// The two counts are independent: a thread left out of othersCount still adds to its own
// allocationCount.
inline void noteAllocation () noexcept
{
    if (armedDepth > 0)
        ++allocationCount;
    if (othersArmed.load (std::memory_order_acquire) && ! pthread_equal (pthread_self (), othersExcluded))
        othersCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace quirkstave::test
{
// Remembers the running count instead of resetting it, so scopes can nest. If the outer starts at
// 5 and the inner at 7, then at 9 they report 4 and 2.
AllocationScope::AllocationScope () noexcept : startCount (allocationCount), wasArmed (armedDepth > 0)
{
    ++armedDepth;
}

AllocationScope::~AllocationScope () noexcept
{
    --armedDepth;
}

std::size_t AllocationScope::count () const noexcept
{
    // The counter is thread-local, so this has to be called on the thread that made the scope.
    return allocationCount - startCount;
}

// The state behind this scope is shared by the whole process, so use one at a time. The excluded
// thread and the zeroed count must be in place before the flag is set, or another thread could
// count against old values.
OtherThreadsAllocationScope::OtherThreadsAllocationScope () noexcept
{
    othersExcluded = pthread_self ();
    othersCount.store (0, std::memory_order_relaxed);
    othersArmed.store (true, std::memory_order_release);
}

OtherThreadsAllocationScope::~OtherThreadsAllocationScope () noexcept
{
    // Stops the counting but leaves the total, which the next scope's constructor resets.
    othersArmed.store (false, std::memory_order_release);
}

std::size_t OtherThreadsAllocationScope::count () const noexcept
{
    return othersCount.load (std::memory_order_relaxed);
}

// Lets a test find out whether direct malloc calls are counted in this build; operator new is
// counted either way.
bool countsMallocFamily () noexcept
{
    return QUIRKSTAVE_HOOK_MALLOC != 0;
}
} // namespace quirkstave::test

#if QUIRKSTAVE_HOOK_MALLOC
// C linkage gives these functions the C library's own names, so the program's calls to malloc and
// its relatives arrive here.
extern "C"
{
    // These glibc entry points do the real work. Forwarding to malloc itself would call the hook
    // again without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation ();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation ();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Counts one per call, whether the block moves, grows or shrinks.
        noteAllocation ();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation ();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation ();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation ();
        void* p = __libc_memalign (alignment, size);
        // Failure is reported by the return value, and the caller's pointer is written only on
        // success.
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif

namespace
{
// Counts once and then goes to __libc_malloc directly, as the hooked malloc would count the same
// request again.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation ();
#if QUIRKSTAVE_HOOK_MALLOC
    // A size of 0 is raised to 1, because operator new must return a non-null pointer on success.
    void* p = __libc_malloc (size == 0 ? 1 : size);
#else
    void* p = std::malloc (size == 0 ? 1 : size);
#endif
    if (p == nullptr)
        throw std::bad_alloc ();
    return p;
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation ();
    void* p = nullptr;
#if QUIRKSTAVE_HOOK_MALLOC
    p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
#else
    // The error comes as a return value, so p is set to null to reach the same check as the other
    // branch.
    if (posix_memalign (&p, static_cast<std::size_t> (alignment), size == 0 ? 1 : size) != 0)
        p = nullptr;
#endif
    if (p == nullptr)
        throw std::bad_alloc ();
    return p;
}

// One release serves plain and aligned blocks, since free accepts both, and it does nothing for
// null.
void release (void* p) noexcept
{
#if QUIRKSTAVE_HOOK_MALLOC
    __libc_free (p);
#else
    std::free (p);
#endif
}
} // namespace

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
// This form must not throw, so a failed allocation is caught and becomes null. The attempt has
// been counted by then.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}

void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
// The size, like the alignment in the forms below, is not needed: the C library finds the block
// from its pointer.
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
