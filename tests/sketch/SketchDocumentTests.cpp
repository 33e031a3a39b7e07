/*
 * Exercises the stored form of a whole sketch: writing it, reading it, applying its arrangement to
 * live objects and mixing two documents in a partial load. richDocument supplies one fixed value
 * with the document's parts filled in, which is compared with a golden text and sent through the
 * two writers and the size check. The other tests give small pieces of XML to the readers and fix
 * their defaults, caps, repairs and accepted older forms. A new field should be set in
 * richDocument, since the comparisons can only notice what it uses.
 */
#include "sketch/NoteXml.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"
#include "sketch/SketchPartialLoad.h"
#include "sketch/SketchSettingsKeys.h"
#include "sketch/detail/SketchDocumentParts.h"
#include "tests/sketch/SketchTestHelpers.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using quirkstave::test::xml;

namespace
{
// Release hands the parsed tree to the SharedElement. Without it the temporary owner would delete
// the tree at the end of the statement.
SharedElement element (const char* text)
{
    return SharedElement (xml (text).release ());
}

/** A note as the program holds it once it has been through the stored form (the reader sets the
    end markers and repairs what an editor would). */
NoteData normalised (const NoteData& note)
{
    return readNoteXml (*test::storedNoteXml (note));
}

// The note goes through the stored form at once, so that reading it again later finds nothing left
// to repair.
NoteData simpleNote (int nn, double start)
{
    return normalised (quirkstave::test::noteOf (nn, start, 1.0).withPitch ({{0.0, 0.0}, {0.5, 0.25}, {1.0, 0.0}}));
}

CCAutomationLane lane (int id, int cc)
{
    CCAutomationLane l;
    l.id = id;
    l.cc = cc;
    l.name = "Lane " + juce::String (id);
    AutomationPoint a, b;
    b.t = 4.0;
    b.v = 1.0;
    l.CCP = {a, b};
    return l;
}

StoredStates twoStates ()
{
    StoredStates s;
    // The states hold note 61 at beat 1 and note 62 at beat 2, so a mix-up of the two is visible.
    // The next id is set to 3, one above the highest in use.
    for (int id : {1, 2})
    {
        NoteSequence::SequenceState state;
        state.id = id;
        state.name = "State " + juce::String (id);
        state.notes = std::make_shared<const std::vector<NoteData>> (std::vector<NoteData>{simpleNote (60 + id, id)});
        s.states.push_back (state);
    }
    s.currentId = 2;
    s.nextId = 3;
    return s;
}

/** One fixed state with every part of the document in use. */
SketchDocument richDocument ()
{
    SketchDocument d;
    d.identity = {"0b7f2f5e-4d1c-4a8e-9c3b-2f6a1d0e5c47",
                  "11111111-2222-4333-8444-555555555555",
                  "",
                  "save",
                  "2026-12-19T09:00:00.000Z",
                  {}};
    d.info.displayName = "Rich";
    // The counts are typed in, not worked out: two notes in the list below and two patterns in the
    // arrangement. Change them together.
    d.info.noteCount = 2;
    d.info.patternCount = 2;
    d.info.nativeSha256 = juce::String::repeatedString ("ab", 32);
    auto& v = d.settings;
    v.instanceName = "Lead";
    v.voiceBus = 2;
    v.timeSigNum = 7;
    v.timeSigDen = 8;
    v.loopEndBeat = 12.0;
    v.loopEndManual = true;
    v.loopEndEffective = 12.0;
    v.tempoBpm = 96.5;
    v.grooveSwing = 0.35f;
    v.mpePitchBendRange = 24;
    v.triggerEnabled = true;
    v.playbackMode = 1;
    v.scaleHighlight = true;
    v.scaleRoot = 2;
    v.scaleKeyChosen = true;
    v.setInstrumentMode (InstrumentMode::kit);
    v.bisSfFile = "/fonts/a.sf2";
    v.bisSfPreset = 3;
    v.soundFontGroupPresent = true;
    v.videoPath = "/video/take.mp4";
    v.videoFps = 25.0;
    v.sketchPath = "/sketches/Rich.qv";
    v.tuneRootSrc = 1;

    // The elements given as text are carried whole; the document holds no fields for what is
    // inside them.
    d.hostedPlugin = element ("<HostedPlugin name=\"Synth\"><PluginState>abc</PluginState></HostedPlugin>");
    d.paramMappings = std::vector<ParamMapping>{{0, 5, -1, "Cutoff", 0.5}, {3, 2, 1, "Mix", 0.25}};
    d.fxChain = element ("<FxChain masterGain=\"1.0\" generatorGain=\"1.0\"/>");
    d.midiGenerator = element ("<MidiGenerator bypass=\"0\"/>");
    d.voiceRoutes = element ("<VoiceRoutes slots=\"\" spacing=\"\"/>");
    d.notes = std::vector<NoteData>{normalised (test::makeFullNote ()), simpleNote (64, 2.0)};
    d.states = twoStates ();

    TriggerRouteRecord route;
    route.source = 2;
    route.target = 3;
    AutomationPoint mid;
    mid.t = 0.5;
    mid.v = 0.8;
    mid.hox = 0.1;
    mid.broken = true;
    route.curve = TriggerRouteRecord::defaultCurve ();
    // The default curve has two points, so inserting at index 1 puts the new one between them and
    // keeps the times in order.
    route.curve.insert (route.curve.begin () + 1, mid);
    d.routes = {route};
    TriggerCueRecord c1, c2;
    c1.note = 36;
    c1.name = "Kick";
    c2.note = 38;
    c2.name = "Snare";
    c2.beat = 4.0;
    c2.loopDur = 2.0;
    // The end is the beat plus the loop length, 4 + 2 = 6, the same sum the reader makes for a cue
    // stored without an end.
    c2.endBeat = 6.0;
    c2.colorIndex = 1;
    c2.sync = 2;
    d.cues = {c1, c2};
    d.theme = element ("<Theme skinIndex=\"2\"/>");
    d.kit = element ("<Kit name=\"Pads\"><Pad index=\"0\"/></Kit>");
    d.synthAttributes = {{"bisWave", "2"}, {"bisCutoff", "0.5"}};
    d.synthChildren = {element ("<BisModRoutes/>"), element ("<BisFx on=\"1\"/>")};
    d.savedDesigns = std::vector<SavedDesign>{
        {"Warm", 0xffaa0000, 0xff00aa00, true, {{0.0f, 0xff000000}, {0.25f, 0xff22c55e}, {1.0f, 0xffffffff}}}};
    d.videoMarkers = {{4.0, "Hit"}};
    d.savedExprGrads = std::vector<SavedExprGradient>{{"Glow", {{0.5f, 0xff123456}}}};
    d.lanes = std::vector<CCAutomationLane>{lane (1, 74), lane (2, 1)};

    ArrangementRecord a;
    // Each counter is one above the highest id used below: patterns and clips 1 and 2 give 3, the
    // single track gives 2. Lower values would be raised when the arrangement is applied.
    a.nextPat = 3;
    a.nextClip = 3;
    a.nextTrack = 2;
    // One pattern of each kind: this one adopts the live sequence and carries no notes or lanes,
    // the next has its own lists of both.
    PatternRecord live;
    live.id = 1;
    live.name = "Pattern 1";
    live.adopt = true;
    PatternRecord own;
    own.id = 2;
    own.name = "Verse";
    own.col = (std::int32_t) 0xff336699;
    own.len = 8.0;
    own.notes = std::vector<NoteData>{simpleNote (67, 0.0)};
    own.lanes = std::vector<CCAutomationLane>{lane (1, 11)};
    a.patterns = {live, own};
    ArrangementTrack track;
    track.id = 1;
    track.name = "MAIN";
    ArrangementClip k1, k2;
    k1.id = 1;
    k1.pat = 1;
    k1.len = 16.0;
    k2.id = 2;
    k2.pat = 2;
    k2.start = 16.0;
    k2.len = 8.0;
    k2.take = true;
    k2.srcPat = 1;
    k2.cues = {{0, 0.0, 1.0, 36, 10, 100}};
    track.clips = {k1, k2};
    a.tracks = {track};
    a.markers = {{16.0, "Verse", 4, 4}};
    d.arrangement = a;
    d.extensionData = std::map<juce::String, juce::String>{{"ext.a", "1"}, {"ext.b", "<two>"}};
    d.customNotes = std::map<int, CustomNoteSetting>{{36, {"Kick", true, 0xff112233}}, {38, {"Snare", false, 0}}};
    // Two elements with the same tag check that repeats are all kept and stay in order.
    d.mobile = {element ("<Mobile v=\"1\"/>"), element ("<Mobile v=\"2\"><x/></Mobile>")};
    return d;
}

std::string bytesOf (const SketchDocument& d)
{
    juce::MemoryBlock b;
    writeSketchContainer (d, b);
    return b.toString ().toStdString () + std::string (1, '\0');
}

std::string containerText (const SketchDocument& d)
{
    juce::MemoryBlock b;
    writeSketchContainer (d, b);
    // Leaves out the 8 header bytes in front and the closing NUL, so the golden file holds XML
    // text only.
    return std::string (static_cast<const char*> (b.getData ()) + 8, b.getSize () - 9);
}

SketchDocument reread (const SketchDocument& d)
{
    juce::MemoryBlock b;
    writeSketchContainer (d, b);
    auto root = readSketchContainer (b.getData (), b.getSize ());
    EXPECT_NE (root, nullptr);
    auto back = readSketchDocument (*root);
    EXPECT_TRUE (back.has_value ());
    // What only the live state adds back (the processor's own identity and informational values).
    back->info = d.info;
    if (back->settings.readTempo)
        back->settings.tempoBpm = *back->settings.readTempo; // the standalone takes the tempo
    // The reader leaves the cues in their stored element. They are parsed from there into the
    // emptied list, as cues left in it would stay in front of the new ones.
    back->cues.clear ();
    appendTriggerCues (back->triggerCuesElement.get (), back->cues);
    return *back;
}

juce::StringArray childTags (const juce::XmlElement& e)
{
    juce::StringArray tags;
    for (auto* c : e.getChildIterator ())
        tags.add (c->getTagName ());
    return tags;
}
} // namespace

