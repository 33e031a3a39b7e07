#include "gui/extensions/library/ReviewExtensionPanel.h"
#include "tests/extensions/PanelEventHelpers.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
ReviewExtensionPanel::Info infoWith (int files, juce::int64 bytes)
{
    ReviewExtensionPanel::Info info;
    info.name = "Velocity Tools";
    info.id = "a.velocity";
    for (int i = 0; i < files; ++i)
        info.files.add ("f" + juce::String (i) + ".js");
    info.totalBytes = (juce::uint64) bytes;
    return info;
}
} // namespace

TEST (ReviewExtension, TheFilesLineCountsAndListsSix)
{
    EXPECT_EQ (ReviewExtensionPanel::filesLine (infoWith (1, 10)), "1 file, 1 KB: f0.js");
    EXPECT_EQ (ReviewExtensionPanel::filesLine (infoWith (8, 4096)),
               "8 files, 4 KB: f0.js, f1.js, f2.js, f3.js, f4.js, f5.js and 2 more");
}

TEST (ReviewExtension, LongPathsKeepTheWarningAboveTheButtons)
{
    test::ScopedSkin dark (0);
    auto info = infoWith (8, 40000);
    const auto deep = juce::String::repeatedString ("a-very-long-author-folder-name/", 40);
    for (auto& file : info.files)
        file = deep + file;
    info.folder = juce::File ("/home/someone/" + deep + "velocity").getFullPathName ();
    info.description = juce::String::repeatedString ("Shapes velocities along a curve. ", 10); // over 300
    info.permissions = {"clipboard", "notes", "clipboard"};
    info.changedSinceTrusted = true;
    ReviewExtensionPanel page (info);
    page.setSize (560, 480);
    const auto image = test::paintOf (page);
    test::writePng (image, "review-long-paths");
    const auto warning = page.getWarningBounds ();
    EXPECT_GT (warning.getHeight (), 20.0f);
    EXPECT_LT (warning.getBottom (), (float) page.getTurnOnButton ().getY ());
    // The warning's amber bar is painted where the layout says.
    const auto bar = image.getPixelAt (19, juce::roundToInt (warning.getCentreY ()));
    EXPECT_GT (bar.getRed (), 0xc0);
    EXPECT_LT (bar.getBlue (), 0x60);
    EXPECT_EQ (page.getTurnOnButton ().getWidth (), 214);
}

TEST (ReviewExtension, ThePromptIncludesTextFilesUpToHalfAMebibyte)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("review-prompt");
    folder.deleteRecursively ();
    folder.createDirectory ();
    folder.getChildFile ("big.js").replaceWithText (juce::String::repeatedString ("x", 600 * 1024));
    folder.getChildFile ("edge.JSON").replaceWithText (juce::String::repeatedString ("y", 512 * 1024));
    juce::MemoryBlock picture (2048, true);
    folder.getChildFile ("pic.png").replaceWithData (picture.getData (), picture.getSize ());
    ReviewExtensionPanel::Info info;
    info.folder = folder.getFullPathName ();
    info.name = "N";
    info.id = "i";
    info.version = "1.0";
    info.files = {"big.js", "edge.JSON", "pic.png"};
    const auto prompt = buildReviewPrompt (info);
    EXPECT_TRUE (prompt.contains ("Extension: N (i) 1.0\n"));
    EXPECT_TRUE (prompt.contains ("\n===== big.js =====\n(600 KB - too large to include)\n"));
    EXPECT_TRUE (prompt.contains ("\n===== edge.JSON =====\n" + juce::String::repeatedString ("y", 512 * 1024) + "\n"));
    EXPECT_TRUE (prompt.contains ("\n===== pic.png =====\n(2048 bytes, not text)\n"));
    folder.deleteRecursively ();
}
