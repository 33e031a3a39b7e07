#include "tests/extract/ExtractToolSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave::test;

namespace
{
// The tool is a console program: it must not need the GUI, audio, font or codec libraries that
// the shared JUCE library brings along for the plug-ins.
TEST (ExtractBinary, NeedsOnlyTheCLibrariesAndNoGuiOrAudioCode)
{
    const auto ldd = runProcess ({ "/usr/bin/ldd", extractToolPath() });
    ASSERT_EQ (ldd.exitCode, 0) << ldd.err;

    const juce::StringArray allowed { "linux-vdso.so", "libz.so", "libstdc++.so", "libm.so", "libgcc_s.so",
                                      "libc.so", "ld-linux-x86-64.so" };

    for (const auto& line : juce::StringArray::fromLines (juce::String (ldd.out)))
    {
        const auto name = line.trim().upToFirstOccurrenceOf (" ", false, false);

        if (name.isEmpty())
            continue;

        bool known = false;

        for (const auto& prefix : allowed)
            known = known || name.contains (prefix);

        EXPECT_TRUE (known) << "unexpected library " << name;
    }

    const auto nm = runProcess ({ "/usr/bin/nm", "-C", extractToolPath() });
    ASSERT_EQ (nm.exitCode, 0);

    for (const char* symbol : { "juce::Component::", "juce::AudioProcessor::", "juce::MessageManager::",
                                "juce::AudioDeviceManager::", "juce::Typeface::", "XOpenDisplay", "snd_pcm_open" })
        EXPECT_EQ (nm.out.find (symbol), std::string::npos) << symbol;
}
} // namespace
