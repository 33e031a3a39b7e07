/*
 * Checks what a processor saves and what it makes of a state it is handed: exact round trips, and
 * stored values that are damaged, out of range or left out. A typical test fills one processor, or
 * turns hand-written XML into a state with sketchWith, gives the bytes to setStateInformation,
 * then reads the parts or saves again and compares. The tests for output and playback modes also
 * run a block through ProcessorRig and look at the MIDI it returns. Sound font loading is posted
 * to the message loop, so its effect on the player shows only after that loop has run. The
 * self-test cases work on uniquely named files in the temporary folder and remove them at the end.
 */
#include "instruments/BuiltInInstruments.h"
#include "processor/EditorHandOver.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParts.h"
#include "processor/ProcessorState.h"
#include "processor/RestorePart.h"
#include "processor/SketchLists.h"
#include "processor/TransportAndPreview.h"
#include "processor/VoiceInput.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <juce_events/juce_events.h>

#include <map>
#include <thread>

using namespace quirkstave;

using quirkstave::test::sketchWith;
using quirkstave::test::stateOf;
using quirkstave::test::xmlOf;

using Edition = QuirkstaveAudioProcessor::Edition;

// Compares two whole saves as bytes, so a setting that is written but lost or altered on reading
// makes the second save differ even if no line below names it. That works only for values a fresh
// processor does not already hold, so a setting added here needs a value unlike its default.
TEST (ProcessorState, RoundTripIsByteIdenticalAndCarriesTheSettings)
{
    QuirkstaveAudioProcessor a;
    auto& s = a.getParts ().getSketchSettings ();
    s.midiOutputMode = 1;
    s.monoBendRange = 24;
    s.multiChannelOut = true;
    a.setLoopRange (2.0, 10.0);
    a.getParts ().getVoiceEngine ().routes[1].on = false;
    a.getParts ().getSketchLists ().voiceRouteTexts.slots = "a,b";
    a.getParts ().getFxChain ().masterGain = 0.5f;
    std::vector<quirkstave::NoteData> notes (3);
    for (int i = 0; i < 3; ++i)
    {
        notes[(size_t) i].nn = 60 + i;
        notes[(size_t) i].start = i;
        // The last point depends on i so that the notes can be told apart after the reload. For i
        // = 2 it is 0.5 * 2 = 1.0 on a note numbered 60 + 2 = 62, the two values checked on
        // back[2].
        notes[(size_t) i].PP = {{0.0, 0.0}, {1.0, 0.5 * i}};
        a.getParts ().getMainSequence ().addNote (notes[(size_t) i]);
    }

    const auto first = stateOf (a);
    QuirkstaveAudioProcessor b;
    b.setStateInformation (first.getData (), (int) first.getSize ());
    EXPECT_EQ (stateOf (b), first);
    EXPECT_EQ (b.getParts ().getSketchSettings ().midiOutputMode.load (), 1);
    EXPECT_EQ (b.getParts ().getSketchSettings ().monoBendRange.load (), 24);
    EXPECT_TRUE (b.getParts ().getSketchSettings ().multiChannelOut.load ());
    EXPECT_EQ (b.getTransport ().read ().loopStart, 2.0);
    EXPECT_FALSE (b.getParts ().getVoiceEngine ().routes[1].on.load ());
    EXPECT_EQ (b.getParts ().getSketchLists ().voiceRouteTexts.slots, "a,b");
    EXPECT_EQ (b.getParts ().getFxChain ().masterGain.load (), 0.5f);
    // The id travels inside the state: the reader takes over the id of the sketch it loads.
    EXPECT_EQ (b.getSketchId (), a.getSketchId ());
    const auto back = b.getParts ().getMainSequence ().getNotesCopy ();
    // Stops the test here on a wrong count, because back[2] below would read past the end of a
    // shorter vector.
    ASSERT_EQ (back.size (), 3u);
    EXPECT_EQ (back[2].nn, 62);
    EXPECT_EQ (back[2].PP.back ().p, 1.0);
    // juce::Uuid parses the text and toDashedString writes it in one fixed form, so the two are
    // equal only if the id is already stored as a dashed UUID in that form.
    EXPECT_TRUE (juce::Uuid (a.getSketchId ()).toDashedString () == a.getSketchId ());
}

