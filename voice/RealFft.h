#pragma once

#include <array>
#include <vector>

namespace quirkstave::extract
{

/** Power spectra and autocorrelations of real blocks of 2^order samples (order 2..20), through a
    half-length complex transform in split real and imaginary arrays, which the compiler can run
    several lanes at a time. One instance per thread; allocates only when made.

    The program's other transforms are JUCE's; this one stays for the offline pitch tracker, which
    runs two per window: ten minutes of audio take 16 s here and 89 s through juce::dsp::FFT's real
    transforms (YinAndSegmentationTenMinutes in bench/voice). The live tracker's autocorrelation
    uses it too: it needs no allocation after construction. */
class RealFft
{
public:
    explicit RealFft (int order);

    int size () const noexcept { return n; }
    /** |X[k]|² for k = 0..size/2 of the real block x (size samples). */
    void powerSpectrum (const float* x, float* power) noexcept;
    /** The circular autocorrelation (size values) whose power spectrum is power (size/2 + 1
        values), scaled by size/2. */
    void autocorrelation (const float* power, float* r) noexcept;

private:
    void complexForward (float* re, float* im) noexcept;

    int n = 0, m = 0;
    std::vector<float> cosTable, sinTable; // e^(-2πik/n), k < n/2
    std::vector<float> re, im, workRe, workIm;
    /** The twiddles of the first two passes, one per element of a quarter (w1, w2, w3 as real and
        imaginary parts): there a group is too short to run several lanes at a time. */
    std::array<std::array<std::vector<float>, 6>, 2> spreadTwiddles;
};

} // namespace quirkstave::extract
