/*
 * Drives the built plug-in through PluginTestHost as a host would: it restores states, moves
 * parameters, runs blocks, and reads back MIDI, audio and state. Sketches are made in a
 * QuirkstaveAudioProcessor inside the test, serialised, and put by withSketch into a state block
 * taken from the loaded plug-in, which then receives the result through setStateInformation. Tests
 * that play a pattern restore it first and raise "Play Trigger" afterwards. One test instead runs
 * the standalone's self-test as a child process. Each test loads its own instances, so none
 * depends on what another left behind.
 */
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchLists.h"
#include "tests/support/PluginTestHost.h"

#include <gtest/gtest.h>

using namespace quirkstave;

using quirkstave::test::PluginTestHost;

namespace
{
// A bundle loaded at 48 kHz, ready for use. A test must check plugin for null before using it.
struct Loaded
{
    PluginTestHost host;
    // Borrowed from host and never deleted here; stays null when loading failed.
    juce::AudioPluginInstance* plugin = nullptr;

    explicit Loaded (juce::File bundle, int block = 256)
    {
        juce::String error;
        if (host.load (bundle, 48000.0, block, error))
            plugin = host.instance ();
        else
            ADD_FAILURE () << error;
    }
};

// The state as the host would save it, with whatever the plug-in format wraps around the
// processor's own data.
juce::MemoryBlock hostState (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// Replaces the processor's part of a host's state block with the given sketch. It is needed
// because a local processor's getStateInformation writes only its own data, without the wrapping a
// loaded plug-in expects; hostBlock should therefore come from a loaded instance.
juce::MemoryBlock withSketch (const juce::MemoryBlock& hostBlock, const juce::MemoryBlock& sketch)
{
    return PluginTestHost::withProcessorState (hostBlock, sketch);
}

// Three notes in a two-beat loop: 60 at beat 0, 64 at 0.5 and 68 at 1.0. Each lasts 0.4 beats,
// which leaves a gap of 0.1 before the next, so no two sound together. The playing tests rely on
// these numbers.
juce::MemoryBlock sketchWithPattern (int outputMode)
{
    QuirkstaveAudioProcessor local;
    std::vector<quirkstave::NoteData> notes;
    for (int i = 0; i < 3; ++i)
    {
        quirkstave::NoteData n;
        n.nn = 60 + i * 4;
        n.start = i * 0.5;
        n.len = 0.4;
        n.PP = {{0.0, 0.0}, {1.0, 1.0}};
        notes.push_back (n);
    }
    local.getParts ().getMainSequence ().setNotes (notes);
    local.getParts ().getSketchSettings ().midiOutputMode = outputMode;
    local.setLoopRange (0.0, 2.0);
    juce::MemoryBlock b;
    local.getStateInformation (b);
    return b;
}

/** A sketch with every part in use: notes with curves and an LFO, two States, a lane, an
    arrangement of two patterns with clips and a marker, two cues, a route with a curve, a design. */
juce::MemoryBlock richSketch ()
{
    QuirkstaveAudioProcessor local;
    auto& seq = local.getParts ().getMainSequence ();
    for (int i = 0; i < 4; ++i)
    {
        NoteData n;
        n.nn = 60 + i;
        n.start = i;
        n.len = 0.75;
        n.PP = {{0.0, 0.0}, {0.5, 0.5}, {1.0, 0.0}};
        // Only the first note gets an LFO, so the sketch holds notes both with and without one.
        if (i == 0)
        {
            PitchLfo lfo;
            lfo.t0 = 0.25;
            n.LFO.push_back (lfo);
        }
        seq.addNote (n);
    }
    std::vector<NoteSequence::SequenceState> states (2);
    for (int i = 0; i < 2; ++i)
    {
        states[(size_t) i].id = i + 1;
        states[(size_t) i].name = "S" + juce::String (i + 1);
        // Each State holds its own copy of the four notes, shared as const, so later edits to the
        // sequence cannot reach it.
        states[(size_t) i].notes = std::make_shared<const std::vector<NoteData>> (seq.getNotesCopy ());
    }
    seq.setStates (states, 1, 3);
    CCAutomationLane lane;
    lane.id = 1;
    lane.cc = 74;
    seq.setCCLanes ({lane});
    auto& arrangement = local.getParts ().getArrangement ();
    auto& verse = arrangement.addPattern ("Verse", 8.0);
    verse.getSequence ().addNoteAt (67, 0.0, 1.0);
    // Uses the arrangement's first track if a new processor already has one, and adds one only
    // when the list is empty, as front() on an empty list is undefined.
    auto& track = arrangement.tracks ().empty () ? arrangement.addTrack ("MAIN") : arrangement.tracks ().front ();
    // The last argument is the pattern's id. The first clip plays pattern 1 for 8 beats and the
    // second starts the verse at 8.0, where the first ends and the marker stands. nextClipId is
    // asked again for each clip.
    arrangement.addClip (track, arrangement.nextClipId (), 1).len = 8.0;
    arrangement.addClip (track, arrangement.nextClipId (), verse.id).start = 8.0;
    arrangement.markers ().push_back ({8.0, "Verse", 4, 4});
    {
        // Held while the cues and routes are written, and released at the end of this block,
        // before the state is saved.
        const juce::ScopedLock sl (local.sketchDoc.triggerLock);
        TriggerCueRecord cue;
        cue.name = "A";
        // The same cue twice, name included, so the sketch also covers duplicates.
        local.sketchDoc.cues = {cue, cue};
        TriggerModRoute route;
        // Three points, of which the first keeps its default; the other two are placed at 0.5 and
        // 1.0.
        route.curve.resize (3);
        route.curve[1].t = 0.5;
        route.curve[2].t = 1.0;
        local.getParts ().getSketchLists ().triggerModRoutes = {route};
    }
    local.getParts ().getSketchLists ().savedDesigns = {{"Warm", 0xffaa0000u, 0xff00aa00u, true, {}}};
    juce::MemoryBlock b;
    local.getStateInformation (b);
    return b;
}

// What the plug-in sent over a run of blocks, in the order it came; bends counts pitch wheel
// messages on any channel.
struct Heard
{
    std::vector<juce::MidiMessage> ons, offs;
    int bends = 0;
};

Heard runBlocks (PluginTestHost& host, int blocks)
{
    Heard h;
    // The input is empty, so whatever is collected was made by the plug-in itself. JUCE counts a
    // note-on of velocity 0 as a note-off, and it lands in offs accordingly.
    for (int i = 0; i < blocks; ++i)
        for (const auto m : host.process ({}).midi)
        {
            const auto msg = m.getMessage ();
            if (msg.isNoteOn ())
                h.ons.push_back (msg);
            else if (msg.isNoteOff ())
                h.offs.push_back (msg);
            h.bends += msg.isPitchWheel ();
        }
    return h;
}

// The first parameter with exactly this name, or null. Mapping a parameter can change its name, so
// a mapped one has to be found by its index instead.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters ())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}
} // namespace

TEST (ProcessorHost, ParametersAsTheHostSeesThem)
{
    Loaded l (quirkstave::test::builtInstrumentBundle ());
    ASSERT_NE (l.plugin, nullptr);
    const auto& params = l.plugin->getParameters ();
    // Asserted because the lines below index up to 130: 128 numbered parameters and three named
    // ones. Hosts store automation by parameter, so the order matters as much as the names.
    ASSERT_GE (params.size (), 131); // the wrapper may add its own bypass after ours
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (params[i]->getName (100), "Param " + juce::String (i + 1));
    EXPECT_EQ (params[128]->getName (100), "_internal");
    EXPECT_EQ (params[129]->getName (100), "Play Trigger");
    auto* state = params[130];
    EXPECT_EQ (state->getName (100), "State");
    // getText takes the normalised value from 0 to 1, not a State's number.
    EXPECT_EQ (state->getText (0.5f, 100), "4");
    EXPECT_EQ (state->getText (0.0f, 100), "Off");
}

TEST (ProcessorHost, RefusesMonoOutputAndKeepsTheSidechainOff)
{
    Loaded l (quirkstave::test::builtInstrumentBundle ());
    ASSERT_NE (l.plugin, nullptr);
    EXPECT_FALSE (l.plugin->getBus (true, 0)->isEnabled ());
    auto mono = l.plugin->getBusesLayout ();
    // getChannelSet returns a reference into the local copy of the layout, so the plug-in sees
    // nothing until setBusesLayout asks for it.
    mono.getChannelSet (false, 0) = juce::AudioChannelSet::mono ();
    EXPECT_FALSE (l.plugin->setBusesLayout (mono));
    // A refused layout must leave the old one in force.
    EXPECT_EQ (l.plugin->getBus (false, 0)->getCurrentLayout (), juce::AudioChannelSet::stereo ());
}

TEST (ProcessorHost, PlaysAPatternAsMpeAndAsMonoBendAndStops)
{
    struct Case
    {
        int mode;
    };
    for (auto c : {Case{0}, Case{1}})
    {
        Loaded l (quirkstave::test::builtInstrumentBundle (), 256);
        ASSERT_NE (l.plugin, nullptr);
        const auto state = withSketch (hostState (*l.plugin), sketchWithPattern (c.mode));
        ASSERT_FALSE (state.isEmpty ());
        l.plugin->setStateInformation (state.getData (), (int) state.getSize ());

        auto* trigger = parameterNamed (*l.plugin, "Play Trigger");
        ASSERT_NE (trigger, nullptr);
        trigger->setValueNotifyingHost (1.0f);
        // 188 blocks of 256 samples at 120 bpm: 2 beats, one pass of the 2-beat loop, plus the wrap.
        const auto heard = runBlocks (l.host, 200);
        // Fatal, as the next lines read the first four entries.
        ASSERT_GE (heard.ons.size (), 4u) << "mode " << c.mode << ": three notes, then the loop plays the first again";
        EXPECT_EQ (heard.ons[0].getNoteNumber (), 60);
        EXPECT_EQ (heard.ons[1].getNoteNumber (), 64);
        EXPECT_EQ (heard.ons[2].getNoteNumber (), 68);
        EXPECT_EQ (heard.ons[3].getNoteNumber (), 60);
        for (const auto& on : heard.ons)
        {
            // In MPE's lower zone, channel 1 is the master channel and carries no notes of its
            // own, so each note must be on a member channel. In the mono mode everything shares
            // channel 1.
            if (c.mode == 0)
                EXPECT_TRUE (on.getChannel () >= 2 && on.getChannel () <= 15);
            else
                EXPECT_EQ (on.getChannel (), 1);
        }
        EXPECT_GT (heard.bends, 3);

        trigger->setValueNotifyingHost (0.0f);
        const auto stopped = runBlocks (l.host, 2);
        // Only new notes are ruled out; note-offs for what was still sounding may come.
        EXPECT_EQ (stopped.ons.size (), 0u);
    }
}

TEST (ProcessorHost, StateRoundTripIsByteIdentical)
{
    for (auto bundle : {quirkstave::test::builtInstrumentBundle (), quirkstave::test::builtMidiEffectBundle ()})
    {
        Loaded a (bundle), b (bundle);
        ASSERT_NE (a.plugin, nullptr);
        ASSERT_NE (b.plugin, nullptr);
        const auto state = withSketch (hostState (*a.plugin), sketchWithPattern (1));
        a.plugin->setStateInformation (state.getData (), (int) state.getSize ());
        // The comparison starts from what the plug-in writes itself, not from the block the test
        // assembled, which need not match it byte for byte.
        const auto first = hostState (*a.plugin);
        b.plugin->setStateInformation (first.getData (), (int) first.getSize ());
        EXPECT_EQ (hostState (*b.plugin), first) << bundle.getFileName ();
    }
}

TEST (ProcessorHost, ARichSketchRestoresTheSameSketchInAnotherInstance)
{
    Loaded a (quirkstave::test::builtInstrumentBundle ()), b (quirkstave::test::builtInstrumentBundle ());
    ASSERT_NE (a.plugin, nullptr);
    ASSERT_NE (b.plugin, nullptr);
    const auto rich = richSketch ();
    const auto state = withSketch (hostState (*a.plugin), rich);
    a.plugin->setStateInformation (state.getData (), (int) state.getSize ());
    const auto first = hostState (*a.plugin);
    b.plugin->setStateInformation (first.getData (), (int) first.getSize ());
    const auto second = hostState (*b.plugin);
    EXPECT_EQ (second, first);
    // Equality alone would also hold if both instances had dropped the sketch, so the saved state
    // must be at least of the sketch's order of size.
    EXPECT_GT (first.getSize (), rich.getSize () / 2) << "the whole sketch travels";
}

TEST (ProcessorHost, MidiEffectEditionClearsItsAudio)
{
    Loaded l (quirkstave::test::builtMidiEffectBundle ());
    ASSERT_NE (l.plugin, nullptr);
    // Either sign will do: the description's category can identify the edition even where the
    // hosted instance does not report itself as a MIDI effect.
    EXPECT_TRUE (l.plugin->isMidiEffect () || l.host.description ().category == "Fx");
    const auto state = withSketch (hostState (*l.plugin), sketchWithPattern (0));
    l.plugin->setStateInformation (state.getData (), (int) state.getSize ());
    parameterNamed (*l.plugin, "Play Trigger")->setValueNotifyingHost (1.0f);
    int ons = 0;
    // At 120 bpm, 100 blocks of 256 samples last about 1.07 beats, enough for the notes at 0, 0.5
    // and 1.0. Asking for two leaves one note of margin.
    for (int i = 0; i < 100; ++i)
    {
        auto out = l.host.process ({});
        // Exactly zero, not merely quiet, in each block and channel while the pattern plays.
        for (int ch = 0; ch < out.audio.getNumChannels (); ++ch)
            EXPECT_EQ (out.audio.getMagnitude (ch, 0, out.audio.getNumSamples ()), 0.0f);
        for (const auto m : out.midi)
            ons += m.getMessage ().isNoteOn ();
    }
    EXPECT_GE (ons, 2) << "the edition always hands its MIDI to the host";
}

TEST (StandaloneSelfTest, ExitsZeroAndWritesItsReport)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "the standalone needs a display";
    const auto report = juce::File::createTempFile (".txt");
    juce::ChildProcess app;
    // The arguments go to the program as separate strings without a shell, so the single quotes
    // around the report's path arrive as part of the argument.
    ASSERT_TRUE (app.start (juce::StringArray{quirkstave::test::builtStandaloneApp ().getFullPathName (), "--selftest",
                                              "--selftest-out='" + report.getFullPathName () + "'"},
                            juce::ChildProcess::wantStdOut));
    // Returns when the program closes its output, so the 30 seconds below only cover its final
    // exit.
    const auto out = app.readAllProcessOutput ();
    ASSERT_TRUE (app.waitForProcessToFinish (30000));
    EXPECT_EQ (app.getExitCode (), 0u) << out;
    EXPECT_TRUE (out.contains ("SELFTEST PASS"));
    EXPECT_TRUE (report.loadFileAsString ().startsWith ("PASS version - 0.9.106\r\n"));
    report.deleteFile ();
}

