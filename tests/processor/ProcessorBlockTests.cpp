/*
 * Drives whole audio blocks through the processor and checks the MIDI handed to the host, the
 * audio buffer and the processor's counters. Input arrives by three routes: the host's own buffer,
 * messages pushed from the interface, and messages queued as hardware input. Pushed and queued
 * messages wait for a block to collect them, so the tests push first, run a block and then read
 * the result. Two tests hold the processing lock to see what a block does when it cannot get it,
 * and one loads state on a second thread while blocks run.
 */
#include "instruments/BuiltInInstruments.h"
#include "processor/BlockObservation.h"
#include "processor/HardwareMidiInput.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorParts.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"

#include <thread>

using namespace quirkstave;

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

TEST (ProcessorBlock, HeldProcessingLockGivesSilentBlocks)
{
    ProcessorRig rig;
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    {
        const juce::ScopedLock held (rig.processor.getProcessingLock ());
        // The block has to run on another thread because JUCE's critical section is re-entrant: on
        // the thread that holds the lock, the block would simply get it. Joining inside the scope
        // keeps the lock held until the block has ended.
        std::thread audioThread (
            [&]
            {
                auto out = rig.run (in);
                EXPECT_TRUE (out.isEmpty ());
            });
        audioThread.join ();
    }
    EXPECT_TRUE (isSilent (rig.audio));
    EXPECT_EQ (rig.processor.getSilentBlockCount (), 1);
}

TEST (ProcessorBlock, PanicSendsSoundOffOnEveryChannelAfterTheNoteOffs)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth); // an instrument takes in the live notes
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90), 0);
    // This block makes the note on channel 3 sound, so that the panic has something to release.
    rig.run (in);

    rig.processor.getTransportAndPreview ().requestPanic ();
    const auto out = messagesOf (rig.run ());
    // One note-off, then 16 controllers 120 and 16 controllers 123 make 33 messages. Index 0 is
    // the note-off, 1 to 16 are the 120s and 17 to 32 the 123s, each group in channel order.
    ASSERT_EQ (out.size (), 33u);
    EXPECT_TRUE (out[0].isNoteOff ());
    EXPECT_EQ (out[0].getChannel (), 3);
    EXPECT_EQ (out[0].getNoteNumber (), 64);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE (out[(size_t) (1 + i)].isControllerOfType (120));
        EXPECT_EQ (out[(size_t) (1 + i)].getChannel (), i + 1);
        EXPECT_TRUE (out[(size_t) (17 + i)].isControllerOfType (123));
        EXPECT_EQ (out[(size_t) (17 + i)].getChannel (), i + 1);
    }
    // The instrument gets the same 33 events as the host, so its own voices end too.
    EXPECT_TRUE (rig.processor.getParts ().getBuiltInSynth ().lastBlockEventCount () == 33);
}

TEST (ProcessorBlock, AuditionForwardingRuleAndTheEchoList)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    rig.processor.setPreviewsToMidiOut (2); // never forward
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 61, (juce::uint8) 80));
    auto out = rig.run ();
    EXPECT_TRUE (out.isEmpty ()) << "a hidden audition stays away from the host";
    EXPECT_EQ (rig.processor.getParts ().getBuiltInSynth ().lastBlockEventCount (), 1) << "but the instrument plays it";

    // Setting 1 forwards, so key 62 reaches the host while key 61 was kept from it. The two notes
    // now differ only in whether the host heard their start.
    rig.processor.setPreviewsToMidiOut (1);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 62, (juce::uint8) 80));
    out = rig.run ();
    ASSERT_EQ (out.getNumEvents (), 1);

    rig.processor.setPreviewsToMidiOut (2);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOff (16, 62));
    // The host never got the note-on of key 61, so its release must stay hidden as well; only the
    // one for key 62 may come out.
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOff (16, 61));
    const auto offs = messagesOf (rig.run ());
    ASSERT_EQ (offs.size (), 1u) << "the off of a forwarded on is forwarded even after forwarding stopped";
    EXPECT_EQ (offs[0].getNoteNumber (), 62);
}

