/*
 * Checks the processor as a host meets it, together with the small objects it is built from. The
 * first tests cover what is fixed at construction: parameter order, editions, bus layouts and the
 * clearing of old scan renders. The largest one prepares the processor at several block sizes and
 * follows a known signal through the voice bus and the sidechain into the input recorder, sample
 * by sample. The rest test single rules such as clamping, the bar length, the transport snapshot's
 * counter and the swing of the undo guard.
 */
#include "engine/MidiEngine.h"
#include "instruments/BuiltInInstruments.h"
#include "processor/BlockObservation.h"
#include "processor/Metronome.h"
#include "processor/ProcessorParameters.h"
#include "processor/QuirkstavePlayHead.h"
#include "processor/SketchRecords.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/PrivateAccess.h"
#include "tests/support/TempHome.h"
#include "voice/InputRecorder.h"
#include "voice/bus/VoiceBus.h"

#include "processor/ProcessorParts.h"
#include "scan/OfflineRender.h"

#include <vector>

using namespace quirkstave;

using quirkstave::test::ProcessorRig;
using Edition = QuirkstaveAudioProcessor::Edition;

TEST (ProcessorObject, RegistersItsParametersInHostOrder)
{
    QuirkstaveAudioProcessor p;
    const auto& params = p.getParameters ();
    // 128 mappable parameters come first, then the three fixed ones at indices 128 to 130. The ids
    // are zero-based while the shown names count from 1, so index 0 is "mappedParam0" and "Param
    // 1".
    ASSERT_EQ (params.size (), 131);
    for (int i = 0; i < 128; ++i)
    {
        auto* mp = dynamic_cast<MappableParameter*> (params[i]);
        ASSERT_NE (mp, nullptr);
        EXPECT_EQ (mp->paramID, "mappedParam" + juce::String (i));
        EXPECT_EQ (mp->getName (100), "Param " + juce::String (i + 1));
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (mp)->getValue (), 0.0f);
        EXPECT_EQ (p.getMappableParameter (i), mp);
    }
    EXPECT_EQ (p.getMappableParameter (128), nullptr);
    EXPECT_EQ (p.getMappableParameter (-1), nullptr);

    struct Expected
    {
        const char* id;
        const char* name;
        float def;
    };
    const Expected tail[] = {
        {"_undo_guard", "_internal", 0.5f}, {"play_trigger", "Play Trigger", 0.0f}, {"state_select", "State", 0.0f}};
    for (int i = 0; i < 3; ++i)
    {
        auto* rp = dynamic_cast<juce::RangedAudioParameter*> (params[128 + i]);
        ASSERT_NE (rp, nullptr);
        EXPECT_EQ (rp->paramID, tail[i].id);
        EXPECT_EQ (rp->getName (100), tail[i].name);
        EXPECT_FLOAT_EQ (rp->getDefaultValue (), tail[i].def);
    }
}

TEST (ProcessorObject, ANewInstanceDeletesScanRendersOlderThanTwoDays)
{
    test::TempHome home;
    const auto folder = scan::scanRenderFolder ();
    ASSERT_TRUE (folder.isDirectory ());
    const auto now = juce::Time::getCurrentTime ();
    struct Case
    {
        const char* name;
        double hoursOld;
        bool stays;
    };
    // The limit lies at 48 hours, so 47 stays and 49 goes. The three render names carry the same
    // date, which shows that the modification time decides, and the equally old "my-take.wav"
    // stays because its name is not that of a scan render.
    const Case cases[] = {
        {"scan-render-20260101-000000-aaaaaaaa.wav", 47.0, true},
        {"scan-render-20260101-000000-bbbbbbbb.wav", 49.0, false},
        {"scan-render-20260101-000000-cccccccc.wav", 0.0, true},
        {"my-take.wav", 49.0, true},
    };
    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (f.replaceWithText ("x"));
        // The age is set after writing, since writing the file would renew its modification time.
        ASSERT_TRUE (f.setLastModificationTime (now - juce::RelativeTime::hours (c.hoursOld)));
    }

    // Constructing the instance is what clears the folder; nothing else is called before the
    // check.
    QuirkstaveAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).existsAsFile (), c.stays) << c.name;
}

