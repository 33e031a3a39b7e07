/*
 * Checks what processed blocks do with audio and notes: click detection, voice input from the
 * sidechain or the voice bus, trigger pad voices, and the scope's ring and frequencies. The voice
 * tests read voiceSource, where 1 stands for the sidechain, 2 for the voice bus and 0 for neither.
 * The sidechain goes first, and its hold and the bus's freshness run down in processed blocks, so
 * results depend on the number and order of send and block calls. Constant sample values mark
 * where the audio came from.
 */
#include "instruments/BuiltInInstruments.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/TriggerPads.h"
#include "processor/VoiceInput.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/PrivateAccess.h"

#include <cmath>
#include <functional>

using namespace quirkstave;

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

TEST (BlockProbe, FindsAClickAtTheStartFromThePreviousTail)
{
    BlockProbeState state;
    state.enabled = true;
    std::atomic<bool> own{true}, host{false};
    juce::AudioBuffer<float> steady (1, 64), dropped (1, 64);
    steady.clear ();
    for (int i = 0; i < 64; ++i)
        steady.setSample (0, i, 0.5f);
    dropped.clear ();
    {
        const BlockLoadProbe probe (state, steady, 48000.0, own, host);
    }
    EXPECT_EQ (state.clicks.load (), 2) << "the step up from the silent tail at the very start";
    {
        const BlockLoadProbe probe (state, dropped, 48000.0, own, host);
    }
    // The fall from 0.5 to 0 at the block edge adds two more, as the step up did. Without the
    // stored tail the second block would look like plain silence. Each step leaves one record, so
    // records[1] is the fall.
    EXPECT_EQ (state.clicks.load (), 4);
    ASSERT_EQ (state.recordCount.load (), 2);
    EXPECT_EQ (state.records[1].index, 0);
    EXPECT_EQ (state.records[1].around[3], 0.5f) << "samples before the block come from the stored tail";
    EXPECT_EQ (state.records[1].around[0], 0.0f) << "samples before the stored tail are not known";
    EXPECT_EQ (state.records[1].around[1], 0.0f);
    EXPECT_TRUE (state.records[1].ownPlaying);
    EXPECT_EQ (state.blocks.load (), 2);
    EXPECT_EQ (state.minBlockLength.load (), 64);
}

TEST (ProcessorBlock, ArmedVoiceAnalysisHearsTheSidechain)
{
    QuirkstaveAudioProcessor p;
    p.enableAllBuses ();
    p.setRateAndBufferSizeDetails (48000.0, 256);
    auto& recorder = p.getParts ().getInputRecorder ();
    EXPECT_FALSE (recorder.isAnalysisActive ()) << "nothing is armed before the host prepares";
    p.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (recorder.isAnalysisActive ()) << "a plug-in's prepare arms voice analysis";
    recorder.conditioning.lowCutHz = 0.0f; // the samples pass unchanged, so the test can tell them
    recorder.conditioning.curveEnabled = false;
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;

    // Different levels on the two channels tell a mix from a single channel: (0.1 + 0.3) / 2 =
    // 0.2.
    juce::FloatVectorOperations::fill (audio.getWritePointer (0), 0.1f, 256);
    juce::FloatVectorOperations::fill (audio.getWritePointer (1), 0.3f, 256);
    p.processBlock (audio, midi);
    EXPECT_EQ (recorder.pluginInputCount.load (), 256);
    EXPECT_EQ (p.getParts ().getObservation ().voiceSource.load (), 1);
    float newest = 0.0f;
    recorder.copyRecentInput (&newest, 1);
    EXPECT_FLOAT_EQ (newest, 0.2f) << "the side-chain's channels are mixed to mono";

    audio.clear (); // the sidechain falls silent: it keeps the bus blocked for its hold
    p.processBlock (audio, midi);
    EXPECT_EQ (p.getParts ().getObservation ().voiceSource.load (), 1);
}

