#pragma once

#include "model/NoteData.h"
#include "processor/SpscRing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <bitset>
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

/** A message-thread-to-audio MIDI ring that never loses a release. Ordinary messages may fill it
    only up to the last `Reserve` slots, which are kept for releases (note-offs and the sound-off
    controllers 120 and 123); a release that still finds the ring full is owed and sent by the
    next push or flush, so no note is ever left hanging. Dropped ordinary messages are counted.
    The message thread pushes, the audio thread drains. */
template <int Slots, int Reserve>
class ReleaseKeepingMidiRing
{
public:
    static constexpr int numSlots = Slots;
    static constexpr int releaseReserve = Reserve;
    static_assert (Reserve > 0 && Reserve < Slots - 1);

    // message thread: false when the message was dropped (or, for a release, owed)
    bool push (const juce::MidiMessage& message)
    {
        flushOwed ();
        if (isRelease (message))
            return pushRelease (message);
        if (owedCount > 0 || ring.size () >= capacity () - releaseReserve)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        return ring.push (message);
    }

    /** Message thread: sends the releases owed since the ring was last full, as far as they fit. */
    void flushOwed ()
    {
        if (owedCount == 0)
            return;
        for (int ch = 0; ch < 16 && owedCount > 0; ++ch)
        {
            if ((owedSoundOff >> ch) & 1u)
            {
                if (! ring.push (juce::MidiMessage::controllerEvent (ch + 1, 123, 0)))
                    return;
                owedSoundOff &= ~(1u << ch);
                --owedCount;
            }
            for (int note = 0; note < 128 && owedCount > 0; ++note)
                if (owedNoteOffs[(size_t) (ch * 128 + note)])
                {
                    if (! ring.push (juce::MidiMessage::noteOff (ch + 1, note, (juce::uint8) 0)))
                        return;
                    owedNoteOffs[(size_t) (ch * 128 + note)] = false;
                    --owedCount;
                }
        }
    }

    /** Message thread: releases waiting for room in the ring. */
    int getOwedCount () const noexcept { return owedCount; }
    /** Any thread: ordinary messages dropped because the ring was full. */
    int getDroppedCount () const noexcept { return dropped.load (std::memory_order_relaxed); }

    // audio thread
    template <typename Visit>
    int drain (Visit&& visit)
    {
        return ring.drain (std::forward<Visit> (visit));
    }
    template <typename Visit>
    void forEachWaiting (Visit&& visit) const
    {
        ring.forEachWaiting (std::forward<Visit> (visit));
    }
    void discardAll () noexcept { ring.discardAll (); }

    // any thread; exact only on the producer or consumer thread
    int size () const noexcept { return ring.size (); }
    bool isEmpty () const noexcept { return ring.isEmpty (); }
    static constexpr int capacity () noexcept { return numSlots - 1; }

    static bool isRelease (const juce::MidiMessage& m) noexcept
    {
        return m.isNoteOff ()
               || (m.isController () && (m.getControllerNumber () == 120 || m.getControllerNumber () == 123));
    }

private:
    bool pushRelease (const juce::MidiMessage& m)
    {
        if (owedCount == 0 && ring.push (m))
            return true;
        // Owed: one bit per channel and note (or channel for sound-off), so a flood of releases
        // while the audio thread is away costs no memory.
        const int ch = juce::jlimit (1, 16, m.getChannel ()) - 1;
        if (m.isNoteOff ())
        {
            auto bit = owedNoteOffs[(size_t) (ch * 128 + (m.getNoteNumber () & 127))];
            if (! bit)
                ++owedCount;
            bit = true;
        }
        else if (((owedSoundOff >> ch) & 1u) == 0)
        {
            owedSoundOff |= 1u << ch;
            ++owedCount;
        }
        flushOwed ();
        return false;
    }

    SpscRing<juce::MidiMessage, numSlots> ring;
    std::bitset<16 * 128> owedNoteOffs; // message thread
    juce::uint32 owedSoundOff = 0;      // message thread, bit per channel
    int owedCount = 0;                  // message thread
    std::atomic<int> dropped{0};
};

/** Interface to audio: note auditions, key clicks and panel MIDI, played as previews. Sized for the
    largest burst the interface sends at once (a full MPE chord audition: 15 voices of five
    messages each, then their note-offs) many times over. */
using GuiMidiRing = ReleaseKeepingMidiRing<512, 128>;

/** Interface to audio: computer-keyboard notes that go in as incoming MIDI (trigger playback),
    merged into the next block's input at sample 0. 31 messages fit; the last 8 slots are kept for
    note-offs. */
using InjectedMidiRing = ReleaseKeepingMidiRing<32, 8>;

/** Interface or voice path to audio: live notes stamped with the high-resolution counter.

    As in GuiMidiRing, ordinary messages may fill it only up to the last `releaseReserve` slots,
    which are kept for releases (note-offs, the sound-off controllers and a centred pitch bend); a
    release that still finds the ring full is owed and sent by the next push, so a burst of voice
    controllers never leaves a note hanging. Dropped ordinary messages are counted. */
class TimedMidiRing
{
public:
    static constexpr int releaseReserve = 64;

    // producer thread: stamps the message with the current counter
    bool push (const juce::MidiMessage& message) { return push (message, juce::Time::getHighResolutionTicks ()); }

