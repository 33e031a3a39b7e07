// The extraction tool's commands on a sketch file: probe, then extract of the live notes and of
// a State. Every reply is one JSON object whose escapes any JSON reader accepts.

#include "extract/ExtractCommand.h"
#include "fuzz/FuzzSupport.h"
#include "sketch/Sha256.h"

#include <cstdio>
#include <cstdlib>

namespace
{
/** Only the escapes of JSON itself, and no raw control character inside a string. */
bool isStrictJsonText (const char* text, std::size_t size)
{
    bool inString = false;

    for (std::size_t i = 0; i < size; ++i)
    {
        const auto c = static_cast<unsigned char> (text[i]);

        if (! inString)
        {
            inString = c == '"';

            if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
                return false;

            continue;
        }

        if (c < 0x20)
            return false;

        if (c == '"')
            inString = false;
        else if (c == '\\')
        {
            if (i + 1 >= size || std::strchr ("\"\\/bfnrtu", text[i + 1]) == nullptr)
                return false;

            ++i;
        }
    }

    return ! inString;
}

void runAndCheck (const juce::StringArray& arguments)
{
    char* reply = nullptr;
    std::size_t replySize = 0;
    auto* out = ::open_memstream (&reply, &replySize);
    quirkstave::runExtractCommand (arguments, out);
    std::fclose (out);

    juce::var parsed;
    const auto text = juce::String::fromUTF8 (reply, (int) replySize);
    quirkstave::fuzz::require (replySize > 1 && reply[replySize - 1] == '\n', "one reply and a line feed");
    quirkstave::fuzz::require (isStrictJsonText (reply, replySize - 1), "the reply escapes as JSON does");
    quirkstave::fuzz::require (juce::JSON::parse (text, parsed).wasOk () && parsed.isObject (),
                               "the reply is an object");
    std::free (reply);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace quirkstave;

    const auto sketch = fuzz::inputFile (data, size, "fuzzed.qv").getFullPathName ();
    const auto sha = sha256Hex (data, size);
    const auto out = fuzz::scratchFolder ().getChildFile ("clip.qvnotes");

    runAndCheck ({"probe", sketch});
    runAndCheck ({"extract", sketch, "--source-sha256", sha, "--out", out.getFullPathName ()});
    out.deleteFile ();
    runAndCheck ({"extract", sketch, "--source-sha256", sha, "--state", "1", "--cache-dir",
                  fuzz::scratchFolder ().getChildFile ("cache").getFullPathName ()});
    fuzz::scratchFolder ().getChildFile ("cache").deleteRecursively ();
    return 0;
}
