/*
 * Runs the extract tool as a separate process and checks that its JSON reply, exit code, error
 * text and files on disk agree. A shared fixture writes one sketch and a few bad inputs, and takes
 * the sketch's hash. The argument table covers one command line per row, with placeholders filled
 * in from that fixture. Two further tests look closely at the fields of successful replies and at
 * the source hash reported on failure.
 */
#include "tests/extract/ExtractToolSupport.h"

#include "sketch/NoteXml.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// Keeps the pairing of reply codes and exit codes apart from the table, so a row's expected exit
// code also checks the code in the JSON. Both unknown_pattern and unknown_state share 4.
int exitCodeOf (const juce::String& code)
{
    if (code == "bad_request")
        return 1;
    if (code == "refused")
        return 2;
    if (code == "source_changed")
        return 3;
    if (code == "unknown_pattern" || code == "unknown_state")
        return 4;
    if (code == "output_exists")
        return 5;
    // An unlisted code gives a value that no row expects, so the comparison fails instead of
    // passing by chance.
    return -1;
}

/** A sketch with a live pattern 0 "Main" and a pattern 7 "Verse" with one stored state. */
class CommandLine : public ::testing::Test
{
protected:
    // Runs once per test suite, not once per test. ArgumentTable is a suite of its own, so the
    // folder is built anew for it and the static pointers are set again.
    static void SetUpTestSuite ()
    {
        folder = new juce::File (freshFolder ("command-line"));

        // The note counts differ on purpose: three at the root, two in Verse and one in its state.
        // The count in a reply therefore tells which of them was extracted.
        auto root = sketchRoot ({richNote (0), richNote (1), richNote (2)});
        auto* arrangement = root->createNewChildElement ("Arrangement");
        auto* main = arrangement->createNewChildElement ("Pattern");
        main->setAttribute ("id", 0);
        main->setAttribute ("name", "Main");
        main->setAttribute ("adopt", 1);
        auto* verse = arrangement->createNewChildElement ("Pattern");
        verse->setAttribute ("id", 7);
        verse->setAttribute ("name", "Verse");
        // addChildElement takes ownership of the element, so the unique pointer has to let go of
        // it.
        verse->addChildElement (writeNotesXml ({richNote (3), richNote (4)}).release ());
        auto* states = verse->createNewChildElement ("States");
        auto* state = states->createNewChildElement ("State");
        state->setAttribute ("id", 1);
        state->setAttribute ("name", "A");
        state->addChildElement (writeNotesXml ({richNote (5)}).release ());

        sketch = new juce::File (folder->getChildFile ("song.qv"));
        writeBytes (*sketch, sketchContainer (*root));
        // The hash is taken from the file on disk after writing, as the tool will see it.
        sha = new juce::String (fileSha256 (*sketch));

        folder->getChildFile ("a folder").createDirectory ();
        // One byte over 64 MiB. Truncating an empty file upwards sets the size without writing
        // that much data.
        const auto big = folder->getChildFile ("big.qv");
        big.create ();
        ::truncate (big.getFullPathName ().toRawUTF8 (), 64 * 1024 * 1024 + 1);
        // Ten is the length of the text without its terminating zero.
        writeBytes (folder->getChildFile ("text.qv"), juce::MemoryBlock ("plain text", 10));
    }

    static void TearDownTestSuite ()
    {
        folder->deleteRecursively ();
        delete folder;
        delete sketch;
        delete sha;
    }

    // These own their objects from SetUpTestSuite to TearDownTestSuite. Tests must leave the
    // sketch unchanged, since sha is computed only once.
    static juce::File* folder;
    static juce::File* sketch;
    static juce::String* sha;
};

juce::File* CommandLine::folder = nullptr;
juce::File* CommandLine::sketch = nullptr;
juce::String* CommandLine::sha = nullptr;

struct ArgumentCase
{
    // Used both in the gtest case name and in the output folder name, so it must be unique and
    // made of letters, digits or underscores.
    const char* name;
    std::vector<std::string> arguments; // {song}, {sha}, {SHA}, {out}, {dir} are filled in
    int exitCode;
    const char* error; // exact; empty: not checked
};

std::string repeatText (const std::string& piece, int count)
{
    std::string s;

    for (int i = 0; i < count; ++i)
        s += piece;

    return s;
}

// Two bytes but one character. Repeated 64 times it makes 128 bytes and is accepted, while 65 are
// refused, which shows that the version limit counts characters. It must be defined before the
// table, whose initialiser uses it.
const std::string eAcute = "\xc3\xa9";

