/*
 * Follows note patterns, called stamps, through their whole life: captured from notes, written as
 * JSON, read back, placed into a sequence, drawn as thumbnails and listed by a library. A stamp
 * stores beats and pitches relative to an anchor, so capturing subtracts the anchor and placing
 * adds a new one. Reading is tolerant of missing values but refuses files beyond fixed limits.
 * Several tests share the library returned by stampLibrary, so each rescans before counting, to
 * replace whatever an earlier test left in the list.
 */
#include "tools/harmony/Stamps.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quirkstave;

namespace
{
// Blocks until the tool has finished. A tool that cannot start yields a text rather than a
// failure, so the reason shows up in the caller's comparison.
juce::String runTool (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    if (! tool.start (args))
        return "(did not start)";
    return tool.readAllProcessOutput ().trim ();
}

// Takes an absolute pitch and start beat, whereas stampNote below takes offsets from an anchor.
NoteData noteAt (int pitch, double start, double length)
{
    NoteData n;
    n.nn = pitch;
    n.start = start;
    n.len = length;
    return n;
}

StampNote stampNote (double beat, int pitch, double length)
{
    StampNote n;
    n.beatOffset = beat;
    n.pitchOffset = pitch;
    n.lengthBeats = length;
    return n;
}
} // namespace

TEST (Stamps, OneLineInKeyOrderAndReadBackAsWritten)
{
    test::TempHome home;
    Stamp stamp;
    stamp.name = "Riff";
    stamp.tags.add ("Funk");
    stamp.notes = {stampNote (0, 0, 1), stampNote (0.5, 7, 0.5)};
    stamp.notes[1].microPitch = 0.25;
    // The first point's handle of 0.00005 is too small to be written, so only its time and pitch
    // reach the file. The second point's 0.0002 is large enough, and then all four handle values
    // are written, zeros included, along with both flags.
    stamp.notes[1].pitchPoints = {{0.0, 0.0, 0.00005}, {0.5, 1.0, 0.0002, 0.0, 0.0, 0.0, true, true}};
    stamp.notes[1].pressure = {{0.0, 0.3}, {1.0, 0.9, 0.0, 0.0, 0.1, 0.0}};
    stamp.recomputeExtent ();
    stamp.file = home.path ().getChildFile ("Riff.qvzstamp");
    ASSERT_TRUE (writeStampJson (stamp).wasOk ());

    const auto text = stamp.file.loadFileAsString ();
    EXPECT_EQ (juce::StringArray::fromLines (text.trim ()).size (), 1) << "one line";
    // keys_unsorted lists the keys in file order, where plain keys would sort them. The test needs
    // jq at this path.
    EXPECT_EQ (runTool ({"/usr/bin/jq", "-c", "keys_unsorted", stamp.file.getFullPathName ()}),
               "[\"name\",\"version\",\"totalBeats\",\"pitchSpan\",\"createdDate\",\"tags\",\"notes\"]");
    // The first note has no micro pitch or curves, and those keys are left out instead of being
    // written empty.
    EXPECT_EQ (
        runTool ({"/usr/bin/jq", "-c", ".notes | map(keys_unsorted)", stamp.file.getFullPathName ()}),
        "[[\"beatOffset\",\"pitchOffset\",\"lengthBeats\",\"velocity\"],"
        "[\"beatOffset\",\"pitchOffset\",\"microPitch\",\"lengthBeats\",\"velocity\",\"pitchPoints\",\"pressure\"]]");
    EXPECT_EQ (
        runTool ({"/usr/bin/jq", "-c", ".notes[1].pitchPoints | map(keys_unsorted)", stamp.file.getFullPathName ()}),
        "[[\"t\",\"p\"],[\"t\",\"p\",\"hix\",\"hiy\",\"hox\",\"hoy\",\"brk\",\"org\"]]");

    const auto back = readStampJson (stamp.file, false);
    EXPECT_EQ (back.name, "Riff");
    ASSERT_EQ (back.notes.size (), 2u);
    EXPECT_EQ (back.notes[1].microPitch, 0.25);
    EXPECT_TRUE (back.notes[1].pitchPoints[1].broken && back.notes[1].pitchPoints[1].org);
    EXPECT_EQ (back.notes[1].pressure[1].hox, 0.1);
    EXPECT_TRUE (back.notes[0].pitchPoints.empty () && back.notes[0].pressure.empty ());
    // The file holds no image, so a stamp that was just read still has to be drawn.
    EXPECT_TRUE (back.thumbnailDirty);
}

