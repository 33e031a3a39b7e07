/*
 * Feeds hand-written script replies into a NoteSequence and checks which notes, lanes, ids and
 * counts come out. The apply cases parse a reply with json (), hand it to applyScriptNoteUpdates
 * and read the sequence back by the ids it reports. Its bool argument separates a preview (false),
 * which leaves removals undone, from a real apply (true). One case goes the other way and turns a
 * note into script JSON and back.
 */
#include "extensions/script/ScriptNoteJson.h"
#include "extensions/script/ScriptResult.h"
#include "settings/SafeJson.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// A parse failure is recorded but does not stop the test, because a gtest ASSERT cannot be used in
// a function that returns a value.
juce::var json (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk ()) << text;
    return v;
}
} // namespace

TEST (ScriptResult, NotesLandClampedAndRemoveWaitsForApply)
{
    NoteSequence sequence;
    NoteData first;
    first.nn = 60;
    const int a = sequence.addNote (first);
    const int b = sequence.addNote (first);
    // Every field of the update is out of range, so each one shows its own limit; id 999 matches
    // no note.
    const auto result = json ("{\"update\": [{\"id\": " + juce::String (a)
                              + ", \"pitch\": 1e300, \"start\": -5, \"length\": 0, \"velocity\": -3, \"micro\": 2,"
                                " \"channel\": 99, \"color\": \"##00ff80\"}, {\"id\": 999}],"
                                " \"add\": [{\"pitch\": 40}, {\"from\": "
                              + juce::String (a) + ", \"start\": 8}], \"remove\": [" + juce::String (b) + "]}");
    std::vector<int> added;
    juce::StringArray problems;
    std::set<int> changed;
    // Three is one update plus two additions. The unknown id 999 and the removal held back by the
    // preview are not counted.
    EXPECT_EQ (applyScriptNoteUpdates (sequence, result, false, &changed, added, problems), 3);
    EXPECT_EQ (sequence.getNoteCount (), 4); // a preview removes nothing
    // Only updated notes are reported here; the ids of new notes go to added instead.
    EXPECT_EQ (changed, std::set<int>{a});
    NoteData note;
    ASSERT_TRUE (sequence.getNote (a, note));
    EXPECT_EQ (note.nn, 127);
    EXPECT_EQ (note.start, 0.0);
    // The shortest length is 1/64, so a length of 0 becomes 0.015625 rather than an empty note.
    EXPECT_EQ (note.len, 0.015625);
    EXPECT_EQ (note.vel, 1);
    EXPECT_DOUBLE_EQ (note.mp, 0.999);
    EXPECT_EQ (note.och, 15);
    // Both leading hashes are dropped and full alpha is put in front of the six digits; the hex
    // text written back leaves the alpha out.
    EXPECT_EQ (note.colA, 0xFF00FF80u);
    EXPECT_EQ (colourToScriptHex (note.colA), "#00ff80");
    ASSERT_EQ (added.size (), 2u);
    ASSERT_TRUE (sequence.getNote (added[0], note));
    EXPECT_EQ (note.nn, 40);
    EXPECT_EQ (note.len, 1.0);
    ASSERT_TRUE (sequence.getNote (added[1], note));
    EXPECT_EQ (note.nn, 127); // a copy of the updated note
    EXPECT_EQ (note.start, 8.0);

    added.clear ();
    // Only b counts: 12345 is skipped, and a caller that does not need the changed ids may pass
    // nullptr.
    EXPECT_EQ (applyScriptNoteUpdates (sequence, json ("{\"remove\": [" + juce::String (b) + ", 12345]}"), true,
                                       nullptr, added, problems),
               1);
    EXPECT_FALSE (sequence.getNote (b, note));
    // The word "added" stands for the ids passed in last, while 777 and "x" are dropped without
    // failing the whole selection.
    EXPECT_EQ (scriptSelectionIds (sequence, json ("[\"added\", " + juce::String (a) + ", 777, \"x\"]"), {5, 6}),
               (std::set<int>{a, 5, 6}));
}

