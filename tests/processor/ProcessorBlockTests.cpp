#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <thread>

using quirkstave::test::messagesOf;
using quirkstave::test::ProcessorRig;
using Edition = QuirkstaveAudioProcessor::Edition;

namespace
{
bool isSilent (const juce::AudioBuffer<float>& a)
{
    for (int c = 0; c < a.getNumChannels (); ++c)
        if (a.getMagnitude (c, 0, a.getNumSamples ()) != 0.0f)
            return false;
    return true;
}

std::vector<juce::MidiMessage> notesOn (const juce::MidiBuffer& b, int channel)
{
    std::vector<juce::MidiMessage> out;
    for (const auto m : b)
    {
        const auto msg = m.getMessage ();
        if ((msg.isNoteOn () || msg.isNoteOff ()) && msg.getChannel () == channel)
            out.push_back (msg);
    }
    return out;
}
} // namespace

TEST (ProcessorBlock, HeldProcessingLockGivesSilentBlocks)
{
    ProcessorRig rig;
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    {
        const juce::ScopedLock held (rig.processor.getProcessingLock ());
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
    rig.processor.setInstrumentMode (1); // an instrument takes in the live notes
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90), 0);
    rig.run (in);

    rig.processor.requestPanic ();
    const auto out = messagesOf (rig.run ());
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
    EXPECT_TRUE (rig.processor.getBuiltInSynth ().getLastMidi ().getNumEvents () == 33);
}

TEST (ProcessorBlock, AuditionForwardingRuleAndTheEchoList)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (1);
    rig.processor.setPreviewsToMidiOut (2); // never forward
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 61, (juce::uint8) 80));
    auto out = rig.run ();
    EXPECT_TRUE (out.isEmpty ()) << "a hidden audition stays away from the host";
    EXPECT_EQ (rig.processor.getBuiltInSynth ().getLastMidi ().getNumEvents (), 1) << "but the instrument plays it";

    rig.processor.setPreviewsToMidiOut (1);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 62, (juce::uint8) 80));
    out = rig.run ();
    ASSERT_EQ (out.getNumEvents (), 1);

    rig.processor.setPreviewsToMidiOut (2);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOff (16, 62));
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOff (16, 61));
    const auto offs = messagesOf (rig.run ());
    ASSERT_EQ (offs.size (), 1u) << "the off of a forwarded on is forwarded even after forwarding stopped";
    EXPECT_EQ (offs[0].getNoteNumber (), 62);
}

TEST (ProcessorBlock, RemoveEchoedOutputTakesOutOnlyTheFirstMatchAtSampleZero)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (1); // host MIDI passes through to the output
    rig.processor.setPreviewsToMidiOut (2);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::controllerEvent (2, 7, 100));
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::controllerEvent (2, 7, 100));
    rig.processor.setPreviewsToMidiOut (2);
    juce::MidiBuffer host;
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
    rig.processor.setInstrumentMode (1);
    rig.processor.setPreviewsToMidiOut (2);                       // the edition forwards regardless
    rig.processor.getSketchSettings ().midiOutputEnabled = false; // and is not consulted
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 60, (juce::uint8) 99));
    const auto out = messagesOf (rig.run ());
    ASSERT_EQ (out.size (), 1u);
    EXPECT_TRUE (out[0].isNoteOn ());
    EXPECT_TRUE (isSilent (rig.audio));
    EXPECT_EQ (rig.processor.getBuiltInSynth ().getRenderCount (), 0);
}

TEST (ProcessorBlock, MidiOutputSwitchEmptiesTheHostOutput)
{
    ProcessorRig rig;
    rig.processor.getSketchSettings ().midiOutputEnabled = false;
    rig.processor.setPreviewsToMidiOut (1);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (16, 60, (juce::uint8) 99));
    auto& bridge = rig.processor.getMidiBridge ();
    bridge.setTestSink ([] (const juce::MidiMessage&) {});
    EXPECT_TRUE (rig.run ().isEmpty ());
    int notes = 0;
    bridge.pump (0, [&] (const juce::MidiMessage& m) { notes += m.isNoteOn () && m.getNoteNumber () == 60; });
    EXPECT_EQ (notes, 1) << "the MIDI-out thread still gets the block's events";
    bridge.setTestSink (nullptr);
}

