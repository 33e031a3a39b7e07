// The nesting pre-checks and the fast reader against JUCE's XML reader (XmlPrecheckProperty.h).
// libFuzzer's -timeout reports a text the reader would never finish.

#include "fuzz/XmlPrecheckProperty.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto* broken = quirkstave::fuzz::brokenXmlPrecheckPromise (reinterpret_cast<const char*> (data), size))
    {
        std::fprintf (stderr, "%s\n", broken);
        std::abort ();
    }

    return 0;
}
