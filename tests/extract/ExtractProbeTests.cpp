/*
 * Checks the JSON reply of the probe command for sketches built in memory, typed as XML or damaged
 * in their container. The fixture writes each one to a numbered file and runs the tool on it, so
 * the tests just look at the reply and the exit code. One test goes through a full reply, a table
 * fixes single readings and refusals, and the last test works below the XML, on the bytes of the
 * container header.
 */
#include "tests/extract/ExtractToolSupport.h"

#include "sketch/NoteXml.h"
#include "sketch/StatesXml.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
class Probe : public ::testing::Test
{
protected:
    juce::File folder = freshFolder ("probe");
    int files = 0;

    ~Probe () override { folder.deleteRecursively (); }

    ToolCall probe (const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile ("s" + juce::String (++files) + ".qv");
        writeBytes (file, bytes);
        return callTool ({"probe", file.getFullPathName ().toStdString ()});
    }

    ToolCall probeText (const std::string& xml) { return probe (sketchContainerBytes (xml)); }
};

// Ids 1 and 4 differ from the positions 0 and 1, so a reply that gave the index in place of the id
// would fail.
NoteSequence::StateList twoStates ()
{
    NoteSequence::StateList states (2);
    states[0].id = 1;
    states[0].name = "A";
    states[0].notes = std::make_shared<std::vector<NoteData>> (std::vector<NoteData>{richNote (1), richNote (2)});
    states[1].id = 4;
    states[1].name = "Chorus take";
    states[1].notes = std::make_shared<std::vector<NoteData>> (std::vector<NoteData>{richNote (3)});
    return states;
}

TEST_F (Probe, ReportsIdentityPatternsStatesAndCounts)
{
    auto root = sketchRoot ({richNote (0), richNote (1), richNote (2), richNote (3)});
    root->setAttribute ("sketchId", "5d2c-sketch");
    root->setAttribute ("revisionId", "r2");
    root->setAttribute ("revisionKind", "");
    root->setAttribute ("displayName", "My song");
    root->setAttribute ("dirty", "yes");
    root->setAttribute ("tempoBpm", 97.5);
    // The parent element takes ownership of a child added to it, so the pointer is released. The 4
    // comes back as live_state in the reply; it is an id, not a position.
    root->addChildElement (writeStatesXml (twoStates (), 4, 5).release ());

    auto* arrangement = root->createNewChildElement ("Arrangement");
    auto* live = arrangement->createNewChildElement ("Pattern");
    live->setAttribute ("id", 2);
    live->setAttribute ("name", "Live one");
    // The adopting pattern is given neither notes nor states; the reply must fill both from the
    // root, with 4 notes and 2 states.
    live->setAttribute ("adopt", "true");
    auto* own = arrangement->createNewChildElement ("pattern"); // tags match ignoring case
    own->setAttribute ("id", 5);
    own->setAttribute ("name", "Own");
    own->addChildElement (writeNotesXml ({richNote (9)}).release ());
    auto* ignored = arrangement->createNewChildElement ("Pattern");
    // A negative id keeps the pattern out of the reply, which is why three elements give a
    // pattern_count of 2.
    ignored->setAttribute ("id", -3);

    const auto call = probe (sketchContainer (*root));
    ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
    ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;

    EXPECT_EQ (call.text ("app_version"), "0.9.10.6");
    EXPECT_EQ (call.text ("schema"), "quirkstave-sketch/1");
    EXPECT_EQ (call.text ("sha256").length (), 64);
    // The name s1.qv holds because this is the first probe of a new fixture.
    EXPECT_EQ (call.text ("path"), folder.getChildFile ("s1.qv").getFullPathName ());
    EXPECT_EQ (static_cast<juce::int64> (call.reply["bytes"]), folder.getChildFile ("s1.qv").getSize ());

    const auto identity = call.reply["identity"];
    EXPECT_EQ (identity["sketch_id"].toString (), "5d2c-sketch");
    EXPECT_EQ (identity["revision_id"].toString (), "r2");
    EXPECT_TRUE (identity["parent_revision_id"].isVoid ());
    EXPECT_TRUE (identity["revision_kind"].isVoid ()); // empty counts as absent
    EXPECT_EQ (identity["display_name"].toString (), "My song");
    EXPECT_TRUE (static_cast<bool> (identity["dirty"]));

    EXPECT_EQ (static_cast<int> (call.reply["bound_pattern"]), 2);
    EXPECT_EQ (static_cast<int> (call.reply["live_state"]), 4);
    EXPECT_EQ (static_cast<int> (call.reply["pattern_count"]), 2);
    // The total is that of the bound pattern, 4, and not the sum of 5 over both patterns.
    EXPECT_EQ (static_cast<int> (call.reply["note_count"]), 4);
    EXPECT_DOUBLE_EQ (static_cast<double> (call.reply["bpm"]), 97.5);

    const auto* patterns = call.reply["patterns"].getArray ();
    ASSERT_NE (patterns, nullptr);
    ASSERT_EQ (patterns->size (), 2);
    EXPECT_EQ ((*patterns)[0]["name"].toString (), "Live one");
    EXPECT_EQ (static_cast<int> ((*patterns)[0]["note_count"]), 4);
    const auto* states = (*patterns)[0]["states"].getArray ();
    ASSERT_NE (states, nullptr);
    ASSERT_EQ (states->size (), 2);
    EXPECT_EQ ((*states)[1]["name"].toString (), "Chorus take");
    EXPECT_EQ (static_cast<int> ((*states)[1]["id"]), 4);
    EXPECT_EQ (static_cast<int> ((*states)[0]["note_count"]), 2);
    EXPECT_EQ (static_cast<int> ((*patterns)[1]["id"]), 5);
    EXPECT_EQ (static_cast<int> ((*patterns)[1]["note_count"]), 1);
    EXPECT_EQ ((*patterns)[1]["states"].getArray ()->size (), 0);
}

