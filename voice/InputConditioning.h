#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace quirkstave
{

/** The fixed chain every mono block of voice input passes before analysis: manual gain, high cut,
    low cut, automatic gain and a level-driven dynamics curve, with the level envelope that also
    feeds the input meter.

    The settings are written by the message thread and read once per block; process and the state
    belong to the one thread that runs the blocks (the audio thread). Meters: written there, read
    anywhere. */
class InputConditioning
{
public:
    static constexpr int curvePoints = 65;
    using Curve = std::array<float, curvePoints>;

    InputConditioning () noexcept;

    /** Conditions n samples in place at rate fs. Audio thread; never allocates or waits. */
    void process (float* x, int n, double fs) noexcept;

    /** Writes a curve into the table the audio thread does not read and then switches to it.
        Entry i is the output level, as a fraction of -60..0 dB, for an input at fraction i/64.
        Message thread. */
    void setDynamicsCurve (const Curve& curve) noexcept;
    /** The table the blocks use now. Any thread (a copy that may be mid-switch). */
    const Curve& activeCurve () const noexcept { return tables[(std::size_t) activeTable.load ()]; }

    // Settings (message thread writes, audio thread reads).
    std::atomic<float> inputGainDb{0.0f};
    std::atomic<float> lowCutHz{55.0f};
    std::atomic<float> highCutHz{0.0f};
    std::atomic<bool> curveEnabled{true};
    std::atomic<bool> autoGain{false};

    // Meters (audio thread writes, any thread reads).
    std::atomic<float> level{0.0f};
    std::atomic<float> autoGainDb{0.0f};

    /** The curve gain for an envelope value, from a table. Any thread. */
    static float curveGain (const Curve& table, float envelope) noexcept;

    /** A second-order section of the cookbook, direct form I. */
    struct Biquad
    {
        float corner = -1.0f;
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        void setLowPass (float cornerHz, double fs) noexcept;
        void setHighPass (float cornerHz, double fs) noexcept;
        void run (float* x, int n) noexcept;
    };

    /** The same chain for a whole stored file: fixed gain (always applied), both filters set once,
        no auto-gain or meters, the curve as it stands. Fresh state per instance; a worker thread. */
    class Offline
    {
    public:
        Offline (const InputConditioning& live, double fs) noexcept;
        float process (float x) noexcept;

    private:
        float gain = 1.0f;
        bool lowPassOn = false, highPassOn = false, curveOn = false;
        Biquad lowPass, highPass;
        Curve table{};
        float envelope = 0.0f, release = 0.0f;
    };

private:
    std::array<Curve, 2> tables{};
    std::atomic<int> activeTable{0};

    Biquad highCut, lowCut;
    float peakEnvelope = 0.0f, gain = 1.0f, envelope = 0.0f;
};

} // namespace quirkstave