TEST (SketchDocument, GoldenDocumentOfARichState)
{
    const auto text = containerText (richDocument ());
    const auto golden = juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("tests/sketch/golden/rich-sketch.xml");
    // With the variable set to anything but an empty string the golden file is rewritten first, so
    // the comparison below then checks the text against itself. A change is only proved by a
    // second run without it.
    if (juce::SystemStats::getEnvironmentVariable ("QUIRKSTAVE_UPDATE_GOLDEN", {}).isNotEmpty ())
        golden.replaceWithText (text);
    ASSERT_TRUE (golden.existsAsFile ());
    EXPECT_EQ (text, golden.loadFileAsString ().toStdString ());

    const auto root = writeSketchDocument (richDocument ());
    // The order of the children is part of the stored form. The one route has number 0, so a
    // single curve element appears, between the states and the cues.
    EXPECT_EQ (childTags (*root).joinIntoString (" "),
               "HostedPlugin ParamMappings FxChain MidiGenerator VoiceRoutes Notes States triggerModRoute0Curve "
               "TriggerCues Theme BisKit BisModRoutes BisFx SavedDesigns videoMarkers SavedExprGrads CCLanes "
               "Arrangement ExtSketchData CustomNoteSettings Mobile Mobile");

    // Attributes: identity first, then the table's order, the routes and the synth's own in their places.
    juce::StringArray names;
    for (int i = 0; i < root->getNumAttributes (); ++i)
        names.add (root->getAttributeName (i));
    // The list is cut before editorW, so only the leading attributes are spelled out here; the
    // later ones are covered by the golden text and the order checks below.
    EXPECT_EQ (names.joinIntoString (" ").upToFirstOccurrenceOf (" editorW", false, false),
               "version schema sketchId revisionId parentRevisionId revisionKind createdAt displayName dirty "
               "boundPattern liveState patternCount noteCount nativeSha256 instanceName voiceBus");
    const auto at = [&names] (const char* n) { return names.indexOf (n); };
    // These pairs hold the two inserted groups in place: the route attributes lie between
    // triggerPolyMode and gridTuningOn, the synth's own between bisSmpXfade and uiTool.
    EXPECT_LT (at ("triggerPolyMode"), at ("triggerModRouteCount"));
    EXPECT_LT (at ("triggerModRoute0BndCue"), at ("gridTuningOn"));
    EXPECT_LT (at ("bisSmpXfade"), at ("bisWave"));
    EXPECT_LT (at ("bisCutoff"), at ("uiTool"));
    EXPECT_EQ (names[names.size () - 1], "tuneRootSrc");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_TRUE (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quirkstave version=\"0.9.10.6\"", 0) == 0);
}

