#pragma once

#include "instruments/SynthModulation.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quirkstave
{

/** One oscillator's settings as every voice reads them. Each is a single value stored once by the
    engine's setters (message thread, or the audio thread for a mapped host parameter) and read by
    the voices at their next span; relaxed order is enough because no two values must agree. */
struct SynthOscillatorSettings
{
    std::atomic<bool> enabled{true};
    std::atomic<int> waveform{0}, sourceKind{0}, factoryIndex{0};
    std::atomic<int> octave{0}, semitone{0};
    std::atomic<double> fine{0.0}, level{1.0}, pan{0.0};
    std::atomic<double> wtPosition{0.0}, wtSpread{0.0};
    std::atomic<int> unisonCount{1}, unisonMode{0}, stackMode{0};
    std::atomic<double> detuneCents{25.0}, blend{0.75}, width{1.0}, falloff{0.0}, phase{0.0}, phaseRandom{0.0};
    std::atomic<int> shapeMode{0}, crossMode{0};
    std::atomic<double> shapeAmount{0.0}, crossAmount{0.0};
    /** Bumped by every setter that changes the unison layout; voices compare it with the one they
        laid out last. */
    std::atomic<std::uint32_t> layoutGeneration{1};

    void requestLayout () noexcept { layoutGeneration.fetch_add (1, std::memory_order_relaxed); }
};

/** Every sound setting of the synth that voices read, one stored value each. */
struct SynthSettings
{
    std::array<SynthOscillatorSettings, 2> osc;

    std::atomic<int> octave{0}, semitone{0};
    std::atomic<double> tuning{440.0}, glide{0.0}, pan{0.0};
    std::atomic<double> phase{0.0}, phaseRandom{1.0};

    // Envelope times and sustain keep the value as set; voices clamp when they read.
    std::atomic<double> attack{0.005}, hold{0.0}, decay{0.1}, sustain{0.7}, release{0.05}, releaseCurve{5.0};

    std::atomic<bool> filterEnabled{false};
    std::atomic<int> filterType{1};
    std::atomic<double> cutoff{20000.0}, resonance{0.0}, drive{0.0}, filterMix{1.0}, keyTrack{0.0};
    std::atomic<double> pressureToCutoff{0.0}, slideToCutoff{0.0}, velocityToCutoff{0.0};
    std::atomic<double> velocityAmount{1.0}, velocityCurve{1.0}, pressureCurve{1.0}, slideCurve{1.0};
    std::atomic<double> filterEnvAmount{0.0}, filterEnvAttack{0.005}, filterEnvDecay{0.2}, filterEnvSustain{0.0},
        filterEnvRelease{0.1};

    std::atomic<bool> subEnabled{false};
    std::atomic<int> subShape{0}, subOctave{-1};
    std::atomic<double> subLevel{0.5}, subPan{0.0};
    std::atomic<bool> noiseEnabled{false};
    std::atomic<int> noiseColour{0};
    std::atomic<double> noiseLevel{0.3}, noisePan{0.0};
    std::atomic<int> filterRoute{15};

    std::array<std::atomic<double>, 4> macros{};
    std::array<SynthLfoShared, 4> lfos;
    std::atomic<double> tempoBpm{120.0};
};

/** A number that is not finite gives the fallback; otherwise clamped. Any thread. */
inline double clampedOr (double v, double lo, double hi, double fallback) noexcept
{
    return std::isfinite (v) ? (v < lo ? lo : (v > hi ? hi : v)) : fallback;
}

} // namespace quirkstave
