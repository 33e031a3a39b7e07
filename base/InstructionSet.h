#pragma once

#include <atomic>
#include <cstdlib>

namespace quirkstave
{

/** The instruction sets the hot loops are built for, narrowest first. A kernel without a form of
    its own for a set takes the widest of its forms below it (on x86-64, SSE2 is the floor). AVX2
    here means AVX2 with FMA: every processor this ships on has both or neither. The plain and
    SSE2 forms are built beside their callers; each library's AVX2 forms in a file of their own
    (instruments/SynthKernelsAvx2.cpp, gui/paint/RibbonKernelsAvx2.cpp). */
enum class InstructionSet : int
{
    plain = 0,
    sse2 = 1,
    avx2 = 2
};

namespace detail
{
inline InstructionSet probeInstructionSet () noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init ();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return InstructionSet::avx2;
    return InstructionSet::sse2;
#else
    return InstructionSet::plain;
#endif
}

inline std::atomic<int>& chosenInstructionSet () noexcept
{
    // QUIRKSTAVE_PLAIN_KERNELS runs a whole test program on the narrowest forms, which a machine
    // with wider ones would never choose.
    static std::atomic<int> chosen{
        (int) (std::getenv ("QUIRKSTAVE_PLAIN_KERNELS") != nullptr ? InstructionSet::plain : probeInstructionSet ())};
    return chosen;
}
} // namespace detail

/** The widest set this processor runs, probed once. Any thread. */
inline InstructionSet machineInstructionSet () noexcept
{
    static const InstructionSet machine = detail::probeInstructionSet ();
    return machine;
}

inline bool machineRuns (InstructionSet set) noexcept
{
    return (int) set <= (int) machineInstructionSet ();
}

/** The one choice every kernel dispatches on: made at start, the widest the machine runs. Any
    thread (one relaxed load). */
inline InstructionSet instructionSet () noexcept
{
    return (InstructionSet) detail::chosenInstructionSet ().load (std::memory_order_relaxed);
}

/** For tests and benchmarks that compare the forms: makes the kernels that dispatch per call use
    set (if the machine runs it; else nothing changes). Returns the set chosen before. Any thread,
    while no kernel runs. */
inline InstructionSet forceInstructionSet (InstructionSet set) noexcept
{
    const auto before = instructionSet ();
    if (machineRuns (set))
        detail::chosenInstructionSet ().store ((int) set, std::memory_order_relaxed);
    return before;
}

/** Puts the set chosen before back when it goes. */
struct ScopedInstructionSet
{
    explicit ScopedInstructionSet (InstructionSet set) noexcept : before (forceInstructionSet (set)) {}
    ~ScopedInstructionSet () { forceInstructionSet (before); }
    ScopedInstructionSet (const ScopedInstructionSet&) = delete;
    ScopedInstructionSet& operator= (const ScopedInstructionSet&) = delete;
    const InstructionSet before;
};

} // namespace quirkstave