// A pattern that shows the live sequence stores none of its notes: they are the sketch's own.
TEST (SketchDocument, OnlyPatternsWithTheirOwnSequenceStoreNotes)
{
    // A bound pattern refers to this very sequence, so it is declared before the arrangement and
    // outlives it. Its note 60 would turn up in the capture if the live pattern's notes were
    // copied.
    NoteSequence main;
    main.addNoteAt (60, 0.0, 1.0);
    Arrangement arrangement;
    arrangement.addPattern ("Own", 4.0).getSequence ().addNoteAt (62, 1.0, 1.0);
    arrangement.addPattern ("Live", 4.0).bindSequence (main);
    const auto captured = captureArrangement (arrangement);
    ASSERT_EQ (captured.patterns.size (), 2u);
    ASSERT_TRUE (captured.patterns[0].notes.has_value ());
    ASSERT_EQ (captured.patterns[0].notes->size (), 1u);
    EXPECT_EQ ((*captured.patterns[0].notes)[0].nn, 62);
    EXPECT_FALSE (captured.patterns[1].notes.has_value ());
    EXPECT_FALSE (captured.patterns[1].lanes.has_value ());
}

TEST (SketchDocument, TextWrittenWithoutATreeIsWhatTheTreeWrites)
{
    for (const auto& d : {richDocument (), SketchDocument{}})
    {
        juce::MemoryBlock fromTree, streamed;
        // Given an element, the function prints a tree; given a document, it writes the text
        // directly. A field added to one of the two ways and not the other makes the blocks
        // differ, provided richDocument sets it.
        writeSketchContainer (*writeSketchDocument (d), fromTree);
        writeSketchContainer (d, streamed);
        EXPECT_EQ (streamed, fromTree);
    }
}

