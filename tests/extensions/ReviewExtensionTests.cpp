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

// Paths with no room to break: every one wraps on the page, nothing runs past its right margin,
// and the sections below move down for them.
TEST (ReviewExtension, LongPathsWrapInsideThePageAndPushTheSectionsDown)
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
    auto plain = info;
    plain.files = infoWith (8, 40000).files;
    plain.folder = "/home/someone/velocity";
    ReviewExtensionPanel page (info), plainPage (plain);
    page.setSize (560, 480);
    plainPage.setSize (560, 480);
    auto image = juce::Image (juce::Image::ARGB, 560, 2400, true);
    {
        // A tall picture, so that the whole wrapped list is painted.
        ReviewExtensionPanel tall (info);
        tall.setSize (560, 2400);
        juce::Graphics g (image);
        tall.paintEntireComponent (g, false);
        EXPECT_GT (tall.getWarningBounds ().getY (), 1000.0f) << "eight paths of 1,200 characters take many lines";
        // The right margin stays clear of ink from the files line down to the columns.
        int inked = 0;
        for (int y = 60; y < (int) tall.getWarningBounds ().getY () - 200; ++y)
            for (int x = 560 - 16; x < 560 - 2; ++x)
                inked += image.getPixelAt (x, y).getBrightness () > 0.3f ? 1 : 0;
        EXPECT_EQ (inked, 0) << "a path ran past the page's right margin";
    }
    test::writePng (test::paintOf (page), "review-long-paths");
    test::paintOf (plainPage);
    EXPECT_GT (page.getWarningBounds ().getY (), plainPage.getWarningBounds ().getY () + 400.0f);
    EXPECT_EQ (page.getTurnOnButton ().getWidth (), 214);
    // The short paths' page keeps its warning above the buttons, its amber bar where the layout says.
    const auto image2 = test::paintOf (plainPage);
    const auto warning = plainPage.getWarningBounds ();
    EXPECT_GT (warning.getHeight (), 20.0f);
    EXPECT_LT (warning.getBottom (), (float) plainPage.getTurnOnButton ().getY ());
    const auto bar = image2.getPixelAt (19, juce::roundToInt (warning.getCentreY ()));
    EXPECT_GT (bar.getRed (), 0xc0);
    EXPECT_LT (bar.getBlue (), 0x60);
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

TEST (ReviewExtension, AFilesLineLongerThanOneLineWrapsAndMovesTheLowerSectionsDown)
{
    test::ScopedSkin dark (0);
    auto shortInfo = infoWith (6, 4096);
    auto longInfo = shortInfo;
    for (auto& file : longInfo.files)
        file = "scripts/velocity-shape-helpers-" + file;
    shortInfo.folder = longInfo.folder = "/home/someone/Extensions/velocity";
    ReviewExtensionPanel shortPage (shortInfo), longPage (longInfo);
    shortPage.setSize (560, 480);
    longPage.setSize (560, 480);
    test::paintOf (shortPage);
    test::paintOf (longPage);
    // Six paths of some 40 characters do not fit one line of 524 px: the wrapped paragraph pushes
    // the columns and the warning down by at least one line, and the warning still clears the buttons.
    EXPECT_GT (longPage.getWarningBounds ().getY (), shortPage.getWarningBounds ().getY () + 10.0f);
    EXPECT_LT (longPage.getWarningBounds ().getBottom (), (float) longPage.getTurnOnButton ().getY ());
}