TEST (ProcessorState, DamagedInputChangesNothing)
{
    QuirkstaveAudioProcessor p;
    const auto before = stateOf (p);
    const char junk[] = "not a sketch at all";
    // sizeof counts the literal's closing zero byte too, so 20 bytes go in for 19 characters.
    p.setStateInformation (junk, (int) sizeof (junk));
    // Null data with a size of 0 has to be accepted and must leave the sketch as it is, just as
    // unreadable bytes do.
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (p), before);
}

// Calls the reader directly on one element. An attribute that is absent, as spacing is here,
// leaves the value held before, which is why the test fills that text first.
TEST (ProcessorState, VoiceRoutesApplyOnlyWhatTheyHoldAsRead)
{
    QuirkstaveAudioProcessor p;
    // 0.9 appears nowhere in the XML and is not the start value, so ending at 0.35 shows that
    // s="nan" resets the field instead of being skipped.
    p.getParts ().getVoiceEngine ().routes[0].smoothing = 0.9f;
    p.getParts ().getSketchLists ().voiceRouteTexts.spacing = "keep";
    auto xml = juce::parseXML ("<VoiceRoutes slots=\"\">"
                               "<R n=\"mouth\" on=\"0\"/>"
                               "<R n=\"loud\" t=\"500\" s=\"nan\"/><R n=\"loud\" t=\"3\"/>"
                               "<R n=\"jaw\" t=\"-9\" s=\"7\"/></VoiceRoutes>");
    readVoiceRoutes (p, *xml);
    auto& r = p.getParts ().getVoiceEngine ().routes;
    EXPECT_FALSE (r[1].on.load ());
    EXPECT_EQ (r[1].target.load (), 74);
    // Two elements name the same route. If the last one won, the target would be 3.
    EXPECT_EQ (r[0].target.load (), 500) << "the first loud applies, as read";
    EXPECT_FLOAT_EQ (r[0].smoothing.load (), 0.35f) << "not a number gives the start value";
    // Neither -9 nor the 7.0 below is clamped. The reader passes numbers on as they are, so it
    // gives no promise about the range of a route's values.
    EXPECT_EQ (r[2].target.load (), -9);
    EXPECT_FLOAT_EQ (r[2].smoothing.load (), 7.0f);
    EXPECT_FALSE (r[4].on.load ());
    EXPECT_EQ (p.getParts ().getSketchLists ().voiceRouteTexts.slots, "");
    EXPECT_EQ (p.getParts ().getSketchLists ().voiceRouteTexts.spacing, "keep");
    EXPECT_TRUE (p.getParts ().getSketchLists ().voiceRoutesLoaded.load ());
}

// The same unclamped values have to survive the full way through setStateInformation and a new
// save, so that opening and saving a sketch does not rewrite them.
TEST (ProcessorState, VoiceRouteValuesOutsideTheUsualRangesComeBackFromASketchAsSaved)
{
    QuirkstaveAudioProcessor p;
    const auto b = sketchWith ("<Quirkstave><VoiceRoutes slots=\"x\" spacing=\"\">"
                               "<R n=\"growl\" on=\"1\" t=\"200\" s=\"1.5\"/>"
                               "<R n=\"reso\" t=\"-4\" s=\"-0.25\"/></VoiceRoutes></Quirkstave>");
    p.setStateInformation (b.getData (), (int) b.getSize ());

    const auto again = xmlOf (p);
    auto* routes = again->getChildByName ("VoiceRoutes");
    ASSERT_NE (routes, nullptr);
    // Looks routes up by name, so the test does not depend on the order in which they are written.
    std::map<juce::String, const juce::XmlElement*> byName;
    for (auto* c : routes->getChildWithTagNameIterator ("R"))
        byName[c->getStringAttribute ("n")] = c;
    // The sketch names two routes but the save holds eleven distinct names, so routes it left out
    // are written with the values they had. A route added to the engine changes this number.
    ASSERT_EQ (byName.size (), 11u);
    EXPECT_EQ (byName["growl"]->getIntAttribute ("t"), 200);
    EXPECT_EQ (byName["growl"]->getStringAttribute ("s"), "1.5");
    EXPECT_EQ (byName["reso"]->getIntAttribute ("t"), -4);
    EXPECT_EQ (byName["reso"]->getStringAttribute ("s"), "-0.25");
    EXPECT_EQ (byName["mouth"]->getIntAttribute ("t"), 74) << "routes the sketch does not hold keep theirs";
    EXPECT_EQ (routes->getStringAttribute ("slots"), "x");
}

