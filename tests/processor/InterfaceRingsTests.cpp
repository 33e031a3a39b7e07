#include "processor/InterfaceRings.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quirkstave;

TEST (InterfaceRings, EveryRingHoldsOneLessThanItsSlotsAndDropsTheNewest)
{
    GuiMidiRing gui;
    TimedMidiRing timed;
    CCEventRing cc;
    RecordedNoteRing recorded;
    recorded.setCaptureEnabled (true);

    for (int i = 0; i < 40; ++i)
        gui.push (juce::MidiMessage::noteOn (1, i, (juce::uint8) 100));

    for (int i = 0; i < 300; ++i)
        timed.push (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), i);

    for (int i = 0; i < 5000; ++i)
        cc.push (CCEventRecord { i, 1, 0.0, 0.0 });

    for (int i = 0; i < 300; ++i)
    {
        quirkstave::NoteData n;
        n.id = i;
        recorded.push (std::move (n));
    }

    EXPECT_EQ (gui.size(), 31);
    EXPECT_EQ (timed.size(), 255);
    EXPECT_EQ (cc.size(), 4095);
    EXPECT_EQ (recorded.size(), 255);
    EXPECT_EQ (recorded.getPushedCount(), 300); // counted even when dropped

    // The oldest items survive: the newest were dropped.
    juce::MidiMessage first;
    ASSERT_TRUE (gui.pop (first));
    EXPECT_EQ (first.getNoteNumber(), 0);
    int last = -1;
    gui.drain ([&] (const juce::MidiMessage& m) { last = m.getNoteNumber(); });
    EXPECT_EQ (last, 30);
    EXPECT_TRUE (gui.isEmpty());

    int64_t oldest = -1;
    ASSERT_TRUE (timed.peekOldest (oldest));
    EXPECT_EQ (oldest, 0);
}

TEST (InterfaceRings, PoppingAnEmptyRingLeavesTheOutputAlone)
{
    CCEventRing cc;
    CCEventRecord out { 7, 3, 1.5, 0.25 };
    EXPECT_FALSE (cc.pop (out));
    EXPECT_EQ (out.controller, 7);
    EXPECT_EQ (out.beat, 1.5);
}

TEST (InterfaceRings, RecordedNotesAreIgnoredWhileCaptureIsOff)
{
    RecordedNoteRing ring;
    quirkstave::NoteData n;
    EXPECT_FALSE (ring.push (std::move (n)));
    EXPECT_EQ (ring.getPushedCount(), 0);
    EXPECT_EQ (ring.size(), 0);
}

TEST (InterfaceRings, AudioSideNeitherAllocatesNorCopiesSlots)
{
    GuiMidiRing gui;
    RecordedNoteRing recorded;
    recorded.setCaptureEnabled (true);

    for (int i = 0; i < 10; ++i)
        gui.push (juce::MidiMessage::controllerEvent (2, 74, i));

    quirkstave::NoteData note;
    quirkstave::NoteData out;

    quirkstave::test::AllocationScope scope;
    int seen = 0;
    gui.drain ([&] (const juce::MidiMessage& m) { seen += m.getControllerValue() >= 0 ? 1 : 0; });
    recorded.push (std::move (note)); // a note without curves moves into an empty slot
    EXPECT_EQ (seen, 10);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (recorded.pop (out));
}

TEST (InterfaceRings, ProducerAndConsumerThreadsSeeEveryItemInOrder)
{
    CCEventRing ring;
    constexpr int total = 200000;
    std::thread producer ([&] {
        for (int i = 0; i < total;)
            if (ring.push (CCEventRecord { i, 0, (double) i, 0.0 }))
                ++i;
    });

    int expected = 0;
    bool inOrder = true;

    while (expected < total)
    {
        CCEventRecord r;

        if (ring.pop (r))
        {
            inOrder = inOrder && r.controller == expected && r.beat == (double) expected;
            ++expected;
        }
    }

    producer.join();
    EXPECT_TRUE (inOrder);
}