TEST (ProcessorBlock, OwnTransportWrapsAndSplitsAtTheLoopEnd)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 480 samples at 120 bpm = 0.02 beats
    struct Render
    {
        double start, end;
        int samples;
    };
    std::vector<Render> renders;
    rig.processor.noteRendererForTest = [&] (juce::MidiBuffer&, double s, double e, int n, bool playing)
    {
        if (playing)
            renders.push_back ({s, e, n});
    };
    rig.processor.setLoopRange (0.0, 4.0);
    rig.processor.startOwnTransport (3.99);
    rig.run ();
    ASSERT_EQ (renders.size (), 2u);
    EXPECT_NEAR (renders[0].start, 3.99, 1e-9);
    EXPECT_NEAR (renders[0].end, 4.0, 1e-9);
    EXPECT_EQ (renders[0].samples, 240);
    EXPECT_NEAR (renders[1].start, 0.0, 1e-9);
    EXPECT_NEAR (renders[1].end, 0.01, 1e-9);
    EXPECT_EQ (renders[1].samples, 240);
    EXPECT_NEAR (rig.processor.getOwnPosition (), 0.01, 1e-9);

    renders.clear ();
    rig.processor.startOwnTransport (3.98); // ends exactly on the loop end: no split
    rig.run ();
    ASSERT_EQ (renders.size (), 1u);
    EXPECT_NEAR (renders[0].end, 4.0, 1e-9);
}

TEST (ProcessorBlock, PlayTriggerStartsAndStopsTheOwnTransport)
{
    ProcessorRig rig;
    rig.processor.getPlayTriggerParameter ()->setValueNotifyingHost (1.0f);
    rig.run ();
    EXPECT_TRUE (rig.processor.isOwnTransportPlaying ());
    rig.processor.getPlayTriggerParameter ()->setValueNotifyingHost (0.0f);
    rig.run ();
    EXPECT_FALSE (rig.processor.isOwnTransportPlaying ());
}

TEST (ProcessorBlock, MidiMetronomeNoteOffLandsInTheFirstStoppedBlock)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 64);
    auto& s = rig.processor.getSketchSettings ();
    s.metronomeOn = true;
    s.metroSound = 2;
    s.midiClickCh = 10;
    s.midiClickNote = 37;
    rig.processor.startOwnTransport (0.0);
    auto first = notesOn (rig.run (), 10);
    ASSERT_EQ (first.size (), 1u);
    EXPECT_TRUE (first[0].isNoteOn ());
    EXPECT_EQ (first[0].getNoteNumber (), 44) << "the first beat of a bar is 7 above";
    EXPECT_EQ (first[0].getVelocity (), 110);
    rig.processor.stopOwnTransport ();
    auto stopped = notesOn (rig.run (), 10);
    ASSERT_FALSE (stopped.empty ());
    EXPECT_TRUE (stopped.back ().isNoteOff ());
    EXPECT_EQ (stopped.back ().getNoteNumber (), 44);
}

TEST (ProcessorBlock, SteadyBlocksNeitherAllocateNorWait)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (1);
    rig.processor.setLoopRange (0.0, 4.0);
    rig.processor.startOwnTransport (0.0);
    auto& s = rig.processor.getSketchSettings ();
    s.metronomeOn = true;
    s.metroSound = 2;
    juce::MidiBuffer in;
    in.ensureSize (4096);
    for (int i = 0; i < 100; ++i)
        rig.run ();

    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    quirkstave::test::AllocationScope scope;
    for (int i = 0; i < 10000; ++i)
    {
        midi.clear ();
        midi.addEvent (juce::MidiMessage::pitchWheel (2, 8192 + (i % 100)), 5);
        rig.processor.processBlock (rig.audio, midi);
    }
    EXPECT_EQ (scope.count (), 0u);
    EXPECT_EQ (rig.processor.getSilentBlockCount (), 0);
}