TEST (ProcessorBlock, RemoveEchoedOutputTakesOutOnlyTheFirstMatchAtSampleZero)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth); // host MIDI passes through to the output
    rig.processor.setPreviewsToMidiOut (2);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::controllerEvent (2, 7, 100));
    // Two identical messages need two separate removals. If one removal were to cover both, a copy
    // would be left at sample 0 and the count below would be 2.
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::controllerEvent (2, 7, 100));
    rig.processor.setPreviewsToMidiOut (2);
    juce::MidiBuffer host;
    // A comparison by bytes alone would also take this message away; its position, 10 instead of
    // 0, is what marks it as the host's own.
    host.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 10); // the same bytes, later: not an echo
    const auto out = rig.run (host);
    ASSERT_EQ (out.getNumEvents (), 1) << "both hidden controller messages are removed in order";
    const auto kept = *out.begin ();
    EXPECT_EQ (kept.samplePosition, 10);
    EXPECT_TRUE (kept.getMessage ().isControllerOfType (7));
}

TEST (ProcessorBlock, MidiEffectEditionClearsAudioAndForwardsAuditions)
{
    ProcessorRig rig (Edition::midiEffect);
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    rig.processor.setPreviewsToMidiOut (2);                                   // the edition forwards regardless
    // Both settings are turned against forwarding, so the single note-on below can only come from
    // the edition's own rule.
    rig.processor.getParts ().getSketchSettings ().midiOutputEnabled = false; // and is not consulted
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 60, (juce::uint8) 99));
    const auto out = messagesOf (rig.run ());
    ASSERT_EQ (out.size (), 1u);
    EXPECT_TRUE (out[0].isNoteOn ());
    EXPECT_TRUE (isSilent (rig.audio));
    EXPECT_EQ (rig.processor.getParts ().getBuiltInSynth ().getRenderCount (), 0);
}

TEST (ProcessorBlock, MidiOutputSwitchEmptiesTheHostOutput)
{
    ProcessorRig rig;
    rig.processor.getParts ().getSketchSettings ().midiOutputEnabled = false;
    rig.processor.setPreviewsToMidiOut (1);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 60, (juce::uint8) 99));
    auto& port = rig.processor.getParts ().getMidiBridge ().getThrottle (); // no device: this test pumps it
    // The port is opened before the block runs, so that the block's events are there for the pump
    // afterwards.
    port.open ();
    EXPECT_TRUE (rig.run ().isEmpty ());
    int notes = 0;
    // The callback adds 1 only for a note-on of key 60, so other messages in the queue do not
    // disturb the count.
    port.pump (0, [&] (const juce::MidiMessage& m) { notes += m.isNoteOn () && m.getNoteNumber () == 60; });
    EXPECT_EQ (notes, 1) << "the MIDI-out thread still gets the block's events";
    port.close ();
}

TEST (ProcessorBlock, HardwareInputReachesTheBlockAndLogsExactValues)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    // Status 0xe1 is pitch bend on channel 2. The low seven bits come first: 0x00 + (0x40 << 7) =
    // 8192, the centre position.
    const juce::uint8 bend[] = {0xe1, 0x00, 0x40};
    rig.processor.getParts ().getHardwareInput ().queue (juce::MidiMessage (bend, 3), 0.25f);
    rig.processor.getParts ().getHardwareInput ().queue (juce::MidiMessage::controllerEvent (2, 7, 90), 0.5f);
    // NaN stands for a message that has no exact value to go with it; the note still has to come
    // through.
    rig.processor.getParts ().getHardwareInput ().queue (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 70),
                                                         std::numeric_limits<float>::quiet_NaN ());
    const auto out = messagesOf (rig.run ());
    int fromHardware = 0;
    for (const auto& m : out)
        fromHardware += (m.getChannel () == 2 && (m.isPitchWheel () || m.isControllerOfType (7) || m.isNoteOn ()));
    EXPECT_EQ (fromHardware, 3);
    ASSERT_EQ (rig.processor.getParts ().getExpressionLogCount (), 1) << "controller 7 is not an expression";
    const auto& e = rig.processor.getParts ().getExpressionLog ().entries[0];
    EXPECT_EQ (e.kind, 0);
    EXPECT_EQ (e.channel, 2);
    EXPECT_EQ (e.value, 8192);
    // The lookup accepts a near match: 8190 is 2 away from the logged 8192, inside the tolerance
    // of 4. Finding the entry also uses it up, so even the exact value 8192 gets NaN on the next
    // call.
    EXPECT_EQ (rig.processor.lookupExactValue (0, 2, 8190, 4), 0.25f);
    EXPECT_TRUE (std::isnan (rig.processor.lookupExactValue (0, 2, 8192, 4))) << "an entry is used once";
}

