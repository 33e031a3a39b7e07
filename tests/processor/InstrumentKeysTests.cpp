/*
 * Checks which keys are reported as sounding, first on the tracker alone and then through a whole
 * processor. The tracker reads blocks of MIDI through follow and answers with a 128-bit set in two
 * words, which lit decodes. The processor cases run blocks through the rig and read the same set
 * from the roll host, so a change of keys shows only after a block has run. They cover switching
 * instruments while a key is held and stopping the transport in the middle of a note.
 */
#include "processor/InstrumentKeys.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// The upper bits of the key choose the word and the lower six the bit: key 100 is word 1, bit 36.
// The key must lie within 0 to 127, or the index leaves the array.
bool lit (const std::array<juce::uint64, 2>& keys, int key)
{
    return ((keys[(size_t) (key >> 6)] >> (key & 63)) & 1u) != 0;
}

// Places the messages at samples 0, 1, 2 and so on, so they are read back in the order of the
// list.
juce::MidiBuffer blockOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer b;
    int sample = 0;
    for (const auto& m : messages)
        b.addEvent (m, sample++);
    return b;
}
} // namespace

TEST (InstrumentKeys, AKeyPlaysFromItsNoteOnToItsNoteOffOnItsOwnChannel)
{
    using M = juce::MidiMessage;
    struct Case
    {
        const char* what;
        std::initializer_list<juce::MidiMessage> block;
        std::vector<int> litAfter;
    };
    // The rows build on each other, so their order must be kept. Key 60 is held by channels 1 and
    // 3 after the second row; the note-off on channel 1 leaves it lit, and the velocity 0 on
    // channel 3 puts it out.
    const Case cases[] = {
        {"two keys, one above 63",
         {M::noteOn (1, 60, (juce::uint8) 90), M::noteOn (1, 100, (juce::uint8) 90)},
         {60, 100}},
        {"the same key on a second channel", {M::noteOn (3, 60, (juce::uint8) 90)}, {60, 100}},
        {"one channel's note-off keeps the other's", {M::noteOff (1, 60)}, {60, 100}},
        {"a note-on of velocity 0 ends it", {M::noteOn (3, 60, (juce::uint8) 0)}, {100}},
        {"controllers and bends leave keys alone", {M::controllerEvent (1, 74, 30), M::pitchWheel (1, 0)}, {100}},
        {"key 0 and key 127",
         {M::noteOn (2, 0, (juce::uint8) 1), M::noteOn (2, 127, (juce::uint8) 127)},
         {0, 100, 127}},
        {"all notes off ends its channel only", {M::allNotesOff (2)}, {100}},
        {"all sound off", {M::allSoundOff (1)}, {}},
    };
    // One tracker serves all rows; a new one per row would lose the keys held from earlier blocks.
    InstrumentKeys keys;
    for (const auto& c : cases)
    {
        keys.follow (blockOf (c.block));
        const auto now = keys.keys ();
        // The number of lit keys together with the check of each expected key proves the exact
        // set, so a stray key fails the row too.
        int count = 0;
        for (int k = 0; k < 128; ++k)
            count += lit (now, k) ? 1 : 0;
        EXPECT_EQ (count, (int) c.litAfter.size ()) << c.what;
        for (int k : c.litAfter)
            EXPECT_TRUE (lit (now, k)) << c.what << ": key " << k;
    }
    // The last row left nothing lit, so a key is started here to give clear something to remove.
    keys.follow (blockOf ({M::noteOn (16, 64, (juce::uint8) 90)}));
    keys.clear ();
    EXPECT_EQ (keys.keys (), (std::array<juce::uint64, 2>{})) << "a new instrument plays nothing yet";
}

TEST (InstrumentKeys, TheProcessorShowsWhatItsBuiltInInstrumentPlaysAndNothingForAPlugIn)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.setInstrumentMode (InstrumentMode::synth);
    rig.run (blockOf ({juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100)}));
    EXPECT_TRUE (lit (p.getParts ().getRollHost ().instrumentKeys (), 67));
    p.setInstrumentMode (InstrumentMode::hostedPlugin);
    EXPECT_EQ (p.getParts ().getRollHost ().instrumentKeys (), (std::array<juce::uint64, 2>{}));
    // Key 67 never got its note-off, so a set carried over from the synth would still show it
    // here.
    p.setInstrumentMode (InstrumentMode::sampler);
    rig.run ();
    EXPECT_EQ (p.getParts ().getRollHost ().instrumentKeys (), (std::array<juce::uint64, 2>{}))
        << "the new instrument was not given the key";
    rig.run (blockOf ({juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100)}));
    EXPECT_TRUE (lit (p.getParts ().getRollHost ().instrumentKeys (), 40));
    rig.run (blockOf ({juce::MidiMessage::noteOff (1, 40)}));
    EXPECT_FALSE (lit (p.getParts ().getRollHost ().instrumentKeys (), 40));
}

TEST (InstrumentKeys, ThePatternsKeysGoOutWhenTheTransportStops)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.setInstrumentMode (InstrumentMode::synth);
    // At 120 beats a minute 8 beats last four seconds. The key is expected to be held still when
    // the transport stops, so it is the stop and not the note's end that puts it out.
    p.getParts ().getMainSequence ().setNotes ({noteOf (62, 0.0, 8.0).withId (1)});
    p.getParts ().getSketchSettings ().tempoBpm = 120.0;
    p.getTransportAndPreview ().start (0.0);
    for (int b = 0; b < 10; ++b)
        rig.run ();
    EXPECT_TRUE (lit (p.getParts ().getRollHost ().instrumentKeys (), 62)) << "the pattern's note plays";
    p.getTransportAndPreview ().stop ();
    // Blocks go on running after the stop, since the shown keys change as blocks are processed.
    for (int b = 0; b < 10; ++b)
        rig.run ();
    EXPECT_EQ (p.getParts ().getRollHost ().instrumentKeys (), (std::array<juce::uint64, 2>{}))
        << "stopped, nothing plays";
}
