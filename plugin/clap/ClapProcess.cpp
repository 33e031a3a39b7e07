#include "plugin/clap/ClapPlugin.h"

#include "processor/ClapCapabilities.h"
#include "processor/MidiAppend.h"

namespace quirkstave::clap
{
namespace
{
int midiVelocity (double v) noexcept
{
    return juce::jlimit (0, 127, (int) std::lround ((std::isfinite (v) ? v : 0.0) * 127.0));
}

bool validKeyAndChannel (const clap_event_note_t& n) noexcept
{
    return n.key >= 0 && n.key <= 127 && n.channel >= 0 && n.channel <= 15;
}

template <typename Event>
const Event* eventOf (const clap_event_header_t& h) noexcept
{
    // A header that claims less than its type holds would have us read past it.
    return h.size >= sizeof (Event) ? reinterpret_cast<const Event*> (&h) : nullptr;
}

/** The length of a channel or system message whose data bytes are all below 0x80, or 0 for bytes
    that are not one (a stray data byte, a sysex start, a data byte with its top bit set). */
int shortMessageLength (const uint8_t (&data)[3]) noexcept
{
    if ((data[0] & 0x80) == 0 || data[0] == 0xF0 || data[0] == 0xF7)
        return 0;
    const int size = juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);
    for (int i = 1; i < size; ++i)
        if ((data[i] & 0x80) != 0)
            return 0;
    return size;
}

/** The length of a sysex up to and with its end byte, or 0 when its body holds a byte that is not
    a data byte or it has no end within the limit a MIDI buffer holds. */
int sysexLength (const uint8_t* bytes, uint32_t size) noexcept
{
    if (bytes == nullptr || size < 2 || bytes[0] != 0xF0)
        return 0;
    const uint32_t limit = juce::jmin (size, (uint32_t) std::numeric_limits<uint16_t>::max ());
    for (uint32_t i = 1; i < limit; ++i)
    {
        if (bytes[i] == 0xF7)
            return (int) i + 1;
        if ((bytes[i] & 0x80) != 0)
            return 0;
    }
    return 0;
}
} // namespace

uint32_t ClapPlugin::applyInputEvents (const clap_input_events_t* in, juce::MidiBuffer& out, uint32_t sliceStart,
                                       uint32_t frames, bool lastSlice, uint32_t next)
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return next;
    MidiAppender append (out); // linear in the host's events, which come in time order
    const uint32_t count = in->size (in);
    for (; next < count; ++next)
    {
        const auto* h = in->get (in, next);
        if (h == nullptr || h->size < sizeof (clap_event_header_t))
            continue;
        // A block longer than the host's own maximum runs in slices; each event goes to its own.
        if (! lastSlice && h->time >= sliceStart + frames)
            break;
        if (h->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        // An event past the block's end (or before the slice, out of order) is kept at its edge.
        const uint32_t local = h->time > sliceStart ? h->time - sliceStart : 0;
        const int time = (int) juce::jmin (local, frames > 0 ? frames - 1 : 0);
        switch (h->type)
        {
            case CLAP_EVENT_NOTE_ON:
            case CLAP_EVENT_NOTE_OFF:
            case CLAP_EVENT_NOTE_CHOKE:
            {
                const auto* n = eventOf<clap_event_note_t> (*h);
                if (n == nullptr || ! validKeyAndChannel (*n))
                    break;
                const bool on = h->type == CLAP_EVENT_NOTE_ON;
                const juce::uint8 bytes[] = {
                    (juce::uint8) ((on ? 0x90 : 0x80) | n->channel), (juce::uint8) n->key,
                    (juce::uint8) (on ? juce::jmax (1, midiVelocity (n->velocity)) : midiVelocity (n->velocity))};
                append.add (bytes, 3, time);
                break;
            }
            case CLAP_EVENT_MIDI:
            {
                const auto* m = eventOf<clap_event_midi_t> (*h);
                if (m == nullptr)
                    break;
                if (const int size = shortMessageLength (m->data); size > 0)
                    append.add (m->data, size, time);
                break;
            }
            case CLAP_EVENT_MIDI_SYSEX:
            {
                const auto* x = eventOf<clap_event_midi_sysex_t> (*h);
                if (x == nullptr)
                    break;
                if (const int size = sysexLength (x->buffer, x->size); size > 0)
                    append.add (x->buffer, size, time);
                break;
            }
            case CLAP_EVENT_PARAM_VALUE:
                // Applied at the start of the slice: the processor reads its parameters once per block.
                if (const auto* v = eventOf<clap_event_param_value_t> (*h))
                    parameters->applyHostValue (*v);
                break;
            case CLAP_EVENT_TRANSPORT:
                if (const auto* t = eventOf<clap_event_transport_t> (*h))
                    playHead.set (*t, rate);
                break;
            default:
                break;
        }
    }
    return next;
}