namespace
{
std::vector<quirkstave::NoteData> patternOf (int count, double spacing, double length)
{
    std::vector<quirkstave::NoteData> notes;
    for (int i = 0; i < count; ++i)
    {
        quirkstave::NoteData n;
        n.nn = 48 + (i * 7) % 36;
        n.start = i * spacing;
        n.len = length;
        n.vel = 90;
        n.PP = {{0.0, 0.0}, {1.0, 2.0}}; // a bend up over the note
        notes.push_back (n);
    }
    return notes;
}

struct Played
{
    std::vector<std::pair<int, int>> ons; // (channel, note)
    int bends = 0;
};

Played playFor (ProcessorRig& rig, int blocks)
{
    Played p;
    for (int b = 0; b < blocks; ++b)
        for (const auto m : rig.run ())
        {
            const auto msg = m.getMessage ();
            if (msg.isNoteOn ())
                p.ons.emplace_back (msg.getChannel (), msg.getNoteNumber ());
            p.bends += msg.isPitchWheel ();
        }
    return p;
}
} // namespace

TEST (ProcessorBlock, PlaysThePublishedNotesAsMpeAndAsMonoBend)
{
    struct Case
    {
        int mode;
        bool perNoteChannels;
    };
    for (auto c : {Case{0, true}, Case{1, false}})
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 128);
        rig.processor.getSketchSettings ().midiOutputMode = c.mode;
        rig.processor.getMainSequence ().setNotes (patternOf (4, 1.0, 0.5));
        rig.processor.startOwnTransport (0.0);
        const auto played = playFor (rig, 1500); // 4 s at 120 bpm: 8 beats
        ASSERT_EQ (played.ons.size (), 4u) << "mode " << c.mode;
        for (size_t i = 0; i < played.ons.size (); ++i)
        {
            EXPECT_EQ (played.ons[i].second, 48 + ((int) i * 7) % 36);
            if (c.perNoteChannels)
                EXPECT_TRUE (played.ons[i].first >= 2 && played.ons[i].first <= 15);
            else
                EXPECT_EQ (played.ons[i].first, 1);
        }
        EXPECT_GT (played.bends, 4) << "the pitch curves leave as bends";
    }
}

TEST (ProcessorBlock, SteadyBlocksWithAThousandNotesNeitherAllocateNorWait)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 128);
    rig.processor.setInstrumentMode (1);
    rig.processor.getMainSequence ().setNotes (patternOf (1000, 0.0625, 0.5));
    rig.processor.setLoopRange (0.0, 64.0);
    rig.processor.startOwnTransport (0.0);
    for (int i = 0; i < 200; ++i)
        rig.run ();

    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    std::size_t allocations = 0;
    {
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
    EXPECT_GT (rig.processor.getMidiEngine ().getActiveVoiceCount (), 0);
}

TEST (ProcessorBlock, HardwareInputReachesTheBlockAndLogsExactValues)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (1);
    const juce::uint8 bend[] = {0xe1, 0x00, 0x40};
    rig.processor.queueHardwareMessage (juce::MidiMessage (bend, 3), 0.25f);
    rig.processor.queueHardwareMessage (juce::MidiMessage::controllerEvent (2, 7, 90), 0.5f);
    rig.processor.queueHardwareMessage (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 70),
                                        std::numeric_limits<float>::quiet_NaN ());
    const auto out = messagesOf (rig.run ());
    int fromHardware = 0;
    for (const auto& m : out)
        fromHardware += (m.getChannel () == 2 && (m.isPitchWheel () || m.isControllerOfType (7) || m.isNoteOn ()));
    EXPECT_EQ (fromHardware, 3);
    ASSERT_EQ (rig.processor.getExpressionLogCount (), 1) << "controller 7 is not an expression";
    const auto& e = rig.processor.getExpressionLog ().entries[0];
    EXPECT_EQ (e.kind, 0);
    EXPECT_EQ (e.channel, 2);
    EXPECT_EQ (e.value, 8192);
    EXPECT_EQ (rig.processor.lookupExactValue (0, 2, 8190, 4), 0.25f);
    EXPECT_TRUE (std::isnan (rig.processor.lookupExactValue (0, 2, 8192, 4))) << "an entry is used once";
}

TEST (ProcessorBlock, HardwareNoteOffDuringALockBusyBlockComesOutNext)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (1);
    const auto nan = std::numeric_limits<float>::quiet_NaN ();
    rig.processor.queueHardwareMessage (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 70), nan);
    rig.run ();
    rig.processor.queueHardwareMessage (juce::MidiMessage::noteOff (2, 50), nan);
    {
        const juce::ScopedLock held (rig.processor.getProcessingLock ());
        std::thread audioThread ([&] { EXPECT_TRUE (rig.run ().isEmpty ()); });
        audioThread.join ();
    }
    ASSERT_EQ (rig.processor.getSilentBlockCount (), 1);
    int offs = 0;
    for (const auto& m : messagesOf (rig.run ()))
        offs += m.isNoteOff () && m.getChannel () == 2 && m.getNoteNumber () == 50;
    EXPECT_EQ (offs, 1) << "the note-off waited in the queue instead of being dropped";
}

