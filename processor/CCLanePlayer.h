#pragma once

#include "model/NoteSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quirkstave
{

/** Plays a sequence's CC automation lanes into a block's MIDI: controllers, pitch bend, channel
    pressure and mappable-parameter lanes. A lane sends only when its value changed since it last
    sent, and at most maxEvents changes go out per call; the rest follow at a later point.

    It works on the lane slots the sequence keeps for it, so the lanes of each pattern remember what
    they sent on their own. Everything here runs on the audio thread, never locks and allocates
    nothing but the space a MIDI buffer may need for its messages. */
class CCLanePlayer
{
public:
    static constexpr int maxEvents = 128;
    static constexpr int maxPoints = 8;
    static constexpr int samplesPerPoint = 64;
    static constexpr int parameterCount = 128;

    /** Where parameter lanes deliver: (parameter index 0..127, value 0..1). Audio thread. */
    struct ParameterTarget
    {
        virtual ~ParameterTarget () = default;
        virtual void applyMappedParameter (int index, float value) noexcept = 0;
    };

    /** What a lane's controller number drives. Anything else plays nothing: a controller number of
        128 or more would otherwise reach the channel-mode messages (251 & 0x7F is All Notes Off). */
    enum class Target
    {
        none,
        controller,
        pitchBend,
        channelPressure,
        parameter
    };

    static Target targetOf (int controller) noexcept;

    /** The lane value 0..1 in the target's own range (0..127, 0..16383 or 0..1000), or -1 when the
        value cannot be sent (a non-finite value or a lane that drives nothing). Any thread. */
    static std::int32_t convert (int controller, double value) noexcept;

    CCLanePlayer ();

    /** Renders [startBeat, startBeat + lengthBeats) of the sequence's lanes into numSamples samples
        of out starting at firstSample, at most maxPoints evaluations, one per started
        samplesPerPoint samples. The messages go after whatever out already holds at the same
        sample. Returns the number of changes collected. Audio thread. */
    int render (NoteSequence& sequence, double startBeat, double lengthBeats, int numSamples, juce::MidiBuffer& out,
                ParameterTarget& parameters, int firstSample = 0) noexcept;

    /** Every lane of the sequence sends its value again at the next point: used when playback
        switches to another pattern whose lanes may hold values the output never saw. Audio thread. */
    static void resend (NoteSequence& sequence) noexcept { sequence.resetPlaybackSlots (); }

private:
    struct Event
    {
        std::int32_t controller;
        std::int32_t channel;
        std::int32_t value;
        std::int32_t sample;
    };

    void send (const Event& e, ParameterTarget& parameters) noexcept;
    void mergeInto (juce::MidiBuffer& out) noexcept;

    // One message record as a MIDI buffer lays it out: position, size, bytes.
    static constexpr std::size_t headerBytes = sizeof (std::int32_t) + sizeof (juce::uint16);
    static constexpr std::size_t laneByteCapacity = (std::size_t) maxEvents * 16 * (headerBytes + 3);

    std::array<Event, maxEvents> events{};
    // The call's lane messages in time order, and the merge of them with what the buffer held,
    // reserved so that the merge does not allocate for a buffer of ordinary size.
    std::array<juce::uint8, laneByteCapacity> laneBytes{};
    std::size_t laneByteCount = 0;
    juce::MidiBuffer merged;
    const NoteSequence* resumeSequence = nullptr;
    std::uint64_t resumeVersion = 0;
    std::size_t resumeLane = 0;
};

} // namespace quirkstave