// Some rows break two rules to fix which one is reported: a missing file comes before a wrong
// command, and an unknown pattern before a missing target. Ids are limited by digits as well as by
// value, so "0000000007" is refused although "007" is accepted as 7. The last row expects the
// damaged byte to come back as the Unicode replacement character, keeping the reply valid UTF-8.
const ArgumentCase argumentCases[] = {
    {"none", {}, 1, "usage: quirkstave-extract probe|extract <file.qv> [options]"},
    {"onlyTheCommand", {"probe"}, 1, "usage: quirkstave-extract probe|extract <file.qv> [options]"},
    {"probe", {"probe", "{song}"}, 0, ""},
    {"probeIgnoresOptions", {"probe", "{song}", "--nonsense", "--pattern"}, 0, ""},
    {"relativePath", {"probe", "song.qv"}, 1, "the sketch path must be absolute and exist"},
    {"homeRelativePath", {"probe", "~/song.qv"}, 1, "the sketch path must be absolute and exist"},
    {"aFolder", {"probe", "{dir}/a folder"}, 1, "the sketch path must be absolute and exist"},
    {"missingFile", {"extract", "{dir}/missing.qv"}, 1, "the sketch path must be absolute and exist"},
    {"wrongCommandMissingFile", {"PROBE", "{dir}/missing.qv"}, 1, "the sketch path must be absolute and exist"},
    {"wrongCommand", {"PROBE", "{song}"}, 1, "command must be probe or extract"},
    {"aDevice", {"probe", "/dev/zero"}, 1, "the sketch path must be absolute and exist"},
    {"sparseOverLimit", {"probe", "{dir}/big.qv"}, 2, "sketch larger than 64 MiB"},
    {"notASketch", {"probe", "{dir}/text.qv"}, 2, "not a Quirkstave sketch (bad container)"},
    {"strayArgument", {"extract", "{song}", "stray"}, 1, "unexpected argument stray"},
    {"unknownOption", {"extract", "{song}", "--colour", "red"}, 1, "unknown option --colour"},
    {"unknownOptionLast", {"extract", "{song}", "--colour"}, 1, "--colour needs a value"},
    {"valuelessPattern", {"extract", "{song}", "--source-sha256", "{sha}", "--pattern"}, 1, "--pattern needs a value"},
    {"duplicateOverwrite", {"extract", "{song}", "--overwrite", "--overwrite"}, 1, "duplicate option --overwrite"},
    {"duplicatePattern", {"extract", "{song}", "--pattern", "0", "--pattern", "0"}, 1, "duplicate option --pattern"},
    {"patternTenDigits",
     {"extract", "{song}", "--pattern", "0000000007"},
     1,
     "--pattern must be a non-negative decimal id"},
    {"patternNegative", {"extract", "{song}", "--pattern", "-1"}, 1, "--pattern must be a non-negative decimal id"},
    {"patternEmpty", {"extract", "{song}", "--pattern", ""}, 1, "--pattern must be a non-negative decimal id"},
    {"stateNotDecimal", {"extract", "{song}", "--state", "1.5"}, 1, "--state must be a non-negative decimal id"},
    {"shaMissing", {"extract", "{song}", "--out", "{out}"}, 1, "--source-sha256 <64 hex> is required (from probe)"},
    {"sha63",
     {"extract", "{song}", "--source-sha256", "{sha63}"},
     1,
     "--source-sha256 must be 64 hex characters (from probe)"},
    {"sha65",
     {"extract", "{song}", "--source-sha256", "{sha}0"},
     1,
     "--source-sha256 must be 64 hex characters (from probe)"},
    {"shaNotHex",
     {"extract", "{song}", "--source-sha256", "{shaG}"},
     1,
     "--source-sha256 must be 64 hex characters (from probe)"},
    {"shaOfOtherBytes",
     {"extract", "{song}", "--source-sha256", "{shaOther}", "--out", "{out}"},
     3,
     "the file's bytes are not the ones probed"},
    {"outRelative",
     {"extract", "{song}", "--source-sha256", "{sha}", "--out", "clip.qvnotes"},
     1,
     "--out must be an absolute path"},
    {"cacheRelative",
     {"extract", "{song}", "--source-sha256", "{sha}", "--cache-dir", "cache"},
     1,
     "--cache-dir must be an absolute path"},
    {"noTarget", {"extract", "{song}", "--source-sha256", "{sha}"}, 1, "--out or --cache-dir is required"},
    {"unknownPatternBeforeTarget",
     {"extract", "{song}", "--source-sha256", "{sha}", "--pattern", "3"},
     4,
     "no pattern with id 3"},
    {"stateZero",
     {"extract", "{song}", "--source-sha256", "{sha}", "--state", "0", "--out", "{out}"},
     4,
     "pattern 0 has no state 0"},
    {"appVersionEmpty",
     {"extract", "{song}", "--source-sha256", "{sha}", "--app-version", "", "--out", "{out}"},
     1,
     "--app-version must be 1-64 characters"},
    {"appVersionOne", {"extract", "{song}", "--source-sha256", "{sha}", "--app-version", "x", "--out", "{out}"}, 0, ""},
    {"appVersion64",
     {"extract", "{song}", "--source-sha256", "{sha}", "--app-version", repeatText (eAcute, 64), "--out", "{out}"},
     0,
     ""},
    {"appVersion65",
     {"extract", "{song}", "--source-sha256", "{sha}", "--app-version", repeatText (eAcute, 65), "--out", "{out}"},
     1,
     "--app-version must be 1-64 characters"},
    {"shaUpperCase", {"extract", "{song}", "--source-sha256", "{SHA}", "--out", "{out}"}, 0, ""},
    {"patternWithLeadingZeros",
     {"extract", "{song}", "--source-sha256", "{sha}", "--pattern", "007", "--out", "{out}"},
     0,
     ""},
    {"outWinsOverCache",
     {"extract", "{song}", "--source-sha256", "{sha}", "--cache-dir", "{dir}/cache", "--out", "{out}"},
     0,
     ""},
    {"damagedUtf8Argument", {"extract", "{song}", "--bogus\xff", "x"}, 1, "unknown option --bogus\xef\xbf\xbd"},
};