TEST (ProcessorBlock, FullHardwareQueueDropsTheNewestAndCountsIt)
{
    QuirkstaveAudioProcessor p;
    int accepted = 0;
    for (int i = 0; i < 5000; ++i)
        accepted += p.queueHardwareMessage (juce::MidiMessage::controllerEvent (1, 1, i % 128), 0.0f);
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
    std::thread loader (
        [&]
        {
            while (! stop.load ())
                rig.processor.setStateInformation (state.getData (), (int) state.getSize ());
        });
    for (int i = 0; i < 300; ++i)
        rig.run ();
    stop = true;
    loader.join ();
    EXPECT_EQ (rig.processor.getSilentBlockCount (), 0);
}

TEST (ProcessorBlock, StateSelectRequestsAStoredStateAndIgnoresOnesBeyondTheList)
{
    ProcessorRig rig;
    auto& seq = rig.processor.getMainSequence ();
    quirkstave::NoteSequence::StateList states;
    for (int i = 1; i <= 3; ++i)
    {
        quirkstave::NoteSequence::SequenceState st;
        st.id = i;
        st.name = "S" + juce::String (i);
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (std::vector<quirkstave::NoteData> (1));
        states.push_back (st);
    }
    seq.setStates (states, 1, 4);

    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (5 * 0.125f);
    rig.run ();
    EXPECT_EQ (rig.processor.getPendingStateNumber (), 5);
    rig.processor.handleStateSwitchNow ();
    EXPECT_EQ (seq.getPlayingStateId (), 0) << "state 5 of three does nothing";

    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
    rig.run ();
    rig.processor.handleStateSwitchNow ();
    EXPECT_EQ (seq.getPlayingStateId (), 2);
    EXPECT_NE (rig.processor.getRequestedStateNotes (), 0);

    rig.processor.recordArmed = true;
    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (3 * 0.125f);
    rig.run (); // plays state 2, which the update then commits, as no editor is open
    rig.processor.handleStateSwitchNow ();
    EXPECT_EQ (seq.getPlayingStateId (), 0);
    EXPECT_EQ (seq.getCurrentStateId (), 2) << "a record-armed sketch does not switch to 3";
}

TEST (ProcessorBlock, TestToneLastsItsSamplesAndFadesOut)
{
    ProcessorRig rig (Edition::instrument, 44100.0, 441);
    rig.processor.testToneSamples = 8820;
    std::vector<float> tone;
    for (int b = 0; b < 21; ++b)
    {
        juce::MidiBuffer midi;
        rig.audio.clear ();
        rig.processor.processBlock (rig.audio, midi);
        for (int i = 0; i < rig.audio.getNumSamples (); ++i)
            tone.push_back (rig.audio.getSample (0, i));
    }
    EXPECT_EQ (rig.processor.testToneSamples.load (), 0);
    float peak = 0.0f;
    for (int i = 0; i < 8000; ++i)
        peak = std::max (peak, std::abs (tone[(size_t) i]));
    EXPECT_NEAR (peak, 0.5f, 0.01f);
    for (size_t i = 8820; i < tone.size (); ++i)
        EXPECT_EQ (tone[i], 0.0f);
    EXPECT_LT (std::abs (tone[8819]), 0.02f) << "the last 88 samples fade out";
}

namespace
{
struct HostHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition () const override
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        return info;
    }
    double ppq = 0.0;
    bool playing = true;
};

struct RenderLog
{
    struct Render
    {
        double start, end;
        int samples;
    };
    std::vector<Render> renders;

    void attach (QuirkstaveAudioProcessor& p)
    {
        p.noteRendererForTest = [this] (juce::MidiBuffer&, double s, double e, int n, bool playing)
        {
            if (playing)
                renders.push_back ({s, e, n});
        };
    }
};
} // namespace