TEST (Stamps, ReadingTakesDefaultsAndRecomputesTheExtent)
{
    test::TempHome home;
    struct Case
    {
        const char* file;
        const char* json;
        const char* name;
        int notes;
        double totalBeats;
        int pitchSpan;
    };
    // Stored extents are ignored: in the first case the last note ends at 3 + 2 = 5 beats,
    // whatever the 99 says. A missing name is taken from the file name, but an empty one is kept.
    // A note ending at -2 + 1 = -1 gives a length of 0, not a negative one. A root that is not an
    // object gives an empty stamp, while a list entry that is not an object still counts as a
    // default note.
    const Case cases[] = {
        {"a.qvzstamp",
         R"({"name":"x","totalBeats":99,"pitchSpan":1,"notes":[{"beatOffset":0,"pitchOffset":0,"lengthBeats":1},)"
         R"({"beatOffset":3,"pitchOffset":4,"lengthBeats":2},{"beatOffset":1,"pitchOffset":7,"lengthBeats":1}]})",
         "x", 3, 5.0, 7},
        {"Riff_2.qvzstamp", R"({"version":7,"notes":[{}]})", "Riff_2", 1, 1.0, 0},
        {"b.qvzstamp", R"({"name":"","notes":[{"beatOffset":-2,"lengthBeats":1}]})", "", 1, 0.0, 0},
        {"c.qvzstamp", R"([1,2,3])", "c", 0, 0.0, 0},
        {"d.qvzstamp", R"({"name":"y","notes":[5]})", "y", 1, 1.0, 0},
    };
    for (const auto& c : cases)
    {
        const auto file = home.path ().getChildFile (c.file);
        file.replaceWithText (c.json);
        // Whether a stamp is a factory one is decided by the caller's argument, not by the file.
        const auto s = readStampJson (file, true);
        EXPECT_EQ (s.name, c.name) << c.file;
        EXPECT_EQ (s.noteCount, c.notes) << c.file;
        EXPECT_EQ (s.totalBeats, c.totalBeats) << c.file;
        EXPECT_EQ (s.pitchSpan, c.pitchSpan) << c.file;
        EXPECT_TRUE (s.isFactory);
    }
    const auto empty = readStampJson (home.path ().getChildFile ("Riff_2.qvzstamp"), false).notes[0];
    EXPECT_EQ (empty.lengthBeats, 1.0);
    EXPECT_EQ (empty.velocity, 100);
}

TEST (Stamps, HostileFilesAreRefusedWithAReasonAndPlaceNothingUnsound)
{
    test::TempHome home;
    struct Case
    {
        const char* what;
        juce::String json;
    };
    juce::String deep;
    for (int i = 0; i < 200; ++i)
        deep << "[";
    // One note plus maxStampNotes more is exactly one over the limit. The text is closed properly,
    // so only the count can be the reason for refusing it.
    std::string notes = "{\"notes\":[{}";
    for (int i = 0; i < maxStampNotes; ++i)
        notes += ",{}";
    const juce::String manyNotes (notes + "]}");
    const Case cases[] = {
        {"not JSON", "{\"notes\":["},
        {"nested too deep", "{\"notes\":" + deep},
        {"too many notes", manyNotes},
    };
    for (const auto& c : cases)
    {
        const auto file = home.path ().getChildFile ("bad.qvzstamp");
        file.replaceWithText (c.json);
        // Declared inside the loop so that a reason left by one case cannot satisfy the check of
        // the next.
        juce::String problem;
        const auto s = readStampJson (file, false, &problem);
        EXPECT_TRUE (s.notes.empty ()) << c.what;
        EXPECT_TRUE (problem.isNotEmpty ()) << c.what;
    }
    // A file over the guard is refused before it is parsed (sparse: nothing is written out).
    const auto big = home.path ().getChildFile ("big.qvzstamp");
    big.replaceWithText ("{\"name\":\"");
    std::filesystem::resize_file (big.getFullPathName ().toStdString (), (std::uintmax_t) maxStampFileBytes + 1);
    ASSERT_GT (big.getSize (), maxStampFileBytes);
    juce::String problem;
    EXPECT_TRUE (readStampJson (big, false, &problem).notes.empty ());
    EXPECT_TRUE (problem.isNotEmpty ());

    // Negative and endless lengths and times outside any number place nothing unsound.
    const auto odd = home.path ().getChildFile ("odd.qvzstamp");
    // 1e999 is beyond the range of a double. The first note has a negative length and the second
    // no finite start, so only the third can be placed.
    odd.replaceWithText (R"({"notes":[{"beatOffset":0,"lengthBeats":-1},{"beatOffset":1e999,"lengthBeats":1},)"
                         R"({"beatOffset":-3,"lengthBeats":0.5,"velocity":900,"microPitch":0.7,)"
                         R"("pitchPoints":[{"t":0.5,"p":2,"hix":0.00005,"brk":true},{"t":0.2,"p":1e999}]}]})");
    const auto stamp = readStampJson (odd, false);
    // Reading keeps all three notes; the unusable ones are left out on placing.
    ASSERT_EQ (stamp.notes.size (), 3u);
    NoteSequence sequence;
    const auto ids = placeStampNotes (sequence, stamp, 2.0, 60);
    // For the remaining note the start is 2 - 3 = -1, velocity 900 is cut to 127 and micro pitch
    // 0.7 to 0.5. Its curve loses the point with the endless pitch, and the other point loses its
    // tiny handle together with the broken flag.
    ASSERT_EQ (ids.size (), 1u);
    NoteData placed;
    ASSERT_TRUE (sequence.getNote (ids[0], placed));
    EXPECT_EQ (placed.start, 0.0) << "a start before beat 0 moves to 0";
    EXPECT_EQ (placed.vel, 127);
    EXPECT_EQ (placed.mp, 0.5);
    ASSERT_EQ (placed.PP.size (), 1u);
    EXPECT_FALSE (placed.PP[0].broken || hasHandles (placed.PP[0]));
}

