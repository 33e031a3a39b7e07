#include "settings/AtomicFile.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quirkstave;

using quirkstave::test::allNames;
using quirkstave::test::FileSizeLimit;
using quirkstave::test::TempHome;
using quirkstave::test::TmpfsMount;

namespace
{
juce::String bigText (int bytes)
{
    return juce::String::repeatedString ("0123456789abcdef", bytes / 16);
}
} // namespace

TEST (AtomicFile, WritesReplacesAndLeavesNoTemporaryBehind)
{
    TempHome home;
    const auto target = home.path ().getChildFile ("doc.json");

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("first")).wasOk ());
    EXPECT_EQ (target.loadFileAsString (), "first");

    ::chmod (target.getFullPathName ().toRawUTF8 (), 0600);
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("second, longer")).wasOk ());
    EXPECT_EQ (target.loadFileAsString (), "second, longer");

    struct stat info
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &info);
    EXPECT_EQ (info.st_mode & 0777, 0600u) << "the replaced file keeps its permissions";

    EXPECT_EQ (allNames (home.path ()).joinIntoString (","), ".cache,.config,.local,Desktop,Documents,Music,doc.json");
}

TEST (AtomicFile, SameBytesAreNotRewrittenUnlessAsked)
{
    TempHome home;
    const auto target = home.path ().getChildFile ("same.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("abc")).wasOk ());

    struct stat before
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &before);

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("abc")).wasOk ());
    struct stat same
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &same);
    EXPECT_EQ (same.st_ino, before.st_ino) << "identical bytes: the file was left alone";

    AtomicWriteOptions always;
    always.skipIfUnchanged = false;
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("abc"), always).wasOk ());
    struct stat rewritten
    {
    };
    ::stat (target.getFullPathName ().toRawUTF8 (), &rewritten);
    EXPECT_NE (rewritten.st_ino, before.st_ino) << "asked to rewrite: a new file replaced it";
}

TEST (AtomicFile, RefusesWhatCannotBeATarget)
{
    TempHome home;

    struct Case
    {
        const char* what;
        juce::File target;
    };

    const Case cases[] = {{"no file", juce::File ()},
                          {"a folder", home.path ().getChildFile ("Documents")},
                          {"a missing folder", home.path ().getChildFile ("missing/doc.txt")}};

    for (const auto& c : cases)
    {
        const auto result = writeFileAtomically (c.target, juce::String ("x"));
        EXPECT_TRUE (result.failed ()) << c.what;
        EXPECT_TRUE (result.getErrorMessage ().isNotEmpty ()) << c.what;
    }
}

// A write cut short by the file-size limit fails the way a full disk does; the old file stays.
TEST (AtomicFile, ShortWriteKeepsOldFileAndRemovesTemporary)
{
    TempHome home;
    const auto folder = home.path ().getChildFile ("limited");
    folder.createDirectory ();
    const auto target = folder.getChildFile ("big.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("old contents")).wasOk ());

    for (const int size : {2000, 40000, 3 * 1024 * 1024})
    {
        juce::Result result = juce::Result::ok ();
        {
            FileSizeLimit limit (1000);
            result = writeFileAtomically (target, bigText (size));
        }

        EXPECT_TRUE (result.failed ()) << size;
        EXPECT_EQ (target.loadFileAsString (), "old contents") << size;
        EXPECT_EQ (allNames (folder).joinIntoString (","), "big.txt") << size;
    }
}

TEST (AtomicFile, FullDiskKeepsOldFile)
{
    TempHome home;
    TmpfsMount disk (home.path ().getChildFile ("small"), "64k");

    if (! disk.ok ())
        GTEST_SKIP () << "mounting a tmpfs was refused here; the file-size-limit case covers the failure path";

    const auto target = home.path ().getChildFile ("small/doc.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("old contents")).wasOk ());
    disk.fill ();

    const auto result = writeFileAtomically (target, bigText (20000));
    EXPECT_TRUE (result.failed ());
    EXPECT_EQ (target.loadFileAsString (), "old contents");
    EXPECT_EQ (allNames (target.getParentDirectory ()).joinIntoString (","), "doc.txt,filler");
}

TEST (AtomicFile, ReadOnlyFolderKeepsOldFile)
{
    TempHome home;
    TmpfsMount disk (home.path ().getChildFile ("ro"), "64k");

    if (! disk.ok ())
        GTEST_SKIP () << "mounting a tmpfs was refused here; the file-size-limit case covers the failure path";

    const auto target = home.path ().getChildFile ("ro/doc.txt");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("old contents")).wasOk ());
    ASSERT_TRUE (disk.makeReadOnly ());

    const auto result = writeFileAtomically (target, juce::String ("new"));
    EXPECT_TRUE (result.failed ());
    EXPECT_TRUE (result.getErrorMessage ().contains ("Read-only")) << result.getErrorMessage ();
    EXPECT_EQ (target.loadFileAsString (), "old contents");
}

