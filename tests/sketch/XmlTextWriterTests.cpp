/*
 * Holds the text writer to the exact bytes that JUCE's XmlElement::toString gives for the same
 * content. JUCE builds most of the expected text at run time, so a difference in spacing, escaping
 * or attribute order fails a test. Trees are written through element, while notes are written
 * straight to text and compared with the tree from writeNotesXml. Where a test drives the writer
 * itself, it calls finish before it reads the block.
 */
#include "sketch/NoteXml.h"
#include "sketch/NotesDocument.h"
#include "sketch/XmlTextWriter.h"
#include "tests/sketch/SketchTestHelpers.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::sketchxml;

namespace
{
std::string bytes (const juce::MemoryBlock& block)
{
    // The length is passed because the block's data has no terminator to stop at.
    return std::string (static_cast<const char*> (block.getData ()), block.getSize ());
}

std::string written (const juce::XmlElement& tree, XmlTextWriter::Layout layout)
{
    juce::MemoryBlock out;
    XmlTextWriter w (out, layout);
    w.header ();
    w.element (tree);
    w.finish ();
    return bytes (out);
}

TEST (XmlTextWriter, WritesTreesAsTheXmlWriterDoes)
{
    // The cases mix text with child elements, escaped characters, two-byte and four-byte UTF-8,
    // deep nesting, and attributes long enough to matter for line wrapping in the indented layout.
    const char* const cases[] = {
        "<a/>",
        "<a b=\"1\" c=\"two\"/>",
        "<a><b/><c><d e=\"f\"/></c></a>",
        "<a>text<b/>more<c>inner</c>tail</a>",
        "<a>only text</a>",
        "<a x=\"&amp;&lt;&gt;&quot;&apos;\" y=\"tab&#9;line&#10;cr&#13;\" z=\"\xc3\xa9\xf0\x9f\x8e\xb9\"/>",
        "<a>&amp; &lt;b&gt; line\nbreak\r\xc3\xa9</a>",
        "<long first=\"aaaaaaaaaaaa\" second=\"bbbbbbbbbbbbbbbb\" third=\"cccccccccccccccccc\" fourth=\"d\" "
        "fifth=\"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\" sixth=\"f\" seventh=\"g\"><child a=\"1\" b=\"2\" "
        "c=\"33333333333333333333333333333333333333333333333333333333333333\" d=\"4\"/></long>",
        "<a><b><c><d><e><f>deep</f></e></d></c></b></a>",
        "<a empty=\"\"><b/>x</a>",
    };

    for (const auto* text : cases)
    {
        SCOPED_TRACE (text);
        const auto tree = test::xml (text);
        ASSERT_NE (tree, nullptr);
        // The JUCE side keeps its XML declaration here, to match the header call in written.
        EXPECT_EQ (written (*tree, XmlTextWriter::Layout::singleLine),
                   tree->toString (juce::XmlElement::TextFormat ().singleLine ()).toStdString ());
        EXPECT_EQ (written (*tree, XmlTextWriter::Layout::indented), tree->toString ().toStdString ());
    }
}

TEST (XmlTextWriter, NotesWrittenAsTextAreTheTreesBytes)
{
    std::vector<NoteData> notes{test::makeFullNote (), NoteData{}, test::makeFullNote ()};
    notes[1].nn = 72;
    // A third needs many decimals, and the length below takes the exponent form, so both number
    // styles are compared.
    notes[1].start = 1.0 / 3.0;
    notes[1].len = 1.0e-7;
    notes[2].mp = -2.5e7;

    NotesDocumentHeader header;
    header.appVersion = "0.9.10.6";
    header.patternName = "Verse \xc3\xa9 <1> & \"2\"";
    header.bpm = 93.25;
    header.timeSigNum = 7;
    header.timeSigDen = 8;

    // The document as the XML writer lays out its tree.
    juce::XmlElement root ("QuirkstaveNotes");
    // The attributes are added in the order the document writes them, since the comparison is on
    // bytes.
    root.setAttribute ("format", "quirkstave-notes/v1");
    root.setAttribute ("app_version", header.appVersion);
    root.setAttribute ("bpm", formatReal (header.bpm));
    root.setAttribute ("meter", "7/8");
    root.setAttribute ("pattern", header.patternName);
    root.setAttribute ("scope", "live");
    root.setAttribute ("note_count", 3);
    // The root takes ownership of the child, hence the release.
    root.addChildElement (writeNotesXml (notes).release ());

    // The block starts with nine bytes that must be gone afterwards: writeNotesDocument replaces
    // the contents, while the writer used below appends to them.
    juce::MemoryBlock text ("left over", 9);
    writeNotesDocument (notes, header, text);
    EXPECT_EQ (bytes (text), root.toString ().toStdString ());

    // Appended after what the block held.
    juce::MemoryBlock single ("ab", 2);
    XmlTextWriter w (single, XmlTextWriter::Layout::singleLine);
    writeNotesXml (w, notes);
    w.finish ();
    EXPECT_EQ (bytes (single), "ab" + test::text (writeNotesXml (notes)));
}

TEST (XmlTextWriter, ALongListWrittenInStretchesIsTheTreesBytes)
{
    std::vector<NoteData> notes (9001, test::makeFullNote ());
    for (std::size_t i = 0; i < notes.size (); ++i)
    {
        // The remainder keeps nn within 0 to 127, so note 128 starts again at 0.
        notes[i].nn = (int) (i % 128);
        notes[i].start = (double) i / 7.0;
    }
    // One default note in the middle puts a much shorter element among the full ones.
    notes[4500] = NoteData{};

    juce::MemoryBlock single ("ab", 2);
    XmlTextWriter w (single, XmlTextWriter::Layout::singleLine);
    writeNotesXml (w, notes);
    w.finish ();
    EXPECT_EQ (bytes (single), "ab" + test::text (writeNotesXml (notes)));

    juce::MemoryBlock none;
    XmlTextWriter empty (none, XmlTextWriter::Layout::singleLine);
    // An empty list must still write its element, closed in place.
    writeNotesXml (empty, {});
    empty.finish ();
    EXPECT_EQ (bytes (none), "<Notes/>");
}
} // namespace