// The load counts the note lists without writing them; however long their reals and names, a
// document one byte over the limit is never let through, and the document is left as it was.
TEST (SketchDocument, TheWrittenSizeCheckHoldsToTheByte)
{
    auto longest = richDocument ();
    auto note = normalised (test::makeFullNote ());
    note.PP.clear ();
    // Long and awkward reals: tiny and huge exponents, many digits behind leading zeros, and the
    // largest finite double with a minus sign, next to the short 0.0 and 60.0. Each fills all six
    // values of a point, so a wrong length for one of them is multiplied.
    for (double v : {-1.2345678901234567e-300, -0.000012345678901234567, -999999.12345678901, -1.7976931348623157e308,
                     -0.12345678901234567, 0.0, 60.0})
        note.PP.push_back ({v, v, v, v, v, v});
    longest.notes->push_back (note);
    // The last pattern is the one with its own list. The first shows the live sequence and has no
    // list to add to.
    longest.arrangement->patterns.back ().notes->push_back (note);

    for (auto d : {richDocument (), longest, SketchDocument{}})
    {
        const auto before = bytesOf (d);
        const auto size = writtenContainerSize (d);
        // The limit is inclusive: the exact size passes and one byte less does not. If
        // writesWithin and writtenContainerSize disagreed by a single byte, one of these two lines
        // would fail.
        EXPECT_TRUE (writesWithin (d, size));
        EXPECT_FALSE (writesWithin (d, size - 1));
        EXPECT_TRUE (writesWithin (d, size * 4));
        EXPECT_EQ (bytesOf (d), before);
    }
}

TEST (SketchDocument, WriteReadWriteIsByteIdentical)
{
    for (const auto& d : {richDocument (), SketchDocument{}})
    {
        const auto first = bytesOf (d);
        EXPECT_EQ (bytesOf (reread (d)), first);
    }
}

TEST (SketchDocument, AMissingElementIsLeftOutOfTheRead)
{
    auto root = xml ("<Quirkstave/>");
    const auto d = readSketchDocument (*root);
    ASSERT_TRUE (d.has_value ());
    // A missing element has to read as an empty optional or a null element, which a caller can
    // tell apart from a list stored with no entries. The routes are a plain list and cannot show
    // that difference.
    EXPECT_FALSE (d->notes || d->states || d->lanes || d->arrangement || d->savedDesigns || d->savedExprGrads
                  || d->extensionData || d->customNotes || d->paramMappings);
    EXPECT_TRUE (d->hostedPlugin == nullptr && d->theme == nullptr && d->kit == nullptr
                 && d->triggerCuesElement == nullptr);
    EXPECT_TRUE (d->routes.empty ());
    EXPECT_FALSE (readSketchDocument (*xml ("<Other/>")).has_value ());
    EXPECT_TRUE (readSketchDocument (*xml ("<Quirkbend/>")).has_value ()) << "the older root";
}

