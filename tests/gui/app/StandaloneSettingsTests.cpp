/*
 * Checks where the standalone program keeps its window settings and how a settings file from the
 * old place is taken over. The first test only compares paths. The second works in a temporary
 * folder of its own and walks through three states in order: no old file, an old file alone, and
 * both files present.
 */
#include "gui/app/StandaloneSettings.h"
#include "settings/Folders.h"
#include "settings/SettingsLocation.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (StandaloneSettings, TheWindowSettingsLiveInTheApplicationDataFolderWithTheSuffixInTheName)
{
    const auto file = standaloneSettingsFile (standaloneSettingsOptions ());
    EXPECT_EQ (file.getParentDirectory (), currentAppDataFolder ());
    EXPECT_EQ (file.getFileName (), "Quirkstave" + isolationSuffix () + ".settings");
}

TEST (StandaloneSettings, TheOldSettingsFileIsCopiedOnceAndNeverOverAnExistingOne)
{
    // TemporaryFile only picks an unused name, so the path is free to become a folder here.
    juce::TemporaryFile temp ("settings");
    const auto root = temp.getFile ();
    root.createDirectory ();
    const auto oldFile = root.getChildFile ("Quirkstave.settings");
    // Its two parent folders do not exist yet, so the copy has to create them.
    const auto newFile = root.getChildFile ("Corvantis/Quirkstave/Quirkstave.settings");

    EXPECT_FALSE (adoptOldStandaloneSettings (oldFile, newFile)) << "nothing to copy";
    oldFile.replaceWithText ("<PROPERTIES><VALUE name=\"windowX\" val=\"12\"/></PROPERTIES>");
    EXPECT_TRUE (adoptOldStandaloneSettings (oldFile, newFile));
    EXPECT_EQ (newFile.loadFileAsString (), oldFile.loadFileAsString ());
    EXPECT_TRUE (oldFile.existsAsFile ()) << "the old file is left for older versions";

    newFile.replaceWithText ("newer");
    EXPECT_FALSE (adoptOldStandaloneSettings (oldFile, newFile));
    EXPECT_EQ (newFile.loadFileAsString (), "newer");
    root.deleteRecursively ();
}
