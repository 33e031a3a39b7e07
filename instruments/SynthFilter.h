#pragma once

#include <array>
#include <vector>

namespace quirkstave
{

/** The stereo per-voice filter of the built-in instruments: a tanh drive stage followed by one of
    ten types. Eight are taps of a trapezoidal (zero-delay-feedback) state-variable filter, two are
    a tuned feedback comb. Synth voices and sample voices each own one.

    Only the audio thread processes. The engines' setters write `type` and `enabled` as plain
    stores that the next block picks up; neither resets the state. */
class SynthFilter
{
public:
    enum Type
    {
        lowPass12 = 0,
        lowPass24,
        highPass12,
        bandPass12,
        notch,
        highPass24,
        bandPass24,
        peak,
        combPlus,
        combMinus,
        numTypes
    };

    static constexpr double minCutoff = 20.0, maxCutoff = 20000.0;

    /** Stores the rate and sizes the comb lines (allocates). Not on the audio thread while a block
        runs: call it from prepare, under the engine's processing lock. */
    void prepare (double newSampleRate);

    /** Clears every integrator and comb line. Audio thread (note starts) or while stopped. */
    void reset () noexcept;

    /** Clamped to 20..20000 Hz; the coefficients follow on the next sample. Audio thread. */
    void setCutoff (double hz) noexcept;
    /** Clamped to 0..1; the coefficients follow on the next sample. Audio thread. */
    void setResonance (double value) noexcept;
    /** Clamped to 0..1; no coefficient update is needed. Audio thread. */
    void setDrive (double value) noexcept;

    /** numSamples frames of both channels in place, the two channels run side by side. The
        pointers must not alias each other. Audio thread. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** Recomputes the coefficients now; processBlock runs it lazily. Audio thread. */
    void updateCoefficients () noexcept;

    double getCutoff () const noexcept { return cutoff; }
    double getResonance () const noexcept { return resonance; }
    double getDrive () const noexcept { return drive; }
    double getSampleRate () const noexcept { return sampleRate; }
    double getCombDelay () const noexcept { return combDelay; }
    double getCombFeedback () const noexcept { return combFeedback; }
    double getDamping () const noexcept { return k; }
    int getCombLength () const noexcept { return (int) comb[0].size (); }

    // Plain stores from the engine's setters (message thread), read by the next block.
    int type = lowPass12;
    bool enabled = false;

private:
    struct Stage
    {
        double ic1 = 0.0, ic2 = 0.0;
    };
    float processComb (double x, int channel) noexcept;

    double combDelay = 2.0;
    double combFeedback = 0.25;
    double sampleRate = 44100.0;
    double cutoff = maxCutoff;
    double resonance = 0.0;
    double drive = 0.0, driveGain = 1.0, driveNorm = 0.0;
    bool dirty = true;
    double dampingResonance = 0.0; // the resonance k was computed for
    double g = 0.0, k = 2.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    std::array<std::array<Stage, 2>, 2> stages{}; // [channel][stage]
    std::array<std::vector<float>, 2> comb;
    std::array<int, 2> combWrite{};
};

} // namespace quirkstave
