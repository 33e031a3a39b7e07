/*
 * These tests feed MIDI blocks to the translator and inspect the CLAP events it pushes into a fake
 * host queue. In per-note output, notes become CLAP notes with ids, and bends, pressure,
 * brightness and pan become expressions on the sounding notes; other messages pass as MIDI or are
 * dropped. The translator keeps its notes and channel values from block to block, so several tests
 * build on their earlier runs. Switching the per-note output on or off sends events of its own,
 * which the fixture takes out of the way first.
 */
#include "engine/ClapNoteTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quirkstave;

namespace
{
/** A host's output-events queue that keeps a copy of everything pushed. */
struct FakeOutputQueue
{
    struct Event
    {
        uint16_t type = 0;
        uint32_t time = 0;
        // The value -1 marks a field that the event type at hand does not carry.
        int noteId = -1, channel = -1, key = -1, expression = -1;
        double value = 0.0; // velocity or expression value
        uint8_t midi[3]{};
    };

    std::vector<Event> events;
    // The context points back at this object, so a copied or moved queue would still push into the
    // original.
    clap_output_events_t queue{this, &FakeOutputQueue::tryPush};

    // CLAP takes a plain C function pointer, so this is static and finds its object through ctx.
    // The expectations in here hold for each event pushed in any test of the fixture.
    static bool tryPush (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        auto& self = *static_cast<FakeOutputQueue*> (list->ctx);
        EXPECT_EQ (header->space_id, CLAP_CORE_EVENT_SPACE_ID);
        EXPECT_EQ (header->flags, 0u);
        Event e;
        e.type = header->type;
        e.time = header->time;

        if (header->type == CLAP_EVENT_NOTE_ON || header->type == CLAP_EVENT_NOTE_OFF)
        {
            EXPECT_EQ (header->size, sizeof (clap_event_note_t));
            // The header is the first member of each CLAP event struct, so the cast is valid once
            // the type has been checked.
            const auto* n = reinterpret_cast<const clap_event_note_t*> (header);
            e.noteId = n->note_id;
            e.channel = n->channel;
            e.key = n->key;
            e.value = n->velocity;
        }
        else if (header->type == CLAP_EVENT_NOTE_EXPRESSION)
        {
            const auto* n = reinterpret_cast<const clap_event_note_expression_t*> (header);
            e.noteId = n->note_id;
            e.channel = n->channel;
            e.key = n->key;
            e.expression = n->expression_id;
            e.value = n->value;
        }
        else if (header->type == CLAP_EVENT_MIDI)
        {
            std::memcpy (e.midi, reinterpret_cast<const clap_event_midi_t*> (header)->data, 3);
        }

        // The pushed event need not outlive this call, so its values are copied and no pointer is
        // kept.
        self.events.push_back (e);
        return true;
    }

    std::vector<Event> ofType (uint16_t type) const
    {
        std::vector<Event> out;

        for (const auto& e : events)
            if (e.type == type)
                out.push_back (e);

        return out;
    }
};

// Takes pairs of sample and message bytes. The bytes are written as int so that the braces need no
// casts, and are narrowed here. Messages at the same sample keep the order in which they are
// listed.
juce::MidiBuffer midi (std::initializer_list<std::pair<int, std::vector<int>>> events)
{
    juce::MidiBuffer b;

    for (const auto& [sample, bytes] : events)
    {
        std::vector<uint8_t> raw (bytes.begin (), bytes.end ());
        b.addEvent (raw.data (), (int) raw.size (), sample);
    }

    return b;
}

class ClapTranslator : public ::testing::Test
{
protected:
    ClapNoteTranslator translator;
    ClapNoteTranslator::Settings settings;
    FakeOutputQueue host;

    // Clears the host first, so host.events holds the output of the latest run alone, while the
    // translator keeps its state.
    void run (const juce::MidiBuffer& b, int offset = 0, bool perNote = true)
    {
        host.events.clear ();
        translator.addOutboundEventsToQueue (&host.queue, b, offset, perNote, false, settings);
    }

    void SetUp () override
    {
        settings.masterBendRange = 2.0;
        run ({}); // the switch into per-note output
    }
};
} // namespace

TEST_F (ClapTranslator, SwitchingOnSilencesEveryChannelOnce)
{
    // The fixture's translator has already been switched on in SetUp, so seeing the switch takes a
    // new one.
    ClapNoteTranslator fresh;
    FakeOutputQueue q;
    // The negative offset would give a time before the block, which CLAP's unsigned time can't
    // hold; the result is expected at 0.
    fresh.addOutboundEventsToQueue (&q.queue, {}, -5, true, false, settings);
    ASSERT_EQ (q.events.size (), 16u);

    for (int c = 0; c < 16; ++c)
    {
        EXPECT_EQ (q.events[(size_t) c].type, CLAP_EVENT_MIDI);
        EXPECT_EQ (q.events[(size_t) c].midi[0], 0xb0 | c);
        EXPECT_EQ (q.events[(size_t) c].midi[1], 123);
        EXPECT_EQ (q.events[(size_t) c].time, 0u);
    }

    // The silence belongs to the switch and not to the mode, so a second call in the same mode
    // sends nothing.
    q.events.clear ();
    fresh.addOutboundEventsToQueue (&q.queue, {}, 0, true, false, settings);
    EXPECT_TRUE (q.events.empty ());
}

