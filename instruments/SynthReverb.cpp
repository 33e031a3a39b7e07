/*
 * Turns one stereo sample at a time into reverb, without adding the dry input. process filters the
 * input, delays it as mid and side, then feeds it both to the early taps and through four
 * allpasses per side into the feedback network, whose step runs in Kernel. prepare must come
 * first, since it sizes the lines that setParameters clamps its taps to; process stays silent
 * until both have run. The dirty flag links them: clear and a preset change raise it, and the next
 * setParameters then recomputes everything and jumps to the new delays.
 */
#include "instruments/SynthReverb.h"

#include "base/InstructionSet.h"
#include "instruments/ReverbLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quirkstave
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

struct Room
{
    int lines;
    double sizeFrom, sizeTo, allpassGain, allpassScale, depthMs, rateHz, earlyGain, earlySpacing, gainDb;
};

constexpr Room rooms[4] = {{8, 0.22, 0.7, 0.62, 0.55, 0.12, 0.8, 0.55, 0.45, 0.0},
                           {8, 0.8, 1.9, 0.7, 1.0, 0.3, 0.45, 0.22, 1.3, 5.5},
                           {8, 0.5, 1.15, 0.76, 0.9, 0.18, 0.6, 0.32, 0.8, 3.5},
                           {16, 1.5, 4.0, 0.72, 1.4, 1.1, 0.22, 0.06, 2.0, 10.5}};

constexpr double baseLengthMs[16] = {29.7, 37.1, 41.1, 43.7, 53.3, 59.9, 67.7, 73.1,
                                     31.3, 35.9, 47.3, 50.9, 56.3, 62.1, 70.3, 77.9};
constexpr double earlyLeftMs[8] = {7.1, 11.3, 17.9, 23.7, 31.1, 37.3, 43.9, 53.1};
constexpr double earlyRightMs[8] = {7.739, 12.317, 19.511, 25.833, 33.899, 40.657, 47.851, 57.879};
constexpr double allpassMs[8] = {4.77, 3.59, 12.73, 9.31, 5.1039, 3.8413, 13.6211, 9.9617}; // left 0..3, right 4..7

// Power-of-two sizes let a line wrap its index with a mask instead of a division; negative indices
// wrap correctly too.
int powerOfTwoAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace

void SynthReverb::Line::allocate (int minimumSize)
{
    const int size = powerOfTwoAtLeast (std::max (minimumSize, 4));
    data.assign ((size_t) size, 0.0f);
    mask = size - 1;
    write = 0;
}

// The clamp keeps whole + 1 inside the buffer, at most size − 2. allocate's minimum size of 4
// keeps the upper bound above zero.
float SynthReverb::Line::interpolated (double delay) const noexcept
{
    delay = std::clamp (delay, 0.0, (double) (mask + 1 - 3));
    const int whole = (int) delay;
    const float frac = (float) (delay - whole);
    const float a = tap (whole), b = tap (whole + 1);
    return a + (b - a) * frac;
}

void SynthReverb::Line::clear () noexcept
{
    std::fill (data.begin (), data.end (), 0.0f);
    write = 0;
}

SynthReverb::SynthReverb () = default;

// Line sizes cover the largest delays setParameters can ask for. The longest network line is 4.0 ×
// 77.9 ms = 311.6 ms, within the 342 ms given here; the 500 ms pre-delay fits in 560 ms. At 48 kHz
// a network line becomes 32768 samples.
void SynthReverb::prepare (double rate)
{
    // Bounded above too: the lines' sizes and offsets are ints, and no host runs this fast.
    sampleRate = std::clamp (std::isfinite (rate) ? rate : 48000.0, 8000.0, maximumSampleRate);
    const double fs = sampleRate;
    for (auto& l : preDelay)
        l.allocate ((int) std::ceil (4.0 + 0.56 * fs));
    for (auto& l : early)
        l.allocate ((int) std::ceil (0.4 * fs));
    for (auto& l : diffusers)
        l.allocate ((int) std::ceil (0.04 * fs));
    const int lineSize = powerOfTwoAtLeast (std::max ((int) std::floor (0.342 * fs) + 8, 4));
    network.data.assign ((size_t) lineSize * 16, 0.0f);
    network.stride = lineSize;
    for (int i = 0; i < 16; ++i)
        network.start[(size_t) i] = i * lineSize;
    network.mask = lineSize - 1;
    hpCoefficient = std::exp (-twoPi * 60.0 / fs);
    lpCoefficient = std::exp (-twoPi * 11000.0 / fs);
    // One-pole glide with a time constant of 60 ms, applied to the pre-delay once per sample.
    smoothing = 1.0 - std::exp (-1.0 / (0.06 * fs));
    clear ();
    prepared = true;
}

