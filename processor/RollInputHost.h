#pragma once

#include "model/LiveTake.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace quirkstave
{

/** The MIDI input and the takes recorded from it, as the roll reads them: the held keys and their
    bends, the last controller for learning, and the record switch. The audio thread writes what
    these read; each function says the thread that may call it. */
class RollInputHost
{
public:
    virtual ~RollInputHost () = default;

    /** The 128 keys held on the MIDI input, bit n of the first word for note n < 64, bit n - 64 of
        the second for the rest. Any thread. */
    virtual std::array<juce::uint64, 2> heldInputNotes () const noexcept = 0;
    /** The channels that hold a key on the MIDI input (bit n for channel n + 1), each with its
        first held key moved by the channel's bend, in semitones. Any thread. */
    struct HeldInputChannels
    {
        std::uint16_t mask = 0;
        std::array<float, 16> pitches{};
        std::array<int, 16> firstNotes{}; // the held key each pitch is bent from
    };
    virtual HeldInputChannels heldInputPitches () const noexcept { return {}; }
    /** Whether MIDI input is coming in: a key is held on it, or a note came in lately. Any thread. */
    virtual bool hasMidiInput () const noexcept { return false; }
    /** The bend range (semitones) that recorded input bends are read with. Any thread. */
    virtual int inputBendRange () const noexcept = 0;
    /** The last controller, pitch-wheel or channel-pressure message on the input: its encoded
        number (-1 bend, -2 pressure), its channel 1..16, and a counter raised after each. Any
        thread. */
    virtual int ccLearnCounter () const noexcept { return 0; }
    virtual int ccLearnNumber () const noexcept { return 0; }
    virtual int ccLearnChannel () const noexcept { return 1; }

    virtual bool isRecordArmed () const noexcept = 0; // any thread
    /** Armed, with the own transport or the host's playing. Any thread. */
    virtual bool isRecordingTake () const noexcept = 0;
    /** A copy of the takes being recorded; false when none could be read. Message thread. */
    virtual bool readLiveTakes (LiveTakes& out) const noexcept = 0;
    /** Hands a note played on the computer keyboard during a take to the recorded notes, which the
        window drains with the audio thread's; false when no take records or nobody drains.
        Message thread. */
    virtual bool pushKeyboardRecordedNote (NoteData&&) { return false; }
};

} // namespace quirkstave
