/*
 * Checks by tables which plug-in paths may be loaded, where the standard folders lie and how a
 * path that is not allowed can still lead to a scanned plug-in. The folders and the scan list are
 * passed in, so the first and last cases do not depend on what is installed.
 */
#include "hosting/PluginLocations.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (PluginLocations, OnlyPathsInsideTheFoldersAreLoadable)
{
    const juce::Array<juce::File> folders{juce::File ("/home/u/.vst3"), juce::File ("/usr/lib/vst3")};
    struct Case
    {
        const char* path;
        bool inside;
    };
    // The folder vst3x shares its first letters with an allowed one, so a match has to end at a
    // path separator. Paths with ".", ".." or a doubled slash are refused as written, even where
    // they would come out inside the folder.
    const Case cases[] = {
        {"/home/u/.vst3/Delay.vst3", true},
        {"/usr/lib/vst3/Vendor/Reverb.vst3", true},
        {"/usr/lib/vst3", false}, // the folder itself is no plug-in
        {"/usr/lib/vst3/", false},
        {"/usr/lib/vst3x/Evil.vst3", false},
        {"/usr/lib/vst3/../../../tmp/Evil.vst3", false},
        {"/usr/lib/vst3/./Evil.vst3", false},
        {"/usr/lib/vst3//Evil.vst3", false},
        {"/tmp/Evil.vst3", false},
        {"usr/lib/vst3/Evil.vst3", false},
        {"C:\\Program Files\\Common Files\\VST3\\Evil.vst3", false},
        {"/usr/lib/vst3/a\\..\\Evil.vst3", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (pluginlocations::isInside (c.path, folders), c.inside) << c.path;
}

TEST (PluginLocations, TheStandardFoldersFollowHome)
{
    // Must exist before the folders are asked for, because the first of them is derived from the
    // home folder.
    const quirkstave::test::TempHome home;
    const auto folders = pluginlocations::standardVst3Folders ();
    ASSERT_EQ (folders.size (), 3);
    EXPECT_EQ (folders[0], home.path ().getChildFile (".vst3"));
    EXPECT_EQ (folders[1], juce::File ("/usr/lib/vst3"));
    EXPECT_EQ (folders[2], juce::File ("/usr/local/lib/vst3"));
    EXPECT_TRUE (pluginlocations::allowedFolders ().contains (home.path ().getChildFile (".vst3")));
}

TEST (PluginLocations, AScannedPluginIsFoundByItsIdentity)
{
    juce::PluginDescription scanned;
    scanned.name = "Delay";
    scanned.fileOrIdentifier = "/opt/scanned/Delay.vst3";
    const juce::Array<juce::PluginDescription> list{scanned};
    const juce::Array<juce::File> folders{juce::File ("/usr/lib/vst3")};

    struct Case
    {
        const char *path, *name, *loaded;
    };
    // Outside the folders, both the file name and the plug-in name must fit a scanned entry:
    // Delay.vst3 with "Other" and Echo.vst3 with "Delay" each match in one half and give an empty
    // result, which means nothing to load.
    const Case cases[] = {
        {"/usr/lib/vst3/Any.vst3", "", "/usr/lib/vst3/Any.vst3"},
        {"/elsewhere/Delay.vst3", "Delay", "/opt/scanned/Delay.vst3"}, // the scanned file, not the sketch's
        {"/elsewhere/Delay.vst3", "Other", ""},
        {"/elsewhere/Echo.vst3", "Delay", ""},
        {"/elsewhere/Delay.vst3", "", ""},
        {"/opt/scanned/Delay.vst3", "", "/opt/scanned/Delay.vst3"}, // the scanned file itself
    };
    for (const auto& c : cases)
        EXPECT_EQ (pluginlocations::resolve (c.path, c.name, folders, list), juce::String (c.loaded)) << c.path;
}
