/*
 * Runs the extension file helpers against real files on disk: library state, per-tool UI state,
 * the log, limited stream reading and the folder signature. State is loaded, changed through
 * shared JUCE objects, saved, and then checked from outside as raw text or by Python's JSON
 * parser, so a mistake shared by the writer and the reader would still show. The tests use the
 * paths that the helpers return, so they act on the same library.json and the same log. For that
 * reason each test sets up the content it depends on before checking it.
 */
#include "extensions/files/ExtensionFiles.h"
#include "settings/Folders.h"
#include "tests/settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quirkstave;

namespace
{
// Pastes the expression into a Python print call with the parsed file bound to d, so
// comma-separated values come back joined by single spaces. The file path travels as an argument
// and needs no quoting. A Python error is returned as text too, since JUCE captures both output
// streams by default, and then shows up in the failed comparison.
juce::String pythonReads (const juce::File& file, const char* expression)
{
    juce::ChildProcess python;
    const juce::String script =
        juce::String ("import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\nprint(") + expression + ")";
    EXPECT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName ()}));
    return python.readAllProcessOutput ().trim ();
}
} // namespace

TEST (ExtensionFiles, LibraryStateSurvivesDamageAndIsReadBackByPython)
{
    const auto path = libraryStatePath ();
    EXPECT_EQ (path.getFileName (), "library.json");
    EXPECT_EQ (path.getParentDirectory ().getFileName (), "Extensions");
    // Four kinds of damage: valid JSON of the wrong type, no JSON at all, an object cut short, and
    // an empty file. Each has to load as an object without members.
    for (const char* damaged : {"[1,2,3]", "plain text", "{\"starred\": [", ""})
    {
        path.getParentDirectory ().createDirectory ();
        path.replaceWithText (damaged);
        const auto state = loadLibraryState ();
        // Has to stop the test, because getDynamicObject on the next line gives null for anything
        // but an object.
        ASSERT_TRUE (state.isObject ()) << damaged;
        EXPECT_EQ (state.getDynamicObject ()->getProperties ().size (), 0) << damaged;
    }
    auto state = loadLibraryState ();
    state.getDynamicObject ()->setProperty ("starred", juce::Array<juce::var>{"a.b", "c"});
    // childObject adds the missing member and returns a var that shares its object with state, so
    // setting a property on the result changes what is saved.
    childObject (state, "shortcuts").getDynamicObject ()->setProperty ("a.b/t", "ctrl + alt + K");
    state.getDynamicObject ()->setProperty ("unknown", 5);
    ASSERT_TRUE (saveLibraryState (state));
    EXPECT_EQ (pythonReads (path, "d['starred'], d['shortcuts']['a.b/t'], d['unknown']"),
               "['a.b', 'c'] ctrl + alt + K 5");
    EXPECT_TRUE (path.loadFileAsString ().contains ("\r\n"));
    EXPECT_EQ (starredExtensionIds (loadLibraryState ()), juce::StringArray ({"a.b", "c"}));
    // Starts with a stale entry: a size of 1 afterwards shows that loading replaces the map
    // instead of adding to it. The size is checked before the lookup because operator[] would
    // insert a missing key.
    std::map<juce::String, juce::String> shortcuts{{"old", "x"}};
    loadToolShortcuts (shortcuts);
    EXPECT_EQ (shortcuts.size (), 1u);
    EXPECT_EQ (shortcuts["a.b/t"], "ctrl + alt + K");

    // Unchanged state is not written again.
    const auto written = path.getLastModificationTime ();
    juce::Thread::sleep (20);
    ASSERT_TRUE (saveLibraryState (loadLibraryState ()));
    EXPECT_EQ (path.getLastModificationTime (), written);
}

TEST (ExtensionFiles, AFailedWriteKeepsTheOldFile)
{
    auto state = loadLibraryState ();
    state.getDynamicObject ()->setProperty ("devMode", true);
    ASSERT_TRUE (saveLibraryState (state));
    const auto before = libraryStatePath ().loadFileAsString ();
    // A full disk: the new text does not fit, library.json keeps what it held.
    state.getDynamicObject ()->setProperty ("devMode", false);
    // The state has to differ from the file, since an unchanged one is not written and could not
    // fail. The 20000 characters also push the text well past the 4096 limit set below.
    state.getDynamicObject ()->setProperty ("padding", juce::String::repeatedString ("x", 20000));
    {
        // Lives only inside these braces, so its destructor has run before the file is read back.
        test::FileSizeLimit limit (4096);
        EXPECT_FALSE (saveLibraryState (state));
    }
    EXPECT_EQ (libraryStatePath ().loadFileAsString (), before);
}