TEST (ProcessorObject, StateSelectTextAndValues)
{
    QuirkstaveAudioProcessor p;
    juce::AudioProcessorParameter* s = p.getStateSelectParameter ();
    struct Case
    {
        float value;
        const char* text;
    };
    // The range is split into eighths, with 0 for off: 0.5 times 8 gives state 4, and 0.125 gives
    // state 1.
    for (auto c : {Case{0.0f, "Off"}, Case{0.5f, "4"}, Case{1.0f, "8"}, Case{0.125f, "1"}})
        EXPECT_EQ (s->getText (c.value, 100), c.text) << c.value;
    EXPECT_EQ (s->getValueForText ("OFF"), 0.0f);
    EXPECT_EQ (s->getValueForText ("oFf"), 0.0f);
    // A number above 8 is held at the top, so "12" gives 1.0, while "3" gives 3 / 8 = 0.375.
    EXPECT_EQ (s->getValueForText ("12"), 1.0f);
    EXPECT_EQ (s->getValueForText ("3"), 0.375f);
    // Values between two states go to the nearer one: 0.0625 times 8 is 0.5 and rounds up to 1,
    // while 0.05 times 8 is 0.4 and stays at 0.
    EXPECT_EQ (QuirkstaveAudioProcessor::stateNumberFromParameter (0.0625f), 1);
    EXPECT_EQ (QuirkstaveAudioProcessor::stateNumberFromParameter (1.0f), 8);
    EXPECT_EQ (QuirkstaveAudioProcessor::stateNumberFromParameter (0.05f), 0);
}

TEST (ProcessorObject, AcceptsOnlyStereoOutputAndSmallInputs)
{
    QuirkstaveAudioProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set out;
        Set in;
        bool ok;
    };
    const Case cases[] = {
        {Set::stereo (), Set::disabled (), true},   {Set::stereo (), Set::mono (), true},
        {Set::stereo (), Set::stereo (), true},     {Set::mono (), Set::disabled (), false},
        {Set::stereo (), Set::createLCR (), false}, {Set::create5point1 (), Set::stereo (), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.out);
        layout.inputBuses.add (c.in);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok)
            << c.out.getDescription () << " / " << c.in.getDescription ();
    }
    // A layout without any buses has no stereo output either, and must be refused without reaching
    // for a first bus.
    juce::AudioProcessor::BusesLayout none;
    EXPECT_FALSE (p.checkBusesLayoutSupported (none));
}

