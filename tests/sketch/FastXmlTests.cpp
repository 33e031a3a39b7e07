/*
 * Holds the fast XML reader to the results of juce::parseXML: a text it accepts must give the same
 * tree, numbers and notes, and a text it refuses must leave no root. The early tests parse texts
 * whole and in different numbers of pieces and compare the trees. Later ones climb from attribute
 * values to single notes, note lists and whole sketch containers, reading the same data once
 * through the fast path and once through a JUCE tree. Where the fast reader refuses a text, the
 * container reader still has to deliver the sketch by way of JUCE.
 */
#include "sketch/FastXml.h"
#include "sketch/NoteXml.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"
#include "sketch/SketchHeader.h"
#include "tests/sketch/SketchTestHelpers.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::sketchxml;

namespace
{
// One line without the XML header, so that two trees can be compared as strings and a mismatch
// prints both.
std::string singleLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat ().singleLine ().withoutHeader ()).toStdString ();
}

// With pieces at 0 the reader chooses the split itself, which the large-text test relies on. A
// positive count asks for that many pieces.
bool parseFast (FastXmlDocument& document, const std::string& text, int maxDepth = 256, int pieces = 0)
{
    return document.parse (text.data (), text.size (), maxDepth, pieces);
}

/** Read in one piece, a few, and nearly one per tag: each way reads what one pass reads. */
constexpr int pieceCounts[] = {1, 2, 3, 7, 64, 100000};

// Wraps a text in the binary form that readSketchContainer takes: two ints, the text and a closing
// zero byte. The stored length counts that zero, so a text of four bytes gets a length of 5.
juce::MemoryBlock container (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) sketchcontainer::magic);
    out.writeInt ((int) text.size () + 1);
    out.write (text.data (), text.size ());
    out.writeByte (0);
    return block;
}

/** An element of many attributes whose values hold what the copy must escape again. */
std::string manyAttributes (int count, const std::string& tag = "a", const std::string& content = "<b/>")
{
    // A count of 2 gives k0 and k1, whose values begin with 0 and 1 and go on with entities and a
    // raw apostrophe. The names must differ, as a repeated attribute is refused. The content goes
    // in unescaped, so the result of one call can be nested inside another.
    std::string text = "<" + tag;
    for (int i = 0; i < count; ++i)
        text += " k" + std::to_string (i) + "=\"" + std::to_string (i) + "&amp;&quot;&lt;'&#233;\"";
    return text + ">" + content + "</" + tag + ">";
}

// The parse itself must succeed for each piece count. If a refusal were let through here, a text
// the fast reader ought to cover could slide over to the slower route unnoticed.
TEST (FastXml, WhatItReadsJucesReaderReadsToTheSameTree)
{
    const std::string golden = juce::File (QUIRKSTAVE_SOURCE_DIR)
                                   .getChildFile ("tests/sketch/golden/rich-sketch.xml")
                                   .loadFileAsString ()
                                   .toStdString ();

    // Beside the golden sketch, the texts try both kinds of quotes, entities in upper and lower
    // case, raw UTF-8, spaces around names and equals signs, carriage returns and stray text
    // between elements. The last two put 16 and 17 attributes on the root, the second with a child
    // that has 3,000.
    const std::string cases[] = {
        golden,
        "<a/>",
        "  \r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<a b=\"1\"/>\t\n",
        "<a x='single' y=\"dou'ble\" z='do\"uble'/>",
        "<a v=\"&amp;&lt;&gt;&quot;&apos;&AMP;&Lt;\" w=\"&#233;&#x1F3B9;&#X41;&#10;&#9;\" e=\"\"/>",
        "<a v=\"raw\xc3\xa9 \xf0\x9f\x8e\xb9 > text\"/>",
        "<a\n  b = \"1\"\n\tc=\"2\" ><b/>  <c d=\"e\">\r\n<f/></c   >\n</a>",
        "<Notes><Note nn=\"60\" start=\"0.5\"><PP t=\"0.0\" p=\"1.25\"/></Note><Note/></Notes>",
        "<a> lead <b/>\r\nmid\rdle &amp; &#233; &lt;b&gt; <c>x</c> tail\t</a>",
        "<a>  \n <b/> \t </a>",
        "<a>&#32;<b/>&#x20;x</a>",
        "<Notes>stray<Note nn=\"61\"/></Notes>",
        manyAttributes (16),
        manyAttributes (17, "a", manyAttributes (3000, "c")),
    };

    for (const auto& text : cases)
    {
        const auto expected = juce::parseXML (juce::String::fromUTF8 (text.data (), (int) text.size ()));
        ASSERT_NE (expected, nullptr);

        for (const int pieces : pieceCounts)
        {
            // The text is cut to 120 bytes, since 3,000 attributes would swamp the failure
            // message.
            SCOPED_TRACE (text.substr (0, 120) + " in " + std::to_string (pieces));
            FastXmlDocument document;
            ASSERT_TRUE (parseFast (document, text, 256, pieces));
            const auto tree = document.getRoot ()->toXmlElement ();
            // The string comparison gives a readable failure. The call after it, with false as its
            // second argument, also holds the attributes to the same order.
            EXPECT_EQ (singleLine (*tree), singleLine (*expected));
            EXPECT_TRUE (tree->isEquivalentTo (expected.get (), false));
        }
    }
}

