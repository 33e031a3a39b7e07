/*
 * Tests the binary block that wraps a sketch's XML text, from its header bytes up to the notes and
 * states read out of it. The helpers build blocks by hand, with a true or a false header, and hand
 * them to the reader, which returns null for a block it refuses. Trees that pass go on to
 * readSketchDocument, where the caps on notes and states apply and the refused notes are counted.
 * Many cases sit on either side of a limit, so moving a limit or changing how it is counted shows
 * here.
 */
#include "sketch/NoteXml.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"
#include "sketch/StatesXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace quirkstave;

namespace
{
// Lays out the magic and the length, four bytes each with the lowest first, then the text and a
// closing NUL unless told otherwise. A length of 300 becomes the bytes 2c 01 00 00. The length is
// written as given and not compared with the text, which lets a case state a wrong one.
std::string block (juce::uint32 magic, juce::uint32 length, const std::string& text, bool nul = true)
{
    std::string b (8, '\0');
    for (int i = 0; i < 4; ++i)
    {
        b[(size_t) i] = (char) ((magic >> (8 * i)) & 0xff);
        b[(size_t) i + 4] = (char) ((length >> (8 * i)) & 0xff);
    }
    b += text;
    if (nul)
        b += '\0';
    return b;
}

// The length leaves out the closing NUL: "<a/>" gives a length of 4 and a block of 8 + 4 + 1 = 13
// bytes.
std::string sized (const std::string& text)
{
    return block (sketchcontainer::magic, (juce::uint32) text.size (), text);
}

// The depth counts levels below the root. Whatever is passed as open must open exactly one element
// named a, since one closing tag is added for each.
std::string nested (int depth, const std::string& prefix = {}, const std::string& open = "<a>")
{
    std::string text = prefix + "<Quirkstave>";
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</Quirkstave>";
}

std::unique_ptr<juce::XmlElement> read (const std::string& b)
{
    return readSketchContainer (b.data (), b.size ());
}
} // namespace

TEST (SketchContainer, WritesJucesContainerAndReadsItBack)
{
    juce::XmlElement root ("Quirkstave");
    root.setAttribute ("version", "0.9.10.6");
    root.createNewChildElement ("Notes");
    juce::MemoryBlock b;
    writeSketchContainer (root, b);

    const auto* bytes = static_cast<const char*> (b.getData ());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The 9 bytes not counted are the 8 of the header and the closing NUL.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) b.getSize () - 9);
    EXPECT_EQ (bytes[b.getSize () - 1], 0);
    const std::string text (bytes + 8, b.getSize () - 9);
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quirkstave version=\"0.9.10.6\"><Notes/></Quirkstave>");

    auto back = readSketchContainer (b.getData (), b.getSize ());
    ASSERT_NE (back, nullptr);
    // With false the order of the attributes counts too.
    EXPECT_TRUE (back->isEquivalentTo (&root, false));
}