TEST (ProcessorBlock, HostPositionFollowsTheBarOffsetAndTheLoopCount)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    HostHead head;
    rig.processor.setPlayHead (&head);
    RenderLog log;
    log.attach (rig.processor);
    auto& s = rig.processor.getSketchSettings ();

    s.loopStartBar = 3;
    rig.processor.setLoopRange (0.0, 16.0);
    head.ppq = 0.0;
    rig.run ();
    ASSERT_EQ (log.renders.size (), 1u);
    EXPECT_NEAR (log.renders[0].start, -8.0, 1e-9) << "bar 3 of the host is beat 0 of the sketch";

    struct Case
    {
        double ppq;
        double start;
        int renders;
    };
    s.loopStartBar = 1;
    s.loopCount = 2;
    rig.processor.setLoopRange (4.0, 8.0);
    for (auto c : {Case{9.0, 5.0, 1}, Case{11.99, 7.99, 1}, Case{12.0, 12.0, 1}, Case{7.99, 7.99, 2}})
    {
        log.renders.clear ();
        head.ppq = c.ppq;
        rig.run ();
        ASSERT_EQ ((int) log.renders.size (), c.renders) << c.ppq;
        EXPECT_NEAR (log.renders[0].start, c.start, 1e-9) << c.ppq;
    }
}

TEST (ProcessorBlock, HostStartStopsTheOwnTransport)
{
    ProcessorRig rig;
    HostHead head;
    head.playing = false;
    rig.processor.setPlayHead (&head);
    rig.processor.startOwnTransport (2.0);
    rig.run ();
    EXPECT_TRUE (rig.processor.isOwnTransportPlaying ());
    head.playing = true;
    rig.run ();
    EXPECT_FALSE (rig.processor.isOwnTransportPlaying ());
}

TEST (ProcessorBlock, AudioClickPlaysOnTheBeatWithTheAccentFirst)
{
    ProcessorRig rig (Edition::instrument, 44100.0, 512);
    auto& s = rig.processor.getSketchSettings ();
    s.metronomeOn = true;
    s.metroSound = 1; // tone
    s.metroVol = 1.0f;
    rig.processor.startOwnTransport (0.0);
    juce::MidiBuffer midi;
    rig.audio.clear ();
    rig.processor.processBlock (rig.audio, midi);
    EXPECT_GT (rig.audio.getMagnitude (0, 0, 512), 0.01f) << "the accent tone starts at sample 0";
    int ticks = 0;
    rig.processor.getMetronomeTicks ().drain (
        [&] (const QuirkstaveAudioProcessor::MetronomeTick& t)
        {
            EXPECT_EQ (t.beatInBar, 0);
            EXPECT_EQ (t.beatsPerBar, 4);
            ++ticks;
        });
    EXPECT_EQ (ticks, 1);

    QuirkstaveAudioProcessor fx (Edition::midiEffect);
    EXPECT_EQ (fx.getSketchSettings ().metroSound.load (), 2) << "the MIDI effect clicks in MIDI";
}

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
    EXPECT_EQ (state.clicks.load (), 4);
    ASSERT_EQ (state.recordCount.load (), 2);
    EXPECT_EQ (state.records[1].index, 0);
    EXPECT_EQ (state.records[1].around[3], 0.5f) << "samples before the block come from the stored tail";
    EXPECT_TRUE (state.records[1].ownPlaying);
    EXPECT_EQ (state.blocks.load (), 2);
    EXPECT_EQ (state.minBlockLength.load (), 64);
}

