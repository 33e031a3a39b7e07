/*
 * Runs a table of paths through the checks, the opener and the text loader: a plain file, a
 * symbolic link to it, a pipe, a folder, a device and a path with nothing there. Only the first
 * two may open; the others must be refused with the right reason and without hanging. The plain
 * ten-byte file then serves for the size limit, the stream's position and whole-file loading.
 */
#include "settings/RegularFile.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using quirkstave::test::NamedPipe;
using quirkstave::test::TempHome;

TEST (RegularFile, OnlyRegularFilesOpenAndNoneWaits)
{
    TempHome home;
    const auto plain = home.path ().getChildFile ("plain.bin");
    ASSERT_TRUE (plain.replaceWithText ("0123456789"));
    const auto link = home.path ().getChildFile ("link.bin");
    ASSERT_TRUE (plain.createSymbolicLink (link, true));
    // A plain blocking open of a pipe for reading waits until some process opens it for writing,
    // so this is the row that could hang.
    const NamedPipe pipe (home.path ().getChildFile ("pipe.wav"));
    ASSERT_TRUE (pipe.exists ());

    struct Case
    {
        juce::File file;
        FileRefusal refusal;
    };
    const Case cases[] = {
        {plain, FileRefusal::none},
        {link, FileRefusal::none},
        {juce::File (pipe.path ()), FileRefusal::notRegular},
        {home.path (), FileRefusal::notRegular},
        {juce::File ("/dev/zero"), FileRefusal::notRegular},
        {home.path ().getChildFile ("absent"), FileRefusal::missing},
    };
    for (const auto& c : cases)
    {
        const bool regular = c.refusal == FileRefusal::none;
        EXPECT_EQ (isRegularFile (c.file), regular) << c.file.getFullPathName ();
        EXPECT_EQ (regularFileIdentity (c.file).isNotEmpty (), regular) << c.file.getFullPathName ();
        std::unique_ptr<juce::InputStream> in;
        // Starts as a reason that no row expects, so an opener that leaves it untouched fails the
        // comparison below, even for files that open.
        auto refusal = FileRefusal::unreadable;
        // The limit of 10 equals the file's size, so it is inclusive.
        EXPECT_TRUE (pipe.runWithin (std::chrono::seconds (5), [&] { in = openRegularFile (c.file, 10, &refusal); }))
            << c.file.getFullPathName () << " blocked the open";
        EXPECT_EQ (in != nullptr, regular) << c.file.getFullPathName ();
        EXPECT_EQ (refusal, c.refusal) << c.file.getFullPathName ();
        juce::String text;
        EXPECT_TRUE (pipe.runWithin (std::chrono::seconds (5), [&] { loadRegularText (c.file, 10, text); }))
            << c.file.getFullPathName () << " blocked the read";
        EXPECT_EQ (text, regular ? "0123456789" : "") << c.file.getFullPathName ();
    }
    auto refusal = FileRefusal::none;
    EXPECT_EQ (openRegularFile (plain, 9, &refusal), nullptr) << "the size is checked on the open file";
    EXPECT_EQ (refusal, FileRefusal::tooLarge);
    EXPECT_EQ (describeRefusal (refusal), "is too large");
    EXPECT_EQ (regularFileIdentity (plain), regularFileIdentity (link)) << "one file by two paths";

    auto in = openRegularFile (plain);
    ASSERT_NE (in, nullptr);
    EXPECT_EQ (in->getTotalLength (), 10);
    EXPECT_TRUE (in->setPosition (4));
    char bytes[8] = {};
    // From position 4 of 10 only six bytes remain, so a request for 8 gives the short count 6.
    EXPECT_EQ (in->read (bytes, 8), 6);
    EXPECT_EQ (juce::String (bytes, 6), "456789");
    EXPECT_TRUE (in->isExhausted ());

    juce::MemoryBlock all;
    EXPECT_TRUE (loadRegularFile (plain, 10, all));
    EXPECT_EQ (all.toString (), "0123456789");
    // The block still holds ten bytes from the load before, so the size of 0 below shows that a
    // refused load empties its destination.
    EXPECT_FALSE (loadRegularFile (plain, 9, all)) << "over the limit";
    EXPECT_EQ (all.getSize (), 0u);
}