class ArgumentTable : public CommandLine, public ::testing::WithParamInterface<ArgumentCase>
{
};

TEST_P (ArgumentTable, OneJsonReplyWhoseCodeMatchesTheExitCode)
{
    const auto& c = GetParam ();
    // Each case has a folder of its own, so a failing case can check that nothing was created
    // there, whatever earlier cases wrote.
    const auto outFolder = folder->getChildFile (juce::String ("out-") + c.name);
    const auto out = outFolder.getChildFile ("clip.qvnotes").getFullPathName ().toStdString ();
    const auto shaText = sha->toStdString ();

    std::vector<std::string> arguments;

    for (auto argument : c.arguments)
    {
        // The braces keep {sha} from matching inside {sha63}. Dropping the first digit gives 63
        // characters, putting "g" in its place gives 64 with one that is not hex, and the row with
        // "{sha}0" gives 65.
        const std::pair<std::string, std::string> fills[] = {
            {"{song}", sketch->getFullPathName ().toStdString ()},
            {"{sha63}", shaText.substr (1)},
            {"{shaG}", "g" + shaText.substr (1)},
            {"{shaOther}", std::string (64, 'a')},
            {"{sha}", shaText},
            {"{SHA}", sha->toUpperCase ().toStdString ()},
            {"{out}", out},
            {"{dir}", folder->getFullPathName ().toStdString ()},
        };

        // Only the first occurrence of each placeholder in an argument is replaced.
        for (const auto& [from, to] : fills)
            if (auto at = argument.find (from); at != std::string::npos)
                argument.replace (at, from.size (), to);

        arguments.push_back (argument);
    }

    const auto call = callTool (arguments);

    // A crash or a malformed reply ends the case here, because the checks below read fields of the
    // reply.
    ASSERT_EQ (call.run.signal, 0);
    ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem << "\n" << call.run.out;
    EXPECT_EQ (call.run.exitCode, c.exitCode) << call.run.out;
    // Standard error stays empty on failure too; the explanation belongs in the JSON reply.
    EXPECT_TRUE (call.run.err.empty ()) << call.run.err;

    if (c.exitCode == 0)
    {
        EXPECT_TRUE (call.ok ());
        EXPECT_FALSE (call.reply.hasProperty ("code"));
    }
    else
    {
        EXPECT_FALSE (call.ok ());
        EXPECT_EQ (exitCodeOf (call.code ()), call.run.exitCode) << call.code ();

        if (*c.error != 0)
        {
            // Decoded as UTF-8 because the damaged argument row expects a character outside ASCII.
            EXPECT_EQ (call.error (), juce::String::fromUTF8 (c.error));
        }

        // Nothing is written on failure, not even a temporary file.
        EXPECT_FALSE (outFolder.exists ());
        // The cases share this folder, so in table order this also notices a cache left behind by
        // outWinsOverCache, which succeeds just before the last failing row.
        EXPECT_FALSE (folder->getChildFile ("cache").exists ());
    }
}

