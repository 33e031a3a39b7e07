/*
 * Follows a trigger key from the MIDI input to the notes that sound. The first tests call the
 * trigger player directly: the key pass takes keys out of the buffer, fills or frees slots and
 * starts or stops the transport, and the window step then turns held slots into merged notes for a
 * stretch of beats. The later tests run the whole processor and compare the MIDI it gives out.
 * There, changed cues and routes have to be published before a block can use them, and each run
 * moves time on by one block, so the number and order of runs matter.
 */
#include "engine/EngineDebugLog.h"
#include "engine/MidiEngine.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchLists.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerPlayer.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"

#include <set>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// The position changes when start or a test sets it and does not advance by itself. The counters
// reveal a second start or stop that the playing flag alone would hide.
struct FakeTransport final : TriggerPlayer::Transport
{
    bool isPlaying () const noexcept override { return playing; }
    double position () const noexcept override { return pos; }
    void start (double beat) noexcept override
    {
        playing = true;
        pos = beat;
        ++starts;
    }
    void stop () noexcept override
    {
        playing = false;
        ++stops;
    }
    bool playing = false;
    double pos = 0.0;
    int starts = 0, stops = 0;
};

// The trigger player with one block's inputs, driven directly.
struct KeyRig
{
    KeyRig ()
    {
        pass.ensureSize (4096);
        engineOut.ensureSize (4096);
        engine.prepare (48000.0, 128);
        // The block points at the rig's own cues and routes, so later additions are seen at once.
        // A copied rig would not work: its block would still point into the first one.
        block.cues = &cues;
        block.routes = &routes;
        block.notes = NoteView (notes);
    }

    // Runs one key pass and keeps in passedOn what the player left in the buffer, so passedOn
    // describes the latest call alone. The messages get samples 0, 1, 2 and so on to fix their
    // order. The note view is taken anew because a test may have replaced the notes since the last
    // one.
    void keys (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int sample = 0;
        for (const auto& m : messages)
            midi.addEvent (m, sample++);
        block.notes = NoteView (notes);
        player.keyPass (midi, pass, block, transport, engine, engineOut);
        passedOn = messagesOf (midi);
    }

    void addCue (PublishedTriggerCues::Entry e) { cues.entries[(size_t) cues.count++] = e; }

    TriggerPlayer player;
    PublishedTriggerCues cues;
    PublishedTriggerModRoutes routes;
    std::vector<NoteData> notes;
    TriggerPlayer::Block block;
    FakeTransport transport;
    MidiEngine engine;
    juce::MidiBuffer pass, engineOut;
    std::vector<juce::MidiMessage> passedOn;
};

PublishedTriggerCues::Entry cueOn (int key, double beat = 0.0)
{
    PublishedTriggerCues::Entry e;
    e.note = key;
    e.beat = beat;
    return e;
}

NoteData note (int pitch, double start, double len, int id)
{
    NoteData n;
    n.nn = pitch;
    n.start = start;
    n.len = len;
    n.vel = 100;
    n.id = id;
    return n;
}

juce::String readAll (const juce::File& f)
{
    return f.loadFileAsString ();
}
} // namespace

TEST (TriggerKeys, SyncPhaseFollowsTheHostBarAndSnapsNearTheNextBar)
{
    struct Case
    {
        double ppq, expectedPhase;
    };
    // Beat 6.05 lies 2.05 beats into its bar, so the cue counts as begun 2.05 beats ago and its
    // origin is 10 - 2.05 = 7.95 on the own transport. Beat 7.95 is 0.05 short of the bar at 8 and
    // is taken as that bar, with phase 0 instead of 3.95. Without the snap, a key played slightly
    // early would join at the end of the old bar.
    for (auto c : {Case{6.05, 2.05}, Case{7.95, 0.0}, Case{4.0, 0.0}})
    {
        KeyRig rig;
        auto cue = cueOn (48);
        cue.sync = 2; // one bar
        rig.addCue (cue);
        rig.block.hostPlaying = true;
        rig.block.hostHasPosition = true;
        rig.block.hostPosition = c.ppq;
        rig.transport.playing = true;
        rig.transport.pos = 10.0;
        rig.keys ({juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)});
        ASSERT_TRUE (rig.player.slot (0).active) << c.ppq;
        EXPECT_NEAR (rig.player.slot (0).origin, 10.0 - c.expectedPhase, 1e-9) << c.ppq;
        EXPECT_DOUBLE_EQ (rig.player.slot (0).start, 10.0);
        EXPECT_TRUE (rig.passedOn.empty ()) << "a trigger key is consumed";
    }
}

