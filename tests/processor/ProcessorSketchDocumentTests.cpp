/*
 * Loads and saves whole sketch documents and pins down what a load replaces, what it leaves alone
 * and what a save writes. The tests either hand small XML sketches to a processor or fill one,
 * save it and open the result in a second processor, then compare live values or the written XML.
 * Numbers outside the usual ranges have to survive that round trip unchanged, and limits are
 * applied where notes are played or exported. Cues and trigger routes are shared between threads
 * and edited under triggerLock, with the cues published after the lock is released. The theme
 * belongs to the whole process, so the test that changes it also puts it back.
 */
#include "appearance/Theme.h"
#include "instruments/BuiltInInstruments.h"
#include "noteio/MidiExport.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/ProcessorState.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchLists.h"
#include "processor/TriggerCues.h"
#include "sketch/NotesDocument.h"
#include "sketch/SketchContainer.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <thread>

using namespace quirkstave;
using quirkstave::test::sketchWith;
using quirkstave::test::stateOf;
using quirkstave::test::xmlOf;

namespace
{
NoteData noteAt (int nn, double start)
{
    // The two-point pitch curve gives each note child data to carry through a save, beyond its key
    // and start.
    return quirkstave::test::noteOf (nn, start, 0.5).withPitch ({{0.0, 0.0}, {1.0, 0.5}});
}

void load (QuirkstaveAudioProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation (b.getData (), (int) b.getSize ());
}

/** A processor with notes, a State, a lane, two cues, a route, designs and an undo step. */
void fill (QuirkstaveAudioProcessor& p)
{
    auto& seq = p.getParts ().getMainSequence ();
    seq.addNote (noteAt (60, 0.0));
    seq.addNote (noteAt (64, 1.0));
    NoteSequence::SequenceState state;
    state.id = 1;
    state.name = "A";
    state.notes = std::make_shared<const std::vector<NoteData>> (std::vector<NoteData>{noteAt (67, 0.0)});
    seq.setStates ({state}, 1, 2);
    CCAutomationLane lane;
    lane.id = 1;
    lane.cc = 74;
    seq.setCCLanes ({lane});
    // The snapshot comes before the last note, so there is a step to undo. The live sequence ends
    // with three notes (60, 64 and 72), the count later tests rely on. Key 67 lives in the State
    // alone.
    seq.pushUndoSnapshot ();
    seq.addNote (noteAt (72, 2.0));
    {
        // Cues and routes change under one hold of the lock, which ends before publishTriggerCues
        // is called.
        const juce::ScopedLock sl (p.sketchDoc.triggerLock);
        TriggerCueRecord cue;
        cue.name = "One";
        p.sketchDoc.cues = {cue, cue};
        TriggerModRoute route;
        route.source = 2;
        route.ensureDefaultCurve ();
        p.getParts ().getSketchLists ().triggerModRoutes = {route};
    }
    p.publishTriggerCues ();
    p.getParts ().getSketchLists ().savedDesigns = {{"Kept", 1, 2, false, {}}};
    p.getParts ().getSketchLists ().savedExprGradients = {{"Kept", {}}};
    p.getParts ().getSketchLists ().customNoteSettings[60] = {"C", false, 0};
}
} // namespace

TEST (SketchLoad, ADocumentMissingEveryElementKeepsWhatItDoesNotName)
{
    QuirkstaveAudioProcessor p;
    fill (p);
    // Gathers seven facts in one tuple, so that a single comparison covers them. getStates () is
    // dereferenced, which is fine after fill () has installed a State.
    const auto kept = [&p]
    {
        return std::make_tuple (
            p.getParts ().getMainSequence ().getNoteCount (), p.getParts ().getMainSequence ().getStates ()->size (),
            p.getParts ().getMainSequence ().getCCLanesCopy ().size (), p.sketchDoc.cues.size (),
            p.getParts ().getSketchLists ().savedDesigns.size (),
            p.getParts ().getSketchLists ().savedExprGradients.size (), p.getParts ().getMainSequence ().canUndo ());
    };
    const auto before = kept ();
    // The root has one attribute and no children. What is tied to a child element stays, while the
    // settings kept as attributes, the routes and the per-note settings are set anew.
    load (p, sketchWith ("<Quirkstave useBuiltInSynth=\"1\"/>"));
    EXPECT_EQ (kept (), before);
    EXPECT_TRUE (p.getParts ().getSketchLists ().customNoteSettings.empty ())
        << "per-note-number settings are replaced on every load";
    EXPECT_EQ (p.getParts ().getSketchLists ().triggerModRoutes.size (), 0u) << "routes are replaced on every load";
    EXPECT_EQ (p.getInstrumentMode (), InstrumentMode::synth) << "attributes that are missing take their defaults";
    ASSERT_EQ (p.getParts ().getArrangement ().getPatterns ().size (), 1u);
    EXPECT_TRUE (p.getParts ().getArrangement ().getPatterns ()[0]->isLive ());

    // With a Notes element the notes side is replaced whole, history included.
    load (p, sketchWith ("<Quirkstave><Notes><Note nn=\"50\" len=\"1\"/></Notes></Quirkstave>"));
    EXPECT_EQ (p.getParts ().getMainSequence ().getNoteCount (), 1);
    // Having no States may show as a null pointer or as an empty list, and both are accepted.
    EXPECT_EQ (p.getParts ().getMainSequence ().getStates () == nullptr
                   || p.getParts ().getMainSequence ().getStates ()->empty (),
               true);
    EXPECT_TRUE (p.getParts ().getMainSequence ().getCCLanesCopy ().empty ())
        << "Notes without CCLanes leaves no lanes";
    EXPECT_TRUE (p.sketchDoc.cues.empty ());
    EXPECT_FALSE (p.getParts ().getMainSequence ().canUndo ());
}

