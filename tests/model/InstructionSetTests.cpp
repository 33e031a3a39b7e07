#include "base/InstructionSet.h"

#include <gtest/gtest.h>

using namespace quirkstave;

// Every hot loop dispatches on one choice: the widest set the machine runs, which a test may
// narrow (and widen again) but never push past what the machine runs.
TEST (InstructionSetChoice, StartsAtTheMachinesWidestAndIsForcedOnlyWithinIt)
{
    if (std::getenv ("QUIRKSTAVE_PLAIN_KERNELS") == nullptr)
    {
        EXPECT_EQ (instructionSet (), machineInstructionSet ());
    }
#if defined(__x86_64__)
    EXPECT_TRUE (machineRuns (InstructionSet::sse2)) << "SSE2 is the floor of x86-64";
#endif
    {
        const ScopedInstructionSet narrow (InstructionSet::plain);
        EXPECT_EQ (instructionSet (), InstructionSet::plain);
        const ScopedInstructionSet widest (machineInstructionSet ());
        EXPECT_EQ (instructionSet (), machineInstructionSet ());
    }
    const auto before = instructionSet ();
    if (! machineRuns (InstructionSet::avx2))
    {
        forceInstructionSet (InstructionSet::avx2);
        EXPECT_EQ (instructionSet (), before) << "a set the machine lacks is never chosen";
    }
    EXPECT_EQ (instructionSet (), before) << "each scope put back what it found";
}