TEST (SketchDocument, ListEdgeCases)
{
    using namespace parts;
    // The two stops at 0 and 1 say no more than the design's two colours already do, so the
    // attribute is left out. The parser matches this by taking nothing with fewer than 3 stops.
    EXPECT_FALSE (writeSavedDesigns ({{"Two", 1, 2, true, {{0.0f, 1}, {1.0f, 2}}}})
                      ->getFirstChildElement ()
                      ->hasAttribute ("colStops"));
    // Positions get four decimals. Colours are lower-case hex without leading zeros, so 0x0000000F
    // is written as a single f.
    EXPECT_EQ (formatColourStops ({{0.25f, 0xFF22C55E}, {1.0f, 0x0000000F}}), "0.2500:ff22c55e,1.0000:f");
    EXPECT_TRUE (parseColourStops ("0.0:ff000000,1.0:ffffffff").empty ()) << "fewer than 3 stops";
    // Of the four pieces the last has no position and is dropped. The position 1.7 is brought down
    // to 1.0, and the stops stay in the order of the text: 0.5 still comes after 1.0.
    const auto three = parseColourStops ("0:ff000000,1.7:ffffffff,0.5:zz00ff00ff,:1");
    ASSERT_EQ (three.size (), 3u);
    EXPECT_EQ (three[1].position, 1.0f);
    EXPECT_EQ (three[2].colour, 0x00ff00ffu) << "non-hex characters are skipped";

    // 262144 characters, 256 times 1024, is the longest value kept; one more and the whole entry
    // is dropped, not shortened. An entry without an id is dropped as well.
    juce::XmlElement ext ("ExtSketchData");
    ext.createNewChildElement ("E")->setAttribute ("id", "long");
    ext.getChildElement (0)->addTextElement (juce::String::repeatedString ("x", 262145));
    ext.createNewChildElement ("E")->setAttribute ("id", "fits");
    ext.getChildElement (1)->addTextElement (juce::String::repeatedString ("x", 262144));
    ext.createNewChildElement ("E")->addTextElement ("no id");
    const auto data = readExtensionData (ext);
    EXPECT_EQ (data.size (), 1u);
    EXPECT_EQ (data.count ("fits"), 1u);

    juce::XmlElement many ("ExtSketchData");
    // Prepending avoids the walk to the end of the child list that each append would make. The
    // comma keeps both calls in the one loop statement: the new child is at the front, so it is
    // the one that gets the id.
    for (int i = 0; i < 10000; ++i)
        many.prependChildElement (new juce::XmlElement ("E")), many.getFirstChildElement ()->setAttribute ("id", i);
    EXPECT_EQ (readExtensionData (many).size (), sketchlimits::maxListEntries) << "a count cap besides the value cap";

    // Key 128 lies past the top MIDI note, 127, and is dropped, while the two entries for key 5
    // leave one.
    const auto notes =
        readCustomNoteSettings (*xml ("<CustomNoteSettings><CNS nn=\"128\"/><CNS nn=\"5\" autoCol=\"1\" "
                                      "colA=\"-16711936\"/><CNS nn=\"5\" name=\"later\"/></CustomNoteSettings>"));
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes.at (5).name, "later") << "a later entry replaces the earlier one";
    // The colour is stored as a signed 32-bit number: -16711936 plus 2 to the power 32 is
    // 4278255360, or 0xFF00FF00.
    const auto colour = readCustomNoteSettings (
        *xml ("<CustomNoteSettings><CNS nn=\"5\" autoCol=\"1\" colA=\"-16711936\"/></CustomNoteSettings>"));
    EXPECT_EQ (colour.at (5).colour, 0xFF00FF00u);
}

