/*
 * Pins down the XML form of a note from both sides: the exact text the writer produces, and what
 * the reader makes of complete, sparse, old or malformed elements. The writing tests go through
 * test::storedNoteXml and compare attribute text, order and omissions, while the reading tests
 * parse literals and look at fields. Round trips join the two, first with a note built by
 * test::makeFullNote and at the end with a whole list. Several cases depend on the reader's order
 * of work, since points are sorted before end markers are repaired and anchors are looked up.
 */
#include "sketch/NoteXml.h"
#include "tests/sketch/SketchTestHelpers.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace quirkstave
{
using test::attribute;
using test::text;
using test::xml;

// The expected strings are adjacent raw literals that the compiler joins, so the blank at the
// start of a continued piece is part of the text. Adding or reordering an attribute in the writer
// means editing them by hand.
TEST (NoteXml, FullNoteModulationIsWrittenExactly)
{
    // Written out by hand from the attribute tables, so a field the writer forgets shows here even
    // when the reader forgets it too.
    const auto e = test::storedNoteXml (test::makeFullNote ());
    // Returns the first child with the tag as text. A missing child gives a marker string, so the
    // comparison fails with a readable message instead of following a null pointer.
    const auto child = [&e] (const char* tag)
    {
        auto* found = e->getChildByName (tag);
        return found != nullptr ? text (*found) : std::string ("<absent>");
    };

    // Real numbers keep a decimal point even when whole, as in 2.0, while integers and flags do
    // not. A point either has all four handle attributes or none of them.
    EXPECT_EQ (child ("LFO"),
               R"(<LFO t0="0.25" t1="0.75" p0="2.0" p1="-1.0" cy="5.5" dp="0.75" tied="0" perp="1" sa="2" xe="1")"
               R"( ai0="1" ai1="2"><SP t="0.0" p="0.0" hix="0.0" hiy="0.0" hox="0.1" hoy="0.2" broken="1"/>)"
               R"(<SP t="0.5" p="1.0"/><DP t="0.0" p="1.0" hix="0.0" hiy="0.0" hox="0.1" hoy="0.0"/>)"
               R"(<EP t="0.0" p="1.5"/><GP t="0.25" p="2.0"/>)"
               R"(<GP t="0.5" p="2.75" hix="0.0" hiy="0.0" hox="0.01" hoy="0.0" broken="1"/></LFO>)");
    // The EAP points of an expression LFO store their value as v, where its other curves use p.
    EXPECT_EQ (child ("ExprLFO"),
               R"(<ExprLFO type="2" t0="0.1" t1="0.9" v0="0.3" v1="0.7" ai0="0" ai1="1" cy="3.0" dp="0.25")"
               R"( tied="0" perp="1" xe="1"><ESP t="0.0" p="-1.0"/><EDP t="0.0" p="0.5"/><EEP t="0.0" p="2.0"/>)"
               R"(<EAP t="0.1" v="0.3" hix="0.0" hiy="0.0" hox="0.02" hoy="0.0" broken="1"/></ExprLFO>)");
    EXPECT_EQ (child ("ExprLayer"),
               R"(<ExprLayer g="4" ln="velocity" ov="80" cb="1" sp="2" ds="1" ss="2" dp="0.5" cy="3.0" u0="0.25")"
               R"( u1="0.75" lk="1" pa="8.0" pl="4.0" h0="60.0" h1="72.0" kp="67.25" an="2" dr="1" vo="1" pc="1")"
               R"( p0="0.1" p1="0.9" ft="1" lb="0.5" lp="1" ae="1"><XS t="0.0" p="-1.0"/><XD t="0.0" p="0.5"/>)"
               R"(<XV t="0.0" p="1.0"/></ExprLayer>)");
    // The chop curves use another point form: the CVP point carries a lone hox, where the LFO
    // points above spell out all four handles.
    EXPECT_EQ (child ("Chop"),
               R"(<Chop mode="1" slices="8" gap="0.2" curve="0" xw="0" rs="0.25" re="0.75" ra0="1" ra1="2" rlen="2.0")"
               R"( rrate="0.5"><CSP t="0.0" p="1.0"/><CVP t="0.0" p="0.7" hox="0.1"/><CGP t="0.5" p="0.3"/>)"
               R"(<CSlice t="0.0"/><CSlice t="0.5"/><CSlice t="1.0"/><CRG s="0.0" e="0.5"/><CRG s="0.5" e="1.0"/>)"
               R"(</Chop>)");
}

// Complements the hand-written text above: here each value has to survive the way back into the
// struct, once through the plain reader and once through the validating one.
TEST (NoteXml, FullNoteReadsBackFieldByField)
{
    const auto note = test::makeFullNote ();
    const auto written = test::storedNoteXml (note);

    {
        SCOPED_TRACE ("plain read");
        const auto read = readNoteXml (*written);
        test::expectSameStoredNote (note, read);
        // Writing the note that was read must reproduce the same text, which also covers order and
        // number formatting that a comparison of fields cannot see.
        EXPECT_EQ (text (test::storedNoteXml (read)), text (written));
    }

    {
        SCOPED_TRACE ("validated read"); // every value of the full note is in range
        NoteData read;
        std::size_t budget = extractionPointBudget;
        juce::String reason;
        // Under the stored limits validation must leave an in-range note untouched, so the
        // comparison below is the same as for the plain read.
        ASSERT_TRUE (readValidNoteXml (*written, read, budget, reason, storedNoteLimits)) << reason;
        test::expectSameStoredNote (note, read);
    }
}

// Order is part of the stored form, so the names are joined into one string and compared as a
// whole; a moved attribute fails just as a missing one does.
TEST (NoteXml, AttributesAndChildrenComeInTheirOrder)
{
    const auto e = test::storedNoteXml (test::makeFullNote ());
    juce::StringArray names;

    for (int i = 0; i < e->getNumAttributes (); ++i)
        names.add (e->getAttributeName (i));

    EXPECT_EQ (names.joinIntoString (" "),
               "nn mp start len vel sgrp jik jif jin jid jim och relVel colA colB colStops desDef ghosted solo "
               "prEd slEd paEd lineW opac ptCol wSrc wCC wRng wInv exprCol exprGrad exprCCLane");

    juce::StringArray tags;

    // Neighbours with the same tag are folded into one entry. PP PP PressP gives PP PressP, but a
    // PP that turned up again after PressP would be listed a second time, so groups that are split
    // apart fail as well.
    for (auto* child : e->getChildIterator ())
        if (tags.isEmpty () || tags[tags.size () - 1] != child->getTagName ())
            tags.add (child->getTagName ());

    EXPECT_EQ (tags.joinIntoString (" "), "ExprGS PP PressP SlideP PanP LFO ExprLFO ExprLayer Chop");
    // Colours are written as signed 32-bit decimals: 0xFF22C55E is 14498466 below 2 to the power
    // 32, hence the negative number.
    EXPECT_EQ (attribute (*e, "colA"), "-14498466");
    // Stops use another notation than colA: positions with four decimals and colours in hex
    // without leading zeros, which is why the last one has six digits.
    EXPECT_EQ (attribute (*e, "colStops"), "0.0000:ff22c55e,0.5000:ff3b82f6,1.0000:16a34a");
    EXPECT_EQ (attribute (*e, "opac"), "0.4000000059604645"); // widened from float
}

// Fixes the values that stand in for absent attributes. The writer leaves out several fields at
// their default, so changing one of these would change the meaning of files already stored.
TEST (NoteXml, EmptyElementReadsAsTheDefaultNote)
{
    const auto note = readNoteXml (*xml ("<Note/>"));

    EXPECT_EQ (note.nn, 60);
    EXPECT_EQ (note.start, 0.0);
    EXPECT_EQ (note.len, 1.0);
    EXPECT_EQ (note.vel, 100);
    EXPECT_EQ (note.relVel, 64);
    EXPECT_EQ (note.och, 0);
    EXPECT_EQ (note.opac, 1.0f);
    EXPECT_EQ (note.lineW, -1.0f);
    EXPECT_FALSE (note.hasCustomColours);
    EXPECT_EQ (note.colA, 0xFF22C55Eu);
    EXPECT_TRUE (note.PP.empty () && note.PressP.empty () && note.SlideP.empty () && note.PanP.empty ());
    EXPECT_FALSE (note.hasChop);
}

// One row of the reader table. Results are compared as int, so flags and colours are cast, and a
// colour with its top bit set is negative on both sides of the comparison.
struct AttributeCase
{
    const char* element;
    int (*field) (const NoteData&);
    int expected;
};

// These limits belong to the plain reader, before any validation: och ends in 0 to 15, and the
// divisors jin and jid never drop below 1 in these rows.
TEST (NoteXml, ReaderLimitsTheTableValues)
{
    // Some attributes count just when their owner is present. wCC 3 alone gives -1, but next to a
    // wSrc of 9 it is read, even though wSrc itself falls back to 0; colB likewise needs colA.
    // Flags come in two kinds: jim is read as a number, so true gives 0 and 2 gives 1, while
    // ghosted accepts words such as true or Y. Numbers are read from their leading part, so -12xyz
    // is -12 and abc is 0, not the default velocity of 100.
    const AttributeCase cases[] = {
        {"<Note och='20'/>", [] (const NoteData& n) { return n.och; }, 15},
        {"<Note och='-3'/>", [] (const NoteData& n) { return n.och; }, 0},
        {"<Note jin='0'/>", [] (const NoteData& n) { return n.jin; }, 1},
        {"<Note/>", [] (const NoteData& n) { return n.jin; }, 1},
        {"<Note jin='5000000'/>", [] (const NoteData& n) { return n.jin; }, 1000000},
        {"<Note jid='-4'/>", [] (const NoteData& n) { return n.jid; }, 1},
        {"<Note jik='-2'/>", [] (const NoteData& n) { return n.jik; }, 0},
        {"<Note jif='0'/>", [] (const NoteData& n) { return n.jif; }, 0},
        {"<Note sgrp='-5'/>", [] (const NoteData& n) { return n.sgrp; }, -5},
        {"<Note wSrc='9' wCC='3' wRng='5' wInv='1'/>", [] (const NoteData& n) { return n.wSrc; }, 0},
        {"<Note wSrc='9' wCC='3' wRng='5' wInv='1'/>", [] (const NoteData& n) { return n.wCC; }, 3},
        {"<Note wSrc='9' wCC='3' wRng='5' wInv='1'/>", [] (const NoteData& n) { return n.wRng; }, 2},
        {"<Note wSrc='9' wCC='3' wRng='5' wInv='1'/>", [] (const NoteData& n) { return (int) n.wInv; }, 1},
        {"<Note wCC='3'/>", [] (const NoteData& n) { return n.wCC; }, -1},
        {"<Note exprCol='8' exprGrad='3' exprCCLane='6'/>", [] (const NoteData& n) { return n.exprCol; }, 0},
        {"<Note exprCol='8' exprGrad='3' exprCCLane='6'/>", [] (const NoteData& n) { return n.exprGrad; }, 3},
        {"<Note exprCol='8' exprGrad='3' exprCCLane='6'/>", [] (const NoteData& n) { return n.exprCCLane; }, 6},
        {"<Note jim='true'/>", [] (const NoteData& n) { return (int) n.jim; }, 0},
        {"<Note jim='2'/>", [] (const NoteData& n) { return (int) n.jim; }, 1},
        {"<Note ghosted='true'/>", [] (const NoteData& n) { return (int) n.ghosted; }, 1},
        {"<Note ghosted=' Y'/>", [] (const NoteData& n) { return (int) n.ghosted; }, 1},
        {"<Note solo='no'/>", [] (const NoteData& n) { return (int) n.solo; }, 0},
        {"<Note colB='5'/>", [] (const NoteData& n) { return (int) n.colB; }, (int) 0xFF16A34Au},
        {"<Note colA='1' colB='5'/>", [] (const NoteData& n) { return (int) n.colB; }, 5},
        {"<Note nn='  -12xyz'/>", [] (const NoteData& n) { return n.nn; }, -12},
        {"<Note vel='abc'/>", [] (const NoteData& n) { return n.vel; }, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.field (readNoteXml (*xml (c.element))), c.expected) << c.element;
}

TEST (NoteXml, ColourStopsText)
{
    NoteData note;
    note.hasCustomColours = true;
    // Two stops are too few to be stored, so the writer leaves the attribute out; the first row
    // below shows the reader dropping a pair as well.
    note.colStops = {{0.0f, 1u}, {1.0f, 2u}};
    EXPECT_EQ (attribute (*test::storedNoteXml (note), "colStops"), "<absent>");

    // Positions are held in 0 to 1 but not sorted, so -1, 2 and 0.5 come back as 0, 1 and 0.5. A
    // piece with no colon, or with its single colon in front, is skipped, and so is a nan
    // position. In the colour, characters that are not hex digits are passed over: xcx reads as
    // 0xc, and 5:ff as 0x5ff.
    const struct
    {
        const char* stops;
        std::vector<std::pair<float, std::uint32_t>> expected;
    } cases[] = {
        {"0.0000:ff22c55e,0.5000:ff3b82f6", {}},
        {"-1:ff,2:ee,0.5:dd", {{0.0f, 0xffu}, {1.0f, 0xeeu}, {0.5f, 0xddu}}},
        {":ff,0.1:aa,bogus,0.2:bb,0.3:xcx", {{0.1f, 0xaau}, {0.2f, 0xbbu}, {0.3f, 0xcu}}},
        // A ":" after the first character admits the piece; it is split at its first ":".
        {":5:ff,0.25:1:2,0.5:aa", {{0.0f, 0x5ffu}, {0.25f, 0x12u}, {0.5f, 0xaau}}},
        {"nan:ff,0.1:aa,0.2:bb,0.3:cc", {{0.1f, 0xaau}, {0.2f, 0xbbu}, {0.3f, 0xccu}}},
    };

    for (const auto& c : cases)
    {
        auto e = xml ("<Note colA='1'/>");
        e->setAttribute ("colStops", c.stops);
        const auto read = readNoteXml (*e);
        // The sizes must match before the loop indexes read.colStops by the expected count.
        ASSERT_EQ (read.colStops.size (), c.expected.size ()) << c.stops;

        for (size_t i = 0; i < c.expected.size (); ++i)
        {
            EXPECT_EQ (read.colStops[i].position, c.expected[i].first) << c.stops;
            EXPECT_EQ (read.colStops[i].colour, c.expected[i].second) << c.stops;
        }
    }

    // Without colA the text is not looked at.
    EXPECT_TRUE (readNoteXml (*xml ("<Note colStops='0:1,0.5:2,1:3'/>")).colStops.empty ());
}

// Shows which fields the writer leaves out and at what value it starts to write them.
TEST (NoteXml, WriteConditionsOfRealsAndFlags)
{
    NoteData note;
    note.start = 4.0;
    // So close to 1 that it counts as fully opaque and is not written; the note therefore reads
    // back as exactly 1. The 0.998 used further down is far enough away to be stored.
    note.opac = 0.9995f;
    note.lineW = -1.0f;

    auto e = test::storedNoteXml (note);
    EXPECT_EQ (text (e), R"(<Note nn="60" start="4.0" len="1.0" vel="100" relVel="64"/>)");
    EXPECT_EQ (readNoteXml (*e).opac, 1.0f);

    note.start = 0.0;
    // Zero is a real line width and must be written, unlike -1, which is the default and was left
    // out above.
    note.lineW = 0.0f;
    note.opac = 0.998f;
    e = test::storedNoteXml (note);
    EXPECT_EQ (attribute (*e, "start"), "0.0");
    EXPECT_EQ (attribute (*e, "lineW"), "0.0");
    // The float is widened to double before printing, so the digits show the nearest float to
    // 0.998 and not the decimal itself.
    EXPECT_EQ (attribute (*e, "opac"), "0.9980000257492065");
    EXPECT_EQ (attribute (*e, "mp"), "<absent>");

    // Link attributes travel only with their owner.
    note.jin = 3;
    note.jim = true;
    note.wRng = 2;
    note.exprGrad = 4;
    // npos means the name occurs nowhere in the text, although the fields are set on the note.
    EXPECT_EQ (text (test::storedNoteXml (note)).find ("jin"), std::string::npos);
    EXPECT_EQ (text (test::storedNoteXml (note)).find ("wRng"), std::string::npos);
    EXPECT_EQ (text (test::storedNoteXml (note)).find ("exprGrad"), std::string::npos);
}

TEST (NoteXml, PointHandlesAreWrittenTogether)
{
    NoteData note;
    // The values are t, p, the four handles hix, hiy, hox, hoy, and then the broken and org flags.
    // Each point sets something different: a single handle, broken without handles, and org
    // without handles.
    note.PP = {{0.5, 1.0, 0, 0, 0, 0.25}, {0.75, 0.0, 0, 0, 0, 0, true, false}, {1.0, 0.0, 0, 0, 0, 0, false, true}};
    const auto e = test::storedNoteXml (note);
    std::vector<std::string> points;

    for (auto* child : e->getChildIterator ())
        points.push_back (text (*child));

    ASSERT_EQ (points.size (), 3u);
    // One non-zero handle is enough to have all four written.
    EXPECT_EQ (points[0], R"(<PP t="0.5" p="1.0" hix="0.0" hiy="0.0" hox="0.0" hoy="0.25"/>)");
    // The broken flag is written along with handles, so on a point without them it is lost.
    EXPECT_EQ (points[1], R"(<PP t="0.75" p="0.0"/>)");
    EXPECT_EQ (points[2], R"(<PP t="1.0" p="0.0" org="1"/>)");
}

TEST (NoteXml, PitchPointsComeBackSorted)
{
    const auto note = readNoteXml (*xml ("<Note><PP t='0.8' p='1'/><PP t='0.2' p='2'/><PP t='0.5' p='3'/></Note>"));
    ASSERT_EQ (note.PP.size (), 3u);
    EXPECT_EQ (note.PP[0].t, 0.2);
    EXPECT_EQ (note.PP[1].t, 0.5);
    EXPECT_EQ (note.PP[2].t, 0.8);
}

// When no pitch point carries an end marker, the reader sets one on the last point, provided that
// point is at t 1 with p 0 and no handles, and the point before it has a pitch other than 0.
TEST (NoteXml, EndMarkerRepairOfOldFiles)
{
    // The rows after the first break one condition each: a flat approach, a marker already
    // present, a handle on the last point, an end at 0.9. The last two turn on the stored number:
    // 256 has its low 8 bits clear, so it is no marker and the repair runs, while 257 leaves 1 and
    // stops the repair.
    const struct
    {
        const char* points;
        std::vector<bool> marks;
    } cases[] = {
        {"<PP t='0' p='0'/><PP t='0.5' p='2'/><PP t='1' p='0'/>", {false, false, true}},
        {"<PP t='0' p='0'/><PP t='0.5' p='0'/><PP t='1' p='0'/>", {false, false, false}},
        {"<PP t='0' p='0'/><PP t='0.5' p='2' org='1'/><PP t='1' p='0'/>", {false, true, false}},
        {"<PP t='0' p='0'/><PP t='0.5' p='2'/><PP t='1' p='0' hox='0.1'/>", {false, false, false}},
        {"<PP t='0' p='0'/><PP t='0.5' p='2'/><PP t='0.9' p='0'/>", {false, false, false}},
        {"<PP t='1' p='0'/><PP t='0' p='3'/>", {false, true}},           // after sorting
        {"<PP t='0' p='1' org='256'/><PP t='1' p='0'/>", {false, true}}, // low 8 bits only
        {"<PP t='0' p='0' org='257'/><PP t='1' p='0'/>", {true, false}},
    };

    for (const auto& c : cases)
    {
        const auto note = readNoteXml (*xml (("<Note>" + std::string (c.points) + "</Note>").c_str ()));
        ASSERT_EQ (note.PP.size (), c.marks.size ()) << c.points;

        for (size_t i = 0; i < c.marks.size (); ++i)
            EXPECT_EQ (note.PP[i].org, c.marks[i]) << c.points << " point " << i;
    }
}

// Runs the same points through the plain reader, the document reader and the extraction, because
// the meaning of a stored marker decides whether the repair happens.
TEST (NoteXml, AnyStoredEndMarkerCountsWhereTheExtractionKeepsOnlyAOne)
{
    // The first two lists of a row agree throughout; the extraction may differ. For 255 and 257 it
    // drops the first and keeps the second, whose low 8 bits are 1. With -1 it finds no marker, so
    // the repair marks the end point, which falls from pitch 1 to 0.
    const struct
    {
        const char* points;
        std::vector<bool> plain, document, extraction;
    } cases[] = {
        // The extraction counts a stored 2 as no marker, so its repair marks the flat end instead.
        {"<PP t='0' p='0'/><PP t='0.5' p='2' org='2'/><PP t='1' p='0'/>",
         {false, true, false},
         {false, true, false},
         {false, false, true}},
        {"<PP t='0' p='0'/><PP t='0.5' p='2' org='1'/><PP t='1' p='0'/>",
         {false, true, false},
         {false, true, false},
         {false, true, false}},
        {"<PP t='0' p='0'/><PP t='0.5' p='2'/><PP t='1' p='0'/>",
         {false, false, true},
         {false, false, true},
         {false, false, true}},
        {"<PP t='0' p='1' org='255'/><PP t='1' p='0' org='257'/>", {true, true}, {true, true}, {false, true}},
        {"<PP t='0' p='1' org='-1'/><PP t='1' p='0'/>", {true, false}, {true, false}, {false, true}},
        // A time past the end is kept as stored, so the repair, which wants a last point at 1, leaves
        // it; the extraction holds it at 1 first and so marks it.
        {"<PP t='5' p='0'/><PP t='1' p='-2'/>", {false, false}, {false, false}, {false, true}},
    };

    for (const auto& c : cases)
    {
        const auto element = xml (("<Note>" + std::string (c.points) + "</Note>").c_str ());
        const auto plain = readNoteXml (*element);
        const auto list = xml (("<Notes><Note>" + std::string (c.points) + "</Note></Notes>").c_str ());
        const auto document = readNotesXml (*list);
        NoteData extraction;
        std::size_t budget = extractionPointBudget;
        juce::String reason;
        ASSERT_TRUE (readValidNoteXml (*element, extraction, budget, reason, extractionNoteLimits)) << reason;
        // Has to come before the table below, which takes the address of document[0].
        ASSERT_EQ (document.size (), 1u) << c.points;

        const std::pair<const NoteData*, const std::vector<bool>*> reads[] = {
            {&plain, &c.plain}, {&document[0], &c.document}, {&extraction, &c.extraction}};

        for (const auto& [note, marks] : reads)
        {
            ASSERT_EQ (note->PP.size (), marks->size ()) << c.points;

            for (size_t i = 0; i < marks->size (); ++i)
                EXPECT_EQ (note->PP[i].org, (*marks)[i]) << c.points << " point " << i;
        }
    }
}

// Points are sorted on reading, so a stored index may no longer fit; sorted, the times here are
// 0.2, 0.6 and 0.9 at positions 0, 1 and 2.
TEST (NoteXml, AnchorsAreFoundAgainByTime)
{
    // Indices in the file point at the wrong points; the times decide.
    const auto note = readNoteXml (*xml ("<Note><PP t='0.6' p='0'/><PP t='0.2' p='1'/><PP t='0.9' p='0'/>"
                                         "<LFO t0='0.2' t1='0.6' ai0='2' ai1='0'/>"
                                         "<LFO t0='0.3' t1='0.6' ai0='0' ai1='1'/>"
                                         "<Chop rs='0.6' re='0.9' ra0='0' ra1='0'/></Note>"));
    ASSERT_EQ (note.LFO.size (), 2u);
    EXPECT_EQ (note.LFO[0].ai0, 0);
    EXPECT_EQ (note.LFO[0].ai1, 1);
    EXPECT_EQ (note.LFO[1].ai0, -1); // nothing at 0.3
    // There is a point at 0.6, yet this anchor is cleared too: when one end has no match, the pair
    // is given up together.
    EXPECT_EQ (note.LFO[1].ai1, -1);
    EXPECT_EQ (note.Chop.ra0, 1);
    EXPECT_EQ (note.Chop.ra1, 2);
}

// Tags are matched with their case, so pp adds no pitch point, and unknown tags are skipped
// without harm to their neighbours. An element without attributes still counts as a point.
TEST (NoteXml, ChildrenDispatchOnExactTags)
{
    const auto note = readNoteXml (*xml ("<Note><pp t='0.5'/><PressP t='0.1' v='0.3'/><Unknown/><SlideP/>"
                                         "<PanP v='0.9'/><ExprGS/></Note>"));
    EXPECT_TRUE (note.PP.empty ());
    ASSERT_EQ (note.PressP.size (), 1u);
    EXPECT_EQ (note.PressP[0].v, 0.3);
    EXPECT_EQ (note.SlideP.size (), 1u);
    EXPECT_EQ (note.PanP.at (0).v, 0.9);
    ASSERT_EQ (note.ExprGS.size (), 1u); // read whatever exprCol says
    // With no colour given, a stop is opaque white.
    EXPECT_EQ (note.ExprGS[0].colour, 0xFFFFFFFFu);
}

// Each non-finite field is replaced or left out on writing, so one bad value in memory cannot make
// the saved note unreadable later.
TEST (NoteXml, NonFiniteNumbersAreNeverWritten)
{
    const double nan = std::nan (""), inf = HUGE_VAL;
    NoteData note;
    note.mp = nan;
    note.start = inf;
    note.len = nan;
    note.lineW = (float) inf;
    note.opac = (float) -inf;
    // Time, pitch and a handle are all non-finite. The first two must be written as 0, and the
    // handle must not count as set, or the four handle attributes would appear.
    note.PP = {{nan, inf, nan, 0, 0, 0}};
    PitchLfo lfo;
    lfo.cy = nan;
    note.LFO = {lfo};
    note.hasChop = true;
    note.Chop.CVP = {{0.0, nan, 0, 0, inf, 0}};

    const auto written = text (test::storedNoteXml (note));
    EXPECT_EQ (written.find ("nan"), std::string::npos) << written;
    EXPECT_EQ (written.find ("inf"), std::string::npos) << written;
    EXPECT_NE (written.find (R"(<PP t="0.0" p="0.0"/>)"), std::string::npos) << written;
    // The replacement depends on the field: a CVP value becomes 1, where a pitch becomes 0. The
    // length below follows the same idea and becomes 1, not 0.
    EXPECT_NE (written.find (R"(<CVP t="0.0" p="1.0"/>)"), std::string::npos) << written;
    EXPECT_NE (written.find (R"(start="0.0" len="1.0")"), std::string::npos) << written;
}

// Gives each note its own nn from 60 to 64, so a swapped, lost or repeated note shows up in the
// sequence.
TEST (NoteXml, NotesListIsBuiltInOrder)
{
    std::vector<NoteData> notes (5);

    for (int i = 0; i < 5; ++i)
        notes[(size_t) i].nn = 60 + i;

    const auto list = writeNotesXml (notes);
    EXPECT_EQ (list->getTagName (), "Notes");
    int expected = 60;

    for (auto* child : list->getChildIterator ())
        EXPECT_EQ (child->getIntAttribute ("nn"), expected++);

    // Proves that the loop saw five children; with an empty list it would have checked nothing and
    // expected would still be 60.
    EXPECT_EQ (expected, 65);

    const auto back = readNotesXml (*list);
    ASSERT_EQ (back.size (), 5u);
    EXPECT_EQ (back[4].nn, 64);
}

} // namespace quirkstave