TEST (TriggerKeys, NineKeysFillEightSlotsAndAReleaseFreesOnlyItsOwn)
{
    KeyRig rig;
    PublishedTriggerCues::Entry any;
    any.anyKey = true;
    rig.addCue (any);
    // The first eight keys take slots 0 to 7 in order. The ninth, key 68, finds none free, and the
    // loop below shows that no earlier key gives way to it.
    for (int k = 0; k < 9; ++k)
        rig.keys ({juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 100)});
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_TRUE (rig.player.slot (s).active);
        EXPECT_EQ (rig.player.slot (s).keyNote, 60 + s);
        EXPECT_TRUE (rig.player.view (s).active.load ());
    }
    EXPECT_EQ (rig.transport.starts, 1) << "the first key starts the stopped transport, once";

    // Key 63 sits in slot 3. Key 68 is still held but does not move into the gap; the slot waits
    // for a new key.
    rig.keys ({juce::MidiMessage::noteOff (1, 63)});
    EXPECT_FALSE (rig.player.slot (3).active);
    EXPECT_FALSE (rig.player.view (3).active.load ());
    for (int s : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_TRUE (rig.player.slot (s).active) << s;
    EXPECT_TRUE (rig.transport.playing);

    // The freed slot takes the next key.
    rig.keys ({juce::MidiMessage::noteOn (1, 90, (juce::uint8) 100)});
    EXPECT_EQ (rig.player.slot (3).keyNote, 90);
}

TEST (TriggerKeys, RegionLengthComesFromTheCueOrTheNotesRoundedUpToBars)
{
    // For a cue at beat 4 the first note is over before the cue. The second ends at 9.5, which is
    // 5.5 past the beat and rounds up to two bars of 4, or 8. The note at 80 is too far away to
    // stretch the region; counting it would give 80.
    std::vector<NoteData> notes{note (60, 2.0, 1.0, 1), note (62, 4.0, 5.5, 2), note (64, 80.0, 1.0, 3)};
    struct Case
    {
        const char* what;
        double endBeat, loopDur;
        bool loopFirst;
        double expected;
    };
    for (auto c : {Case{"notes 5.5 past the beat", -1.0, -1.0, false, 8.0}, Case{"end beat", 7.0, 3.0, false, 3.0},
                   Case{"loop length", -1.0, 3.0, false, 3.0}, Case{"mono asks the loop first", 7.0, 3.0, true, 3.0}})
    {
        auto cue = cueOn (48, 4.0);
        cue.endBeat = c.endBeat;
        cue.loopDur = c.loopDur;
        // Clears the loop length in the end beat case, so that the end decides alone: 7 - 4 = 3.
        if (c.endBeat > 0.0 && ! c.loopFirst)
            cue.loopDur = -1.0;
        EXPECT_DOUBLE_EQ (TriggerPlayer::regionLength (cue, NoteView (notes), 4.0, c.loopFirst), c.expected) << c.what;
    }
    // Nothing past the beat: one bar.
    EXPECT_DOUBLE_EQ (TriggerPlayer::regionLength (cueOn (48, 100.0), NoteView (notes), 3.0, false), 3.0);
}

TEST (TriggerKeys, ControllersOfTheKeyChannelAreCapturedAndConsumedOnlyWhenARouteReadsThem)
{
    KeyRig rig;
    rig.addCue (cueOn (48));
    TriggerModRoute pressureRoute;
    pressureRoute.source = 2;
    pressureRoute.target = 2;
    rig.routes.routes = {pressureRoute};
    rig.keys ({juce::MidiMessage::noteOn (3, 48, (juce::uint8) 90)});
    // Pressure on channel 3 comes from the key's channel and a route reads it, so it is taken out.
    // The other four messages stay in their order, which lets the checks below find them by index.
    rig.keys ({juce::MidiMessage::channelPressureChange (3, 77), juce::MidiMessage::controllerEvent (3, 7, 55),
               juce::MidiMessage::controllerEvent (16, 74, 10), juce::MidiMessage::controllerEvent (2, 74, 11),
               juce::MidiMessage::noteOn (2, 30, (juce::uint8) 90)});
    EXPECT_EQ (rig.player.captures ().pressure, 77);
    EXPECT_EQ (rig.player.captures ().controllers[7], 55);
    EXPECT_EQ (rig.player.slot (0).pressure, 77);
    // The slot consumes what its key channel sends; other channels and channel 16 pass on.
    ASSERT_EQ (rig.passedOn.size (), 4u);
    EXPECT_TRUE (rig.passedOn[0].isControllerOfType (7)) << "captured, but no route reads it";
    EXPECT_EQ (rig.passedOn[1].getChannel (), 16);
    EXPECT_TRUE (rig.passedOn[2].isControllerOfType (74));
    EXPECT_TRUE (rig.passedOn[3].isNoteOn ()) << "an unmatched key is not a trigger key";
    EXPECT_EQ (rig.player.getLastTriggerChannel (), 3);
}

