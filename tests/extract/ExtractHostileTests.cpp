/*
 * Feeds malformed or oversized sketch texts to the command-line tool and checks that it gives a
 * valid reply instead of crashing. Each table row is packed into a container, written to the
 * fixture's folder and hashed, then run through probe and twice through extract, once with a state
 * and an output file and once with a cache folder. A row with a fixed message must get it from all
 * three calls. A separate test sends control characters through the sketch's identity and compares
 * what comes back.
 */
#include "tests/extract/ExtractToolSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
std::string repeat (const std::string& piece, int count)
{
    std::string s;
    // The count must not be negative: the cast to an unsigned size would turn -1 into a huge
    // reservation.
    s.reserve (piece.size () * static_cast<std::size_t> (count));

    for (int i = 0; i < count; ++i)
        s += piece;

    return s;
}

/** Elements of one attribute each, every attribute named differently. */
std::string differentNames (int count)
{
    std::string names;
    for (int i = 0; i < count; ++i)
        names += "<e a" + std::to_string (i) + "=\"1\"/>";
    return names;
}

// Both strings must stay above the table: objects at namespace scope in one source file are
// initialised in order of definition, and the rows join these while the table is built.
const std::string head = "<Quirkstave schema=\"quirkstave-sketch/1\">";
const std::string tail = "</Quirkstave>";
const char* const tooDeep = "the sketch nests deeper than a Quirkstave file can";

struct HostileCase
{
    const char* name;
    std::string text;
    // Null leaves the outcome open: the row may succeed or be refused, as long as the reply is
    // valid, no signal ends the tool and the exit code is not -1.
    const char* error; // exact refusal of probe and extract
};

