#pragma once

#include <array>
#include <atomic>

namespace quirkstave
{

/** Whether what reaches the voice input is the program's own output: the audio thread keeps two
    rings of 16-sample means, one of the output's first channel and one of the voice input heard
    in the same samples; the interface correlates them once a second. */
class FeedbackWatch
{
public:
    static constexpr int ringSize = 4096, samplesPerEntry = 16;
    /** Entries the check needs: its 1024-entry window plus the 900-entry lag range. */
    static constexpr int entriesNeeded = 1933;

    /** Audio thread: the voice input this block heard (first channel), before the block's
        output is made. Without a call the block's input counts as silence. */
    void noteInput (const float* samples, int count) noexcept;
    /** Audio thread: the block's output (first channel); pairs it with the input noted for it. */
    void endBlock (const float* output, int count) noexcept;

    /** Any thread: the largest correlation of the recent input with the output at a delay of 0 to
        14,400 samples; 0 without enough history or signal. */
    float bestCorrelation () const noexcept;
    /** Any thread: how many block entries the audio thread has written. */
    int entriesWritten () const noexcept { return written.load (std::memory_order_acquire); }

    /** Any thread: the check on two rings of ringSize entries, the newest at (count - 1) % ringSize. */
    static float bestCorrelation (const float* inputRing, const float* outputRing, int count) noexcept;

private:
    std::array<std::atomic<float>, ringSize> input{}, output{};
    std::atomic<int> written{0};
    // Audio thread only.
    std::array<float, 16384> blockInput{};
    int blockInputCount = 0;
    float sumIn = 0.0f, sumOut = 0.0f;
    int inEntry = 0;
};

} // namespace quirkstave
