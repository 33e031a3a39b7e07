/*
 * Tests the fixed-size rings that carry MIDI, controller records and recorded notes between
 * threads. An ordinary message that finds no room is dropped and counted, so the oldest items
 * survive. The MIDI rings also keep a reserve of slots for releases, and a release that finds even
 * those taken is remembered as owed and sent by a later push or flush, once a drain has made room.
 * The cases overfill the rings with no consumer at work, then drain them and check that no release
 * is missing. One case runs a real producer thread against a consumer.
 */
#include "processor/InterfaceRings.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace quirkstave;

TEST (InterfaceRings, EveryRingHoldsOneLessThanItsSlotsAndDropsTheNewest)
{
    GuiMidiRing gui;
    TimedMidiRing timed;
    CCEventRing cc;
    RecordedNoteRing recorded;
    // Must come before the pushes, because a push with capture off is neither stored nor counted.
    recorded.setCaptureEnabled (true);

    // Each of the four loops pushes more than its ring can take while nothing drains it.
    for (int i = 0; i < 600; ++i)
        gui.push (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100));

    for (int i = 0; i < 300; ++i)
        timed.push (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), i);

    for (int i = 0; i < 5000; ++i)
        cc.push (CCEventRecord{i, 1, 0.0, 0.0});

    for (int i = 0; i < 300; ++i)
    {
        quirkstave::NoteData n;
        n.id = i;
        recorded.push (std::move (n));
    }

    // Note-ons are ordinary messages, so they stop short of the slots reserved for releases.
    EXPECT_EQ (gui.size (), GuiMidiRing::capacity () - GuiMidiRing::releaseReserve);
    EXPECT_EQ (gui.getDroppedCount (), 600 - gui.size ());
    EXPECT_EQ (timed.size (), TimedMidiRing::capacity () - TimedMidiRing::releaseReserve);
    EXPECT_EQ (timed.getDroppedCount (), 300 - timed.size ());
    EXPECT_EQ (cc.size (), 4095);
    EXPECT_EQ (recorded.size (), 255);
    EXPECT_EQ (recorded.getPushedCount (), 300); // counted even when dropped

    // The oldest items survive: the newest were dropped.
    int first = -1, last = -1;
    gui.drain (
        [&] (const juce::MidiMessage& m)
        {
            // Here -1 stands for nothing seen yet, which works because note numbers are never
            // negative.
            first = first < 0 ? m.getNoteNumber () : first;
            last = m.getNoteNumber ();
        });
    EXPECT_EQ (first, 0);
    // The last message kept is the push with i = capacity - reserve - 1, and its note number is
    // that i modulo 128.
    EXPECT_EQ (last, (gui.capacity () - GuiMidiRing::releaseReserve - 1) % 128);
    EXPECT_TRUE (gui.isEmpty ());

    int64_t oldest = -1;
    ASSERT_TRUE (timed.peekOldest (oldest));
    EXPECT_EQ (oldest, 0);
}

TEST (InterfaceRings, PoppingAnEmptyRingLeavesTheOutputAlone)
{
    CCEventRing cc;
    // Values that differ from a default record, so that a pop which cleared the output would be
    // noticed.
    CCEventRecord out{7, 3, 1.5, 0.25};
    EXPECT_FALSE (cc.pop (out));
    EXPECT_EQ (out.controller, 7);
    EXPECT_EQ (out.beat, 1.5);
}

TEST (InterfaceRings, RecordedNotesAreIgnoredWhileCaptureIsOff)
{
    RecordedNoteRing ring;
    quirkstave::NoteData n;
    EXPECT_FALSE (ring.push (std::move (n)));
    // Unlike a drop on a full ring, a push refused while capture is off does not raise the pushed
    // count.
    EXPECT_EQ (ring.getPushedCount (), 0);
    EXPECT_EQ (ring.size (), 0);
}

TEST (InterfaceRings, AudioSideNeitherAllocatesNorCopiesSlots)
{
    // The rings, the notes and the ten messages are set up before the counting scope opens, so
    // whatever they allocate stays out of the result.
    GuiMidiRing gui;
    RecordedNoteRing recorded;
    recorded.setCaptureEnabled (true);

    for (int i = 0; i < 10; ++i)
        gui.push (juce::MidiMessage::controllerEvent (2, 74, i));

    quirkstave::NoteData note;
    quirkstave::NoteData out;

    quirkstave::test::AllocationScope scope;
    int seen = 0;
    // The values run from 0 to 9, so every message adds one and a total of 10 shows that all were
    // visited.
    gui.drain ([&] (const juce::MidiMessage& m) { seen += m.getControllerValue () >= 0 ? 1 : 0; });
    recorded.push (std::move (note)); // a note without curves moves into an empty slot
    EXPECT_EQ (seen, 10);
    // Read before the pop below, so the figure covers the drain and the push only.
    EXPECT_EQ (scope.count (), 0u);
    EXPECT_TRUE (recorded.pop (out));
}

