#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** What the MIDI input last said, for the interface: the live values the trigger modulation routes
    take as their sources, the source a route learns from the next control the player moves, and
    when a note last came in. The audio thread writes it from each block's incoming MIDI (the learn
    only from the trigger key pass's controls); the interface reads and resets it lock-free. Nothing allocates and
   nothing waits. */
class MidiInputRecord
{
public:
    /** Route sources as the routes number them. */
    enum Source
    {
        none = 0,
        noteBend = 1,   // the pitch wheel on the channel of the last trigger note, 14 bits
        pressure = 2,   // channel pressure, 7 bits
        slide = 3,      // controller 74
        pitchWheel = 4, // the pitch wheel on channel 1, 14 bits
        controller = 5, // any controller's last value
        velocity = 6    // the velocity of the last trigger note
    };

    /** The atomic integers the audio thread keeps, one per source (a controller each). */
    struct LiveModInputs
    {
        std::atomic<int> noteBend{8192}, pressure{0}, slide{0}, pitchWheel{8192}, velocity{0};
        std::array<std::atomic<int>, 128> controllers{};
        /** The channel (1..16) of the last note-on, 0 before any. */
        std::atomic<int> triggerChannel{0};
    };

    /** Audio thread: one incoming message (at most 3 bytes count); nowMs stamps a note message. */
    void take (const juce::uint8* data, int size, juce::uint32 nowMs) noexcept;
    /** Audio thread: every message of a block. */
    void takeBlock (const juce::MidiBuffer& midi, juce::uint32 nowMs) noexcept;
    /** Audio thread, with no block running (prepare): the values at rest, no learn pending. */
    void reset () noexcept;

    /** Any thread: a source's live value, raw (14-bit bends, 7-bit for the rest); a controller
        source reads controller cc (above 127 reads 127, negative reads 0). -1 for no source. */
    int value (int source, int cc) const noexcept;

    /** Message thread: arms learning (forgetting a source learned before) or cancels it. */
    void setLearnArmed (bool armed) noexcept;
    bool isLearnArmed () const noexcept { return modSourceLearnArmed.load (std::memory_order_acquire); } // any
    /** Message thread: the source learned since arming, once (cc is its controller for a
        controller source, else 1); false while none. */
    bool takeLearned (int& source, int& cc) noexcept;

    /** Any thread: the millisecond counter when a note message last came in, 0 before any. */
    juce::uint32 lastNoteMs () const noexcept { return noteMs.load (std::memory_order_relaxed); }

    LiveModInputs liveModInputs;
    /** The learn hand-shake: the window arms and resets, the audio thread stores the first
        qualifying source (its controller first) and disarms. */
    std::atomic<bool> modSourceLearnArmed{false};
    std::atomic<int> learnedModSource{-1}, learnedModSourceCC{1};

    /** Audio thread (the trigger key pass): a control that may be learned; while armed, the first
        one is stored and disarms. */
    void offerLearnedSource (int source, int cc) noexcept;

private:
    std::atomic<juce::uint32> noteMs{0};
};

} // namespace quirkstave
