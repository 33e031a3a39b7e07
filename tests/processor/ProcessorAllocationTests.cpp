/*
 * Runs thousands of audio blocks under different loads and expects processBlock to make no heap
 * allocation once it has warmed up. Steps that belong to the message thread or to an outside
 * sender happen between blocks, outside the AllocationScope that does the counting. Three of the
 * tests also expect the processor's count of silent blocks to stay 0. Checks at the end, such as
 * active voices or posted learns, show that the load was really there, because an idle processor
 * would pass the allocation check for nothing.
 */
#include "engine/MidiEngine.h"
#include "processor/BlockObservation.h"
#include "processor/FxChain.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorParts.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerLearnMailbox.h"
#include "processor/VoiceInput.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NoteBuilder.h"

using namespace quirkstave;

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

namespace
{
// Notes start every quarter beat and last 0.2, so they do not overlap. Keys step by 5 within 48 to
// 83: 48, 53, 58 and on to 83, then 52. With 32 notes the pattern fills 8 beats, the loop length
// set in the first test.
std::vector<quirkstave::NoteData> someNotes (int count)
{
    std::vector<quirkstave::NoteData> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (noteOf (48 + (i * 5) % 36, i * 0.25, 0.2).withPitch ({{0.0, 0.0}, {1.0, 0.5}}));
    return notes;
}
} // namespace

TEST (ProcessorAllocation, BusyBlocksWithSysExAnOpenSinkEffectMidiAndAStateSwitchDoNotAllocate)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.setInstrumentMode (InstrumentMode::synth);
    p.getParts ().getMainSequence ().setNotes (someNotes (32));
    quirkstave::NoteSequence::StateList states;
    // State 1 gets 8 notes and state 2 gets 16, so the later switch changes the amount of data
    // too.
    for (int i = 1; i <= 2; ++i)
    {
        quirkstave::NoteSequence::SequenceState st;
        st.id = i;
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (someNotes (8 * i));
        states.push_back (st);
    }
    p.getParts ().getMainSequence ().setStates (states, 1, 3);
    p.getParts ().getMidiBridge ().getThrottle ().open (); // the blocks queue for the port as with a device open
    p.getParts ().getFxChain ().slots[0].recvMidi = true;  // the effect chain asks for the block's MIDI
    p.getParts ().getSketchSettings ().metronomeOn = true;
    p.getParts ().getSketchSettings ().metroSound = 2;
    p.setLoopRange (0.0, 8.0);

    juce::uint8 sysexBody[40];
    // The values 0 to 39 stay below 128, as the data bytes of a system-exclusive message must.
    for (int i = 0; i < 40; ++i)
        sysexBody[i] = (juce::uint8) i;
    const auto sysex = juce::MidiMessage::createSysExMessage (sysexBody, 40);
    juce::MidiBuffer midi; // the host's buffer, as small as a host may keep it
    std::size_t allocations = 0;
    for (int block = 0; block < 3000; ++block)
    {
        // Message-thread steps, outside the counted blocks. The first blocks are quiet, so the host's
        // buffer has never held more than a few events when the busy ones come.
        if (block == 50)
            p.getTransportAndPreview ().start (0.0);
        // The switch comes while the transport is running, so the blocks after it have to take up
        // the new notes without allocating.
        if (block == 1500)
            p.getParts ().getMainSequence ().playStateNotes (2);
        if (block == 2000)
            p.getTransportAndPreview ().requestPanic ();
        midi.clear ();
        // Each busy block releases the key that was started six blocks earlier. Block 60 starts
        // key 60 and releases 66, which block 54 started.
        if (block >= 50 && block % 3 == 0)
        {
            midi.addEvent (sysex, 7);
            midi.addEvent (juce::MidiMessage::noteOn (2, 60 + block % 12, (juce::uint8) 90), 9);
            midi.addEvent (juce::MidiMessage::noteOff (2, 60 + (block + 6) % 12), 11);
        }
        // Events are added before the scope opens, so growth of the buffer there is free. Growth
        // inside processBlock, when the processor adds its own output, is counted.
        quirkstave::test::AllocationScope scope;
        p.processBlock (rig.audio, midi);
        if (block >= 2)
            allocations += scope.count ();
    }
    EXPECT_EQ (allocations, 0u);
    // The playing state has to be 2, which shows that the switch was carried out and not merely
    // requested.
    EXPECT_EQ (p.getParts ().getMainSequence ().getPlayingStateId (), 2);
    EXPECT_EQ (p.getSilentBlockCount (), 0);
    p.getParts ().getMidiBridge ().getThrottle ().close ();
}

