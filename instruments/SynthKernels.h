#pragma once

#include "instruments/FoldLanes.h"
#include "instruments/SynthDriveLanes.h"
#include "instruments/SynthEffects.h"

#include <array>

/** The built-in synth's AVX2 forms, built in SynthKernelsAvx2.cpp. Each is the same loop as the
    plain form beside its caller, wider; base/InstructionSet.h chooses which runs, and a caller
    takes these only where that choice is AVX2. Audio thread. Internal to the instruments library. */
namespace quirkstave::avx2
{
/** The filter's drive stage over count frames in place, two frames to a register. No FMA. */
void driveFrames (drivelanes::Pair* frames, int count, drivelanes::DriveShape shape) noexcept;

/** The shaper's run on one channel and on two sharing the coefficients, eight lanes to a table
    read. No FMA. */
void shaperRun (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states, float* const* samples,
                int count, float crossover) noexcept;
void shaperRunStereo (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states,
                      float* const* samples, int count, float crossover) noexcept;

/** The fold stack's kernels of the eight layouts, with AVX2 and FMA. */
std::array<foldlanes::FoldKernel, 8> foldKernels () noexcept;
} // namespace quirkstave::avx2