TEST (TriggerKeys, ReleasingTheLastKeyStopsTheTransportAndForgetsEverything)
{
    for (bool poly : {true, false})
    {
        KeyRig rig;
        rig.block.poly = poly;
        rig.addCue (cueOn (48, 2.0));
        rig.addCue (cueOn (50, 6.0));
        // Both keys arrive in one pass, and the later one makes cue 1 current. Key 48 is released
        // first to show that the transport runs on for as long as another key is held.
        rig.keys ({juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100),
                   juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100)});
        EXPECT_TRUE (rig.transport.playing);
        EXPECT_EQ (rig.player.heldCount (), 2);
        EXPECT_EQ (rig.player.getCurrentCue (), 1);
        if (! poly)
        {
            EXPECT_DOUBLE_EQ (rig.transport.pos, 6.0) << "mono jumps to the cue's beat";
        }
        rig.keys ({juce::MidiMessage::noteOff (1, 48)});
        EXPECT_TRUE (rig.transport.playing);
        rig.keys ({juce::MidiMessage::noteOff (1, 50)});
        EXPECT_FALSE (rig.transport.playing) << (poly ? "poly" : "mono");
        EXPECT_EQ (rig.player.heldCount (), 0);
        EXPECT_FALSE (rig.player.isHeld ());
        EXPECT_EQ (rig.player.getCurrentCue (), -1);
        EXPECT_FALSE (rig.player.hasActiveSlot ());
        EXPECT_EQ (rig.player.getLastTriggerChannel (), -1);
        EXPECT_TRUE (rig.passedOn.empty ());
    }
}

TEST (TriggerKeys, TheLastReleaseStopsARunningTransportUnlessTheSongsClipsPlayedTheKeys)
{
    struct Case
    {
        int channel;
        bool songKeys, stops;
    } cases[] = {{1, false, true}, {14, false, true}, {1, true, true}, {14, true, false}};
    // Neither channel 14 nor songKeys is enough by itself: the transport runs on just in the case
    // that has both. The slot and the held key are given up in all four cases, so the exception
    // concerns the transport alone.
    for (const auto& c : cases)
    {
        KeyRig rig;
        rig.addCue (cueOn (48, 0.0));
        rig.block.songKeys = c.songKeys;
        rig.transport.playing = true; // the user (or a song) set it playing
        rig.transport.pos = 5.0;
        rig.keys ({juce::MidiMessage::noteOn (c.channel, 48, (juce::uint8) 100)});
        EXPECT_TRUE (rig.player.hasActiveSlot ());
        rig.keys ({juce::MidiMessage::noteOff (c.channel, 48)});
        EXPECT_EQ (rig.transport.playing, ! c.stops) << "channel " << c.channel << " song " << c.songKeys;
        EXPECT_EQ (rig.transport.stops, c.stops ? 1 : 0);
        EXPECT_FALSE (rig.player.hasActiveSlot ());
        EXPECT_EQ (rig.player.heldCount (), 0);
    }
}

TEST (TriggerKeys, MonoKeysOfTheSameCueDoNotRestartIt)
{
    KeyRig rig;
    rig.block.poly = false;
    auto cue = cueOn (48, 2.0);
    // Keys 36 and 60 each lie one octave from 48, so both match this cue. The second key finds its
    // cue already playing; a restart would throw the position from 3.5 back to 2.
    cue.allOctaves = true;
    rig.addCue (cue);
    rig.keys ({juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100)});
    rig.transport.pos = 3.5;
    rig.keys ({juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)});
    EXPECT_EQ (rig.transport.starts, 1);
    EXPECT_DOUBLE_EQ (rig.transport.pos, 3.5);
}

