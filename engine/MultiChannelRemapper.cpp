/*
 * Spreads the notes of source channels 2 to 15 over a configured range of output channels and
 * rewrites a whole buffer at once. run first picks an output channel for each source that starts a
 * note, then rewrites the events into scratch, and finally stores the new mapping and swaps the
 * buffers. The mapping, the note counts, the configured flags and the cursor live on between
 * calls, so buffers must come in playing order. channelMap is indexed by channel minus one, busy
 * and configured by the channel number itself.
 */
#include "engine/MultiChannelRemapper.h"
#include "base/BendRange.h"

#include "engine/MidiBytes.h"
#include "engine/MidiEngine.h"
#include "engine/MidiEventSink.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{

namespace
{
// Writes events that arrive in sample order in constant time; an earlier one goes the slow way.
struct OrderedWriter
{
    juce::MidiBuffer& buffer;
    int last = std::numeric_limits<int>::min ();

    void addEvent (const uint8_t* data, int size, int sample)
    {
        // Appending is correct only while last is the highest sample in the buffer, so the writer
        // must start on an empty one. The slow path leaves last alone because an earlier event
        // does not change the end.
        if (sample >= last)
        {
            appendMidiInOrder (buffer, data, size, sample);
            last = sample;
        }
        else
        {
            buffer.addEvent (data, size, sample);
        }
    }
};

struct SourceState
{
    bool hadNoteOn = false;
    // Set by the first note-on in the second pass. Until then, note-offs still belong to notes on
    // the old channel.
    bool switched = false;
    int firstNoteOnSample = 0;
    int newChannel = 0;
};
} // namespace

MultiChannelRemapper::MultiChannelRemapper ()
{
    reserve (65536);
    configure (1, 15);
}

void MultiChannelRemapper::reserve (size_t bytes)
{
    scratch.ensureSize (bytes);
}

void MultiChannelRemapper::configure (int lowChannel, int highChannel)
{
    low = std::clamp (lowChannel, 1, 15);
    // Limited from below by low, so the range holds at least one channel: 3 and 2 give 3 to 3.
    high = std::clamp (highChannel, low, 15);
    cursor = 0;

    const int r = rangeSize ();
    channelMap[0] = 1;
    channelMap[15] = 16;

    // Goes round the range: with low 1 and r 4, sources 1 to 5 map to 1, 2, 3, 4, 1.
    for (int k = 1; k <= 14; ++k)
        channelMap[(size_t) k] = low + (k - 1) % r;

    configured.fill (false);
    busy.fill (0);
}

int MultiChannelRemapper::getOutputChannel (int sourceChannel) const noexcept
{
    return sourceChannel >= 1 && sourceChannel <= 16 ? channelMap[(size_t) (sourceChannel - 1)] : 0;
}

int MultiChannelRemapper::getBusyCount (int outputChannel) const noexcept
{
    return outputChannel >= 1 && outputChannel <= 16 ? busy[(size_t) outputChannel] : 0;
}

bool MultiChannelRemapper::isConfigured (int outputChannel) const noexcept
{
    return outputChannel >= 1 && outputChannel <= 16 && configured[(size_t) outputChannel];
}

void MultiChannelRemapper::remapWithVoices (juce::MidiBuffer& buffer, NoteView notes, int bendRange,
                                            const MidiEngine& engine)
{
    run (buffer, bendRange, &notes, &engine);
}

void MultiChannelRemapper::remap (juce::MidiBuffer& buffer, int bendRange)
{
    run (buffer, bendRange, nullptr, nullptr);
}

// Puts controller 123 (all notes off) and a centred bend for channels 1 to 15 at sample 0, then
// copies the old events behind them, so notes starting at sample 0 are not cut off.
void MultiChannelRemapper::prependResetList (juce::MidiBuffer& buffer)
{
    scratch.clear ();
    OrderedWriter out{scratch};

    for (int channel = 1; channel <= 15; ++channel)
    {
        midibytes::controller (out, channel, 123, 0, 0);
        midibytes::pitchBend (out, channel, 8192, 0);
    }

    for (const auto event : buffer)
        out.addEvent (event.data, event.numBytes, event.samplePosition);

    buffer.swapWith (scratch);
}

