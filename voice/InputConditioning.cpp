/*
 * Conditions blocks of input in place: non-finite samples become zero, then come manual gain, high
 * cut, low cut, automatic gain and a level-dependent curve. Settings are read from atomics, while
 * filter memory, gain and envelope carry over, so blocks must arrive in order. A new curve is
 * written to the table not in use before the index switches to it. Offline takes the settings at
 * its construction and applies them sample by sample with a fixed gain and state of its own.
 */
#include "voice/InputConditioning.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
float dbToGain (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

// Both axes run from 0 to 1 for -60 to 0 dB, so entry i at i/64 leaves the level unchanged.
InputConditioning::Curve identityCurve () noexcept
{
    InputConditioning::Curve c{};
    for (int i = 0; i < InputConditioning::curvePoints; ++i)
        c[(size_t) i] = (float) i / 64.0f;
    return c;
}

// Smoothing step for a 60 ms time constant: about 0.00035 per sample at 48 kHz, which takes the
// envelope to 37 % after 60 ms of silence.
float releaseCoefficient (double fs) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (0.06 * fs)));
}
} // namespace

InputConditioning::InputConditioning () noexcept : tables{identityCurve (), identityCurve ()} {}

void InputConditioning::setDynamicsCurve (const Curve& curve) noexcept
{
    const int next = 1 - activeTable.load ();
    tables[(size_t) next] = curve;
    activeTable.store (next);
}

float InputConditioning::curveGain (const Curve& table, float envelope) noexcept
{
    // The envelope picks a table entry: one that is not a number must not index past the table.
    const float e = std::isfinite (envelope) ? std::max (envelope, 0.001f) : 0.001f;
    const float levelDb = std::max (20.0f * std::log10 (e), -60.0f);
    // Position in the table: an envelope of 0.1 is -20 dB, so p is 42.67 and the result lies two
    // thirds of the way from entry 42 to 43.
    const float p = juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f) * 64.0f;
    // At 0 dB p is 64; stopping at 63 keeps i + 1 inside the table, and the fraction of 1 then
    // yields the last entry.
    const int i = std::min ((int) p, 63);
    const float v = table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (p - (float) i);
    const float outDb = v * 60.0f - 60.0f;
    return juce::jlimit (0.0f, 8.0f, dbToGain (outDb) / e);
}

