#pragma once

#include "processor/SketchRecords.h"
#include "processor/SpscRing.h"
#include "processor/TransportAndPreview.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace quirkstave
{

/** One counted beat, for the editor's metronome display. Plain value. */
struct MetronomeTick
{
    double timeMs = 0.0; // when it sounds, on the high-resolution millisecond counter
    int beatInBar = 0, beatsPerBar = 4;
};

/** The count-in click: its sounds (a decoded click sample or a sine tone, each accented and
    normal), the MIDI click's pending note-off, and the ticks the editor shows.

    Threads: the sounds are made on the message thread while no block runs (construction and
    prepareToPlay). Everything else is the audio thread's; the message thread may flush the note-off
    only under the processor's processing lock. The ticks go to the message thread through a
    lock-free ring. */
class Metronome
{
public:
    /** Decodes the two click samples (WAV) and makes the tones at 44.1 kHz. Message thread. */
    void buildSounds (const juce::MemoryBlock& accentWav, const juce::MemoryBlock& normalWav);
    /** Makes the tones anew at the rate. Message thread, while no block runs. */
    void renderSineClicks (double sampleRate);
    /** Frees the sounds (the clicks stay silent after). Message thread, while no block runs. */
    void releaseSounds ();

    const juce::AudioBuffer<float>& getToneAccent () const noexcept { return toneAccent; }   // message thread
    const juce::AudioBuffer<float>& getToneNormal () const noexcept { return toneNormal; }   // message thread
    const juce::AudioBuffer<float>& getClickAccent () const noexcept { return clickAccent; } // message thread
    const juce::AudioBuffer<float>& getClickNormal () const noexcept { return clickNormal; } // message thread

    /** The beats this block counts: a MIDI click into out, or a sample click started for mix().
        Audio thread. */
    void run (juce::MidiBuffer& out, const BlockRange& range, int numSamples, const SketchSettings& sketch,
              int beatsPerBar, double tempo, double sampleRate) noexcept;
    /** Adds the sounding sample clicks to the block (only when audible; they advance either way).
        Audio thread. */
    void mix (juce::AudioBuffer<float>& audio, int numSamples, const SketchSettings& sketch, bool audible) noexcept;
    /** Plays the normal click from its start at the next block, transport running or not (the
        count-in before playback). Any thread. */
    void playClickNow () noexcept { clickRequested.store (true, std::memory_order_release); }
    /** Ends a sounding MIDI click at the sample; false when none sounds. Audio thread, or under
        the processing lock. */
    bool flushNoteOff (juce::MidiBuffer& target, int sample) noexcept;

    /** Pushed by the audio thread, drained by the message thread (the editor). */
    SpscRing<MetronomeTick, 8>& getTicks () noexcept { return ticks; }

private:
    juce::AudioBuffer<float> toneAccent, toneNormal, clickAccent, clickNormal;
    double clickFileRate = 44100.0;

    int lastTick = -1;
    int offSamples = -1, offNote = 0, offChannel = 1;
    struct ClickVoice
    {
        int position = -1, startOffset = 0;
    };
    ClickVoice accentClick, normalClick;
    std::atomic<bool> clickRequested{false};
    SpscRing<MetronomeTick, 8> ticks;
};

} // namespace quirkstave