TEST (TriggerWindows, PassesStopAtTheCapOfFiveAndTheLogSaysSo)
{
    KeyRig rig;
    auto cue = cueOn (48, 0.0);
    cue.endBeat = 1.0;
    cue.loopBack = 0.99; // a loop period of 0.01 beat
    rig.addCue (cue);
    // The notes must be set before the key pass, since that call takes the note view which
    // buildWindows reads later.
    rig.notes = {note (60, 0.0, 1.0, 7)};
    rig.transport.playing = true;
    rig.transport.pos = 0.0;
    rig.keys ({juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)});

    const auto file = juce::File::createTempFile (".log");
    engineDebugLogStream ().open (file);
    TriggerMergedNotes merged;
    // The first pass covers beats 0 to 1. Repeats begin at 1.00, 1.01, 1.02, 1.03 and 1.04, so
    // this block of 0.05 beat asks for passes 1 to 5. Each repeat enters the region at 0.99 and
    // holds the last 0.01 beat of the note.
    rig.player.buildWindows (rig.block, 1.0, 1.05, merged, merged);
    engineDebugLogStream ().close ();

    EXPECT_EQ (merged.size (), 5) << "the first pass lies before the block; five repeats";
    std::set<int> ids;
    for (int i = 0; i < merged.size (); ++i)
    {
        ids.insert (merged[i].id);
        EXPECT_EQ ((merged[i].id >> 20) & 7, 0);
    }
    EXPECT_EQ (ids.size (), 5u);
    const auto text = readAll (file);
    EXPECT_TRUE (text.contains ("TRIG window slot=0 kStart=1 kEnd=5 kBase=1.0000 loopSection=0.0100 lbo=0.9900 "
                                "block=[1.0000,1.0500)  <<< PASS CAP HIT"))
        << text;
    // The id 8388615 is 2^23 + 7: pass 1, slot 0 and the note's own id 7.
    EXPECT_TRUE (text.contains ("  TRIG emit slot=0 k=1 note=60 appearAt=1.0000 gateEnd=1.0100 id=8388615")) << text;
    file.deleteFile ();
}

TEST (TriggerWindows, LaneStartFollowsTheLatestSlotAroundItsLoop)
{
    // The arguments are the beats gone by, the beat the cue began at, the region's length and the
    // loop-back offset. After 5.5 beats, a region of 4 that returns to 1 stands at 1 + (5.5 - 4) =
    // 2.5, which is beat 10.5. With a return to 0 it stands at 1.5, or beat 9.5. A return at 4
    // would leave a period of zero, so it is treated like a return to 0.
    EXPECT_DOUBLE_EQ (wrapLoopBeat (1.0, 8.0, 4.0, 1.0), 9.0);
    EXPECT_DOUBLE_EQ (wrapLoopBeat (5.5, 8.0, 4.0, 1.0), 8.0 + 1.0 + 1.5);
    EXPECT_DOUBLE_EQ (wrapLoopBeat (5.5, 8.0, 4.0, 0.0), 9.5);
    EXPECT_DOUBLE_EQ (wrapLoopBeat (5.5, 8.0, 4.0, 4.0), 9.5) << "an empty loop-back repeats the whole region";
}

//============================================================================== in the processor
namespace
{
// A processor in trigger playback with one note, one cue on key 48 and two routes: channel pressure
// overrides the notes' pressure, CC 74 drives controller 20.
struct TriggerRig : ProcessorRig
{
    // A beat lasts 24000 samples at this tempo. The note fills the first beat of a region of two,
    // and the silent second beat keeps the note's end and its repeat apart in the event lists.
    explicit TriggerRig (bool poly)
    {
        auto& p = processor;
        NoteData n = note (60, 0.0, 1.0, 1);
        p.getParts ().getMainSequence ().setNotes ({n});
        TriggerCue cue;
        cue.note = 48;
        cue.endBeat = 2.0;
        TriggerModRoute pressure;
        pressure.source = 2;
        pressure.target = 2;
        pressure.override = true;
        pressure.outMin = 0.0;
        pressure.outMax = 127.0;
        TriggerModRoute cc;
        cc.source = 3;
        cc.target = 4;
        cc.targetCC = 20;
        cc.override = true;
        cc.outMin = 0.0;
        cc.outMax = 127.0;
        {
            const juce::ScopedLock sl (p.sketchDoc.triggerLock);
            p.sketchDoc.cues = {cue};
            p.getParts ().getSketchLists ().triggerModRoutes = {pressure, cc};
        }
        p.publishTriggerCues ();
        p.getParts ().getSketchSettings ().playbackMode = 1;
        p.getParts ().getSketchSettings ().tempoBpm = 120.0;
        p.getParts ().getTriggerPlayer ().polyMode = poly ? 1 : 0;
    }

    // Note, pressure and controller events of one block as (sample, text).
    std::vector<juce::String> events (const juce::MidiBuffer& in = {})
    {
        // Each call runs one block, so it moves time on even when the result is ignored. JUCE
        // reads a note-on with velocity 0 as a note-off, and it is listed as one. Controllers 100,
        // 101, 6 and 38 carry registered parameters and are left out, which keeps channel setup
        // out of the expected lists.
        std::vector<juce::String> out;
        for (const auto m : run (in))
        {
            const auto msg = m.getMessage ();
            juce::String what;
            if (msg.isNoteOn ())
                what << "on ch" << msg.getChannel () << " n" << msg.getNoteNumber () << " v"
                     << (int) msg.getVelocity ();
            else if (msg.isNoteOff ())
                what << "off ch" << msg.getChannel () << " n" << msg.getNoteNumber ();
            else if (msg.isChannelPressure ())
                what << "press ch" << msg.getChannel () << " " << msg.getChannelPressureValue ();
            else if (msg.isController () && msg.getControllerNumber () != 100 && msg.getControllerNumber () != 101
                     && msg.getControllerNumber () != 6 && msg.getControllerNumber () != 38)
                what << "cc" << msg.getControllerNumber () << " ch" << msg.getChannel () << " "
                     << msg.getControllerValue ();
            else
                continue;
            out.push_back (juce::String (m.samplePosition) + " " + what);
        }
        return out;
    }
};

juce::MidiBuffer keyWithControls ()
{
    juce::MidiBuffer b;
    // The key goes in first. A MidiBuffer keeps the order of events that share a sample, so the
    // pressure and the controller arrive when channel 1 already belongs to a held key.
    b.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    b.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 0);
    b.addEvent (juce::MidiMessage::controllerEvent (1, 74, 33), 0);
    return b;
}