TEST (ProcessorAllocation, SteadyBlocksNeitherAllocateNorWait)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    rig.processor.setLoopRange (0.0, 4.0);
    rig.processor.getTransportAndPreview ().start (0.0);
    auto& s = rig.processor.getParts ().getSketchSettings ();
    s.metronomeOn = true;
    s.metroSound = 2;
    juce::MidiBuffer in;
    in.ensureSize (4096);
    // These 100 blocks are the warm-up. The scope below counts from its first block on, without an
    // allowance.
    for (int i = 0; i < 100; ++i)
        rig.run ();

    juce::MidiBuffer midi;
    // The scope encloses the whole loop, addEvent included, so the buffer needs its room
    // beforehand.
    midi.ensureSize (65536);
    quirkstave::test::AllocationScope scope;
    for (int i = 0; i < 10000; ++i)
    {
        midi.clear ();
        // The wheel value moves from 8192 to 8291 and starts over, so each block brings a changed
        // bend.
        midi.addEvent (juce::MidiMessage::pitchWheel (2, 8192 + (i % 100)), 5);
        rig.processor.processBlock (rig.audio, midi);
    }
    EXPECT_EQ (scope.count (), 0u);
    EXPECT_EQ (rig.processor.getSilentBlockCount (), 0);
}

TEST (ProcessorAllocation, SteadyBlocksWithAThousandNotesNeitherAllocateNorWait)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 128);
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    rig.processor.getParts ().getMainSequence ().setNotes (patternOf (1000, 0.0625, 0.5));
    rig.processor.setLoopRange (0.0, 64.0);
    rig.processor.getTransportAndPreview ().start (0.0);
    for (int i = 0; i < 200; ++i)
        rig.run ();

    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    std::size_t allocations = 0;
    {
        // The count is read before this scope ends, which keeps the expectations below out of the
        // measurement.
        quirkstave::test::AllocationScope scope;
        for (int i = 0; i < 10000; ++i)
        {
            midi.clear ();
            rig.processor.processBlock (rig.audio, midi);
        }
        allocations = scope.count ();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (rig.processor.getSilentBlockCount (), 0);
    // Voices still sounding at the end show that the engine was playing the pattern during the
    // run.
    EXPECT_GT (rig.processor.getParts ().getMidiEngine ().getActiveVoiceCount (), 0);
}

TEST (ProcessorAllocation, BlocksWithAVoiceBusAndATriggerLearnDoNotAllocate)
{
    QuirkstaveAudioProcessor p;
    // The buses are enabled before prepareToPlay, so that it prepares with the extra inputs
    // present. The two assertions after it stop the test early if the analysis or the voice bus is
    // not running, as the blocks would then exercise neither.
    p.enableAllBuses ();
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (p.getParts ().getInputRecorder ().isAnalysisActive ());
    ASSERT_TRUE (p.getParts ().getVoiceBus ().isConnected ());
    // This second bus object, opened by the processor's own index, plays the sender.
    VoiceBus bus;
    ASSERT_TRUE (bus.open (p.getVoiceBusIndex ()));
    const std::vector<float> burst (20000, 0.25f);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int posted = 0;
    std::size_t allocations = 0;
    for (int block = 0; block < 3000; ++block)
    {
        // Message-thread and sender steps, outside the counted blocks.
        if (block % 50 == 0)
        {
            // Every 50 blocks the test acts as the reader of the mailbox: it notes whether a
            // result was posted, then clears the flag to make room for the next one.
            posted += p.getParts ().getTriggerLearn ().pendingLearn.full.load () ? 1 : 0;
            p.getParts ().getTriggerLearn ().pendingLearn.full = false;
            // The counter is raised before and after the slot changes, so a value read in between
            // differs from the one on either side. Both steps have to stay around the write.
            ++p.getParts ().getTriggerLearn ().triggerLearnSequence;
            p.getParts ().getTriggerLearn ().triggerLearnSlot = (block / 50) % 16;
            ++p.getParts ().getTriggerLearn ().triggerLearnSequence;
        }
        if (block % 7 == 0)
            p.pushGuiMidiMessage (juce::MidiMessage::noteOn (3, 40 + block % 40, (juce::uint8) 80));
        // The note-off comes three blocks after its note-on and subtracts them to find the key:
        // block 7 starts key 47 and block 10 releases it.
        if (block % 7 == 3)
            p.pushGuiMidiMessage (juce::MidiMessage::noteOff (3, 40 + (block - 3) % 40));
        // Blocks 100, 600, 1100 and so on send 20000 samples at once instead of 512. That is the
        // full length of the burst vector, so a larger count would read past its end.
        const int count = block % 500 == 100 ? 20000 : 512;
        if (block < 1000 || block > 1100)
            bus.write (burst.data (), count, 48000.0);
        else
            bus.writeSamples (burst.data (), count); // the sender's counter stands still: the bus goes stale
        const bool loud = block >= 200 && block < 210;
        // Both channels are refilled each time because processBlock writes its output into the
        // same buffer. Blocks 200 to 209 carry a level of 0.1 and the rest are silent.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), loud ? 0.1f : 0.0f, 512);
        midi.clear ();
        if (block % 11 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), 3);

        quirkstave::test::AllocationScope scope;
        p.processBlock (audio, midi);
        if (block >= 2)
            allocations += scope.count ();
    }
    EXPECT_EQ (allocations, 0u);
    // There are 60 requests in 3000 blocks and the mailbox is looked at just before each, so at
    // most 59 results can be seen. More than 50 means nearly every request was answered.
    EXPECT_GT (posted, 50);
    EXPECT_GT (p.getParts ().getInputRecorder ().droppedTotal.load (), 0);
    EXPECT_GT (p.getParts ().getInputRecorder ().pluginInputCount.load (), 0);
}
