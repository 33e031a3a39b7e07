#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** Placeholder instruments: silent, but they keep the MIDI they were given (the last block's
    events) and every setter value, so that the block's wiring can be checked. */
class SilentInstrument
{
public:
    SilentInstrument ();
    virtual ~SilentInstrument () = default;

    void prepareToPlay (double newRate, int newBlockSize = 0);                  // under the processing lock
    void renderBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi); // audio thread

    double getSampleRate () const noexcept { return sampleRate; }
    int getRenderCount () const noexcept { return renderCount.load (); }
    /** The events of the last rendered block. Read it only while no block runs. */
    const juce::MidiBuffer& getLastMidi () const noexcept { return lastMidi; }

protected:
    static int clampBend (int semitones) noexcept { return juce::jlimit (1, 96, semitones); }

private:
    double sampleRate = 44100.0;
    juce::MidiBuffer lastMidi;
    std::atomic<int> renderCount{0};
};

/** The two bend setters that the SoundFont player and the kit share. */
class TwoRangeInstrument : public SilentInstrument
{
public:
    void setPitchBendRange (int semitones) noexcept { bendRange = clampBend (semitones); }
    void setMpeBendRange (int semitones, bool monoBend) noexcept
    {
        mpeRange = clampBend (semitones);
        isMonoBend = monoBend;
    }

    std::atomic<int> bendRange{48}, mpeRange{12};
    std::atomic<bool> isMonoBend{false};
};

} // namespace quirkstave