// Sample 5 tells two endings apart in the tests below: an off at 5 follows the key itself, while
// an off at 0 comes from a transport that stops for the whole block.
juce::MidiBuffer keyOff ()
{
    juce::MidiBuffer b;
    b.addEvent (juce::MidiMessage::noteOff (1, 48), 5);
    return b;
}
} // namespace

// The engine opens a voice with the note's own expression and applies the routes from its first
// update step on (every 32 samples of a 128-sample block); controller outputs are sent at every step.
const std::vector<juce::String> goldenFirstBlock{"0 press ch2 127",   "0 cc74 ch2 64",   "0 cc10 ch2 63",
                                                 "1 on ch2 n60 v100", "32 press ch2 90", "32 cc20 ch2 33",
                                                 "64 cc20 ch2 33",    "96 cc20 ch2 33"};

TEST (TriggerPlayback, OneCueInPolyModePlaysItsRegionWithRoutedPressureAndController)
{
    TriggerRig rig (true);
    EXPECT_EQ (rig.events (keyWithControls ()), goldenFirstBlock);
    EXPECT_TRUE (rig.processor.getTransportAndPreview ().isPlaying ());

    // Note ons and offs of the next blocks: the note ends after one beat, the two-beat region
    // repeats after 48000 samples (the engine places a start in the block that holds it).
    std::vector<juce::String> notes;
    // Block 0 was run above, so the count goes on from 1. One beat is 24000 / 128 = 187.5 blocks,
    // and the off shows at the start of block 188. Two beats are 375 blocks, and the repeat goes
    // out on the last sample of block 374, one sample ahead of that edge. It sounds on channel 3,
    // which is why the release at the end is expected there.
    for (int b = 1; b < 380; ++b)
        for (const auto& e : rig.events ())
            if (e.contains (" on ") || e.contains (" off "))
                notes.push_back (juce::String (b) + ": " + e);
    const std::vector<juce::String> golden{"188: 0 off ch2 n60", "374: 127 on ch3 n60 v100"};
    EXPECT_EQ (notes, golden);

    // The copy ends where the note itself ends when the transport plays it from beat 0.
    ProcessorRig plain;
    plain.processor.getParts ().getMainSequence ().setNotes ({note (60, 0.0, 1.0, 1)});
    plain.processor.getParts ().getSketchSettings ().tempoBpm = 120.0;
    plain.processor.getTransportAndPreview ().start (0.0);
    int offBlock = -1, offSample = -1;
    for (int b = 0; b < 200 && offBlock < 0; ++b)
        for (const auto m : plain.run ())
            if (m.getMessage ().isNoteOff ())
                offBlock = b, offSample = m.samplePosition;
    EXPECT_EQ (offBlock, 188);
    EXPECT_EQ (offSample, 0);

    const auto released = rig.events (keyOff ());
    EXPECT_FALSE (rig.processor.getTransportAndPreview ().isPlaying ())
        << "the last release stops the transport in its block";
    ASSERT_FALSE (released.empty ());
    EXPECT_EQ (released[0], "5 off ch3 n60");
}