TEST (ExtensionFiles, ToolStateFilesAreNamedBySanitisedIdsAndSaved)
{
    // The space and the exclamation mark are dropped, while the dot in "a.b" further down is kept.
    // An id with no usable character leaves just the suffix.
    EXPECT_EQ (toolUiStatePath ("my tool!").getFileName (), "mytool.ui.json");
    EXPECT_EQ (toolUiStatePath (" !?").getFileName (), ".ui.json");
    auto state = loadToolUiState ("a.b");
    EXPECT_TRUE (state.isObject ());
    auto tool = childObject (state, "shape");
    tool.getDynamicObject ()->setProperty ("tab", 2);
    ASSERT_TRUE (saveToolUiState ("a.b", state));
    EXPECT_EQ (pythonReads (toolUiStatePath ("a.b"), "d['shape']['tab']"), "2");
    EXPECT_EQ ((int) loadToolUiState ("a.b")["shape"]["tab"], 2);

    // The number 3 under "n" is not an object, so childObject puts a new object in its place, in
    // the parent as well as in the result.
    juce::var parent (new juce::DynamicObject ());
    parent.getDynamicObject ()->setProperty ("n", 3);
    EXPECT_TRUE (childObject (parent, "n").isObject ());
    EXPECT_TRUE (parent["n"].isObject ());
}

TEST (ExtensionFiles, AStateThatWouldNotReadBackIsNeverWrittenNorAToolFileThatCantBeRead)
{
    auto state = loadLibraryState ();
    state.getDynamicObject ()->setProperty ("devMode", true);
    ASSERT_TRUE (saveLibraryState (state));
    const auto before = libraryStatePath ().loadFileAsString ();
    // One round gives [1], two give [[1]], and 256 rounds give 256 nested arrays. The state object
    // around them makes 257 levels, one more than the reader accepts.
    juce::var deep (1);
    for (int i = 0; i < 256; ++i)
        deep = juce::var (juce::Array<juce::var>{deep});
    state.getDynamicObject ()->setProperty ("deep", deep);
    EXPECT_FALSE (saveLibraryState (state)) << "257 levels in the file: the reader stops at 256";
    EXPECT_EQ (libraryStatePath ().loadFileAsString (), before);
    // The refused save leaves a file that still loads, with the value from the earlier save.
    EXPECT_TRUE ((bool) loadLibraryState ()["devMode"]);

    EXPECT_TRUE (extensionLogPath ().loadFileAsString ().contains ("library.json was not written"));

    // A tool's file holds its presets: loaded as empty when damaged, but never saved over.
    const auto tool = toolUiStatePath ("a.b");
    tool.getParentDirectory ().createDirectory ();
    ASSERT_TRUE (tool.replaceWithText ("{\"shape\": {\"presets\": "));
    auto fresh = loadToolUiState ("a.b");
    EXPECT_TRUE (fresh.isObject ()) << "read as empty";
    childObject (fresh, "shape").getDynamicObject ()->setProperty ("tab", 2);
    // The fresh state is itself valid; what blocks the save is the unreadable file already on
    // disk. Library state is treated differently: the first test saves over an emptied
    // library.json.
    EXPECT_FALSE (saveToolUiState ("a.b", fresh));
    EXPECT_EQ (tool.loadFileAsString (), "{\"shape\": {\"presets\": ");
    EXPECT_TRUE (
        extensionLogPath ().loadFileAsString ().contains ("a.b.ui.json can't be read, so it was left as it is"));
}

TEST (ExtensionFiles, TheLogRotatesAboveOneMebibyteAndKeepsEntriesOnOneLine)
{
    const auto log = extensionLogPath ();
    log.getParentDirectory ().createDirectory ();
    // Fills the log to exactly the limit, one byte per character. The first append finds it not
    // yet above the limit and adds its line without rotating; the second finds it above, moves it
    // to old.log and starts a new log. No old.log may be left from before, or the first check
    // fails.
    log.replaceWithText (juce::String::repeatedString ("x", (int) extensionLogRotateBytes));
    appendExtensionLog ("at the limit");
    EXPECT_FALSE (log.getSiblingFile ("old.log").existsAsFile ());
    appendExtensionLog ("over it now");
    EXPECT_TRUE (log.getSiblingFile ("old.log").existsAsFile ());
    const auto text = log.loadFileAsString ();
    // The time of day, two spaces, the text.
    const auto last = juce::StringArray::fromLines (text.trimEnd ())[0];
    EXPECT_TRUE (text.endsWith ("\r\n")) << text;
    // 8 characters of time, 2 spaces and 11 of text make 21.
    EXPECT_EQ (last.length (), 8 + 2 + juce::String ("over it now").length ()) << last;
    EXPECT_TRUE (last.substring (0, 8).containsOnly ("0123456789:") && last.substring (8) == "  over it now") << last;

    // Carriage return, line feed and tab each become one space, so text with a line break in it
    // can't pass for a second entry. That is why two spaces follow "forged" and one follows
    // "line".
    appendExtensionLog ("forged\r\n12:00:00  line\ttab");
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString ().trimEnd ());
    EXPECT_EQ (lines.size (), 2);
    EXPECT_EQ (lines[1].substring (8), "  forged  12:00:00  line tab") << lines[1];
}