// Each value is broken in its own way: 1e300 overflows a float, nan is no number, a mix of 4 is
// too high and a gain of -3 too low. The last two Slot elements have an index of 7 and no index at
// all.
TEST (ProcessorState, FxChainValuesFromASketchAreSane)
{
    QuirkstaveAudioProcessor p;
    const auto b =
        sketchWith ("<Quirkstave><FxChain masterGain=\"1e300\" generatorGain=\"nan\">"
                    "<Slot index=\"1\" file=\"/nowhere/Gone.vst3\" name=\"\" mix=\"4\" gain=\"-3\" state=\"12.abc\"/>"
                    "<Slot index=\"7\" file=\"/x.vst3\"/><Slot file=\"/y.vst3\"/></FxChain></Quirkstave>");
    juce::String missingName;
    // The callback has to be in place before the restore, since it is called during
    // setStateInformation: the name is checked below without running the message loop. It writes
    // to a local of this test, so it must not be called after the test returns.
    p.getParts ().getFxChain ().onMissingPlugin = [&] (int slot, const juce::String& name)
    { missingName = juce::String (slot) + ":" + name; };
    p.setStateInformation (b.getData (), (int) b.getSize ());
    auto& fx = p.getParts ().getFxChain ();
    EXPECT_EQ (fx.masterGain.load (), 1.0f) << "no float holds it";
    EXPECT_EQ (fx.generatorGain.load (), 1.0f);
    EXPECT_TRUE (fx.slots[1].missing);
    EXPECT_EQ (fx.slots[1].mix.load (), 1.0f);
    // A negative gain becomes 1.0 and not 0, so a damaged value does not silence the slot.
    EXPECT_EQ (fx.slots[1].gain.load (), 1.0f) << "a negative level is refused";
    // The plug-in's state text is kept unread while the plug-in is missing. If it were dropped,
    // saving on a machine without the plug-in would lose its settings for good.
    EXPECT_EQ (fx.slots[1].savedState, "12.abc");
    // The sketch gives an empty name, so the reported one comes from the file: /nowhere/Gone.vst3
    // gives Gone.
    EXPECT_EQ (missingName, "1:Gone");
    // A Slot without an index must not be taken for slot 0.
    EXPECT_FALSE (fx.slots[0].missing);

    auto again = xmlOf (p);
    // This finds the first Slot element written. It belongs to slot 1, so the empty slot 0 before
    // it leaves no element.
    auto* slot = again->getChildByName ("FxChain")->getChildByName ("Slot");
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getStringAttribute ("state"), "12.abc") << "a placeholder writes its state back";
}

// For this edition the two switches are fixed: a sketch saved with other settings must neither
// turn on its audio nor mute its MIDI.
TEST (ProcessorState, MidiEffectEditionKeepsItsOutputSwitches)
{
    QuirkstaveAudioProcessor fx (Edition::midiEffect);
    const auto b = sketchWith ("<Quirkstave internalAudioEnabled=\"1\" midiOutputEnabled=\"0\"/>");
    fx.setStateInformation (b.getData (), (int) b.getSize ());
    EXPECT_FALSE (fx.getParts ().getSketchSettings ().internalAudioEnabled.load ());
    EXPECT_TRUE (fx.getParts ().getSketchSettings ().midiOutputEnabled.load ());
}

