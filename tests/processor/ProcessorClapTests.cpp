#include "processor/QuirkstaveAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct MidiEventQueue
{
    struct Event
    {
        uint16_t type = 0;
        uint32_t time = 0;
        uint8_t data[3]{};
    };
    std::vector<Event> events;
    clap_output_events_t queue{this, &MidiEventQueue::tryPush};

    static bool tryPush (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        Event e;
        e.type = header->type;
        e.time = header->time;
        if (header->type == CLAP_EVENT_MIDI)
            std::memcpy (e.data, reinterpret_cast<const clap_event_midi_t*> (header)->data, 3);
        static_cast<MidiEventQueue*> (list->ctx)->events.push_back (e);
        return true;
    }
};
} // namespace

TEST (ProcessorClap, OutsideBitwigTheCapabilitiesKeepTheMidiDialectAndPerNoteStillSilencesTheInternalAudio)
{
    QuirkstaveAudioProcessor processor;
    clap_juce_extensions::clap_juce_audio_processor_capabilities& caps = processor;

    EXPECT_FALSE (caps.supportsNoteDialectClap (false));
    EXPECT_FALSE (caps.supportsNoteDialectClap (true));
    EXPECT_FALSE (caps.prefersNoteDialectClap (false));
    EXPECT_FALSE (caps.supportsOutboundEvents ());

    ASSERT_TRUE (processor.getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_TRUE (processor.applyBitwigPerNoteSetting (true));
    EXPECT_FALSE (processor.getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_FALSE (processor.isBitwigPerNoteActive ());
    EXPECT_FALSE (caps.prefersNoteDialectClap (false));
    EXPECT_TRUE (processor.applyBitwigPerNoteSetting (false));
    EXPECT_TRUE (processor.getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_FALSE (processor.applyBitwigPerNoteSetting (false));
}

TEST (ProcessorClap, TheBlockOutputLeavesAsMidiEventsAtTheWrappersOffset)
{
    QuirkstaveAudioProcessor processor;
    clap_juce_extensions::clap_juce_audio_processor_capabilities& caps = processor;

    juce::MidiBuffer out;
    out.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 3);
    out.addEvent (juce::MidiMessage::channelPressureChange (2, 40), 5);
    const juce::uint8 sysex[] = {0xf0, 0x7d, 0x01, 0xf7};
    out.addEvent (sysex, 4, 6);
    out.addEvent (juce::MidiMessage::noteOff (2, 60), 9);

    MidiEventQueue host;
    caps.addOutboundEventsToQueue (&host.queue, out, 10);
    caps.addOutboundEventsToQueue (nullptr, out, 10); // a wrapper without a queue is ignored

    ASSERT_EQ (host.events.size (), 3u); // the SysEx has no CLAP MIDI event
    const uint32_t times[] = {13, 15, 19};
    const uint8_t status[] = {0x91, 0xd1, 0x81};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (host.events[i].type, CLAP_EVENT_MIDI);
        EXPECT_EQ (host.events[i].time, times[i]);
        EXPECT_EQ (host.events[i].data[0], status[i]);
    }
    EXPECT_EQ (host.events[1].data[2], 0); // a two-byte message has a zero third byte
    EXPECT_FALSE (caps.supportsOutboundEvents ());
}