TEST (SketchContainer, HostileBlocksGiveNoDocument)
{
    const std::string fine = "<Quirkstave mpeManagerBendRange=\"9\"/>";
    std::string tooBig (sketchcontainer::maxBytes + 1, ' ');
    // The header takes 8 bytes, so dropping 8 of the spaces and the NUL makes the whole block
    // exactly one byte longer than maxBytes.
    const auto bigBlock = block (sketchcontainer::magic, (juce::uint32) (tooBig.size () - 8), tooBig.substr (8), false);

    struct Case
    {
        const char* what;
        std::string bytes;
        bool document;
    };
    std::vector<Case> cases;
    // The full block has 13 bytes; cuts of 0 to 9 leave at most the header and a single "<".
    for (size_t n = 0; n <= 9; ++n)
        cases.push_back ({"short", sized ("<a/>").substr (0, n), false});
    cases.push_back ({"wrong magic", block (0x12345678, (juce::uint32) fine.size (), fine), false});
    cases.push_back ({"length 0", block (sketchcontainer::magic, 0, fine), false});
    // As a signed 32-bit number this length would be negative. The next case has the largest
    // positive one, and there the reader takes the text that is present.
    cases.push_back (
        {"top bit set", block (sketchcontainer::magic, 0x80000000u | (juce::uint32) fine.size (), fine), false});
    cases.push_back (
        {"longer than the block: the text is what is there", block (sketchcontainer::magic, 0x7fffffff, fine), true});
    // The stated length covers the NUL and the garbage behind it, so it is the NUL that ends the
    // text here.
    cases.push_back ({"a NUL ends the text early", sized (fine + std::string (1, '\0') + "<garbage"), true});
    // JUCE's reader takes a start tag that the end of the text cuts off.
    cases.push_back ({"a NUL inside the element", sized ("<Quirkstave a=\"1\"" + std::string (1, '\0') + "/>"), true});
    cases.push_back ({"a NUL inside a name", sized ("<Quirk" + std::string (1, '\0') + "stave/>"), true});
    cases.push_back ({"a NUL right away", sized (std::string (1, '\0') + fine), false});
    cases.push_back ({"not UTF-8", sized ("<Quirkstave a=\"\xff\xfe\xc3\"/>"), false});
    // Reading that goes one call deeper per level could run out of stack at this depth. Together
    // with the 100 levels accepted next, it brackets the limit.
    cases.push_back ({"200,000 levels", sized (nested (200000)), false});
    cases.push_back ({"moderate nesting", sized (nested (100)), true});
    cases.push_back ({"a processing instruction ends at the first ?>, quotes or not",
                      sized (nested (200000, "<?pi a=\"?>\" ?>")), false});
    // Each tag does open a level. A scan that took the "/>" in the value for the end of the tag
    // would count no depth at all.
    cases.push_back ({"a self-close inside a value", sized (nested (200000, {}, "<a x=\"/>\">")), false});
    // 17 bytes in all: JUCE's reader would go round forever on the instruction before the text.
    cases.push_back ({"an instruction before text", sized ("<s><?\?>r"), false});
    // JUCE's reader pools every name: a text of many different names costs hours.
    const auto named = [] (int count, const char* inside = "")
    {
        // The names in this text are Quirkstave, e and one attribute name per element, so count +
        // 2 in all. That is why maxXmlNames - 2 just fits and maxXmlNames - 1 is one too many.
        std::string text = std::string ("<Quirkstave>") + inside;
        for (int i = 0; i < count; ++i)
            text += "<e a" + std::to_string (i) + "=\"1\"/>";
        return sized (text + "</Quirkstave>");
    };
    cases.push_back ({"as many names as a text may hold", named ((int) maxXmlNames - 2), true});
    cases.push_back ({"more names than a text may hold", named ((int) maxXmlNames - 1), false});
    // The comment inside is enough to make the text no longer plain, so the same limit is tried on
    // the other way of reading.
    cases.push_back ({"as many, read by JUCE's reader", named ((int) maxXmlNames - 2, "<!-- -->"), true});
    cases.push_back ({"more, read by JUCE's reader", named ((int) maxXmlNames - 1, "<!-- -->"), false});
    cases.push_back ({"DOCTYPE", sized ("<!DOCTYPE x [<!ENTITY e \"<a>\">]>" + fine), false});
    cases.push_back ({"DOCTYPE later in the text", sized ("<Quirkstave><!-- --><a/></Quirkstave><!DOCTYPE x>"), false});
    cases.push_back ({"ENTITY", sized ("<Quirkstave><!ENTITY e \"x\"></Quirkstave>"), false});
    cases.push_back ({"not XML", sized ("\x01 garbage that is not xml at all \x02"), false});
    cases.push_back ({"over the read cap", bigBlock, false});
    // JUCE's tree takes many times its text: past its own cap only the plain form is read.
    std::string plain = "<Quirkstave>";
    const std::string piece = "<a b=\"" + std::string (1000, 'x') + "\"/>";
    // The loop stops at the first length past the cap, so the text exceeds it by no more than one
    // 1009-byte piece and the closing tag.
    while (plain.size () <= sketchcontainer::maxForeignBytes)
        plain += piece;
    plain += "</Quirkstave>";
    cases.push_back ({"plain past JUCE's cap", sized (plain), true});
    // The same text with a comment in front: the form alone, not the size, changes the answer.
    cases.push_back ({"not plain past JUCE's cap", sized ("<!-- -->" + plain), false});

    for (const auto& c : cases)
        EXPECT_EQ (read (c.bytes) != nullptr, c.document) << c.what;
}

