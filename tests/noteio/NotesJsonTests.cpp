/*
 * Checks the JSON form of notes in both directions: what an export writes, what an import reads
 * back, and which documents are refused. Tests that touch the disk make a scratch folder of their
 * own, put a file there through writeMpeFile or writeText, and read it with one of two reader
 * families. The MPE readers keep starts as the document gives them and carry the expression lanes,
 * while the notes-JSON readers move the list to beat zero and drop most of the extra fields. The
 * checked variants also return an error text and a count of refused notes, which separates an
 * empty document from a rejected one.
 */
#include "noteio/NotesJson.h"
#include "tests/noteio/NoteIoTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// A note whose exported values mostly differ from one another, so two fields swapped on the way
// through the file show up. The middle pitch and pressure points carry handles and a broken flag
// while their neighbours have none, and the edited flags are mixed, so a reader that sets them all
// alike is caught too.
NoteData expressiveNote ()
{
    return noteOf (62, 1.5, 0.75)
        .withVelocity (91)
        .withReleaseVelocity (33)
        .withPitch ({{0.0, 0.0}, {0.4, 1.25, -0.1, 0.2, 0.1, -0.3, true}, {1.0, -0.5}})
        .withPressure ({{0.0, 0.2}, {0.5, 0.9, -0.1, 0.05, 0.2, 0.0, true}, {1.0, 0.4}})
        .withSlide ({{0.0, 0.5}, {1.0, 0.6}})
        .withEditedCurves (true, true, false);
}

// Compares just what the document carries; LFOs, layers and the chop are left to the tests that
// name them. The ASSERT lines return from this helper alone, so a caller's loop goes on to its
// next note after a size mismatch.
void expectSameExportedFields (const NoteData& a, const NoteData& b)
{
    EXPECT_EQ (a.nn, b.nn);
    EXPECT_DOUBLE_EQ (a.start, b.start);
    EXPECT_DOUBLE_EQ (a.len, b.len);
    EXPECT_EQ (a.vel, b.vel);
    EXPECT_EQ (a.relVel, b.relVel);
    EXPECT_EQ (a.ghosted, b.ghosted);
    EXPECT_EQ (a.prEd, b.prEd);
    EXPECT_EQ (a.slEd, b.slEd);
    EXPECT_EQ (a.paEd, b.paEd);
    // The sizes must agree before the loop, which indexes b with a's count.
    ASSERT_EQ (a.PP.size (), b.PP.size ());
    for (size_t i = 0; i < a.PP.size (); ++i)
    {
        const auto &p = a.PP[i], &q = b.PP[i];
        // Vector equality is exact, unlike EXPECT_DOUBLE_EQ above with its few units of rounding.
        // Point values must therefore survive the trip through text bit for bit. A failure prints
        // the six numbers of both points together.
        EXPECT_EQ (std::vector<double> ({p.t, p.p, p.hix, p.hiy, p.hox, p.hoy}),
                   std::vector<double> ({q.t, q.p, q.hix, q.hiy, q.hox, q.hoy}));
        EXPECT_EQ (p.broken, q.broken);
    }
    // Pressure, slide and pan points have the same fields, so pointers to members let one loop
    // serve the three lanes. Pitch points keep their value in p instead of v and need the separate
    // loop above.
    for (auto lane : {&NoteData::PressP, &NoteData::SlideP, &NoteData::PanP})
    {
        const auto &x = a.*lane, &y = b.*lane;
        ASSERT_EQ (x.size (), y.size ());
        for (size_t i = 0; i < x.size (); ++i)
        {
            EXPECT_EQ (std::vector<double> ({x[i].t, x[i].v, x[i].hix, x[i].hiy, x[i].hox, x[i].hoy}),
                       std::vector<double> ({y[i].t, y[i].v, y[i].hix, y[i].hiy, y[i].hox, y[i].hoy}));
            EXPECT_EQ (x[i].broken, y[i].broken);
        }
    }
}

// Replaces an existing file of that name, which lets a loop reuse one name for case after case.
juce::File writeText (const ScratchFolder& folder, const char* name, const juce::String& text)
{
    const auto f = folder.file (name);
    f.replaceWithText (text);
    return f;
}
} // namespace