TEST (FastXml, ALargeTextReadOnSeveralThreadsIsTheTreeReadInOnePiece)
{
    auto golden = juce::File (QUIRKSTAVE_SOURCE_DIR)
                      .getChildFile ("tests/sketch/golden/rich-sketch.xml")
                      .loadFileAsString ()
                      .toStdString ();
    // An XML declaration may stand only at the start of a text, so it has to go before the sketch
    // is repeated as a child.
    golden = golden.substr (golden.find ("?>") + 2);

    std::string text = "<Sketches>";
    // Grows the text to at least 9 MiB (9,437,184 bytes), enough for the default split to use
    // several pieces. Each round also adds a Note whose nn is the current size modulo 128, so it
    // stays within 0 to 127.
    while (text.size () < (9u << 20))
        text += golden + "\n<Note nn=\"" + std::to_string (text.size () % 128) + "\">&#233; &amp;</Note>";
    text += "</Sketches>";

    FastXmlDocument whole, pieces;
    // One piece is the reference, as it has no joins that could go wrong.
    ASSERT_TRUE (parseFast (whole, text, 256, 1));
    ASSERT_TRUE (parseFast (pieces, text)); // several pieces for this size
    // Depth and child count are cheap checks that point to a bad join more clearly than a
    // difference between two strings of this size.
    EXPECT_EQ (pieces.getNestingDepth (), whole.getNestingDepth ());
    EXPECT_EQ (pieces.getRoot ()->getNumChildElements (), whole.getRoot ()->getNumChildElements ());
    EXPECT_EQ (singleLine (*pieces.getRoot ()->toXmlElement ()), singleLine (*whole.getRoot ()->toXmlElement ()));

    // A fault near the end is found whichever piece holds it.
    text.insert (text.size () - 40, "<!-- -->");
    // Forty bytes from the end lies in the opening tag of the last Note: the closing Sketches tag
    // takes 11 bytes and that Note 32 to 34. The document that has just held a good tree is used
    // again and must refuse the changed text.
    EXPECT_FALSE (parseFast (pieces, text));
}