// Names the cases after their rows instead of by index, so a failure points straight to its row.
INSTANTIATE_TEST_SUITE_P (Cases, ArgumentTable, ::testing::ValuesIn (argumentCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (CommandLine, SuccessfulRepliesCarryWhatWasAskedFor)
{
    const auto outFolder = folder->getChildFile ("replies");
    const auto out = outFolder.getChildFile ("verse.qvnotes");
    const auto cacheDir = folder->getChildFile ("unused-cache");

    // Combines the lenient spellings, an upper-case hash and a padded id, with both targets at
    // once.
    auto call = callTool ({"extract", sketch->getFullPathName ().toStdString (), "--source-sha256",
                           sha->toUpperCase ().toStdString (), "--pattern", "007", "--state", "1", "--app-version",
                           "tester 1", "--cache-dir", cacheDir.getFullPathName ().toStdString (), "--out",
                           out.getFullPathName ().toStdString ()});

    ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
    // The reply gives the hash as fileSha256 writes it, not in the upper case that was passed in.
    EXPECT_EQ (call.text ("source_sha256"), *sha);
    EXPECT_EQ (call.text ("clip_sha256"), fileSha256 (out));
    EXPECT_EQ (call.text ("out"), out.getFullPathName ());
    EXPECT_EQ (static_cast<juce::int64> (call.reply["bytes"]), out.getSize ());
    EXPECT_FALSE (static_cast<bool> (call.reply["cached"]));
    EXPECT_FALSE (static_cast<bool> (call.reply["repaired"]));
    // One note means that the stored state was used: Verse itself holds two and the root three.
    EXPECT_EQ (static_cast<int> (call.reply["notes"]), 1);
    EXPECT_EQ (static_cast<int> (call.reply["pattern"]), 7);
    EXPECT_EQ (call.text ("pattern_name"), "Verse");
    EXPECT_EQ (static_cast<int> (call.reply["state"]), 1);
    EXPECT_EQ (call.text ("native_format"), "quirkstave-notes/v1");
    // With --out given, the cache folder is not even created.
    EXPECT_FALSE (cacheDir.exists ());

    const auto clip = juce::parseXML (out);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getStringAttribute ("app_version"), "tester 1");
    EXPECT_EQ (clip->getStringAttribute ("pattern"), "Verse");

    const juce::StringArray keys{"ok",       "source_sha256", "clip_sha256", "out",          "bytes", "cached",
                                 "repaired", "notes",         "pattern",     "pattern_name", "state", "native_format"};
    juce::StringArray seen;

    for (const auto& property : call.reply.getDynamicObject ()->getProperties ())
        seen.add (property.name.toString ());

    // Both arrays are compared in order, so this fixes the order of the keys as well as the set. A
    // new reply field has to be added here in its place.
    EXPECT_EQ (seen, keys);
}

TEST_F (CommandLine, AFailureBeforeHashingReportsAnEmptySourceHash)
{
    const auto text = folder->getChildFile ("text.qv");
    const auto call = callTool ({"extract", text.getFullPathName ().toStdString (), "--source-sha256",
                                 std::string (64, '0'), "--out", "/nonexistent/clip.qvnotes"});

    EXPECT_EQ (call.run.exitCode, 2);
    EXPECT_EQ (call.code (), "refused");
    // Presence is checked apart from the value, so a reply that left the key out could not pass as
    // one with an empty hash.
    ASSERT_TRUE (call.reply.hasProperty ("source_sha256"));
    EXPECT_EQ (call.text ("source_sha256"), "");

    // Here the sketch can be read and only the expected hash is wrong. The reply carries the hash
    // of the actual bytes, not the one that was passed in.
    const auto changed = callTool ({"extract", sketch->getFullPathName ().toStdString (), "--source-sha256",
                                    std::string (64, 'a'), "--out", "/nonexistent/clip.qvnotes"});
    EXPECT_EQ (changed.text ("source_sha256"), *sha);
}
} // namespace
