#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace quirkstave
{

/** The synth's master reverb: pre-delay, early reflections, four allpass diffusers per side and a
    Householder feedback network of 8 or 16 modulated, damped lines. prepare() allocates (message
    thread or under the processing lock); setParameters() and process() are audio-thread safe. */
class SynthReverb
{
public:
    SynthReverb ();

    /** Sizes and clears every line; the rate is held within 8 kHz..maximumSampleRate. Not on the
        audio thread. */
    void prepare (double rate);
    static constexpr double maximumSampleRate = 768000.0;
    /** Zeroes lines and states. Audio thread or while stopped. */
    void clear () noexcept;
    /** preset 0..3, size 0..1, decay seconds, damping 0..1, pre-delay ms, width 0..1. Audio thread. */
    void setParameters (int preset, double size, double decaySeconds, double damping, double preDelayMs,
                        double width) noexcept;
    /** One stereo sample. Audio thread. */
    std::pair<float, float> process (float left, float right) noexcept;

    bool isPrepared () const noexcept { return prepared; }
    int lineCount () const noexcept { return numLines; }
    double getSampleRate () const noexcept { return sampleRate; }

private:
    struct Line
    {
        std::vector<float> data;
        int mask = 0, write = 0;

        void allocate (int minimumSize);
        void push (float v) noexcept
        {
            data[(size_t) write] = v;
            write = (write + 1) & mask;
        }
        float tap (int delay) const noexcept { return data[(size_t) ((write - 1 - delay) & mask)]; }
        float interpolated (double delay) const noexcept;
        void clear () noexcept;
    };

    double sampleRate = 48000.0;
    int preset = -1, numLines = 8;
    bool prepared = false, dirty = true;

    std::array<Line, 2> preDelay, early;
    std::array<Line, 8> diffusers;

    /** The feedback lines in one buffer, line i from i·stride, so that four lines' reads and
        filters run as one vector. Each keeps its own write position, as a line of its own would. */
    struct Network
    {
        std::vector<float> data;
        int stride = 0, mask = 0;
        std::array<int, 16> write{};
        std::array<int, 16> start{}; // i·stride
    };
    Network network;
    struct Kernel; // the network's step, built for two instruction sets

    std::array<double, 16> length{}, targetLength{}, feedback{}, dampingPole{}, dampingState{};
    std::array<double, 16> oscSin{}, oscCos{}, rotCos{}, rotSin{};
    double modulationDepth = 0.0;
    std::array<int, 8> earlyLeft{}, earlyRight{};
    std::array<float, 8> earlyGain{};
    double currentPreDelay = 0.0, targetPreDelay = 0.0;
    std::array<int, 8> allpassLength{};
    float allpassGain = 0.7f;
    double width = 1.0;
    double outputGain = 0.3;
    double hpCoefficient = 0.99, lpCoefficient = 0.2;
    std::array<double, 2> hpState{}, hpPrevious{}, lpState{};
    double smoothing = 0.001;
    int renormCounter = 0;
    std::array<double, 5> lastArguments{}; // of the last setParameters that computed anything
};

} // namespace quirkstave