// A refusal is no verdict on the XML. Comments, CDATA, processing instructions and a DOCTYPE can
// be well formed and still lie outside the plain form. Accepting a text and building a different
// tree would be the harmful mistake.
TEST (FastXml, AnythingButThePlainFormIsLeftToJucesReader)
{
    // Near pairs mark the edges: a character reference for a space is accepted beside a child in
    // the test above, but refused here after the root. Tags inside quotes, comments and CDATA
    // matter for the split reading, where a cut can fall next to something that only looks like a
    // tag.
    const std::string cases[] = {
        "",
        "   ",
        "text",
        "<a>text</a>\n<b/>",
        "<a>&bad;</a>",
        "<a>\xc2\xa0</a>",
        "<a>&#160;</a>",
        "<a>x<!-- in text --></a>",
        "<a>x",
        "<a><!-- note --></a>",
        "<!-- first --><a/>",
        "<a><?pi x?></a>",
        "<?pi '?><a/>",
        "<a><![CDATA[x]]></a>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>",
        "<?xml version=\"1.0\" <!DOCTYPE a ?><a/>",
        "<a v=\"<b/>\"/>",
        "<a v=\"1\" v=\"2\"/>",
        "<a><b></a></b>",
        "<a><b></bb></a>",
        "<a>",
        "<a",
        "<a v=\"open/>",
        "<a/><b/>",
        "<a/>trailing",
        "<\xc3\xa9/>",
        "<a\xc3\xa9=\"1\"/>",
        "<a v=\"\xc3\"/>",
        "<a v=\"\xff\"/>",
        "<a v=\"&unknown;\"/>",
        "<a v=\"&amp\"/>",
        "<a v=\"&#0;\"/>",
        "<a v=\"&#;\"/>",
        "<a v=\"&#x;\"/>",
        "<a v=\"&#xD800;\"/>",
        "<a v=\"&#x110000;\"/>",
        "<a v=\"&#12345678;\"/>",
        "<a v=\"&#12a;\"/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a b=1/>",
        "<a b/>",
        "< a/>",
        "<a></ a>",
        "<a/>&#32;",
        "&#32;<a/>",
        "<a></a></a>",
        "</a><a/>",
        "<a><b v=\"1 <c/> 2\"/></a>",
        "<a><!-- <b/> <c/> --></a>",
        "<a><![CDATA[ <b/> ]]></a>",
        "<a><b></b ><c></cc></a>",
        "<a><b/></a><c/>",
    };

    for (const auto& text : cases)
    {
        for (const int pieces : pieceCounts)
        {
            SCOPED_TRACE (text + " in " + std::to_string (pieces));
            FastXmlDocument document;
            EXPECT_FALSE (parseFast (document, text, 256, pieces));
            // A refusal must also leave no root, or a caller could go on with half a tree.
            EXPECT_EQ (document.getRoot (), nullptr);
        }
    }

    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<e>";
    for (int i = 0; i < 300; ++i)
        deep += "</e>";

    for (const int pieces : pieceCounts)
    {
        FastXmlDocument document;
        // The depth limit is inclusive: 300 nested elements fail at 256 and pass at 300. Both
        // calls use the same document, so a refusal must not spoil the next parse.
        EXPECT_FALSE (parseFast (document, deep, 256, pieces));
        EXPECT_TRUE (parseFast (document, deep, 300, pieces));
        EXPECT_EQ (document.getNestingDepth (), 300);
    }
}

// The yardstick is what JUCE makes of a value, not a strict number grammar. That is why 3.5ab,
// 1..2 and 0x10 are in the list without a written expected result.
TEST (FastXml, NumbersFlagsAndNamesReadAsJucesElementReadsThem)
{
    const char* const values[] = {"0.1",
                                  "-0.30000000000000004",
                                  "123456.78901234567890123",
                                  "0.000012345678901234567891",
                                  "00012.5",
                                  "-0",
                                  "0.",
                                  "-.",
                                  ".5",
                                  "5.",
                                  "1.e5",
                                  "1e-400",
                                  "2.5E+3",
                                  "\n\t 7.25",
                                  "99999999999999999999999",
                                  "1234567890123456789.5",
                                  "4.9e-324",
                                  "1.7976931348623157e308",
                                  "0.1000000000000000055511151231257827",
                                  "+.",
                                  "-nan",
                                  "Infinity",
                                  "1..2",
                                  "1.2.3",
                                  "12",
                                  " 12",
                                  "-7",
                                  "+5",
                                  "1e3",
                                  "0x10",
                                  "",
                                  "-",
                                  "3.5ab",
                                  "inf",
                                  "-inf",
                                  "nan",
                                  "1e400",
                                  "99999999999",
                                  "--1",
                                  "  t",
                                  "true",
                                  "Yes",
                                  "0",
                                  "false",
                                  "1.0",
                                  "-0",
                                  "4294967297",
                                  "\t1",
                                  "-0.0",
                                  "-00.5",
                                  "-.5",
                                  "000",
                                  "-00",
                                  "0.0000000000000000001234",
                                  "12345678901234567.8",
                                  "123456789012345678.9",
                                  "0.123456789012345678",
                                  "1x",
                                  "-1.5-"};

    for (const auto* value : values)
    {
        SCOPED_TRACE (value);
        // The value goes into the text as it stands, which works because none of the values holds
        // a double quote, an ampersand or a less-than sign.
        const auto text = std::string ("<a v=\"") + value + "\" Name=\"x\"/>";
        FastXmlDocument document;
        ASSERT_TRUE (parseFast (document, text));
        const auto& fast = *document.getRoot ();
        const auto juceElement = juce::parseXML (text);

        // The fallbacks 42, 4.5 and true all differ from zero, so an attribute that is present but
        // unreadable, such as the empty one, shows whether a reader returns the fallback or a
        // zero.
        EXPECT_EQ (fast.getIntAttribute ("v", 42), juceElement->getIntAttribute ("v", 42));
        const double a = fast.getDoubleAttribute ("v", 4.5), b = juceElement->getDoubleAttribute ("v", 4.5);
        // Equality alone would take -0 for 0 and would fail when both sides are NaN. So the sign
        // bit is compared as well, and two NaNs count as equal.
        EXPECT_TRUE ((a == b && std::signbit (a) == std::signbit (b)) || (std::isnan (a) && std::isnan (b)))
            << a << " " << b;
        EXPECT_EQ (fast.getBoolAttribute ("v", true), juceElement->getBoolAttribute ("v", true));
        EXPECT_EQ (fast.getStringAttribute ("v"), juceElement->getStringAttribute ("v"));
        EXPECT_EQ (fast.hasAttribute ("name"), juceElement->hasAttribute ("name")); // names keep their case
        EXPECT_EQ (fast.getIntAttribute ("absent", 42), 42);
    }

    FastXmlDocument document;
    ASSERT_TRUE (parseFast (document, "<r><Notes/><notes a=\"1\"/><NOTE/><Note/><note/></r>"));
    const auto& root = *document.getRoot ();
    const auto juceRoot = juce::parseXML ("<r><Notes/><notes a=\"1\"/><NOTE/><Note/><note/></r>");
    // The first child, Notes, must win even though the second one matches the requested name
    // exactly.
    EXPECT_EQ (root.getChildByName ("notes"), root.getFirstChildElement ()); // ignoring case, as JUCE
    // JUCE supplies the expected count, so the test follows its rule on case for NOTE, Note and
    // note.
    int fastCount = 0, juceCount = 0;
    for (auto* e : root.getChildWithTagNameIterator ("Note"))
        fastCount += e != nullptr;
    for (auto* e : juceRoot->getChildWithTagNameIterator ("Note"))
        juceCount += e != nullptr;
    EXPECT_EQ (fastCount, juceCount);
    EXPECT_EQ (root.getNumChildElements (), 5);
}

