/*
 * Moves real files into a trash folder under a temporary XDG_DATA_HOME and checks both halves of
 * the result: the moved file and the info record that says where it came from. ScratchDataHome
 * must exist before moveFileToTrash is called, because it redirects the environment variable for
 * the whole process and restores it when the test ends. Refused moves must leave the source
 * readable and unchanged.
 */
#include "voice/setup/FileTrash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace quirkstave
{
namespace
{
/** A scratch XDG_DATA_HOME for the test's lifetime. */
struct ScratchDataHome
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("trash-" + juce::String::toHexString (juce::Random ().nextInt64 ()));
    // Read while the members are initialised, before the constructor body overwrites the variable.
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    ScratchDataHome ()
    {
        root.createDirectory ();
        setenv ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName ().toRawUTF8 (), 1);
    }
    ~ScratchDataHome ()
    {
        // An empty old value counts as unset, so the variable is removed again.
        if (previous.isEmpty ())
            unsetenv ("XDG_DATA_HOME");
        else
            setenv ("XDG_DATA_HOME", previous.toRawUTF8 (), 1);
        // Write access is restored first, as a read-only folder would block the recursive delete.
        root.getChildFile ("data").setReadOnly (false, true);
        root.deleteRecursively ();
    }
};
} // namespace

TEST (FileTrash, ATakeGoesToTheTrashWithAnInfoFileThatNamesItsPlace)
{
    ScratchDataHome home;
    // The space and the percent sign force escaping in the Path line; decoding that line must give
    // back the exact path.
    const auto folder = home.root.getChildFile ("takes 100% $(x)");
    folder.createDirectory ();
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (take.replaceWithText ("first"));
    ASSERT_TRUE (moveFileToTrash (take));
    EXPECT_FALSE (take.exists ());
    const auto trash = home.root.getChildFile ("data/Trash");
    EXPECT_EQ (userTrashFolder (), trash);
    EXPECT_EQ (trash.getChildFile ("files/take.wav").loadFileAsString (), "first");
    const auto info = trash.getChildFile ("info/take.wav.trashinfo").loadFileAsString ();
    const auto lines = juce::StringArray::fromLines (info);
    ASSERT_GE (lines.size (), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    EXPECT_TRUE (lines[1].startsWith ("Path=/"));
    EXPECT_FALSE (lines[1].contains (" ")) << lines[1];
    EXPECT_EQ (juce::URL::removeEscapeChars (lines[1].fromFirstOccurrenceOf ("Path=", false, false)),
               take.getFullPathName ());
    // Just the century is compared, because the rest depends on when the test runs.
    EXPECT_TRUE (lines[2].startsWith ("DeletionDate=20"));

    // A second take of the same name gets a name of its own.
    ASSERT_TRUE (take.replaceWithText ("second"));
    ASSERT_TRUE (moveFileToTrash (take));
    // The number goes before the extension, so the file remains a .wav, and the info record takes
    // the same new name.
    EXPECT_EQ (trash.getChildFile ("files/take.1.wav").loadFileAsString (), "second");
    EXPECT_TRUE (trash.getChildFile ("info/take.1.wav.trashinfo").existsAsFile ());
}

TEST (FileTrash, WhatCannotBeTrashedStaysWhereItWas)
{
    ScratchDataHome home;
    EXPECT_FALSE (moveFileToTrash (home.root.getChildFile ("missing.wav")));
    EXPECT_FALSE (moveFileToTrash (home.root)) << "a folder is not a take";
    const auto take = home.root.getChildFile ("take.wav");
    ASSERT_TRUE (take.replaceWithText ("kept"));
    // A Trash that cannot be made: the file is not deleted instead.
    ASSERT_TRUE (home.root.getChildFile ("data").replaceWithText ("not a folder"));
    EXPECT_FALSE (moveFileToTrash (take));
    EXPECT_EQ (take.loadFileAsString (), "kept");
}

} // namespace quirkstave
