/*
 * Runs both channels of a voice, in place, through a tanh drive and then a state-variable filter
 * or a feedback comb. The setters clamp their values, and those that affect coefficients mark them
 * dirty, so that processBlock recomputes them once at the start of its next block. The integrators
 * live in stages between blocks and are worked on as two-lane pairs within one. The comb types,
 * and type numbers out of range, take a separate path, one channel after the other. prepare has to
 * come first, as it sizes the comb lines.
 */
#include "instruments/SynthFilter.h"

#include "base/InstructionSet.h"
#include "instruments/SynthDriveLanes.h"
#include "instruments/SynthKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quirkstave
{

namespace
{

using namespace drivelanes;

// Has the signature of avx2::driveFrames, so processBlock can pick either in one expression.
void driveFramesPlain (Pair* frames, int count, DriveShape shape) noexcept
{
    driveFrames<Pair, PairBits> (frames, count, shape);
}

const bool wideDrive = instructionSet () == InstructionSet::avx2; // at load time, before any audio thread runs

// One filter stage of both channels: lane 0 is left, lane 1 right.
struct PairStage
{
    Pair ic1, ic2;
};

struct SvfTaps
{
    Pair low, band, high, notch;
};

/** One trapezoidal state-variable step of both channels at once. */
[[gnu::always_inline]] inline SvfTaps pairStep (PairStage& s, Pair u, double c1, double c2, double c3,
                                                double damping) noexcept
{
    const Pair d = u - s.ic2;
    SvfTaps taps;
    taps.band = c1 * s.ic1 + c2 * d;
    taps.low = s.ic2 + c2 * s.ic1 + c3 * d;
    // The trapezoidal rule's new state is twice the output less the old state, so both outputs
    // must be computed before either state changes.
    s.ic1 = 2.0 * taps.band - s.ic1;
    s.ic2 = 2.0 * taps.low - s.ic2;
    taps.notch = u - damping * taps.band;
    taps.high = taps.notch - taps.low;
    return taps;
}
} // namespace

void SynthFilter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    dirty = true;
    // Room for one period of the lowest cutoff, 20 Hz, plus a margin: at 44100 Hz that is 2205 + 8
    // = 2213 samples, and processComb's limit of n − 4 = 2209 still admits the full 2205.
    const auto length = (size_t) std::floor (sampleRate / 20.0) + 8;
    for (auto& line : comb)
        line.assign (length, 0.0f);
    // Also returns the write positions to 0, since an old one could lie past the end of a line
    // that has become shorter.
    reset ();
}

void SynthFilter::reset () noexcept
{
    for (auto& channel : stages)
        for (auto& s : channel)
            s = {};
    for (auto& line : comb)
        std::fill (line.begin (), line.end (), 0.0f);
    combWrite = {};
}

void SynthFilter::setCutoff (double hz) noexcept
{
    // NaN would pass through std::clamp, so a value that isn't finite opens the filter fully
    // instead.
    const auto clamped = std::isfinite (hz) ? std::clamp (hz, minCutoff, maxCutoff) : maxCutoff;
    if (clamped != cutoff)
    {
        cutoff = clamped;
        dirty = true;
    }
}

void SynthFilter::setResonance (double value) noexcept
{
    const auto clamped = std::isfinite (value) ? std::clamp (value, 0.0, 1.0) : 0.0;
    if (clamped != resonance)
    {
        resonance = clamped;
        dirty = true;
    }
}

void SynthFilter::setDrive (double value) noexcept
{
    const auto clamped = std::isfinite (value) ? std::clamp (value, 0.0, 1.0) : 0.0;
    // driveNorm starts at 0, so the first call computes gain and norm even for a drive of 0. From
    // then on the norm is at least tanh (1).
    if (clamped != drive || driveNorm == 0.0)
    {
        drive = clamped;
        driveGain = 4.0 * drive + 1.0;
        driveNorm = std::tanh (driveGain);
    }
}

void SynthFilter::updateCoefficients () noexcept
{
    const auto fs = sampleRate, fc = cutoff;
    const auto r = std::clamp (resonance, 0.0, 1.0);
    combDelay = fs / fc;
    // Runs from 0.25 to 0.96; staying below 1 is what makes the comb's loop decay.
    combFeedback = 0.71 * r + 0.25;
    // Held below 0.49 fs so the tangent never reaches its pole.
    g = std::tan (M_PI * std::min (fc, 0.49 * fs) / fs);
    // Skips the pow while only the cutoff moves. The initial k = 2 already fits resonance 0; at
    // resonance 1, k falls to about 0.032.
    if (r != dampingResonance)
    {
        dampingResonance = r;
        k = 1.0 / (0.5 * std::pow (10.0, 1.8 * r));
    }
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    // The same solution with the damping fixed at 2, for the first stage of the 24 dB low and high
    // pass, so that only their second stage resonates.
    b1 = 1.0 / (1.0 + g * (g + 2.0));
    b2 = g * b1;
    b3 = g * b2;
    dirty = false;
}