TEST (SketchDocument, TriggerRouteAndCueForms)
{
    juce::XmlElement root ("Quirkstave");
    // The stated count is not trusted beyond 16, although attributes for all 20 routes are there.
    root.setAttribute ("triggerModRouteCount", 20);
    for (int i = 0; i < 20; ++i)
        root.setAttribute ("triggerModRoute" + juce::String (i) + "Src", i);
    EXPECT_EQ (readTriggerRoutes (root).size (), 16u);

    TriggerRouteRecord onePoint;
    onePoint.curve = {AutomationPoint{}};
    juce::XmlElement written ("Quirkstave");
    {
        // The inner scope ends the builder before the element is examined, so anything it does on
        // destruction is done by then.
        sketchxml::ChildListBuilder children (written);
        parts::writeTriggerRoutes ({onePoint}, written, children);
    }
    EXPECT_EQ (written.getNumChildElements (), 0) << "a one-point curve writes no child";
    EXPECT_EQ (readTriggerRoutes (written)[0].curve.size (), 2u) << "and reads back as the default curve";
    TriggerRouteRecord none;
    none.curve.clear ();
    juce::XmlElement bare ("Quirkstave");
    {
        sketchxml::ChildListBuilder children (bare);
        parts::writeTriggerRoutes ({none}, bare, children);
    }
    EXPECT_EQ (bare.getNumChildElements (), 0) << "an empty curve writes no child";
    EXPECT_EQ (readTriggerRoutes (bare)[0].curve.size (), 2u) << "and reads as the default curve";
    const auto stored = readTriggerRoutes (*xml ("<Quirkstave triggerModRouteCount=\"1\"><triggerModRoute0Curve>"
                                                 "<Pt t=\"0.5\" p=\"0.5\"/></triggerModRoute0Curve></Quirkstave>"));
    EXPECT_EQ (stored[0].curve.size (), 1u) << "a stored one-point curve reads as stored; only an empty one is filled";

    // With no count, the numbered En flags select the routes and each source comes out as the slot
    // number plus one: slot 0 gives 1 and slot 2 gives 3. The gap at slot 1 adds no route.
    const auto older = readTriggerRoutes (*xml ("<Quirkstave triggerModRoute0En=\"1\" triggerModRoute2En=\"1\"/>"));
    ASSERT_EQ (older.size (), 2u);
    EXPECT_EQ (older[0].source, 1);
    EXPECT_EQ (older[1].source, 3);
    // Once a count is present the unnumbered switches are ignored. The single route has no
    // attributes of its own and reads with source 0.
    const auto both = readTriggerRoutes (*xml ("<Quirkstave triggerModRouteCount=\"1\" triggerModPitch=\"1\"/>"));
    ASSERT_EQ (both.size (), 1u);
    EXPECT_EQ (both[0].source, 0) << "only the numbered routes";
    // Here each kind has its own switch. Pitch and slide give one route each in that order, and
    // slide maps to source 3 and target 3 with its own override flag.
    const auto oldest =
        readTriggerRoutes (*xml ("<Quirkstave triggerModPitch=\"1\" triggerModSlide=\"1\" triggerModSlideOvr=\"1\"/>"));
    ASSERT_EQ (oldest.size (), 2u);
    EXPECT_TRUE (oldest[1].override && oldest[1].source == 3 && oldest[1].target == 3);

    std::vector<TriggerCueRecord> cues;
    // Missing values are filled from the place in the list. The first cue gets its end from 6 + 2
    // = 8, the third is named with a count from 1, and the fourth gets colour 3, counted from 0.
    // The element with another tag is passed over.
    appendTriggerCues (
        xml ("<TriggerCues><Cue beat=\"6\" loopDur=\"2\"/><Cue/><Cue/><Cue/><Other/></TriggerCues>").get (), cues);
    ASSERT_EQ (cues.size (), 4u);
    EXPECT_EQ (cues[0].endBeat, 8.0);
    EXPECT_EQ (cues[2].name, "Trigger 3");
    EXPECT_EQ (cues[3].colorIndex, 3);
    cues.clear ();
    // Unlike the custom note settings, which drop key 128, cues keep a key outside 0 to 127
    // through reading and writing.
    appendTriggerCues (xml ("<TriggerCues><Cue note=\"200\"/><Cue note=\"-5\" allOctaves=\"1\"/></TriggerCues>").get (),
                       cues);
    ASSERT_EQ (cues.size (), 2u);
    EXPECT_EQ (cues[0].note, 200) << "a key kept as stored";
    EXPECT_EQ (cues[1].note, -5);
    EXPECT_EQ (parts::writeTriggerCues (cues)->getFirstChildElement ()->getIntAttribute ("note"), 200)
        << "and saved back so";
    // One more cue than the cap of 16; the surplus is dropped and the rest still load.
    juce::XmlElement seventeen ("TriggerCues");
    for (int i = 0; i < 17; ++i)
        seventeen.createNewChildElement ("Cue");
    cues.clear ();
    appendTriggerCues (&seventeen, cues);
    EXPECT_EQ (cues.size (), 16u);
}