void MultiChannelRemapper::run (juce::MidiBuffer& buffer, int bendRange, const NoteView* notes,
                                const MidiEngine* engine)
{
    const int r = rangeSize ();
    std::array<SourceState, 16> sources{};
    std::array<bool, 17> chosenThisCall{};

    // Pass 1: an output channel for every source that starts a note in this buffer.
    for (const auto event : buffer)
    {
        if (event.numBytes < 3)
            continue;

        const int k = event.data[0] & 0x0f;

        // Velocity 0 is a note-off and picks no channel. k is the channel minus one, so 1 to 14
        // are channels 2 to 15.
        if ((event.data[0] & 0xf0) != 0x90 || event.data[2] == 0 || k < 1 || k > 14)
            continue;

        auto& source = sources[(size_t) k];

        // The first note-on of a source decides for the whole buffer; later ones share its
        // channel.
        if (source.hadNoteOn)
            continue;

        source.hadNoteOn = true;
        source.firstNoteOnSample = event.samplePosition;
        int chosen = 0;

        // Voice i plays on channel i + 2, which is k = i + 1 here, hence k - 1. A note's own och
        // within 1..15 takes precedence over the search below and is not limited to low..high.
        if (engine != nullptr && notes != nullptr)
            if (const auto* note = engine->findVoiceNote (k - 1, *notes))
                if (note->och >= 1 && note->och <= 15)
                    chosen = note->och;

        for (int i = 0; chosen == 0 && i < r; ++i)
        {
            const int candidate = low + (cursor + i) % r;

            // busy still shows the state before this buffer, so chosenThisCall is needed to keep
            // two sources from picking the same free channel. With low 1, r 4 and cursor 2 the
            // first candidate is 3, and the cursor moves to 3.
            if (busy[(size_t) candidate] == 0 && ! chosenThisCall[(size_t) candidate])
            {
                chosen = candidate;
                cursor = (cursor + i + 1) % r;
            }
        }

        // No channel was free, so the next one in turn is shared.
        if (chosen == 0)
        {
            chosen = low + cursor;
            cursor = (cursor + 1) % r;
        }

        chosenThisCall[(size_t) chosen] = true;
        source.newChannel = chosen;
    }

    // Pass 2: rewrite every event into the scratch buffer.
    scratch.clear ();
    OrderedWriter writer{scratch};
    bool sawDataEntry = false;
    int dataEntryValue = 0, dataEntrySample = 0;

    for (const auto event : buffer)
    {
        const int d = event.samplePosition;
        const int status = event.numBytes > 0 ? event.data[0] : 0;
        const int k = status & 0x0f;
        const int kind = status & 0xf0;
        const int d1 = event.numBytes > 1 ? event.data[1] : 0;
        const int d2 = event.numBytes > 2 ? event.data[2] : 0;

        // System messages, empty events and channel 16 pass through unchanged.
        if (status < 0x80 || status >= 0xf0 || k == 15)
        {
            writer.addEvent (event.data, event.numBytes, d);
            continue;
        }

        if (k == 0)
        {
            // Drops the parameter selection and data entry on channel 1, which MidiEngine uses for
            // its zone set-up; everything else on that channel stays.
            if (! (kind == 0xb0 && (d1 == 6 || d1 == 38 || d1 == 100 || d1 == 101)))
                writer.addEvent (event.data, event.numBytes, d);

            continue;
        }

        auto& source = sources[(size_t) k];
        const bool isNoteOn = kind == 0x90 && d2 > 0;
        const bool isNoteOff = kind == 0x80 || (kind == 0x90 && d2 == 0);
        bool useNew = true;

        // Decides whether an event belongs to the old or the new channel. Expression comes one
        // sample ahead of its note-on, so with a first note-on at 100 a bend at 99 already goes to
        // the new channel and one at 98 to the old. At sample 100, before the note-on, a note-off
        // or a centring bend (bytes 0 and 64 make 8192) still concerns the old note. Other
        // note-offs follow the new channel only once the switch has happened.
        if (! source.hadNoteOn)
            useNew = false;
        else if (isNoteOn)
            source.switched = true;
        else if (d < source.firstNoteOnSample - 1)
            useNew = false;
        else if (d == source.firstNoteOnSample && ! source.switched
                 && (isNoteOff || (kind == 0xe0 && (d1 | (d2 << 7)) == 8192)))
            useNew = false;
        else if (isNoteOff)
            useNew = source.switched;

        const int out = useNew ? source.newChannel : channelMap[(size_t) k];

        // Data entry counts as setting up its channel. The value is kept for the rest of the
        // range, which gets it after the loop.
        if (kind == 0xb0 && d1 == 6)
        {
            configured[(size_t) out] = true;
            sawDataEntry = true;
            dataEntryValue = d2;
            dataEntrySample = d;
        }

        // A channel's first note needs the bend range beforehand, so it goes one sample earlier,
        // or to 0 at the start of the buffer. That may lie before events already written, which
        // OrderedWriter allows.
        if (isNoteOn && useNew && ! configured[(size_t) out])
        {
            midibytes::bendRangeRpn (writer, out, std::clamp (bendRange, 0, maxBendRange), false, d < 2 ? 0 : d - 1);
            configured[(size_t) out] = true;
        }

        // Only the channel nibble changes: kind 0x90 with out 5 gives 0x94. Two-byte messages keep
        // their length.
        uint8_t bytes[3] = {(uint8_t) (kind | (out - 1)), (uint8_t) d1, (uint8_t) d2};
        writer.addEvent (bytes, std::min (event.numBytes, 3), d);

        if (isNoteOn)
            ++busy[(size_t) out];
        else if (isNoteOff)
            busy[(size_t) out] = std::max (0, busy[(size_t) out] - 1);
    }

    if (sawDataEntry)
    {
        for (int channel = low; channel <= high; ++channel)
        {
            if (! configured[(size_t) channel])
            {
                midibytes::bendRangeRpn (writer, channel, dataEntryValue, false, dataEntrySample);
                configured[(size_t) channel] = true;
            }
        }
    }

    // Stored only now, because the second pass needs the old mapping for the notes that were still
    // sounding.
    for (int k = 1; k <= 14; ++k)
        if (sources[(size_t) k].hadNoteOn)
            channelMap[(size_t) k] = sources[(size_t) k].newChannel;

    buffer.swapWith (scratch);
}

} // namespace quirkstave