void ClapPlugin::flushParameters (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // Outside processing only parameter events matter; notes wait for the next block.
    if (in != nullptr && in->size != nullptr && in->get != nullptr)
        for (uint32_t i = 0, n = in->size (in); i < n; ++i)
            if (const auto* h = in->get (in, i); h != nullptr && h->size >= sizeof (clap_event_header_t)
                                                 && h->space_id == CLAP_CORE_EVENT_SPACE_ID
                                                 && h->type == CLAP_EVENT_PARAM_VALUE)
                if (const auto* v = eventOf<clap_event_param_value_t> (*h))
                    parameters->applyHostValue (*v);
    if (out != nullptr && out->try_push != nullptr)
        parameters->writePending (out);
}

void ClapPlugin::writeOutputEvents (const clap_output_events_t* out, const juce::MidiBuffer& buffer, int offset)
{
    if (out == nullptr || out->try_push == nullptr)
        return;
    parameters->writePending (out);
    if (capabilities != nullptr && capabilities->supportsOutboundEvents ())
    {
        capabilities->addOutboundEventsToQueue (out, buffer, offset);
        return;
    }
    for (const auto m : buffer)
    {
        const auto time = (uint32_t) juce::jmax (0, m.samplePosition + offset);
        if (m.numBytes <= 3)
        {
            clap_event_midi_t e{};
            e.header = {sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            e.port_index = 0;
            std::memcpy (e.data, m.data, (size_t) m.numBytes);
            out->try_push (out, &e.header);
        }
        else if (m.data[0] == 0xF0)
        {
            clap_event_midi_sysex_t e{};
            e.header = {sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
            e.port_index = 0;
            e.buffer = m.data;
            e.size = (uint32_t) m.numBytes;
            out->try_push (out, &e.header);
        }
    }
}

namespace
{
/** The host's channel pointers of a port, or null when it gives none to read or write. */
float* const* channelsOf (const clap_audio_buffer_t* ports, uint32_t count) noexcept
{
    return ports != nullptr && count > 0 ? ports[0].data32 : nullptr;
}
} // namespace

clap_process_status ClapPlugin::process (const clap_process_t& p)
{
    // One block at a time: a host's second audio thread gets an error, not our buffers.
    if (inProcess.exchange (true))
        return CLAP_PROCESS_ERROR;
    struct Leave
    {
        std::atomic<bool>& flag;
        ~Leave () { flag.store (false); }
    } leave{inProcess};
    // CLAP bounds a block by INT32_MAX frames, which the event times below count in.
    if (! active.load () || processor == nullptr || p.frames_count > (uint32_t) std::numeric_limits<int32_t>::max ())
        return CLAP_PROCESS_ERROR;
    juce::ScopedNoDenormals noDenormals;

    // A transport whose header claims less than its type is none.
    if (p.transport != nullptr && p.transport->header.size >= sizeof (clap_event_transport_t))
        playHead.set (*p.transport, rate);
    else
        playHead.clear ();

    const int inputChannels = processor->getTotalNumInputChannels ();
    const int outputChannels = processor->getTotalNumOutputChannels ();
    auto* const* inputs = channelsOf (p.audio_inputs, p.audio_inputs_count);
    auto* const* outputs = channelsOf (p.audio_outputs, p.audio_outputs_count);
    const uint32_t inputCount = inputs != nullptr ? p.audio_inputs[0].channel_count : 0;
    const uint32_t outputCount = outputs != nullptr ? p.audio_outputs[0].channel_count : 0;
    uint32_t offset = 0, nextEvent = 0;
    bool first = true;
    // A host that breaks its own maximum (or promised more than we prepare for) still gets every
    // frame, in slices we have room for.
    while (offset < p.frames_count || first)
    {
        const uint32_t n = juce::jmin (p.frames_count - offset, maxFrames);
        juce::AudioBuffer<float> audio (scratch.getArrayOfWritePointers (), scratch.getNumChannels (), (int) n);
        audio.clear ();
        for (int ch = 0; ch < inputChannels && (uint32_t) ch < inputCount; ++ch)
            if (inputs[ch] != nullptr)
                audio.copyFrom (ch, 0, inputs[ch] + offset, (int) n);

        midi.clear ();
        nextEvent = applyInputEvents (p.in_events, midi, offset, n, offset + n >= p.frames_count, nextEvent);

        {
            const juce::ScopedLock sl (processor->getCallbackLock ());
            if (processor->isSuspended ())
                audio.clear ();
            else
                processor->processBlock (audio, midi);
        }

        for (uint32_t ch = 0; ch < outputCount; ++ch)
        {
            if (outputs[ch] == nullptr)
                continue;
            if ((int) ch < outputChannels)
                std::memcpy (outputs[ch] + offset, audio.getReadPointer ((int) ch), n * sizeof (float));
            else
                std::memset (outputs[ch] + offset, 0, n * sizeof (float));
        }

        // Later slices' events go out where they fall in the host's block.
        writeOutputEvents (p.out_events, midi, (int) offset);
        offset += n;
        first = false;
        if (n == 0)
            break;
    }
    return CLAP_PROCESS_CONTINUE;
}
} // namespace quirkstave::clap
