/*
 * Plays MIDI through armed blocks and checks what the recorder hands over, what it allocates and
 * how held input pitches are read. Recorded notes leave the audio side through
 * applyPendingTriggerLearn, one per call until it returns false, and the tests drain them this
 * way. The last test records nothing and follows a held, bent note from the block's observation to
 * the roll's host.
 */
#include "processor/BlockObservation.h"
#include "processor/InterfaceRings.h"
#include "processor/ProcessorParts.h"
#include "processor/Recorder.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
std::vector<NoteData> takeAll (QuirkstaveAudioProcessor& p, std::size_t& largestCapacity)
{
    std::vector<NoteData> out;
    NoteData n;
    while (p.applyPendingTriggerLearn (n))
    {
        // Measured on the note as it was handed over, before push_back: a copied vector need not
        // keep the capacity of its source.
        for (auto c : {n.PP.capacity (), n.PressP.capacity (), n.SlideP.capacity (), n.PanP.capacity ()})
            largestCapacity = std::max (largestCapacity, c);
        out.push_back (n);
    }
    return out;
}
} // namespace

TEST (ProcessorRecording, ATakeAcrossTheLoopWrapSplitsAtTheLoopEndAndReachesTheTick)
{
    ProcessorRig rig; // 128-sample blocks at 48 kHz
    auto& p = rig.processor;
    p.getParts ().getRecordedNotes ().setCaptureEnabled (true);
    p.getParts ().getSketchSettings ().tempoBpm = 120.0;
    p.setLoopRange (0.0, 1.0);
    p.recordArmed = true;
    p.getTransportAndPreview ().start (0.0);
    juce::MidiBuffer on, off;
    on.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 0);
    on.addEvent (juce::MidiMessage::channelPressureChange (2, 64), 64);
    off.addEvent (juce::MidiMessage::noteOff (2, 67), 0);

    rig.run ();
    rig.run (on);
    // One beat is 187.5 blocks: run past the wrap and release a little later.
    for (int b = 0; b < 200; ++b)
        rig.run ();
    // The release comes after 202 blocks, about 1.077 beats, so the note has crossed the loop end
    // once and must arrive in two parts.
    rig.run (off);
    std::size_t capacity = 0;
    const auto notes = takeAll (p, capacity);
    ASSERT_EQ (notes.size (), 2u);
    const double blockBeats = 128.0 / 48000.0 * 2.0;
    EXPECT_NEAR (notes[0].start, blockBeats, 1e-9);
    EXPECT_NEAR (notes[0].start + notes[0].len, 1.0, 1e-9) << "the first part ends at the loop end";
    EXPECT_TRUE (notes[0].prEd);
    // The wrap falls in the middle of a block, so the next block begins about 0.0027 beats into
    // the loop.
    EXPECT_LT (notes[1].start, 0.01) << "the second starts in the block after the wrap";
    EXPECT_EQ (notes[1].nn, 67);
    EXPECT_LT (capacity, 1000u) << "the tick hands the model only the points, not the reserved storage";
}

TEST (ProcessorRecording, RecordingBlocksAllocateNothing)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.getParts ().getRecordedNotes ().setCaptureEnabled (true);
    p.recordArmed = true;
    p.setLoopRange (0.0, 4.0);
    p.getTransportAndPreview ().start (0.0);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    NoteData taken;
    // At 128 samples a block this is 16 beats, or four passes of the loop, so notes split at the
    // wrap fall inside the measured blocks too.
    for (int b = 0; b < 3000; ++b)
    {
        midi.clear ();
        for (int v = 0; v < 32; ++v)
        {
            // 32 voices share the 15 channels from 2 to 16, so voices 0, 15 and 30 all land on
            // channel 2.
            const int ch = 2 + v % 15;
            // Each voice is struck again every 500 blocks and voice v waits for block v, which
            // spreads the note-ons. The note-off goes one sample ahead of the new note-on.
            if (b % 500 == v)
            {
                midi.addEvent (juce::MidiMessage::noteOff (ch, 40 + v), 0);
                midi.addEvent (juce::MidiMessage::noteOn (ch, 40 + v, (juce::uint8) 100), 1);
            }
            midi.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + (b * 37 + v) % 3000), 10);
            midi.addEvent (juce::MidiMessage::channelPressureChange (ch, (b + v) % 128), 20);
        }
        {
            // The scope covers processBlock alone; building the MIDI and draining the notes may
            // allocate. The first two blocks are run but not counted.
            AllocationScope scope;
            p.processBlock (rig.audio, midi);
            if (b >= 2)
                allocations += scope.count ();
        }
        while (p.applyPendingTriggerLearn (taken))
        {
        }
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (p.getParts ().getRecorder ().getDroppedNotes (), 0u);
    // Shows that the blocks really recorded, since a recorder that did nothing would allocate
    // nothing as well.
    EXPECT_GT (p.getParts ().getRecorder ().getRecordedBlocks (), 2900);
}

TEST (ProcessorRecording, HeldInputPitchReadsBendsAtTheChosenRangeAndAutoAtTheOutputs)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
    in.addEvent (juce::MidiMessage::pitchWheel (2, 8192 + 4096), 1); // half the range up

    p.getParts ().getObservation ().recordBendRange = 24;
    rig.run (in);
    ASSERT_NE (p.getParts ().getObservation ().heldNoteView.channelMask.load () & 2u, 0u);
    // Half of a 24 semitone range is 12, and 60 + 12 is 72. Channel 2 is index 1 and bit 1, hence
    // the mask of 2.
    EXPECT_FLOAT_EQ (p.getParts ().getObservation ().heldNoteView.pitch[1].load (), 72.0f);
    EXPECT_EQ (p.getParts ().getObservation ().heldNoteView.bendMask.load (), 2u) << "channel 2 alone is bent";
    EXPECT_FLOAT_EQ (p.getParts ().getObservation ().heldNoteView.bendSum.load (), 0.5f);
    const auto held = p.getParts ().getRollHost ().heldInputPitches ();
    EXPECT_EQ (held.mask, 2u);
    EXPECT_FLOAT_EQ (held.pitches[1], 72.0f) << "the roll reads the same pitch";

    // Auto: the output mode's range (one-channel output, its wheel's range).
    p.getParts ().getObservation ().recordBendRange = 0;
    p.getParts ().getSketchSettings ().midiOutputMode = 1;
    p.getParts ().getSketchSettings ().monoBendRange = 2;
    EXPECT_EQ (p.getParts ().getRollHost ().inputBendRange (), 2);
    // No new MIDI is sent: the held bend stays at half the wheel and is read again with the range
    // of 2, giving 60 + 1.
    rig.run ();
    EXPECT_FLOAT_EQ (p.getParts ().getObservation ().heldNoteView.pitch[1].load (), 61.0f);
    p.getParts ().getSketchSettings ().midiOutputMode = 0;
    p.getParts ().getSketchSettings ().mpePitchBendRange = 0;
    EXPECT_EQ (p.getParts ().getRollHost ().inputBendRange (), 48) << "nothing to go by: 48";
}
