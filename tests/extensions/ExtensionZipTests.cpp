/*
 * Tests checking and installing an extension from a zip. makeZip builds the zips through Python,
 * so they can hold entries an ordinary packer wouldn't write. checkExtensionZip goes first: it
 * returns an empty string or the reason for a refusal, and fills a ZipCheckInfo with the root
 * folder inside the zip and the installed copy to replace. installExtensionZip then takes the same
 * zip and info, and its result is read the same way.
 */
#include "extensions/runtime/ExtensionZip.h"
#include "tests/extensions/ExtensionFixtures.h"

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
/** A zip made by python3's zipfile from (name, content) pairs; a content starting "LINK:" makes
    a symbolic-link entry pointing at the rest, "SIZE:" a declared-small entry that is bigger; a
    DEL in a name is stored as a lone lead byte 0xF0. */
juce::File makeZip (const juce::File& where, const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    // The entries are pasted into a Python script, so a name can't hold a single quote, and a
    // content can't hold three in a row or a backslash that Python would read as an escape.
    juce::String py = "import zipfile, stat\nz = zipfile.ZipFile('" + where.getFullPathName () + "', 'w')\n";
    for (const auto& [name, content] : entries)
    {
        // BIG: takes a byte count and lets Python make the data, so BIG:1048577 gives an entry of
        // 1 MB plus one byte without a huge command line.
        if (content.startsWith ("LINK:"))
            py << "i = zipfile.ZipInfo(r'" << name << "')\ni.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
               << "z.writestr(i, '" << content.substring (5) << "')\n";
        else if (content.startsWith ("BIG:"))
            py << "z.writestr(r'" << name << "', 'x' * " << content.substring (4) << ")\n";
        else
            py << "z.writestr(r'" << name << "', '''" << content << "''')\n";
    }
    // A lone 0xF0 isn't valid UTF-8, so the name is patched in the finished file. The replacement
    // reaches both the local header and the central directory, and swapping one byte for one byte
    // keeps the zip's offsets right.
    py << "z.close()\nd = open(z.filename, 'rb').read()\n";
    for (const auto& [name, content] : entries)
        if (name.containsChar (0x7f))
            py << "d = d.replace(r'" << name << "'.encode(), r'" << name << "'.encode().replace(b'\\x7f', b'\\xf0'))\n";
    py << "open(z.filename, 'wb').write(d)\n";
    juce::ChildProcess p;
    // The script is an argument of its own, with no shell to quote for. ASSERT can't be used here
    // because the function returns a value.
    EXPECT_TRUE (p.start (juce::StringArray{"/usr/bin/python3", "-c", py}));
    p.waitForProcessToFinish (20000);
    EXPECT_EQ (p.getExitCode (), 0u) << p.readAllProcessOutput ();
    return where;
}

const juce::String manifest = "{\"id\": \"beat\", \"name\": \"Beat\", \"version\": \"2\"}";
const juce::String script = "qvz.command({id: 'c', run: function () { return {}; }});";

/** Every file under the home, so nothing may land outside the Extensions folders. */
juce::StringArray filesUnder (const juce::File& root)
{
    juce::StringArray out;
    for (const auto& e : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        out.add (e.getFile ().getRelativePathFrom (root));
    out.sort (false);
    return out;
}
} // namespace

using ExtensionZip = ExtensionTest;