TEST (InterfaceRings, ProducerAndConsumerThreadsSeeEveryItemInOrder)
{
    CCEventRing ring;
    // Far more than the 4095 records the ring holds, so the positions wrap around dozens of times.
    constexpr int total = 200000;
    std::thread producer (
        [&]
        {
            // The index moves on only after a successful push. A full ring makes the producer try
            // the same record again, so a gap on the other side would mean a lost item.
            for (int i = 0; i < total;)
                if (ring.push (CCEventRecord{i, 0, (double) i, 0.0}))
                    ++i;
        });

    int expected = 0;
    bool inOrder = true;

    while (expected < total)
    {
        CCEventRecord r;

        if (ring.pop (r))
        {
            // Both fields carry the same number, so a record read while half written would show up
            // as well as one out of order. The result is kept for later because leaving the case
            // here would destroy a thread that has not been joined, which ends the program.
            inOrder = inOrder && r.controller == expected && r.beat == (double) expected;
            ++expected;
        }
    }

    producer.join ();
    EXPECT_TRUE (inOrder);
}

TEST (InterfaceRings, AChordAuditionFitsAndNoReleaseIsEverLost)
{
    GuiMidiRing gui;
    // A 15-voice MPE chord audition: five messages a voice, then the note-offs.
    for (int v = 0; v < 15; ++v)
    {
        // Voices 0 to 14 take channels 2 to 16, the member channels of a lower MPE zone.
        const int ch = 2 + v;
        gui.push (juce::MidiMessage::pitchWheel (ch > 16 ? 16 : ch, 8192));
        gui.push (juce::MidiMessage::controllerEvent (ch > 16 ? 16 : ch, 74, 64));
        gui.push (juce::MidiMessage::channelPressureChange (ch > 16 ? 16 : ch, 0));
        gui.push (juce::MidiMessage::controllerEvent (ch > 16 ? 16 : ch, 10, 64));
        EXPECT_TRUE (gui.push (juce::MidiMessage::noteOn (ch > 16 ? 16 : ch, 60 + v, (juce::uint8) 100)));
    }
    for (int v = 0; v < 15; ++v)
        EXPECT_TRUE (gui.push (juce::MidiMessage::noteOff (juce::jmin (16, 2 + v), 60 + v)));
    // Fifteen voices with five messages each make 75, and the 15 note-offs bring it to 90.
    EXPECT_EQ (gui.size (), 90);
    EXPECT_EQ (gui.getDroppedCount (), 0);

    // With the audio thread away, ordinary messages stop at the reserve and releases fill it,
    // then wait as owed releases that come out after the next drain.
    for (int i = 0; i < 1000; ++i)
        gui.push (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 90));
    for (int ch = 1; ch <= 16; ++ch)
        for (int note = 0; note < 128; ++note)
            gui.push (juce::MidiMessage::noteOff (ch, note));
    // Controller 123 is the MIDI message for all notes off, and the ring treats it as a release
    // too.
    gui.push (juce::MidiMessage::controllerEvent (3, 123, 0));
    EXPECT_EQ (gui.size (), GuiMidiRing::capacity ());
    EXPECT_GT (gui.getOwedCount (), 0);
    // One bit for each key of each channel and one more for each channel, so at most 2064 however
    // many releases arrive.
    EXPECT_LE (gui.getOwedCount (), 16 * 128 + 16) << "owed releases are bits, not a queue";

    std::set<std::pair<int, int>> released;
    bool soundOff = false;
    auto take = [&] (const juce::MidiMessage& m)
    {
        if (m.isNoteOff ())
            released.insert ({m.getChannel (), m.getNoteNumber ()});
        soundOff = soundOff || (m.isController () && m.getControllerNumber () == 123);
    };
    // Each drain makes room and each flush moves in as many owed releases as fit. The limit of ten
    // rounds ends the loop even if the ring never came to rest.
    for (int round = 0; round < 10 && (gui.getOwedCount () > 0 || ! gui.isEmpty ()); ++round)
    {
        gui.drain (take);
        gui.flushOwed ();
    }
    gui.drain (take);
    EXPECT_EQ (gui.getOwedCount (), 0);
    EXPECT_EQ (released.size (), 16u * 128u) << "every note-off arrived";
    EXPECT_TRUE (soundOff);
}

