/*
 * Plays notes through a processor, interrupts it with prepareToPlay or releaseResources, and
 * checks that the notes already sent are ended at both receivers: the MIDI buffer handed back to
 * the host and the throttled MIDI-out port. Receivers runs the blocks and feeds both streams into
 * ledgers that live on across the interruption, so a note-on from before it needs its ending from
 * after it. A table of interruptions crossed with two output modes drives the general tests. Two
 * further tests cover a held hardware note and a release that no block follows.
 */
#include "processor/HardwareMidiInput.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorParts.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace quirkstave;
using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

namespace
{
/** Notes sounding at a receiver, from the messages it was sent in order. */
struct NoteLedger
{
    std::array<std::array<int, 128>, 16> sounding{};

    // A note-off clears its key whatever number of note-ons came before, so a key struck twice and
    // released once counts as silent. A note-on with velocity 0 takes the isNoteOff branch, as
    // JUCE treats it as a release.
    void add (const juce::MidiMessage& m)
    {
        // JUCE gives channels 1 to 16, and 0 for a message without a channel. The clamp keeps that
        // 0 from indexing row -1.
        auto& channel = sounding[(size_t) juce::jlimit (0, 15, m.getChannel () - 1)];
        if (m.isNoteOn ())
            ++channel[(size_t) m.getNoteNumber ()];
        else if (m.isNoteOff ())
            channel[(size_t) m.getNoteNumber ()] = 0;
        else if (m.isAllNotesOff () || m.isAllSoundOff ())
            channel.fill (0);
    }

    void add (const juce::MidiBuffer& b)
    {
        for (const auto m : b)
            add (m.getMessage ());
    }

    // Counts channel and key pairs: one key sounding on two channels is 2, a key struck twice on
    // one channel is 1.
    int count () const
    {
        int n = 0;
        for (const auto& ch : sounding)
            for (int v : ch)
                n += v > 0;
        return n;
    }
};

/** The host's output and the MIDI-out port of one processor, block by block. */
struct Receivers
{
    explicit Receivers (ProcessorRig& r) : rig (r)
    {
        rig.processor.getParts ().getMidiBridge ().getThrottle ().open (); // no device: run () pumps it
    }
    // Uses the rig by reference, so Receivers has to be declared after the rig and be destroyed
    // before it.
    ~Receivers () { rig.processor.getParts ().getMidiBridge ().getThrottle ().close (); }

    void run (int blocks, int size)
    {
        for (int b = 0; b < blocks; ++b)
        {
            rig.audio.setSize (2, size, false, false, true);
            juce::MidiBuffer midi;
            rig.processor.processBlock (rig.audio, midi);
            host.add (midi);
            // Pumping after each block keeps the two ledgers level, so that they can be compared
            // as soon as run () returns.
            rig.processor.getParts ().getMidiBridge ().getThrottle ().pump (0, [this] (const juce::MidiMessage& m)
                                                                            { port.add (m); });
        }
    }

    ProcessorRig& rig;
    NoteLedger host, port;
};

struct Interruption
{
    const char* label;
    std::function<void (QuirkstaveAudioProcessor&)> apply;
    // Has to equal the block size of the last prepareToPlay in apply, for instance 512 for the
    // 44100 Hz case.
    int blockAfter;
};

const Interruption interruptions[] = {
    {"prepareAgain", [] (QuirkstaveAudioProcessor& p) { p.prepareToPlay (48000.0, 128); }, 128},
    {"prepareAtANewRateAndSize", [] (QuirkstaveAudioProcessor& p) { p.prepareToPlay (44100.0, 512); }, 512},
    {"releaseThenPrepare",
     [] (QuirkstaveAudioProcessor& p)
     {
         p.releaseResources ();
         p.prepareToPlay (48000.0, 256);
     },
     256},
};

class NotesSoundingWhile : public ::testing::TestWithParam<std::tuple<Interruption, int>>
{
};

void PrintTo (const Interruption& i, std::ostream* os)
{
    *os << i.label;
}
} // namespace