// Only 1 is the one-channel output; any other stored mode plays MPE and is saved as it came.
TEST (ProcessorState, AnOutputModeOtherThanOnePlaysMpeAndIsKept)
{
    struct Case
    {
        int mode, noteChannel;
    };
    // 2 and -1 lie on either side of the valid modes. MPE puts the single note on channel 2, while
    // the one-channel output uses channel 1.
    for (const auto c : {Case{2, 2}, Case{-1, 2}, Case{1, 1}})
    {
        quirkstave::test::ProcessorRig rig;
        auto& p = rig.processor;
        quirkstave::NoteData n;
        n.nn = 60;
        n.len = 1.0;
        p.getParts ().getMainSequence ().setNotes ({n});
        // This sketch text holds no notes, and the restore leaves the sequence set above in place,
        // so there is still something to play.
        const auto b = sketchWith ("<Quirkstave midiOutputMode=\"" + juce::String (c.mode) + "\"/>");
        p.setStateInformation (b.getData (), (int) b.getSize ());
        p.getTransportAndPreview ().start (0.0);

        std::vector<int> channels;
        for (const auto m : rig.run ())
            if (m.getMessage ().isNoteOn ())
                channels.push_back (m.getMessage ().getChannel ());
        // Compares the whole list, so a second note-on fails the test just as a wrong channel
        // does.
        EXPECT_EQ (channels, std::vector<int>{c.noteChannel}) << "mode " << c.mode;
        // The fallback of -5 is none of the modes tried, so a missing attribute cannot pass as a
        // match.
        EXPECT_EQ (xmlOf (p)->getIntAttribute ("midiOutputMode", -5), c.mode);
    }
}

// Only 1 is trigger playback, where a key starts the pattern; any other stored mode waits for the
// transport and is saved as it came.
TEST (ProcessorState, APlaybackModeOtherThanOneIsNotTriggerPlaybackAndIsKept)
{
    struct Case
    {
        int mode;
        bool keyPlays;
    };
    for (const auto c : {Case{2, false}, Case{0, false}, Case{1, true}})
    {
        quirkstave::test::ProcessorRig rig;
        auto& p = rig.processor;
        quirkstave::NoteData n;
        n.nn = 60;
        n.len = 1.0;
        p.getParts ().getMainSequence ().setNotes ({n});
        const auto b = sketchWith ("<Quirkstave playbackMode=\"" + juce::String (c.mode) + "\"/>");
        p.setStateInformation (b.getData (), (int) b.getSize ());

        juce::MidiBuffer key;
        // Key 48 differs from the pattern's note 60, so the key itself coming out again is not
        // mistaken for the pattern. The transport is not started by the test, so a note 60 can
        // only come from the key having triggered it.
        key.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        bool played = false;
        for (const auto m : rig.run (key))
            played = played || (m.getMessage ().isNoteOn () && m.getMessage ().getNoteNumber () == 60);
        EXPECT_EQ (played, c.keyPlays) << "mode " << c.mode;
        EXPECT_EQ (p.getTransportAndPreview ().isPlaying (), c.keyPlays) << "mode " << c.mode;
        EXPECT_EQ (xmlOf (p)->getIntAttribute ("playbackMode", -5), c.mode);
    }
}

// A host may take a gesture on the undo guard as an edit of its project; its own restore is none, so
// the guard stays where it was.
TEST (ProcessorState, RestoreLeavesTheUndoGuardAndClearsTheStateMarker)
{
    QuirkstaveAudioProcessor p;
    const auto b = stateOf (p);
    p.setStateInformation (b.getData (), (int) b.getSize ());
    EXPECT_NEAR (p.getUndoGuardParameter ()->get (), 0.5f, 1e-6);
    EXPECT_EQ (p.getRequestedStateNotes (), 0);
}

