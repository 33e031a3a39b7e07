// quirkstave-extract: one probe or extract call, one JSON reply on standard output, one exit code.

#include "extract/ExtractCommand.h"
#include "model/ModelHooks.h"
#include "settings/Utf8Text.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
/** A run touches some tens of megabytes once and then ends. Blocks of any size come from one
    heap that is never handed back before exit, so a freed block is reused instead of being
    faulted in afresh; and that heap is backed by 2 MiB pages where the system offers them on
    request, which turns tens of thousands of page faults into a few hundred. Only virtual space
    is set aside: nothing is touched here. Called first in main, on the only thread. */
void prepareHeap ()
{
    constexpr std::size_t mebibyte = 1 << 20;
    constexpr std::size_t reserved = 256 * mebibyte;

    mallopt (M_MMAP_THRESHOLD, 32 * mebibyte); // the largest glibc accepts
    mallopt (M_TRIM_THRESHOLD, INT32_MAX);
    mallopt (M_TOP_PAD, static_cast<int> (reserved));

    const auto before = reinterpret_cast<std::uintptr_t> (::sbrk (0));
    // Grows the heap by the pad, which then stays. Volatile: a compiler may drop a malloc whose
    // block is only freed.
    void* volatile block = std::malloc (mebibyte);
    std::free (block);
    const auto after = reinterpret_cast<std::uintptr_t> (::sbrk (0));
    mallopt (M_TOP_PAD, static_cast<int> (16 * mebibyte));

    constexpr std::uintptr_t huge = 2 * mebibyte;
    const auto first = (before + huge - 1) & ~(huge - 1);
    const auto last = after & ~(huge - 1);

    // Advice only: a system without such pages, or one that refuses, runs the same, just slower.
    if (last > first)
        ::madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
}
} // namespace

int main (int argc, char* argv[])
{
    prepareHeap ();

    // A caller that stops reading must not turn a finished run into a death by signal.
    std::signal (SIGPIPE, SIG_IGN);

    // The model registers its layer-curve generator by default; the tool generates none (a clip
    // stores no generated curve), so it takes the slot away.
    quirkstave::setLayerRegenerator (nullptr);

    juce::StringArray arguments;

    // Arguments arrive as bytes; damaged UTF-8 is repaired so that the reply stays valid JSON.
    for (int i = 1; i < argc; ++i)
        arguments.add (quirkstave::textFromUtf8 (argv[i]));

    return quirkstave::runExtractCommand (arguments);
}
