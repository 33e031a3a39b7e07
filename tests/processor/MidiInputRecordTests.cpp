/*
 * Feeds MIDI through whole processor blocks and checks what the roll host reports afterwards: the
 * learned modulation source, the live value of each source, the held pitches and whether a note
 * came in. A learn is a handshake of three steps: arm it, run a block holding a control, then take
 * the result. A note-on usually goes in first, because its channel decides which later bends and,
 * for a learn, which controls count. The last test repeats the same cycle while counting heap
 * allocations in the audio call.
 */
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchLists.h"
#include "processor/SketchRecords.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"

#include <vector>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// The messages get sample positions 0, 1, 2 and so on, so the order of the list is the order in
// which the block is read.
juce::MidiBuffer blockOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int at = 0;
    for (const auto& m : messages)
        midi.addEvent (m, at++);
    return midi;
}

using Msg = juce::MidiMessage;
} // namespace

// A route learns from the trigger keys' controls: in trigger playback, the first control on the
// channel of the last trigger key (channel 3 here), or the channel-1 wheel while a route takes it.
// Outside trigger playback, and on other channels, nothing is learned.
TEST (MidiInputRecord, ARouteLearnTakesTheFirstControlOfTheTriggerKeys)
{
    struct Case
    {
        const char* what;
        std::vector<Msg> moved;
        // The cc is compared only after a successful learn, so the 0 in the -1 rows is not
        // checked. Source 5 reports the real controller number, 7 or 11 below; the other sources
        // expect 1.
        int source, cc; // -1: nothing learned, the learn stays armed
        bool wheelRoute = false;
    };
    // Channel 3 is the trigger key's channel in every row, since the loop plays its note there.
    // Controller 74 has a source of its own (3), while other controllers share source 5.
    const std::vector<Case> cases{
        {"channel pressure", {Msg::channelPressureChange (3, 40)}, 2, 1},
        {"pressure on another channel", {Msg::channelPressureChange (5, 40)}, -1, 0},
        {"slide", {Msg::controllerEvent (3, 74, 90)}, 3, 1},
        {"another controller", {Msg::controllerEvent (3, 7, 90)}, 5, 7},
        {"a controller on another channel", {Msg::controllerEvent (9, 7, 90)}, -1, 0},
        {"the first of two controllers", {Msg::controllerEvent (3, 11, 1), Msg::controllerEvent (3, 1, 5)}, 5, 11},
        {"a bend on the trigger key's channel", {Msg::pitchWheel (3, 9000)}, 1, 1},
        {"the wheel on channel 1 while a route takes it", {Msg::pitchWheel (1, 9000)}, 4, 1, true},
        {"the wheel on channel 1 with no route for it", {Msg::pitchWheel (1, 9000)}, -1, 0},
        {"a bend on a third channel is neither", {Msg::pitchWheel (6, 9000)}, -1, 0},
        {"notes and polyphonic pressure are no source",
         {Msg::noteOn (4, 70, (juce::uint8) 60), Msg::aftertouchChange (3, 60, 50)},
         -1,
         0},
    };
    // Each row runs in both playback modes. In mode 0 the same input has to leave the learn
    // untouched, so the row's source then gives way to -1.
    for (const int mode : {0, 1})
        for (const auto& c : cases)
        {
            // A new processor for each case keeps the trigger channel, the routes and a learned
            // result from leaking into the next row.
            ProcessorRig rig;
            auto& p = rig.processor;
            if (c.wheelRoute)
            {
                TriggerModRoute wheel;
                wheel.source = 4;
                wheel.target = 1;
                {
                    // The list is replaced under the trigger lock, and the inner scope gives the
                    // lock back before the cues are published. Publishing comes last so that it
                    // sees the new route.
                    const juce::ScopedLock sl (p.sketchDoc.triggerLock);
                    p.getParts ().getSketchLists ().triggerModRoutes = {wheel};
                }
                p.publishTriggerCues ();
            }
            p.getParts ().getSketchSettings ().playbackMode = mode;
            rig.run (blockOf ({Msg::noteOn (3, 60, (juce::uint8) 100)})); // with no cues any key is a trigger key
            // Arming follows the note's block, so the note only sets the trigger channel and the
            // learn sees nothing but the row's own messages.
            p.getParts ().getRollHost ().setModSourceLearnArmed (true);
            EXPECT_TRUE (p.getParts ().getRollHost ().isModSourceLearnArmed ());
            // The event count serves as the position: 0 for the first message, 1 for the second.
            // In the row with two controllers this puts 11 ahead of 1, and 11 has to win.
            juce::MidiBuffer moved;
            for (const auto& m : c.moved)
                moved.addEvent (m, moved.getNumEvents ());
            rig.run (moved);
            int source = -1, cc = 0;
            const bool learned = p.getParts ().getRollHost ().takeLearnedModSource (source, cc);
            const auto what = juce::String (c.what) + (mode == 1 ? " (trigger playback)" : " (pattern playback)");
            // For the slide row this gives 3 in mode 1 and -1 in mode 0. With -1, the take has to
            // return false and the learn has to be still armed.
            const int expected = mode == 1 ? c.source : -1;
            EXPECT_EQ (learned, expected >= 0) << what;
            // A successful learn disarms itself, so a second control cannot replace the result. A
            // control that does not count leaves the learn waiting.
            EXPECT_EQ (p.getParts ().getRollHost ().isModSourceLearnArmed (), expected < 0) << what;
            if (learned)
            {
                EXPECT_EQ (source, c.source) << what;
                EXPECT_EQ (cc, c.cc) << what;
                // Taking the result consumes it, so a caller that polls sees each learn once.
                EXPECT_FALSE (p.getParts ().getRollHost ().takeLearnedModSource (source, cc)) << what << ": taken once";
            }
        }
}

