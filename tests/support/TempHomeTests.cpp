/*
 * Checks that both guards redirect the folders juce reports and restore them when their scope
 * ends. The cases expect to start inside an outer TempHome and TempFolder, so each guard is tested
 * as a nested one, and restoring means going back to the outer folder, not to the user's own.
 */
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST (TempHome, RedirectsJuceUserFoldersAndRestoresThem)
{
    const juce::String outerHome = std::getenv ("HOME");
    // The test process already runs inside one; a nested one redirects again.
    EXPECT_TRUE (outerHome.startsWith ("/tmp/quirkstave-home-")) << outerHome;

    // Declared outside the block, so the path can still be checked once the guard has deleted the
    // folder.
    juce::File made;
    {
        quirkstave::test::TempHome home;
        made = home.path ();
        EXPECT_TRUE (made.isDirectory ());
        EXPECT_EQ (juce::File ("~").getFullPathName (), made.getFullPathName ());
        EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (made));
        EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).isAChildOf (made));
    }

    EXPECT_EQ (juce::String (std::getenv ("HOME")), outerHome);
    EXPECT_FALSE (made.exists ());
}

TEST (TempFolder, EachProcessHasItsOwnAndEachCaseFolderIsNew)
{
    // The test process already runs inside one.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_TRUE (temp.getFileName ().startsWith ("quirkstave-tmp-")) << temp.getFullPathName ();
    EXPECT_TRUE (temp.isDirectory ());
    EXPECT_TRUE (juce::File::createTempFile ("x").isAChildOf (temp));
    juce::ChildProcess tool;
    // Stops the case if the tool did not start, since the next check reads its output. Python's
    // tempfile looks at TMPDIR first, so it shows what a child process inherits.
    ASSERT_TRUE (
        tool.start (juce::StringArray{"/usr/bin/python3", "-c", "import tempfile; print(tempfile.gettempdir())"}));
    EXPECT_EQ (tool.readAllProcessOutput ().trim (), temp.getFullPathName ()) << "the tools a case starts share it";

    juce::File made;
    {
        quirkstave::test::TempFolder inner;
        made = inner.path ();
        EXPECT_TRUE (made.isAChildOf (temp));
        EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), made);
    }
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), temp);
    EXPECT_FALSE (made.exists ());

    // The same prefix twice must still give two folders.
    const auto a = quirkstave::test::makeTempFolder ("same");
    const auto b = quirkstave::test::makeTempFolder ("same");
    EXPECT_TRUE (a.isDirectory ());
    EXPECT_TRUE (b.isDirectory ());
    EXPECT_NE (a, b);
    EXPECT_TRUE (a.getFileName ().startsWith ("same-"));
    // makeTempFolder hands back a plain path with no guard, so the caller deletes the folder.
    a.deleteRecursively ();
    b.deleteRecursively ();
}