TEST (AtomicFile, TemporaryNamesFollowTheirStyle)
{
    const juce::File target ("/some/folder/settings.json");

    const auto plain = atomic_file_detail::temporaryFileFor (target, false).getFileName ();
    EXPECT_TRUE (plain.startsWith ("settings.json.tmp-")) << plain;
    const auto hex = plain.fromFirstOccurrenceOf (".tmp-", false, false);
    EXPECT_EQ (hex.length (), 32) << plain;
    EXPECT_TRUE (hex.containsOnly ("0123456789abcdef")) << plain;
    EXPECT_EQ (atomic_file_detail::temporaryFileFor (target, false).getParentDirectory (),
               target.getParentDirectory ());

    const auto hidden = atomic_file_detail::temporaryFileFor (target, true).getFileName ();
    EXPECT_TRUE (hidden.startsWith (".settings_temp") && hidden.endsWith (".json")) << hidden;

    EXPECT_EQ (atomic_file_detail::temporaryFileFor (target, true).getParentDirectory (), target.getParentDirectory ());
    EXPECT_NE (atomic_file_detail::temporaryFileFor (target, false),
               atomic_file_detail::temporaryFileFor (target, false));
}

namespace
{
struct CopyFolder
{
    TempHome home;
    juce::File root = home.path ().getChildFile ("copies");
    CopyFolder () { root.createDirectory (); }
    juce::File file (const juce::String& name, const juce::String& text) const
    {
        auto f = root.getChildFile (name);
        f.getParentDirectory ().createDirectory ();
        f.replaceWithText (text);
        return f;
    }
    int leftoverTemporaries () const { return root.findChildFiles (juce::File::findFiles, true, "*.tmp-*").size (); }
};
} // namespace

TEST (AtomicFile, FinishedFileCopiesReplaceOrCreateAndLeaveNoTemporary)
{
    CopyFolder f;
    const auto source = f.file ("render.wav", "new bytes");
    const struct
    {
        const char* target;
        bool existing;
    } table[] = {{"Out/song.flac", true}, {"Out/new.flac", false}, {"Deeper/Still/new.flac", false}};
    for (const auto& row : table)
    {
        const auto target = f.root.getChildFile (row.target);
        if (row.existing)
            f.file (row.target, "old bytes, longer than the new ones");
        ASSERT_TRUE (writeFileAtomically (target, source).wasOk ()) << row.target;
        EXPECT_EQ (target.loadFileAsString (), "new bytes") << row.target;
        EXPECT_EQ (f.leftoverTemporaries (), 0) << row.target;
    }
    EXPECT_EQ (source.loadFileAsString (), "new bytes") << "the source stays";
}

TEST (AtomicFile, FinishedFileCopyFailuresLeaveTheTargetAndNoTemporary)
{
    CopyFolder f;
    const auto source = f.file ("render.wav", "new");
    const auto target = f.file ("Out/song.flac", "old");

    EXPECT_TRUE (writeFileAtomically (target, f.root.getChildFile ("missing.wav")).failed ());
    EXPECT_EQ (target.loadFileAsString (), "old");

    const auto plain = f.file ("plain", "not a folder");
    EXPECT_TRUE (writeFileAtomically (plain.getChildFile ("song.flac"), source).failed ());
    EXPECT_EQ (plain.loadFileAsString (), "not a folder");

    EXPECT_TRUE (writeFileAtomically (target, f.root.getChildFile ("Out")).failed ()) << "a folder is no source";
    EXPECT_EQ (f.leftoverTemporaries (), 0);
}

TEST (AtomicFile, FinishedFileCopyCutShortKeepsTheOldBytes)
{
    CopyFolder f;
    const auto source = f.file ("big.wav", juce::String::repeatedString ("0123456789", 20000));
    const auto target = f.file ("Out/song.flac", "the good old file");
    {
        FileSizeLimit full (4096);
        EXPECT_TRUE (writeFileAtomically (target, source).failed ());
    }
    EXPECT_EQ (target.loadFileAsString (), "the good old file");
    EXPECT_EQ (f.leftoverTemporaries (), 0);
    EXPECT_TRUE (writeFileAtomically (target, source).wasOk ()) << "with room again it works";
    EXPECT_EQ (target.getSize (), 200000);
}