TEST (Stamps, PlacingFromTheAnchorAsOneUndoStep)
{
    Stamp stamp;
    stamp.notes = {stampNote (0, 0, 1), stampNote (1, 12, 1)};
    // Both points lie at 0.5, so a sort that does not keep equal elements in order could swap them
    // and change the shape of the jump.
    stamp.notes[1].pitchPoints = {{0.5, 1.0}, {0.5, 2.0, 0.0, 0.0, 0.1, 0.3, true}};
    stamp.notes[1].slide = {{0.0, 0.2}, {1.0, 0.8}};
    stamp.recomputeExtent ();
    NoteSequence sequence;
    const auto undoBefore = sequence.getUndoPushCount ();
    const auto ids = placeStampNotes (sequence, stamp, 4.0, 120);
    ASSERT_EQ (ids.size (), 2u);
    // Two notes but a single undo entry, so the one undo below must remove both.
    EXPECT_EQ (sequence.getUndoPushCount (), undoBefore + 1);
    NoteData high;
    sequence.getNote (ids[1], high);
    EXPECT_EQ (high.nn, 127) << "clamped, not 132";
    EXPECT_EQ (high.start, 5.0);
    ASSERT_EQ (high.PP.size (), 2u);
    EXPECT_EQ (high.PP[1].p, 2.0) << "equal times keep their stored order";
    EXPECT_EQ (high.PP[1].hoy, 0.3);
    EXPECT_TRUE (high.PP[1].broken);
    // The stamp brings a slide curve, which also marks the slide as edited. It has no pressure
    // curve, so that lane is filled in.
    EXPECT_TRUE (high.slEd);
    EXPECT_EQ (high.SlideP.size (), 2u);
    EXPECT_FALSE (high.PressP.empty ()) << "the default curves";
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
    EXPECT_TRUE (placeStampNotes (sequence, Stamp{}, 0, 60).empty ());
}