TEST (FastXml, RandomRealsReadAsJucesReaderReadsThem)
{
    // The fixed seed gives the same numbers on each run, so a mismatch can be repeated.
    juce::Random random (3);
    std::string text = "<a>";

    // 20,000 values, ten to an element: a text never holds more than a few thousand names.
    for (int i = 0; i < 20000; ++i)
    {
        // The exponent runs from -8 to 8, as the range leaves out its end, 9. Values thus stay
        // within 5e7 either way, and with at most 24 decimals the longest text is a sign, 8
        // digits, a point and 24 digits: 34 characters, which fits the buffer of 64.
        const double value = (random.nextDouble () - 0.5) * std::pow (10.0, random.nextInt ({-8, 9}));
        const int digits = 1 + random.nextInt (24);
        char number[64];
        std::snprintf (number, sizeof (number), "%.*f", digits, value);
        // The first value of each ten opens an element and the last closes it, so i = 20 to 29
        // become v0 to v9 of the third element. The 20,000 values fill 2,000 elements.
        text += (i % 10 == 0 ? "<v" : "") + std::string (" v") + std::to_string (i % 10) + "=\"" + number + "\""
                + (i % 10 == 9 ? "/>" : "");
    }

    text += "</a>";
    FastXmlDocument document;
    ASSERT_TRUE (parseFast (document, text));
    const auto tree = juce::parseXML (text);
    int mismatches = 0;
    auto* fastElement = document.getRoot ()->getFirstChildElement ();
    auto* juceElement = tree->getFirstChildElement ();

    for (int i = 0; i < 20000; ++i)
    {
        const auto name = "v" + std::to_string (i % 10);
        const double a = fastElement->getDoubleAttribute (name.c_str ()),
                     b = juceElement->getDoubleAttribute (name.c_str ());

        // The count goes on to the end, but only the first four mismatches are printed.
        if (a != b && ++mismatches < 5)
            ADD_FAILURE () << juceElement->getStringAttribute (name.c_str ()) << ": " << a << " vs " << b;

        // Both trees step on together after v9; if one had lost an element, the values would be
        // out of step from there on. The last step leaves both pointers null, and the loop ends
        // before they are used again.
        if (i % 10 == 9)
        {
            fastElement = fastElement->getNextElement ();
            juceElement = juceElement->getNextElement ();
        }
    }

    EXPECT_EQ (mismatches, 0);
}