TEST (SketchLoad, VideoMarkersAreTakenWhereverTheDocumentHoldsThem)
{
    QuirkstaveAudioProcessor p;
    // The second marker has another tag and no label, yet it counts, so every child of the element
    // is read as a marker.
    load (p, sketchWith ("<Quirkstave><videoMarkers><m t=\"2.5\" label=\"Hit\"/><x t=\"4\"/></videoMarkers>"
                         "</Quirkstave>"));
    ASSERT_EQ (p.sketchDoc.videoMarkers.size (), 2u) << "without a video of their own, whatever the tags";
    EXPECT_EQ (p.sketchDoc.videoMarkers[0].t, 2.5);
    EXPECT_EQ (p.sketchDoc.videoMarkers[0].label, "Hit");

    // Names a video but no markers, so the two markers of the load before must not carry over to
    // it.
    load (p, sketchWith ("<Quirkstave videoPath=\"/nowhere/clip.mp4\"/>"));
    EXPECT_TRUE (p.sketchDoc.videoMarkers.empty ()) << "emptied on every load";
}

TEST (SketchLoad, NotesAndStatesArriveInOnePublication)
{
    QuirkstaveAudioProcessor source;
    fill (source);
    const auto doc = stateOf (source);
    QuirkstaveAudioProcessor p;
    // Gives the target content of its own, so that the load has notes to replace.
    p.getParts ().getMainSequence ().addNote (noteAt (40, 0.0));
    const auto before = p.getParts ().getMainSequence ().getVersion ();
    load (p, doc);
    // A rise of exactly one means that notes and States went in together. With two steps a reader
    // could meet the new notes beside the old States.
    EXPECT_EQ (p.getParts ().getMainSequence ().getVersion (), before + 1);
    EXPECT_EQ (p.getParts ().getMainSequence ().getNoteCount (), 3);
    ASSERT_NE (p.getParts ().getMainSequence ().getStates (), nullptr);
    EXPECT_EQ (p.getParts ().getMainSequence ().getStates ()->size (), 1u);
}

TEST (SketchLoad, InstrumentModeCountersAndRoutes)
{
    QuirkstaveAudioProcessor p;
    // Both mode flags are set, and the kit flag wins over the synth flag.
    load (p, sketchWith ("<Quirkstave useBuiltInSynth=\"1\" useKitMode=\"1\"><BisKit name=\"Pads\"/></Quirkstave>"));
    EXPECT_EQ (p.getInstrumentMode (), InstrumentMode::kit) << "a kit sketch reopens as a kit";
    EXPECT_EQ (p.getParts ().getBuiltInKit ().getKitName (), "Pads");
    EXPECT_EQ (xmlOf (p)->getChildByName ("BisKit")->getStringAttribute ("name"), "Pads");

    // The stored counters are all 1, below the ids in use. The load lifts each past the highest id
    // it finds: pattern 5 gives 6, clip 9 gives 10 and track 3 gives 4. Otherwise a new item could
    // receive an id already taken.
    load (p, sketchWith (
                 "<Quirkstave><Arrangement nextPat=\"1\" nextClip=\"1\" nextTrack=\"1\"><Pattern id=\"5\" adopt=\"1\"/>"
                 "<Track id=\"3\"><Clip id=\"9\" pat=\"5\"/></Track></Arrangement></Quirkstave>"));
    auto& a = p.getParts ().getArrangement ();
    EXPECT_EQ (a.nextPatternId (), 6);
    EXPECT_EQ (a.nextClipId (), 10);
    EXPECT_EQ (a.nextTrackId (), 4);

    // Notes is part of the sketch because the cues belong to the notes side, which is replaced
    // when that element is there.
    load (p, sketchWith ("<Quirkstave triggerEnabled=\"1\"><TriggerCues><Cue/></TriggerCues><Notes/></Quirkstave>"));
    EXPECT_EQ (p.getParts ().getSketchSettings ().playbackMode.load (), 1)
        << "enabled triggers with cues play triggered";
    const auto published = p.acquireTriggerCues ();
    ASSERT_NE (published.get (), nullptr);
    EXPECT_EQ (published.get ()->count, 1);
}

TEST (SketchLoad, SynthOnlyKeepsTheCurrentRoutesWithTheirCurves)
{
    QuirkstaveAudioProcessor p;
    fill (p);
    {
        const juce::ScopedLock sl (p.sketchDoc.triggerLock);
        TriggerModRoute mine;
        mine.source = 5;
        // Three points, where both routes of the loaded sketch have two, so the size alone tells
        // whose curve survived.
        mine.curve.resize (3);
        mine.curve[1].t = 0.5;
        mine.curve[1].v = 0.9;
        mine.curve[2].t = 1.0;
        p.getParts ().getSketchLists ().triggerModRoutes = {mine};
    }
    const auto foreign =
        sketchWith ("<Quirkstave triggerModRouteCount=\"2\" triggerModRoute0Src=\"1\" triggerModRoute1Src=\"2\" "
                    "mpePitchBendRange=\"7\">"
                    "<triggerModRoute0Curve><Pt t=\"0\" p=\"1\"/><Pt t=\"1\" p=\"0\"/></triggerModRoute0Curve>"
                    "<triggerModRoute1Curve><Pt/><Pt/></triggerModRoute1Curve><Notes/></Quirkstave>");
    // With the second flag alone the synth settings are taken and the notes stay. The later call
    // sets the first and third, which adds the sketch's notes to those already there.
    p.loadSketchPartial (foreign.getData (), (int) foreign.getSize (), false, true, false, false);
    ASSERT_EQ (p.getParts ().getSketchLists ().triggerModRoutes.size (), 1u);
    EXPECT_EQ (p.getParts ().getSketchLists ().triggerModRoutes[0].source, 5);
    ASSERT_EQ (p.getParts ().getSketchLists ().triggerModRoutes[0].curve.size (), 3u)
        << "the current curve, not the loaded one";
    EXPECT_EQ (p.getParts ().getSketchLists ().triggerModRoutes[0].curve[1].v, 0.9);
    EXPECT_EQ (p.getParts ().getSketchSettings ().mpePitchBendRange.load (), 7) << "the synth side is loaded";
    EXPECT_EQ (p.getParts ().getMainSequence ().getNoteCount (), 3) << "the notes stay";

    // Adding to the roll twice adds the notes twice, with fresh ids.
    const auto notes = sketchWith ("<Quirkstave><Notes><Note nn=\"80\" len=\"1\" sgrp=\"4\"/></Notes></Quirkstave>");
    for (int i = 0; i < 2; ++i)
        p.loadSketchPartial (notes.getData (), (int) notes.getSize (), true, false, true, false);
    // The three notes from fill () plus one for each of the two loads.
    EXPECT_EQ (p.getParts ().getMainSequence ().getNoteCount (), 5);
    for (const auto& n : p.getParts ().getMainSequence ().getNotesCopy ())
        if (n.nn == 80)
        {
            // The stored group 4 is dropped on adding. Kept, it would put both added copies into
            // the same group.
            EXPECT_EQ (n.sgrp, 0);
        }
}