TEST (SketchDocument, ArrangementEdgeCases)
{
    // The counters here are all too low for the ids that follow, the lengths 0 and 0.1 are too
    // short, and the clips are out of order, so each repair has something to act on.
    const auto a = readArrangementXml (
        *xml ("<Arrangement nextPat=\"0\" nextClip=\"1\" nextTrack=\"1\">"
              "<Pattern id=\"1\" len=\"0\" adopt=\"1\"/><Pattern id=\"7\" name=\"Own\"><Notes><Note nn=\"60\" "
              "len=\"1\"/></Notes></Pattern>"
              "<Track id=\"4\"><Clip id=\"9\" start=\"8\" len=\"0.1\"/><Clip id=\"3\" start=\"2\" muted=\"yes\"/>"
              "<Clip id=\"2\" start=\"2\" muted=\"0\"><Take srcPat=\"1\"><Cue idx=\"1\"/></Take><Take "
              "srcPat=\"2\"/></Clip></Track>"
              "</Arrangement>"));
    // The reader raises a counter of 0 to 1 but does not yet compare it with the ids; that happens
    // when the arrangement is applied.
    EXPECT_EQ (a.nextPat, 1);
    ASSERT_EQ (a.patterns.size (), 2u);
    // A quarter is the shortest length: the pattern's 0 and the clip's 0.1 are both raised to it.
    EXPECT_EQ (a.patterns[0].len, 0.25);
    ASSERT_EQ (a.tracks.size (), 1u);
    const auto& clips = a.tracks[0].clips;
    ASSERT_EQ (clips.size (), 3u);
    EXPECT_EQ (clips[0].id, 3) << "sorted by start, equal starts in document order";
    EXPECT_EQ (clips[1].id, 2);
    EXPECT_TRUE (clips[0].muted);
    EXPECT_FALSE (clips[1].muted);
    EXPECT_EQ (clips[1].srcPat, 1) << "only the first take";
    EXPECT_EQ (clips[2].len, 0.25);

    // Counters below the loaded ids would hand an id out twice.
    NoteSequence main;
    Arrangement arrangement;
    applyArrangement (arrangement, &a, main);
    // The counters move to one above the highest loaded id: pattern 7, clip 9 and track 4 give 8,
    // 10 and 5.
    EXPECT_EQ (arrangement.nextPatternId (), 8);
    EXPECT_EQ (arrangement.nextClipId (), 10);
    EXPECT_EQ (arrangement.nextTrackId (), 5);
    // Comparing addresses proves that the adopting pattern shows the live sequence itself. A copy
    // with equal notes would drift apart from it after the next edit.
    EXPECT_EQ (&arrangement.findPattern (1)->getSequence (), &main);
    EXPECT_EQ (arrangement.findPattern (7)->getSequence ().getNoteCount (), 1);
    EXPECT_EQ (arrangement.addPattern ("New", 4.0).id, 8);

    // The pattern added above has used id 8. This second load replaces the patterns and brings a
    // counter of 20, well over the ids in use.
    ArrangementRecord higher = a;
    higher.nextPat = 20;
    applyArrangement (arrangement, &higher, main);
    EXPECT_EQ (arrangement.nextPatternId (), 20) << "a higher stored counter stays";
    EXPECT_GT (arrangement.getRetiredPatternCount (), 0u) << "replaced patterns are retired, not destroyed";

    const auto captured = captureArrangement (arrangement);
    EXPECT_EQ (bytesOf (
                   [&]
                   {
                       SketchDocument d;
                       d.arrangement = captured;
                       return d;
                   }()),
               bytesOf (
                   [&]
                   {
                       SketchDocument d;
                       d.arrangement = readArrangementXml (*writeArrangementXml (captured));
                       return d;
                   }()));
}

