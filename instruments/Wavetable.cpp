/*
 * Fills wavetables with band-limited copies of single cycles and reads them back by cubic
 * interpolation. Spectra are turned into samples once per level, with the harmonics above that
 * level's limit left at zero; sample frames take the same route after a forward transform. The
 * basic shapes instead add sines one harmonic at a time and copy the running sum out at each
 * level's limit. Both routes divide every level by the peak of level 0, so that the levels keep
 * their relation to each other, and call wrapEdges last, because it copies finished samples.
 */
#include "instruments/Wavetable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quirkstave
{

namespace
{
constexpr int N = Wavetable::frameSize;
constexpr double twoPi = 6.283185307179586476925286766559;

// Level 0 gives 256, level 3 gives 32 and level 7 gives 2, so the top level still holds the
// fundamental and one overtone.
int harmonicLimit (int levelIndex) noexcept
{
    return 256 >> levelIndex;
}

const std::array<double, N>& sineOfIndex ()
{
    // The sines are computed on the first call; the language guards a local static, so concurrent
    // first calls still build it once.
    static const auto table = []
    {
        std::array<double, N> t{};
        for (int n = 0; n < N; ++n)
            t[(size_t) n] = std::sin (twoPi * n / N);
        return t;
    }();
    return table;
}
} // namespace

Wavetable::Wavetable (int numFramesToHold) : frames (std::clamp (numFramesToHold, 1, maxFrames))
{
    const size_t count = (size_t) frames * numLevels * levelStride;
    // The parentheses zero the samples, which frames skipped by the builders rely on. The 8 extra
    // floats are 32 bytes, room for rounding the address up by at most 31.
    storage.reset (new float[count + 8]());
    auto address = reinterpret_cast<std::uintptr_t> (storage.get ());
    // An address ending in 0x10 moves up to 0x20. A level starts 8 floats (32 bytes) in and the
    // stride is 8256 bytes, 258 × 32, so every level is aligned as well. The memory still belongs
    // to storage; data only points into it.
    data = reinterpret_cast<float*> ((address + 31) & ~std::uintptr_t (31));
}

void Wavetable::wrapEdges () noexcept
{
    for (int f = 0; f < frames; ++f)
        for (int m = 0; m < numLevels; ++m)
        {
            float* l = level (f, m);
            std::memcpy (l - edge, l + frameSize - edge, sizeof (float) * edge);
            std::memcpy (l + frameSize, l, sizeof (float) * edge);
        }
}

// The heap block stays where it is, so data remains valid in the new object. The moved-from table
// keeps its raw pointer and frame count without owning the samples and must not be read.
Wavetable::Wavetable (Wavetable&& other) noexcept = default;
Wavetable::~Wavetable () = default;

float Wavetable::readCubic (double phase, int levelIndex) const noexcept
{
    // -0.25 becomes 0.75. A tiny negative phase can round to exactly 1.0, which the index mask in
    // readCubicLevel takes back to sample 0.
    phase -= std::floor (phase);
    return readCubicLevel (level (0, std::clamp (levelIndex, 0, numLevels - 1)), phase);
}

void fftInPlace (std::vector<std::complex<double>>& bins, bool inverse) noexcept
{
    const size_t n = bins.size ();
    // A power of two has a single bit set, so n & (n - 1) is zero: 8 & 7 is 0, but 12 & 11 is 8.
    if (n < 2 || (n & (n - 1)) != 0)
        return;

    // j follows i with its bits reversed, by adding one at the top bit and carrying downwards: for
    // n = 8, i = 1, 2, 3 give j = 4, 2, 6.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair is met twice; without this test the second swap would undo the first.
        if (i < j)
            std::swap (bins[i], bins[j]);
    }

    // Every block of a span turns by the same twiddles, so each is rotated once and used across
    // the blocks. Complex products written out: std::complex's operator* checks for infinities.
    auto* data = reinterpret_cast<double*> (bins.data ());
    for (size_t span = 2; span <= n; span <<= 1)
    {
        const double angle = (inverse ? twoPi : -twoPi) / (double) span;
        const double stepRe = std::cos (angle), stepIm = std::sin (angle);
        const size_t half = span / 2;
        double wRe = 1.0, wIm = 0.0;
        for (size_t k = 0; k < half; ++k)
        {
            for (size_t start = 0; start < n; start += span)
            {
                double* a = data + 2 * (start + k);
                double* b = data + 2 * (start + k + half);
                const double bRe = b[0] * wRe - b[1] * wIm, bIm = b[0] * wIm + b[1] * wRe;
                b[0] = a[0] - bRe;
                b[1] = a[1] - bIm;
                a[0] += bRe;
                a[1] += bIm;
            }
            // The old wRe is still needed for wIm, so the new value waits in nextRe.
            const double nextRe = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = nextRe;
        }
    }

    if (inverse)
    {
        const double scale = 1.0 / (double) n;
        for (size_t i = 0; i < 2 * n; ++i)
            data[i] *= scale;
    }
}