TEST (FastXml, NotesReadFromTheTextAreTheNotesReadFromTheTree)
{
    // The first note has its fields filled in. The others carry out-of-range and non-finite
    // numbers, an unknown layer name and a tag other than Note.
    std::vector<std::string> notes;
    notes.push_back (test::text (test::storedNoteXml (test::makeFullNote ())));
    notes.push_back ("<Note nn=\"300\" start=\"nan\" len=\"-1\" vel=\"1e400\"><PP t=\"2\" p=\"inf\"/></Note>");
    notes.push_back ("<Note start=\"1\" len=\"1e308\"><LFO cy=\"-5\" sa=\"9\"><SP t=\"0.5\"/></LFO>"
                     "<ExprLayer ln=\"velocity\" cb=\"7\"><XS t=\"0\" p=\"1\"/><XS t=\"1\" p=\"0\"/></ExprLayer>"
                     "<ExprLayer ln=\"nowhere\"/><Chop mode=\"99\" slices=\"0\"><CSlice t=\"0.5\"/></Chop></Note>");
    notes.push_back ("<Other nn=\"61\" colA=\"-1\" colStops=\"0:ff,0.5:ff00,1:ff0000\"/>");

    for (const auto& text : notes)
    {
        SCOPED_TRACE (text.substr (0, 200));
        FastXmlDocument document;
        ASSERT_TRUE (parseFast (document, text));
        const auto tree = juce::parseXML (juce::String::fromUTF8 (text.data (), (int) text.size ()));

        NoteData fromText, fromTree;
        // Both reads start with the same budget and must leave the same amount, so neither may
        // charge for something the other skips.
        std::size_t budgetA = 100000, budgetB = 100000;
        juce::String reasonA, reasonB;
        const bool a = readValidNoteXml (*document.getRoot (), fromText, budgetA, reasonA, storedNoteLimits);
        const bool b = readValidNoteXml (*tree, fromTree, budgetB, reasonB, storedNoteLimits);
        // Nothing here demands that a note is accepted, only that both readers agree, down to the
        // reason. A refused note is compared as well, in whatever state it was left.
        EXPECT_EQ (a, b);
        EXPECT_EQ (reasonA, reasonB);
        EXPECT_EQ (budgetA, budgetB);
        EXPECT_EQ (test::text (test::storedNoteXml (fromText)), test::text (test::storedNoteXml (fromTree)));
    }
}

TEST (FastXml, ListsReadInStretchesOnSeveralThreadsAreTheListsReadInTurn)
{
    const std::string kinds[] = {
        test::text (test::storedNoteXml (test::makeFullNote ())),
        "<Note nn=\"300\" start=\"nan\" len=\"-1\"><PP t=\"2\" p=\"inf\"/></Note>", // refused
        "<Note start=\"1\"><ExprLayer ln=\"nowhere\"/><Chop mode=\"99\" slices=\"0\"/></Note>",
        "<Other nn=\"61\" colA=\"-1\" colStops=\"0:ff,0.5:ff00,1:ff0000\"/>",
        "stray text",
    };

    std::string text = "<Notes>";
    // As 7 leaves 2 on division by 5, the kinds follow in the order 0, 2, 4, 1, 3 and each turns
    // up 1,000 times. The list thus holds 4,000 elements with stray text among them.
    for (int i = 0; i < 5000; ++i)
        text += kinds[(size_t) (i * 7 % 5)];
    text += "</Notes>";

    NoteListSource lists;
    ASSERT_TRUE (lists.document.parse (text.data (), text.size (), 256));
    // The shell stands in for the list while its notes stay in the fast document. The map is keyed
    // by the shell's address, so the shell must stay where it is as long as lists is used.
    juce::XmlElement shell ("Notes");
    lists.lists[&shell] = lists.document.getRoot ();
    const auto tree = juce::parseXML (juce::String::fromUTF8 (text.data (), (int) text.size ()));

    // Within the limit the list is read in stretches; past it, one note at a time.
    for (const std::size_t limit : {std::numeric_limits<std::size_t>::max (), std::size_t (3000)})
    {
        SCOPED_TRACE (limit);
        int refusedText = 0, refusedTree = 0;
        const auto fromText = readNoteList (shell, &lists, limit, true, refusedText);
        const auto fromTree = readNoteList (*tree, nullptr, limit, true, refusedTree);
        EXPECT_EQ (fromText.size (), fromTree.size ());
        EXPECT_EQ (refusedText, refusedTree);
        // Without a refusal in the data, the two equal counts could both be 0 and prove nothing.
        EXPECT_GT (refusedText, 0);
        EXPECT_EQ (test::text (writeNotesXml (fromText)), test::text (writeNotesXml (fromTree)));
    }

    // Several lists at once, each with its own count.
    std::vector<NoteListRead> reads (3);
    reads[0].element = &shell;
    reads[2].element = &shell;
    reads[2].limit = 10;
    readNoteLists (reads, &lists);
    EXPECT_EQ (reads[1].notes.size (), 0u);
    EXPECT_EQ (reads[2].notes.size (), 10u);
    int refused = 0;
    EXPECT_EQ (test::text (writeNotesXml (reads[0].notes)),
               test::text (writeNotesXml (
                   readNoteList (*tree, nullptr, std::numeric_limits<std::size_t>::max (), false, refused))));
    EXPECT_EQ (reads[0].refused, refused);
}