TEST_P (NotesSoundingWhile, NoNoteHangsAtTheHostOrTheMidiOutPort)
{
    const auto& [interruption, outputMode] = GetParam ();
    ProcessorRig rig (Edition::instrument, 48000.0, 128);
    rig.processor.getParts ().getSketchSettings ().midiOutputMode = outputMode;
    rig.processor.getParts ().getMainSequence ().setNotes (patternOf (3, 0.0, 16.0)); // three long notes from the start
    rig.processor.getTransportAndPreview ().start (0.0);
    Receivers out (rig);
    out.run (40, 128);
    // Without this check the zeros expected at the end would also be met by a processor that never
    // played.
    ASSERT_GT (out.host.count (), 0) << "the notes sound";
    ASSERT_EQ (out.port.count (), out.host.count ());

    interruption.apply (rig.processor);
    // Stopped after the interruption, not before it, so the interruption meets notes that still
    // sound. The 8 blocks give the endings time to come out.
    rig.processor.getTransportAndPreview ().stop ();
    out.run (8, interruption.blockAfter);
    EXPECT_EQ (out.host.count (), 0) << interruption.label;
    EXPECT_EQ (out.port.count (), 0) << interruption.label;
}

TEST_P (NotesSoundingWhile, PlayingOnAfterwardsEndsEveryNoteItStarts)
{
    const auto& [interruption, outputMode] = GetParam ();
    ProcessorRig rig (Edition::instrument, 48000.0, 128);
    rig.processor.getParts ().getSketchSettings ().midiOutputMode = outputMode;
    rig.processor.getParts ().getMainSequence ().setNotes (patternOf (3, 0.0, 1.0));
    rig.processor.setLoopRange (0.0, 64.0);
    rig.processor.getTransportAndPreview ().start (0.0);
    Receivers out (rig);
    out.run (40, 128);
    interruption.apply (rig.processor);
    // The transport was not stopped here, so notes may start again after the interruption and have
    // to end as well. 2000 blocks last about 5.3 s with 128 samples at 48000 Hz and 23.2 s with
    // 512 at 44100 Hz.
    out.run (2000, interruption.blockAfter); // past the notes' ends
    EXPECT_EQ (out.host.count (), 0) << interruption.label;
    EXPECT_EQ (out.port.count (), 0) << interruption.label;
}

INSTANTIATE_TEST_SUITE_P (Interruptions, NotesSoundingWhile,
                          ::testing::Combine (::testing::ValuesIn (interruptions), ::testing::Values (0, 1)),
                          [] (const auto& p) {
                              return std::string (std::get<0> (p.param).label)
                                     + (std::get<1> (p.param) == 0 ? "Mpe" : "MonoBend");
                          });

TEST (NotesSoundingWhile, HardwareNotesHeldThroughAPrepareAreReleased)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 128);
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    Receivers out (rig);
    rig.processor.getParts ().getHardwareInput ().queue (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 70),
                                                         std::numeric_limits<float>::quiet_NaN ());
    out.run (1, 128);
    ASSERT_EQ (out.host.count (), 1);
    // No note-off is ever queued for key 50, so its ending has to come from the processor itself.
    rig.processor.prepareToPlay (48000.0, 128);
    out.run (2, 128);
    EXPECT_EQ (out.host.count (), 0);
    EXPECT_EQ (out.port.count (), 0);
}

TEST (NotesSoundingWhile, AReleaseEndsTheNotesAtTheMidiOutPortWithoutAnotherBlock)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 128);
    rig.processor.getParts ().getMainSequence ().setNotes (patternOf (2, 0.0, 16.0));
    rig.processor.getTransportAndPreview ().start (0.0);
    Receivers out (rig);
    out.run (40, 128);
    ASSERT_GT (out.port.count (), 0);
    rig.processor.releaseResources ();
    // Pumps the port without calling processBlock. The host's ledger is left out because it is
    // filled from a block's buffer and no block follows the release.
    rig.processor.getParts ().getMidiBridge ().getThrottle ().pump (0, [&out] (const juce::MidiMessage& m)
                                                                    { out.port.add (m); });
    EXPECT_EQ (out.port.count (), 0);
}