TEST (MpeJson, ExportThenImportGivesTheSameFields)
{
    ScratchFolder folder ("mpe-roundtrip");
    // The second note has its ghosted flag set and no pressure lane, and the third is a default
    // note with just a start. Together the three cover fields that are present, cleared and never
    // set.
    auto ghost = expressiveNote ();
    ghost.ghosted = true;
    ghost.nn = 40;
    ghost.PressP.clear ();
    ghost.prEd = false;
    NoteData bare;
    bare.start = 3.0;
    const std::vector<NoteData> notes{expressiveNote (), ghost, bare};

    // The export name gets the .mpe extension in place of .json, and a name that already ends in
    // it, in capitals here, is left alone.
    const auto target = mpeExportTarget (folder.file ("take.json"));
    EXPECT_EQ (target.getFileName (), "take.mpe");
    EXPECT_EQ (mpeExportTarget (folder.file ("TAKE.MPE")).getFileName (), "TAKE.MPE");
    ASSERT_TRUE (writeMpeFile (target, notes, 16.0, true, 2.5).wasOk ());

    const auto back = readMpeFileChecked (target);
    EXPECT_TRUE (back.error.isEmpty ());
    EXPECT_EQ (back.refused, 0);
    // Stops the test before the loop below could index past a shorter result.
    ASSERT_EQ (back.notes.size (), notes.size ());
    for (size_t i = 0; i < notes.size (); ++i)
        expectSameExportedFields (back.notes[i], notes[i]);

    // Capitals still read as JSON, not as MIDI.
    ASSERT_TRUE (target.copyFileTo (folder.file ("CAPS.MPE")));
    EXPECT_EQ (readMpeFile (folder.file ("CAPS.MPE")).size (), notes.size ());
}