TEST (ProcessorHost, AParameterMappingRoundTripsThroughThePluginState)
{
    QuirkstaveAudioProcessor local;
    // Indices count from 0, so 6 is the parameter the host sees as "Param 7" until the mapping
    // renames it.
    local.setParamMapping (6, 6, "Detune", -1);
    local.getMappableParameter (6)->setValueNotifyingHost (0.5f);
    juce::MemoryBlock sketch;
    local.getStateInformation (sketch);

    Loaded a (quirkstave::test::builtInstrumentBundle ()), b (quirkstave::test::builtInstrumentBundle ());
    ASSERT_NE (a.plugin, nullptr);
    ASSERT_NE (b.plugin, nullptr);
    const auto state = withSketch (hostState (*a.plugin), sketch);
    a.plugin->setStateInformation (state.getData (), (int) state.getSize ());
    // Moves the value away from the 0.5 stored in the sketch. Finding 0.8 in the second instance
    // then shows that the plug-in saves the live value and does not just pass on the sketch it was
    // given.
    a.plugin->getParameters ()[6]->setValueNotifyingHost (0.8f); // the host automates "Param 7"
    const auto saved = hostState (*a.plugin);

    b.plugin->setStateInformation (saved.getData (), (int) saved.getSize ());
    auto* param7 = b.plugin->getParameters ()[6];
    EXPECT_EQ (param7->getName (100), "Detune");
    EXPECT_NEAR (param7->getValue (), 0.8f, 1.0e-3);
    EXPECT_EQ (hostState (*b.plugin), saved);
}

