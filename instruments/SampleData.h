#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace quirkstave
{

/** One decoded sound with the settings that say how it is played: root, loop, played region and
    the crossfade table that makes a forward loop seamless.

    Published records are immutable: owners replace one by a changed copy (the decoded audio is
    shared between copies, the table is copied) and never change a record the audio thread may be
    reading. Built and changed on the message thread; read by the audio thread. */
struct SampleData
{
    enum LoopMode
    {
        noLoop = 0,
        forwardLoop = 1,
        pingPongLoop = 2
    };

    std::shared_ptr<juce::AudioBuffer<float>> audio;
    const float* left = nullptr;
    const float* right = nullptr; // channel 1, or the left channel of a mono sound
    double sourceSampleRate = 44100.0;
    int rootNote = 60;
    int rootCents = 0; // the recording sounds this many cents above rootNote
    int numSamples = 0;
    int numChannels = 1;
    juce::String name;
    int loopMode = noLoop;
    int loopStart = 0, loopEnd = 0; // end exclusive; a loop needs a mode and start < end
    int crossfadeLength = 512;
    int playStart = 0, playEnd = 0; // an end of 0 plays to the end of the sound
    juce::AudioBuffer<float> crossfadeAudio;

    /** Takes over the buffer and points the channels into it. Message thread. */
    void setAudio (std::shared_ptr<juce::AudioBuffer<float>> buffer);

    /** Recomputes the loop's crossfade table; follow every loop change with it. Message thread. */
    void rebuildCrossfade ();

    /** The zero crossing of the left channel within 256 frames of `frame`, or `frame`. Any thread. */
    int nearestZeroCrossing (int frame) const noexcept;

    bool hasLoop () const noexcept { return loopMode != noLoop && loopStart < loopEnd; }
    bool hasSound () const noexcept { return numSamples > 0 && left != nullptr; }
    int effectivePlayEnd () const noexcept { return playEnd > 0 ? playEnd : numSamples; }
};

/** The file name without folder and extension, for paths written on either platform. */
juce::String sampleNameFromPath (const juce::String& path);

} // namespace quirkstave