Wavetable buildWavetableFromSpectra (const std::vector<WavetableSpectrum>& spectra, const std::string& name)
{
    // An empty list still gives one frame, which stays silent.
    const int frames = std::clamp ((int) spectra.size (), 1, Wavetable::maxFrames);
    Wavetable table (frames);
    table.name = name;
    table.sourceFrames.assign ((size_t) frames * N, 0.0f);

    WavetableSpectrum buffer ((size_t) N);
    for (int f = 0; f < frames && f < (int) spectra.size (); ++f)
    {
        const auto& spectrum = spectra[(size_t) f];
        // A spectrum that is too short leaves its frame at the zeros it was allocated with.
        if ((int) spectrum.size () < N)
            continue;
        // Target -1 is the drawing copy in sourceFrames, with harmonics up to 1023; the others are
        // the playback levels.
        for (int target = -1; target < Wavetable::numLevels; ++target)
        {
            const int limit = target < 0 ? N / 2 - 1 : harmonicLimit (target);
            // The last transform left samples in the buffer, so it is emptied before the next set
            // of bins.
            std::fill (buffer.begin (), buffer.end (), std::complex<double>{});
            // Bin 0 is left out, which removes any constant offset. Bin N - k is the
            // negative-frequency partner of bin k; a real wave needs both.
            for (int k = 1; k <= limit; ++k)
            {
                buffer[(size_t) k] = spectrum[(size_t) k];
                buffer[(size_t) (N - k)] = spectrum[(size_t) (N - k)];
            }
            fftInPlace (buffer, true);
            float* out = target < 0 ? table.sourceFrames.data () + (size_t) f * N : table.level (f, target);
            for (int n = 0; n < N; ++n)
                out[n] = (float) buffer[(size_t) n].real ();
        }
    }

    // One peak over all frames keeps their loudness relative to each other. Other levels and
    // sourceFrames may still exceed 1, since leaving out or adding harmonics can raise a peak.
    float peak = 0.0f;
    for (int f = 0; f < frames; ++f)
    {
        const float* l0 = table.level (f, 0);
        for (int n = 0; n < N; ++n)
            peak = std::max (peak, std::abs (l0[n]));
    }
    if (peak > 0.0f)
    {
        for (int f = 0; f < frames; ++f)
            for (int m = 0; m < Wavetable::numLevels; ++m)
            {
                float* l = table.level (f, m);
                for (int n = 0; n < N; ++n)
                    l[n] /= peak;
            }
        for (auto& s : table.sourceFrames)
            s /= peak;
    }
    table.wrapEdges ();
    return table;
}

Wavetable buildWavetableFromFrames (const std::vector<float>& samples, const std::string& name)
{
    // 5000 samples make two frames and the last 904 are dropped; 100 samples make one frame.
    const int frames = std::clamp ((int) (samples.size () / (size_t) N), 1, Wavetable::maxFrames);
    std::vector<WavetableSpectrum> spectra ((size_t) frames);
    for (int f = 0; f < frames; ++f)
    {
        auto& bins = spectra[(size_t) f];
        bins.assign ((size_t) N, {});
        for (int n = 0; n < N; ++n)
        {
            const size_t index = (size_t) f * N + (size_t) n;
            const float v = index < samples.size () ? samples[index] : 0.0f;
            // A single NaN or infinity would spread through the transform to the whole frame.
            bins[(size_t) n] = {std::isfinite (v) ? (double) v : 0.0, 0.0};
        }
        fftInPlace (bins, false);
    }
    return buildWavetableFromSpectra (spectra, name);
}

int chooseMipLevel (double increment) noexcept
{
    // Written as a negation so that NaN goes to level 0 along with zero and negative increments.
    if (! (increment > 0.0))
        return 0;
    // The number of harmonics that fit below half the sample rate. An increment of 0.01 gives 50:
    // 256, 128 and 64 are too many, 32 fits, so level 3 is chosen.
    const double h = 0.5 / increment;
    for (int m = 0; m < 7; ++m)
        if (h >= (double) harmonicLimit (m))
            return m;
    return 7;
}