TEST (SketchContainer, NestingWalkFollowsTheReader)
{
    struct Case
    {
        const char* text;
        bool within; // at most 3 levels
    };
    // A self-closed element adds no level: with three open elements a fourth written as <d/> still
    // passes, while <d></d> does not. The answer is also false for text refused on other grounds,
    // such as a DOCTYPE or an instruction before text, so false does not always mean too deep.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><a><b><c/></b></a>", true},
        {"<a><b><c><d/></c></b></a>", true},
        {"<a><b><c><d></d></c></b></a>", false},
        {"<a><!-- <b><c><d> --><b/></a>", true},
        {"<a><![CDATA[<b><c><d>]]></a>", true},
        {"<a><?pi <b><c><d> ?><b/></a>", true},
        {"<a><?pi \"?>\"<b><c><d></d></c></b></a>", false}, // no quote state inside <?
        {"<a x='/>'><b x=\"/>\"><c y=\"&quot;/>\"><d/></c></b></a>", true},
        {"<a x='/>'><b x=\"/>\"><c y=\"&quot;/>\"><d></d></c></b></a>", false},
        {"<a x=\"&#x\"><b/></a>", false}, // an entity that swallows the quote
        // Before text the reader steps back to a processing instruction and skips it, forever.
        {"<s><?\?>r", false},
        {"<s>a<?p?>b</s>", false},
        {"<s> <!-- c --> <?p?> &amp;</s>", false},
        {"<s><?p?><b/><?p?></s>", true},
        {"<s><?p?></s>", true},
        {"<a>text &amp; &#10; more<b>t</b></a>", true},
        {"<!DOCTYPE a><a/>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (xmlNestingWithin (c.text, 3), c.within) << c.text;
}

TEST (SketchContainer, MillionNotesAndTenThousandStatesAreCapped)
{
    std::string text = "<Quirkstave><Notes>";
    // A million notes of 7 bytes and ten thousand states of at most 19 come to about 7.2 million
    // bytes, so the string is allocated once.
    text.reserve (8'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        text += "<Note/>";
    text += "</Notes><States>";
    for (int i = 1; i <= 10'000; ++i)
        text += "<State id=\"" + std::to_string (i) + "\"/>";
    text += "</States></Quirkstave>";

    auto root = read (sized (text));
    ASSERT_NE (root, nullptr);
    const auto document = readSketchDocument (*root);
    ASSERT_TRUE (document.has_value ());
    ASSERT_TRUE (document->notes.has_value ());
    EXPECT_EQ (document->notes->size (), sketchlimits::maxNotes);
    // What the cap cuts off is counted, not silently dropped; kept and refused notes add up to the
    // million in the text.
    EXPECT_EQ (document->refusedNotes, 1'000'000 - (int) sketchlimits::maxNotes);
    ASSERT_TRUE (document->states.has_value ());
    EXPECT_EQ (document->states->states.size (), maxStatesRead) << "every State up to the reader's guard";
}

TEST (SketchContainer, NotesCutFromPatternsAndTheirStatesAreCountedWithTheRest)
{
    const auto notes = [] (int n)
    {
        std::string list = "<Notes>";
        for (int i = 0; i < n; ++i)
            list += "<Note/>";
        return list + "</Notes>";
    };
    const int over = (int) sketchlimits::maxNotes + 3;
    // The two notes of the roll fit and add nothing to the count. In the state the bare note is
    // kept and only the one with a start that is not a number is refused.
    const std::string text = "<Quirkstave>" + notes (2) + "<Arrangement><Pattern id=\"2\">" + notes (over)
                             + "<States><State id=\"1\"><Notes><Note/><Note start=\"nan\"/></Notes></State></States>"
                             + "</Pattern></Arrangement></Quirkstave>";
    auto root = read (sized (text));
    ASSERT_NE (root, nullptr);
    const auto document = readSketchDocument (*root);
    ASSERT_TRUE (document.has_value () && document->arrangement.has_value ());
    ASSERT_EQ (document->arrangement->patterns.size (), 1u);
    EXPECT_EQ (document->arrangement->patterns[0].notes->size (), sketchlimits::maxNotes);
    EXPECT_EQ (document->arrangement->refusedNotes, 4) << "three past the cap, one damaged in a state";
    // The document's count already includes the arrangement's, so adding the two would count these
    // four twice.
    EXPECT_EQ (document->refusedNotes, 4);
}

TEST (SketchContainer, AStatesListIsCappedLikeTheRollAndAllListsShareOneBudget)
{
    const auto notes = [] (int n)
    {
        std::string list = "<Notes>";
        for (int i = 0; i < n; ++i)
            list += "<Note/>";
        return list + "</Notes>";
    };
    // 21 MB of short forms would otherwise hold 3,000,000 notes, 1.7 GB, in one state.
    const int many = 3'000'000;
    auto root = read (sized ("<Quirkstave>" + notes (1) + "<States><State id=\"1\">" + notes (many)
                             + "</State></States></Quirkstave>"));
    ASSERT_NE (root, nullptr);
    const auto document = readSketchDocument (*root);
    ASSERT_TRUE (document.has_value () && document->states.has_value ());
    ASSERT_EQ (document->states->states.size (), 1u);
    EXPECT_EQ (document->states->states[0].notes->size (), sketchlimits::maxNotes);
    EXPECT_EQ (document->refusedNotes, many - (int) sketchlimits::maxNotes);

    // The budget goes to the lists in order; each takes what is left of it.
    juce::XmlElement list ("Notes");
    for (int i = 0; i < 6; ++i)
        list.createNewChildElement ("Note");
    // One list may take 5 and all lists together 8. Each call offers 6 notes: the first takes 5
    // and leaves 3, the second takes those, the third gets none. The refused count is never reset
    // between calls, so it grows by 1, 3 and 6.
    NoteBudget budget{5, 8};
    int refused = 0;
    EXPECT_EQ (readNoteList (list, nullptr, 100, false, refused, &budget).size (), 5u);
    EXPECT_EQ (readNoteList (list, nullptr, 100, false, refused, &budget).size (), 3u);
    EXPECT_EQ (readNoteList (list, nullptr, 100, false, refused, &budget).size (), 0u);
    EXPECT_EQ (refused, 1 + 3 + 6);

    // The document's budget never cuts one that could be saved again: a note writes at least that much.
    SketchDocument written;
    written.notes = std::vector<NoteData> (1000);
    const auto thousand = writtenContainerSize (written);
    // Taking the difference of two sizes removes the bytes of the wrapping elements and leaves
    // those of a thousand default notes.
    written.notes = std::vector<NoteData> (2000);
    EXPECT_GE (writtenContainerSize (written) - thousand, 1000 * sketchlimits::minWrittenNoteBytes);
}