TEST (SketchLoad, AHostThreadRestoreNeverTearsTheListsTheEditorsEdit)
{
    QuirkstaveAudioProcessor source;
    fill (source);
    const auto doc = stateOf (source);
    QuirkstaveAudioProcessor p;
    std::atomic<bool> stop{false};
    std::thread host (
        [&]
        {
            // Loads without pause until the flag is set, so restores keep landing between and
            // around the edits below.
            while (! stop.load ())
                load (p, doc);
        });
    int worst = 0;
    for (int i = 0; i < 400; ++i)
    {
        {
            // The size check and the push share one hold of the lock. Released in between, a
            // restore could change the list after it was measured. Each restore brings the list
            // back to the two cues of the document, and this loop fills it up to 16 again.
            const juce::ScopedLock sl (p.sketchDoc.triggerLock);
            if (p.sketchDoc.cues.size () < 16)
                p.sketchDoc.cues.push_back ({});
            p.getParts ().getSketchLists ().triggerModRoutes.push_back ({});
            worst = std::max (worst, (int) p.sketchDoc.cues.size ());
        }
        p.publishTriggerCues ();
        const auto cues = p.acquireTriggerCues ();
        // A plain EXPECT, because a failing ASSERT would leave the test while the host thread is
        // still joinable, and destroying such a std::thread ends the program.
        EXPECT_LE (cues.get ()->count, 16);
    }
    // Has to come before the join, since the host thread leaves its loop on this flag and on
    // nothing else.
    stop = true;
    host.join ();
    EXPECT_LE (worst, 16);
}

TEST (SketchSave, IdentityDirtyAndTheNotesHash)
{
    QuirkstaveAudioProcessor p;
    auto first = xmlOf (p);
    EXPECT_EQ (first->getStringAttribute ("displayName"), "Untitled");
    for (const char* empty : {"revisionId", "parentRevisionId", "revisionKind", "createdAt"})
        EXPECT_EQ (first->getStringAttribute (empty), "") << empty;
    // Two saves of the same sketch carry the same sketchId, so saving does not give it a new
    // identity.
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("sketchId"), first->getStringAttribute ("sketchId"));
    // A SHA-256 digest is 32 bytes, which makes 64 hex digits.
    EXPECT_EQ (first->getStringAttribute ("nativeSha256").length (), 64) << "an empty sketch hashes its empty notes";

    p.getParts ().getMainSequence ().addNote (noteAt (60, 0.0));
    const auto hash = xmlOf (p)->getStringAttribute ("nativeSha256");
    EXPECT_NE (hash, first->getStringAttribute ("nativeSha256"));
    p.getParts ().getSketchSettings ().tempoBpm = 90.0;
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("nativeSha256"), hash) << "tempo alone does not change the hash";
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("dirty"), "1");

    // Between beginRevision and commitRevision a save already writes the identity of the pending
    // revision and counts as not dirty. commitRevision (false) throws that identity away, and
    // commitRevision (true) keeps the very id that was written meanwhile.
    p.beginRevision ("save");
    auto during = xmlOf (p);
    EXPECT_EQ (during->getStringAttribute ("dirty"), "0");
    EXPECT_EQ (during->getStringAttribute ("revisionKind"), "save");
    EXPECT_EQ (during->getStringAttribute ("parentRevisionId"), "");
    p.commitRevision (false);
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("revisionId"), "") << "a failed save leaves the old identity";
    p.beginRevision ("save");
    const auto pendingId = xmlOf (p)->getStringAttribute ("revisionId");
    p.commitRevision (true);
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("revisionId"), pendingId);

    // An edited pattern that is not in the arrangement is saved as 0, so the document does not
    // point to a pattern it lacks.
    p.sketchDoc.editedPatternId = 999; // a pattern since deleted
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("boundPattern"), "0");

    // setNotes replaces the earlier note, so the count is exactly 20000, which is still hashed.
    // The one note added afterwards crosses the limit and the attribute is left out.
    std::vector<NoteData> many (20000, noteAt (60, 0.0));
    p.getParts ().getMainSequence ().setNotes (many);
    EXPECT_TRUE (xmlOf (p)->hasAttribute ("nativeSha256"));
    p.getParts ().getMainSequence ().addNote (noteAt (61, 0.0));
    EXPECT_FALSE (xmlOf (p)->hasAttribute ("nativeSha256")) << "20,001 notes are not hashed";
}