struct ProbeCase
{
    const char* name;
    std::string xml;
    const char* key;   // a reply key to check, or an error when the probe must fail
    std::string value; // its JSON text ("null" for none)
};

// Left without its closing bracket, so that rows can add attributes before they end the tag.
const std::string head = "<Quirkstave schema=\"quirkstave-sketch/1\"";

// The root tag must match in case, unlike Pattern tags, and Quirkbend is accepted as a root too. A
// bpm of 0 gives null, and the tempo of 120 beside it is not tried instead. 999 still counts as a
// tempo, 999.5 and 0.5 do not. Without a usable pattern, the reply lists one with id 0 named
// Sketch. The two rows with a zero byte pass their lengths, 16 and 41, or the string would stop at
// that byte; the tool ends the text there, which leaves the second with open tags.
const ProbeCase probeCases[] = {
    {"nineByteText", "<", "error", "not a Quirkstave sketch (root)"},
    {"rootOtherCase", "<quirkstave/>", "error", "not a Quirkstave sketch (root)"},
    {"olderRoot", "<Quirkbend/>", "pattern_count", "1"},
    {"unknownSchema", "<Quirkstave schema=\"quirkstave-sketch/2\"/>", "error",
     "unknown sketch schema \"quirkstave-sketch/2\""},
    {"noSchema", "<Quirkstave/>", "schema", "null"},
    {"lowerCaseDoctypePassesTheCheck", "<!doctype x><Quirkstave/>", "error", "not a Quirkstave sketch (root)"},
    {"firstTempoNameOnly", head + " bpm=\"0\" tempo=\"120\"/>", "bpm", "null"},
    {"tempo999", head + " currentBPM=\"999\"/>", "bpm", "999.0"},
    {"tempoAbove999", head + " tempo=\"999.5\"/>", "bpm", "null"},
    {"tempoBelowOne", head + " tempoBpm=\"0.5\"/>", "bpm", "null"},
    {"tempoNotANumber", head + " bpm=\"nan\"/>", "bpm", "null"},
    {"noArrangement", head + "><Notes><Note/><Note/></Notes></Quirkstave>", "patterns",
     "[{\"id\":0,\"name\":\"Sketch\",\"note_count\":2,\"live_state\":0,\"states\":[]}]"},
    {"onlyNegativeIds", head + "><Arrangement><Pattern id=\"-1\" name=\"x\"/></Arrangement></Quirkstave>", "patterns",
     "[{\"id\":0,\"name\":\"Sketch\",\"note_count\":0,\"live_state\":0,\"states\":[]}]"},
    {"boundPatternNotListed", head + " boundPattern=\"9\"><Notes><Note/></Notes></Quirkstave>", "note_count", "0"},
    {"boundPatternNotListedKeepsId", head + " boundPattern=\"9\"/>", "bound_pattern", "9"},
    {"liveStateAttributeWins", head + " liveState=\"3\"><States current=\"2\"/></Quirkstave>", "live_state", "3"},
    {"statesWithoutIdsAreLeftOut",
     head
         + "><States><State name=\"none\"/><State id=\"0\"/><State id=\"2\" "
           "name=\"B\"><Notes><Note/></Notes></State></States></Quirkstave>",
     "patterns",
     "[{\"id\":0,\"name\":\"Sketch\",\"note_count\":0,\"live_state\":0,\"states\":[{\"id\":2,\"name\":\"B\",\"note_"
     "count\":1}]}]"},
    {"firstLiveIsBound",
     head + "><Arrangement><Pattern id=\"4\"/><Pattern id=\"6\" adopt=\"1\"/></Arrangement></Quirkstave>",
     "bound_pattern", "6"},
    {"firstWhenNoneIsLive", head + "><Arrangement><Pattern id=\"4\"/><Pattern id=\"6\"/></Arrangement></Quirkstave>",
     "bound_pattern", "4"},
    {"nulEndsTheText", std::string ("<Quirkstave/>\0<x", 16), "pattern_count", "1"},
    {"nulInsideTheDocument", std::string ("<Quirkstave><Notes>\0</Notes></Quirkstave>", 41), "error",
     "not a Quirkstave sketch (root)"},
};