// Three ways to end up with nothing: arming again over a waiting result, disarming over a waiting
// result, and moving a control while disarmed.
TEST (MidiInputRecord, CancellingOrRearmingForgetsWhatWasLearned)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.getParts ().getSketchSettings ().playbackMode = 1;
    rig.run (blockOf ({Msg::noteOn (1, 60, (juce::uint8) 100)})); // channel 1 holds the trigger key
    p.getParts ().getRollHost ().setModSourceLearnArmed (true);
    rig.run (blockOf ({Msg::controllerEvent (1, 20, 3)}));
    p.getParts ().getRollHost ().setModSourceLearnArmed (true); // armed again before the window took it
    int source = -1, cc = 0;
    EXPECT_FALSE (p.getParts ().getRollHost ().takeLearnedModSource (source, cc));
    // The learn is still armed from the second call, so this pressure gives the disarming below a
    // result to discard.
    rig.run (blockOf ({Msg::channelPressureChange (1, 3)}));
    p.getParts ().getRollHost ().setModSourceLearnArmed (false);
    EXPECT_FALSE (p.getParts ().getRollHost ().takeLearnedModSource (source, cc));
    rig.run (blockOf ({Msg::controllerEvent (1, 21, 3)}));
    EXPECT_FALSE (p.getParts ().getRollHost ().takeLearnedModSource (source, cc)) << "disarmed: nothing is learned";
}

TEST (MidiInputRecord, TheLiveSourcesFollowTheInput)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    // Before any input both bend sources read 8192, the centre of the 14-bit wheel range 0 to
    // 16383. A source number outside the known ones reads -1.
    EXPECT_EQ (p.getParts ().getRollHost ().liveModInput (1, 0), 8192);
    EXPECT_EQ (p.getParts ().getRollHost ().liveModInput (4, 0), 8192);
    EXPECT_EQ (p.getParts ().getRollHost ().liveModInput (0, 0), -1);
    // The note on channel 3 ties source 1 to that channel's bend, 12000, while source 4 reads
    // channel 1's 300. The 16000 on channel 7 must appear in neither. Pressure and controllers
    // arrive on channels 9 and 2, which shows that their live values do not depend on the note's
    // channel.
    rig.run (blockOf ({Msg::noteOn (3, 60, (juce::uint8) 77), Msg::pitchWheel (3, 12000), Msg::pitchWheel (1, 300),
                       Msg::pitchWheel (7, 16000), Msg::channelPressureChange (9, 55), Msg::controllerEvent (2, 74, 99),
                       Msg::controllerEvent (2, 0, 12), Msg::controllerEvent (2, 127, 126)}));
    struct Case
    {
        int source, cc, value;
    };
    // Controller 74 can be read as source 3 or as source 5 with cc 74. Controller numbers are
    // limited to 0 to 127, so 300 reads controller 127 and gives 126. Source 6 is the velocity of
    // the latest note, 77 here.
    for (const auto& c : std::vector<Case>{{1, 0, 12000},
                                           {4, 0, 300},
                                           {2, 0, 55},
                                           {3, 0, 99},
                                           {5, 74, 99},
                                           {5, -4, 12}, // a negative controller reads controller 0
                                           {5, 300, 126},
                                           {6, 0, 77},
                                           {9, 0, -1}})
        EXPECT_EQ (p.getParts ().getRollHost ().liveModInput (c.source, c.cc), c.value) << c.source << " " << c.cc;

    // The computer keyboard's notes come in through the injected ring and count as input too.
    p.pushInjectedMidiMessage (Msg::noteOn (5, 64, (juce::uint8) 30));
    // This block has no host MIDI, so a velocity of 30 can only come from the injected note.
    rig.run ();
    EXPECT_EQ (p.getParts ().getRollHost ().liveModInput (6, 0), 30);
    p.pushInjectedMidiMessage (Msg::pitchWheel (5, 100));
    rig.run ();
    EXPECT_EQ (p.getParts ().getRollHost ().liveModInput (1, 0), 100) << "channel 5 now holds the trigger note";
}