TEST (Stamps, CaptureAnchorsAndSplicesRenderedPoints)
{
    // The second note is both the earlier and the lower one, so it sets the anchor at beat 4 and
    // pitch 60. The first note then lies at 5.5 - 4 = 1.5 beats and 67 - 60 = 7 semitones, and
    // keeps its place in the list.
    auto a = noteAt (67, 5.5, 1), b = noteAt (60, 4, 2);
    b.PP = {{0.1, 0.0}, {0.5, 1.0}, {0.80005, 2.0}, {0.8002, 3.0}, {0.9, 0.0}};
    PitchLfo lfo;
    lfo.t0 = 0.4;
    lfo.t1 = 0.8;
    lfo.GP = {{0.45, 5.0}, {0.75, 6.0}};
    b.LFO.push_back (lfo);
    const auto stamp = Stamp::fromNotes ({a, b});
    ASSERT_EQ (stamp.noteCount, 2);
    EXPECT_EQ (stamp.notes[0].pitchOffset, 7);
    EXPECT_EQ (stamp.notes[0].beatOffset, 1.5);
    EXPECT_EQ (stamp.notes[1].beatOffset, 0.0);
    std::vector<double> times;
    for (const auto& pt : stamp.notes[1].pitchPoints)
        times.push_back (pt.t);
    // The LFO's rendered points replace the curve's own between 0.4 and 0.8. The span reaches
    // slightly past its end: 0.80005 is still taken out, while 0.8002 stays.
    EXPECT_EQ (times, (std::vector<double>{0.1, 0.45, 0.75, 0.8002, 0.9}));
    EXPECT_EQ (stamp.createdDate[10], 'T') << stamp.createdDate;
    EXPECT_EQ (stamp.createdDate[19], '.') << stamp.createdDate;
    EXPECT_TRUE (Stamp::fromNotes ({}).createdDate.isEmpty ());
    // Month 0 is January in juce::Time, and the final false means the fields are not local time.
    // Milliseconds are padded to three digits, so 67 becomes 067.
    EXPECT_EQ (stampTimestamp (juce::Time (2026, 0, 2, 3, 4, 5, 67, false)), "2026-01-02T03:04:05.067Z");
}

TEST (Stamps, EachExpressionLaneTakesOnlyItsOwnLfosRenderedPoints)
{
    auto n = noteAt (60, 0, 2);
    // Stored out of order on purpose: the captured lane has to come out sorted even when no LFO
    // touches it.
    n.PressP = {{0.9, 0.1}, {0.2, 0.2}};
    n.SlideP = {{0.1, 0.3}, {0.5, 0.4}, {0.9, 0.5}};
    n.PanP = {{0.0, 0.5}, {1.0, 0.5}};
    auto lfo = [] (int lane, double t0, double t1, std::vector<AutomationPoint> rendered)
    {
        ExpressionLfo e;
        e.type = lane;
        e.t0 = t0, e.t1 = t1;
        e.EAP = rendered;
        return e;
    };
    // Type 1 goes to the slide lane and type 2 to the pan lane. Type 3 covers the whole note, yet
    // its point at 0.5 must not appear in any of the three lanes checked below.
    n.ExprLFO = {lfo (1, 0.4, 0.6, {{0.45, 0.9}, {0.55, 0.1}}), lfo (2, 0.0, 1.0, {{0.25, 0.0}, {0.75, 1.0}}),
                 lfo (3, 0.0, 1.0, {{0.5, 1.0}})};
    const auto stamp = Stamp::fromNotes ({n});
    ASSERT_EQ (stamp.notes.size (), 1u);
    const auto& s = stamp.notes[0];
    auto times = [] (const std::vector<AutomationPoint>& points)
    {
        std::vector<double> t;
        for (const auto& p : points)
            t.push_back (p.t);
        return t;
    };
    struct Case
    {
        const char* lane;
        // Refers to the stamp's own vector, so the stamp has to outlive the cases.
        const std::vector<AutomationPoint>& points;
        std::vector<double> expected;
    };
    for (const auto& c : {Case{"pressure: nothing spliced, still sorted", s.pressure, {0.2, 0.9}},
                          Case{"slide: the middle point gives way to the LFO's", s.slide, {0.1, 0.45, 0.55, 0.9}},
                          Case{"pan: the whole span is the LFO's", s.pan, {0.25, 0.75}}})
        EXPECT_EQ (times (c.points), c.expected) << c.lane;
}

TEST (Stamps, TheThumbnailDrawsBarsWhereTheyBelong)
{
    Stamp stamp;
    stamp.notes = {stampNote (0, 0, 1)};
    stamp.recomputeExtent ();
    stamp.renderThumbnail (100, 40, juce::Colour (0xFF3B82F6));
    ASSERT_TRUE (stamp.thumbnail.isValid ());
    EXPECT_FALSE (stamp.thumbnailDirty);
    EXPECT_EQ (stamp.thumbnail.getPixelAt (50, 20).getARGB (), 0xFF3B82F6u) << "inside the bar 11.5..28.5";
    EXPECT_EQ (stamp.thumbnail.getPixelAt (50, 6).getARGB (), 0xFF0D1117u) << "above it";
    EXPECT_EQ (stamp.thumbnail.getPixelAt (1, 20).getARGB (), 0xFF0D1117u) << "the margin";
    // A stamp without notes gets no image, but its dirty flag is cleared all the same, so code
    // that goes by the flag does not try again and again.
    Stamp none;
    none.renderThumbnail (100, 40, juce::Colours::red);
    EXPECT_FALSE (none.thumbnail.isValid ());
    EXPECT_FALSE (none.thumbnailDirty);
}