// Several rows put 200000 opening tags behind markup that could mislead a depth count, such as a
// lone quote inside an instruction. In hugeStateIds, 4294967297 is 2^32 + 1 and would shrink to 1
// in 32 bits, the very state the second call asks for. The escaped question mark in
// instructionBeforeText prevents a trigraph.
const HostileCase hostileCases[] = {
    {"deepNesting", head + repeat ("<Notes>", 200000) + tail, tooDeep},
    {"processingInstructionTrick", head + "<?pi '?>" + repeat ("<Notes>", 200000) + "<?pi '?>" + tail, tooDeep},
    {"processingInstructionInATag", head + "<Notes <?x '?>>" + repeat ("<Notes>", 200000) + "'>" + tail, tooDeep},
    {"notQuiteCdata", head + "<Notes><![x" + repeat ("<Notes>", 200000) + "]]>" + tail, tooDeep},
    {"unquotedValue", head + "<Notes x=1 '>" + repeat ("<Notes>", 200000) + "'>" + tail, tooDeep},
    {"escapeSwallowsClosingTags", head + repeat ("<Notes>&#1</Notes>;", 100000) + tail, tooDeep},
    {"entityMarkup", head + "&" + repeat ("<Notes>", 200000) + ";" + tail, tooDeep},
    {"hexEscapeAtTheEnd", head + "&#x", tooDeep},
    // The parser pools every name: thousands of different ones cost it hours.
    {"manyDifferentNames", head + differentNames (5000) + tail,
     "the sketch holds more different names than a Quirkstave file can"},
    // 17 bytes in the container: the parser steps back to the instruction before the text, forever.
    {"instructionBeforeText", "<s><?\?>r", tooDeep},
    {"instructionBeforeTextDeeper", head + "<Notes> <?p?> x</Notes>" + tail, tooDeep},
    // Control characters in the identity come back as JSON escapes, whatever JUCE's writer makes of them.
    {"controlCharactersInTheIdentity",
     "<Quirkstave schema=\"quirkstave-sketch/1\" sketchId=\"bell\x07&#7;\" revisionId=\"\x01\x1f\x7f&#8;&#12;\" "
     "parentRevisionId=\"tab\tline\nfeed\rend\" revisionKind=\"&#x1b;[31m\" displayName=\"\x07\"/>",
     nullptr},
    {"doctype", "<!DOCTYPE Quirkstave [<!ENTITY e \"x\">]>" + head + "&e;" + tail,
     "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
    {"entityInAComment", head + "<!-- <!ENTITY x 'y'> -->" + tail,
     "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
    {"damagedUtf8", head + "<Notes><Note nn=\"6\xff\xfe\"/></Notes>\xf0" + tail, nullptr},
    {"unclosedEverything", head + repeat ("<Notes", 5000), "not a Quirkstave sketch (root)"},
    {"hugeStateIds", head + "<States current=\"99999999999\"><State id=\"4294967297\"/></States>" + tail, nullptr},
    {"manyNotes", head + "<Notes>" + repeat ("<Note start=\"1e308\" len=\"nan\"/>", 30000) + "</Notes>" + tail,
     nullptr},
    {"manyStates",
     head + "<States>" + repeat ("<State id=\"1\"><Notes><Note/></Notes></State>", 20000) + "</States>" + tail,
     nullptr},
};

class Hostile : public ::testing::TestWithParam<HostileCase>
{
protected:
    juce::File folder = freshFolder ("hostile");
    // gtest destroys the fixture even after a failed assertion, so the folder goes away in either
    // case.
    ~Hostile () override { folder.deleteRecursively (); }
};

TEST_P (Hostile, NeverEndsByASignalAndAlwaysAnswers)
{
    const auto& c = GetParam ();
    const auto sketch = folder.getChildFile ("hostile.qv");
    writeBytes (sketch, sketchContainerBytes (c.text));
    // The hash is taken from the file on disk, so the write has to come first.
    const auto sha = fileSha256 (sketch).toStdString ();
    const auto out = folder.getChildFile ("clip.qvnotes");

    const auto probe = callTool ({"probe", sketch.getFullPathName ().toStdString ()});
    const auto extract = callTool ({"extract", sketch.getFullPathName ().toStdString (), "--source-sha256", sha,
                                    "--state", "1", "--out", out.getFullPathName ().toStdString ()});
    const auto extractLive =
        callTool ({"extract", sketch.getFullPathName ().toStdString (), "--source-sha256", sha, "--cache-dir",
                   folder.getChildFile ("cache").getFullPathName ().toStdString ()});

    for (const auto* call : {&probe, &extract, &extractLive})
    {
        EXPECT_EQ (call->run.signal, 0) << "killed by signal " << call->run.signal;
        EXPECT_TRUE (call->replyIsValid ()) << call->replyProblem << "\n" << call->run.out.substr (0, 400);
        EXPECT_NE (call->run.exitCode, -1);
    }

    if (c.error != nullptr)
    {
        for (const auto* call : {&probe, &extract, &extractLive})
        {
            EXPECT_EQ (call->run.exitCode, 2);
            EXPECT_EQ (call->error (), juce::String (c.error));
        }

        // Of the three calls, just the second was given this path, so this checks that a refused
        // extract leaves no file there.
        EXPECT_FALSE (out.exists ());
    }
}

INSTANTIATE_TEST_SUITE_P (Corpus, Hostile, ::testing::ValuesIn (hostileCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace

TEST (HostileIdentity, EveryControlCharacterComesBackAsItWas)
{
    const auto folder = freshFolder ("identity");
    juce::String id;
    // Starts at 1 because a zero character would end the string; with 0x7f added below, the
    // identity holds 32 characters.
    for (juce::juce_wchar c = 1; c < 32; ++c)
        id << juce::String::charToString (c);
    id << juce::String::charToString (0x7f);

    juce::XmlElement root ("Quirkstave");
    root.setAttribute ("schema", "quirkstave-sketch/1");
    root.setAttribute ("sketchId", id);
    const auto sketch = folder.getChildFile ("bell.qv");
    ASSERT_TRUE (writeBytes (sketch, sketchContainer (root)));

    const auto probe = callTool ({"probe", sketch.getFullPathName ().toStdString ()});
    ASSERT_TRUE (probe.replyIsValid ()) << probe.replyProblem << "\n" << probe.run.out;
    EXPECT_EQ (probe.reply["identity"]["sketch_id"].toString (), id);
    EXPECT_NE (probe.run.out.find ("\\u0007"), std::string::npos);
    EXPECT_EQ (probe.run.out.find ("\\a"), std::string::npos);
    folder.deleteRecursively ();
}