void InputConditioning::Biquad::setLowPass (float cornerHz, double fs) noexcept
{
    // Keeps the corner asked for, not the one limited to 0.45 fs, because process compares it with
    // the setting to see whether that has moved.
    corner = cornerHz;
    const double w0 = juce::MathConstants<double>::twoPi * std::min (0.45 * fs, (double) cornerHz) / fs;
    const double alpha = std::sin (w0) / 1.4142, cw = std::cos (w0), a0 = 1.0 + alpha;
    b0 = (float) ((1.0 - cw) / 2.0 / a0);
    b1 = (float) ((1.0 - cw) / a0);
    b2 = b0;
    a1 = (float) (-2.0 * cw / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}

void InputConditioning::Biquad::setHighPass (float cornerHz, double fs) noexcept
{
    corner = cornerHz;
    const double w0 = juce::MathConstants<double>::twoPi * cornerHz / fs;
    const double alpha = std::sin (w0) / 1.4142, cw = std::cos (w0), a0 = 1.0 + alpha;
    // The three b coefficients add up to zero, which removes a constant offset.
    b0 = (float) ((1.0 + cw) / 2.0 / a0);
    b1 = (float) (-(1.0 + cw) / a0);
    b2 = b0;
    a1 = (float) (-2.0 * cw / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}

void InputConditioning::Biquad::run (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float in = x[i];
        const float y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        x[i] = y;
    }
}

void InputConditioning::process (float* x, int n, double fs) noexcept
{
    if (n < 1 || ! (fs > 0.0))
        return;
    // A host may hand over NaN or infinite samples (an uncleared buffer, a broken plug-in before
    // us); once in the filters or the envelope they would stay for good, so they count as silence.
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
            x[i] = 0.0f;
    const bool automatic = autoGain.load (std::memory_order_relaxed);
    const float manualDb = inputGainDb.load (std::memory_order_relaxed);
    if (! automatic && std::abs (manualDb) > 0.01f)
        juce::FloatVectorOperations::multiply (x, dbToGain (manualDb), n);

    const float high = highCutHz.load (std::memory_order_relaxed);
    if (high >= 1000.0f)
    {
        if (std::abs (high - highCut.corner) > 5.0f)
            highCut.setLowPass (high, fs);
        highCut.run (x, n);
    }
    else
    {
        // No valid setting is near -1, so the coefficients are made anew when the filter comes
        // back on.
        highCut.corner = -1.0f;
    }

    const float low = lowCutHz.load (std::memory_order_relaxed);
    if (low >= 30.0f)
    {
        if (std::abs (low - lowCut.corner) > 0.5f)
            lowCut.setHighPass (low, fs);
        lowCut.run (x, n);
    }
    else
    {
        lowCut.corner = -1.0f;
    }

    if (automatic)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
        const float blockPeak = std::max (range.getEnd (), -range.getStart ());
        // Quieter blocks leave the peak as it was, so a pause does not drive the gain up.
        // Otherwise the peak falls by about 0.25 dB per second.
        if (blockPeak > 0.004f)
            peakEnvelope = std::max (peakEnvelope * (float) std::exp (-0.0288 * n / fs), blockPeak);
        if (peakEnvelope > 0.001f)
        {
            const float target = 0.89f / std::max (0.0045f, peakEnvelope);
            const float ratio = target > gain ? target / gain : gain / target;
            // Decibels per second: 14 while the gain is more than a factor of 2 off, else 4. The
            // factor 0.11513 is ln(10)/20, and n / fs makes the speed independent of the block
            // size.
            const double rate = ratio > 2.0f ? 14.0 : 4.0;
            const float step = (float) std::exp (rate * 0.11513 * n / fs);
            // The limit at target prevents overshoot. A peak of 0.1 gives a target of 8.9.
            gain = target > gain ? std::min (gain * step, target) : std::max (gain / step, target);
            gain = juce::jlimit (0.05f, 200.0f, gain);
        }
        juce::FloatVectorOperations::multiply (x, gain, n);
        autoGainDb.store (std::max (20.0f * std::log10 (gain), -100.0f), std::memory_order_relaxed);
    }
    else
    {
        gain = 1.0f;
        autoGainDb.store (0.0f, std::memory_order_relaxed);
    }

    const float r = releaseCoefficient (fs);
    const bool curve = curveEnabled.load (std::memory_order_relaxed);
    const auto& table = tables[(size_t) activeTable.load ()];
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (x[i]);
        // Rises at once and falls slowly. It runs with the curve off too, since level reports it.
        envelope = a > envelope ? a : envelope + (a - envelope) * r;
        if (curve)
            x[i] *= curveGain (table, envelope);
    }
    level.store (envelope, std::memory_order_relaxed);
}

InputConditioning::Offline::Offline (const InputConditioning& live, double fs) noexcept
{
    // In automatic mode this freezes the gain last published by process.
    gain = dbToGain (live.autoGain.load () ? live.autoGainDb.load () : live.inputGainDb.load ());
    const float high = live.highCutHz.load (), low = live.lowCutHz.load ();
    lowPassOn = high >= 1000.0f;
    if (lowPassOn)
        lowPass.setLowPass (high, fs);
    highPassOn = low >= 30.0f;
    if (highPassOn)
        highPass.setHighPass (low, fs);
    curveOn = live.curveEnabled.load ();
    table = live.activeCurve ();
    release = fs > 0.0 ? releaseCoefficient (fs) : 1.0f;
}

float InputConditioning::Offline::process (float x) noexcept
{
    if (! std::isfinite (x))
        x = 0.0f;
    // Applied before the filters even if it came from the automatic gain; as it is constant and
    // the filters are linear, the order changes only rounding.
    x *= gain;
    if (lowPassOn)
        lowPass.run (&x, 1);
    if (highPassOn)
        highPass.run (&x, 1);
    const float a = std::abs (x);
    envelope = a > envelope ? a : envelope + (a - envelope) * release;
    return curveOn ? x * curveGain (table, envelope) : x;
}

} // namespace quirkstave
