#include "tests/extract/ExtractToolSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quirkstave::test;

namespace
{
// The tool is a console program: it must not need the GUI, audio, font or codec libraries that
// the shared JUCE library brings along for the plug-ins.
TEST (ExtractBinary, NeedsOnlyTheCLibrariesAndNoGuiOrAudioCode)
{
    const auto ldd = runProcess ({"/usr/bin/ldd", extractToolPath ()});
    ASSERT_EQ (ldd.exitCode, 0) << ldd.err;

    const juce::StringArray allowed{"linux-vdso.so", "libz.so", "libstdc++.so",      "libm.so",
                                    "libgcc_s.so",   "libc.so", "ld-linux-x86-64.so"};

    for (const auto& line : juce::StringArray::fromLines (juce::String (ldd.out)))
    {
        const auto name = line.trim ().upToFirstOccurrenceOf (" ", false, false);

        if (name.isEmpty ())
            continue;

        bool known = false;

        for (const auto& prefix : allowed)
            known = known || name.contains (prefix);

        EXPECT_TRUE (known) << "unexpected library " << name;
    }

    const auto nm = runProcess ({"/usr/bin/nm", "-C", extractToolPath ()});
    ASSERT_EQ (nm.exitCode, 0);

    for (const char* symbol : {"juce::Component::", "juce::AudioProcessor::", "juce::MessageManager::",
                               "juce::AudioDeviceManager::", "juce::Typeface::", "XOpenDisplay", "snd_pcm_open"})
        EXPECT_EQ (nm.out.find (symbol), std::string::npos) << symbol;
}

// The tool runs on one thread: reading, checking and writing a sketch of several megabytes, large
// enough for a reader that splits big texts across threads, starts no other thread or process.
// strace follows every thread a process starts and lists each one it creates.
TEST (ExtractBinary, RunsOnOneThread)
{
    std::vector<quirkstave::NoteData> notes (12000);

    for (std::size_t i = 0; i < notes.size (); ++i)
    {
        notes[i].start = static_cast<double> (i) * 0.25;
        notes[i].len = 0.25;
        notes[i].nn = 36 + static_cast<int> (i % 60);

        for (int p = 0; p < 8; ++p)
            notes[i].PP.push_back ({p / 7.0, 0.123456789 * p - 0.4});
    }

    const auto folder = freshFolder ("quirkstave-extract-threads");
    const auto sketch = folder.getChildFile ("big.qv");
    ASSERT_TRUE (writeBytes (sketch, sketchContainer (*sketchRoot (notes))));
    ASSERT_GT (sketch.getSize (), 4 << 20);

    const auto trace = folder.getChildFile ("trace.txt").getFullPathName ().toStdString ();
    const auto path = sketch.getFullPathName ().toStdString ();
    const auto clip = folder.getChildFile ("clip.qvnotes").getFullPathName ().toStdString ();
    const std::vector<std::vector<std::string>> commands{
        {"probe", path},
        {"extract", path, "--source-sha256", fileSha256 (sketch).toStdString (), "--out", clip},
    };

    for (const auto& command : commands)
    {
        std::vector<std::string> argv{
            "/usr/bin/strace", "-f", "-qq", "-e", "trace=clone,clone3,fork,vfork", "-o", trace, extractToolPath ()};
        argv.insert (argv.end (), command.begin (), command.end ());
        const auto run = runProcess (argv);
        ASSERT_EQ (run.exitCode, 0) << command[0] << ": " << run.out << run.err;

        const auto calls = juce::File (trace).loadFileAsString ();
        EXPECT_TRUE (calls.trim ().isEmpty ()) << command[0] << " started threads:\n" << calls;
    }

    folder.deleteRecursively ();
}
} // namespace