TEST (ProcessorBlock, ArmedVoiceAnalysisHearsTheSidechain)
{
    QuirkstaveAudioProcessor p;
    p.enableAllBuses ();
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;

    audio.clear ();
    p.processBlock (audio, midi);
    EXPECT_EQ (p.getInputRecorder ().fedSamples.load (), 0) << "nothing is fed while analysis is not armed";

    p.getInputRecorder ().analysisActive = true;
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.1f, 256);
    p.processBlock (audio, midi);
    EXPECT_EQ (p.getInputRecorder ().fedSamples.load (), 256);
    EXPECT_EQ (p.voiceSource.load (), 1);

    audio.clear (); // the sidechain falls silent: it keeps the bus blocked for its hold
    p.processBlock (audio, midi);
    EXPECT_EQ (p.voiceSource.load (), 1);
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
        pads.start (pad, 0.9f, false);
        out.clear ();
        pads.render (out, 10); // voice 0 has played longest
    }
    pads.start (8, 0.9f, false);
    out.clear ();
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
        const juce::SpinLock::ScopedLockType held (pads.sampleLockForTest ());
        pads.takeHits (1, 2, 127, false);
        pads.requestPad (2);
        pads.takeRequest ();
        out.clear ();
        pads.render (out, 10);
        EXPECT_EQ (out.getMagnitude (0, 0, 10), 0.0f);
        EXPECT_EQ (pads.voice (0).pad, -1) << "nothing touched while the lock is taken";
    }
    out.clear ();
    pads.render (out, 10);
    EXPECT_EQ (pads.voice (0).pad, 2);
    EXPECT_EQ (pads.voice (1).pad, -1) << "the request chokes the hit of the same pad";
    EXPECT_GT (out.getMagnitude (0, 0, 10), 0.5f);
}

TEST (ProcessorBlock, InterfaceSoundOffReleasesForwardedAuditionsAndStaysHidden)
{
    ProcessorRig rig;
    rig.processor.setPreviewsToMidiOut (1);
    rig.processor.pushGuiMidiMessage (juce::MidiMessage::noteOn (5, 70, (juce::uint8) 90));
    rig.run ();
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

TEST (ScopeCaptureTest, KeepsTheEndOfALongBlockAndFollowsHeldNotes)
{
    ScopeCapture scope;
    juce::AudioBuffer<float> block (2, 20000);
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
    midi.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (3, 81, (juce::uint8) 100), 1);
    scope.followMidi (midi, 48, 12, false, 0.0);
    EXPECT_NEAR (scope.currentFrequency.load (), 880.0, 1e-6);
    EXPECT_NEAR (scope.lowestFrequency.load (), 440.0, 1e-6);
    EXPECT_NEAR (scope.highestFrequency.load (), 880.0, 1e-6);
}

TEST (ProcessorBlock, StoredStateSwitchWaitsForTheNextBarWhenAsked)
{
    struct Case
    {
        int timing;
        double firstOnAfter;
    };
    for (auto c : {Case{0, 0.5}, Case{1, 4.0}})
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 240); // 0.01 beats a block
        auto& seq = rig.processor.getMainSequence ();
        std::vector<quirkstave::NoteData> stateNotes;
        for (int b = 0; b < 8; ++b)
        {
            quirkstave::NoteData n;
            n.start = b;
            n.len = 0.5;
            stateNotes.push_back (n);
        }
        quirkstave::NoteSequence::SequenceState st;
        st.id = 1;
        st.name = "A";
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (stateNotes);
        quirkstave::NoteSequence::SequenceState other = st;
        other.id = 2;
        other.notes = std::make_shared<const std::vector<quirkstave::NoteData>> ();
        seq.setStates ({other, st}, 2, 3);
        rig.processor.getSketchSettings ().stateAutoTiming = c.timing;
        rig.processor.setLoopRange (0.0, 16.0);
        rig.processor.startOwnTransport (0.6);
        rig.run ();

        rig.processor.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
        rig.run ();
        rig.processor.handleStateSwitchNow ();
        double firstOn = -1.0;
        for (int b = 0; b < 500 && firstOn < 0.0; ++b)
        {
            const double before = rig.processor.getOwnPosition ();
            for (const auto m : rig.run ())
                if (m.getMessage ().isNoteOn ())
                    firstOn = before;
        }
        EXPECT_GE (firstOn, c.firstOnAfter - 0.02) << "timing " << c.timing;
        EXPECT_LT (firstOn, c.firstOnAfter + 1.0) << "timing " << c.timing;
    }
}

TEST (ProcessorBlock, PlayOffsetRendersAheadAndJoinsTheBlocks)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    RenderLog log;
    log.attach (rig.processor);
    rig.processor.getSketchSettings ().playOffsetMs = -100; // 0.2 beats early at 120 bpm
    rig.processor.setLoopRange (0.0, 16.0);
    rig.processor.startOwnTransport (0.0);
    for (int i = 0; i < 3; ++i)
        rig.run ();
    ASSERT_EQ (log.renders.size (), 3u);
    EXPECT_NEAR (log.renders[0].start, 0.2, 1e-9);
    EXPECT_NEAR (log.renders[1].start, log.renders[0].end, 1e-12);
    EXPECT_NEAR (log.renders[2].start, log.renders[1].end, 1e-12);
}