    // producer thread: false when the message was dropped (or, for a release, owed)
    bool push (const juce::MidiMessage& message, int64_t counter)
    {
        flushOwed (counter);
        if (isRelease (message))
        {
            if (owedCount == 0 && emplace (message, counter))
                return true;
            owe (message);
            flushOwed (counter);
            return false;
        }
        if (owedCount > 0 || ring.size () >= capacity () - releaseReserve)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        return emplace (message, counter);
    }

    /** Producer thread: releases waiting for room. Any thread: ordinary messages dropped. */
    int getOwedCount () const noexcept { return owedCount; }
    int getDroppedCount () const noexcept { return dropped.load (std::memory_order_relaxed); }

    static bool isRelease (const juce::MidiMessage& m) noexcept
    {
        return m.isNoteOff ()
               || (m.isController () && (m.getControllerNumber () == 120 || m.getControllerNumber () == 123))
               || (m.isPitchWheel () && m.getPitchWheelValue () == 8192);
    }

    // audio thread
    template <typename Visit>
    int drain (Visit&& visit)
    {
        return ring.drain (std::forward<Visit> (visit));
    }

    // audio thread: the oldest waiting item, for the latency estimate
    bool peekOldest (int64_t& counter) const
    {
        bool found = false;
        ring.forEachWaiting (
            [&] (const TimedMidiMessage& m)
            {
                if (! found)
                    counter = m.counter;
                found = true;
            });
        return found;
    }

    int size () const noexcept { return ring.size (); }
    static constexpr int capacity () noexcept { return SpscRing<TimedMidiMessage, 256>::capacity (); }

private:
    bool emplace (const juce::MidiMessage& message, int64_t counter)
    {
        return ring.emplaceWith (
            [&] (TimedMidiMessage& slot)
            {
                slot.message = message;
                slot.counter = counter;
            });
    }

    // One bit per channel and note (or channel), so a flood of releases costs no memory.
    void owe (const juce::MidiMessage& m) noexcept
    {
        const int ch = juce::jlimit (1, 16, m.getChannel ()) - 1;
        auto mark = [this] (bool already) { owedCount += already ? 0 : 1; };
        if (m.isNoteOff ())
        {
            const auto bit = (size_t) (ch * 128 + (m.getNoteNumber () & 127));
            mark (owedNoteOffs[bit]);
            owedNoteOffs[bit] = true;
        }
        else if (m.isPitchWheel ())
        {
            mark (((owedCentre >> ch) & 1u) != 0);
            owedCentre |= 1u << ch;
        }
        else
        {
            mark (((owedSoundOff >> ch) & 1u) != 0);
            owedSoundOff |= 1u << ch;
        }
    }

    void flushOwed (int64_t counter)
    {
        for (int ch = 0; ch < 16 && owedCount > 0; ++ch)
        {
            if ((owedSoundOff >> ch) & 1u)
            {
                if (! emplace (juce::MidiMessage::controllerEvent (ch + 1, 123, 0), counter))
                    return;
                owedSoundOff &= ~(1u << ch);
                --owedCount;
            }
            for (int note = 0; note < 128 && owedCount > 0; ++note)
                if (owedNoteOffs[(size_t) (ch * 128 + note)])
                {
                    if (! emplace (juce::MidiMessage::noteOff (ch + 1, note, (juce::uint8) 0), counter))
                        return;
                    owedNoteOffs[(size_t) (ch * 128 + note)] = false;
                    --owedCount;
                }
            if ((owedCentre >> ch) & 1u)
            {
                if (! emplace (juce::MidiMessage::pitchWheel (ch + 1, 8192), counter))
                    return;
                owedCentre &= ~(1u << ch);
                --owedCount;
            }
        }
    }

    SpscRing<TimedMidiMessage, 256> ring;
    std::bitset<16 * 128> owedNoteOffs; // producer thread
    juce::uint32 owedSoundOff = 0, owedCentre = 0;
    int owedCount = 0;
    std::atomic<int> dropped{0};
};

/** Audio to interface: notes that live recording finished. Active only while note capture is on;
    every push while active is counted, also one that a full ring drops. */
class RecordedNoteRing
{
public:
    // message thread
    void setCaptureEnabled (bool on) noexcept { captureEnabled.store (on, std::memory_order_release); }
    bool isCaptureEnabled () const noexcept { return captureEnabled.load (std::memory_order_acquire); }

    // audio thread: the note is moved into a slot, so nothing is allocated
    bool push (quirkstave::NoteData&& note)
    {
        if (! isCaptureEnabled ())
            return false;

        pushedNotes.fetch_add (1, std::memory_order_relaxed);
        return ring.push (std::move (note));
    }

    // message thread
    bool pop (quirkstave::NoteData& out) { return ring.pop (out); }

    int getPushedCount () const noexcept { return pushedNotes.load (std::memory_order_relaxed); }
    int size () const noexcept { return ring.size (); }
    static constexpr int capacity () noexcept { return SpscRing<quirkstave::NoteData, 256>::capacity (); }

private:
    SpscRing<quirkstave::NoteData, 256> ring;
    std::atomic<bool> captureEnabled{false};
    std::atomic<int> pushedNotes{0};
};

/** Audio to interface: captured controller events for CC lanes. */
using CCEventRing = SpscRing<CCEventRecord, 4096>;

} // namespace quirkstave