// Restores carry a token that is compared with the current one, so that a load overtaken by a
// newer one does nothing when its turn comes.
TEST (ProcessorState, SoundFontRestoreKeepsAMissingPathAndHonoursTokens)
{
    QuirkstaveAudioProcessor p;
    // Raising the counter makes this restore the current one. Below, token - 1 plays the part of a
    // load requested earlier.
    const int token = ++p.getParts ().getRestorePart ().soundFontLoadToken;
    p.getParts ().getRestorePart ().restoreSoundFontOnMessageThread ("/gone/font.sf2", 5, token);
    EXPECT_EQ (p.getParts ().getSoundFontPlayer ().getFilePath (), "/gone/font.sf2");
    EXPECT_EQ (p.getParts ().getSoundFontPlayer ().getPresetCount (), 0);
    // The index stays 5 although there are no presets, so that a later save still names the chosen
    // preset. A preset index is therefore no proof that the preset exists; the count has to be
    // checked.
    EXPECT_EQ (p.getParts ().getSoundFontPlayer ().getPresetIndex (), 5);

    p.getParts ().getRestorePart ().restoreSoundFontOnMessageThread ("/other.sf2", 1, token - 1);
    EXPECT_EQ (p.getParts ().getSoundFontPlayer ().getFilePath (), "/gone/font.sf2") << "a stale restore does nothing";

    // Kits have a counter of their own. It is raised and then undercut by one, so the kit named
    // Old must not be loaded.
    ++p.getParts ().getRestorePart ().kitLoadToken;
    p.getParts ().getRestorePart ().restoreKitOnMessageThread (
        juce::parseXML ("<BisKit name=\"Old\"/>"), p.getParts ().getRestorePart ().kitLoadToken.load () - 1);
    EXPECT_EQ (p.getParts ().getBuiltInKit ().getKitName (), "New kit");
}

// Between the restore and the posted load, the player still holds the old font. A save in that gap
// must already name the new one, or a host that saves straight after loading would store the old
// path.
TEST (ProcessorState, ASaveRightAfterARestoreNamesTheRestoredSoundFont)
{
    const auto restored = sketchWith ("<Quirkstave bisSfFile=\"/gone/new.sf2\" bisSfPreset=\"3\"/>");
    // Reads path and preset from a fresh save, not from the player, since in that gap the two
    // differ.
    const auto savedFont = [] (QuirkstaveAudioProcessor& p)
    {
        const auto xml = xmlOf (p);
        return xml != nullptr ? xml->getStringAttribute ("bisSfFile") + ":" + xml->getStringAttribute ("bisSfPreset")
                              : juce::String ("unreadable");
    };

    for (const bool fromHostThread : {false, true})
    {
        QuirkstaveAudioProcessor p;
        p.getParts ().getSoundFontPlayer ().setFilePath ("/gone/old.sf2");
        if (fromHostThread)
        {
            std::thread host ([&] { p.setStateInformation (restored.getData (), (int) restored.getSize ()); });
            // Joining first means that setStateInformation has returned before the checks, so the
            // posted job is the one thing still open.
            host.join ();
        }
        else
            p.setStateInformation (restored.getData (), (int) restored.getSize ());
        EXPECT_EQ (p.getParts ().getSoundFontPlayer ().getFilePath (), "/gone/old.sf2")
            << "the job is posted, from the message thread too; host thread " << fromHostThread;
        EXPECT_EQ (savedFont (p), "/gone/new.sf2:3") << "host thread " << fromHostThread;
        // Runs the message loop for 50 ms so that the posted job is carried out.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
        EXPECT_EQ (p.getParts ().getSoundFontPlayer ().getFilePath (), "/gone/new.sf2");
        EXPECT_EQ (savedFont (p), "/gone/new.sf2:3");
        p.getParts ().getSoundFontPlayer ().selectPreset (2); // once the job has run, saving follows the player
        // If the pending values were kept after the job had run, this would still read 3 and hide
        // the user's later choice.
        EXPECT_EQ (savedFont (p), "/gone/new.sf2:2");
    }
}