TEST (ProcessorBlock, HardwareNoteOffDuringALockBusyBlockComesOutNext)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    const auto nan = std::numeric_limits<float>::quiet_NaN ();
    rig.processor.getParts ().getHardwareInput ().queue (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 70), nan);
    // Lets the note-on out first, so the later block holds only the release.
    rig.run ();
    rig.processor.getParts ().getHardwareInput ().queue (juce::MidiMessage::noteOff (2, 50), nan);
    {
        const juce::ScopedLock held (rig.processor.getProcessingLock ());
        std::thread audioThread ([&] { EXPECT_TRUE (rig.run ().isEmpty ()); });
        audioThread.join ();
    }
    // Proves that the locked block really was skipped; without that, the release could have left
    // by the normal path and the last check would mean nothing.
    ASSERT_EQ (rig.processor.getSilentBlockCount (), 1);
    int offs = 0;
    for (const auto& m : messagesOf (rig.run ()))
        offs += m.isNoteOff () && m.getChannel () == 2 && m.getNoteNumber () == 50;
    EXPECT_EQ (offs, 1) << "the note-off waited in the queue instead of being dropped";
}

TEST (ProcessorBlock, FullHardwareQueueDropsTheNewestAndCountsIt)
{
    // A bare processor is enough here, since the queue must fill up without any block emptying it.
    QuirkstaveAudioProcessor p;
    int accepted = 0;
    // Each accepted message adds 1. The first 4095 fit and the remaining 905 are refused, which
    // the dropped count must match exactly.
    for (int i = 0; i < 5000; ++i)
        accepted += p.getParts ().getHardwareInput ().queue (juce::MidiMessage::controllerEvent (1, 1, i % 128), 0.0f);
    EXPECT_EQ (accepted, 4095);
    EXPECT_EQ (p.getDroppedInputCount (), 5000 - 4095);
    EXPECT_TRUE (p.isHardwareInputStalled ()) << "no block has taken them";
}

TEST (ProcessorBlock, LoadingASketchDoesNotSilenceTheBlocks)
{
    ProcessorRig rig;
    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);
    std::atomic<bool> stop{false};
    // Reloads the same state over and over while the blocks run, so that loads and blocks overlap
    // at many different points.
    std::thread loader (
        [&]
        {
            while (! stop.load ())
                rig.processor.setStateInformation (state.getData (), (int) state.getSize ());
        });
    for (int i = 0; i < 300; ++i)
        rig.run ();
    // The flag has to be set before the join, or the loader would never leave its loop.
    stop = true;
    loader.join ();
    EXPECT_EQ (rig.processor.getSilentBlockCount (), 0);
}

TEST (ProcessorBlock, TestToneLastsItsSamplesAndFadesOut)
{
    // The tone of 8820 samples fills exactly 20 blocks of 441. The 21st block is there to show
    // silence after the end, so 9261 samples are gathered in all.
    ProcessorRig rig (Edition::instrument, 44100.0, 441);
    rig.processor.getParts ().getObservation ().testToneSamples = 8820;
    std::vector<float> tone;
    for (int b = 0; b < 21; ++b)
    {
        juce::MidiBuffer midi;
        // Clearing the buffer before each block keeps the previous block's tone from being read
        // again as new output.
        rig.audio.clear ();
        rig.processor.processBlock (rig.audio, midi);
        for (int i = 0; i < rig.audio.getNumSamples (); ++i)
            tone.push_back (rig.audio.getSample (0, i));
    }
    EXPECT_EQ (rig.processor.getParts ().getObservation ().testToneSamples.load (), 0);
    float peak = 0.0f;
    // Stops at 8000, well before the fade that starts at sample 8732 (8820 - 88), so the peak is
    // taken at full level.
    for (int i = 0; i < 8000; ++i)
        peak = std::max (peak, std::abs (tone[(size_t) i]));
    EXPECT_NEAR (peak, 0.5f, 0.01f);
    for (size_t i = 8820; i < tone.size (); ++i)
        EXPECT_EQ (tone[i], 0.0f);
    EXPECT_LT (std::abs (tone[8819]), 0.02f) << "the last 88 samples fade out";
}