// A freshly inserted instance, given no state, starts as an empty sketch loaded into it does: the
// built-in synth answers the host's notes, and the MIDI-effect edition hands them on.
TEST (ProcessorHost, AFreshInstanceAnswersTheHostsNotes)
{
    const struct
    {
        juce::File bundle;
        bool sounds;
    } table[] = {{quirkstave::test::builtInstrumentBundle (), true},
                 {quirkstave::test::builtMidiEffectBundle (), false}};
    for (const auto& row : table)
    {
        Loaded l (row.bundle);
        ASSERT_NE (l.plugin, nullptr);
        juce::MidiBuffer in;
        // Sent in the first block only. The 20 blocks, roughly 107 ms, give the synth time to rise
        // above the 0.01 threshold.
        in.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 10);
        float loudest = 0.0f;
        int passed = 0;
        for (int b = 0; b < 20; ++b)
        {
            auto out = l.host.process (b == 0 ? in : juce::MidiBuffer ());
            for (int ch = 0; ch < out.audio.getNumChannels (); ++ch)
                loudest = juce::jmax (loudest, out.audio.getMagnitude (ch, 0, out.audio.getNumSamples ()));
            for (const auto m : out.midi)
                passed += m.getMessage ().isNoteOn () && m.getMessage ().getNoteNumber () == 64 ? 1 : 0;
        }
        // Exactly one: a note that was swallowed or sent on twice fails here, in both editions.
        EXPECT_EQ (passed, 1) << row.bundle.getFileName () << ": the host's note goes on to the host";
        if (row.sounds)
            EXPECT_GT (loudest, 0.01f) << "the built-in synth plays it";
        else
            EXPECT_EQ (loudest, 0.0f);
    }
}

// A host's restore is its own project, twice over (the second restore of an instance too): the
// plug-in begins no parameter change, which a host records as an edit, and tells of no changed
// state, while blocks run and the message loop turns as in a host.
TEST (ProcessorHost, ARestoreTellsTheHostOfNoEdit)
{
    Loaded l (quirkstave::test::builtInstrumentBundle ());
    ASSERT_NE (l.plugin, nullptr);
    // Built once, before the loop, so that both restores get the same bytes.
    const auto state = withSketch (hostState (*l.plugin), sketchWithPattern (1));
    for (int restore = 1; restore <= 2; ++restore)
    {
        l.plugin->setStateInformation (state.getData (), (int) state.getSize ());
        // Long past the instance's settling after a restore and its few looks a second.
        const auto end = juce::Time::getMillisecondCounter () + 2500;
        while (juce::Time::getMillisecondCounter () < end)
        {
            l.host.process ({});
            // Lets timers and posted messages run. Without it, a notice the plug-in sends from the
            // message thread would never arrive, and the zero counts below would prove nothing.
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
        }
        EXPECT_EQ (l.host.parameterGestures (), 0) << "restore " << restore;
        EXPECT_EQ (l.host.stateChangeNotices (), 0) << "restore " << restore;
    }
}
