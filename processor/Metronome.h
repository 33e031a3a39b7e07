#pragma once

#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** One counted beat, for the editor's metronome display. Plain value. */
struct MetronomeTick
{
    double timeMs = 0.0; // when it sounds, on the high-resolution millisecond counter
    int beatInBar = 0, beatsPerBar = 4;
};

/** The last eight beats the audio thread counted, for the editor's beat display. The audio thread
    never waits for the editor: a new beat overwrites the oldest, and an editor that fell more than
    eight beats behind goes on from the eighth newest. Threads: push on the audio thread; the rest
    on the message thread, which keeps its own read position (a beat overwritten while it is read
    comes out torn, and the editor shows it anyway). */
class BeatRing
{
public:
    static constexpr juce::uint32 numSlots = 8;

    /** Fills the slot of the write count, then publishes count + 1 (release). Audio thread. */
    void push (const MetronomeTick& tick) noexcept
    {
        const auto c = written.load (std::memory_order_relaxed);
        auto& slot = slots[c % numSlots];
        slot.timeMs.store (tick.timeMs, std::memory_order_relaxed);
        slot.beatInBar.store (tick.beatInBar, std::memory_order_relaxed);
        slot.beatsPerBar.store (tick.beatsPerBar, std::memory_order_relaxed);
        written.store (c + 1, std::memory_order_release);
    }

    /** The oldest beat not yet taken, left in place; false when none waits. Message thread. */
    bool peek (MetronomeTick& out) noexcept
    {
        const auto c = skipOverwritten ();
        if (readIndex == c)
            return false;
        out = read (readIndex);
        return true;
    }
    /** Takes the oldest beat not yet taken; false when none waits. Message thread. */
    bool pop (MetronomeTick& out) noexcept
    {
        if (! peek (out))
            return false;
        ++readIndex;
        return true;
    }
    /** Calls visit (const MetronomeTick&) for every waiting beat, oldest first, and takes them all;
        returns how many. Message thread. */
    template <typename Visit>
    int drain (Visit&& visit)
    {
        int n = 0;
        for (MetronomeTick t; pop (t); ++n)
            visit (static_cast<const MetronomeTick&> (t));
        return n;
    }
    /** Looks at every waiting beat, oldest first, without taking any. Message thread. */
    template <typename Visit>
    void forEachWaiting (Visit&& visit)
    {
        const auto c = skipOverwritten ();
        for (auto i = readIndex; i != c; ++i)
            visit (static_cast<const MetronomeTick&> (read (i)));
    }
    /** Drops every waiting beat. Message thread. */
    void discardAll () noexcept { readIndex = written.load (std::memory_order_acquire); }

private:
    struct Slot
    {
        std::atomic<double> timeMs{0.0};
        std::atomic<int> beatInBar{0}, beatsPerBar{4};
    };
    std::array<Slot, numSlots> slots;
    std::atomic<juce::uint32> written{0};
    juce::uint32 readIndex = 0; // message thread

    juce::uint32 skipOverwritten () noexcept
    {
        const auto c = written.load (std::memory_order_acquire);
        if (c - readIndex > numSlots)
            readIndex = c - numSlots;
        return c;
    }
    MetronomeTick read (juce::uint32 index) const noexcept
    {
        const auto& slot = slots[index % numSlots];
        return {slot.timeMs.load (std::memory_order_relaxed), slot.beatInBar.load (std::memory_order_relaxed),
                slot.beatsPerBar.load (std::memory_order_relaxed)};
    }
};

/** The count-in click: its sounds (a decoded click sample or a sine tone, each accented and
    normal), the MIDI click's pending note-off, and the ticks the editor shows.

    Threads: the sounds are made on the message thread while no block runs (construction and
    prepareToPlay). Everything else is the audio thread's; the message thread may flush the note-off
    only under the processor's processing lock. The ticks go to the message thread through a
    lock-free ring of the last beats. */
class Metronome
{
public:
    /** Decodes the two click samples (WAV) and makes the tones at 44.1 kHz. Message thread. */
    void buildClickSounds (const juce::MemoryBlock& accentWav, const juce::MemoryBlock& normalWav);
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
    /** Adds the sounding sample clicks to the block. Audio thread. */
    void mix (juce::AudioBuffer<float>& audio, int numSamples, const SketchSettings& sketch) noexcept;
    /** Plays the normal click from its start at the next block, transport running or not (the
        count-in before playback). Any thread. */
    void playClickNow () noexcept { clickRequested.store (true, std::memory_order_release); }
    /** Ends a sounding MIDI click at the sample; false when none sounds. Audio thread, or under
        the processing lock. */
    bool flushNoteOff (juce::MidiBuffer& target, int sample) noexcept;

    /** Pushed by the audio thread, read by the message thread (the editor). */
    BeatRing& getTicks () noexcept { return ticks; }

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
    BeatRing ticks;
};

} // namespace quirkstave
