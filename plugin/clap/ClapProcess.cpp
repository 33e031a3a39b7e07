#include "plugin/clap/ClapPlugin.h"

#include "processor/ClapCapabilities.h"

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
} // namespace

void ClapPlugin::applyInputEvents (const clap_input_events_t* in, juce::MidiBuffer& out, uint32_t frames)
{
    if (in == nullptr)
        return;
    const uint32_t count = in->size (in);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* h = in->get (in, i);
        if (h == nullptr || h->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        const int time = (int) juce::jmin (h->time, frames > 0 ? frames - 1 : 0);
        switch (h->type)
        {
            case CLAP_EVENT_NOTE_ON:
            case CLAP_EVENT_NOTE_OFF:
            case CLAP_EVENT_NOTE_CHOKE:
            {
                const auto& n = *reinterpret_cast<const clap_event_note_t*> (h);
                if (! validKeyAndChannel (n))
                    break;
                if (h->type == CLAP_EVENT_NOTE_ON)
                    out.addEvent (juce::MidiMessage::noteOn (n.channel + 1, n.key,
                                                             (juce::uint8) juce::jmax (1, midiVelocity (n.velocity))),
                                  time);
                else
                    out.addEvent (
                        juce::MidiMessage::noteOff (n.channel + 1, n.key, (juce::uint8) midiVelocity (n.velocity)),
                        time);
                break;
            }
            case CLAP_EVENT_MIDI:
            {
                const auto& m = *reinterpret_cast<const clap_event_midi_t*> (h);
                const int size = juce::MidiMessage::getMessageLengthFromFirstByte (m.data[0]);
                if ((m.data[0] & 0x80) != 0 && m.data[0] != 0xF0 && size >= 1 && size <= 3)
                    out.addEvent (m.data, size, time);
                break;
            }
            case CLAP_EVENT_MIDI_SYSEX:
            {
                const auto& s = *reinterpret_cast<const clap_event_midi_sysex_t*> (h);
                if (s.buffer != nullptr && s.size >= 2 && s.size <= 65536 && s.buffer[0] == 0xF0)
                    out.addEvent (s.buffer, (int) s.size, time);
                break;
            }
            case CLAP_EVENT_PARAM_VALUE:
                // Applied at the start of the block: the processor reads its parameters once per block.
                parameters->applyHostValue (*reinterpret_cast<const clap_event_param_value_t*> (h));
                break;
            case CLAP_EVENT_TRANSPORT:
                playHead.set (*reinterpret_cast<const clap_event_transport_t*> (h), rate);
                break;
            default:
                break;
        }
    }
}

void ClapPlugin::writeOutputEvents (const clap_output_events_t* out, const juce::MidiBuffer& buffer)
{
    if (out == nullptr)
        return;
    parameters->writePending (out);
    if (capabilities != nullptr && capabilities->supportsOutboundEvents ())
    {
        capabilities->addOutboundEventsToQueue (out, buffer, 0);
        return;
    }
    for (const auto m : buffer)
    {
        const auto time = (uint32_t) juce::jmax (0, m.samplePosition);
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

clap_process_status ClapPlugin::process (const clap_process_t& p)
{
    if (! active || processor == nullptr)
        return CLAP_PROCESS_ERROR;
    juce::ScopedNoDenormals noDenormals;

    if (p.transport != nullptr)
        playHead.set (*p.transport, rate);
    else
        playHead.clear ();

    const int inputChannels = processor->getTotalNumInputChannels ();
    const int outputChannels = processor->getTotalNumOutputChannels ();
    uint32_t offset = 0;
    bool first = true;
    // A host that breaks its own maximum still gets every frame, in slices we have room for.
    while (offset < p.frames_count || first)
    {
        const uint32_t n = juce::jmin (p.frames_count - offset, maxFrames);
        juce::AudioBuffer<float> audio (scratch.getArrayOfWritePointers (), scratch.getNumChannels (), (int) n);
        audio.clear ();
        for (int ch = 0; ch < inputChannels; ++ch)
            if (p.audio_inputs_count > 0 && p.audio_inputs[0].data32 != nullptr
                && (uint32_t) ch < p.audio_inputs[0].channel_count)
                audio.copyFrom (ch, 0, p.audio_inputs[0].data32[ch] + offset, (int) n);

        midi.clear ();
        if (first)
            applyInputEvents (p.in_events, midi, n);

        {
            const juce::ScopedLock sl (processor->getCallbackLock ());
            if (processor->isSuspended ())
                audio.clear ();
            else
                processor->processBlock (audio, midi);
        }

        if (p.audio_outputs_count > 0 && p.audio_outputs[0].data32 != nullptr)
            for (uint32_t ch = 0; ch < p.audio_outputs[0].channel_count; ++ch)
            {
                if ((int) ch < outputChannels)
                    std::memcpy (p.audio_outputs[0].data32[ch] + offset, audio.getReadPointer ((int) ch),
                                 n * sizeof (float));
                else
                    std::memset (p.audio_outputs[0].data32[ch] + offset, 0, n * sizeof (float));
            }

        if (offset == 0)
            writeOutputEvents (p.out_events, midi);
        else
        {
            // Later slices' events are shifted to where they fall in the host's buffer.
            juce::MidiBuffer shifted;
            shifted.addEvents (midi, 0, -1, (int) offset);
            writeOutputEvents (p.out_events, shifted);
        }
        offset += n;
        first = false;
        if (n == 0)
            break;
    }
    return CLAP_PROCESS_CONTINUE;
}
} // namespace quirkstave::clap