TEST (ProcessorObject, EditionsDifferInNameAndOutputSwitches)
{
    QuirkstaveAudioProcessor inst (Edition::instrument), fx (Edition::midiEffect);
    EXPECT_EQ (inst.getName (), "Quirkstave");
    EXPECT_EQ (fx.getName (), "Quirkstave MIDI FX");
    EXPECT_FALSE (inst.isMidiEffect ());
    EXPECT_TRUE (fx.isMidiEffect ());
    EXPECT_TRUE (inst.getParts ().getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_FALSE (fx.getParts ().getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_TRUE (fx.getParts ().getSketchSettings ().midiOutputEnabled.load ());
    EXPECT_EQ (inst.getParts ().getSketchSettings ().metroSound.load (), 0);
    EXPECT_EQ (fx.getParts ().getSketchSettings ().metroSound.load (), 2);
    EXPECT_EQ (inst.getTailLengthSeconds (), 10.0);
    EXPECT_TRUE (inst.supportsMPE ());
}

namespace
{
// The newest samples the voice input heard, oldest first.
std::vector<float> heardInput (QuirkstaveAudioProcessor& p, int count)
{
    std::vector<float> heard ((size_t) count);
    p.getParts ().getInputRecorder ().copyRecentInput (heard.data (), count);
    return heard;
}

// The voice input passes the samples unchanged, so a test can tell every one of them.
void hearUnchanged (QuirkstaveAudioProcessor& p)
{
    p.getParts ().getInputRecorder ().conditioning.lowCutHz = 0.0f;
    p.getParts ().getInputRecorder ().conditioning.curveEnabled = false;
}
} // namespace

TEST (ProcessorObject, PrepareSizesItsBuffers)
{
    struct Case
    {
        int block;
        int generator;
    };
    // The generator's block follows the host's, but a host block of 8 gives 16. A block of 100
    // stays 100, so the size is not rounded up to a power of two.
    for (auto c : {Case{100, 100}, Case{256, 256}, Case{8, 16}})
    {
        const int n = c.block;
        std::vector<float> ramp ((size_t) n);
        // The ramp rises with every sample and contains no zero: for a block of 8 it runs from
        // 0.0625 to 0.5. A lost, repeated, shifted or silent sample therefore breaks the
        // comparison.
        for (int i = 0; i < n; ++i)
            ramp[(size_t) i] = 0.5f * (float) (i + 1) / (float) n;

        // The audio send's stream over the voice bus: a block of the host's size is heard whole.
        ProcessorRig rig (Edition::instrument, 48000.0, n);
        EXPECT_EQ (rig.processor.getGeneratorBlockSize (), c.generator) << n;
        EXPECT_EQ (rig.processor.getParts ().getMidiEngine ().getActiveVoiceCount (), 0);
        EXPECT_EQ (rig.processor.getParts ().getBuiltInSynth ().getSampleRate (), 48000.0);
        auto& bus = rig.processor;
        ASSERT_TRUE (bus.getParts ().getInputRecorder ().isAnalysisActive ()) << n;
        hearUnchanged (bus);
        VoiceBus sender;
        // The sender has to open the bus index that the processor listens to, or nothing it writes
        // would arrive.
        ASSERT_TRUE (sender.open (bus.getVoiceBusIndex ()));
        juce::MidiBuffer midi;
        sender.write (ramp.data (), n, 48000.0);
        rig.audio.clear ();
        bus.processBlock (rig.audio, midi); // the bus takes over: what waited before is dropped once
        // The count is taken after the takeover block, so the difference below covers the second
        // block alone.
        const auto fedBefore = bus.getParts ().getInputRecorder ().pluginInputCount.load ();
        sender.write (ramp.data (), n, 48000.0);
        rig.audio.clear ();
        bus.processBlock (rig.audio, midi);
        // The observation reports 2 when the voice came from the bus and 1, further down, when it
        // came from the sidechain.
        EXPECT_EQ (bus.getParts ().getObservation ().voiceSource.load (), 2) << n;
        EXPECT_EQ (bus.getParts ().getInputRecorder ().pluginInputCount.load () - fedBefore, n);
        EXPECT_EQ (bus.getParts ().getVoiceBus ().available (), 0) << n;
        EXPECT_EQ (heardInput (bus, n), ramp) << n;

        // The sidechain: a block of the host's size is heard whole, its two channels as one.
        QuirkstaveAudioProcessor side;
        // The buses are enabled before prepareToPlay, so that the sidechain input already exists
        // when the processor is prepared.
        side.enableAllBuses ();
        side.setRateAndBufferSizeDetails (48000.0, n);
        side.prepareToPlay (48000.0, n);
        ASSERT_TRUE (side.getParts ().getInputRecorder ().isAnalysisActive ()) << n;
        hearUnchanged (side);
        juce::AudioBuffer<float> audio (2, n);
        // Both channels carry the same ramp, so the single channel heard must equal the ramp
        // itself; a plain sum would double it.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (audio.getWritePointer (ch), ramp.data (), n);
        side.processBlock (audio, midi);
        EXPECT_EQ (side.getParts ().getObservation ().voiceSource.load (), 1) << n;
        EXPECT_EQ (side.getParts ().getInputRecorder ().pluginInputCount.load (), n);
        EXPECT_EQ (heardInput (side, n), ramp) << n;
    }
}

TEST (ProcessorObject, VoiceBusIndexIsClamped)
{
    QuirkstaveAudioProcessor p;
    // Indices are held between 0 and 7 instead of being rejected, so 9 becomes 7 and -3 becomes 0.
    p.setVoiceBus (9);
    EXPECT_EQ (p.getVoiceBusIndex (), 7);
    p.setVoiceBus (-3);
    EXPECT_EQ (p.getVoiceBusIndex (), 0);
}

TEST (ProcessorObject, TransportSnapshotWriterAndReader)
{
    TransportSnapshot t;
    // A new snapshot already has the loop range 0 to 16, so this call changes nothing. The next
    // one does and moves the counter by two, once before and once after its stores, which makes an
    // odd value mean a write in progress.
    t.setLoopRange (0.0, 16.0);
    EXPECT_EQ (t.getCounter (), 0) << "unchanged values leave the counter alone";
    t.setLoopRange (4.0, 8.0);
    EXPECT_EQ (t.getCounter (), 2);
    EXPECT_EQ (t.read ().loopStart, 4.0);

    auto& counter = test::PrivateAccess::sequenceCounter (t);
    // Raises the counter from 2 to 3 by hand. The following write adds two more and leaves it odd
    // at 5, so the reader cannot accept the new section until the last increment makes it 6.
    ++counter;                         // a writer caught between its stores
    t.setLoopSection (true, 1.0, 2.0); // a second writer's values, read while the counter is odd
    const auto v = t.read ();
    EXPECT_EQ (v.loopStart, 4.0);
    EXPECT_FALSE (v.sectionOn) << "an odd counter four times returns the previous values";
    ++counter;
    EXPECT_TRUE (t.read ().sectionOn);
}

TEST (ProcessorObject, BeatsPerBarAndPlayHead)
{
    QuirkstaveAudioProcessor p;
    // The bar length is counted in quarter notes, numerator times 4 over denominator: 6/8 gives 3
    // and 7/4 gives 7. The out-of-range 40 over 0 is first held to 32 over 1, which gives 128 and
    // avoids a division by zero.
    p.setTimeSignature (6, 8);
    EXPECT_EQ (p.getBeatsPerBar (), 3.0);
    p.setTimeSignature (7, 4);
    EXPECT_EQ (p.getBeatsPerBar (), 7.0);
    p.setTimeSignature (40, 0);
    EXPECT_EQ (p.getTimeSignature (), std::make_pair (32, 1)) << "kept within the stored form's range";
    EXPECT_EQ (p.getBeatsPerBar (), 128.0);

    auto& head = p.getParts ().getOwnPlayHead ();
    // The play head passes on its tempo but leaves time signature and loop points unset, so a
    // reader has to test for them before use.
    head.tempo = 97.0;
    const auto pos = head.getPosition ();
    ASSERT_TRUE (pos.hasValue ());
    EXPECT_EQ (*pos->getBpm (), 97.0);
    EXPECT_FALSE (pos->getTimeSignature ().hasValue ());
    EXPECT_FALSE (pos->getLoopPoints ().hasValue ());
}

TEST (ProcessorObject, MetronomeTones)
{
    QuirkstaveAudioProcessor p;
    auto& metronome = p.getParts ().getMetronome ();
    metronome.renderSineClicks (48000.0);
    // 7200 samples are 0.15 seconds at 48000 Hz, and the tone starts from zero, so it begins
    // without a jump.
    EXPECT_EQ (metronome.getToneAccent ().getNumSamples (), 7200);
    EXPECT_EQ (metronome.getToneNormal ().getNumSamples (), 7200);
    EXPECT_EQ (metronome.getToneAccent ().getSample (0, 0), 0.0f);
    EXPECT_GT (metronome.getClickAccent ().getNumSamples (), 0);
    EXPECT_GT (metronome.getClickNormal ().getNumSamples (), 0);
}

TEST (ProcessorObject, UndoGuardSwingsAcrossTheMiddle)
{
    QuirkstaveAudioProcessor p;
    // A nudge lands on the other side of 0.5 from the current value, and from the default 0.5
    // itself it goes up. Consecutive nudges thus differ by about 0.02, while the value stays near
    // the middle and does not drift.
    p.nudgeUndoGuard ();
    EXPECT_NEAR (p.getUndoGuardParameter ()->get (), 0.51f, 1e-6);
    p.nudgeUndoGuard ();
    EXPECT_NEAR (p.getUndoGuardParameter ()->get (), 0.49f, 1e-6);
    p.nudgeUndoGuard ();
    EXPECT_NEAR (p.getUndoGuardParameter ()->get (), 0.51f, 1e-6);
}