void SynthReverb::clear () noexcept
{
    for (auto* group : {preDelay.data (), early.data ()})
        for (int i = 0; i < 2; ++i)
            group[i].clear ();
    for (auto& l : diffusers)
        l.clear ();
    std::fill (network.data.begin (), network.data.end (), 0.0f);
    network.write.fill (0);
    dampingState = {};
    hpState = {};
    hpPrevious = {};
    lpState = {};
    // Each sine and cosine pair must start as a unit vector; with both at zero, no rotation could
    // ever move it.
    oscSin.fill (0.0);
    oscCos.fill (1.0);
    renormCounter = 0;
    // Also makes the next setParameters run in full after prepare, even with unchanged arguments,
    // since its results depend on the sample rate.
    dirty = true;
}

void SynthReverb::setParameters (int newPreset, double size, double decay, double damping, double preDelayMs,
                                 double newWidth) noexcept
{
    newPreset = std::clamp (newPreset, 0, 3);
    if (newPreset != preset)
        dirty = true;
    // The engine sets the same values block after block: with nothing to jump and nothing
    // changed, every result below would come out as it is now.
    const std::array<double, 5> arguments{size, decay, damping, preDelayMs, newWidth};
    // The preset is not among the arguments because a change of it has already raised dirty. A NaN
    // argument never compares equal, so it recomputes on each call.
    if (! dirty && arguments == lastArguments)
        return;
    lastArguments = arguments;
    preset = newPreset;
    const Room& room = rooms[preset];
    numLines = room.lines;
    const double fs = sampleRate;
    size = std::clamp (std::isfinite (size) ? size : 0.5, 0.0, 1.0);
    const double k = room.sizeFrom + (room.sizeTo - room.sizeFrom) * size;
    for (int i = 0; i < 16; ++i)
        targetLength[(size_t) i] = k * baseLengthMs[i] * 0.001 * fs;
    targetPreDelay = std::clamp (std::isfinite (preDelayMs) ? preDelayMs : 0.0, 0.0, 500.0) * 0.001 * fs;

    const double T = std::max (std::isfinite (decay) ? decay : 0.1, 0.1);
    // Decay time at the damping frequency, 5 kHz or 0.4 of a lower sample rate. Full damping
    // leaves 8% of T.
    const double Th = (1.0 - 0.92 * std::clamp (std::isfinite (damping) ? damping : 0.0, 0.0, 1.0)) * T;
    const double omega = twoPi * std::min (0.4 * fs, 5000.0) / fs;
    const double cosw = std::cos (omega);
    for (int i = 0; i < numLines; ++i)
    {
        const double len = targetLength[(size_t) i];
        // Loop gain that brings the line down 60 dB in T seconds, whatever its length: an 81.7 ms
        // line with T = 2 gets about 0.754. r is the further loss wanted at the damping frequency.
        const double g = std::pow (10.0, -3.0 * len / (fs * T));
        const double r = std::pow (10.0, -3.0 * len / (fs * Th)) / g;
        double lo = 0.0, hi = 0.995;
        // Bisects for the one-pole low-pass whose magnitude at omega is r. The magnitude falls as
        // b rises, so a value above r moves the lower bound up. Without damping r is 1 and the
        // pole closes in on 0; a loss beyond reach ends near 0.995.
        for (int step = 0; step < 24; ++step)
        {
            const double b = 0.5 * (lo + hi);
            const double magnitude = (1.0 - b) / std::sqrt (1.0 - 2.0 * b * cosw + b * b);
            if (magnitude > r)
                lo = b;
            else
                hi = b;
        }
        feedback[(size_t) i] = g;
        dampingPole[(size_t) i] = 0.5 * (lo + hi);
        const double angle = room.rateHz * twoPi * (0.7 + 0.061 * i) / fs;
        rotCos[(size_t) i] = std::cos (angle);
        rotSin[(size_t) i] = std::sin (angle);
    }
    modulationDepth = room.depthMs * 0.001 * fs;

    const double q = (size + 0.5) * room.earlySpacing;
    for (int k2 = 0; k2 < 8; ++k2)
    {
        earlyLeft[(size_t) k2] =
            std::clamp ((int) std::lround (earlyLeftMs[k2] * q * 0.001 * fs), 0, early[0].mask - 1);
        earlyRight[(size_t) k2] =
            std::clamp ((int) std::lround (earlyRightMs[k2] * q * 0.001 * fs), 0, early[1].mask - 1);
        // Later reflections fade by 0.82 each and alternate in sign.
        earlyGain[(size_t) k2] = (float) (room.earlyGain * std::pow (0.82, k2) * (k2 % 2 == 0 ? 1.0 : -1.0));
    }
    // A length of at least 1 is required, because process reads the tap at length − 1.
    for (int a = 0; a < 8; ++a)
        allpassLength[(size_t) a] = std::clamp ((int) std::lround (allpassMs[a] * room.allpassScale * 0.001 * fs), 1,
                                                std::max (1, diffusers[(size_t) a].mask - 1));
    allpassGain = (float) room.allpassGain;
    width = std::clamp (std::isfinite (newWidth) ? newWidth : 1.0, 0.0, 1.0);
    // Dividing by the root of the line count evens out 8 and 16 lines before the preset's own gain
    // in decibels.
    outputGain = 0.9 / std::sqrt ((double) numLines) * std::pow (10.0, room.gainDb / 20.0);

    // Jumps instead of gliding. Otherwise length is left alone here and the pre-delay moves
    // towards its target in process.
    if (dirty)
    {
        length = targetLength;
        currentPreDelay = targetPreDelay;
        dirty = false;
    }
}