TEST (ProcessorBlock, InterfaceSoundOffReleasesForwardedAuditionsAndStaysHidden)
{
    ProcessorRig rig;
    rig.processor.setPreviewsToMidiOut (1);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (5, 70, (juce::uint8) 90));
    rig.run ();
    // Controller 123 is All Notes Off. The host knows of key 70 because it was forwarded, so it
    // must get a plain note-off for it in place of the controller.
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::controllerEvent (5, 123, 0));
    const auto out = messagesOf (rig.run ());
    int offs = 0, soundOffs = 0;
    for (const auto& m : out)
    {
        offs += m.isNoteOff () && m.getNoteNumber () == 70 && m.getChannel () == 5;
        soundOffs += m.isControllerOfType (123) && m.getChannel () == 5;
    }
    EXPECT_EQ (offs, 1);
    EXPECT_EQ (soundOffs, 0) << "the controller itself never reaches the host";
}

// A new instance that no state reaches plays as one that loaded an empty sketch: the instrument
// answers the host's notes on its built-in synth, the MIDI effect hands them on.
TEST (ProcessorBlock, AFreshInstancePlaysAsAnEmptySketchLoadedIntoIt)
{
    for (const auto edition : {Edition::instrument, Edition::midiEffect})
    {
        // Both processors get the same input block by block; only the loaded one has seen a state,
        // so a difference in output must come from the starting defaults.
        ProcessorRig fresh (edition), loaded (edition);
        const auto empty = sketchWith ("<Quirkstave/>");
        loaded.processor.setStateInformation (empty.getData (), (int) empty.getSize ());
        EXPECT_EQ (fresh.processor.getInstrumentMode (), loaded.processor.getInstrumentMode ());

        juce::MidiBuffer in;
        in.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 3);
        const auto heard = messagesOf (fresh.run (in));
        const auto expected = messagesOf (loaded.run (in));
        ASSERT_EQ (heard.size (), expected.size ());
        for (size_t i = 0; i < heard.size (); ++i)
            EXPECT_EQ (heard[i].getDescription (), expected[i].getDescription ());
        EXPECT_TRUE (std::any_of (heard.begin (), heard.end (),
                                  [] (const auto& m) { return m.isNoteOn () && m.getNoteNumber () == 64; }))
            << "the host's note goes on";
        // The key is still held, so after these blocks the built-in synth must be sounding in the
        // instrument edition, while the MIDI effect's buffer stays silent.
        for (int b = 0; b < 4; ++b)
            fresh.run (), loaded.run ();
        EXPECT_EQ (isSilent (fresh.audio), edition == Edition::midiEffect);
        EXPECT_EQ (isSilent (loaded.audio), edition == Edition::midiEffect);
    }
}

// The MIDI-effect edition renders no instrument, but the block's own audio extras still sound:
// the test tone plays its samples there too.
TEST (ProcessorBlock, TheMidiEffectEditionStillPlaysTheTestTone)
{
    ProcessorRig rig (Edition::midiEffect, 44100.0, 441);
    // Two blocks' worth of tone: one block of 441 plays half, and 441 must be left.
    rig.processor.getParts ().getObservation ().testToneSamples = 882;
    juce::MidiBuffer midi;
    rig.audio.clear ();
    rig.processor.processBlock (rig.audio, midi);
    EXPECT_GT (rig.audio.getMagnitude (0, 0, rig.audio.getNumSamples ()), 0.4f);
    EXPECT_EQ (rig.processor.getParts ().getObservation ().testToneSamples.load (), 441);
}