float SynthFilter::processComb (double x, int c) noexcept
{
    auto& line = comb[(size_t) c];
    const auto n = (int) line.size ();
    // Lines not yet sized by prepare are empty: the input passes unchanged.
    if (n < 8)
        return (float) x;
    auto& w = combWrite[(size_t) c];
    // At least 2 samples, so that neither interpolated neighbour is the slot about to be written.
    const auto d = std::max (std::min (combDelay, (double) (n - 4)), 2.0);
    auto h = (double) w - d;
    if (h < 0.0)
        h += n;
    // A tiny negative h can round to exactly n when wrapped. i0 then stays at n − 1 with frac 1,
    // which reads line[0] as it should.
    const auto i0 = std::min ((int) h, n - 1);
    const auto i1 = i0 + 1 < n ? i0 + 1 : 0;
    const auto frac = h - i0;
    const auto delayed = (double) line[(size_t) i0] + frac * ((double) line[(size_t) i1] - (double) line[(size_t) i0]);
    const auto sign = type == combPlus ? 1.0 : -1.0;
    const auto y = x + sign * combFeedback * delayed;
    line[(size_t) w] = (float) y;
    if (++w >= n)
        w = 0;
    // Undoes the comb's peak gain of 1 / (1 − feedback), 25 at a feedback of 0.96. The line itself
    // keeps the unscaled y.
    return (float) ((1.0 - combFeedback) * y);
}

void SynthFilter::processBlock (float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    if (! enabled || numSamples <= 0)
        return;
    if (dirty)
        updateCoefficients ();
    float* __restrict left = leftSamples;
    float* __restrict right = rightSamples;

    const double d = drive, dGain = driveGain, dNorm = driveNorm;
    const auto driven = [d, dGain, dNorm] (double x) { return d * driveTanh (x * dGain) / dNorm + (1.0 - d) * x; };

    if (type == combPlus || type == combMinus || type < 0 || type >= combPlus)
    {
        // A type out of range gets the drive alone.
        const bool combing = type == combPlus || type == combMinus;
        for (int c = 0; c < 2; ++c)
        {
            auto* x = c == 0 ? left : right;
            for (int i = 0; i < numSamples; ++i)
            {
                auto v = (double) x[i];
                if (d > 0.0)
                    v = driven (v);
                x[i] = combing ? processComb (v, c) : (float) v;
            }
        }
        return;
    }

    // Each channel's integrators form one long dependency chain per sample: the two channels
    // share one register, so their chains run side by side. The drive has no chain at all: it runs
    // first, a piece at a time, where its long polynomial overlaps from sample to sample.
    PairStage s0{{stages[0][0].ic1, stages[1][0].ic1}, {stages[0][0].ic2, stages[1][0].ic2}};
    PairStage s1{{stages[0][1].ic1, stages[1][1].ic1}, {stages[0][1].ic2, stages[1][1].ic2}};
    const double A1 = a1, A2 = a2, A3 = a3, B1 = b1, B2 = b2, B3 = b3, K = k;
    // Each case passes its own lambda, so the type is chosen once per block rather than per
    // sample. 150 frames run as pieces of 64, 64 and 22.
    const auto run = [&] (auto shape)
    {
        constexpr int piece = 64;
        Pair in[piece];
        for (int start = 0; start < numSamples; start += piece)
        {
            const int count = std::min (piece, numSamples - start);
            float* const l = left + start;
            float* const r = right + start;
            for (int i = 0; i < count; ++i)
                in[i] = Pair{(double) l[i], (double) r[i]};
            if (d > 0.0)
                (wideDrive ? avx2::driveFrames : driveFramesPlain) (in, count, {d, dGain, dNorm});
            for (int i = 0; i < count; ++i)
            {
                const Pair y = shape (in[i]);
                l[i] = (float) y[0];
                r[i] = (float) y[1];
            }
        }
    };
    switch (type)
    {
        case lowPass12:
            run ([&] (Pair x) { return pairStep (s0, x, A1, A2, A3, K).low; });
            break;
        case lowPass24:
            run ([&] (Pair x) { return pairStep (s1, pairStep (s0, x, B1, B2, B3, 2.0).low, A1, A2, A3, K).low; });
            break;
        case highPass12:
            run ([&] (Pair x) { return pairStep (s0, x, A1, A2, A3, K).high; });
            break;
        case bandPass12:
            // The band tap peaks at 1 / K, so the factor K holds the centre at unity gain whatever
            // the resonance.
            run ([&] (Pair x) { return K * pairStep (s0, x, A1, A2, A3, K).band; });
            break;
        case notch:
            run ([&] (Pair x) { return pairStep (s0, x, A1, A2, A3, K).notch; });
            break;
        case highPass24:
            run ([&] (Pair x) { return pairStep (s1, pairStep (s0, x, B1, B2, B3, 2.0).high, A1, A2, A3, K).high; });
            break;
        case bandPass24:
            run ([&] (Pair x)
                 { return K * pairStep (s1, K * pairStep (s0, x, A1, A2, A3, K).band, A1, A2, A3, K).band; });
            break;
        case peak:
            // At the centre K · band equals x, which gives 3.98 x, about +12 dB; far from it x
            // passes nearly unchanged.
            run ([&] (Pair x) { return x + 2.98 * K * pairStep (s0, x, A1, A2, A3, K).band; });
            break;
        default:
            break;
    }
    // Both stages are written back whatever the type, so the next block continues from here and a
    // stage the type doesn't use keeps its old state.
    stages[0][0] = {s0.ic1[0], s0.ic2[0]};
    stages[1][0] = {s0.ic1[1], s0.ic2[1]};
    stages[0][1] = {s1.ic1[0], s1.ic2[0]};
    stages[1][1] = {s1.ic1[1], s1.ic2[1]};
}

} // namespace quirkstave
