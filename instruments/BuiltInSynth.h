#pragma once

#include "instruments/SilentInstrument.h"

namespace quirkstave
{

class BuiltInSynth : public SilentInstrument
{
public:
    void rebuildLfos () { ++lfoBuilds; }
    void setPitchBendRange (int semitones) noexcept { bendRange = clampBend (semitones); }
    void setFilterCutoff (double hz) noexcept { cutoff = hz; }
    void setFilterResonance (double v) noexcept { resonance = juce::jlimit (0.0, 1.0, v); }
    void setLevel (float dB) noexcept { gain = dB <= -59.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); }

    double lfoTempo = 0.0; // tempo of the last LFO rebuild
    int lfoBuilds = 0;
    std::atomic<int> bendRange{48};
    std::atomic<double> cutoff{20000.0}, resonance{0.0};
    std::atomic<float> gain{1.0f};

    // Oscillator and tuning settings. The interface writes them; the audio thread reads them.
    struct Oscillator
    {
        std::atomic<bool> on{false};
        std::atomic<int> octave{0}, semitone{0};
        std::atomic<double> cents{0.0};
    };
    BuiltInSynth () { oscillators[0].on = true; }
    std::array<Oscillator, 2> oscillators; // A, B
    std::atomic<bool> subOn{false};
    std::atomic<int> subOctave{-1};
    std::atomic<double> tuningReferenceHz{440.0};
    std::atomic<int> transposeSemitones{0}, octaveShift{0};

    /** Semitones between a played note and the pitch it sounds at: the lowest oscillator that is
        on, the tuning reference, the transpose and the octave shift. Any thread. */
    double soundingOffsetSemitones () const noexcept;
};

} // namespace quirkstave
