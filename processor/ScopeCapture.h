#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace quirkstave
{

/** The visualiser's feed: the last 16384 samples of each side, beat marks, and the pitch of the
    notes that the block's MIDI holds. The audio thread writes; the interface reads behind the
    released indices. */
class ScopeCapture
{
public:
    static constexpr int ringSize = 16384;

    ScopeCapture ();

    // audio thread
    void capture (const juce::AudioBuffer<float>& audio, double blockStart, bool playing, double tempo,
                  double sampleRate);
    void followMidi (const juce::MidiBuffer& midi, int mpeRange, int monoRange, bool monoBend,
                     double transposition) noexcept;
    void clearHeldNotes () noexcept;

    std::atomic<bool> active{false}; // the visualiser asks for it
    std::atomic<juce::uint32> writeIndex{0};
    std::atomic<double> blockStartBeat{0.0};
    std::atomic<bool> playing{false};
    std::atomic<juce::uint32> ringIndexBeforeBlock{0};
    std::atomic<juce::uint32> beatCounter{0};
    std::atomic<int> lastBeat{-1};
    std::atomic<juce::uint32> lastBeatRingIndex{0};
    std::atomic<double> currentFrequency{0.0}, lowestFrequency{0.0}, highestFrequency{0.0};

    const float* left () const noexcept { return leftRing->data (); }
    const float* right () const noexcept { return rightRing->data (); }

private:
    std::unique_ptr<std::array<float, ringSize>> leftRing, rightRing;
    std::array<int, 16> heldNote{};
    std::array<double, 16> bendSemitones{};
    int lastChannel = -1;
    double transpose = 0.0;
    void updateFrequencies () noexcept;
};

} // namespace quirkstave