// A route to the "Velocity" target sets or shifts the velocity of the notes the cue starts: the
// key's velocity 100 of 127 read through the range (anchor in the middle for the shift). A poly
// note reads its slot's record, so there the route is bound to every slot.
TEST (TriggerPlayback, AVelocityRouteSetsOrShiftsTheVelocityOfTheNotesItStarts)
{
    struct Case
    {
        const char* what;
        bool poly, override;
        double outMin, outMax;
        const char* noteOn;
    };
    const Case cases[] = {
        {"override, poly", true, true, 20.0, 40.0, "1 on ch2 n60 v35"},  // 20 + 20 * 100/127
        {"override, mono", false, true, 20.0, 40.0, "1 on ch2 n60 v35"}, // the global record
        {"shift", true, false, -30.0, 30.0, "1 on ch2 n60 v117"},        // 100 + 60 * (100/127 - 0.5)
        {"held to 1", true, true, -50.0, -10.0, "1 on ch2 n60 v1"},
    };
    // The key's velocity counts as 100 / 127 = 0.787. The override gives 20 + 20 * 0.787 = 35.7,
    // which is sent as 35. The shift adds 60 * 0.287 = 17.2 to the note's own 100. The last range
    // gives about -18.5 and is held to 1, because a note-on with velocity 0 would mean a note-off.
    for (const auto& c : cases)
    {
        TriggerRig rig (c.poly);
        TriggerModRoute velocity;
        velocity.source = 6;
        velocity.target = 5;
        velocity.override = c.override;
        velocity.outMin = c.outMin;
        velocity.outMax = c.outMax;
        velocity.bind = c.poly ? 2 : 0; // poly notes take their slot's record, with the slot's key velocity
        {
            const juce::ScopedLock sl (rig.processor.sketchDoc.triggerLock);
            rig.processor.getParts ().getSketchLists ().triggerModRoutes = {velocity};
        }
        rig.processor.publishTriggerCues ();
        juce::MidiBuffer key;
        key.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        juce::String noteOn;
        for (const auto& e : rig.events (key))
            if (e.contains (" on "))
                noteOn = e;
        EXPECT_EQ (noteOn, juce::String (c.noteOn)) << c.what;
    }
}

// A stop in trigger playback ends the sounding voices and keeps the zone's turn: the next cue
// takes the next channel, as any new note would, instead of starting the channels over.
TEST (TriggerPlayback, AStopEndsTheCuesVoiceAndTheNextCueTakesTheNextChannel)
{
    TriggerRig rig (true);
    EXPECT_EQ (rig.events (keyWithControls ()), goldenFirstBlock);
    rig.processor.getTransportAndPreview ().requestStop ();
    // The stop is only requested above and takes effect in this block, at its first sample and so
    // ahead of the key's release at sample 5.
    const auto stopped = rig.events (keyOff ());
    ASSERT_FALSE (stopped.empty ());
    EXPECT_EQ (stopped[0], "0 off ch2 n60");

    std::vector<juce::String> ons;
    for (const auto& e : rig.events (keyWithControls ()))
        if (e.contains (" on "))
            ons.push_back (e);
    EXPECT_EQ (ons, (std::vector<juce::String>{"1 on ch3 n60 v100"}));
}

TEST (TriggerPlayback, EachPolyVoiceHandsTheRollItsPlayheadAndMonoModeNone)
{
    TriggerRig rig (true);
    std::array<CuePlayhead, 8> voices;
    // True stands for poly mode, not for a sounding voice: with no key held the call still
    // succeeds and leaves the first entry inactive.
    ASSERT_TRUE (rig.processor.getParts ().getRollHost ().triggerPlayheads (voices));
    EXPECT_FALSE (voices[0].active) << "no key held yet";
    rig.events (keyWithControls ());
    ASSERT_TRUE (rig.processor.getParts ().getRollHost ().triggerPlayheads (voices));
    ASSERT_TRUE (voices[0].active);
    EXPECT_DOUBLE_EQ (voices[0].cueBeat, 0.0);
    EXPECT_NEAR (voices[0].length, 2.0, 1e-9) << "the cue's region";
    EXPECT_NEAR (voices[0].origin, rig.processor.getParts ().getRollHost ().ownTransportBeat (), 0.1)
        << "it started with this block";
    for (size_t i = 1; i < voices.size (); ++i)
        EXPECT_FALSE (voices[i].active) << i;
    rig.events (keyOff ());
    ASSERT_TRUE (rig.processor.getParts ().getRollHost ().triggerPlayheads (voices));
    EXPECT_FALSE (voices[0].active) << "released";

    TriggerRig mono (false);
    mono.events (keyWithControls ());
    EXPECT_FALSE (mono.processor.getParts ().getRollHost ().triggerPlayheads (voices))
        << "mono mode moves the own playhead instead";
}

TEST (TriggerPlayback, OneCueInMonoModeJumpsToItsBeatWithTheSameRoutes)
{
    TriggerRig rig (false);
    EXPECT_EQ (rig.events (keyWithControls ()), goldenFirstBlock);
    const auto released = rig.events (keyOff ());
    EXPECT_FALSE (rig.processor.getTransportAndPreview ().isPlaying ());
    ASSERT_FALSE (released.empty ());
    EXPECT_EQ (released[0], "0 off ch2 n60") << "the stopped transport releases at the block start";
}