TEST (TriggerPadsTest, NinthHitTakesTheLongestPlayingVoice)
{
    TriggerPads pads;
    juce::AudioBuffer<float> sample (1, 1000);
    sample.clear ();
    for (int pad = 0; pad < 9; ++pad)
        pads.setSample (pad, sample);
    juce::AudioBuffer<float> out (2, 10);
    for (int pad = 0; pad < 8; ++pad)
    {
        // Rendering ten samples after each start gives the voices different ages: after eight
        // rounds voice 0 has played 80 samples and voice 7 has played 10. The sample lasts 1000,
        // so none has ended and the ninth hit has to take over a playing voice.
        pads.start (pad, 0.9f, false);
        out.clear ();
        pads.render (out, 10); // voice 0 has played longest
    }
    pads.start (8, 0.9f, false);
    out.clear ();
    // Rendering zero samples lets the waiting start take effect without moving the voice on, so
    // its position can be checked as 0.
    pads.render (out, 0);
    EXPECT_EQ (pads.voice (0).pad, 8);
    EXPECT_EQ (pads.voice (0).position, 0);
    EXPECT_EQ (pads.voice (1).pad, 1);

    TriggerPads empty;
    empty.start (3, 1.0f, false);
    empty.render (out, 0);
    EXPECT_EQ (empty.voice (0).pad, -1) << "a pad without a sample does nothing";
}

TEST (TriggerPadsTest, HitsWhileTheSampleLockIsTakenWaitForTheNextBlock)
{
    TriggerPads pads;
    juce::AudioBuffer<float> sample (1, 100), out (1, 10);
    for (int i = 0; i < 100; ++i)
        sample.setSample (0, i, 1.0f);
    pads.setSample (2, sample);
    {
        // A juce::SpinLock cannot be taken twice by one thread, so a render that waited for it
        // would hang here. Render has to try the lock and leave the block silent when that fails.
        const juce::SpinLock::ScopedLockType held (test::PrivateAccess::sampleLock (pads));
        pads.takeHits (1, 2, 127, false);
        pads.requestPad (2);
        pads.takeRequest ();
        out.clear ();
        pads.render (out, 10);
        EXPECT_EQ (out.getMagnitude (0, 0, 10), 0.0f);
        EXPECT_EQ (pads.voice (0).pad, -1) << "nothing touched while the lock is taken";
    }
    out.clear ();
    // Both waiting starts are taken up in this render. The hit and the request name the same pad,
    // so one voice is left playing rather than two.
    pads.render (out, 10);
    EXPECT_EQ (pads.voice (0).pad, 2);
    EXPECT_EQ (pads.voice (1).pad, -1) << "the request chokes the hit of the same pad";
    EXPECT_GT (out.getMagnitude (0, 0, 10), 0.5f);
}

TEST (ScopeCaptureTest, KeepsTheEndOfALongBlockAndFollowsHeldNotes)
{
    ScopeCapture scope;
    juce::AudioBuffer<float> block (2, 20000);
    // Left holds i and right holds -i, so a stored value tells which input sample it was. The ring
    // is shorter than the block: slot 0 holds sample 20000 - ringSize and the last slot holds
    // sample 19999.
    for (int i = 0; i < 20000; ++i)
    {
        block.setSample (0, i, (float) i);
        block.setSample (1, i, (float) -i);
    }
    scope.capture (block, 0.0, false, 120.0, 48000.0);
    EXPECT_EQ (scope.writeIndex.load (), (juce::uint32) ScopeCapture::ringSize);
    EXPECT_EQ (scope.left ()[0], 20000.0f - ScopeCapture::ringSize);
    EXPECT_EQ (scope.right ()[ScopeCapture::ringSize - 1], -19999.0f);

    juce::MidiBuffer midi;
    // Notes 69 and 81 are twelve semitones apart, 440 and 880 Hz. The later one becomes the
    // current frequency, while both are held and so set the lowest and highest.
    midi.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (3, 81, (juce::uint8) 100), 1);
    scope.followMidi (midi, 48, 12, false, 0.0);
    EXPECT_NEAR (scope.currentFrequency.load (), 880.0, 1e-6);
    EXPECT_NEAR (scope.lowestFrequency.load (), 440.0, 1e-6);
    EXPECT_NEAR (scope.highestFrequency.load (), 880.0, 1e-6);
}

