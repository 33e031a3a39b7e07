/*
 * Queues blocks of outgoing MIDI in the throttle and pumps them out at times the test passes in,
 * so the rate limits are checked without waiting on a real clock. The throttle has to be open
 * before queueBlock takes anything, and pump hands the messages that are due to a callback, which
 * collects them. The tests cover the spacing of controller streams, the dropping of echoes,
 * closing and reopening, and the release of held-back values. One test goes through the bridge,
 * whose closing has to close its throttle too.
 */
#include "processor/MidiBridgeOut.h"
#include "processor/MidiOutThrottle.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (MidiOutThrottle, ThrottlesControllerStreamsButNeverNotes)
{
    MidiOutThrottle throttle;
    std::vector<juce::MidiMessage> sent;
    throttle.open ();
    // At 100 messages a second, d is 1000 / 100 = 10 ms.
    throttle.setMaxRate (100); // d = 10 ms

    juce::MidiBuffer none;
    int bends = 0, cc1 = 0, cc74 = 0, notes = 0;
    // One pass stands for one millisecond, 200 in all, and each queues a new bend and two
    // controller values, far more than the limit lets out.
    for (juce::uint32 now = 1000; now < 1200; ++now)
    {
        juce::MidiBuffer block;
        block.addEvent (juce::MidiMessage::pitchWheel (1, (int) now), 0);
        block.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (now % 128)), 0);
        block.addEvent (juce::MidiMessage::controllerEvent (1, 74, (int) (now % 128)), 0);
        // This holds at 1000, 1050, 1100 and 1150, which gives the four notes expected below.
        if (now % 50 == 0)
            block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        throttle.queueBlock (block, none);
        sent.clear ();
        throttle.pump (now, [&] (const juce::MidiMessage& m) { sent.push_back (m); });
        for (auto& m : sent)
        {
            bends += m.isPitchWheel ();
            cc1 += m.isControllerOfType (1);
            cc74 += m.isControllerOfType (74);
            notes += m.isNoteOn ();
        }
    }
    // One bend every 10 ms makes 20 in 200 ms. The 10 expected for controller 74 and the 5 for
    // controller 1 mean gaps of 2 d and 4 d. The tolerance of 2 allows for the edges of the run.
    EXPECT_NEAR (bends, 20, 2);
    EXPECT_NEAR (cc74, 10, 2);
    EXPECT_NEAR (cc1, 5, 2);
    EXPECT_EQ (notes, 4);
    EXPECT_GT (throttle.getHeldBackCount (), 0);
}

TEST (MidiOutThrottle, PassthroughOffDropsEchoesOfTheIncomingMidi)
{
    MidiOutThrottle throttle;
    std::vector<juce::MidiMessage> sent;
    throttle.open ();
    throttle.setPassthrough (false);
    juce::MidiBuffer incoming, out;
    incoming.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    out.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    out.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 100), 0);
    // The note on channel 1 also stands in the incoming buffer, so it counts as an echo and is
    // dropped. The one on channel 2 has no match there and has to pass.
    throttle.queueBlock (out, incoming);
    throttle.pump (0, [&] (const juce::MidiMessage& m) { sent.push_back (m); });
    ASSERT_EQ (sent.size (), 1u);
    EXPECT_EQ (sent[0].getNoteNumber (), 61);
}

TEST (MidiOutThrottle, ClosingDiscardsWhatWaitsWithoutMovingTheWriter)
{
    MidiOutThrottle throttle;
    throttle.open ();
    juce::MidiBuffer out, none;
    out.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    throttle.queueBlock (out, none);
    EXPECT_EQ (throttle.getQueue ().size (), 1);
    throttle.close ();
    EXPECT_EQ (throttle.getQueue ().size (), 0);
    throttle.queueBlock (out, none);
    EXPECT_EQ (throttle.getQueue ().size (), 0) << "a closed throttle lets nothing in";
    // The producer keeps writing after its own index; the ring stays consistent.
    throttle.open ();
    // The size is 1 and not 3: the note discarded by close and the one refused while closed do not
    // come back.
    throttle.queueBlock (out, none);
    EXPECT_EQ (throttle.getQueue ().size (), 1);
}

TEST (MidiBridgeOut, ClosingTheOutputClosesItsThrottle)
{
    MidiBridgeOut bridge;
    EXPECT_FALSE (bridge.getThrottle ().isOpen ()) << "no output, no queue";
    // The throttle is opened directly, so the test needs no MIDI device.
    bridge.getThrottle ().open ();
    juce::MidiBuffer out, none;
    out.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    bridge.queueBlock (out, none);
    EXPECT_EQ (bridge.getThrottle ().getQueue ().size (), 1);
    bridge.closeOutput ();
    EXPECT_FALSE (bridge.getThrottle ().isOpen ());
    EXPECT_EQ (bridge.getThrottle ().getQueue ().size (), 0);
    EXPECT_TRUE (bridge.currentOutputId ().isEmpty ());
}

TEST (MidiOutThrottle, LiftingTheLimitSendsTheHeldBackValues)
{
    MidiOutThrottle throttle;
    throttle.open ();
    throttle.setMaxRate (10); // 100 ms apart
    std::vector<juce::MidiMessage> sent;
    const auto collect = [&] (const juce::MidiMessage& m) { sent.push_back (m); };
    juce::MidiBuffer none;
    // All three bends are pumped at time 1000. The first goes out at once, and 200 and then 300
    // are held back, with the newer value replacing the older.
    for (int value : {100, 200, 300})
    {
        juce::MidiBuffer block;
        block.addEvent (juce::MidiMessage::pitchWheel (1, value), 0);
        throttle.queueBlock (block, none);
        throttle.pump (1000, collect);
    }
    ASSERT_EQ (sent.size (), 1u);
    // A rate of 0 means no limit. The next pump comes 1 ms later, well before the old gap of 100
    // ms is over, so only the lifted limit can let the bend out.
    throttle.setMaxRate (0);
    throttle.pump (1001, collect);
    ASSERT_EQ (sent.size (), 2u) << "the last held-back bend is not lost";
    EXPECT_EQ (sent[1].getPitchWheelValue (), 300);
}

// Every event of the block's output reaches the port in order, a system-exclusive message too.
TEST (MidiOutThrottle, ASystemExclusiveMessageOfTheBlockReachesThePort)
{
    MidiOutThrottle throttle;
    throttle.open ();
    const juce::uint8 sysex[] = {0xf0, 0x7e, 0x7f, 0x06, 0x01, 0x00, 0x11, 0x22, 0x33, 0xf7};
    juce::MidiBuffer block, none;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block.addEvent (sysex, (int) sizeof (sysex), 1);
    block.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    throttle.queueBlock (block, none);
    std::vector<juce::MidiMessage> sent;
    throttle.pump (1000, [&] (const juce::MidiMessage& m) { sent.push_back (m); });
    ASSERT_EQ (sent.size (), 3u);
    EXPECT_TRUE (sent[1].isSysEx ());
    // The size has to match all 10 bytes of the array, so a message that is cut short would show
    // here.
    EXPECT_EQ (sent[1].getRawDataSize (), (int) sizeof (sysex));
    throttle.close ();
}
