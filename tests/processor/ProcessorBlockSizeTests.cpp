/*
 * Plays a looped pattern through blocks of wildly changing size, from empty to 32 times the
 * prepared size, and checks the MIDI and audio that come out. Each block adds to one running tally
 * of misplaced events, bad samples, sounding notes and allocations, which is judged after the
 * transport has stopped. A second test holds one note through oversized blocks and looks for sound
 * in every part of them.
 */
#include "instruments/BuiltInInstruments.h"
#include "processor/ProcessorParts.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// Hosts send what they like: single samples, empty blocks, and blocks far past what they
// prepared for.
constexpr int preparedBlock = 256;
// Large and tiny sizes stand side by side, so what one block leaves over meets a very different
// one next. One round is 16451 samples, about a third of a second at 48 kHz.
constexpr std::array<int, 13> blockSizes{256, 1, 17, 0, 64, 1000, 4096, 3, 8192, 255, 2048, 512, 7};
// This has to be the largest entry above, because the audio storage is reserved from it once and
// later resizes rely on that.
constexpr int largestBlock = 8192;

struct Sounding
{
    // One flag per channel and key, as a simple receiver would keep it: two note-ons of the same
    // key are ended by one note-off.
    std::array<std::array<bool, 128>, 16> on{};

    void add (const juce::MidiMessage& m)
    {
        // Messages without a channel report 0, which would give index -1. They are clamped to the
        // first channel, where none of the branches below applies to them.
        auto& channel = on[(size_t) juce::jlimit (0, 15, m.getChannel () - 1)];
        if (m.isNoteOn ())
            channel[(size_t) m.getNoteNumber ()] = true;
        else if (m.isNoteOff ())
            channel[(size_t) m.getNoteNumber ()] = false;
        else if (m.isAllNotesOff () || m.isAllSoundOff ())
            channel.fill (false);
    }

    int count () const
    {
        int n = 0;
        for (const auto& ch : on)
            for (bool b : ch)
                n += b;
        return n;
    }
};

// One of these lasts for a whole case, as a note begun in one block may end in a much later one.
struct BlockRun
{
    int eventsOutside = 0, badSamples = 0, noteOns = 0;
    std::size_t allocations = 0;
    Sounding host;
    juce::MidiBuffer midi; // the host's buffer, kept from block to block as hosts keep theirs
};

void runBlock (ProcessorRig& rig, int size, BlockRun& out, bool counted)
{
    rig.audio.setSize (2, size, false, false, true); // keeps the largest block's storage
    // The resize leaves the contents undefined, so the input is silenced first.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (rig.audio.getWritePointer (c), 0.0f, size);
    auto& midi = out.midi;
    midi.clear ();
    {
        // The scope covers the audio call alone; the reading of events below is not counted.
        AllocationScope scope;
        rig.processor.processBlock (rig.audio, midi);
        if (counted)
            out.allocations += scope.count ();
    }
    for (const auto m : midi)
    {
        // In an empty block position 0 is still accepted, since there is no sample to point at.
        // Otherwise the last valid position is size - 1.
        if (m.samplePosition < 0 || m.samplePosition >= juce::jmax (1, size))
            ++out.eventsOutside;
        const auto msg = m.getMessage ();
        out.noteOns += msg.isNoteOn ();
        out.host.add (msg);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < size; ++i)
            if (const float v = rig.audio.getSample (c, i); ! std::isfinite (v) || std::abs (v) > 8.0f)
                ++out.badSamples;
}
} // namespace

TEST (ProcessorBlockSize, AnyBlockSizeKeepsEventsInTheBlockEndsEveryNoteAndAllocatesNothing)
{
    struct Case
    {
        const char* what;
        InstrumentMode instrument;
        OutputMode output;
    };
    const Case cases[] = {
        {"synth, MPE", InstrumentMode::synth, OutputMode::mpe},
        {"synth, MonoBend", InstrumentMode::synth, OutputMode::monoBend},
        {"sampler, MPE", InstrumentMode::sampler, OutputMode::mpe},
        {"SoundFont player, MPE", InstrumentMode::soundFont, OutputMode::mpe},
        {"kit, MonoBend", InstrumentMode::kit, OutputMode::monoBend},
        {"hosted plug-in slot, MPE", InstrumentMode::hostedPlugin, OutputMode::mpe},
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig (QuirkstaveAudioProcessor::Edition::instrument, 48000.0, preparedBlock);
        // The buffer is grown to the largest size up front, so the resize before each block can
        // reuse its storage.
        rig.audio.setSize (2, largestBlock);
        auto& p = rig.processor;
        p.setInstrumentMode (c.instrument);
        p.getParts ().getSketchSettings ().midiOutputMode = (int) c.output;
        p.getParts ().getSketchSettings ().metronomeOn = true;
        p.getParts ().getSketchSettings ().metroSound = 2; // MIDI click: its note-off may fall in a later block
        p.getParts ().getMainSequence ().setNotes (patternOf (48, 0.25, 0.6));
        p.setLoopRange (0.0, 4.0); // wraps inside large blocks
        p.getTransportAndPreview ().start (0.0);

        BlockRun run;
        // The first round of all 13 sizes is not counted, so each size has been met once before
        // allocations matter.
        for (int cycle = 0; cycle < 12; ++cycle)
            for (const int size : blockSizes)
                runBlock (rig, size, run, cycle > 0);
        EXPECT_GT (run.noteOns, 30) << c.what; // two passes of the loop

        p.getTransportAndPreview ().stop ();
        // These blocks after the stop give pending note-offs somewhere to go, the click's
        // included. They are counted as well, so stopping must not allocate either.
        for (const int size : {37, 1, 300})
            runBlock (rig, size, run, true);

        EXPECT_EQ (run.eventsOutside, 0) << c.what;
        EXPECT_EQ (run.badSamples, 0) << c.what;
        EXPECT_EQ (run.host.count (), 0) << c.what << ": every note ends after the stop";
        EXPECT_EQ (run.allocations, 0u) << c.what;
    }
}

TEST (ProcessorBlockSize, BlocksPastThePreparedSizeReachTheInstrumentWhole)
{
    // The built-in synth sounds through a block eight times the prepared size: the tail of the
    // block is not left silent or cut off.
    ProcessorRig rig (QuirkstaveAudioProcessor::Edition::instrument, 48000.0, preparedBlock);
    auto& p = rig.processor;
    p.setInstrumentMode (InstrumentMode::synth);
    quirkstave::NoteData held;
    held.nn = 60;
    held.start = 0.0;
    held.len = 8.0;
    held.vel = 100;
    p.getParts ().getMainSequence ().setNotes ({held});
    p.getTransportAndPreview ().start (0.0);
    // Four blocks of 2048 samples last about 0.17 seconds, far less than the note's 8 beats, so it
    // is still held when the last block is measured.
    const int size = 8 * preparedBlock;
    rig.audio.setSize (2, size);
    for (int block = 0; block < 4; ++block)
    {
        // Clearing the buffer keeps sound left from the block before from passing as new output.
        rig.audio.clear ();
        juce::MidiBuffer midi;
        p.processBlock (rig.audio, midi);
    }
    // The last block is measured in eight parts of 256 samples, so silence in the tail is not
    // hidden by the loud start, and the message names the part.
    for (int part = 0; part < 8; ++part)
        EXPECT_GT (rig.audio.getMagnitude (0, part * preparedBlock, preparedBlock), 0.001f)
            << "part " << part << " of the block";
}