TEST (MidiInputRecord, TheInputMarkersAndTheHeldPitchesPerChannel)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    EXPECT_FALSE (p.getParts ().getRollHost ().hasMidiInput ());
    rig.run (blockOf ({Msg::controllerEvent (1, 1, 64)}));
    EXPECT_FALSE (p.getParts ().getRollHost ().hasMidiInput ()) << "a controller is no played note";

    // With a range of 2 semitones, 4096 above the centre is half of the upward travel: 4096 / 8192
    // * 2 = 1 semitone. Key 62 is therefore held at pitch 63.
    p.getParts ().getObservation ().recordBendRange = 2;
    rig.run (blockOf ({Msg::noteOn (4, 62, (juce::uint8) 90), Msg::pitchWheel (4, 8192 + 4096)}));
    EXPECT_TRUE (p.getParts ().getRollHost ().hasMidiInput ());
    auto held = p.getParts ().getRollHost ().heldInputPitches ();
    // The mask has one bit per channel, counted from 0, so channel 4 sets bit 3. The pitches array
    // uses the same index.
    EXPECT_EQ (held.mask, 1u << 3);
    EXPECT_FLOAT_EQ (held.pitches[3], 63.0f);

    rig.run (blockOf ({Msg::noteOff (4, 62)}));
    // The note-off clears the channel's bit at once, while hasMidiInput still reports the recent
    // note although no key is down.
    EXPECT_EQ (p.getParts ().getRollHost ().heldInputPitches ().mask, 0u);
    EXPECT_TRUE (p.getParts ().getRollHost ().hasMidiInput ()) << "a note came in just now";
}

TEST (MidiInputRecord, ArmedBlocksFullOfControlsDoNotAllocate)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.getParts ().getSketchSettings ().playbackMode = 1; // where the controls are learned
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    for (int block = 0; block < 400; ++block)
    {
        // A learn ends at its first control, so it is armed again every seventh block to repeat
        // that path. As 7 and 16 share no factor, the armed blocks fall on all 16 channels in
        // turn.
        if (block % 7 == 0)
            p.getParts ().getRollHost ().setModSourceLearnArmed (true);
        int source = 0, cc = 0;
        p.getParts ().getRollHost ().takeLearnedModSource (source, cc);
        midi.clear ();
        midi.addEvent (Msg::noteOn (1 + block % 16, 40 + block % 40, (juce::uint8) 90), 0);
        midi.addEvent (Msg::controllerEvent (1 + block % 16, block % 128, block % 128), 1);
        midi.addEvent (Msg::pitchWheel (1 + block % 16, block * 40 % 16384), 2);
        midi.addEvent (Msg::channelPressureChange (1 + block % 16, block % 128), 3);
        midi.addEvent (Msg::noteOff (1 + block % 16, 40 + block % 40), 4);
        // The scope opens after the buffer is filled, so growth caused by the test's own events is
        // not counted.
        quirkstave::test::AllocationScope scope;
        p.processBlock (rig.audio, midi);
        // The first two blocks may still allocate once as they set things up; from the third on
        // the count has to stay 0.
        if (block >= 2)
            allocations += scope.count ();
    }
    EXPECT_EQ (allocations, 0u);
}