TEST (ProcessorBlock, LatePlayOffsetPlaysTheLoopsEndAfterAWrap)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    RenderLog log;
    log.attach (rig.processor);
    rig.processor.getSketchSettings ().playOffsetMs = 100; // 0.2 beats late at 120 bpm
    rig.processor.setLoopRange (0.0, 1.0);
    rig.processor.startOwnTransport (0.0);
    for (int i = 0; i < 50; ++i) // the first pass
        rig.run ();
    const auto firstOfSecondPass = log.renders.size ();
    for (int i = 0; i < 25; ++i)
        rig.run ();
    double secondPassTail = 0.0;
    for (auto i = firstOfSecondPass; i < log.renders.size (); ++i)
    {
        const auto& r = log.renders[i];
        EXPECT_GE (r.start, 0.0) << "no render before the loop once it has wrapped";
        if (r.start >= 0.8)
            secondPassTail = juce::jmax (secondPassTail, r.end);
    }
    EXPECT_NEAR (secondPassTail, 1.0, 1e-6) << "the last 0.2 beats of the loop sound after the wrap";
}

TEST (ProcessorBlock, RequestingTheCurrentStateOnlyActsWhileAnotherPlays)
{
    ProcessorRig rig;
    auto& seq = rig.processor.getMainSequence ();
    quirkstave::NoteSequence::StateList states;
    for (int i = 1; i <= 2; ++i)
    {
        quirkstave::NoteSequence::SequenceState st;
        st.id = i;
        st.name = "S" + juce::String (i);
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (std::vector<quirkstave::NoteData> (i));
        states.push_back (st);
    }
    seq.setStates (states, 1, 3);
    auto* select = rig.processor.getStateSelectParameter ();

    select->setValueNotifyingHost (0.125f); // state 1 is current and nothing else plays
    rig.run ();
    rig.processor.handleStateSwitchNow ();
    EXPECT_EQ (seq.getPlayingStateId (), 0);

    ASSERT_TRUE (seq.playStateNotes (2)); // another state plays
    select->setValueNotifyingHost (0.0f);
    rig.run ();
    select->setValueNotifyingHost (0.125f);
    rig.run ();
    // Without an editor the update first commits the state that played, then switches back.
    rig.processor.handleStateSwitchNow ();
    EXPECT_EQ (seq.getCurrentStateId (), 2);
    EXPECT_EQ (seq.getPlayingStateId (), 1);
}

TEST (ProcessorBlock, AStateChosenByTheHostSwitchesFromTheMessageThreadPoll)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ProcessorRig rig;
    auto& seq = rig.processor.getMainSequence ();
    quirkstave::NoteSequence::StateList states;
    for (int i = 1; i <= 2; ++i)
    {
        quirkstave::NoteSequence::SequenceState st;
        st.id = i;
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (std::vector<quirkstave::NoteData> (i));
        states.push_back (st);
    }
    seq.setStates (states, 1, 3);
    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
    rig.run (); // the block only raises the flag
    EXPECT_EQ (seq.getPlayingStateId (), 0);
    for (int i = 0; i < 50 && seq.getPlayingStateId () == 0; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (seq.getPlayingStateId (), 2);
}

TEST (ProcessorBlock, StatesCommitAgainAfterAnEditorWasOpen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ProcessorRig rig;
    auto& seq = rig.processor.getMainSequence ();
    quirkstave::NoteSequence::StateList states;
    for (int i = 1; i <= 3; ++i)
    {
        quirkstave::NoteSequence::SequenceState st;
        st.id = i;
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (std::vector<quirkstave::NoteData> (i));
        states.push_back (st);
    }
    seq.setStates (states, 1, 4);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded ());
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (seq.playStateNotes (2));
        rig.run ();
        rig.processor.handleStateSwitchNow (); // the editor is open: nothing is committed
        EXPECT_EQ (seq.getCurrentStateId (), 1);
        seq.stopPlayingState ();
        rig.run ();
    }
    ASSERT_TRUE (seq.playStateNotes (3));
    rig.run ();
    rig.processor.handleStateSwitchNow ();
    EXPECT_EQ (seq.getCurrentStateId (), 3);
}