TEST (TriggerPlayback, HoldingKeysAllocatesNothingInTheBlock)
{
    TriggerRig rig (true);
    auto& p = rig.processor;
    std::vector<NoteData> notes;
    for (int i = 0; i < 64; ++i)
        notes.push_back (note (40 + i % 40, i * 0.0625, 0.05, i + 1));
    p.getParts ().getMainSequence ().setNotes (notes);
    {
        const juce::ScopedLock sl (p.sketchDoc.triggerLock);
        p.sketchDoc.cues.clear ();
        for (int k = 0; k < 8; ++k)
        {
            TriggerCue cue;
            cue.note = 48 + k;
            cue.endBeat = 4.0;
            // A return to 3.99 in a region of 4 gives a period of 0.01 beat, or 240 samples. Once
            // the first pass is over, all eight cues start a new pass in about every second block
            // of 128, which keeps the merged list busy.
            cue.loopBack = 3.99;
            p.sketchDoc.cues.push_back (cue);
        }
    }
    p.publishTriggerCues ();
    juce::MidiBuffer keys;
    for (int k = 0; k < 8; ++k)
        keys.addEvent (juce::MidiMessage::noteOn (1, 48 + k, (juce::uint8) 100), k);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    for (int b = 0; b < 4000; ++b)
    {
        midi.clear ();
        if (b == 0)
            midi.addEvents (keys, 0, -1, 0);
        // The scope opens after the input is filled, so filling it is not counted. The first pass
        // lasts 4 beats, or 96000 / 128 = 750 blocks; counting from block 2000 thus falls well
        // within the repeats.
        AllocationScope scope;
        p.processBlock (rig.audio, midi);
        if (b >= 2000) // the first passes grow every merged entry to the notes it holds
            allocations += scope.count ();
    }
    EXPECT_EQ (allocations, 0u);
    // These two checks rule out an empty success: the voices have not fallen silent, and no note
    // was left out to save memory.
    EXPECT_TRUE (p.getParts ().getTriggerPlayer ().hasActiveSlot ());
    EXPECT_EQ (p.getParts ().getTriggerMergedNotes ().getDroppedCount (), 0u);
}

TEST (TriggerPlayback, RoutesHandedOverByTheSetupWindowAllocateNothingWhileControllersMove)
{
    TriggerRig rig (true);
    auto& p = rig.processor;
    RollHost& host = p.getParts ().getRollHost ();
    std::vector<TriggerRouteRecord> routes;
    for (const int target : {1, 2, 3, 4, 5})
    {
        TriggerRouteRecord r;
        r.source = 5;
        r.sourceCC = 74;
        r.target = target;
        r.targetCC = 11;
        r.override = target % 2 == 0;
        r.curve = TriggerRouteRecord::defaultCurve ();
        // Copies the first point into second place and then moves the copy to the middle with
        // value 0.8, so the curve has a bend to follow. This needs a default curve of at least one
        // point.
        r.curve.insert (r.curve.begin () + 1, r.curve.front ());
        r.curve[1].t = 0.5;
        r.curve[1].v = 0.8;
        routes.push_back (r);
    }
    host.setTriggerRouteRecords (routes);
    host.setTriggerCues (host.triggerCues ());
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    for (int b = 0; b < 3000; ++b)
    {
        midi.clear ();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        // The value climbs from 0 to 127 and starts over, so the routes get a new input in each
        // block. Sample 1 puts it after the key at sample 0.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, b % 128), 1);
        AllocationScope scope;
        p.processBlock (rig.audio, midi);
        if (b >= 1000)
            allocations += scope.count ();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (p.getParts ().getTriggerPlayer ().hasActiveSlot ());
    EXPECT_EQ (host.triggerRouteRecords ().size (), 5u);
}

// Without cues only the sketch's trigger key starts playback, and the mode the trigger window
// shows is the one the sketch was saved with; both go into the next save as they play.
TEST (TriggerPlayback, ASketchsTriggerKeyAndPolyModeComeBackWithIt)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({note (60, 0.0, 1.0, 1)});
    const auto sketch = sketchWith ("<Quirkstave playbackMode=\"1\" triggerNote=\"62\" triggerPolyMode=\"0\"/>");
    p.setStateInformation (sketch.getData (), (int) sketch.getSize ());
    EXPECT_EQ (p.getParts ().getRollHost ().triggerPolyMode (), 0) << "the trigger window's MONO";

    const auto key = [] (int k)
    {
        juce::MidiBuffer b;
        b.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), 0);
        return b;
    };
    EXPECT_TRUE (notesOn (rig.run (key (61)), 2).empty ()) << "another key is not a trigger key";
    EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ());
    const auto played = notesOn (rig.run (key (62)), 2);
    ASSERT_EQ (played.size (), 1u);
    EXPECT_EQ (played[0].getNoteNumber (), 60);
    EXPECT_TRUE (p.getTransportAndPreview ().isPlaying ());

    // The mode changes after loading, so the 1 in the save has to come from the present state and
    // not from the loaded 0. The fallback -5 marks a missing attribute and cannot be confused with
    // -1, which is saved when any key will do.
    p.getParts ().getRollHost ().setTriggerPolyMode (1);
    const auto saved = xmlOf (p);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getIntAttribute ("triggerNote", -5), 62);
    EXPECT_EQ (saved->getIntAttribute ("triggerPolyMode", -5), 1);

    // A sketch that names no key takes any.
    ProcessorRig fresh;
    fresh.processor.getParts ().getMainSequence ().setNotes ({note (60, 0.0, 1.0, 1)});
    fresh.processor.getParts ().getSketchSettings ().playbackMode = 1;
    EXPECT_EQ (notesOn (fresh.run (key (61)), 2).size (), 1u);
    EXPECT_EQ (xmlOf (fresh.processor)->getIntAttribute ("triggerNote", -5), -1);
}