class ProbeTable : public Probe, public ::testing::WithParamInterface<ProbeCase>
{
};

TEST_P (ProbeTable, ReadsTheSketchAsItStands)
{
    const auto& c = GetParam ();
    const auto call = probeText (c.xml);
    ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;
    ASSERT_EQ (call.run.signal, 0);

    if (std::string (c.key) == "error")
    {
        EXPECT_EQ (call.run.exitCode, 2);
        EXPECT_EQ (call.code (), "refused");
        EXPECT_EQ (call.error (), juce::String (c.value));
        return;
    }

    ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
    // Spaces are removed on both sides, so the rows need not follow the JSON writer's spacing;
    // spaces inside names go as well.
    EXPECT_EQ (juce::JSON::toString (call.reply[c.key], true).removeCharacters (" "),
               juce::String (c.value).removeCharacters (" "));
}

INSTANTIATE_TEST_SUITE_P (Cases, ProbeTable, ::testing::ValuesIn (probeCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (Probe, RefusesDamagedContainers)
{
    // Copies by the string's size, so zero bytes in the header are kept.
    const auto bytes = [] (const std::string& s) { return juce::MemoryBlock (s.data (), s.size ()); };

    struct Case
    {
        juce::MemoryBlock data;
        const char* error;
    };

    auto longer = sketchContainer (juce::String ("<Quirkstave/>"));
    // Byte 4 is the lowest byte of the length, which follows the four-byte mark with its low byte
    // first. The 13 characters are stored with a length of 14, so 15 reaches past the end.
    static_cast<char*> (longer.getData ())[4] = 15; // one byte more than the file holds

    // Each row gets one step further: 8 bytes are a header alone and too small, while 9 bytes get
    // as far as the mark, where a question mark replaces the exclamation mark. Four 0xff bytes
    // read as -1 or as 4294967295, depending on the sign, and must be refused as a bad length.
    const Case cases[] = {
        {bytes (std::string ("VC2!\x01\0\0\0", 8)), "not a Quirkstave sketch (too small)"},
        {bytes (std::string ("VC2?\x01\0\0\0<", 9)), "not a Quirkstave sketch (bad container)"},
        {longer, "not a Quirkstave sketch (bad length)"},
        {bytes (std::string ("VC2!\xff\xff\xff\xff<Quirkstave/>")), "not a Quirkstave sketch (bad length)"},
    };

    for (const auto& c : cases)
    {
        const auto call = probe (c.data);
        EXPECT_EQ (call.run.exitCode, 2) << c.error;
        EXPECT_EQ (call.error (), juce::String (c.error));
    }
}
} // namespace
