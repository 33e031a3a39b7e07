#pragma once

#include "model/NoteData.h"
#include "processor/SpscRing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace quirkstave
{

/** A MIDI message with the high-resolution counter value taken when it was pushed. */
struct TimedMidiMessage
{
    juce::MidiMessage message;
    int64_t counter = 0;
};

/** A controller move captured on the audio thread for a CC lane being recorded. */
struct CCEventRecord
{
    int controller = 0;
    int channel = 0;
    double beat = 0.0;
    double value = 0.0; // data byte / 127
};

/** Interface to audio: note auditions, key clicks and panel MIDI (message thread pushes). */
using GuiMidiRing = SpscRing<juce::MidiMessage, 32>;

/** Interface or voice path to audio: live notes stamped with the high-resolution counter. */
class TimedMidiRing
{
public:
    // producer thread: stamps the message with the current counter
    bool push (const juce::MidiMessage& message) { return push (message, juce::Time::getHighResolutionTicks()); }

    // producer thread
    bool push (const juce::MidiMessage& message, int64_t counter)
    {
        return ring.emplaceWith ([&] (TimedMidiMessage& slot) {
            slot.message = message;
            slot.counter = counter;
        });
    }

    // audio thread
    template <typename Visit>
    int drain (Visit&& visit) { return ring.drain (std::forward<Visit> (visit)); }

    // audio thread: the oldest waiting item, for the latency estimate
    bool peekOldest (int64_t& counter) const
    {
        bool found = false;
        ring.forEachWaiting ([&] (const TimedMidiMessage& m) {
            if (! found)
                counter = m.counter;
            found = true;
        });
        return found;
    }

    int size() const noexcept { return ring.size(); }
    static constexpr int capacity() noexcept { return SpscRing<TimedMidiMessage, 256>::capacity(); }

private:
    SpscRing<TimedMidiMessage, 256> ring;
};

/** Audio to interface: notes that live recording finished. Active only while note capture is on;
    every push while active is counted, also one that a full ring drops. */
class RecordedNoteRing
{
public:
    // message thread
    void setCaptureEnabled (bool on) noexcept { captureEnabled.store (on, std::memory_order_release); }
    bool isCaptureEnabled() const noexcept { return captureEnabled.load (std::memory_order_acquire); }

    // audio thread: the note is moved into a slot, so nothing is allocated
    bool push (quirkstave::NoteData&& note)
    {
        if (! isCaptureEnabled())
            return false;

        pushedNotes.fetch_add (1, std::memory_order_relaxed);
        return ring.push (std::move (note));
    }

    // message thread
    bool pop (quirkstave::NoteData& out) { return ring.pop (out); }

    int getPushedCount() const noexcept { return pushedNotes.load (std::memory_order_relaxed); }
    int size() const noexcept { return ring.size(); }
    static constexpr int capacity() noexcept { return SpscRing<quirkstave::NoteData, 256>::capacity(); }

private:
    SpscRing<quirkstave::NoteData, 256> ring;
    std::atomic<bool> captureEnabled { false };
    std::atomic<int> pushedNotes { 0 };
};

/** Audio to interface: captured controller events for CC lanes. */
using CCEventRing = SpscRing<CCEventRecord, 4096>;

} // namespace quirkstave
