/*
 * Feeds byte strings of a given length to the UTF-8 decoder and compares the result, turned back
 * into bytes, with what is expected.
 */
#include "settings/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

using namespace quirkstave;

// Each damaged byte reads as U+FFFD and the text after it is kept; well-formed text is as it stands.
TEST (Utf8Text, DamagedSequencesReadAsTheReplacementCharacter)
{
    // U+FFFD in UTF-8.
    const std::string r = "\xef\xbf\xbd";
    struct Case
    {
        const char* what;
        std::string bytes, expected;
    };
    // One replacement stands for each bad byte, not for each bad sequence: the three bytes of a
    // surrogate give three. The literal before "b" is split because b would otherwise be read as
    // another hex digit of the escape. The last row passes its length, since a string built from
    // the bare literal would stop at the NUL.
    const Case cases[] = {
        {"well-formed, one to four bytes", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9",
         "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9"},
        {"a lead byte at the end", "kick\xf0", "kick" + r},
        {"a lead byte before ASCII",
         "a\xe2"
         "b",
         "a" + r + "b"},
        {"a stray continuation byte first", "\x80snare", r + "snare"},
        {"an overlong slash", "a\xc0\xaf", "a" + r + r},
        {"a surrogate", "\xed\xa0\x80", r + r + r},
        {"past U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
        {"a five-byte lead", "\xf8\x88\x80\x80\x80", r + r + r + r + r},
        {"a NUL ends the text", std::string ("ab\0\xf0", 4), "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (textFromUtf8 (c.bytes.data (), c.bytes.size ()).toStdString (), c.expected) << c.what;
}
