#pragma once

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** A radix-2 discrete Fourier transform in double precision of a fixed power-of-two size, for the
    sums JUCE's float transform leaves a few float steps off. Complex data is held as separate real
    and imaginary arrays; no transform scales, so an inverse after a forward multiplies by the size.

    prepare: any thread, allocates. The transforms: the one thread that uses the object; they read
    the tables and write the object's scratch, and never allocate. */
class DoubleFft
{
public:
    /** Makes the tables for complex transforms of 2^order points (order 1..20, clamped); does
        nothing when they are already that size. Allocates. */
    void prepare (int order);
    /** out = the transform of in over the prepared length N: X[k] = sum of x[n]·e^(∓2πi·kn/N), minus
        in the forward direction. in and out must not overlap. */
    void transform (const double* inRe, const double* inIm, double* outRe, double* outIm, bool inverse) const noexcept;

    /** The 2N real samples (N the complex length) of the Hermitian spectrum whose bins 0..N are
        given, unscaled (the sum over all 2N bins); im may be null for a real spectrum. The
        imaginary parts of bins 0 and N are ignored. */
    void realInverse (const double* re, const double* im, double* samples) noexcept;

private:
    int size = 0;
    std::vector<std::uint32_t> reversed;      // bit-reversed index of each point
    std::vector<double> stageCos, stageSin;   // e^(-2πi·k/s) for k < s/2 of each span s at s/2 - 1
    std::vector<double> halfCos, halfSin;     // e^(-πi·k/N) for k < N: the real inverse's split
    std::vector<double> scratchRe, scratchIm; // the real inverse's packed spectrum
    std::vector<double> packedRe, packedIm;   // and its transform, the samples as complex points
};

} // namespace quirkstave
