/*
 * Checks two things that happen to sketch text before JUCE's XML parser is allowed near it:
 * measureXmlNesting, which counts how deep that parser would recurse, and checkSketchContainer,
 * which unwraps the binary container and refuses bad input with a fixed message. The parameterised
 * cases feed texts on which simple tag counting and the parser's real behaviour give different
 * depths. The container test builds its bytes by hand, so that the length field can disagree with
 * the text. Both parts share the nested helper, which makes text of a known depth.
 */
#include "extract/SketchCheck.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace quirkstave;

namespace
{
std::string repeat (const std::string& piece, int count)
{
    std::string s;
    s.reserve (piece.size () * static_cast<std::size_t> (count));

    for (int i = 0; i < count; ++i)
        s += piece;

    return s;
}

// With the default inner text, nested (2) gives "<a><a>x</a></a>" and measures 2. Tags inside
// inner add to the depth only if they stay open, so self-closing ones leave it unchanged.
std::string nested (int depth, const std::string& inner = "x")
{
    return repeat ("<a>", depth) + inner + repeat ("</a>", depth);
}

// One text with its expected depth. The name becomes the suffix of the generated test's name, so
// it must be unique and hold only letters and digits. INT_MAX is expected where the measure gives
// no finite depth, as for a DOCTYPE or an instruction that the parser would skip forever.
struct NestingCase
{
    const char* name;
    std::string text;
    int depth;
};

class XmlNesting : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P (XmlNesting, MeasuresWhatTheParserWouldRecurse)
{
    EXPECT_EQ (measureXmlNesting (juce::String::fromUTF8 (GetParam ().text.c_str ())), GetParam ().depth);
}

// A walk that honoured quotes inside instructions would take everything between the two
// apostrophes as hidden and report 1. The parser sees the root and 2000 open elements, hence the
// expected 2001.
const std::string piTrick = "<r><?pi '?>" + repeat ("<a>", 2000) + "<?pi '?></r>";

// The expected depth counts elements open at once along the deepest path. In piInsideATag that is
// r, a and twenty b, so 22; in notQuiteCdata the section-like text closes q, which leaves r and
// twenty b, so 21. A slash closes a tag only when nothing but blanks stands before the ">", which
// is why the two slash cases give 1 and 2.
INSTANTIATE_TEST_SUITE_P (
    Cases, XmlNesting,
    ::testing::Values (NestingCase{"eightWithContent", nested (8), 8}, NestingCase{"nineWithContent", nested (9), 9},
                       NestingCase{"selfClosingAtTheNinthLevel", nested (8, repeat ("<p t='1'/>", 50)), 8},
                       NestingCase{
                           "sketchChain",
                           "<Quirkstave><Arrangement><Pattern><States><State><Notes><Note><LFO><SP t='0'/></LFO></Note>"
                           "</Notes></State></States></Pattern></Arrangement></Quirkstave>",
                           8},
                       NestingCase{"gtInsideQuotes", "<a v='>'><b v=\"<c>\">x</b></a>", 2},
                       NestingCase{"slashThenBlanks", "<a><b / ></a>", 1},
                       NestingCase{"slashThenAttribute", "<a><b / c='1'>x</b></a>", 2},
                       NestingCase{"commentsHideTags", "<a><!-- <b><c> --></a>", 1},
                       NestingCase{"cdataHidesTags", "<a><![CDATA[<b><c>]]></a>", 1},
                       NestingCase{"headerAndPi", "<?xml version=\"1.0\"?><?pi x?><a><b/></a>", 1},
                       // The parser ends a processing instruction at the first "?>", quote or no quote.
                       NestingCase{"piWithAQuote", piTrick, 2001},
                       // Between attributes the parser skips processing instructions too.
                       NestingCase{"piInsideATag", "<r><a <?x '?>>" + repeat ("<b>", 20) + "'>", 22},
                       // Only "<![CDATA[" opens a section; "<![x" ends the parent element there.
                       NestingCase{"notQuiteCdata", "<r><q><![x" + repeat ("<b>", 20) + "]]></q></r>", 21},
                       // An unquoted value ends the tag for the parser; what follows is read as content.
                       NestingCase{"unquotedValue", "<r><a x=1 '>" + repeat ("<b>", 20) + "'></r>", 21},
                       // A numeric escape runs on to the ";", swallowing the closing tags.
                       NestingCase{"escapeSwallowsClosingTags", "<r>" + repeat ("<b>&#1</b>;", 20) + "</r>", 21},
                       // An unknown entity whose name starts with "<" is parsed again as markup.
                       NestingCase{"entityMarkup", "<r>&" + repeat ("<b>", 20) + ";</r>", 21},
                       NestingCase{"quoteHiddenByEntity", "<r>&<a v='x;" + repeat ("<b>", 20) + "</r>", 21},
                       NestingCase{"doctype", "<!DOCTYPE r [<!ENTITY e \"<a>\">]><r>&e;</r>", INT_MAX},
                       NestingCase{"hexEscapeAtTheEnd", "<r>&#x", INT_MAX},
                       // The block reads on past an entity without its ";" to the escape at the end.
                       NestingCase{"unendedEntityThenHexEscape", "<r>&&#x", INT_MAX},
                       // Before text the parser steps back to the instruction and skips it, forever.
                       NestingCase{"instructionBeforeText", "<s><?\?>r", INT_MAX},
                       NestingCase{"instructionBetweenTexts", "<s>a <?p?>b</s>", INT_MAX},
                       NestingCase{"instructionBeforeAnElement", "<s><?p?><b/></s>", 1}, NestingCase{"empty", "", 0},
                       NestingCase{"closingWithoutGt", "<r><a></a", 2}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// At this depth a measure that called itself for each level would be likely to exhaust the stack,
// so finishing at all is part of the test. The second text adds its root to the 200000 elements,
// giving 200001.
TEST (XmlNesting, DeepNestingIsMeasuredWithoutRecursing)
{
    EXPECT_EQ (measureXmlNesting (juce::String (nested (200000))), 200000);
    EXPECT_EQ (measureXmlNesting (juce::String ("<r><?pi '?>" + repeat ("<a>", 200000) + "<?pi '?></r>")), 200001);
}

TEST (SketchContainer, RefusesBeforeParsing)
{
    // The length is passed apart from the text so that a case can announce a wrong one. It is
    // written lowest byte first: 16 becomes the bytes 10 00 00 00 in hex.
    const auto container = [] (const std::string& text, std::uint32_t length)
    {
        std::string bytes ("VC2!");
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char> ((length >> (8 * i)) & 0xff);
        return bytes + text;
    };

    struct Case
    {
        // Held as std::string because the bytes contain NULs; the literals below therefore pass
        // their size, as the text would otherwise end at the first NUL.
        std::string bytes;
        const char* error;
    };

    // The rows go from the outer checks inwards: size, magic, length, then the text. "<a/>" has
    // four bytes, so announcing 5 or 0 is refused. The ENTITY row hides the word in an attribute
    // value and is still refused, so the check does not depend on where the declaration stands.
    const Case cases[] = {
        {std::string ("VC2!\x01\0\0\0", 8), "not a Quirkstave sketch (too small)"},
        {std::string ("XXXX\x01\0\0\0<", 9), "not a Quirkstave sketch (bad container)"},
        {container ("<a/>", 5), "not a Quirkstave sketch (bad length)"},
        {container ("<a/>", 0), "not a Quirkstave sketch (bad length)"},
        {container ("<!DOCTYPE a><a/>", 16), "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
        {container ("<a v='<!ENTITY'/>", 17), "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file"},
        {container (nested (9), static_cast<std::uint32_t> (nested (9).size ())),
         "the sketch nests deeper than a Quirkstave file can"},
    };

    for (const auto& c : cases)
    {
        const auto check = checkSketchContainer (c.bytes.data (), c.bytes.size ());
        EXPECT_FALSE (check.ok) << c.error;
        EXPECT_EQ (check.error, juce::String (c.error));
    }

    // Four bytes of magic, four of length and one of text make nine, the smallest container that
    // passes. A lone "<" is not valid XML, so ok says nothing about whether the text will parse.
    const auto nine = container ("<", 1);
    EXPECT_TRUE (checkSketchContainer (nine.data (), nine.size ()).ok);

    // The text ends at the first NUL, and damaged UTF-8 is repaired rather than walked off.
    const auto withNul = container (std::string ("<a>x</a>\0<b>", 12), 12);
    EXPECT_EQ (checkSketchContainer (withNul.data (), withNul.size ()).text, juce::String ("<a>x</a>"));

    // The byte c3 announces a two-byte character but is followed by "<", and f0 announces four
    // bytes at the very end of the text. Each is replaced by U+FFFD (ef bf bd), and the "<" after
    // the first one survives.
    const std::string damagedText ("<a>\xc3</a>\xf0");
    const auto damaged = container (damagedText, static_cast<std::uint32_t> (damagedText.size ()));
    const auto repaired = checkSketchContainer (damaged.data (), damaged.size ());
    ASSERT_TRUE (repaired.ok);
    EXPECT_EQ (repaired.text, juce::String (juce::CharPointer_UTF8 ("<a>\xef\xbf\xbd</a>\xef\xbf\xbd")));
}
} // namespace
