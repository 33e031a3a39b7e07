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
    EXPECT_TRUE (plain.fromFirstOccurrenceOf (".tmp-", false, false).containsOnly ("0123456789abcdef")) << plain;

    const auto hidden = atomic_file_detail::temporaryFileFor (target, true).getFileName ();
    EXPECT_TRUE (hidden.startsWith (".settings_temp") && hidden.endsWith (".json")) << hidden;

    EXPECT_EQ (atomic_file_detail::temporaryFileFor (target, true).getParentDirectory (), target.getParentDirectory ());
    EXPECT_NE (atomic_file_detail::temporaryFileFor (target, false),
               atomic_file_detail::temporaryFileFor (target, false));
}
