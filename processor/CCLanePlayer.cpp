#include "processor/CCLanePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quirkstave
{

namespace
{
// Room for a busy block's notes besides every lane message of one call.
constexpr int mergeReserve = (int) (CCLanePlayer::maxEvents * 16 * 9) + 65536;

juce::uint8* writeRecord (juce::uint8* d, std::int32_t sample, const juce::uint8* bytes, juce::uint16 size) noexcept
{
    std::memcpy (d, &sample, sizeof (sample));
    std::memcpy (d + sizeof (sample), &size, sizeof (size));
    std::memcpy (d + sizeof (sample) + sizeof (size), bytes, size);
    return d + sizeof (sample) + sizeof (size) + size;
}
} // namespace

CCLanePlayer::CCLanePlayer ()
{
    merged.ensureSize (mergeReserve);
}

CCLanePlayer::Target CCLanePlayer::targetOf (int controller) noexcept
{
    if (controller >= 0 && controller <= 127)
        return Target::controller;
    if (controller == CCAutomationLane::pitchBend)
        return Target::pitchBend;
    if (controller == CCAutomationLane::channelPressure)
        return Target::channelPressure;
    if (controller <= CCAutomationLane::firstParameter
        && controller > CCAutomationLane::firstParameter - parameterCount)
        return Target::parameter;
    return Target::none;
}

std::int32_t CCLanePlayer::convert (int controller, double value) noexcept
{
    if (! std::isfinite (value))
        return -1;

    // An LFO can overshoot the unit range; the clamp keeps the conversion defined.
    const double v = std::clamp (value, 0.0, 1.0);
    const auto scaled = [v] (double range)
    { return (std::int32_t) std::clamp (std::trunc (range * v + 0.5), 0.0, range); };

    switch (targetOf (controller))
    {
        case Target::controller:
        case Target::channelPressure:
            return scaled (127.0);
        case Target::pitchBend:
            return scaled (16383.0);
        case Target::parameter:
            return scaled (1000.0);
        case Target::none:
            break;
    }
    return -1;
}

int CCLanePlayer::render (NoteSequence& sequence, double startBeat, double lengthBeats, int numSamples,
                          juce::MidiBuffer& out, ParameterTarget& parameters, int firstSample) noexcept
{
    const int points = numSamples < 1 ? 1 : std::min (maxPoints, (numSamples + samplesPerPoint - 1) / samplesPerPoint);
    const int step = std::max (0, numSamples) / points;

    auto guard = sequence.acquirePublishedCCLanes ();
    if (! guard || guard.lanes ().empty ())
        return 0;

    sequence.syncPlaybackSlots (*guard.get ());
    const auto& lanes = guard.lanes ();
    auto* slots = sequence.getPlaybackSlots ();
    const auto laneCount = (std::size_t) std::min<std::uint64_t> (sequence.getPlaybackSlotCount (), lanes.size ());

    // A call that ran into the cap is continued from the lane it stopped at, so lanes late in the
    // list are not starved while the first ones keep changing.
    if (&sequence != resumeSequence || guard.version () != resumeVersion || resumeLane >= laneCount)
        resumeLane = 0;
    resumeSequence = &sequence;
    resumeVersion = guard.version ();
    const auto first = resumeLane;
    resumeLane = 0;

    int collected = 0;
    for (int j = 0; j < points && collected < maxEvents; ++j)
    {
        const double beat = startBeat + (double) j / (double) points * lengthBeats;
        for (std::size_t n = 0; n < laneCount; ++n)
        {
            const auto k = (first + n) % laneCount;
            const auto& lane = lanes[k];
            if (targetOf (lane.cc) == Target::none)
                continue;

            const auto value = convert (lane.cc, lane.valueAt (beat));
            if (value < 0 || value == slots[k].lastValue)
                continue;

            slots[k].lastValue = value;
            events[(std::size_t) collected++] = Event{lane.cc, lane.ch, value, firstSample + j * step};
            if (collected == maxEvents)
            {
                resumeLane = (k + 1) % laneCount; // the rest goes out at a later point or block
                break;
            }
        }
    }
    guard.release ();

    laneByteCount = 0;
    for (int i = 0; i < collected; ++i)
        send (events[(std::size_t) i], parameters);
    if (laneByteCount > 0)
        mergeInto (out);
    return collected;
}

void CCLanePlayer::mergeInto (juce::MidiBuffer& out) noexcept
{
    // One pass instead of addEvent per message, which searches from the start of the buffer each
    // time: thousands of lane messages at one sample would cost quadratic time. At equal positions
    // the buffer's own messages come first, as addEvent would place them.
    // Shrinking an array by resize would give its storage back; clearQuick keeps it.
    merged.data.clearQuick ();
    merged.data.resize (out.data.size () + (int) laneByteCount);
    auto* d = merged.data.begin ();
    const auto* lane = laneBytes.data ();
    const auto* laneEnd = lane + laneByteCount;
    const auto laneSample = [] (const juce::uint8* r)
    {
        std::int32_t v;
        std::memcpy (&v, r, sizeof (v));
        return v;
    };
    const auto takeLane = [&]
    {
        juce::uint16 size;
        std::memcpy (&size, lane + sizeof (std::int32_t), sizeof (size));
        const auto recordBytes = headerBytes + size;
        std::memcpy (d, lane, recordBytes);
        d += recordBytes;
        lane += recordBytes;
    };

    for (const auto e : out)
    {
        while (lane < laneEnd && laneSample (lane) < e.samplePosition)
            takeLane ();
        d = writeRecord (d, e.samplePosition, e.data, (juce::uint16) e.numBytes);
    }
    while (lane < laneEnd)
        takeLane ();

    // Copied back rather than swapped, so that the reserved storage stays with this player.
    out.data.clearQuick ();
    out.data.addArray (merged.data.begin (), merged.data.size ());
}

void CCLanePlayer::send (const Event& e, ParameterTarget& parameters) noexcept
{
    const auto target = targetOf (e.controller);
    if (target == Target::parameter)
    {
        parameters.applyMappedParameter (CCAutomationLane::firstParameter - e.controller, (float) e.value / 1000.0f);
        return;
    }

    juce::uint8 bytes[3]{};
    int size = 3;
    switch (target)
    {
        case Target::pitchBend:
            bytes[0] = 0xe0;
            bytes[1] = (juce::uint8) (e.value & 0x7f);
            bytes[2] = (juce::uint8) ((e.value >> 7) & 0x7f);
            break;
        case Target::channelPressure:
            bytes[0] = 0xd0;
            bytes[1] = (juce::uint8) (e.value & 0x7f);
            size = 2;
            break;
        case Target::controller:
            bytes[0] = 0xb0;
            bytes[1] = (juce::uint8) e.controller;
            bytes[2] = (juce::uint8) (e.value & 0x7f);
            break;
        case Target::parameter:
        case Target::none:
            return;
    }

    // Channel 0 or below means every channel; anything above 16 is clamped to 16.
    const int first = e.channel >= 1 ? std::min (e.channel, 16) : 1;
    const int last = e.channel >= 1 ? first : 16;
    const auto status = bytes[0];
    for (int ch = first; ch <= last; ++ch)
    {
        bytes[0] = (juce::uint8) (status | (ch - 1));
        if (laneByteCount + headerBytes + (std::size_t) size > laneBytes.size ())
            return;
        laneByteCount = (std::size_t) (
            writeRecord (laneBytes.data () + laneByteCount, e.sample, bytes, (juce::uint16) size) - laneBytes.data ());
    }
}

} // namespace quirkstave
