// The built-in synth's AVX2 forms. The target is switched on below the includes rather than for
// the whole file on the command line: an inline function of a shared header compiled here with
// AVX2 could be the copy the linker keeps for every caller, plain ones included. What is defined
// below the switch is this file's own; the shared bodies above it are always inlined into it.
#include "instruments/ReverbLanes.h"
#include "instruments/ShaperLanes.h"
#include "instruments/SynthKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#    define QUIRKSTAVE_TARGET_AVX2 _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\")")
#    define QUIRKSTAVE_TARGET_AVX2_FMA _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2,fma\")")
#    define QUIRKSTAVE_TARGET_END _Pragma ("GCC pop_options")
#else
#    define QUIRKSTAVE_TARGET_AVX2
#    define QUIRKSTAVE_TARGET_AVX2_FMA
#    define QUIRKSTAVE_TARGET_END
#endif

namespace quirkstave
{

// No FMA where the plain form has to give the same bits: a fused multiply-add rounds once.
QUIRKSTAVE_TARGET_AVX2

void avx2::driveFrames (drivelanes::Pair* frames, int count, drivelanes::DriveShape shape) noexcept
{
    drivelanes::driveFrames<drivelanes::Quad, drivelanes::QuadBits> (frames, count, shape);
}

// The table reads become gathers.
void avx2::shaperRun (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states,
                      float* const* samples, int count, float crossover) noexcept
{
    shaperlanes::shaperRunBody<1, 8> (slot, c, states, samples, count, crossover);
}

void avx2::shaperRunStereo (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState* const* states,
                            float* const* samples, int count, float crossover) noexcept
{
    shaperlanes::shaperRunBody<2, 8> (slot, c, states, samples, count, crossover);
}

void SynthReverb::Kernel::wide (SynthReverb& r, const float* diffused, double& wetL, double& wetR) noexcept
{
    run (r, diffused, wetL, wetR);
}

QUIRKSTAVE_TARGET_END

QUIRKSTAVE_TARGET_AVX2_FMA

namespace
{
template <int Groups, bool OneLevel, bool Blending>
struct WideFold
{
    static void run (VoiceOscillator& o, std::uint32_t shift, const FoldFrames& frames, float g, float f, float scale,
                     FoldSums& summed) noexcept
    {
        foldlanes::foldStackBody<Groups, OneLevel, Blending> (o, shift, frames, g, f, scale, summed);
    }
};
} // namespace

QUIRKSTAVE_TARGET_END

// Outside the target: it runs while the library loads, on any processor.
std::array<foldlanes::FoldKernel, 8> avx2::foldKernels () noexcept
{
    return foldlanes::foldKernelTable<WideFold> ();
}

} // namespace quirkstave