TEST_F (ExtensionZip, HostileZipsAreRefusedBeforeAnythingIsWritten)
{
    // An empty expected text means the zip is accepted. lib/../main.js is refused though it would
    // end up inside the folder. AUX and COM3 are reserved on Windows in upper or lower case, even
    // with an extension, while com10 isn't. data.json is exactly 5 MB, so the manifest's own bytes
    // take the total over. In the beat/ case readme.txt lies outside that folder, so beat/ can't
    // be taken as the root.
    struct Case
    {
        std::vector<std::pair<juce::String, juce::String>> entries;
        juce::String expected;
    } cases[] = {
        {{{"manifest.json", manifest}, {"../x.js", "1"}}, "it has a file outside its folder (../x.js)"},
        {{{"manifest.json", manifest}, {"/abs.js", "1"}}, "it has a file with an unusual path (/abs.js)"},
        {{{"manifest.json", manifest}, {"a\\b.js", "1"}}, "it has a file with an unusual path (a\\b.js)"},
        {{{"manifest.json", manifest}, {"C:x.js", "1"}}, "it has a file with an unusual path (C:x.js)"},
        {{{"manifest.json", manifest}, {"lib/../main.js", "1"}}, "it has a file outside its folder (lib/../main.js)"},
        {{{"manifest.json", manifest}, {"evil.js", "LINK:/etc/passwd"}},
         "evil.js is a link - an extension holds only its own files"},
        {{{"manifest.json", manifest}, {"aux.json", "1"}}, "it has a file name Windows can't use (aux.json)"},
        {{{"manifest.json", manifest}, {"x/COM3.md", "1"}}, "it has a file name Windows can't use (x/COM3.md)"},
        {{{"manifest.json", manifest}, {"com10.js", "1"}, {"main.js", script}}, ""},
        {{{"manifest.json", manifest}, {"main.ts", "1"}},
         "main.ts can't be in an extension (only .js, .json, .md, .txt and PNG / JPEG images)"},
        {{{"manifest.json", manifest}, {"x\x7f.ts", "1"}},
         "x" + juce::String::charToString (0xfffd)
             + ".ts can't be in an extension (only .js, .json, .md, .txt and PNG / JPEG images)"},
        {{{"manifest.json", manifest}, {"LICENSE", "1"}},
         "LICENSE can't be in an extension (only .js, .json, .md, .txt and PNG / JPEG images)"},
        {{{"manifest.json", manifest}, {"icon.png", "BIG:1048577"}}, "icon.png is over 1 MB"},
        {{{"manifest.json", manifest}, {"data.json", "BIG:5242880"}}, "it's over 5 MB"},
        {{{"beat/manifest.json", manifest}, {"readme.txt", "1"}},
         "there's no manifest.json in it - is it a Quirkstave extension?"},
        {{{"manifest.json", "[1]"}}, "its manifest.json isn't valid"},
        {{{"manifest.json", "{\"id\": \"Beat\"}"}},
         "its manifest.json id isn't valid (lowercase letters, digits, - or _)"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const auto zip = makeZip (home.path ().getSiblingFile ("zip" + juce::String (++n) + ".zip"), c.entries);
        ZipCheckInfo info;
        EXPECT_EQ (checkExtensionZip (zip, info), c.expected) << c.entries.back ().first;
        zip.deleteFile ();
    }
    // The check writes no file: no entry of these zips is anywhere.
    for (const auto& path : filesUnder (home.path ()))
        EXPECT_FALSE (path.endsWith (".js") || path.endsWith (".md") || path.endsWith (".ts")) << path;
    EXPECT_FALSE (home.path ().getSiblingFile ("x.js").exists ());
    EXPECT_FALSE (extensionsFolder ().exists ());
}

TEST_F (ExtensionZip, EntryCountsAndIgnoredFiles)
{
    std::vector<std::pair<juce::String, juce::String>> entries{{"manifest.json", manifest}, {"main.js", script}};
    // 298 and the two real files make 300. The __MACOSX names have no allowed extension, yet the
    // zip passes: such entries are ignored as content but still count towards the limit, as
    // .DS_Store does below.
    for (int i = 0; i < 298; ++i)
        entries.push_back ({"__MACOSX/f" + juce::String (i), "x"});
    ZipCheckInfo info;
    auto zip = makeZip (home.path ().getChildFile ("300.zip"), entries);
    EXPECT_EQ (checkExtensionZip (zip, info), "");
    entries.push_back ({".DS_Store", "x"});
    zip = makeZip (home.path ().getChildFile ("301.zip"), entries);
    EXPECT_EQ (checkExtensionZip (zip, info), "it has more than 300 files");
}

TEST_F (ExtensionZip, InstallsAFolderZipAndReplacesTheInstalledCopy)
{
    const auto zip = makeZip (home.path ().getChildFile ("beat.zip"),
                              {{"beat/manifest.json", manifest}, {"beat/main.js", script}, {"beat/lib/x.md", "doc"}});
    // An installed copy in a folder of another name keeps that name; the old one goes to the trash.
    const auto old = writeExtension ("My Beat", manifest.replace ("\"2\"", "\"1\""), "old");
    // The installed copy is matched by the id in its manifest, beat, not by its folder name. The
    // check also finds the beat/ prefix, which the install strips, so main.js lands in My Beat and
    // not in My Beat/beat.
    ZipCheckInfo info;
    ASSERT_EQ (checkExtensionZip (zip, info), "");
    EXPECT_EQ (info.rootPrefix, "beat/");
    EXPECT_EQ (info.installedVersion, "1");
    ASSERT_EQ (installExtensionZip (zip, info), "");
    EXPECT_EQ (old.getChildFile ("main.js").loadFileAsString (), script);
    EXPECT_TRUE (old.getChildFile ("lib/x.md").existsAsFile ());
    EXPECT_FALSE (old.getChildFile ("beat").exists ());
    // This is the trash layout of Linux desktops: the folder goes under files, and a .trashinfo of
    // the same name records where it came from.
    const auto trash = home.path ().getChildFile (".local/share/Trash");
    EXPECT_EQ (trash.getChildFile ("files/My Beat/main.js").loadFileAsString (), "old");
    EXPECT_TRUE (trash.getChildFile ("info/My Beat.trashinfo").loadFileAsString ().contains ("Path="));
    EXPECT_FALSE (extensionsAppDataFolder ().getChildFile ("Installing/beat").exists ());
}

TEST_F (ExtensionZip, ALinkedFolderIsNoInstalledCopy)
{
    const auto elsewhere = home.path ().getChildFile ("elsewhere");
    elsewhere.createDirectory ();
    elsewhere.getChildFile ("manifest.json").replaceWithText (manifest);
    extensionsFolder ().createDirectory ();
    // The linked folder's manifest has the id beat, so following the link would make it the copy
    // to replace, and the install would touch a folder that lives outside Extensions. A new
    // folder, beat, is made instead.
    ASSERT_TRUE (elsewhere.createSymbolicLink (extensionsFolder ().getChildFile ("linked"), true));
    const auto zip = makeZip (home.path ().getChildFile ("b.zip"), {{"manifest.json", manifest}, {"main.js", script}});
    ZipCheckInfo info;
    ASSERT_EQ (checkExtensionZip (zip, info), "");
    EXPECT_TRUE (info.installedFolder.isEmpty ());
    ASSERT_EQ (installExtensionZip (zip, info), "");
    EXPECT_TRUE (elsewhere.getChildFile ("manifest.json").existsAsFile ()); // untouched
    EXPECT_TRUE (extensionsFolder ().getChildFile ("beat/main.js").existsAsFile ());
}

TEST_F (ExtensionZip, AForeignFolderOfTheSameNameIsRefused)
{
    // With no installed copy, the target folder is named after the id. This one holds no manifest
    // to show that it is the extension, so the check refuses before any install.
    extensionsFolder ().getChildFile ("beat").createDirectory ();
    const auto zip = makeZip (home.path ().getChildFile ("c.zip"), {{"manifest.json", manifest}});
    ZipCheckInfo info;
    EXPECT_EQ (checkExtensionZip (zip, info),
               "Extensions already has a folder named \"beat\" that isn't this extension");
}

// A relative or empty HOME must not put the extension folders in the filesystem root, where an
// install as root would write: every folder is empty and the install says why it can't go on.
TEST_F (ExtensionZip, AnUnusableHomeGivesNoFoldersAndRefusesTheInstall)
{
    const auto zip =
        makeZip (home.path ().getChildFile ("beat.zip"), {{"beat/manifest.json", manifest}, {"beat/main.js", script}});
    extensionsFolder (); // the process's one-time folder moves run under the usable home
    // The check still accepts the zip without a usable home; the install is what refuses. Joining
    // an empty HOME or / with the folder name would give /Extensions, which is looked for after
    // the loop.
    for (const char* value : {"", "relative/home", "/"})
    {
        SCOPED_TRACE (value);
        ::setenv ("HOME", value, 1);
        for (const auto& folder :
             {extensionsFolder (), extensionsAppDataFolder (), extensionStorePath ("beat"), trustFilePath ()})
            EXPECT_EQ (folder.getFullPathName (), "");
        ZipCheckInfo info;
        ASSERT_EQ (checkExtensionZip (zip, info), "");
        EXPECT_EQ (installExtensionZip (zip, info), "there's no usable home folder to install it in");
    }
    EXPECT_FALSE (juce::File ("/Extensions").exists ());
    EXPECT_FALSE (juce::File ("/Installing").exists ());
}