TEST (FastXml, SketchesReadWithNoteListsAreTheSketchesReadWhole)
{
    const std::string golden = juce::File (QUIRKSTAVE_SOURCE_DIR)
                                   .getChildFile ("tests/sketch/golden/rich-sketch.xml")
                                   .loadFileAsString ()
                                   .toStdString ();
    // Puts note lists under the root, in a State, in a Pattern and in a State within a Pattern,
    // besides one under Mobile, so notes kept aside have to be matched to their places at several
    // depths.
    const std::string migrated =
        "<Quirkstave assignWidthSrc=\"2\"><Notes><Note/><Note wSrc=\"1\"/><Other/></Notes>"
        "<States current=\"1\"><State id=\"1\"><Notes><Note nn=\"70\"/></Notes></State></States>"
        "<Arrangement><Pattern id=\"2\"><Notes><Note nn=\"71\"/></Notes><States><State id=\"3\">"
        "<Notes><Note nn=\"72\"/></Notes></State></States></Pattern></Arrangement>"
        "<Mobile><Notes><Note/></Notes></Mobile></Quirkstave>";
    const std::string jucesOnly = "<Quirkstave><!-- by hand --><Notes><Note nn=\"64\"/></Notes></Quirkstave>";
    // Far more attributes than the program writes, on the document and on a list it keeps aside.
    const auto crowded = manyAttributes (3000, "Quirkstave", manyAttributes (3000, "Notes", "<Note nn=\"65\"/>"));

    for (const auto& text : {golden, migrated, jucesOnly, crowded})
    {
        SCOPED_TRACE (text.substr (0, 120));
        const auto block = container (text);

        // The reference route has the whole document in one JUCE tree, notes included.
        auto whole = readSketchContainer (block.getData (), block.getSize ());
        ASSERT_NE (whole, nullptr);
        migrateAssignWidthSource (*whole);
        const auto expected = readSketchDocument (*whole);

        NoteListSource lists;
        auto tree = readSketchContainer (block.getData (), block.getSize (), lists);
        ASSERT_NE (tree, nullptr);
        // Only the text with a comment is beyond the fast reader, so its notes come in the tree
        // and no list is kept aside. For the other texts an empty map would mean that the fast
        // route was not taken and the comparison below tested nothing new.
        EXPECT_EQ (lists.lists.empty (), text == jucesOnly);
        // Both routes migrate before the document is read. Leaving the step out on one side would
        // compare a migrated sketch with an unmigrated one.
        migrateAssignWidthSource (*tree);
        // lists must still be alive here, because it leads from the elements in the tree to the
        // notes kept aside.
        const auto read = readSketchDocument (*tree, false, &lists);

        ASSERT_TRUE (expected.has_value () && read.has_value ());
        EXPECT_EQ (read->refusedNotes, expected->refusedNotes);
        // Writing both documents to containers compares everything that is stored, byte for byte,
        // without a check for each field.
        juce::MemoryBlock a, b;
        writeSketchContainer (*read, a);
        writeSketchContainer (*expected, b);
        EXPECT_EQ (a, b);
    }
}
} // namespace