TEST (SketchSave, AHashComputedWhileTheSketchIsWrittenIsTheDigestOfItsNotesDocument)
{
    QuirkstaveAudioProcessor p;
    for (int i = 0; i < 300; ++i)
    {
        auto n = noteAt (40 + i % 50, i * 0.5);
        // Values such as 1/3 and 1/7 have no finite decimal form, so the digests agree only if
        // both sides treat such numbers alike. The keys run from 40 to 89 and then repeat.
        n.PP = {{0.0, 0.0}, {0.5, 1.0 / (i + 3)}, {1.0, 0.0}};
        p.getParts ().getMainSequence ().addNote (n);
    }

    juce::MemoryBlock saved; // the hash is not cached: made beside the writer and written in after
    p.getStateInformation (saved);

    EXPECT_FALSE (saved.toString ().contains (juce::String::repeatedString ("0", 64)));
    NotesDocumentHeader header;
    header.appVersion = sketchAppVersion;
    header.bpm = p.getParts ().getSketchSettings ().tempoBpm;
    // Notes that are merely previewed are left out of the digest, so the expected value has to be
    // built from this list and not from every note.
    const auto notes = p.getParts ().getMainSequence ().getNotesWithoutPreview ();
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("nativeSha256"), notesDocumentSha256 (notes, header));

    // Nothing changed since the first save, so the second has to match it byte for byte. This also
    // rules out any field that differs from one save to the next.
    juce::MemoryBlock cached;
    p.getStateInformation (cached);
    EXPECT_EQ (cached, saved);
}

TEST (SketchSave, KeptElementsTravelUnchanged)
{
    QuirkstaveAudioProcessor fx (QuirkstaveAudioProcessor::Edition::midiEffect);
    // The two Mobile elements stand around Theme here. The save keeps their order but writes them
    // as the last two children.
    load (fx, sketchWith ("<Quirkstave><HostedPlugin name=\"Far\"><PluginState>xyz</PluginState></HostedPlugin><Notes/>"
                          "<Mobile a=\"1\"/><Theme skinIndex=\"3\"/><Mobile b=\"2\"><c/></Mobile></Quirkstave>"));
    auto xml = xmlOf (fx);
    EXPECT_EQ (xml->getChildByName ("HostedPlugin")->getStringAttribute ("name"), "Far");
    EXPECT_EQ (xml->getChildByName ("Theme")->getStringAttribute ("skinIndex"), "3");
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements () - 1)->getStringAttribute ("b"), "2");
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements () - 2)->getStringAttribute ("a"), "1");

    // This sketch has its own Mobile element but no Notes, so the new one is not taken and the two
    // older ones remain.
    load (fx, sketchWith ("<Quirkstave><Mobile z=\"9\"/></Quirkstave>"));
    xml = xmlOf (fx);
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements () - 1)->getStringAttribute ("b"), "2")
        << "without Notes the kept Mobile elements stay";
}

TEST (SketchTheme, TheProcessThemeTravelsInEverySavedSketch)
{
    auto& theme = Theme::get ();
    // Theme::get () is one object for the whole process, so its state is kept here and put back by
    // the last line, or later tests would run with these colours.
    const auto before = theme.toXml ();
    theme.copySkinToCustom (0);
    theme.setCustomColour (0, 0xff0f172a);
    theme.setCustomNoteStops ({{0.0f, 0xff000000}, {0.5f, 0xff00ff00}, {1.0f, 0xff0000ff}});
    theme.setSkinIndex (12);

    QuirkstaveAudioProcessor p;
    const auto saved = stateOf (p);
    const auto file = juce::File::createTempFile (".xml");
    file.replaceWithText (
        juce::AudioProcessor::getXmlFromBinary (saved.getData (), (int) saved.getSize ())->toString ());
    // Read by Python's own XML parser: the colour is the signed form of the ARGB value.
    juce::ChildProcess python;
    // 0xff0f172a is 4279179050 unsigned. Less 4294967296 it is -15788246, the number in the file.
    // The mask in the script turns it back into ff0f172a, which shows that a reader outside JUCE
    // gets the same colour.
    ASSERT_TRUE (
        python.start ({"/usr/bin/python3", "-c",
                       "import sys, xml.etree.ElementTree as E\n"
                       "t = E.parse(sys.argv[1]).getroot().find('Theme')\n"
                       "print(t.get('skinIndex'), t.get('customBg'), '%08x' % (int(t.get('customBg')) & 0xffffffff),"
                       " t.get('customNoteStops'))",
                       file.getFullPathName ()}));
    EXPECT_EQ (python.readAllProcessOutput ().trim (),
               "12 -15788246 ff0f172a 0.0000:ff000000,0.5000:ff00ff00,1.0000:ff0000ff");
    file.deleteFile ();

    // Another skin and Custom colour meanwhile; the load brings both back on the message thread.
    theme.setCustomColour (0, 0xff123456);
    theme.setSkinIndex (3);
    load (p, saved);
    EXPECT_EQ (theme.skinIndex (), 12);
    EXPECT_EQ (theme.customSkin ().background, 0xff0f172au);
    EXPECT_EQ (theme.customSkin ().noteStops.size (), 3u);

    // A sketch without the element leaves the theme as it is and still saves it.
    load (p, sketchWith ("<Quirkstave/>"));
    EXPECT_EQ (theme.skinIndex (), 12);
    EXPECT_EQ (xmlOf (p)->getChildByName ("Theme")->getStringAttribute ("customBg"), "-15788246");

    // A colour written unsigned reads as the same colour.
    load (p, sketchWith ("<Quirkstave><Theme skinIndex=\"12\" customBg=\"4278190080\"/></Quirkstave>"));
    EXPECT_EQ (theme.customSkin ().background, 0xff000000u);
    theme.fromXml (*before);
}