namespace
{
// A plug-in with armed voice analysis, 512-sample blocks at 48 kHz, listening on a fresh voice bus
// that a sender handle of the test writes.
struct VoiceBusRig
{
    explicit VoiceBusRig (bool sidechain)
    {
        if (sidechain)
            p.enableAllBuses ();
        p.setRateAndBufferSizeDetails (48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        EXPECT_TRUE (p.getParts ().getInputRecorder ().isAnalysisActive ());
        // The samples pass unchanged, so the test can tell the sources apart.
        p.getParts ().getInputRecorder ().conditioning.lowCutHz = 0.0f;
        p.getParts ().getInputRecorder ().conditioning.curveEnabled = false;
        EXPECT_TRUE (p.getParts ().getVoiceBus ().isConnected ());
        EXPECT_TRUE (sender.open (p.getVoiceBusIndex ()));
    }

    // The sender: samples of one value as a block, or, when it is not alive, samples that move no
    // block counter.
    void send (int count, float value, bool alive = true)
    {
        std::vector<float> samples ((size_t) count, value);
        if (alive)
            sender.write (samples.data (), count, 48000.0);
        else
            sender.writeSamples (samples.data (), count);
    }

    // One sample is enough, since the tests feed blocks of one value: 0.1 from the sidechain and
    // 0.5 from the bus.
    float newestInput ()
    {
        float newest = 0.0f;
        p.getParts ().getInputRecorder ().copyRecentInput (&newest, 1);
        return newest;
    }

    // Refills the buffer before each run because processBlock writes its output into it; otherwise
    // the last output could come back as sidechain input. The default level of 0 stands for a
    // silent sidechain.
    void block (float sidechainLevel = 0.0f)
    {
        for (int c = 0; c < audio.getNumChannels (); ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), sidechainLevel, audio.getNumSamples ());
        midi.clear ();
        p.processBlock (audio, midi);
    }

    QuirkstaveAudioProcessor p;
    VoiceBus sender;
    juce::AudioBuffer<float> audio{2, 512};
    juce::MidiBuffer midi;
};
} // namespace

TEST (ProcessorVoiceBus, ABacklogIsCutToTheLimitBeforeTheBlocksRead)
{
    VoiceBusRig rig (false);
    auto& recorder = rig.p.getParts ().getInputRecorder ();
    rig.send (512, 0.5f);
    rig.block (); // the bus takes over: what waited before is dropped once
    EXPECT_EQ (rig.p.getParts ().getObservation ().voiceSource.load (), 2);
    EXPECT_EQ (rig.p.getParts ().getVoiceBus ().available (), 0);
    EXPECT_EQ (recorder.droppedTotal.load (), 0);

    const auto fedBefore = recorder.pluginInputCount.load ();
    rig.send (20000, 0.5f);
    rig.block ();
    // The backlog read away counts as dropped input: the input count keeps the sender's pace, so
    // that the panel can tell two senders on one bus from one.
    // Read away a block at a time until at or below 4096: 32 blocks of 512, leaving 3616.
    EXPECT_EQ (recorder.droppedTotal.load (), 32 * 512);
    EXPECT_EQ (recorder.droppedSinceStart.load (), 32 * 512);
    EXPECT_EQ (recorder.pluginInputCount.load () - fedBefore, 32 * 512 + 512);
    EXPECT_EQ (rig.newestInput (), 0.5f) << "the bus block arrives as one channel, unscaled";
    // The cut stops below the limit and does not empty the bus: 3616 less the 512 read by this
    // block leaves 3104 waiting.
    EXPECT_EQ (rig.p.getParts ().getVoiceBus ().available (), 20000 - 32 * 512 - 512);
    EXPECT_EQ (rig.p.getParts ().getObservation ().voiceSource.load (), 2);
}

TEST (ProcessorVoiceBus, TheBusStaysFreshForAQuarterSecondAfterTheSenderStops)
{
    VoiceBusRig rig (false); // 48000 * 0.25 / 512: a hold of 23 blocks
    rig.send (512, 0.5f);
    rig.block ();
    ASSERT_TRUE (rig.p.getParts ().getObservation ().voiceBusFresh.load ());
    int freshAfter = 0;
    // The block above is the first of the 23 fresh ones, so 22 more follow without a moving
    // counter; the next one clears the flag and adds nothing. The limit of 40 ends the loop if the
    // flag stays set.
    for (int b = 0; b < 40 && rig.p.getParts ().getObservation ().voiceBusFresh.load (); ++b)
    {
        rig.send (512, 0.5f, false); // samples, but the counter stands still
        rig.block ();
        freshAfter += rig.p.getParts ().getObservation ().voiceBusFresh.load () ? 1 : 0;
    }
    EXPECT_EQ (freshAfter, 22);
    EXPECT_EQ (rig.p.getParts ().getObservation ().voiceSource.load (), 0);
    EXPECT_EQ (rig.p.getParts ().getVoiceBus ().available (), 0) << "a bus that is not fresh is kept at its writer";
}

