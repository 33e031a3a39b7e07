#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** What the block probe keeps between blocks; the performance trace reads the atomics. */
struct BlockProbeState
{
    struct LoggedMessage
    {
        int kind = 0, data = 0, value = 0; // kind 1 note-on, 2 note-off, 3 bend, 4 pressure, 5 controller, 6 other
    };

    struct ClickRecord
    {
        int blockLength = 0, index = 0;
        std::array<float, 8> around{};
        int messageCount = 0;
        std::array<LoggedMessage, 12> messages{};
        bool ownPlaying = false, hostPlaying = false;
    };

    std::atomic<bool> enabled{false};
    std::array<float, 2> tail{};
    std::atomic<juce::int64> clicks{0}, blocks{0}, overruns{0};
    std::array<ClickRecord, 6> records{};
    std::atomic<int> recordCount{0};
    std::atomic<int> minBlockLength{0};
    /** Samples of the last block that was timed (0 before the first); never reset. */
    std::atomic<int> perfLastBlockSamples{0};
    std::atomic<float> peakMs{0.0f}, load{0.0f}, outputPeak{0.0f};
    /** The longest block and the largest sample of channel 0 since the trace last took them
        (the message thread exchanges them for 0 each second; audio thread raises them). */
    std::atomic<float> secondWorstMs{0.0f}, secondPeak{0.0f};

    // this block's interface messages (audio thread)
    std::array<LoggedMessage, 12> blockMessages{};
    int blockMessageCount = 0;

    void logMessage (const juce::MidiMessage& m) noexcept; // audio thread, while enabled
};

/** Wraps one block: on the way out it looks for clicks in channel 0 and times the block. */
class BlockLoadProbe
{
public:
    BlockLoadProbe (BlockProbeState& state, const juce::AudioBuffer<float>& audio, double sampleRate,
                    const std::atomic<bool>& ownPlaying, const std::atomic<bool>& hostPlaying) noexcept;
    ~BlockLoadProbe ();

private:
    BlockProbeState& state;
    const juce::AudioBuffer<float>& audio;
    const double sampleRate;
    const std::atomic<bool>& ownPlaying;
    const std::atomic<bool>& hostPlaying;
    const bool enabled;
    const double startMs;
};

} // namespace quirkstave