TEST (SketchSave, CuesAndRoutesTheSetupWindowHandsOverComeBackFromTheSavedSketch)
{
    QuirkstaveAudioProcessor source;
    RollHost& host = source.getParts ().getRollHost ();
    TriggerCueRecord cue;
    cue.name = "Verse";
    cue.note = 49;
    cue.beat = 8.0;
    cue.endBeat = 16.0;
    cue.loopDur = 8.0;
    cue.sync = 3;
    TriggerRouteRecord route;
    route.source = 5;
    route.sourceCC = 74;
    route.target = 4;
    route.targetCC = 11;
    route.override = true;
    route.anchor = 1.0;
    route.outMin = 0.0;
    route.outMax = 127.0;
    route.curve = TriggerRouteRecord::defaultCurve ();
    // Bending the end point away from the default curve lets the check on the far side tell a
    // saved curve from a freshly made one.
    route.curve[1].v = 0.25;
    // The second route has no points of its own. It shows that such a route is not dropped and
    // comes back with two points.
    host.setTriggerRouteRecords ({route, TriggerRouteRecord{}});
    host.setTriggerCues ({cue});
    host.setTriggerTieAtLoop (true);

    QuirkstaveAudioProcessor p;
    load (p, stateOf (source));
    RollHost& back = p.getParts ().getRollHost ();
    const auto cues = back.triggerCues ();
    ASSERT_EQ (cues.size (), 1u);
    EXPECT_EQ (cues[0].name, "Verse");
    EXPECT_EQ (cues[0].note, 49);
    EXPECT_DOUBLE_EQ (cues[0].endBeat, 16.0);
    EXPECT_EQ (cues[0].sync, 3);
    const auto routes = back.triggerRouteRecords ();
    ASSERT_EQ (routes.size (), 2u);
    EXPECT_EQ (routes[0].sourceCC, 74);
    EXPECT_EQ (routes[0].targetCC, 11);
    EXPECT_TRUE (routes[0].override);
    EXPECT_DOUBLE_EQ (routes[0].anchor, 1.0);
    EXPECT_DOUBLE_EQ (routes[0].outMax, 127.0);
    ASSERT_EQ (routes[0].curve.size (), 2u);
    EXPECT_DOUBLE_EQ (routes[0].curve[1].v, 0.25);
    EXPECT_EQ (routes[1].curve.size (), 2u) << "a route without points comes back with the straight curve";
    EXPECT_TRUE (back.triggerTieAtLoop ());
}

TEST (SketchSave, ExtensionDataStaysWithinItsSharedLimitAndComesBackFromTheSavedSketch)
{
    QuirkstaveAudioProcessor source;
    RollHost& host = source.getParts ().getRollHost ();
    // The limit of 24 covers all keys together, and a key's new text takes the place of its old
    // one in the sum. Here a has 7 bytes and b 11, which makes 18. The next text for b would make
    // 20 + 7 = 27 and is refused.
    EXPECT_TRUE (host.setExtensionSketchData ("a", "{\"k\":1}", 24));
    EXPECT_TRUE (host.setExtensionSketchData ("b", "{\"k\":22222}", 24)); // 7 + 11 bytes
    EXPECT_FALSE (host.setExtensionSketchData ("b", "{\"k\":22222222222222}", 24)) << "20 + the other 7 is over 24";
    EXPECT_EQ (host.extensionSketchData ("b"), "{\"k\":22222}") << "a refused text changes nothing";
    // The accented letter takes two bytes in UTF-8, so the text is 10 bytes long though it has 9
    // characters. 10 + 11 = 21 fits. Counting a's old 7 bytes as well would give 28 and refuse it.
    EXPECT_TRUE (host.setExtensionSketchData ("a", juce::String::fromUTF8 ("{\"k\":\"\xc3\xa9\"}"), 24))
        << "10 bytes with b's 11: its own old text does not count";
    EXPECT_EQ (host.extensionSketchData ("none"), "");

    QuirkstaveAudioProcessor p;
    load (p, stateOf (source));
    RollHost& back = p.getParts ().getRollHost ();
    EXPECT_EQ (back.extensionSketchData ("a"), juce::String::fromUTF8 ("{\"k\":\"\xc3\xa9\"}"));
    EXPECT_EQ (back.extensionSketchData ("b"), "{\"k\":22222}");
}

namespace
{
/** Notes whose numbers no player, painter or file can take as they are. */
const char* const outOfRangeNotes =
    "<Quirkstave><Notes>"
    "<Note nn=\"130\" vel=\"0\" relVel=\"200\" start=\"-1.0\" len=\"2.0\" mp=\"20.0\" opac=\"1.5\"/>"
    "<Note nn=\"-3\" vel=\"300\" relVel=\"-4\" start=\"0.5\" len=\"0.0\" opac=\"-0.25\"/>"
    "<Note nn=\"64\" vel=\"0\" start=\"-1.0\" len=\"3.0\" mp=\"-20.0\"><PP t=\"0.0\" p=\"0.0\" org=\"2\"/>"
    "<PP t=\"1.0\" p=\"1.0\"/></Note>"
    "<Note nn=\"67\" vel=\"999\" start=\"0.25\" len=\"-0.5\"/>"
    "</Notes></Quirkstave>";

// What the reader should hold for one note, in the units of the document.
struct Kept
{
    int nn, vel, relVel;
    double start, len, mp;
    float opac;
};

// One row for each note of outOfRangeNotes, in the same order. Attributes the XML leaves out show
// their defaults: relVel 64, mp 0 and opac 1.
const Kept keptNotes[] = {{130, 0, 200, -1.0, 2.0, 20.0, 1.5f},
                          {-3, 300, -4, 0.5, 0.0, 0.0, -0.25f},
                          {64, 0, 64, -1.0, 3.0, -20.0, 1.0f},
                          {67, 999, 64, 0.25, -0.5, 0.0, 1.0f}};

/** saved: an opacity from 0.999 up is not written, so it reads back as 1. */
void expectKept (const std::vector<NoteData>& notes, const char* when, bool saved)
{
    // Guards the indexing below. Inside a helper a failed ASSERT leaves the helper alone, and the
    // calling test goes on.
    ASSERT_EQ (notes.size (), std::size (keptNotes)) << when;

    for (std::size_t i = 0; i < notes.size (); ++i)
    {
        const auto& n = notes[i];
        const auto& k = keptNotes[i];
        // In the saved case the first note's opacity of 1.5 comes back as 1, while -0.25 lies
        // below 0.999, is written and stays. The other values have to match exactly in both cases.
        EXPECT_EQ (
            std::make_tuple (n.nn, n.vel, n.relVel, n.start, n.len, n.mp, n.opac),
            std::make_tuple (k.nn, k.vel, k.relVel, k.start, k.len, k.mp, saved && k.opac >= 0.999f ? 1.0f : k.opac))
            << when << ", note " << i;
    }

    EXPECT_TRUE (notes[2].PP.front ().org) << when << ": a stored marker of 2 counts as set";
}

/** Every message's data bytes within 0..127, and the keys that sound. */
std::vector<int> keysOn (const juce::MidiBuffer& midi, std::vector<std::string>& problems)
{
    std::vector<int> keys;

    for (const auto m : midi)
    {
        // Starts at 1 to skip the status byte, whose top bit is set. A system exclusive message
        // would be reported for its closing byte 247, so the buffers given here should hold
        // channel messages.
        for (int i = 1; i < m.numBytes; ++i)
            if (m.data[i] > 127)
                problems.push_back ("data byte " + std::to_string (m.data[i]));

        const auto msg = m.getMessage ();

        if (msg.isNoteOn ())
            keys.push_back (msg.getNoteNumber () * 1000 + msg.getVelocity ());
    }

    return keys;
}
} // namespace

