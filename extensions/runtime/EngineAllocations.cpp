/*
 * Counts and gates the script engine's memory by swapping the allocator addresses in its library's
 * import slots for wrappers. hookEngineAllocations finds the library, reads its relocation tables,
 * keeps the real functions in one shared record and only then writes the slots. From there on a
 * wrapper asks admitted, calls the real function and updates the byte count. The gate, its
 * threshold and its thread are set once by the hook, before a wrapper can run.
 */
#include "extensions/runtime/EngineAllocations.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

// The engine offers no allocation hook of its own and counts only its collected heap, so a string
// or a buffer of a gigabyte lands before any interrupt can look. Its library calls the C allocator
// through its own import slots; pointing those slots at counting wrappers gates exactly the
// engine's allocations and nothing else in the host.

namespace quirkstave::script
{
namespace
{

using MallocFn = void* (*) (size_t);
using CallocFn = void* (*) (size_t, size_t);
using ReallocFn = void* (*) (void*, size_t);
using FreeFn = void (*) (void*);
using MemalignFn = void* (*) (size_t, size_t);
using PosixMemalignFn = int (*) (void**, size_t, size_t);
using UsableSizeFn = size_t (*) (void*);

// The functions the wrappers forward to, filled by hookEngineAllocations. They are called directly
// and not through the patched slots, which would lead back into the wrappers. A failed hook resets
// them to null.
struct RealAllocator
{
    MallocFn malloc = nullptr;
    CallocFn calloc = nullptr;
    ReallocFn realloc = nullptr;
    FreeFn free = nullptr;
    MemalignFn memalign = nullptr;
    PosixMemalignFn posixMemalign = nullptr;
    MemalignFn alignedAlloc = nullptr;
    UsableSizeFn usableSize = nullptr;
};

RealAllocator real;
// Atomic because the engine may allocate or free on threads other than the gated one; relaxed
// order is enough for a plain tally.
std::atomic<int64_t> bytesInUse{0};
AllocationGate gate = nullptr;
size_t gateFrom = SIZE_MAX;
pthread_t gatedThread;

// Places in the engine that must never see a refusal, found by noting them (no allocation here:
// this runs inside the allocator).
constexpr size_t noteFromBytes = 64 * 1024;
constexpr int maxUnrefusable = 256;
const void* unrefusable[maxUnrefusable];
std::atomic<int> unrefusableCount{0};
bool noting = false;

// A linear scan over at most 256 entries. The acquire load pairs with the release store in note,
// so an entry below the count is seen fully written.
bool isUnrefusable (const void* caller)
{
    const int n = unrefusableCount.load (std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (unrefusable[i] == caller)
            return true;
    return false;
}

// Adds a place once; when the list is full, further places are dropped.
void note (const void* caller)
{
    const int n = unrefusableCount.load (std::memory_order_relaxed);
    if (n < maxUnrefusable && ! isUnrefusable (caller))
    {
        // The entry is written before the count that makes it visible.
        unrefusable[n] = caller;
        unrefusableCount.store (n + 1, std::memory_order_release);
    }
}

/** `caller` is where the engine asked: the wrappers are entered by a jump from the engine's own
    allocation functions, so their return address is the asking place itself. */
bool admitted (size_t bytes, const void* caller)
{
    // Blocks under 64 KiB and other threads pass without a question, so a gateFrom below 65536
    // acts like 65536.
    if (bytes < noteFromBytes || ! pthread_equal (pthread_self (), gatedThread))
        return true;
    if (noting)
    {
        note (caller);
        return true;
    }
    // The gate comes last, so it is asked only about blocks that reach the threshold from places
    // that were not noted.
    if (bytes < gateFrom || isUnrefusable (caller) || gate (bytes))
        return true;
    // The caller sees what a failed C allocation looks like: null from the wrapper and ENOMEM in
    // errno.
    errno = ENOMEM;
    return false;
}

// A macro and not a function: it has to expand inside the wrapper itself, since a helper that is
// not inlined would yield an address in the wrapper instead of the place in the engine.
#define QUIRKSTAVE_CALLER __builtin_extract_return_addr (__builtin_return_address (0))

void count (void* block, bool allocated)
{
    if (block == nullptr)
        return;
    // The usable size is measured, not the requested one, because a free does not tell how much
    // was asked for. The same block thus adds and later subtracts the same amount.
    const auto size = (int64_t) real.usableSize (block);
    bytesInUse.fetch_add (allocated ? size : -size, std::memory_order_relaxed);
}

void* countedMalloc (size_t bytes)
{
    if (! admitted (bytes, QUIRKSTAVE_CALLER))
        return nullptr;
    auto* block = real.malloc (bytes);
    count (block, true);
    return block;
}

void* countedCalloc (size_t n, size_t size)
{
    size_t bytes = 0;
    // When n times size overflows, the gate is skipped and the real calloc gets the original pair,
    // which it refuses itself.
    if (! __builtin_mul_overflow (n, size, &bytes) && ! admitted (bytes, QUIRKSTAVE_CALLER))
        return nullptr;
    auto* block = real.calloc (n, size);
    count (block, true);
    return block;
}

void* countedRealloc (void* old, size_t bytes)
{
    // Read before the call, as the old block may be gone afterwards. Only growth is gated: going
    // from 1 MiB to 3 MiB asks about roughly 2 MiB, and shrinking never asks.
    const auto before = old != nullptr ? real.usableSize (old) : 0;
    if (bytes > before && ! admitted (bytes - before, QUIRKSTAVE_CALLER))
        return nullptr;
    auto* block = real.realloc (old, bytes);
    // When growing fails, the old block stays valid and the count stays as it is.
    if (block != nullptr)
        bytesInUse.fetch_add ((int64_t) real.usableSize (block) - (int64_t) before, std::memory_order_relaxed);
    else if (bytes == 0)
        bytesInUse.fetch_sub ((int64_t) before, std::memory_order_relaxed); // the C library freed it
    return block;
}

void countedFree (void* block)
{
    // Counted first, because the block's size can no longer be read once it is freed.
    count (block, false);
    real.free (block);
}

void* countedMemalign (size_t alignment, size_t bytes)
{
    if (! admitted (bytes, QUIRKSTAVE_CALLER))
        return nullptr;
    auto* block = real.memalign (alignment, bytes);
    count (block, true);
    return block;
}

void* countedAlignedAlloc (size_t alignment, size_t bytes)
{
    if (! admitted (bytes, QUIRKSTAVE_CALLER))
        return nullptr;
    auto* block = real.alignedAlloc (alignment, bytes);
    count (block, true);
    return block;
}

int countedPosixMemalign (void** out, size_t alignment, size_t bytes)
{
    if (! admitted (bytes, QUIRKSTAVE_CALLER))
        return ENOMEM;
    const int result = real.posixMemalign (out, alignment, bytes);
    // On failure *out holds no block that could be measured.
    if (result == 0)
        count (*out, true);
    return result;
}

char* countedStrdup (const char* text)
{
    const auto bytes = std::strlen (text) + 1;
    if (! admitted (bytes, QUIRKSTAVE_CALLER))
        return nullptr;
    // Copies by hand because the C library's own strdup would allocate past the engine's slots:
    // the block would go uncounted, yet its later free would still be subtracted.
    auto* copy = static_cast<char*> (real.malloc (bytes));
    count (copy, true);
    if (copy != nullptr)
        std::memcpy (copy, text, bytes);
    return copy;
}

// Ties an imported function's name to its wrapper and to the field of the real allocator that
// keeps the original.
struct Replacement
{
    const char* name;
    void* wrapper;
    void** realSlot; // where the function the library used is kept; null: the wrapper needs none
};

const Replacement replacements[] = {
    {"malloc", reinterpret_cast<void*> (countedMalloc), reinterpret_cast<void**> (&real.malloc)},
    {"calloc", reinterpret_cast<void*> (countedCalloc), reinterpret_cast<void**> (&real.calloc)},
    {"realloc", reinterpret_cast<void*> (countedRealloc), reinterpret_cast<void**> (&real.realloc)},
    {"free", reinterpret_cast<void*> (countedFree), reinterpret_cast<void**> (&real.free)},
    {"memalign", reinterpret_cast<void*> (countedMemalign), reinterpret_cast<void**> (&real.memalign)},
    {"aligned_alloc", reinterpret_cast<void*> (countedAlignedAlloc), reinterpret_cast<void**> (&real.alignedAlloc)},
    {"posix_memalign", reinterpret_cast<void*> (countedPosixMemalign), reinterpret_cast<void**> (&real.posixMemalign)},
    {"strdup", reinterpret_cast<void*> (countedStrdup), nullptr},
};

#if defined(__x86_64__)
// The two relocation kinds that fill a slot with a symbol's address: one for calls, the other for
// addresses taken as data.
constexpr uint32_t jumpSlot = R_X86_64_JUMP_SLOT, globalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr uint32_t jumpSlot = R_AARCH64_JUMP_SLOT, globalData = R_AARCH64_GLOB_DAT;
#endif

// What the hook needs to know of one loaded library: its load base, mapped ranges, dynamic section
// and the range made read-only after loading. The caller sets inside, and findLibrary fills the
// rest.
struct Library
{
    const void* inside = nullptr;
    ElfW (Addr) base = 0;
    std::vector<std::pair<uintptr_t, uintptr_t>> segments;
    uintptr_t relroStart = 0, relroEnd = 0;
    const ElfW (Dyn) * dynamic = nullptr;

    // The end of a range is exclusive, so an address just past a segment does not count.
    bool contains (uintptr_t address) const
    {
        for (const auto& [start, end] : segments)
            if (address >= start && address < end)
                return true;
        return false;
    }
};

// Called by dl_iterate_phdr once per loaded object; 0 moves on to the next, 1 stops the search.
int findLibrary (dl_phdr_info* info, size_t, void* data)
{
    auto& library = *static_cast<Library*> (data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == 0)
        return 0; // the program itself: its own allocations are never ours to gate
    Library candidate;
    candidate.base = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& header = info->dlpi_phdr[i];
        const auto start = (uintptr_t) (info->dlpi_addr + header.p_vaddr);
        if (header.p_type == PT_LOAD)
            candidate.segments.emplace_back (start, start + header.p_memsz);
        else if (header.p_type == PT_DYNAMIC)
            candidate.dynamic = reinterpret_cast<const ElfW (Dyn)*> (start);
        else if (header.p_type == PT_GNU_RELRO)
            candidate.relroStart = start, candidate.relroEnd = start + header.p_memsz;
    }
    // The ranges have to be complete before this test, as program headers come in a fixed order
    // that need not start with the segment holding the address.
    if (! candidate.contains ((uintptr_t) library.inside))
        return 0;
    // Carried over before the move replaces the whole record.
    candidate.inside = library.inside;
    library = std::move (candidate);
    return 1;
}

// One planned slot write. They are gathered first and carried out last, so an early return leaves
// the library as it was.
struct Patch
{
    void** slot;
    void* wrapper;
};

} // namespace

bool hookEngineAllocations (const void* insideEngine, AllocationGate allocationGate, size_t gateFromBytes)
{
#if defined(__x86_64__) || defined(__aarch64__)
    Library library;
    library.inside = insideEngine;
    // The result is that of the last callback, so 0 means no library holds the address.
    if (dl_iterate_phdr (findLibrary, &library) == 0 || library.dynamic == nullptr)
        return false;
    // The loader leaves some of these as offsets and turns others into addresses.
    const auto address = [&] (ElfW (Addr) value) { return value < library.base ? value + library.base : value; };
    const ElfW (Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW (Rela) * tables[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    // Table addresses go through the address helper, while sizes are plain byte counts and are
    // taken as they stand.
    for (auto* d = library.dynamic; d->d_tag != DT_NULL; ++d)
    {
        switch (d->d_tag)
        {
            case DT_SYMTAB:
                symbols = reinterpret_cast<const ElfW (Sym)*> (address (d->d_un.d_ptr));
                break;
            case DT_STRTAB:
                names = reinterpret_cast<const char*> (address (d->d_un.d_ptr));
                break;
            case DT_JMPREL:
                tables[0] = reinterpret_cast<const ElfW (Rela)*> (address (d->d_un.d_ptr));
                break;
            case DT_PLTRELSZ:
                sizes[0] = d->d_un.d_val;
                break;
            case DT_RELA:
                tables[1] = reinterpret_cast<const ElfW (Rela)*> (address (d->d_un.d_ptr));
                break;
            case DT_RELASZ:
                sizes[1] = d->d_un.d_val;
                break;
            case DT_PLTREL:
                // Only tables whose entries carry an explicit addend can be walked as the Rela
                // type used here.
                if (d->d_un.d_val != DT_RELA)
                    return false;
                break;
            default:
                break;
        }
    }
    if (symbols == nullptr || names == nullptr)
        return false;

    std::vector<Patch> patches;
    bool hasMalloc = false, hasFree = false;
    for (int t = 0; t < 2; ++t)
        for (size_t i = 0; tables[t] != nullptr && i < sizes[t] / sizeof (ElfW (Rela)); ++i)
        {
            const auto& relocation = tables[t][i];
            const auto type = ELF64_R_TYPE (relocation.r_info);
            if (type != jumpSlot && type != globalData)
                continue;
            const char* name = names + symbols[ELF64_R_SYM (relocation.r_info)].st_name;
            // In a shared library the relocation offset counts from the load base.
            auto** slot = reinterpret_cast<void**> (library.base + relocation.r_offset);
            for (const auto& r : replacements)
            {
                if (std::strcmp (name, r.name) != 0)
                    continue;
                // Only the first slot found for a name supplies the original; later ones just get
                // patched.
                if (r.realSlot != nullptr && *r.realSlot == nullptr)
                {
                    // A slot not bound yet points back into the library's own stubs.
                    void* bound = *slot;
                    if (bound == nullptr || library.contains ((uintptr_t) bound))
                        bound = dlsym (RTLD_DEFAULT, r.name);
                    *r.realSlot = bound;
                }
                // The same function may be imported through both relocation kinds, so a name can
                // give several patches.
                patches.push_back ({slot, r.wrapper});
                hasMalloc = hasMalloc || r.realSlot == reinterpret_cast<void**> (&real.malloc);
                hasFree = hasFree || r.realSlot == reinterpret_cast<void**> (&real.free);
            }
        }
    // Not among the replacements, since the engine need not import it, so it is looked up by name.
    real.usableSize = reinterpret_cast<UsableSizeFn> (dlsym (RTLD_DEFAULT, "malloc_usable_size"));
    // Every wrapper that will be reachable needs the function it stands in for.
    bool complete = hasMalloc && hasFree && real.usableSize != nullptr;
    // A wrapper without its original would call a null pointer. Names the engine does not import
    // have no patch and may stay null.
    for (const auto& patch : patches)
        for (const auto& r : replacements)
            if (patch.wrapper == r.wrapper && r.realSlot != nullptr && *r.realSlot == nullptr)
                complete = false;
    if (real.malloc == nullptr)
        complete = false; // strdup copies through it
    if (! complete)
    {
        real = {};
        return false;
    }

    // Set before the first slot is written, because a wrapper can be entered as soon as its
    // address is in place.
    gatedThread = pthread_self ();
    gateFrom = gateFromBytes;
    gate = allocationGate;
    // The pages the loader made read-only, rounded as it rounds them; the rest stays writable.
    const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);
    // Both ends round down. With 4096-byte pages, 0x3d10 to 0x5ff0 becomes 0x3000 to 0x5000, and
    // the partly covered last page is left alone.
    const auto relroStart = library.relroStart & ~(page - 1);
    const auto relroEnd = library.relroEnd & ~(page - 1);
    const auto relroLength = relroEnd > relroStart ? relroEnd - relroStart : 0;
    const bool relro = relroLength > 0;
    // No slot has been written yet, so clearing the gate and the originals is all the undoing
    // needed.
    if (relro && mprotect (reinterpret_cast<void*> (relroStart), relroLength, PROT_READ | PROT_WRITE) != 0)
    {
        gate = nullptr;
        real = {};
        return false;
    }
    // Stored atomically, so another thread calling through a slot finds either the old address or
    // the new one, never a mix.
    for (const auto& patch : patches)
        __atomic_store_n (patch.slot, patch.wrapper, __ATOMIC_RELEASE);
    if (relro)
        mprotect (reinterpret_cast<void*> (relroStart), relroLength, PROT_READ);
    return true;
#else
    (void) insideEngine;
    (void) allocationGate;
    (void) gateFromBytes;
    return false;
#endif
}

void noteUnrefusableAllocations (bool on)
{
    // Turning this off ends only the noting; the places already listed stay exempt.
    noting = on;
}

int64_t engineBytesInUse () noexcept
{
    return bytesInUse.load (std::memory_order_relaxed);
}

} // namespace quirkstave::script