TEST_F (ClapTranslator, NoteOnCarriesTuningFromItsChannelAndTheMaster)
{
    // Master bend 8191 with range 2: -0.000244 semitone; member bend +12 of 48.
    run (midi ({{0, {0xe0, 0x7f, 0x3f}}, {0, {0xe1, 0x00, 0x50}}, {3, {0x91, 60, 127}}}), 10);
    const auto on = host.ofType (CLAP_EVENT_NOTE_ON);
    const auto tuning = host.ofType (CLAP_EVENT_NOTE_EXPRESSION);
    ASSERT_EQ (on.size (), 1u);
    // The time is the sample in the block plus the offset: 3 + 10.
    EXPECT_EQ (on[0].time, 13u);
    EXPECT_EQ (on[0].channel, 1);
    EXPECT_EQ (on[0].key, 60);
    EXPECT_DOUBLE_EQ (on[0].value, 1.0);
    ASSERT_EQ (tuning.size (), 1u);
    EXPECT_EQ (tuning[0].expression, CLAP_NOTE_EXPRESSION_TUNING);
    // The bytes 7f 3f make 8191, one step below the centre of 8192, hence -2/8192 semitones. The
    // bytes 00 50 make 10240, which is 2048/8192 of 48, or 12. The two are added.
    EXPECT_NEAR (tuning[0].value, 12.0 - 2.0 / 8192.0, 1e-12);

    // A later master bend retunes the sounding note by the master plus its own channel bend.
    run (midi ({{0, {0xe0, 0x00, 0x40}}}));
    ASSERT_EQ (host.events.size (), 1u);
    // The master is back at its centre and adds 0, so the 12 of the note's own channel remain.
    EXPECT_NEAR (host.events[0].value, 12.0, 1e-12);
    EXPECT_EQ (host.events[0].noteId, on[0].noteId);
}

TEST_F (ClapTranslator, PanFollowsItsTwoSidedScale)
{
    run (midi ({{0, {0x92, 64, 100}}}));
    // The lower half is value / 128 and the upper half 0.5 + (value - 64) / 126. This way 0, 64
    // and 127 give exactly 0, 0.5 and 1.
    const struct
    {
        int value;
        double pan;
    } cases[] = {{127, 1.0}, {64, 0.5}, {0, 0.0}, {96, 32.0 / 126.0 + 0.5}, {32, 0.25}};

    for (const auto& c : cases)
    {
        run (midi ({{0, {0xb2, 10, c.value}}}));
        ASSERT_EQ (host.events.size (), 1u);
        EXPECT_EQ (host.events[0].expression, CLAP_NOTE_EXPRESSION_PAN);
        EXPECT_DOUBLE_EQ (host.events[0].value, c.pan) << c.value;
    }

    // A new note on the channel starts with the stored pan, pressure and brightness.
    run (midi ({{0, {0xd2, 127}}, {0, {0xb2, 74, 0}}, {1, {0x92, 65, 100}}}));
    const auto expr = host.ofType (CLAP_EVENT_NOTE_EXPRESSION);
    // The pan change was sent in the loop above, so it does not count here. The new note's pan is
    // the loop's last case, 32, so a new order of the cases changes the last expectation.
    ASSERT_EQ (expr.size (), 6u); // pressure and brightness for the held note, then 4 for the new one
    EXPECT_EQ (expr[2].expression, CLAP_NOTE_EXPRESSION_TUNING);
    EXPECT_EQ (expr[3].expression, CLAP_NOTE_EXPRESSION_PRESSURE);
    EXPECT_EQ (expr[4].expression, CLAP_NOTE_EXPRESSION_BRIGHTNESS);
    EXPECT_EQ (expr[5].expression, CLAP_NOTE_EXPRESSION_PAN);
    EXPECT_DOUBLE_EQ (expr[5].value, 32.0 / 128.0);
}

