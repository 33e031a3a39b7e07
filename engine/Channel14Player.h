#pragma once

#include "engine/NoteView.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace quirkstave
{

/** Plays the notes of the song's trigger clips as plain notes on MIDI channel 14: sample-accurate
    note-ons and note-offs, no bend or expression. For a note chased part-way through it records
    in the per-key start-offset table how far it was already under way, so the built-in instrument
    can start it late. Audio thread only, inside the processing lock. */
class Channel14Player
{
public:
    static constexpr int numVoices = 16;
    using StartOffsets = std::array<double, 128>;

    /** Audio thread: one block [blockStart, blockStart + blockLength) of n samples. */
    void process (bool playing, double blockStart, double blockLength, int numSamples, NoteView notes,
                  juce::MidiBuffer& output, StartOffsets& startOffsets);

    // audio thread
    bool anyActive () const noexcept;

    /** The sample of a beat inside the current block. */
    int beatToSample (double beat) const noexcept;

private:
    struct Voice
    {
        bool active = false;
        bool startedThisCall = false;
        int key = 0;
        double startBeat = 0.0, endBeat = 0.0;
    };

    std::array<Voice, numVoices> voices{};
    bool wasPlaying = false;
    double lastBlockEnd = 0.0;

    double b0 = 0.0, length = 0.0;
    int samples = 0;

    void endDueVoices (juce::MidiBuffer& output, double beat, bool inclusive);
    void endVoice (juce::MidiBuffer& output, Voice& voice, int sample);
};

} // namespace quirkstave