// Pins the text itself rather than a round trip, because a writer and a reader that changed
// together would still agree with each other.
TEST (MpeJson, DocumentShape)
{
    NoteData bare;
    auto handleless = expressiveNote ();
    // A point without handles is written as its t and v alone, which the exact text below relies
    // on.
    handleless.PressP = {{0.25, 0.5}};
    const auto text = mpeDocumentText (buildMpeDocument ({bare, handleless}, 8.0, false, 1.0));

    // The 8.0 passed to buildMpeDocument appears as loopEndBeat 8, without a decimal part. The
    // check also fixes the order of the leading keys.
    EXPECT_TRUE (text.startsWith ("{\"format\": \"Quirkstave-MPE\", \"version\": 2, \"loopEndBeat\": 8"));
    EXPECT_TRUE (text.contains ("\"pitchPoints\": []"));
    EXPECT_TRUE (text.contains ("\"pressurePoints\": [{\"t\": 0.25, \"v\": 0.5}]"));
    // The first and last places of the key are the same, so it occurs once for two notes: the bare
    // note leaves out its empty pressure lane, although an empty pitch lane is written as [].
    EXPECT_EQ (text.indexOf ("pressurePoints"), text.lastIndexOf ("pressurePoints"));
    EXPECT_FALSE (text.contains ("ghosted"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (mpeDocumentText (buildMpeDocument ({}, 0.0, false, 1.0)).contains ("\"notes\": []"));
}

TEST (MpeJson, ExpressionLfosAreBakedIntoTheLanes)
{
    ScratchFolder folder ("mpe-bake");
    // A type 0 LFO lands in the pressure lane. It covers 0.25 to 0.75 of the note with three
    // points, and the note has no pressure points of its own.
    NoteData n;
    ExpressionLfo lfo;
    lfo.type = 0;
    lfo.t0 = 0.25;
    lfo.t1 = 0.75;
    lfo.EAP = {{0.25, 0.3}, {0.5, 0.8}, {0.75, 0.3}};
    n.ExprLFO.push_back (lfo);
    // A type 3 LFO is added beside it; after the import neither may be left in ExprLFO.
    ExpressionLfo velocity;
    velocity.type = 3;
    n.ExprLFO.push_back (velocity);

    const auto file = folder.file ("bake.mpe");
    ASSERT_TRUE (writeMpeFile (file, {n}, 4.0, false, 1.0).wasOk ());
    const auto back = readMpeFile (file);
    ASSERT_EQ (back.size (), 1u);
    // The baked lane comes back as an edited one, though the source note never set the flag.
    EXPECT_TRUE (back[0].prEd);
    EXPECT_TRUE (back[0].ExprLFO.empty ());
    ASSERT_EQ (back[0].PressP.size (), 5u); // the default ends and the rendered points
    EXPECT_DOUBLE_EQ (back[0].PressP[0].v, 1.0);
    // Two default ends at 1.0 enclose the three rendered points, so index 2 is the LFO's middle
    // point with its 0.8, and 0 and 4 are the ends.
    EXPECT_DOUBLE_EQ (back[0].PressP[2].v, 0.8);
    EXPECT_DOUBLE_EQ (back[0].PressP[4].v, 1.0);
}

TEST (MpeJson, ExpressionLayersStayOutOfTheDocumentAndAVelocityLayerLeavesTheVelocity)
{
    ScratchFolder folder ("mpe-layers");
    // The type 0 layer would change pressure and the type 3 layer velocity if they were baked like
    // LFOs. The chop is there so the velocity layer has slices to act on.
    NoteData n;
    n.len = 1.0;
    n.vel = 90;
    n.ExprLayer.push_back (test::layerOf (0, 2, {{0.0, 0.2}, {1.0, 0.8}}));
    n.ExprLayer.push_back (test::layerOf (3, 0, {{0.0, 0.9}, {1.0, 0.9}}));
    n.hasChop = true;
    n.Chop.CSlice = {0.0, 0.5, 1.0};

    const auto file = folder.file ("layers.mpe");
    ASSERT_TRUE (writeMpeFile (file, {n}, 4.0, false, 1.0).wasOk ());
    const auto back = readMpeFile (file);
    ASSERT_EQ (back.size (), 1u);
    EXPECT_FALSE (back[0].prEd);
    EXPECT_TRUE (back[0].PressP.empty ()) << "the document does not carry layers, nor what they make";
    EXPECT_TRUE (back[0].ExprLayer.empty ());
    EXPECT_EQ (back[0].vel, 90) << "the chop is not exported, so neither is its velocity layer";
}

TEST (MpeJson, BadDocumentsKeepTheirNumbersAndLoseOnlyWhatNoConsumerHolds)
{
    ScratchFolder folder ("mpe-bad");
    // The expected outcome of one document: how many notes survive, and how many were refused
    // because of their numbers.
    struct Case
    {
        const char* text;
        size_t notes;
        int refused;
    };

    // An infinite number refuses its whole note, even when it sits in a single pitch point, and so
    // does a length of 10^9 beats. A finite but huge key such as 1e300 is held to a limit and the
    // note stays. List entries that are not objects, like 3 and "x", are skipped without being
    // counted, and a document of the wrong shape gives 0 and 0.
    const Case cases[]{
        {"{\"notes\": [{\"noteNumber\": 60, \"startBeat\": 0}]}", 1, 0},                        // length 0 kept
        {"{\"notes\": [{\"noteNumber\": 60, \"lengthBeats\": 1e400}]}", 0, 1},                  // infinite
        {"{\"notes\": [{\"noteNumber\": 60, \"lengthBeats\": 1000000000}]}", 0, 1},             // 10^9 beats
        {"{\"notes\": [{\"noteNumber\": 1e300, \"lengthBeats\": 1, \"velocity\": -5}]}", 1, 0}, // held
        {"{\"notes\": [{\"noteNumber\": 60, \"lengthBeats\": 1, \"startBeat\": -2}]}", 1, 0},
        {"{\"notes\": [{\"noteNumber\": 60, \"lengthBeats\": 1, \"pitchPoints\": [{\"time\": 0.5, \"pitchOffset\": "
         "1e999}]}]}",
         0, 1},
        {"{\"notes\": [3, \"x\", {\"noteNumber\": 200, \"lengthBeats\": 1}]}", 1, 0},
        {"{\"notes\": {}}", 0, 0},
        {"[{\"noteNumber\": 60}]", 0, 0},
        {"<QuirkstaveNotes format=\"quirkstave-notes/v1\"/>", 0, 0},
    };

    for (const auto& c : cases)
    {
        const auto result = readMpeFileChecked (writeText (folder, "case.mpe", c.text));
        EXPECT_EQ (result.notes.size (), c.notes) << c.text;
        EXPECT_EQ (result.refused, c.refused) << c.text;
        for (const auto& n : result.notes)
            EXPECT_TRUE (std::abs (n.nn) <= 1000000 && std::abs (n.vel) <= 1000000) << "held where sums stay ints";
    }

    const auto kept =
        readMpeFile (writeText (folder, "c.mpe", "{\"notes\": [{\"noteNumber\": 200, \"lengthBeats\": 1}]}"));
    ASSERT_EQ (kept.size (), 1u);
    EXPECT_EQ (kept[0].nn, 200) << "read as it stands";

    // Brackets nested far past what the parser survives are refused before parsing.
    const auto deep = readMpeFileChecked (writeText (folder, "deep.mpe", juce::String::repeatedString ("[", 200000)));
    EXPECT_TRUE (deep.notes.empty ());
    EXPECT_TRUE (deep.error.contains ("nested too deeply"));

    const auto huge = folder.file ("huge.mpe");
    {
        // Seeking past the end and writing one byte makes a file just over the limit without
        // producing its contents in memory. The inner scope closes the stream, so the byte is on
        // disk before the reader looks at the size.
        juce::FileOutputStream out (huge);
        out.setPosition (maxNotesJsonBytes + 10);
        out.writeByte ('}');
    }
    EXPECT_TRUE (readMpeFileChecked (huge).error.contains ("too large"));

    EXPECT_TRUE (readMpeFileChecked (folder.file ("missing.mpe")).error.isNotEmpty ());
    // Anything that is not ".mpe" is read as MIDI.
    EXPECT_TRUE (
        readMpeFile (writeText (folder, "notes.json", "{\"notes\": [{\"noteNumber\": 60, \"lengthBeats\": 1}]}"))
            .empty ());
}

TEST (MpeJson, FailedWriteReportsAndKeepsTheOldFile)
{
    ScratchFolder folder ("mpe-fail");
    // A plain file stands where the export needs a folder, so the write cannot succeed whatever
    // rights the user has.
    const auto blocker = writeText (folder, "blocker", "x");
    const auto result = writeMpeFile (blocker.getChildFile ("take.mpe"), {expressiveNote ()}, 4.0, false, 1.0);
    EXPECT_EQ (result.getErrorMessage (),
               "Quirkstave could not write the selected file. Check the folder permissions and free space.");
    EXPECT_EQ (blocker.loadFileAsString (), "x");
    // The count of one shows that no temporary file stays behind after the failure.
    EXPECT_EQ (folder.path ().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (NotesJson, ReadsTheShortListMovedToBeatZero)
{
    ScratchFolder folder ("notes-json");
    // The first note carries fields this reader ignores, among them ghosted, prEd, the pressure
    // lane and the release velocity, plus a stray 7 among its pitch points, which is skipped.
    const auto result = readNotesJsonFileChecked (writeText (folder, "drop.mpe", R"({"notes": [
        {"noteNumber": 64, "startBeat": 10, "lengthBeats": 1, "velocity": 80, "releaseVelocity": 3, "ghosted": true,
         "pressurePoints": [{"t": 0, "v": 0.1}], "prEd": true,
         "pitchPoints": [{"time": 0, "pitchOffset": 0.5}, 7, {"time": 1, "pitchOffset": -0.5, "handlesBroken": true}]},
        {"noteNumber": 60, "startBeat": 8, "lengthBeats": 0.5},
        {"noteNumber": 67, "startBeat": -1, "lengthBeats": 2}]})"));

    ASSERT_EQ (result.notes.size (), 3u);
    EXPECT_EQ (result.refused, 0);
    const auto& a = result.notes[0];
    // The earliest start, -1, is moved to 0, so each note shifts by +1: 10 becomes 11, 8 becomes 9
    // and -1 becomes 0.
    EXPECT_DOUBLE_EQ (a.start, 11.0);
    EXPECT_EQ (a.vel, 80);
    // The document says 3, but the note keeps 64.
    EXPECT_EQ (a.relVel, 64);
    EXPECT_FALSE (a.ghosted);
    EXPECT_FALSE (a.prEd);
    EXPECT_TRUE (a.PressP.empty ());
    ASSERT_EQ (a.PP.size (), 2u);
    EXPECT_TRUE (a.PP[1].broken);
    EXPECT_DOUBLE_EQ (result.notes[1].start, 9.0);
    EXPECT_DOUBLE_EQ (result.notes[2].start, 0.0);

    const auto simple = readNotesJsonFile (
        writeText (folder, "b.mpe", R"({"notes": [{"noteNumber": 1, "startBeat": 8, "lengthBeats": 1},
                                                                              {"noteNumber": 2, "startBeat": 10, "lengthBeats": 1}]})"));
    ASSERT_EQ (simple.size (), 2u);
    // With a positive earliest start the shift goes the other way: 8 and 10 become 0 and 2.
    EXPECT_DOUBLE_EQ (simple[0].start, 0.0);
    EXPECT_DOUBLE_EQ (simple[1].start, 2.0);

    // An empty list, a bare array, XML text and an infinite start each end in an empty result.
    for (const char* text : {"{\"notes\": []}", "[1, 2]", "<QuirkstaveNotes/>",
                             "{\"notes\": [{\"startBeat\": 1e999, \"lengthBeats\": 1}]}"})
        EXPECT_TRUE (readNotesJsonFile (writeText (folder, "c.mpe", text)).empty ()) << text;
}

// The import takes the document's numbers as they stand: a missing length is 0, a key, velocity,
// start or point outside the usual ranges stays where the document put it.
TEST (MpeJson, TheReaderKeepsEveryNumberAsRead)
{
    ScratchFolder folder ("mpe-as-read");
    const auto file = writeText (folder, "raw.mpe", R"({"notes": [
        {"noteNumber": 60, "startBeat": 1},
        {"noteNumber": 200, "startBeat": -2, "lengthBeats": 1, "velocity": 300, "releaseVelocity": 200},
        {"noteNumber": 64, "startBeat": 0, "lengthBeats": 1, "pressurePoints": [{"t": 0.5, "v": 1.5}]}]})");
    const auto read = readMpeFileChecked (file);
    EXPECT_EQ (read.refused, 0) << read.firstRefusal;
    ASSERT_EQ (read.notes.size (), 3u);
    EXPECT_DOUBLE_EQ (read.notes[0].len, 0.0);
    EXPECT_EQ (read.notes[1].nn, 200);
    // The negative start stays at -2, where the notes-JSON reader would have moved the list to
    // zero.
    EXPECT_DOUBLE_EQ (read.notes[1].start, -2.0);
    EXPECT_EQ (read.notes[1].vel, 300);
    EXPECT_EQ (read.notes[1].relVel, 200);
    ASSERT_EQ (read.notes[2].PressP.size (), 1u);
    EXPECT_DOUBLE_EQ (read.notes[2].PressP[0].v, 1.5);
}

// The document carries the note's own lanes with its expression LFOs baked in; an expression
// layer is not part of it.
TEST (MpeJson, TheExportBakesTheExpressionLfosAndNothingElse)
{
    ScratchFolder folder ("mpe-only-lfos");
    NoteData n = noteOf (60, 0.0, 1.0);
    n.ExprLayer.push_back (layerOf (0, 2, {{0.0, 0.2}, {1.0, 0.8}}));
    const auto file = folder.file ("layer.mpe");
    ASSERT_TRUE (writeMpeFile (file, {n}, 4.0, false, 1.0).wasOk ());
    const auto text = file.loadFileAsString ();
    // Searching the raw text is stricter than reading it back, since a reader could ignore a lane
    // that was written by mistake.
    EXPECT_FALSE (text.contains ("pressurePoints")) << text;
    EXPECT_FALSE (text.contains ("prEd")) << text;
}
