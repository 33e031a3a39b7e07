#include "settings/SafeJson.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** The code points of the string under "s" in the JSON text, as python3's json module reads them. */
juce::String codePointsReadByPython (const juce::String& json)
{
    const auto file = juce::File::createTempFile (".json");
    EXPECT_TRUE (file.replaceWithText (json));
    juce::ChildProcess python;
    const juce::StringArray command{"/usr/bin/python3", "-c",
                                    "import json, sys\nv = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                    "print(' '.join('%x' % ord(c) for c in v['s']), end='')",
                                    file.getFullPathName ()};
    EXPECT_TRUE (python.start (command, juce::ChildProcess::wantStdOut));
    const auto out = python.readAllProcessOutput ();
    EXPECT_TRUE (python.waitForProcessToFinish (10000));
    EXPECT_EQ (python.getExitCode (), 0u) << json;
    file.deleteFile ();
    return out;
}
} // namespace

TEST (SafeJson, EveryControlCharacterIsWrittenAsAUnicodeEscape)
{
    juce::String text, expected;
    for (juce::juce_wchar c = 1; c < 32; ++c)
    {
        text << juce::String::charToString (c) << "\\a";
        expected << juce::String::toHexString ((int) c) << " 5c 61 ";
    }
    text << juce::String::charToString (0x7f) << "\"";
    expected << "7f 22";

    auto* object = new juce::DynamicObject ();
    object->setProperty ("s", text);
    const juce::var value (object);

    for (const bool oneLine : {true, false})
    {
        const auto json = toJsonText (value, oneLine);
        // A backslash of the text stays escaped as one, right after the escape of a control character.
        EXPECT_TRUE (json.contains ("\\u0007\\\\a\\u0008\\\\a\\u0009")) << json;
        EXPECT_EQ (codePointsReadByPython (json), expected);

        juce::var back;
        ASSERT_TRUE (parseJsonSafely (json, back).wasOk ());
        EXPECT_EQ (back["s"].toString (), text) << "JUCE's reader reads it back too";
    }
}

TEST (SafeJson, AnIntegerPartTooLongForJucesReaderIsRefused)
{
    const std::pair<const char*, bool> cases[] = {
        {"[9223372036854775807, -9223372036854775807]", true},
        {"[9223372036854775808]", false},
        {"[-9223372036854775808]", false}, // the reader adds up the digits before the sign
        {"[12345678901234567890.5]", false},
        {"[0.123456789012345678901234567890, 1.5e300, 1e-99999]", true},
        {"{\"n\": 00000000000000000000000000001}", true},
        {"[\"99999999999999999999999\", '99999999999999999999999']", true},
        {"{\"a\\\"b\": 1, \"c\": 99999999999999999999}", false},
    };
    for (const auto& [text, fits] : cases)
    {
        EXPECT_EQ (jsonIntegersFit (text), fits) << text;
        juce::var parsed;
        EXPECT_EQ (parseJsonSafely (text, parsed).wasOk (), fits) << text;
    }
}

// A NUL byte ends the checked text while JUCE's reader goes on past it: a file with one is refused
// before either reads it, whatever follows.
TEST (SafeJson, AFileWithANulByteIsRefused)
{
    const auto file = juce::File::createTempFile (".json");
    const char bytes[] = "[1, -\0 99999999999999999999999]";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));
    juce::var parsed;
    const auto read = readJsonFile (file, parsed);
    EXPECT_TRUE (read.failed ());
    EXPECT_TRUE (read.getErrorMessage ().contains ("NUL byte")) << read.getErrorMessage ();
    EXPECT_TRUE (parsed.isVoid ());
    ASSERT_TRUE (file.replaceWithText ("[1, 2]"));
    EXPECT_TRUE (readJsonFile (file, parsed).wasOk ()) << "the same file without it reads";
    file.deleteFile ();
}