TEST (StampLibrary, SavesUnderFreeNamesListsAndSearches)
{
    test::TempHome home;
    auto& library = stampLibrary ();
    library.rescan ();
    EXPECT_EQ (library.size (), 0);
    const auto folder = StampLibrary::stampsFolder ();
    ASSERT_TRUE (folder.isDirectory ());
    folder.getChildFile ("Riff_2.qvzstamp").createDirectory (); // a folder of the name is passed over
    for (int i = 0; i < 3; ++i)
    {
        Stamp s;
        s.name = "Riff";
        s.tags.add (i == 0 ? "Funk" : i == 1 ? "funk" : "Lead");
        s.notes = {stampNote (0, 0, 1)};
        ASSERT_TRUE (library.saveStamp (s).wasOk ());
    }
    // The first save takes the plain name. The folder already holds _2, so the next two saves move
    // on to _3 and _4.
    EXPECT_TRUE (folder.getChildFile ("Riff.qvzstamp").existsAsFile ());
    EXPECT_TRUE (folder.getChildFile ("Riff_3.qvzstamp").existsAsFile ());
    EXPECT_TRUE (folder.getChildFile ("Riff_4.qvzstamp").existsAsFile ());
    // "Funk" and "funk" become one tag: tags are listed in lower case, without repeats.
    EXPECT_EQ (library.tagList, juce::StringArray ({"funk", "lead"}));

    // Each unsuitable character becomes its own underscore, so " / " turns into three. A name with
    // no usable character at all falls back to "stamp".
    EXPECT_EQ (stampFileBase ("Bass / Lead: take 2?"), "Bass___Lead__take_2_");
    EXPECT_EQ (stampFileBase (juce::String::fromUTF8 ("\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9")), "stamp");

    folder.getChildFile ("Factory").createDirectory ();
    folder.getChildFile ("Factory/Riff.qvzstamp").replaceWithText (R"({"name":"slap bass","notes":[{}]})");
    folder.getChildFile ("Sub").createDirectory ();
    folder.getChildFile ("Sub/x.qvzstamp").replaceWithText (R"({"name":"hidden","notes":[{}]})");
    folder.getChildFile ("empty.qvzstamp").replaceWithText (R"({"name":"nothing","tags":["zzz"]})");
    folder.getChildFile ("bassline.qvzstamp")
        .replaceWithText (R"({"name":"b","tags":["bassline","leads"],"notes":[{}]})");
    library.rescan ();
    // Three saved stamps, the factory one and "b". The file in Sub is not listed, because Factory
    // is the only subfolder that is looked into, and the file without notes is left out together
    // with its tag.
    ASSERT_EQ (library.size (), 5);
    EXPECT_TRUE (library.stamps.back ().isFactory) << "factory stamps after the user's";
    EXPECT_FALSE (library.tagList.contains ("zzz"));
    // Text is matched without regard to case and inside both names and tags: it finds "slap bass"
    // by name and "b" by its tag "bassline".
    EXPECT_EQ (library.search ("BASS", {}).size (), 2u);
    // A tag filter has to match the whole tag, so "leads" does not count as "Lead".
    EXPECT_EQ (library.search ({}, "Lead").size (), 1u);
    EXPECT_EQ (library.search ({}, {}).size (), 5u);

    // A failed write is reported and adds nothing.
    folder.setReadOnly (true);
    Stamp s;
    s.name = "Locked";
    s.notes = {stampNote (0, 0, 1)};
    const auto result = library.saveStamp (s);
    // Write access comes back before any check, so the folder is writable again however the checks
    // turn out.
    folder.setReadOnly (false);
    if (! folder.getChildFile ("Locked.qvzstamp").existsAsFile ()) // root may write anyway
    {
        EXPECT_TRUE (result.failed ());
        EXPECT_EQ (library.size (), 5);
    }
}