TEST (InterfaceRings, AnOwedReleaseGoesOutBeforeTheNextNoteOfItsKey)
{
    GuiMidiRing gui;
    // Filled with note-offs because they may use the reserve. Note-ons would stop below the
    // capacity and this loop would never end.
    while (gui.size () < GuiMidiRing::capacity ())
        gui.push (juce::MidiMessage::noteOff (5, 1));
    gui.push (juce::MidiMessage::noteOff (2, 64));
    ASSERT_EQ (gui.getOwedCount (), 1);
    EXPECT_FALSE (gui.push (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100))) << "no room: dropped, counted";
    // Only the note-on counts as dropped; the owed note-off does not.
    EXPECT_EQ (gui.getDroppedCount (), 1);

    gui.drain ([] (const juce::MidiMessage&) {});
    // This push sends the owed note-off ahead of its own message. The other way round, the late
    // release would cut off the new note.
    EXPECT_TRUE (gui.push (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100)));
    std::vector<juce::MidiMessage> out;
    gui.drain ([&] (const juce::MidiMessage& m) { out.push_back (m); });
    ASSERT_EQ (out.size (), 2u);
    EXPECT_TRUE (out[0].isNoteOff ());
    EXPECT_TRUE (out[1].isNoteOn ());
}

TEST (InterfaceRings, VoiceNoteOffsSurviveAFloodOfControllers)
{
    // Every route of a voice note at long blocks: controllers fill the ring before the release.
    TimedMidiRing timed;
    for (int i = 0; i < 400; ++i)
        timed.push (juce::MidiMessage::controllerEvent (16, 1 + i % 11, i % 128), i);
    EXPECT_GT (timed.getDroppedCount (), 0);
    // The controllers could not use the reserve, so the release still finds a slot, and so does
    // the bend back to the centre value 8192.
    EXPECT_TRUE (timed.push (juce::MidiMessage::noteOff (16, 60, (juce::uint8) 0), 500));
    EXPECT_TRUE (timed.push (juce::MidiMessage::pitchWheel (16, 8192), 501));
    // Keys 0 to 69 include key 60, which was released above, so the set ends with 70 entries and
    // not 71.
    for (int i = 0; i < 70; ++i)
        timed.push (juce::MidiMessage::noteOff (16, i, (juce::uint8) 0), 600 + i); // more than the reserve
    EXPECT_GT (timed.getOwedCount (), 0);
    std::set<int> offs;
    bool centred = false;
    auto drain = [&]
    {
        timed.drain (
            [&] (const TimedMidiMessage& m)
            {
                if (m.message.isNoteOff ())
                    offs.insert (m.message.getNoteNumber ());
                centred |= m.message.isPitchWheel () && m.message.getPitchWheelValue () == 8192;
            });
    };
    drain ();
    // Any push will do, but it needs the drain before it: without free slots the owed releases
    // would have to wait on.
    timed.push (juce::MidiMessage::controllerEvent (16, 1, 0), 700); // the next push sends what is owed
    drain ();
    EXPECT_EQ (timed.getOwedCount (), 0);
    EXPECT_EQ (offs.size (), 70u) << "no note-off is lost";
    EXPECT_TRUE (centred);
}

TEST (InterfaceRings, TheInjectedRingKeepsItsLastSlotsForNoteOffsAndOwesWhatStillDoesNotFit)
{
    InjectedMidiRing ring;
    EXPECT_EQ (InjectedMidiRing::capacity (), 31);
    for (int i = 0; i < 40; ++i)
        ring.push (juce::MidiMessage::noteOn (2, i, (juce::uint8) 100));
    EXPECT_EQ (ring.size (), 31 - InjectedMidiRing::releaseReserve);
    for (int i = 0; i < 10; ++i)
        ring.push (juce::MidiMessage::noteOff (2, i, (juce::uint8) 0));
    // Of the ten note-offs eight fill the reserve, on top of the 23 note-ons already held, which
    // leaves two owed.
    EXPECT_EQ (ring.size (), 31);
    EXPECT_EQ (ring.getOwedCount (), 2) << "the two note-offs past the reserve wait";

    std::vector<juce::MidiMessage> taken;
    ring.drain ([&taken] (const juce::MidiMessage& m) { taken.push_back (m); });
    // An unrelated key, to show that a push sends out whatever is owed and not just the release of
    // its own key.
    ring.push (juce::MidiMessage::noteOn (2, 100, (juce::uint8) 100));
    ring.drain ([&taken] (const juce::MidiMessage& m) { taken.push_back (m); });
    std::set<int> ended;
    for (const auto& m : taken)
        if (m.isNoteOff ())
            ended.insert (m.getNoteNumber ());
    EXPECT_EQ (ended.size (), 10u) << "no note-off is lost";
    EXPECT_EQ (ring.getOwedCount (), 0);
}
