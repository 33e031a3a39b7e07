/*
 * Tests the atomic file copy and the breadcrumb log on real files. Each copy test builds its
 * source and target in a throwaway folder, runs the copy, then checks the target's bytes and
 * counts stray temporaries. A process-wide file size limit makes one copy stop partway. The
 * breadcrumb test works on the real log path, deletes its folder and creates it again at the end.
 */
#include "editor/FileWriting.h"
#include "settings/Folders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace quirkstave;

namespace
{
struct Folder
{
    // The holder only supplies a unique path. It comes before root, which is initialised from it.
    juce::TemporaryFile holder;
    juce::File root = holder.getFile ();
    Folder () { root.createDirectory (); }
    ~Folder () { root.deleteRecursively (); }
    juce::File file (const juce::String& name, const juce::String& text) const
    {
        auto f = root.getChildFile (name);
        f.getParentDirectory ().createDirectory ();
        f.replaceWithText (text);
        return f;
    }
    // The pattern has to match the temporary's naming checked in the first test, otherwise this
    // count would be zero whatever was left behind.
    int leftoverTemporaries () const { return root.findChildFiles (juce::File::findFiles, true, "*.tmp-*").size (); }
};

/** Lets no file grow beyond a size for the life of the object, as a full disk would. */
struct FileSizeLimit
{
    rlimit saved{};
    void (*savedHandler) (int) = nullptr;
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        // By default this signal ends the process. Ignored before the limit drops, it lets an
        // oversized write fail with an error instead.
        savedHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit drops. The hard one stays, so the destructor may raise the soft
        // limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit ()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, savedHandler);
    }
};
} // namespace

TEST (FileWriting, TheTemporaryIsASiblingNamedAfterTheTarget)
{
    const juce::File target ("/tmp/Out/song.flac");
    const auto temp = atomicCopyTemporaryFor (target);
    EXPECT_EQ (temp.getParentDirectory (), target.getParentDirectory ());
    const auto name = temp.getFileName ();
    ASSERT_TRUE (name.startsWith ("song.flac.tmp-"));
    const auto hex = name.fromFirstOccurrenceOf (".tmp-", false, false);
    EXPECT_EQ (hex.length (), 32);
    EXPECT_TRUE (hex.containsOnly ("0123456789abcdef"));
    // Two calls for one target give different names, so copies running at once do not share a
    // temporary.
    EXPECT_NE (atomicCopyTemporaryFor (target), temp);
}

TEST (FileWriting, CopiesReplaceOrCreateAndLeaveNoTemporary)
{
    Folder f;
    const auto source = f.file ("render.wav", "new bytes");
    const struct
    {
        const char* target;
        bool existing;
    } table[] = {{"Out/song.flac", true}, {"Out/new.flac", false}, {"Deeper/Still/new.flac", false}};
    for (const auto& row : table)
    {
        const auto target = f.root.getChildFile (row.target);
        // The old text is longer, so overwriting without truncating would leave a visible tail.
        if (row.existing)
            f.file (row.target, "old bytes, longer than the new ones");
        ASSERT_TRUE (writeFileAtomically (source, target)) << row.target;
        EXPECT_EQ (target.loadFileAsString (), "new bytes") << row.target;
        EXPECT_EQ (f.leftoverTemporaries (), 0) << row.target;
    }
    EXPECT_EQ (source.loadFileAsString (), "new bytes") << "the source stays";
}

TEST (FileWriting, FailuresLeaveTheTargetAndNoTemporary)
{
    Folder f;
    const auto source = f.file ("render.wav", "new");
    const auto target = f.file ("Out/song.flac", "old");

    EXPECT_FALSE (writeFileAtomically (f.root.getChildFile ("missing.wav"), target));
    EXPECT_EQ (target.loadFileAsString (), "old");

    const auto plain = f.file ("plain", "not a folder");
    // The target's parent is a regular file, so no folder can be made there.
    EXPECT_FALSE (writeFileAtomically (source, plain.getChildFile ("song.flac")));
    EXPECT_EQ (plain.loadFileAsString (), "not a folder");

    EXPECT_FALSE (writeFileAtomically (f.root.getChildFile ("Out"), target)) << "a folder is no source";
    EXPECT_EQ (f.leftoverTemporaries (), 0);
}

TEST (FileWriting, AWriteCutShortKeepsTheOldBytes)
{
    Folder f;
    // 10 characters times 20000 is 200000 bytes, far over the 4096 allowed below, so the copy
    // fails after it has begun.
    const auto source = f.file ("big.wav", juce::String::repeatedString ("0123456789", 20000));
    const auto target = f.file ("Out/song.flac", "the good old file");
    {
        FileSizeLimit full (4096);
        EXPECT_FALSE (writeFileAtomically (source, target));
    }
    EXPECT_EQ (target.loadFileAsString (), "the good old file");
    EXPECT_EQ (f.leftoverTemporaries (), 0);
    EXPECT_TRUE (writeFileAtomically (source, target)) << "with room again it works";
    EXPECT_EQ (target.getSize (), 200000);
}

TEST (FileWriting, BreadcrumbsAreTimeStampedLinesWithCrLf)
{
    const auto log = hostBreadcrumbFile ();
    log.getParentDirectory ().createDirectory ();
    log.deleteFile ();
    appendHostBreadcrumb ("dock Surge XT");
    appendHostBreadcrumb ("two\nlines\r\nkept");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (log.loadFileAsData (bytes));
    const auto text = bytes.toString ();
    // Splitting at the line feed alone keeps each carriage return visible at the end of its token.
    const auto lines = juce::StringArray::fromTokens (text, "\n", "");
    ASSERT_GE (lines.size (), 4);
    EXPECT_TRUE (lines[0].matchesWildcard ("??:??:??  [host] dock Surge XT\r", false)) << lines[0];
    EXPECT_TRUE (lines[1].matchesWildcard ("??:??:??  [host] two\r", false)) << lines[1];
    // Only the first line of a message carries the time stamp; its further lines follow bare.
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
    // Puts the folder back for whatever logs later.
    folder.createDirectory ();
}