TEST (ProcessorVoiceBus, ASidechainThatFallsSilentBlocksTheBusForItsHold)
{
    VoiceBusRig rig (true); // 48000 / 512: a hold of 93 blocks
    rig.send (512, 0.5f);
    rig.block (0.1f);
    EXPECT_EQ (rig.p.getParts ().getObservation ().voiceSource.load (), 1) << "the sidechain comes first";
    EXPECT_TRUE (rig.p.getParts ().getObservation ().sidechainSeen.load ());
    EXPECT_EQ (rig.newestInput (), 0.1f);
    EXPECT_EQ (rig.p.getParts ().getVoiceBus ().available (), 0) << "the bus is kept at its writer meanwhile";

    int held = 0;
    // Passes 0 to 92 still report the sidechain and pass 93 breaks out, so held is the number of
    // silent blocks the hold lasted. Sending a live block each time keeps the bus fresh, ready to
    // take over when the hold ends.
    for (; held < 200; ++held)
    {
        rig.send (512, 0.5f);
        rig.block ();
        if (rig.p.getParts ().getObservation ().voiceSource.load () != 1)
            break;
    }
    EXPECT_EQ (held, 93);
    EXPECT_EQ (rig.p.getParts ().getObservation ().voiceSource.load (), 2);
    EXPECT_TRUE (rig.p.getParts ().getObservation ().voiceBusFresh.load ());
    // The block in which the bus takes over drops what was waiting, so a further send and block
    // are needed before 0.5 can be the newest input.
    rig.send (512, 0.5f);
    rig.block ();
    EXPECT_EQ (rig.newestInput (), 0.5f) << "then the bus is heard";
}

TEST (ScopeCaptureTest, TheBuiltInSynthsTuningMovesTheShownFrequency)
{
    struct Case
    {
        const char* what;
        InstrumentMode instrument;
        std::function<void (BuiltInSynth&)> set;
        double semitones; // from the played A4
    };
    // The tuning arguments are oscillator, octaves, semitones and cents. Oscillator 1 at -1, 2 and
    // 50 gives -12 + 2 + 0.5 = -9.5 semitones, below oscillator 0 at +7, and the lower one sets
    // the shown frequency. The sub-oscillator two octaves down gives -24 in the same way.
    const std::vector<Case> cases{
        {"defaults", InstrumentMode::synth, [] (BuiltInSynth&) {}, 0.0},
        {"oscillator A an octave up", InstrumentMode::synth,
         [] (BuiltInSynth& s) { s.setOscillatorTuning (0, 1, 0, 0.0); }, 12.0},
        {"the lower of two oscillators", InstrumentMode::synth,
         [] (BuiltInSynth& s)
         {
             s.setOscillatorTuning (0, 0, 7, 0.0);
             s.setOscillatorEnabled (true, 1);
             s.setOscillatorTuning (1, -1, 2, 50.0);
         },
         -9.5},
        {"the sub-oscillator below", InstrumentMode::synth, [] (BuiltInSynth& s) { s.setSub (true, 0, -2, 0.5); },
         -24.0},
        {"a 432 Hz reference", InstrumentMode::synth, [] (BuiltInSynth& s) { s.setTuning (432.0); },
         12.0 * std::log2 (432.0 / 440.0)},
        {"transpose and octave shift", InstrumentMode::synth,
         [] (BuiltInSynth& s)
         {
             // Three semitones up and an octave down make 3 - 12 = -9, about 261.6 Hz.
             s.setSemitone (3);
             s.setOctave (-1);
         },
         -9.0},
        {"another instrument", InstrumentMode::sampler, [] (BuiltInSynth& s) { s.setOscillatorTuning (0, 1, 0, 0.0); },
         0.0},
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig;
        // The sampler case changes the synth's tuning too, yet expects 440 Hz: that tuning must
        // not move the shown frequency while another instrument is selected.
        rig.processor.setInstrumentMode (c.instrument);
        c.set (rig.processor.getParts ().getBuiltInSynth ());
        rig.processor.getParts ().getObservation ().scope.active = true;
        juce::MidiBuffer in;
        in.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100), 0);
        rig.run (in);
        // A shift of n semitones multiplies 440 Hz by 2 to the power n / 12, so the logarithm in
        // the 432 Hz case comes back to 432 Hz.
        EXPECT_NEAR (rig.processor.getParts ().getObservation ().scope.currentFrequency.load (),
                     440.0 * std::pow (2.0, c.semitones / 12.0), 1e-6)
            << c.what;
    }
}
