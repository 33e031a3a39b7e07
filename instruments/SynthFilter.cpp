#include "instruments/SynthFilter.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

void SynthFilter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    dirty = true;
    const auto length = (size_t) std::floor (sampleRate / 20.0) + 8;
    for (auto& line : comb)
        line.assign (length, 0.0f);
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
    combFeedback = 0.71 * r + 0.25;
    // Held below 0.49 fs so the tangent never reaches its pole.
    g = std::tan (M_PI * std::min (fc, 0.49 * fs) / fs);
    if (r != dampingResonance)
    {
        dampingResonance = r;
        k = 1.0 / (0.5 * std::pow (10.0, 1.8 * r));
    }
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    b1 = 1.0 / (1.0 + g * (g + 2.0));
    b2 = g * b1;
    b3 = g * b2;
    dirty = false;
}

SynthFilter::Taps SynthFilter::step (Stage& s, double u, double c1, double c2, double c3, double damping) noexcept
{
    const auto d = u - s.ic2;
    const auto band = c1 * s.ic1 + c2 * d;
    const auto low = s.ic2 + c2 * s.ic1 + c3 * d;
    s.ic1 = 2.0 * band - s.ic1;
    s.ic2 = 2.0 * low - s.ic2;
    const auto notchOut = u - damping * band;
    return {low, band, notchOut - low, notchOut};
}

float SynthFilter::processComb (double x, int c) noexcept
{
    auto& line = comb[(size_t) c];
    const auto n = (int) line.size ();
    if (n < 8)
        return (float) x;
    auto& w = combWrite[(size_t) c];
    const auto d = std::max (std::min (combDelay, (double) (n - 4)), 2.0);
    auto h = (double) w - d;
    if (h < 0.0)
        h += n;
    const auto i0 = std::min ((int) h, n - 1);
    const auto i1 = i0 + 1 < n ? i0 + 1 : 0;
    const auto frac = h - i0;
    const auto delayed = (double) line[(size_t) i0] + frac * ((double) line[(size_t) i1] - (double) line[(size_t) i0]);
    const auto sign = type == combPlus ? 1.0 : -1.0;
    const auto y = x + sign * combFeedback * delayed;
    line[(size_t) w] = (float) y;
    if (++w >= n)
        w = 0;
    return (float) ((1.0 - combFeedback) * y);
}

float SynthFilter::processSample (float sample, int channel) noexcept
{
    if (! enabled)
        return sample;
    if (dirty)
        updateCoefficients ();

    const auto c = channel & 1;
    auto x = (double) sample;
    if (drive > 0.0)
        x = drive * std::tanh (x * driveGain) / driveNorm + (1.0 - drive) * x;

    if (type == combPlus || type == combMinus)
        return processComb (x, c);
    if (type < 0 || type >= combPlus)
        return (float) x;

    auto& st = stages[(size_t) c];
    const auto cascaded = type == lowPass24 || type == highPass24;
    const auto first = cascaded ? step (st[0], x, b1, b2, b3, 2.0) : step (st[0], x, a1, a2, a3, k);

    switch (type)
    {
        case lowPass12: return (float) first.low;
        case lowPass24: return (float) step (st[1], first.low, a1, a2, a3, k).low;
        case highPass12: return (float) first.high;
        case bandPass12: return (float) (k * first.band);
        case notch: return (float) first.notch;
        case highPass24: return (float) step (st[1], first.high, a1, a2, a3, k).high;
        case bandPass24: return (float) (k * step (st[1], k * first.band, a1, a2, a3, k).band);
        case peak: return (float) (x + 2.98 * k * first.band);
        default: return (float) x;
    }
}

} // namespace quirkstave