TEST (ScriptResult, NoteJsonRoundTripsItsWritableKeys)
{
    NoteData note;
    note.id = 9;
    note.nn = 64;
    note.start = 2.5;
    note.PP = {{0.0, 0.0}, {1.0, 2.0}};
    note.PressP = {{0.0, 0.25, 0, 0, 0, 0, false}};
    const auto j = noteToScriptJson (note, true);
    EXPECT_EQ (toJsonText (j["pitchPoints"], true), "[{\"t\": 0.0, \"semi\": 0.0}, {\"t\": 1.0, \"semi\": 2.0}]");
    EXPECT_TRUE ((bool) j["selected"]);
    // A colour and a chop that were never set read back as void, not as zero values.
    EXPECT_TRUE (j["color"].isVoid ());
    EXPECT_TRUE (j["chop"].isVoid ());
    NoteData back;
    // The target starts as a default note, so the values checked below must have come through the
    // JSON.
    scriptJsonToNote (back, j);
    EXPECT_EQ (back.nn, 64);
    EXPECT_EQ (back.start, 2.5);
    ASSERT_EQ (back.PP.size (), 2u);
    EXPECT_EQ (back.PP[1].p, 2.0);
    ASSERT_EQ (back.PressP.size (), 1u);
    EXPECT_EQ (back.PressP[0].v, 0.25);
    std::uint32_t c = 0;
    EXPECT_FALSE (parseScriptHexColour (juce::var ("12345"), c));
    EXPECT_TRUE (parseScriptHexColour (juce::var (123456), c)); // a number reads as its digits
    EXPECT_EQ (c, 0xFF123456u);
}

TEST (ScriptResult, ANewCcLaneNeverTakesTheIdOfADeletedOne)
{
    NoteSequence sequence;
    const int kept = sequence.addCCLane (1, "Mod Wheel", -1);
    const int deleted = sequence.addCCLane (11, "Expression", -1);
    auto lanes = sequence.getCCLanesCopy ();
    // Dropping the newest lane leaves a gap: an id worked out as the highest remaining one plus
    // one could hand out the deleted id again.
    lanes.pop_back ();
    sequence.setCCLanes (std::move (lanes));

    std::vector<int> added;
    juce::StringArray problems;
    EXPECT_EQ (applyScriptNoteUpdates (sequence, json (R"({"cc": [{"cc": 7, "points": []}]})"), true, nullptr, added,
                                       problems),
               1);
    EXPECT_TRUE (problems.isEmpty ()) << problems.joinIntoString ("; ");
    const auto after = sequence.getCCLanesCopy ();
    ASSERT_EQ (after.size (), 2u);
    EXPECT_EQ (after[0].id, kept);
    EXPECT_GT (after[1].id, deleted);
    EXPECT_EQ (after[1].cc, 7);
    EXPECT_GT (sequence.addCCLane (10, "Pan", -1), after[1].id); // the sequence hands out the next one after it
}

TEST (ScriptResult, TheFirstPlainNewNoteIsAddedFirstEvenAfterACopy)
{
    NoteSequence sequence;
    NoteData source;
    source.nn = 50;
    const int a = sequence.addNote (source);
    const auto result = json ("{\"add\": [{\"from\": " + juce::String (a) + "}, {\"pitch\": 62}, {\"pitch\": 64}]}");
    std::vector<int> added;
    juce::StringArray problems;
    EXPECT_EQ (applyScriptNoteUpdates (sequence, result, true, nullptr, added, problems), 3);
    ASSERT_EQ (added.size (), 3u);
    NoteData note;
    std::vector<int> pitches;
    for (const int id : added)
    {
        ASSERT_TRUE (sequence.getNote (id, note));
        pitches.push_back (note.nn);
    }
    // The first plain note goes in at once; the copy and the later plain note follow as one batch.
    EXPECT_EQ (pitches, (std::vector<int>{62, 50, 64}));
    EXPECT_LT (added[0], added[1]);
}