TEST_F (ClapTranslator, SeventeenthNoteAndRepeatedKeysEndTheOlderNote)
{
    juce::MidiBuffer b;

    for (int k = 0; k < 16; ++k)
    {
        const uint8_t on[3] = {0x93, (uint8_t) (40 + k), 100};
        b.addEvent (on, 3, k);
    }

    run (b);
    EXPECT_EQ (translator.getSoundingNoteCount (3), 16);
    // Key 40 came first and is the oldest note; its id is kept to show which one has to give way.
    const int firstId = host.ofType (CLAP_EVENT_NOTE_ON).front ().noteId;

    // A channel holds 16 notes. The seventeenth ends the oldest, so the count stays at 16.
    run (midi ({{0, {0x93, 90, 100}}}));
    auto off = host.ofType (CLAP_EVENT_NOTE_OFF);
    ASSERT_EQ (off.size (), 1u);
    EXPECT_EQ (off[0].noteId, firstId);
    EXPECT_EQ (off[0].key, 40);
    EXPECT_EQ (translator.getSoundingNoteCount (3), 16);

    // Key 90 is still sounding, so the repeat ends that note and not the oldest. The new note gets
    // an id of its own, which lets the host tell the two apart.
    run (midi ({{0, {0x93, 90, 100}}}));
    off = host.ofType (CLAP_EVENT_NOTE_OFF);
    ASSERT_EQ (off.size (), 1u);
    EXPECT_EQ (off[0].key, 90);
    EXPECT_NE (host.ofType (CLAP_EVENT_NOTE_ON)[0].noteId, off[0].noteId);

    // A note-off ends the first match with its own velocity; an unknown key sends nothing.
    run (midi ({{0, {0x83, 90, 127}}, {0, {0x83, 10, 0}}}));
    ASSERT_EQ (host.events.size (), 1u);
    EXPECT_DOUBLE_EQ (host.events[0].value, 1.0);

    // CC 123 ends the rest of the channel.
    run (midi ({{0, {0xb3, 123, 0}}}));
    // One of the 16 notes has just ended by its note-off, so 15 are left.
    EXPECT_EQ (host.ofType (CLAP_EVENT_NOTE_OFF).size (), 15u);
    EXPECT_EQ (translator.getSoundingNoteCount (3), 0);
}

TEST_F (ClapTranslator, ControllersAreDroppedPassedOrTurnedIntoExpressions)
{
    run (midi ({{0, {0xb1, 101, 0}},
                {0, {0xb1, 6, 48}},
                {0, {0xb1, 1, 20}},
                {0, {0xb0, 74, 20}},
                {0, {0xd0, 50}},
                {0, {0xc1, 5}},
                {0, {0xf8}}}));
    const auto passed = host.ofType (CLAP_EVENT_MIDI);
    // Of seven messages, the RPN select (CC 101), the data entry (CC 6) and the one-byte clock are
    // dropped.
    ASSERT_EQ (passed.size (), 4u);
    EXPECT_EQ (passed[0].midi[1], 1);
    EXPECT_EQ (passed[1].midi[0], 0xb0); // CC 74 on the master channel stays MIDI
    EXPECT_EQ (passed[2].midi[0], 0xd0);
    EXPECT_EQ (passed[3].midi[0], 0xc1);
    // A program change has two bytes, so the third byte of the CLAP event is filled with 0.
    EXPECT_EQ (passed[3].midi[2], 0);
}

TEST_F (ClapTranslator, MonoBendAndMultiChannelUseTheirOwnRanges)
{
    settings.outputMode = 1;
    // The bend bytes 00 60 make 12288, which is 4096/8192 above the centre.
    run (midi ({{0, {0x90, 60, 100}}, {1, {0xe0, 0x00, 0x60}}})); // half up: 6 of 12
    auto expr = host.ofType (CLAP_EVENT_NOTE_EXPRESSION);
    // The first expression is the tuning sent with the note-on; the second comes from the bend.
    ASSERT_EQ (expr.size (), 2u);
    EXPECT_DOUBLE_EQ (expr[1].value, 6.0);

    // Channel pressure on channel 1 is an expression outside MPE.
    run (midi ({{0, {0xd0, 127}}}));
    ASSERT_EQ (host.events.size (), 1u);
    EXPECT_EQ (host.events[0].expression, CLAP_NOTE_EXPRESSION_PRESSURE);
}

TEST_F (ClapTranslator, SwitchingOffEndsTranslatedNotesAndPassesMidiThrough)
{
    run (midi ({{0, {0x92, 60, 100}}}));
    // The call below bypasses run(), so the events of the first block have to be cleared by hand.
    host.events.clear ();
    translator.addOutboundEventsToQueue (&host.queue, midi ({{4, {0x92, 62, 100}}, {5, {0xd2, 9}}}), 2, false, false,
                                         settings);
    // The note-off goes out first, at the block's offset of 2, so the translated note can't hang
    // once raw MIDI takes over. The messages follow at 4 + 2 = 6 and 5 + 2 = 7.
    ASSERT_EQ (host.events.size (), 3u);
    EXPECT_EQ (host.events[0].type, CLAP_EVENT_NOTE_OFF);
    EXPECT_EQ (host.events[0].time, 2u);
    EXPECT_EQ (host.events[1].type, CLAP_EVENT_MIDI);
    EXPECT_EQ (host.events[1].time, 6u);
    EXPECT_EQ (host.events[2].midi[1], 9);
    EXPECT_FALSE (translator.isConverting ());
}

TEST_F (ClapTranslator, ReleaseRequestAndSuspension)
{
    run (midi ({{0, {0x92, 60, 100}}}));
    // The request sends nothing by itself; the next call carries it out, even when that block is
    // suspended.
    translator.requestRelease ();
    host.events.clear ();
    translator.addOutboundEventsToQueue (&host.queue, midi ({{0, {0x92, 62, 100}}}), 0, true, true, settings);
    ASSERT_EQ (host.events.size (), 1u); // the release, nothing of the suspended block
    EXPECT_EQ (host.events[0].type, CLAP_EVENT_NOTE_OFF);
    EXPECT_EQ (host.events[0].key, 60);
}