TEST (SketchDocument, PartialLoadFilters)
{
    // Both documents set the shared attributes to different values, so each expected value tells
    // which side it came from. Some entries exist on one side only, to show that they are removed
    // and not just overwritten.
    const auto current =
        xml ("<Quirkstave sketchId=\"cur\" mpePitchBendRange=\"12\" bisWave=\"1\" loopStartBar=\"5.0\" "
             "noteWidthFactor=\"0.5\" triggerModRouteCount=\"1\" triggerModRoute0Src=\"4\">"
             "<BisKit name=\"Mine\"/><triggerModRoute0Curve><Pt t=\"0.0\" p=\"0.0\"/><Pt t=\"1.0\" p=\"0.5\"/>"
             "</triggerModRoute0Curve></Quirkstave>");
    const char* loadedText =
        "<Quirkstave sketchId=\"new\" mpePitchBendRange=\"48\" bisWave=\"3\" loopStartBar=\"2.0\" "
        "noteWidthFactor=\"0.9\" assignWidthSrc=\"2\" triggerModRouteCount=\"2\" triggerModRoute0Src=\"1\" "
        "triggerModRoute1Src=\"2\"><HostedPlugin/><Notes><Note colA=\"1\" nn=\"60\"><ExprGS/></Note></Notes>"
        "<States/><CCLanes/><TriggerCues/><Arrangement/><BisKit name=\"Theirs\"/><Theme/><SavedDesigns/>"
        "<triggerModRoute1Curve><Pt/><Pt/></triggerModRoute1Curve></Quirkstave>";
    struct Case
    {
        PartialLoadChoice choice;
        const char* expectTags;
        const char* sketchId;
        const char* bend;
        const char* startBar;
        const char* wave;
    };
    // Tags follow the order in the filtered tree. Elements taken from the current document are
    // added at the end, which is why BisKit comes last in the first case and the curve of route 0
    // in the second. An element that the current document lacks, such as HostedPlugin in the first
    // case or Theme in the third, simply disappears.
    const Case cases[] = {
        {{true, false, false},
         "Notes States CCLanes TriggerCues Arrangement Theme SavedDesigns triggerModRoute1Curve BisKit",
         "new",
         "12",
         "2.0",
         "1"}, // MIDI only: the current sound side and kit
        {{false, true, false},
         "HostedPlugin BisKit Theme SavedDesigns triggerModRoute0Curve",
         "cur",
         "48",
         "5.0",
         "3"}, // Synth only: the current notes side and route curves
        {{true, true, true},
         "HostedPlugin Notes States CCLanes TriggerCues Arrangement BisKit triggerModRoute1Curve",
         "new",
         "48",
         "2.0",
         "3"}, // everything, keeping the look
    };
    for (const auto& c : cases)
    {
        // The filter changes the loaded tree in place, so each case parses a fresh one.
        auto loaded = xml (loadedText);
        filterPartialLoad (*loaded, *current, c.choice);
        EXPECT_EQ (childTags (*loaded).joinIntoString (" "), c.expectTags);
        EXPECT_EQ (loaded->getStringAttribute ("sketchId"), c.sketchId);
        EXPECT_EQ (loaded->getStringAttribute ("mpePitchBendRange"), c.bend);
        EXPECT_EQ (loaded->getStringAttribute ("loopStartBar"), c.startBar);
        EXPECT_EQ (loaded->getStringAttribute ("bisWave"), c.wave);
        // A missing attribute reads as false, so this holds whether a load with notes leaves the
        // mark out or sets it to 0.
        EXPECT_EQ (loaded->getBoolAttribute ("keepArrangement"), ! c.choice.includeNotes);
        // The routes go with the notes, so the current source 4 returns and the loaded second
        // route has to go completely. The kit goes with the sound and stays the loaded one.
        if (! c.choice.includeNotes)
        {
            EXPECT_EQ (loaded->getStringAttribute ("triggerModRoute0Src"), "4");
            EXPECT_FALSE (loaded->hasAttribute ("triggerModRoute1Src")) << "routes only the loaded document had";
            EXPECT_EQ (loaded->getChildByName ("BisKit")->getStringAttribute ("name"), "Theirs");
        }
        // Keeping the look strips colour and gradient from the loaded notes and takes the note
        // width from the current document; a look attribute missing there is removed. This branch
        // reads the first note, so a case that keeps the look must also include the notes.
        if (c.choice.keepLook)
        {
            auto* note = loaded->getChildByName ("Notes")->getFirstChildElement ();
            EXPECT_FALSE (note->hasAttribute ("colA"));
            EXPECT_EQ (note->getNumChildElements (), 0);
            EXPECT_EQ (loaded->getStringAttribute ("noteWidthFactor"), "0.5");
            EXPECT_FALSE (loaded->hasAttribute ("assignWidthSrc"));
        }
    }
}