TEST (ExtensionFiles, StreamsAreReadWithinTheirLimits)
{
    juce::MemoryBlock source;
    source.setSize (200000, true);
    std::atomic<bool> cancelled{false};
    struct Case
    {
        size_t limit;
        double seconds;
        bool ok;
    };
    // A stream exactly as long as the limit passes and one byte more fails. With zero seconds
    // allowed, the read fails although the size would fit.
    for (const auto& c : {Case{200000, 5.0, true}, Case{199999, 5.0, false}, Case{200000, 0.0, false}})
    {
        juce::MemoryInputStream in (source, false);
        juce::MemoryBlock out;
        EXPECT_EQ (readStreamLimited (in, out, c.limit, cancelled, c.seconds), c.ok) << c.limit << " " << c.seconds;
    }
    cancelled = true;
    juce::MemoryInputStream in (source, false);
    juce::MemoryBlock out;
    // The limit of 1048576 bytes is ample for 200000, so only the cancel flag can cause the
    // failure. Nothing may reach the output block.
    EXPECT_FALSE (readStreamLimited (in, out, 1 << 20, cancelled, 5.0));
    EXPECT_EQ (out.getSize (), 0u);
}

TEST (ExtensionFiles, TheFolderSignatureListsScriptsAndJsonWithTimeAndSize)
{
    const auto root = documentsDataFolder ().getChildFile ("Extensions");
    root.deleteRecursively ();
    EXPECT_EQ (extensionFolderSignature (), "") << "no folder";
    const auto script = root.getChildFile ("alpha/main.js");
    script.getParentDirectory ().createDirectory ();
    script.replaceWithText ("run ()");
    root.getChildFile ("alpha/manifest.json").replaceWithText ("{}");
    root.getChildFile ("alpha/readme.md").replaceWithText ("words");
    root.getChildFile ("alpha/deep/er/tool.js").create ();
    // Left out of the listing: the patterns match by case here, which the count of 4 below relies
    // on.
    root.getChildFile ("alpha/LOUD.JS").replaceWithText ("x");
    // The link points back at alpha. If it were followed, the scripts in alpha would be listed a
    // second time under linked/.
    ASSERT_TRUE (root.getChildFile ("alpha").createSymbolicLink (root.getChildFile ("linked"), true));
    ASSERT_TRUE (script.createSymbolicLink (root.getChildFile ("alias.js"), true));

    // The same files as the toolkit's own listing of the folder, links to folders not followed.
    juce::StringArray expected;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*.js;*.json", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
        expected.add (entry.getFile ().getRelativePathFrom (root) + ":" + juce::String (entry.getFileSize ()));
    const auto signature = extensionFolderSignature ();
    juce::StringArray listed;
    // Turns path:time:size into path:size, for example alpha/main.js:1767000000001:6 into
    // alpha/main.js:6, since the expected list has no times. Items end with a semicolon, so the
    // empty last token is skipped.
    for (const auto& item : juce::StringArray::fromTokens (signature, ";", ""))
        if (item.isNotEmpty ())
            listed.add (item.upToFirstOccurrenceOf (":", false, false) + ":"
                        + item.fromLastOccurrenceOf (":", false, false));
    // Both lists are sorted because neither listing promises an order.
    expected.sort (false);
    listed.sort (false);
    EXPECT_EQ (listed, expected) << signature;
    EXPECT_EQ (listed.size (), 4) << signature; // main.js, manifest.json, deep/er/tool.js and the linked alias.js
    // The signature holds milliseconds. Dividing by 1000 leaves the leading digits, which match as
    // the start of that number.
    EXPECT_TRUE (signature.contains ("alpha/main.js:"
                                     + juce::String (script.getLastModificationTime ().toMilliseconds () / 1000)))
        << signature;

    root.getChildFile ("alpha/readme.md").replaceWithText ("other words");
    EXPECT_EQ (extensionFolderSignature (), signature) << "other kinds of file are not watched";

    // A second save within the same second, of the same size, is still seen.
    auto setModified = [&script] (long nanoseconds)
    {
        const timespec times[2] = {{0, UTIME_OMIT}, {1767000000, nanoseconds}};
        ASSERT_EQ (utimensat (AT_FDCWD, script.getFullPathName ().toRawUTF8 (), times, 0), 0);
    };
    setModified (1000000);
    const auto first = extensionFolderSignature ();
    EXPECT_TRUE (first.contains ("alpha/main.js:1767000000001:6;")) << first;
    // Also six characters, so only the time can tell the two versions apart. The rewrite changes
    // the modification time, so setModified has to come after it.
    script.replaceWithText ("ran ()");
    setModified (2000000);
    EXPECT_NE (extensionFolderSignature (), first);
}