TEST (SketchLoad, NoteNumbersComeBackAsStoredAndOnlyPlayableOnesSound)
{
    QuirkstaveAudioProcessor source;
    load (source, sketchWith (outOfRangeNotes));
    expectKept (source.getParts ().getMainSequence ().getNotesCopy (), "opened", false);

    // Played from the start: only the note whose key exists sounds, at the lowest velocity.
    quirkstave::test::ProcessorRig rig (QuirkstaveAudioProcessor::Edition::instrument, 48000.0, 512);
    quirkstave::test::HostHead head;
    rig.processor.setPlayHead (&head);
    load (rig.processor, sketchWith (outOfRangeNotes));
    std::vector<std::string> problems;
    std::vector<int> sounded;

    for (int b = 0; b < 200; ++b)
    {
        // 24000 samples to a beat at 48000 Hz is 120 beats a minute. The 200 blocks of 512 cover
        // about 4.3 beats, past the end of the note on key 64, which starts at -1 and lasts 3.
        head.ppq = b * 512.0 / 24000.0;
        for (const int key : keysOn (rig.run (), problems))
            sounded.push_back (key);
    }

    // The text after << is evaluated on failure alone, so front () is not called on an empty list.
    EXPECT_TRUE (problems.empty ()) << problems.front ();
    ASSERT_FALSE (sounded.empty ());
    // Keys 130 and -3 do not exist in MIDI, and the note on key 67 has a negative length.
    for (const int key : sounded)
        EXPECT_EQ (key / 1000, 64) << "only key 64 exists and lasts; velocity " << key % 1000;
    // On the wire a note-on with velocity 0 means a release, so a stored 0 has to be raised to 1
    // to be heard.
    EXPECT_EQ (sounded.front () % 1000, 1) << "a stored velocity 0 plays at 1";

    // Exported, every key and velocity on the wire is one MIDI can carry.
    MidiExportOptions options;
    for (const int mode : {0, 1, 2, 3, 4})
    {
        options.channelMode = mode;
        const auto bytes = renderMidiExport (options, source.getParts ().getMainSequence ().getNotesCopy (), {});
        juce::MemoryInputStream in (bytes, false);
        juce::MidiFile file;
        ASSERT_TRUE (file.readFrom (in)) << "mode " << mode;
        juce::MidiBuffer all;
        for (int t = 0; t < file.getNumTracks (); ++t)
            for (const auto* e : *file.getTrack (t))
                if (! e->message.isMetaEvent ())
                    all.addEvent (e->message, 0);
        for (const int key : keysOn (all, problems))
            EXPECT_TRUE (key / 1000 >= 0 && key / 1000 <= 127 && key % 1000 >= 1) << "mode " << mode << ": " << key;
        EXPECT_TRUE (problems.empty ()) << "mode " << mode << ": " << problems.front ();
    }

    // Saved and opened again, nothing moved.
    QuirkstaveAudioProcessor reopened;
    load (reopened, stateOf (source));
    expectKept (reopened.getParts ().getMainSequence ().getNotesCopy (), "saved and reopened", true);
}

TEST (SketchLoad, AMappingTheDocumentDoesNotNameKeepsItsTarget)
{
    QuirkstaveAudioProcessor p;
    p.getMappableParameter (3)->setMapping (5, "Cutoff", -1);
    // The element is present but names slot 0 alone. A reader that cleared all mappings before
    // filling in the named ones would lose the one set on parameter 3.
    load (p, sketchWith ("<Quirkstave><ParamMappings><Slot index=\"0\" hostedParam=\"2\" name=\"Mix\"/>"
                         "</ParamMappings></Quirkstave>"));
    EXPECT_EQ (p.getMappableParameter (0)->getHostedParam (), 2) << "the named parameter takes its mapping";
    EXPECT_TRUE (p.getMappableParameter (3)->isMapped ()) << "a parameter the document does not name keeps its own";
    EXPECT_EQ (p.getMappableParameter (3)->getHostedParam (), 5);
}

TEST (SketchLoad, ReadingLeavesTheSavedMarkAsItWas)
{
    // A document that says it was clean: reading replaces the notes, and the mark of the last save
    // is not the reader's to move, so the next document counts the notes as changed.
    QuirkstaveAudioProcessor p;
    load (p, sketchWith ("<Quirkstave sketchId=\"s\" dirty=\"0\"><Notes><Note nn=\"60\"/></Notes></Quirkstave>"));
    ASSERT_EQ (p.getParts ().getMainSequence ().getNoteCount (), 1);
    EXPECT_EQ (xmlOf (p)->getStringAttribute ("dirty"), "1");
}

