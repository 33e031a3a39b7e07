/*
 * Fixes the exact text of the notes document and ties its digest to that text. Two tests spell the
 * whole output out, with its CRLF line ends, wrapped attributes and self-closed empty list. The
 * others render or hash the same input by two ways and compare: twice in a row, and in pieces
 * against the finished text. A change of layout therefore fails the literal tests, while a fault
 * in hashing alone fails only the digest checks.
 */
#include "sketch/NotesDocument.h"
#include "sketch/Sha256.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace quirkstave
{
namespace
{
NotesDocumentHeader sketchHeader ()
{
    NotesDocumentHeader header;
    header.appVersion = "0.9.10.6";
    return header;
}

// A negative count would turn into a huge size_t, so callers pass zero or more.
std::string spaces (int count)
{
    return std::string ((size_t) count, ' ');
}
} // namespace

TEST (NotesDocument, ExactTextOfASmallDocument)
{
    NoteData note;
    note.mp = 0.5;
    note.ghosted = true;
    note.PP = {{0.0, 0.0}, {1.0, -2.0}};

    NotesDocumentHeader header = sketchHeader ();
    header.bpm = 92.5;
    header.timeSigNum = 7;
    header.timeSigDen = 8;
    header.patternName = "Verse & Hook";

    // A wrapped tag goes on under its first attribute. For the root that is column 17, the 16
    // characters of the opened tag name and one space; for a Note it is 10, four of indent and six
    // of tag. The literals after spaces() begin with the last of those blanks.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<QuirkstaveNotes format=\"quirkstave-notes/v1\" app_version=\"0.9.10.6\" bpm=\"92.5\"\r\n"
        + spaces (16)
        + " meter=\"7/8\" pattern=\"Verse &amp; Hook\" scope=\"live\" note_count=\"1\">\r\n"
          "  <Notes>\r\n"
          "    <Note nn=\"60\" mp=\"0.5\" start=\"0.0\" len=\"1.0\" vel=\"100\" relVel=\"64\"\r\n"
        + spaces (9)
        + " ghosted=\"1\">\r\n"
          "      <PP t=\"0.0\" p=\"0.0\"/>\r\n"
          "      <PP t=\"1.0\" p=\"-2.0\"/>\r\n"
          "    </Note>\r\n"
          "  </Notes>\r\n"
          "</QuirkstaveNotes>\r\n";

    EXPECT_EQ (test::notesDocumentText ({note}, header).toStdString (), expected);
}

TEST (NotesDocument, EmptyListAndDefaultHeader)
{
    // An empty pattern name writes no pattern attribute at all, and an empty list closes its
    // element in place.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<QuirkstaveNotes format=\"quirkstave-notes/v1\" app_version=\"0.9.10.6\" bpm=\"120.0\"\r\n"
        + spaces (16)
        + " meter=\"4/4\" scope=\"live\" note_count=\"0\">\r\n"
          "  <Notes/>\r\n"
          "</QuirkstaveNotes>\r\n";

    EXPECT_EQ (test::notesDocumentText ({}, sketchHeader ()).toStdString (), expected);
}

TEST (NotesDocument, SameInputGivesTheSameBytesAndDigest)
{
    std::vector<NoteData> notes (3);
    // A third has no finite decimal form, so both runs must also round it to the same text.
    notes[1].start = 1.0 / 3.0;
    notes[2].PP = {{0.5, 1.25}};

    auto header = sketchHeader ();
    header.bpm = HUGE_VAL; // never written as such
    const auto a = test::notesDocumentText (notes, header);
    const auto b = test::notesDocumentText (notes, header);

    EXPECT_EQ (a, b);
    // An infinite tempo falls back to the 120.0 that the untouched header writes.
    EXPECT_NE (a.indexOf ("bpm=\"120.0\""), -1);
    EXPECT_EQ (test::sha256OfText (a), test::sha256OfText (b));
    EXPECT_EQ (test::sha256OfText (a).length (), 64);
    EXPECT_EQ (test::sha256OfText ("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The digest is of the UTF-8 bytes.
    EXPECT_EQ (test::sha256OfText (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"))),
               "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
}

// A save hashes the notes document as it writes it: the digest is the written text's, also for a
// document of many pieces whose long lines of attributes wrap.
TEST (NotesDocument, TheDigestWrittenInPiecesIsTheWholeTextsDigest)
{
    std::vector<NoteData> notes (16000);
    for (size_t i = 0; i < notes.size (); ++i)
    {
        notes[i].start = (double) i / 7.0;
        notes[i].nn = 40 + (int) (i % 50);
        notes[i].PP = {{0.25, 1.0 / 3.0}, {0.75, -2.5}};
        notes[i].Chop.mode = 1;
        notes[i].Chop.CRG = {{0.0, 0.125}, {0.5, 1.0 / 3.0}};
    }
    auto header = sketchHeader ();
    header.patternName = "Verse";
    juce::MemoryBlock text;
    writeNotesDocument (notes, header, text);
    // 2 << 20 is 2,097,152 bytes. Without this floor the comparison below could pass on a text too
    // short to be split.
    ASSERT_GT (text.getSize (), (size_t) 2 << 20) << "several pieces";
    EXPECT_EQ (notesDocumentSha256 (notes, header), sha256Hex (text.getData (), text.getSize ()));
    EXPECT_EQ (notesDocumentSha256 ({}, header), test::sha256OfText (test::notesDocumentText ({}, header)));
}

} // namespace quirkstave