// In trigger playback the keys keep the own transport's time, whatever the host's transport does:
// while the host plays and no key is held nothing sounds, and a key pressed then plays its cue's
// region from the key on.
TEST (TriggerPlayback, WhileTheHostPlaysOnlyTheKeysPlayAndOnTheOwnTransport)
{
    for (bool poly : {true, false})
    {
        const char* mode = poly ? "poly" : "mono";
        TriggerRig rig (poly);
        rig.processor.getParts ().getSketchSettings ().triggerLoopWhileHeld = false;
        HostHead head;
        // The host stands at beat 64.5, far past the one note at beat 0. A note that sounds with
        // the key therefore cannot come from the host's position.
        head.ppq = 64.5;
        rig.processor.setPlayHead (&head);
        EXPECT_TRUE (notesOn (rig.run (), 2).empty ()) << mode << ": no key is held, so nothing plays";

        juce::MidiBuffer key;
        key.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        const auto first = notesOn (rig.run (key), 2);
        ASSERT_EQ (first.size (), 1u) << mode;
        EXPECT_TRUE (first[0].isNoteOn ()) << mode << ": the cue's note starts with the key";
        EXPECT_EQ (first[0].getNoteNumber (), 60);
        EXPECT_TRUE (rig.processor.getTransportAndPreview ().isPlaying ())
            << mode << ": the key started the own transport and it plays on";
        // The head is declared after the rig and is destroyed before it. Taking it back here keeps
        // the processor from holding a pointer to a dead object.
        rig.processor.setPlayHead (nullptr);
    }
}

// Releasing the last trigger key stops the own transport, also one the user started with Play.
TEST (TriggerPlayback, ReleasingTheLastKeyStopsATransportTheUserStarted)
{
    TriggerRig rig (true);
    rig.processor.getTransportAndPreview ().start (0.0);
    // One block runs before the key, so the transport is already moving from Play and the key is
    // not what started it.
    rig.run ();
    juce::MidiBuffer key;
    key.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    rig.run (key);
    EXPECT_TRUE (rig.processor.getTransportAndPreview ().isPlaying ());
    rig.run (keyOff ());
    EXPECT_FALSE (rig.processor.getTransportAndPreview ().isPlaying ()) << "the last release stops the transport";
}

// "play_trigger" starts the own transport at beat 0 as the host's own start: a cue's key that
// started it before no longer holds it inside the cue's region.
TEST (TriggerPlayback, PlayTriggerTakesTheTransportOverFromAHeldCue)
{
    TriggerRig rig (false); // mono: the key moves the own transport, region [0, 2)
    juce::MidiBuffer key;
    key.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    rig.run (key);
    rig.processor.getPlayTriggerParameter ()->setValueNotifyingHost (1.0f);
    // The 570 blocks hold 72960 samples, or 3.04 beats. A transport still held in the cue's region
    // would stay below 2, so a position past 2.5 proves that it got out.
    for (int b = 0; b < 570; ++b) // three beats of 128-sample blocks at 120 bpm
        rig.run ();
    EXPECT_GT (rig.processor.getTransportAndPreview ().getPosition (), 2.5)
        << "the sketch's loop [0, 16) runs the transport, not the cue's region";
}

// A transport that a trigger key started has no play start for the roll to mark or return to.
TEST (TriggerPlayback, ATransportAKeyStartedHasNoPlayStart)
{
    for (bool poly : {true, false})
    {
        TriggerRig rig (poly);
        juce::MidiBuffer key;
        key.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        rig.run (key);
        // The second block moves the transport on from the one that started it, so the -1 for no
        // play start is shown to last beyond the key's own block.
        rig.run ();
        ASSERT_TRUE (rig.processor.getTransportAndPreview ().isPlaying ());
        EXPECT_EQ (rig.processor.getParts ().getRollHost ().playStartBeat (), -1.0) << (poly ? "poly" : "mono");
    }
}