namespace
{
// amplitudeAndPhase gives harmonic i as a sine's amplitude and phase; naive gives the ideal cycle
// at t, which is only drawn.
template <typename Amplitude, typename Naive>
Wavetable makeAdditiveTable (Amplitude amplitudeAndPhase, Naive naive)
{
    Wavetable table (1);
    const auto& sine = sineOfIndex ();
    std::vector<double> sum ((size_t) N, 0.0);
    for (int i = 1; i <= 256; ++i)
    {
        const auto [a, phi] = amplitudeAndPhase (i);
        if (a != 0.0)
        {
            const double c = std::cos (phi), s = std::sin (phi);
            for (int n = 0; n < N; ++n)
            {
                // Harmonic i at sample n is entry i × n of the sine table, wrapped; the product
                // stays below 2^19. The cosine is the same table a quarter cycle, 512 entries,
                // further on.
                const int index = (i * n) & (N - 1);
                const double sinA = sine[(size_t) index], cosA = sine[(size_t) ((index + N / 4) & (N - 1))];
                sum[(size_t) n] += a * (sinA * c + cosA * s);
            }
        }
        // The sum now holds exactly one level's harmonics: i = 2 fills level 7, i = 4 level 6, and
        // so on to i = 256 for level 0.
        if (i >= 2 && (i & (i - 1)) == 0)
        {
            const int m = 8 - (int) std::lround (std::log2 ((double) i)); // i = 256 >> m
            float* out = table.level (0, m);
            for (int n = 0; n < N; ++n)
                out[n] = (float) sum[(size_t) n];
        }
    }
    float peak = 0.0f;
    for (int n = 0; n < N; ++n)
        peak = std::max (peak, std::abs (table.level (0, 0)[n]));
    if (peak > 0.0f)
        for (int m = 0; m < Wavetable::numLevels; ++m)
            for (int n = 0; n < N; ++n)
                table.level (0, m)[n] /= peak;
    table.sourceFrames.resize ((size_t) N);
    for (int n = 0; n < N; ++n)
        table.sourceFrames[(size_t) n] = (float) naive ((double) n / N);
    table.wrapEdges ();
    return table;
}

constexpr double pi = 3.14159265358979323846;
} // namespace

double naiveBasicShape (int shape, double t) noexcept
{
    switch (shape)
    {
        // The jump sits at half a cycle, where the alternating signs in makeSawTable put it too.
        case 1:
            return t < 0.5 ? 2.0 * t : 2.0 * t - 2.0;
        case 2:
            return t < 0.25 ? 4.0 * t : (t < 0.75 ? 2.0 - 4.0 * t : 4.0 * t - 4.0);
        case 3:
            return t < 0.5 ? 1.0 : -1.0;
        default:
            return std::sin (twoPi * t);
    }
}

Wavetable makeSineTable ()
{
    return makeAdditiveTable ([] (int i) { return std::pair<double, double> (i == 1 ? 1.0 : 0.0, 0.0); },
                              [] (double t) { return naiveBasicShape (0, t); });
}

Wavetable makeSawTable ()
{
    return makeAdditiveTable ([] (int i) { return std::pair<double, double> ((i % 2 == 1 ? 1.0 : -1.0) / i, 0.0); },
                              [] (double t) { return naiveBasicShape (1, t); });
}

Wavetable makeTriangleTable ()
{
    return makeAdditiveTable (
        [] (int i)
        {
            if (i % 2 == 0)
                return std::pair<double, double> (0.0, 0.0);
            // Harmonics 1, 3 and 5 get 1, -1/9 and 1/25.
            return std::pair<double, double> ((((i - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / ((double) i * i), 0.0);
        },
        [] (double t) { return naiveBasicShape (2, t); });
}

Wavetable makeSquareTable ()
{
    return makeAdditiveTable ([] (int i) { return std::pair<double, double> (i % 2 == 1 ? 1.0 / i : 0.0, 0.0); },
                              [] (double t) { return naiveBasicShape (3, t); });
}

Wavetable makePulseTable (double width)
{
    // The phase centres the pulse on width / 2, so it is high from 0 to width, as in the drawn
    // cycle.
    return makeAdditiveTable (
        [width] (int i)
        { return std::pair<double, double> (std::sin (pi * i * width) / i, pi / 2.0 - pi * i * width); },
        [width] (double t) { return t < width ? 1.0 : -1.0 / 3.0; });
}

std::shared_ptr<const Wavetable> makeSharedWavetable (Wavetable&& table)
{
    return std::make_shared<const Wavetable> (std::move (table));
}

std::string basicShapeName (int shape)
{
    static const char* const names[] = {"Sine", "Saw", "Triangle", "Square", "Pulse"};
    return shape >= 0 && shape < 5 ? names[shape] : "?";
}

} // namespace quirkstave