// The check saves, reads and saves again, and returns 0 on a pass and 1 on a failure, with one
// line for each check and a verdict last.
TEST (SelfTest, PassesOnAnHonestRoundTripAndFailsOnACorruptOne)
{
    const auto report = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-selftest-" + juce::Uuid ().toString () + ".txt");
    {
        QuirkstaveAudioProcessor p;
        juce::StringArray lines;
        // The quotes are part of the argument and have to be stripped, or the file would not be
        // found under its plain path below.
        EXPECT_EQ (p.runSelfTestChecks ({"--selftest", "--selftest-out=\"" + report.getFullPathName () + "\""}, lines),
                   0);
        ASSERT_EQ (lines.size (), 3);
        // The version is compared in full, so this line has to change together with the program's
        // version.
        EXPECT_EQ (lines[0], "PASS version - 0.9.106");
        EXPECT_TRUE (lines[1].startsWith ("PASS state save / load - "));
        EXPECT_EQ (lines[2], "SELFTEST PASS");
        EXPECT_TRUE (report.existsAsFile ());
        EXPECT_TRUE (report.loadFileAsString ().contains ("SELFTEST PASS\r\n"));
    }
    {
        // A reader that does not keep what it read: the second write differs from the first.
        struct ForgetfulReader : QuirkstaveAudioProcessor
        {
            // The check must load through this virtual call on the same object. If it read into a
            // plain processor of its own, this override would be passed over and the test would
            // see a pass.
            void setStateInformation (const void* data, int size) override
            {
                QuirkstaveAudioProcessor::setStateInformation (data, size);
                getParts ().getSketchLists ().voiceRouteTexts.slots << "-";
            }
        } p;
        juce::StringArray lines;
        EXPECT_EQ (p.runSelfTestChecks ({"--selftest-out=" + report.getFullPathName ()}, lines), 1);
        EXPECT_TRUE (lines[1].startsWith ("FAIL state save / load - "));
        EXPECT_EQ (lines[2], "SELFTEST FAIL");
    }
    report.deleteFile ();
}

TEST (ProcessorState, ALoadedSketchNamesItsNotesInItsOwnKey)
{
    QuirkstaveAudioProcessor p; // no window: nothing else names the key for it
    const auto sketch =
        sketchWith ("<Quirkstave scaleHighlight=\"1\" scaleRoot=\"5\" scaleMode=\"0\" scaleFlats=\"1\"/>");
    p.setStateInformation (sketch.getData (), (int) sketch.getSize ());
    // The naming checks mean nothing if the key was not read, so the test ends here in that case.
    ASSERT_EQ (p.copyEditorViewState ().scale.root, 5) << "the sketch's key was read";
    const auto& naming = p.getParts ().getEditorHandOver ().processorNaming;
    EXPECT_EQ (naming.root, 5);
    // Pitch classes count from C = 0, so root 5 is F and 10 is the black key between A and B.
    // Letters count from C = 0 too, which makes B 6.
    EXPECT_EQ (naming.letters[10], 6) << "F major names the black key above A as B";
    EXPECT_EQ (naming.accidentals[10], -1) << "flat";
    EXPECT_TRUE (naming.prefersFlats);
}

// A writer that saves to a temporary file and renames it over the given path would replace the
// link with a plain file. The link has to be resolved before writing.
TEST (SelfTest, TheReportFollowsALinkToTheFileItNames)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-selftest-link-" + juce::Uuid ().toString ());
    ASSERT_TRUE (folder.createDirectory ());
    const auto target = folder.getChildFile ("kept-report.txt");
    ASSERT_TRUE (target.replaceWithText ("an earlier report"));
    const auto link = folder.getChildFile ("report.txt");
    // In JUCE this is called on the target; the argument is the link to create.
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    {
        QuirkstaveAudioProcessor p;
        juce::StringArray lines;
        p.runSelfTestChecks ({"--selftest", "--selftest-out=" + link.getFullPathName ()}, lines);
    }
    EXPECT_TRUE (link.isSymbolicLink ())
        << "the link the caller named stays a link, as the program's own saves keep it";
    // The earlier text does not contain this word, so finding it shows that the target was really
    // rewritten.
    EXPECT_TRUE (target.loadFileAsString ().contains ("SELFTEST ")) << "the report lands in the file the link names";
    folder.deleteRecursively ();
}

