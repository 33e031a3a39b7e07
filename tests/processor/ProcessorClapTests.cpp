/*
 * Checks the processor's CLAP side: what it tells a wrapper about note dialects, how per-note mode
 * affects its own sound, and what it puts in the host's event queue. A small queue plays the host
 * and copies each event into a flat record. The tests set the host name and the per-note setting,
 * hand over a MIDI buffer and compare the records. Per-note output keeps its notes and mode from
 * one call to the next, so the order of calls in the last test matters.
 */
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"
#include "settings/AppSettings.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quirkstave;

namespace
{
// The queue's context is the address of this object, so a copy would still push into the original;
// keep it where it was made.
struct MidiEventQueue
{
    struct Event
    {
        uint16_t type = 0;
        uint32_t time = 0;
        uint8_t data[3]{};
        // A value of -1 means that the event type did not fill the field.
        int noteId = -1, channel = -1, key = -1, expression = -1;
        double value = 0.0;
    };
    std::vector<Event> events;
    clap_output_events_t queue{this, &MidiEventQueue::tryPush};

    // The header's type decides which struct the pointer may be cast to. The fields are copied at
    // once, since CLAP lets the sender reuse the event's memory after the call. It returns true
    // for every event, so the sender never meets a full queue.
    static bool tryPush (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        Event e;
        e.type = header->type;
        e.time = header->time;
        if (header->type == CLAP_EVENT_MIDI)
            std::memcpy (e.data, reinterpret_cast<const clap_event_midi_t*> (header)->data, 3);
        if (header->type == CLAP_EVENT_NOTE_ON || header->type == CLAP_EVENT_NOTE_OFF)
        {
            const auto* n = reinterpret_cast<const clap_event_note_t*> (header);
            e.noteId = n->note_id;
            e.channel = n->channel;
            e.key = n->key;
            e.value = n->velocity;
        }
        if (header->type == CLAP_EVENT_NOTE_EXPRESSION)
        {
            const auto* n = reinterpret_cast<const clap_event_note_expression_t*> (header);
            e.noteId = n->note_id;
            e.channel = n->channel;
            e.expression = n->expression_id;
            e.value = n->value;
        }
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

    ASSERT_TRUE (processor.getParts ().getSketchSettings ().internalAudioEnabled.load ());
    // The setting reports whether it changed anything: turning it on and off again returns true
    // both times, while the repeated off further down returns false. The internal sound follows
    // the setting even though per-note output is not active in this host.
    EXPECT_TRUE (processor.applyBitwigPerNoteSetting (true));
    EXPECT_FALSE (processor.getParts ().getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_FALSE (processor.isBitwigPerNoteActive ());
    EXPECT_FALSE (caps.prefersNoteDialectClap (false));
    EXPECT_TRUE (processor.applyBitwigPerNoteSetting (false));
    EXPECT_TRUE (processor.getParts ().getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_FALSE (processor.applyBitwigPerNoteSetting (false));
}

TEST (ProcessorClap, TheSketchRemembersThatPerNoteSilencedTheInternalAudio)
{
    juce::MemoryBlock saved;
    {
        QuirkstaveAudioProcessor processor;
        ASSERT_TRUE (processor.applyBitwigPerNoteSetting (true));
        saved = test::stateOf (processor);
        const auto document = test::xmlOf (processor);
        ASSERT_NE (document, nullptr);
        // The mark records why the internal sound is off. With it, a later session can tell that
        // turning per-note mode off should bring the sound back.
        EXPECT_EQ (document->getStringAttribute ("iaOffBitwig"), "1");
    }

    // Reopened elsewhere: switching per-note off gives the program its own sound back.
    QuirkstaveAudioProcessor reopened;
    reopened.setStateInformation (saved.getData (), (int) saved.getSize ());
    auto& sketch = reopened.getParts ().getSketchSettings ();
    ASSERT_FALSE (sketch.internalAudioEnabled.load ());
    EXPECT_TRUE (reopened.applyBitwigPerNoteSetting (false));
    EXPECT_TRUE (sketch.internalAudioEnabled.load ());

    const auto after = test::xmlOf (reopened);
    ASSERT_NE (after, nullptr);
    // Once the sound is back the mark must be gone or false, as this getter gives false for a
    // missing attribute too.
    EXPECT_FALSE (after->getBoolAttribute ("iaOffBitwig"));
}

// A new instance takes the remembered per-note choice as its mode only: in any CLAP host it still
// opens with its own sound on.
TEST (ProcessorClap, ANewInstanceUnderACLAPHostKeepsItsOwnSoundWhateverThePerNoteChoice)
{
    auto& settings = AppSettings::instance ();
    const bool was = settings.clapNoteExpressions;
    // The remembered choice is set before the processors are built, because a new instance takes
    // it at that point. The old value is put back at the end, since the settings object is shared
    // by the whole process.
    settings.clapNoteExpressions = true;
    for (const char* host : {"REAPER", "Bitwig Studio"})
    {
        QuirkstaveAudioProcessor processor;
        clap_juce_extensions::clap_juce_audio_processor_capabilities& caps = processor;
        caps.setClapHostName (host);
        const bool bitwig = juce::String (host).startsWith ("Bitwig");
        // The choice is kept under both host names, but it only takes effect under the second.
        EXPECT_EQ (processor.isBitwigPerNoteActive (), bitwig) << host;
        EXPECT_TRUE (processor.getBitwigPerNote ()) << host;
        EXPECT_TRUE (processor.getParts ().getSketchSettings ().internalAudioEnabled.load ()) << host;
        const auto document = test::xmlOf (processor);
        ASSERT_NE (document, nullptr);
        EXPECT_FALSE (document->hasAttribute ("iaOffBitwig")) << host;
    }
    settings.clapNoteExpressions = was;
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
    // The offset of 10 is added to each sample position: 3, 5 and 9 become 13, 15 and 19.
    caps.addOutboundEventsToQueue (&host.queue, out, 10);
    caps.addOutboundEventsToQueue (nullptr, out, 10); // a wrapper without a queue is ignored

    ASSERT_EQ (host.events.size (), 3u); // the SysEx has no CLAP MIDI event
    const uint32_t times[] = {13, 15, 19};
    // The low four bits hold the channel counted from 0, so channel 2 gives 0x91 for the note-on,
    // 0xd1 for the pressure and 0x81 for the note-off.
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

TEST (ProcessorClap, PerNoteOutputTranslatesWithTheSketchsBendRangesAndMode)
{
    QuirkstaveAudioProcessor processor;
    clap_juce_extensions::clap_juce_audio_processor_capabilities& caps = processor;
    auto& s = processor.getParts ().getSketchSettings ();
    // Two different ranges, 24 and 3, so that the sum below shows which one each channel was
    // given.
    s.mpePitchBendRange = 24;
    s.mpeManagerBendRange = 3;
    caps.setClapHostName ("Bitwig Studio"); // per-note output is only offered to Bitwig Studio
    processor.setBitwigPerNote (true);
    ASSERT_TRUE (processor.isBitwigPerNoteActive ());
    EXPECT_TRUE (caps.supportsOutboundEvents ());

    MidiEventQueue host;
    juce::MidiBuffer out;
    // Both bends come before the note, so the tuning sent for it has to include them already.
    out.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0); // master channel: the master range
    out.addEvent (juce::MidiMessage::pitchWheel (2, 12288), 0); // member channel: half up of 24
    out.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 127), 1);
    caps.addOutboundEventsToQueue (&host.queue, out, 0);

    int allNotesOff = 0;
    const MidiEventQueue::Event* tuning = nullptr;
    for (const auto& e : host.events)
    {
        if (e.type == CLAP_EVENT_MIDI && (e.data[0] & 0xf0) == 0xb0 && e.data[1] == 123)
            ++allNotesOff;
        if (e.type == CLAP_EVENT_NOTE_EXPRESSION && e.expression == CLAP_NOTE_EXPRESSION_TUNING)
            tuning = &e;
    }
    EXPECT_EQ (allNotesOff, 16) << "switching to per-note output silences every channel once";
    EXPECT_EQ (processor.getPerNoteNotesSent (), 1) << "the note sent as a CLAP note";
    ASSERT_NE (tuning, nullptr);
    // The member bend gives (12288 - 8192) / 8192 * 24 = 12 semitones. The master bend adds 3 *
    // 8191 / 8192, just under 3, because 16383 is one step short of full scale.
    EXPECT_NEAR (tuning->value, 12.0 + 3.0 * 8191.0 / 8192.0, 1e-9);
    EXPECT_TRUE (caps.supportsOutboundEvents ());

    // MonoBend output takes its own range on channel 1.
    s.midiOutputMode = 1;
    s.monoBendRange = 7;
    host.events.clear ();
    juce::MidiBuffer mono;
    mono.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    mono.addEvent (juce::MidiMessage::pitchWheel (1, 0), 1);
    caps.addOutboundEventsToQueue (&host.queue, mono, 0);
    ASSERT_FALSE (host.events.empty ());
    // The count runs on across the mode change: one note from before and one from this buffer.
    EXPECT_EQ (processor.getPerNoteNotesSent (), 2);
    EXPECT_EQ (host.events.back ().expression, CLAP_NOTE_EXPRESSION_TUNING);
    // Wheel value 0 is the lowest position, (0 - 8192) / 8192 = -1, which times the range of 7
    // gives -7.
    EXPECT_NEAR (host.events.back ().value, -7.0, 1e-9);

    // Leaving per-note output ends the translated notes and the dialect.
    processor.setBitwigPerNote (false);
    host.events.clear ();
    // The pending releases go out with the next call, even when its buffer is empty.
    caps.addOutboundEventsToQueue (&host.queue, {}, 0);
    int noteOffs = 0;
    for (const auto& e : host.events)
        noteOffs += e.type == CLAP_EVENT_NOTE_OFF ? 1 : 0;
    // Keys 64 and 60 never got a note-off in the buffers above, so both are still open and each
    // must be ended here.
    EXPECT_EQ (noteOffs, 2);
    EXPECT_FALSE (caps.supportsOutboundEvents ());
}
