/*
 * Checks the exact text appendHostBreadcrumb adds to the host log, line endings included, and that
 * it writes nothing when the log's folder is missing.
 */
#include "gui/editor/FileWriting.h"
#include "settings/Folders.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (FileWriting, BreadcrumbsAreTimeStampedLinesWithCrLf)
{
    const auto log = hostBreadcrumbFile ();
    log.getParentDirectory ().createDirectory ();
    log.deleteFile ();
    appendHostBreadcrumb ("dock Surge XT");
    // The lone LF gains a CR and the existing pair stays, so one call yields three lines, and the
    // first alone carries the time stamp.
    appendHostBreadcrumb ("two\nlines\r\nkept");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (log.loadFileAsData (bytes));
    const auto text = bytes.toString ();
    const auto lines = juce::StringArray::fromTokens (text, "\n", "");
    ASSERT_GE (lines.size (), 4);
    EXPECT_TRUE (lines[0].matchesWildcard ("??:??:??  [host] dock Surge XT\r", false)) << lines[0];
    EXPECT_TRUE (lines[1].matchesWildcard ("??:??:??  [host] two\r", false)) << lines[1];
    EXPECT_EQ (lines[2], "lines\r");
    EXPECT_EQ (lines[3], "kept\r");
    EXPECT_FALSE (text.contains ("\r\r")) << "existing CR LF pairs stay as they are";
    EXPECT_TRUE (text.endsWith ("\r\n"));
    log.deleteFile ();

    // No folder: the line is dropped and nothing is created.
    const auto folder = log.getParentDirectory ();
    folder.deleteRecursively ();
    appendHostBreadcrumb ("lost");
    EXPECT_FALSE (folder.exists ());
    // Puts the folder back for whatever runs later, since appending does not create it.
    folder.createDirectory ();
}