namespace
{
const bool wideNetwork = instructionSet () == InstructionSet::avx2; // at load time, before any audio thread runs
} // namespace

std::pair<float, float> SynthReverb::process (float left, float right) noexcept
{
    if (! prepared || preset < 0)
        return {0.0f, 0.0f};

    double in[2] = {left, right};
    for (int c = 0; c < 2; ++c)
    {
        const double h = hpCoefficient * hpState[(size_t) c] + (in[c] - hpPrevious[(size_t) c]);
        hpPrevious[(size_t) c] = in[c];
        hpState[(size_t) c] = h;
        lpState[(size_t) c] = h + (lpState[(size_t) c] - h) * lpCoefficient;
        in[c] = lpState[(size_t) c];
    }

    currentPreDelay += (targetPreDelay - currentPreDelay) * smoothing;
    // Halving here means M + S gives back left and M − S right after the delay. Pushing before
    // reading makes a delay of 0 return the current sample.
    preDelay[0].push ((float) ((in[0] + in[1]) * 0.5));
    preDelay[1].push ((float) ((in[0] - in[1]) * 0.5));
    const float M = preDelay[0].interpolated (currentPreDelay);
    const float S = preDelay[1].interpolated (currentPreDelay);

    early[0].push (M + S);
    early[1].push (M - S);
    float earlyL = 0.0f, earlyR = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        earlyL += earlyGain[(size_t) k] * early[0].tap (earlyLeft[(size_t) k]);
        earlyR += earlyGain[(size_t) k] * early[1].tap (earlyRight[(size_t) k]);
    }

    float diffused[2] = {M + S, M - S};
    for (int side = 0; side < 2; ++side)
        for (int a = 0; a < 4; ++a)
        {
            auto& line = diffusers[(size_t) (side * 4 + a)];
            // Read before the push, so the tap at length − 1 is the value stored exactly length
            // samples ago. Swapping the two would shorten the delay by one.
            const float z = line.tap (allpassLength[(size_t) (side * 4 + a)] - 1);
            const float v = diffused[side] + allpassGain * z;
            line.push (v);
            diffused[side] = z - allpassGain * v;
        }

    double wetL = 0.0, wetR = 0.0;
    if (wideNetwork)
        Kernel::wide (*this, diffused, wetL, wetR);
    else
        Kernel::plain (*this, diffused, wetL, wetR);

    const double l = earlyL + outputGain * wetL;
    const double r = earlyR + outputGain * wetR;
    // Width scales the side signal alone: 0 gives mono, 1 leaves the image as it is.
    const double mid = (l + r) * 0.5, side = (l - r) * 0.5 * width;

    // Brings the oscillator pairs back to unit length every 4096 samples, so rounding errors
    // cannot build up into a growing or fading modulation. The test on norm avoids dividing by
    // zero.
    if (++renormCounter >= 4096)
    {
        renormCounter = 0;
        for (int i = 0; i < 16; ++i)
        {
            const double norm =
                std::sqrt (oscSin[(size_t) i] * oscSin[(size_t) i] + oscCos[(size_t) i] * oscCos[(size_t) i]);
            if (norm > 0.0)
            {
                oscSin[(size_t) i] /= norm;
                oscCos[(size_t) i] /= norm;
            }
        }
    }
    return {(float) (mid + side), (float) (mid - side)};
}

} // namespace quirkstave