TEST (ProcessorState, EnsurePatternExistsBindsTheLivePatternOnce)
{
    QuirkstaveAudioProcessor p;
    auto& arr = p.getParts ().getArrangement ();
    p.ensurePatternExists ();
    ASSERT_EQ (arr.getPatterns ().size (), 1u);
    EXPECT_TRUE (arr.getPatterns ()[0]->isLive ());
    // Compares addresses: the live pattern refers to the main sequence itself and not to a copy of
    // it.
    EXPECT_EQ (&arr.getPatterns ()[0]->getSequence (), &p.getParts ().getMainSequence ());
    p.ensurePatternExists ();
    EXPECT_EQ (arr.getPatterns ().size (), 1u);

    QuirkstaveAudioProcessor q;
    // The second half starts from an arrangement whose only pattern has notes of its own. That
    // pattern must not be turned into the live one, so a new one is added after it with the next
    // number in its name.
    q.getParts ().getArrangement ().clear ();
    auto& first = q.getParts ().getArrangement ().addPattern ("Pattern 1", 16.0);
    ASSERT_NE (first.getOwnSequence (), nullptr);
    first.getOwnSequence ()->addNoteAt (60, 0.0, 1.0);
    q.ensurePatternExists ();
    ASSERT_EQ (q.getParts ().getArrangement ().getPatterns ().size (), 2u);
    const auto& added = *q.getParts ().getArrangement ().getPatterns ()[1];
    EXPECT_EQ (added.name, "Pattern 2");
    EXPECT_TRUE (added.isLive ());
    EXPECT_TRUE (q.getParts ().getArrangement ().songDirty);
}

TEST (ProcessorState, CustomNoteSettingsAndSavedDesignsTravelWithTheSketch)
{
    QuirkstaveAudioProcessor a;
    a.getParts ().getSketchLists ().customNoteSettings[61] = {"Snare", true, 0xff112233};
    a.getParts ().getSketchLists ().savedDesigns.push_back (
        {"Warm", 0xffaa0000, 0xff00aa00, true, {{0.0f, 0xff000000}, {0.5f, 0xff808080}, {1.0f, 0xffffffff}}});
    // A gradient with a single stop, and that not at 0 or 1, has to come back too.
    a.getParts ().getSketchLists ().savedExprGradients.push_back ({"Glow", {{0.5f, 0xff123456}}});
    const auto state = stateOf (a);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData (), (int) state.getSize ());
    // Puts an entry into the saved XML that lies outside the MIDI note range, to see that the
    // reader drops it and keeps its valid neighbour.
    xml->getChildByName ("CustomNoteSettings")->createNewChildElement ("CNS")->setAttribute ("nn", 200);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);

    QuirkstaveAudioProcessor b;
    b.setStateInformation (edited.getData (), (int) edited.getSize ());
    // The size is checked before [61] is used, because looking up a missing key this way would add
    // an entry and spoil the count.
    ASSERT_EQ (b.getParts ().getSketchLists ().customNoteSettings.size (), 1u)
        << "a note number outside 0..127 is not stored";
    EXPECT_EQ (b.getParts ().getSketchLists ().customNoteSettings[61].name, "Snare");
    EXPECT_TRUE (b.getParts ().getSketchLists ().customNoteSettings[61].autoColour);
    EXPECT_EQ (b.getParts ().getSketchLists ().customNoteSettings[61].colour, 0xff112233u);
    ASSERT_EQ (b.getParts ().getSketchLists ().savedDesigns.size (), 1u);
    EXPECT_EQ (b.getParts ().getSketchLists ().savedDesigns[0].stops.size (), 3u);
    EXPECT_EQ (b.getParts ().getSketchLists ().savedDesigns[0].colourB, 0xff00aa00u);
    ASSERT_EQ (b.getParts ().getSketchLists ().savedExprGradients.size (), 1u);
    EXPECT_EQ (b.getParts ().getSketchLists ().savedExprGradients[0].stops[0].colour, 0xff123456u);
}
