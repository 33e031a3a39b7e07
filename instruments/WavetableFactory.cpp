/*
 * Makes the built-in wavetables from formulas. The index picks a name and a formula of x, the
 * frame's place from 0 to 1 across 64 frames. A formula gives either one harmonic's amplitude and
 * phase, which buildSpectral writes as bins, or one point of the waveform, which buildFromFormula
 * averages into samples. Both pass their result to the shared builders, which limit the harmonics
 * of each level and scale the table to one common peak. The overall size of a formula's result
 * therefore drops out, while the proportions between its harmonics and between its frames remain.
 */
#include "instruments/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace quirkstave
{

namespace
{
constexpr int N = Wavetable::frameSize;
constexpr int factoryFrames = 64;
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// The order must match the cases in buildFactoryWavetable, which uses the same index for both. A
// list shorter than the declared size would still compile and leave null pointers at its end.
const char* const factoryNames[numFactoryWavetables] = {
    "Shape Morph",   "Pulse Width", "Harmonic Build", "Sync Sweep",  "FM Bell",    "Wavefold",
    "Vowel",         "Bit Steps",   "Odd to Even",    "Shape Steps", "Phase Bend", "Drawbars",
    "Formant Sweep", "Soft Clip",   "Ring Mod",       "Tilt",        "Scatter",    "Rectify"};

// Plus for odd and minus for even harmonics, which puts the saw's jump at half a cycle, not at its
// start.
double sawSign (int j)
{
    return j % 2 == 1 ? 1.0 : -1.0;
}

/** Amplitude of harmonic j in the four basic spectra: 0 sine, 1 triangle, 2 saw, 3 square. */
double basicAmplitude (int shape, int j)
{
    switch (shape)
    {
        case 0:
            return j == 1 ? 1.0 : 0.0;
        case 1:
            // The factors 8/π², 2/π and 4/π bring the full triangle, saw and square series to a
            // height of 1, so a blend between shapes mixes equals. Harmonic 3 of the triangle is
            // about -0.09.
            return j % 2 == 1 ? (8.0 / (pi * pi)) * ((((j - 1) / 2) % 2 == 0) ? 1.0 : -1.0) / ((double) j * j) : 0.0;
        case 2:
            return (2.0 / pi) * sawSign (j) / j;
        default:
            return j % 2 == 1 ? 4.0 / (pi * j) : 0.0;
    }
}

// Describes one sine. The defaults let a formula return an amplitude alone, with phase 0, or
// nothing at all for a silent harmonic.
struct Harmonic
{
    double amplitude = 0.0, phase = 0.0;
};

using SpectralFormula = std::function<Harmonic (double x, int j)>;
using FrameFormula = std::function<double (double x, double t)>;

Wavetable buildSpectral (const char* name, const SpectralFormula& formula)
{
    std::vector<WavetableSpectrum> spectra ((size_t) factoryFrames);
    for (int f = 0; f < factoryFrames; ++f)
    {
        // Dividing by 63, not 64, makes the first frame exactly 0 and the last exactly 1.
        const double x = f / 63.0;
        auto& bins = spectra[(size_t) f];
        bins.assign ((size_t) N, {});
        // Level 0 holds no more than 256 harmonics, so the bins above stay at zero; the drawn
        // frames of these tables are limited in the same way.
        for (int j = 1; j <= 256; ++j)
        {
            const auto h = formula (x, j);
            // A plain sine of amplitude 1 gives the bin (0, -1024). With its conjugate at N - j
            // and the division by 2048 in the inverse transform, it comes back with amplitude 1.
            const std::complex<double> bin ((N / 2) * h.amplitude * std::sin (h.phase),
                                            -(N / 2) * h.amplitude * std::cos (h.phase));
            bins[(size_t) j] = bin;
            bins[(size_t) (N - j)] = std::conj (bin);
        }
    }
    return buildWavetableFromSpectra (spectra, name);
}

Wavetable buildFromFormula (const char* name, const FrameFormula& formula)
{
    // Exactly 64 whole frames, so buildWavetableFromFrames neither drops nor pads anything.
    std::vector<float> samples ((size_t) factoryFrames * N);
    for (int f = 0; f < factoryFrames; ++f)
    {
        const double x = f / 63.0;
        for (int n = 0; n < N; ++n)
        {
            double sum = 0.0;
            // Formulas with jumps have harmonics far beyond what 2048 points can hold, and these
            // would fold down into the audible ones. Averaging eight points per sample weakens
            // them first.
            for (int k = 0; k < 8; ++k)
                sum += formula (x, (n + k / 8.0) / N);
            samples[(size_t) f * N + (size_t) n] = (float) (sum / 8.0);
        }
    }
    return buildWavetableFromFrames (samples, name);
}

// The result depends on j and s alone, so every build gives the same table, and two neighbouring
// segments agree on the row they share. Unsigned arithmetic is needed here because it wraps on
// overflow by definition.
double scatterHash (int j, int s)
{
    const std::uint32_t m = 1540483477u;
    std::uint32_t v = ((std::uint32_t) j * 19349663u) ^ ((std::uint32_t) s * 73856093u);
    v ^= (v ^ m) >> 13;
    v ^= m;
    v *= m;
    // The low 16 bits over 65535 cover 0 to 1 with both ends included.
    return (double) ((v ^ (v >> 15)) & 0xffffu) / 65535.0;
}

// Morph position u over `rows` rows: (row, blend).
std::pair<int, double> rowAndBlend (double x, int segments)
{
    const double u = segments * x;
    // At x = 1 with 3 segments, u is 3; the limit gives row 2 with blend 1, which is all of row 3.
    // Without it the caller would read row 4, past the last one.
    const int s = std::min ((int) std::floor (u), segments - 1);
    return {s, u - s};
}
} // namespace

std::string factoryWavetableName (int index)
{
    return factoryNames[std::clamp (index, 0, numFactoryWavetables - 1)];
}

Wavetable buildFactoryWavetable (int index)
{
    // After clamping, the switch needs no error path; index 17 is the one that reaches default.
    index = std::clamp (index, 0, numFactoryWavetables - 1);
    const char* name = factoryNames[index];
    switch (index)
    {
        case 0:
            return buildSpectral (name,
                                  [] (double x, int j)
                                  {
                                      // Three blends join the four spectra. At x = 0.5, u is 1.5,
                                      // so the frame is half triangle and half saw.
                                      const auto [s, g] = rowAndBlend (x, 3);
                                      return Harmonic{(1.0 - g) * basicAmplitude (s, j)
                                                      + g * basicAmplitude (s + 1, j)};
                                  });
        case 1:
            return buildSpectral (name,
                                  [] (double x, int j)
                                  {
                                      // The width shrinks from 0.5 to 0.03, so it stays above zero
                                      // in the last frame. At 0.5 the even harmonics cancel and
                                      // the wave is a square.
                                      const double w = 0.5 - 0.47 * x;
                                      return Harmonic{std::sin (pi * j * w) / j, pi / 2.0 - pi * j * w};
                                  });
        case 2:
            return buildSpectral (name,
                                  [] (double x, int j)
                                  {
                                      // The harmonic count grows by equal ratios: 1 at x = 0, 16
                                      // at x = 0.5, 256 at x = 1.
                                      const double n = std::pow (256.0, x);
                                      // The next harmonic fades in by the fraction, so none
                                      // appears suddenly: at n = 5.3, harmonic 6 has weight 0.3.
                                      const double g = j <= n ? 1.0 : (j < n + 1.0 ? n + 1.0 - j : 0.0);
                                      return Harmonic{sawSign (j) / j * g};
                                  });
        case 3:
            return buildFromFormula (name,
                                     [] (double x, double t)
                                     {
                                         // The ramp restarts r times a cycle. With r = 2.5 the
                                         // third ramp is cut off halfway by the end of the cycle.
                                         const double r = 1.0 + 7.0 * x;
                                         const double v = r * t;
                                         return 2.0 * (v - std::floor (v)) - 1.0;
                                     });
        case 4:
            // The modulator runs at three times the fundamental. A whole ratio keeps the end of
            // the cycle joined to its start.
            return buildFromFormula (name, [] (double x, double t)
                                     { return std::sin (twoPi * t + 7.0 * x * std::sin (3.0 * twoPi * t)); });
        case 5:
            // At x = 0 the inner sine just reaches the crest of the outer one, so nothing folds.
            // At x = 1 it reaches 4π, and the outer sine turns twice on the way up.
            return buildFromFormula (name, [] (double x, double t)
                                     { return std::sin ((1.0 + 7.0 * x) * (pi / 2.0) * std::sin (twoPi * t)); });
        case 6:
            return buildSpectral (
                name,
                [] (double x, int j)
                {
                    static const double vowels[5][3] = {
                        {800, 1150, 2900}, {400, 1600, 2700}, {300, 2300, 3000}, {450, 800, 2830}, {325, 700, 2530}};
                    static const double weights[3] = {1.0, 0.6, 0.3};
                    const auto [s, g] = rowAndBlend (x, 4);
                    double sum = 0.0;
                    for (int k = 0; k < 3; ++k)
                    {
                        // Each of the three centres glides between neighbouring rows of the table.
                        const double formant = (1.0 - g) * vowels[s][k] + g * vowels[s + 1][k];
                        // Distance of 110 × j from the centre, in units of the peak's width of 90,
                        // 130 or 170. Harmonic 7 is 30 below a centre of 800, so d is 1/3 and it
                        // keeps 0.9 of the weight.
                        const double d = (110.0 * j - formant) / (90.0 + 40.0 * k);
                        sum += weights[k] / (1.0 + d * d);
                    }
                    return Harmonic{sawSign (j) / j * sum};
                });
        case 7:
            return buildFromFormula (name,
                                     [] (double x, double t)
                                     {
                                         // Falls from 64 levels at x = 0 to 3 at x = 1, so the
                                         // division on the next line cannot be by zero.
                                         const double levels = std::round (64.0 * std::pow (0.046875, x));
                                         return std::round (levels * std::sin (twoPi * t)) / levels;
                                     });
        case 8:
            return buildSpectral (name,
                                  [] (double x, int j)
                                  {
                                      // The fundamental is constant, while the odd harmonics above
                                      // it fade out and the even ones fade in.
                                      if (j == 1)
                                          return Harmonic{1.0};
                                      return Harmonic{(j % 2 == 1 ? 1.0 - x : x) / j};
                                  });
        case 9:
        {
            auto table = buildSpectral (name,
                                        [] (double x, int j)
                                        {
                                            // x × 63 can land just below a whole number; rounding
                                            // recovers the frame, where truncating would put it in
                                            // the step before. Each shape lasts 16 frames.
                                            const int frame = (int) std::lround (x * 63.0);
                                            return Harmonic{basicAmplitude (frame / 16, j)};
                                        });
            // The drawn frames are the naive shapes, in the same order as the steps.
            static const int naiveOrder[4] = {0, 2, 1, 3}; // sine, triangle, saw, square
            // basicAmplitude has the triangle before the saw and naiveBasicShape the other way
            // round, hence naiveOrder. These samples are written after the build and so are not
            // scaled with the levels.
            for (int f = 0; f < factoryFrames; ++f)
                for (int n = 0; n < N; ++n)
                    table.sourceFrames[(size_t) f * N + (size_t) n] =
                        (float) naiveBasicShape (naiveOrder[f / 16], (double) n / N);
            return table;
        }
        case 10:
            return buildFromFormula (name,
                                     [] (double x, double t)
                                     {
                                         // The first half of the sine is squeezed into 0..d and
                                         // the second stretched over the rest; both give half a
                                         // cycle at t = d, so the wave has no jump. d runs from
                                         // 0.5 to 0.03, which keeps both divisors above zero.
                                         const double d = 0.5 - 0.47 * x;
                                         return std::sin (twoPi
                                                          * (t < d ? 0.5 * t / d : 0.5 + 0.5 * (t - d) / (1.0 - d)));
                                     });
        case 11:
            return buildSpectral (name,
                                  [] (double x, int j)
                                  {
                                      static const int harmonics[6] = {1, 2, 3, 4, 6, 8};
                                      static const double rows[5][6] = {{1, 0, 0, 0, 0, 0},
                                                                        {1, 0.8, 0, 0.5, 0, 0},
                                                                        {1, 0.8, 0.6, 0.6, 0.3, 0.2},
                                                                        {1, 0.5, 0.8, 0.3, 0.6, 0.6},
                                                                        {1, 1, 1, 1, 1, 1}};
                                      // At x = 0.125 the frame is halfway between rows 0 and 1, so
                                      // harmonic 2 gets 0.5 × 0.5 × 0.8 = 0.2.
                                      const auto [s, g] = rowAndBlend (x, 4);
                                      for (int c = 0; c < 6; ++c)
                                          if (harmonics[c] == j)
                                              return Harmonic{0.5 * ((1.0 - g) * rows[s][c] + g * rows[s + 1][c])};
                                      // Harmonics outside the list of six are silent.
                                      return Harmonic{};
                                  });
        case 12:
            return buildSpectral (name,
                                  [] (double x, int j)
                                  {
                                      // The centre rises from 200 to 4000 by equal ratios, and the
                                      // peak's width grows with it from 84 to 540. The added 0.15
                                      // keeps a quiet saw under the peak.
                                      const double c = 200.0 * std::pow (20.0, x);
                                      const double d = (110.0 * j - c) / (0.12 * c + 60.0);
                                      return Harmonic{sawSign (j) / j * (1.0 / (1.0 + d * d) + 0.15)};
                                  });
        case 13:
            return buildFromFormula (name,
                                     [] (double x, double t)
                                     {
                                         // Squaring x makes the drive grow slowly at first, from 1
                                         // to 12. Dividing by tanh (a) holds each frame's crest at
                                         // 1.
                                         const double a = 1.0 + 11.0 * x * x;
                                         return std::tanh (a * std::sin (twoPi * t)) / std::tanh (a);
                                     });
        case 14:
            return buildFromFormula (name,
                                     [] (double x, double t)
                                     {
                                         const double r = 1.0 + 7.0 * x;
                                         // A fractional ratio would not close the cycle, so two
                                         // whole ratios are crossfaded: r = 2.25 is three parts of
                                         // 2 and one part of 3.
                                         const double n = std::floor (r), g = r - n;
                                         return std::sin (twoPi * t)
                                                * ((1.0 - g) * std::sin (twoPi * n * t + 0.5)
                                                   + g * std::sin (twoPi * (n + 1.0) * t + 0.5));
                                     });
        case 15:
            // The exponent goes from -2 to -0.5, so harmonic 4 rises from 1/16 to 1/2 while the
            // fundamental stays at 1.
            return buildSpectral (name,
                                  [] (double x, int j) { return Harmonic{std::pow ((double) j, -(2.0 - 1.5 * x))}; });
        case 16:
            return buildSpectral (name,
                                  [] (double x, int j)
                                  {
                                      if (j == 1)
                                          return Harmonic{1.0};
                                      // Every harmonic blends between four fixed random values,
                                      // rows 0 to 3, as x rises.
                                      const auto [s, g] = rowAndBlend (x, 3);
                                      return Harmonic{((1.0 - g) * scatterHash (j, s) + g * scatterHash (j, s + 1))
                                                      / std::sqrt ((double) j)};
                                  });
        default:
            return buildFromFormula (name,
                                     [] (double x, double t)
                                     {
                                         const double s = std::sin (twoPi * t);
                                         // The positive half of a sine averages 1/π and the full
                                         // rectified one 2/π; subtracting them centres both waves
                                         // on zero.
                                         const double h = std::max (s, 0.0) - 1.0 / pi;
                                         const double c = 2.0 * x;
                                         // Two crossfades meet in the middle: sine to half-wave,
                                         // then half-wave to full-wave. At x = 0.5 both
                                         // expressions equal 2h, so the frames run on smoothly.
                                         if (x < 0.5)
                                             return (1.0 - c) * s + c * 2.0 * h;
                                         return (2.0 - c) * 2.0 * h + (c - 1.0) * 2.0 * (std::abs (s) - 2.0 / pi);
                                     });
    }
}

} // namespace quirkstave