TEST (StampLibrary, ARescanOnTheHelpersLeavesTheMessageThreadAndKeepsWhatIsSavedMeanwhile)
{
    // Provides the message manager whose loop is run further down.
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempHome home;
    StampLibrary library;
    library.rescan ();
    for (int i = 0; i < 40; ++i)
    {
        Stamp s;
        s.name = "Riff";
        s.tags.add (i % 2 == 0 ? "even" : "odd");
        s.notes = {stampNote (0, 0, 1)};
        ASSERT_TRUE (library.saveStamp (s).wasOk ());
    }
    // Cut off in the middle of the list: it must end up among the refused files and not in the
    // count.
    StampLibrary::stampsFolder ().getChildFile ("broken.qvzstamp").replaceWithText ("{\"notes\": [");

    int done = 0, progressed = 0;
    library.startRescan ([&done] { ++done; }, [&progressed] { ++progressed; });
    EXPECT_TRUE (library.isLoading ());
    EXPECT_EQ (library.size (), 0) << "the list empties at once and comes back from the helpers";
    // Saved while the files are read: kept once, after the rescan's list.
    Stamp late;
    late.name = "Late";
    late.notes = {stampNote (0, 0, 2)};
    // This file reaches the folder while the rescan is under way, so the rescan may come across it
    // as well. The stamp must still be listed just once.
    ASSERT_TRUE (library.saveStamp (late).wasOk ());

    // The message loop runs in slices of 5 ms until the rescan reports back. The limit of 10
    // seconds turns a lost callback into a failed assertion instead of a hang.
    const auto until = juce::Time::getMillisecondCounter () + 10000;
    while (done == 0 && juce::Time::getMillisecondCounter () < until)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    ASSERT_EQ (done, 1);
    EXPECT_FALSE (library.isLoading ());
    // The 40 saved earlier plus the late one.
    EXPECT_EQ (library.size (), 41);
    EXPECT_EQ (library.stamps.back ().name, "Late");
    int lates = 0;
    for (const auto& s : library.stamps)
        lates += s.name == "Late" ? 1 : 0;
    EXPECT_EQ (lates, 1);
    EXPECT_EQ (library.tagList, juce::StringArray ({"even", "odd"}));
    EXPECT_EQ (library.refusedFiles.size (), 1) << library.refusedFiles.joinIntoString ("; ");
    EXPECT_EQ (progressed, 0) << "it tells how far it got every hundred files";

    // A rescan replaced by another, or outlived by its library, never lands.
    int first = 0, second = 0;
    library.startRescan ([&first] { ++first; });
    // Takes over from the rescan started just before, whose callback must then stay silent.
    library.startRescan ([&second] { ++second; });
    {
        // Destroyed at the end of this block, right after starting its rescan, so the result has
        // no library left to land in.
        StampLibrary gone;
        gone.startRescan ([&first] { ++first; });
    }
    const auto later = juce::Time::getMillisecondCounter () + 10000;
    while (second == 0 && juce::Time::getMillisecondCounter () < later)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    // Gives a stale callback another 50 ms to arrive before the count is checked for 0.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (second, 1);
    EXPECT_EQ (first, 0);
    EXPECT_EQ (library.size (), 41);
}

TEST (StampLibrary, APatternCapturedFromTheRollListsWholeAfterARescan)
{
    struct Case
    {
        const char* what;
        int notes, pitchPoints;
    };
    // Reading enforces limits on notes and file size. A pattern that could be saved but not read
    // back would vanish from the list at the next rescan, so both cases go through the complete
    // round trip.
    const Case cases[] = {
        {"5,000 notes", 5000, 0},
        {"a note bent through 5,000 points", 1, 5000},
    };
    for (const auto& c : cases)
    {
        // A new home for each case keeps the expected count at exactly one.
        test::TempHome home;
        std::vector<NoteData> selection;
        for (int i = 0; i < c.notes; ++i)
        {
            auto n = noteAt (60 + i % 12, i * 0.25, 0.25);
            // The points are 1 / 5000 = 0.0002 apart and alternate between 0 and 0.5, and all of
            // them have to survive capture, saving and reading.
            for (int k = 0; k < c.pitchPoints; ++k)
                n.PP.push_back ({(double) k / c.pitchPoints, 0.5 * (k % 2)});
            selection.push_back (n);
        }
        auto stamp = Stamp::fromNotes (selection);
        stamp.name = "Long";
        auto& library = stampLibrary ();
        library.rescan ();
        ASSERT_TRUE (library.saveStamp (stamp).wasOk ()) << c.what;
        library.rescan ();
        EXPECT_EQ (library.size (), 1) << c.what << ": the saved pattern is listed again";
        // Skips the lookups below, which would index an empty list, but still lets the other case
        // run.
        if (library.size () != 1)
            continue;
        EXPECT_EQ (library.stamps[0].noteCount, c.notes) << c.what;
        EXPECT_EQ ((int) library.stamps[0].notes[0].pitchPoints.size (), c.pitchPoints) << c.what;
    }
}
