/*
 * Checks how controller lanes turn into MIDI while the transport runs. A test gives lanes to the
 * main sequence, starts the transport at a chosen beat, runs blocks and reads the controllers back
 * with their sample positions. The last test plays many lanes at once and counts the memory
 * allocations made inside the blocks.
 */
#include "processor/ProcessorParts.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"

using namespace quirkstave;

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

namespace
{
CCAutomationLane rampLane (int id, int cc, int ch, double from, double to, double overBeats)
{
    CCAutomationLane lane;
    lane.id = id;
    lane.cc = cc;
    lane.ch = ch;
    lane.CCP = {{0.0, from}, {overBeats, to}};
    return lane;
}

// Positions are kept beside the values because the loop test depends on where in the block a value
// is sent.
std::vector<std::pair<int, int>> controllersOf (const juce::MidiBuffer& b, int cc) // (sample, value)
{
    std::vector<std::pair<int, int>> out;
    for (const auto m : b)
    {
        const auto msg = m.getMessage ();
        if (msg.isController () && msg.getControllerNumber () == cc)
            out.emplace_back (m.samplePosition, msg.getControllerValue ());
    }
    return out;
}
} // namespace

TEST (ProcessorCCLanes, LanesPlayWhileTheTransportPlaysAndStayQuietWhenStopped)
{
    ProcessorRig rig;
    rig.processor.getParts ().getMainSequence ().setCCLanes ({rampLane (1, 74, 2, 0.0, 1.0, 4.0)});
    EXPECT_TRUE (controllersOf (rig.run (), 74).empty ()) << "stopped";

    rig.processor.getTransportAndPreview ().start (2.0);
    const auto sent = controllersOf (rig.run (), 74);
    ASSERT_FALSE (sent.empty ());
    // Halfway up the ramp the lane stands at 0.5, and 0.5 * 127 = 63.5 is sent as 64, at the very
    // first sample.
    EXPECT_EQ (sent.front (), std::make_pair (0, 64)) << "beat 2 of a 0..1 ramp over 4 beats";
}

TEST (ProcessorCCLanes, ABlockSplitAtTheLoopEndPlaysBothPiecesInPlace)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats at 120 bpm
    CCAutomationLane lane;
    lane.id = 1;
    lane.cc = 11;
    lane.ch = 1;
    lane.CCP = {{0.0, 0.0}, {3.5, 0.0}, {3.6, 1.0}};
    rig.processor.getParts ().getMainSequence ().setCCLanes ({lane});
    rig.processor.setLoopRange (0.0, 4.0);
    // The loop end is 0.01 beats away, which is 240 of the block's 480 samples. The first piece
    // sends the 1.0 held since beat 3.6 as 127; the second starts again at beat 0 and sends 0 at
    // sample 240.
    rig.processor.getTransportAndPreview ().start (3.99);
    const auto sent = controllersOf (rig.run (), 11);
    const std::vector<std::pair<int, int>> expected{{0, 127}, {240, 0}};
    EXPECT_EQ (sent, expected);
}

TEST (ProcessorCCLanes, AControllerOutsideTheMidiRangeNeverReachesTheOutput)
{
    ProcessorRig rig;
    CCAutomationLane lane;
    lane.id = 1;
    // Masking to seven bits gives 251 - 128 = 123, hence the search for 123 below.
    lane.cc = 251; // would be All Notes Off once masked
    lane.ch = 0;
    lane.defVal = 0.0;
    rig.processor.getParts ().getMainSequence ().setCCLanes ({lane});
    rig.processor.getTransportAndPreview ().start (0.0);
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE (controllersOf (rig.run (), 123).empty ());
}

TEST (ProcessorAllocation, CCLanePlaybackOnAllChannelsDoesNotAllocate)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    std::vector<CCAutomationLane> lanes;
    for (int i = 0; i < 256; ++i)
        lanes.push_back (
            rampLane (i + 1, (i % 4 == 3) ? -1 : i % 120, i % 3 == 0 ? 0 : 1 + i % 16, 0.0, 1.0, 1.0 + i % 7));
    p.getParts ().getMainSequence ().setCCLanes (lanes);
    p.setLoopRange (0.0, 2.0);
    p.getTransportAndPreview ().start (0.0);

    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    int controllers = 0;
    for (int block = 0; block < 2000; ++block)
    {
        if (block == 1000)
            p.getParts ().getMainSequence ().setCCLanes (lanes); // every lane sends again (message thread, not counted)
        midi.clear ();
        // The scope opens after the lanes are set and the buffer is cleared, so it counts the
        // block alone. The first two blocks are left out of the sum.
        quirkstave::test::AllocationScope scope;
        p.processBlock (rig.audio, midi);
        if (block >= 2)
            allocations += scope.count ();
        for (const auto m : midi)
            controllers += m.getMessage ().isController ();
    }
    EXPECT_EQ (allocations, 0u);
    // Guards against an empty pass: blocks that sent nothing would not allocate either.
    EXPECT_GT (controllers, 1000);
}