TEST (SketchLoad, NotesWithManyModulatorsComeBackFromTheirSketch)
{
    QuirkstaveAudioProcessor source;
    auto& seq = source.getParts ().getMainSequence ();

    auto lfos = noteAt (60, 0.0);
    for (int i = 0; i < 40; ++i)
    {
        // Each LFO fills the first half of its own fortieth of the note: the last runs from 0.975
        // to 0.9875. None overlap, so there is no reason to merge or drop one.
        PitchLfo lfo;
        lfo.t0 = i / 40.0;
        lfo.t1 = (i + 0.5) / 40.0;
        lfos.LFO.push_back (lfo);
    }
    seq.addNote (lfos);

    auto stops = noteAt (62, 1.0);
    stops.exprCol = 1;
    // i / 79 runs from exactly 0 to exactly 1, and i sits in the blue byte, so every stop has its
    // own position and colour.
    for (int i = 0; i < 80; ++i)
        stops.ExprGS.push_back ({(float) (i / 79.0), 0xFF000000u + (std::uint32_t) i});
    seq.addNote (stops);

    auto layers = noteAt (64, 2.0);
    for (int i = 0; i < 20; ++i)
    {
        ExpressionLayer layer;
        layer.g = i + 1;
        layers.ExprLayer.push_back (layer);
    }
    seq.addNote (layers);

    QuirkstaveAudioProcessor reopened;
    load (reopened, stateOf (source));
    const auto back = reopened.getParts ().getMainSequence ().getNotesCopy ();
    ASSERT_EQ (back.size (), 3u) << "no note of the sketch is left out on reopening";
    // Matches by key and not by position, so the test does not depend on the order in which the
    // notes come back.
    for (const auto& n : back)
    {
        if (n.nn == 60)
        {
            EXPECT_EQ (n.LFO.size (), 40u);
        }
        if (n.nn == 62)
        {
            EXPECT_EQ (n.ExprGS.size (), 80u);
        }
        if (n.nn == 64)
        {
            EXPECT_EQ (n.ExprLayer.size (), 20u);
        }
    }
}

TEST (SketchLoad, ModulationNumbersComeBackAsStored)
{
    QuirkstaveAudioProcessor p;
    // Every element holds values beyond a plain 0 to 1 span or very small ones such as a cycle of
    // 0.001, so a clamp anywhere in the reader would show as a changed number.
    load (p, sketchWith ("<Quirkstave><Notes><Note nn=\"60\" len=\"4.0\">"
                         "<LFO t0=\"-0.25\" t1=\"0.5\" p0=\"200.0\" cy=\"0.001\" dp=\"300.0\">"
                         "<SP t=\"1.5\" p=\"200.0\"/></LFO>"
                         "<ExprLFO v0=\"1.5\" cy=\"0.001\"/>"
                         "<ExprLayer ln=\"pressure\" dp=\"3.0\" cy=\"200.0\" u0=\"-5000.0\" kp=\"2000.0\"/>"
                         "<Chop gap=\"1.5\" rlen=\"0.001\" rrate=\"5000.0\"><CSP t=\"1.5\" p=\"300.0\"/></Chop>"
                         "</Note></Notes></Quirkstave>"));
    const auto notes = p.getParts ().getMainSequence ().getNotesCopy ();
    ASSERT_EQ (notes.size (), 1u);
    const auto& n = notes[0];
    ASSERT_EQ (n.LFO.size (), 1u);
    EXPECT_EQ (n.LFO[0].t0, -0.25);
    EXPECT_EQ (n.LFO[0].p0, 200.0);
    EXPECT_EQ (n.LFO[0].cy, 0.001);
    EXPECT_EQ (n.LFO[0].dp, 300.0);
    ASSERT_EQ (n.LFO[0].SP.size (), 1u);
    EXPECT_EQ (n.LFO[0].SP[0].t, 1.5);
    // The shape points store their value under the attribute p, and it is read into the field v.
    // The Chop points do the same.
    EXPECT_EQ (n.LFO[0].SP[0].v, 200.0);
    ASSERT_EQ (n.ExprLFO.size (), 1u);
    EXPECT_EQ (n.ExprLFO[0].v0, 1.5);
    EXPECT_EQ (n.ExprLFO[0].cy, 0.001);
    ASSERT_EQ (n.ExprLayer.size (), 1u);
    EXPECT_EQ (n.ExprLayer[0].dp, 3.0);
    EXPECT_EQ (n.ExprLayer[0].cy, 200.0);
    EXPECT_EQ (n.ExprLayer[0].u0, -5000.0);
    EXPECT_EQ (n.ExprLayer[0].kp, 2000.0);
    // No attribute switches this on: the presence of the Chop element sets the flag.
    ASSERT_TRUE (n.hasChop);
    EXPECT_EQ (n.Chop.gap, 1.5);
    EXPECT_EQ (n.Chop.rlen, 0.001);
    EXPECT_EQ (n.Chop.rrate, 5000.0);
    ASSERT_EQ (n.Chop.CSP.size (), 1u);
    EXPECT_EQ (n.Chop.CSP[0].t, 1.5);
    EXPECT_EQ (n.Chop.CSP[0].v, 300.0);
}

TEST (SketchLoad, AStoredGeneratedLayerCurveIsKept)
{
    QuirkstaveAudioProcessor p;
    // The XS points rise from 0 to 1 and fall again, while the stored XG points go from 0.125 to
    // 0.375. The two differ clearly, so a curve generated anew from XS could not pass for the
    // stored one.
    load (p, sketchWith ("<Quirkstave><Notes><Note nn=\"60\" len=\"2.0\">"
                         "<ExprLayer ln=\"pressure\"><XS t=\"0.0\" p=\"0.0\"/><XS t=\"0.5\" p=\"1.0\"/>"
                         "<XS t=\"1.0\" p=\"0.0\"/><XG t=\"0.0\" p=\"0.125\"/><XG t=\"1.0\" p=\"0.375\"/>"
                         "</ExprLayer></Note></Notes></Quirkstave>"));
    const auto notes = p.getParts ().getMainSequence ().getNotesCopy ();
    ASSERT_EQ (notes.size (), 1u);
    ASSERT_EQ (notes[0].ExprLayer.size (), 1u);
    const auto& generated = notes[0].ExprLayer[0].XG;
    ASSERT_EQ (generated.size (), 2u) << "a layer that has its generated curve is not generated again";
    EXPECT_EQ (generated[0].p, 0.125);
    EXPECT_EQ (generated[1].p, 0.375);
}

TEST (SketchLoad, SettingsTheDocumentDoesNotClampComeBackAsStored)
{
    QuirkstaveAudioProcessor p;
    load (p, sketchWith ("<Quirkstave gridTuningEdo=\"500\" metroSound=\"5\" grooveDiv=\"100\"/>"));
    EXPECT_EQ (p.getParts ().getSketchSettings ().metroSound.load (), 5);
    EXPECT_EQ (p.getParts ().getMainSequence ().getGroove ().grooveStepsPerBeat, 100);
    // Saves again to show that the writer does not clamp either. For gridTuningEdo this is the one
    // place where the value is checked.
    const auto written = xmlOf (p);
    EXPECT_EQ (written->getIntAttribute ("gridTuningEdo"), 500);
    EXPECT_EQ (written->getIntAttribute ("metroSound"), 5);
    EXPECT_EQ (written->getIntAttribute ("grooveDiv"), 100);
}

TEST (SketchLoad, EveryStoredStateIsInstalledWithItsOwnId)
{
    juce::String states;
    // Nine elements with 3 given twice. A reader that filed States by id would end up with eight.
    for (int id : {1, 2, 3, 3, 4, 5, 6, 7, 8})
        states << "<State id=\"" << id << "\" name=\"S" << id << "\"><Notes/></State>";
    QuirkstaveAudioProcessor p;
    load (p, sketchWith ("<Quirkstave><Notes/><States current=\"1\" next=\"9\">" + states + "</States></Quirkstave>"));
    const auto installed = p.getParts ().getMainSequence ().getStates ();
    ASSERT_NE (installed, nullptr);
    ASSERT_EQ (installed->size (), 9u) << "the reader installs every state the element holds";
    EXPECT_EQ ((*installed)[2].id, 3);
    EXPECT_EQ ((*installed)[3].id, 3) << "a repeated id is kept as it is";
}

TEST (SketchLoad, ARouteCurveOfOnePointIsReadAsStored)
{
    QuirkstaveAudioProcessor p;
    load (p, sketchWith ("<Quirkstave triggerModRouteCount=\"1\">"
                         "<triggerModRoute0Curve><Pt t=\"0.5\" p=\"0.25\"/></triggerModRoute0Curve></Quirkstave>"));
    // Held to the end of the test, because routes refers straight into the list that the lock
    // guards.
    const juce::ScopedLock sl (p.sketchDoc.triggerLock);
    const auto& routes = p.getParts ().getSketchLists ().triggerModRoutes;
    ASSERT_EQ (routes.size (), 1u);
    ASSERT_EQ (routes[0].curve.size (), 1u) << "only an empty curve takes the default";
    EXPECT_EQ (routes[0].curve[0].v, 0.25);
}

// A curve of one point is saved without its curve child and so reads back as the default line;
// two points or more are saved as they are.
TEST (SketchLoad, ARouteCurveOfOnePointIsSavedWithoutItsCurveAndComesBackAsTheDefault)
{
    QuirkstaveAudioProcessor p;
    load (p, sketchWith ("<Quirkstave triggerModRouteCount=\"2\">"
                         "<triggerModRoute0Curve><Pt t=\"0.5\" p=\"0.25\"/></triggerModRoute0Curve>"
                         "<triggerModRoute1Curve><Pt t=\"0.0\" p=\"1.0\"/><Pt t=\"1.0\" p=\"0.0\"/>"
                         "</triggerModRoute1Curve></Quirkstave>"));
    const auto saved = xmlOf (p);
    // The curve's child is missing but the route still counts, so the reopened sketch has two
    // routes and each keeps its place.
    EXPECT_EQ (saved->getChildByName ("triggerModRoute0Curve"), nullptr);
    ASSERT_NE (saved->getChildByName ("triggerModRoute1Curve"), nullptr);
    EXPECT_EQ (saved->getChildByName ("triggerModRoute1Curve")->getNumChildElements (), 2);
    QuirkstaveAudioProcessor again;
    load (again, stateOf (p));
    const juce::ScopedLock sl (again.sketchDoc.triggerLock);
    const auto& routes = again.getParts ().getSketchLists ().triggerModRoutes;
    ASSERT_EQ (routes.size (), 2u);
    ASSERT_EQ (routes[0].curve.size (), 2u) << "the default line";
    EXPECT_EQ (routes[0].curve[0].t, 0.0);
    EXPECT_EQ (routes[0].curve[0].v, 0.0);
    EXPECT_EQ (routes[0].curve[1].t, 1.0);
    EXPECT_EQ (routes[0].curve[1].v, 1.0);
    ASSERT_EQ (routes[1].curve.size (), 2u);
    EXPECT_EQ (routes[1].curve[0].v, 1.0);
    EXPECT_EQ (routes[1].curve[1].v, 0.0);
}

TEST (SketchLoad, TheNextStateIdIsTheDocumentsWhateverTheSketchBeforeIt)
{
    // next = the larger of the stored next and the highest State id plus one.
    QuirkstaveAudioProcessor p;
    // The stored 10 and the highest id plus one, 9 + 1, agree here. This leaves a high counter
    // behind for the second load to overcome.
    load (p, sketchWith ("<Quirkstave><Notes/><States current=\"0\" next=\"10\"><State id=\"9\" name=\"A\"><Notes/>"
                         "</State></States></Quirkstave>"));
    ASSERT_EQ (p.getParts ().getMainSequence ().getNextStateId (), 10);
    load (p, sketchWith ("<Quirkstave><Notes/><States current=\"1\" next=\"2\"><State id=\"1\" name=\"B\"><Notes/>"
                         "</State></States></Quirkstave>"));
    // The larger of 2 and 1 + 1 is 2. Had the 10 from the sketch before been part of the
    // comparison, it would have won, and the same document would be saved differently depending on
    // what was open earlier.
    EXPECT_EQ (p.getParts ().getMainSequence ().getNextStateId (), 2);
    const auto written = xmlOf (p);
    auto* states = written->getChildByName ("States");
    ASSERT_NE (states, nullptr);
    EXPECT_EQ (states->getIntAttribute ("next"), 2);
}
