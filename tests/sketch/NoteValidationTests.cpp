/*
 * Feeds small hand-written note elements through the validating readers and checks what is
 * refused, what is pulled into range and what is kept as stored. The single-note tests mostly use
 * the strict extraction limits, while readNotesXml shows the looser treatment of a stored
 * document. A refusal shows up either as a false return with a reason or as a count of dropped
 * notes. The point budget goes down as notes are read, so tests that need independent cases start
 * a fresh one, and one test shares it on purpose.
 */
#include "sketch/NoteValidation.h"
#include "sketch/NoteXml.h"
#include "tests/sketch/SketchTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace quirkstave
{
using test::xml;

namespace
{
// Bundles the three results of one read, because readValidNoteXml returns the verdict but hands
// back the note and the reason through its parameters. Check accepted before using note: several
// accessors below index PP[0] or LFO[0], which needs a note that was read in full.
struct Outcome
{
    bool accepted;
    juce::String reason;
    NoteData note;
};

// The budget comes in by value, so whatever the reader subtracts falls on this call's own copy and
// one table row cannot use up the points of the next.
Outcome validate (const std::string& noteXml, std::size_t budget = extractionPointBudget)
{
    Outcome outcome;
    // The parsed element is a temporary that lives until the end of this statement, which covers
    // the whole read.
    outcome.accepted =
        readValidNoteXml (*xml (noteXml.c_str ()), outcome.note, budget, outcome.reason, extractionNoteLimits);
    return outcome;
}

// Makes runs of identical siblings for the count limits, for example 64 gradient stops, which
// pass, against 65, which do not. A count of zero or less gives an empty string.
std::string repeat (const std::string& element, int count)
{
    std::string s;

    for (int i = 0; i < count; ++i)
        s += element;

    return s;
}
} // namespace

TEST (NoteValidation, RefusalsCarryTheirReason)
{
    // Where a limit has two rows, they sit right at its edge: start 1000000 with len 100000
    // passes, and half a beat more on either one is refused. The micro tuning rows show that nan
    // and inf are recognised in mixed case and with a sign, while text that is no number at all,
    // such as banana, does not cause a refusal. When adding a limit, add the last accepted value
    // as well as the first refused one.
    const struct
    {
        std::string note;
        const char* reason; // empty: accepted
    } cases[] = {
        {"<Note start='0' len='0'/>", "impossible timing"},
        {"<Note start='-0.0001'/>", "impossible timing"},
        {"<Note start='1000000' len='100000'/>", ""},
        {"<Note start='1000000.5'/>", "impossible timing"},
        {"<Note len='100000.5'/>", "impossible timing"},
        {"<Note start='nan'/>", "impossible timing"},
        {"<Note len='inf'/>", "impossible timing"},
        {"<Note mp='inf'/>", "non-finite micro tuning"},
        {"<Note mp='NaN'/>", "non-finite micro tuning"},
        {"<Note mp='-INF'/>", "non-finite micro tuning"},
        {"<Note mp='banana'/>", ""},
        {"<Note>" + repeat ("<ExprGS p='0.5'/>", 64) + "</Note>", ""},
        {"<Note>" + repeat ("<ExprGS p='0.5'/>", 65) + "</Note>", "too many gradient stops"},
        {"<Note><ExprGS p='nan'/></Note>", "non-finite gradient stop"},
        {"<Note>" + repeat ("<PP t='0.5'/>", 4096) + "</Note>", ""},
        {"<Note>" + repeat ("<PP t='0.5'/>", 4097) + "</Note>", "more pitch points than allowed"},
        {"<Note><PP t='0.5' hox='inf'/></Note>", "pitch points out of bounds"},
        {"<Note><PressP t='0.5' v='nan'/></Note>", "expression points out of bounds"},
        {"<Note>" + repeat ("<LFO/>", 33) + "</Note>", "too many LFOs"},
        {"<Note>" + repeat ("<ExprLFO/>", 33) + "</Note>", "too many LFOs"},
        {"<Note><LFO cy='nan'/></Note>", "LFO settings out of bounds"},
        {"<Note><LFO><GP t='inf'/></LFO></Note>", "LFO curves out of bounds"},
        {"<Note><ExprLFO v0='inf'/></Note>", "expression LFO settings out of bounds"},
        {"<Note><ExprLFO><EAP v='nan'/></ExprLFO></Note>", "expression LFO curves out of bounds"},
        {"<Note>" + repeat ("<ExprLayer/>", 17) + "</Note>", "too many expression layers"},
        {"<Note><ExprLayer kp='nan'/></Note>", "expression layer settings out of bounds"},
        {"<Note><ExprLayer><XD hiy='nan'/></ExprLayer></Note>", "expression layer curves out of bounds"},
        {"<Note><Chop gap='nan'/></Note>", "chop settings out of bounds"},
        {"<Note><Chop><CGP p='inf'/></Chop></Note>", "chop curves out of bounds"},
        {"<Note><Chop>" + repeat ("<CSlice/>", 4097) + "</Chop></Note>", "too many chop slices"},
        {"<Note><Chop><CSlice t='nan'/></Chop></Note>", "chop slice out of bounds"},
        {"<Note><Chop><CRG e='inf'/></Chop></Note>", "chop gate out of bounds"},
    };

    for (const auto& c : cases)
    {
        const auto outcome = validate (c.note);
        // An empty reason string begins with its terminating zero, so the comparison is true
        // exactly for the rows that expect acceptance. The message shows 80 characters because the
        // row with 4097 pitch points runs to more than 53000.
        EXPECT_EQ (outcome.accepted, *c.reason == 0) << c.note.substr (0, 80);
        // This runs for accepted rows too, so a reader that accepts a note but leaves a reason
        // behind fails here.
        EXPECT_EQ (outcome.reason, juce::String (c.reason)) << c.note.substr (0, 80);
    }
}

// Finite numbers outside the range do not refuse a note under the extraction limits; the note is
// accepted with the number changed, and the rows give the value that must come out.
TEST (NoteValidation, NumbersAreClampedIntoRange)
{
    // Most rows end at the nearest bound: nn 200 becomes 127, and a PP with t 2 and hix -9 becomes
    // t 1 and hix -8. Some fields fall back to a neutral value instead: lineW 1e300 gives -1
    // rather than a maximum, and opac nan gives 1. Anchors do the same, as ai1 2 with just two
    // pitch points, whose indices are 0 and 1, becomes -1. The ov bound depends on the lane: 0 on
    // the velocity lane turns into -1, while 200 without a lane name is held at 127.
    const struct
    {
        const char* note;
        // A plain function pointer is enough because the lambdas capture nothing. Widening int and
        // float fields to double loses nothing, so one comparison serves all the rows.
        double (*field) (const NoteData&);
        double expected;
    } cases[] = {
        {"<Note nn='200'/>", [] (const NoteData& n) { return (double) n.nn; }, 127},
        {"<Note nn='-5'/>", [] (const NoteData& n) { return (double) n.nn; }, 0},
        {"<Note vel='0'/>", [] (const NoteData& n) { return (double) n.vel; }, 1},
        {"<Note vel='999'/>", [] (const NoteData& n) { return (double) n.vel; }, 127},
        {"<Note relVel='-5'/>", [] (const NoteData& n) { return (double) n.relVel; }, 0},
        {"<Note mp='20'/>", [] (const NoteData& n) { return n.mp; }, 12},
        {"<Note mp='1e300'/>", [] (const NoteData& n) { return n.mp; }, 12},
        {"<Note lineW='inf'/>", [] (const NoteData& n) { return (double) n.lineW; }, -1},
        {"<Note lineW='1e300'/>", [] (const NoteData& n) { return (double) n.lineW; }, -1},
        {"<Note lineW='7'/>", [] (const NoteData& n) { return (double) n.lineW; }, 7},
        {"<Note opac='nan'/>", [] (const NoteData& n) { return (double) n.opac; }, 1},
        {"<Note opac='-3'/>", [] (const NoteData& n) { return (double) n.opac; }, 0},
        {"<Note><ExprGS p='4'/></Note>", [] (const NoteData& n) { return (double) n.ExprGS[0].position; }, 1},
        {"<Note><PP t='0.5' p='300'/></Note>", [] (const NoteData& n) { return n.PP[0].p; }, 128},
        {"<Note><PP t='0.5' hiy='-500'/></Note>", [] (const NoteData& n) { return n.PP[0].hiy; }, -128},
        {"<Note><PP t='2' hix='-9'/></Note>", [] (const NoteData& n) { return n.PP[0].t; }, 1},
        {"<Note><PP t='2' hix='-9'/></Note>", [] (const NoteData& n) { return n.PP[0].hix; }, -8},
        {"<Note><PP t='0.5' hox='9' hoy='200'/></Note>", [] (const NoteData& n) { return n.PP[0].hox; }, 8},
        {"<Note><PP t='0.5' hox='9' hoy='200'/></Note>", [] (const NoteData& n) { return n.PP[0].hoy; }, 128},
        {"<Note><PressP v='1.5'/></Note>", [] (const NoteData& n) { return n.PressP[0].v; }, 1},
        {"<Note><PressP hiy='3'/></Note>", [] (const NoteData& n) { return n.PressP[0].hiy; }, 1},
        {"<Note><PP/><PP/><LFO ai1='2'/></Note>", [] (const NoteData& n) { return (double) n.LFO[0].ai1; }, -1},
        {"<Note><LFO ai0='-7'/></Note>", [] (const NoteData& n) { return (double) n.LFO[0].ai0; }, -1},
        {"<Note><LFO cy='0' dp='1e300'/></Note>", [] (const NoteData& n) { return n.LFO[0].cy; }, 0.01},
        {"<Note><LFO cy='0' dp='1e300'/></Note>", [] (const NoteData& n) { return n.LFO[0].dp; }, 128},
        {"<Note><ExprLayer lb='0'/></Note>", [] (const NoteData& n) { return n.ExprLayer[0].lb; }, 0.015625},
        {"<Note><ExprLayer ln='velocity' ov='0'/></Note>",
         [] (const NoteData& n) { return (double) n.ExprLayer[0].ov; }, -1},
        {"<Note><ExprLayer ov='200'/></Note>", [] (const NoteData& n) { return (double) n.ExprLayer[0].ov; }, 127},
        {"<Note><ExprLayer h0='-1e300'/></Note>", [] (const NoteData& n) { return n.ExprLayer[0].h0; }, -1e9},
        {"<Note><Chop slices='0'/></Note>", [] (const NoteData& n) { return (double) n.Chop.slices; }, 1},
        {"<Note><Chop mode='100'/></Note>", [] (const NoteData& n) { return (double) n.Chop.mode; }, 64},
        {"<Note><Chop mode='-3'/></Note>", [] (const NoteData& n) { return (double) n.Chop.mode; }, 0},
        {"<Note><ExprLFO type='9'/></Note>", [] (const NoteData& n) { return (double) n.ExprLFO[0].type; }, 7},
        {"<Note><ExprLFO type='-1'/></Note>", [] (const NoteData& n) { return (double) n.ExprLFO[0].type; }, 0},
        {"<Note><ExprLFO type='5'/></Note>", [] (const NoteData& n) { return (double) n.ExprLFO[0].type; }, 5},
        {"<Note><Chop><CRG e='2000000'/></Chop></Note>", [] (const NoteData& n) { return n.Chop.CRG[0].e; }, 1000000},
        {"<Note><Chop rrate='0'/></Note>", [] (const NoteData& n) { return n.Chop.rrate; }, 0.01},
    };

    for (const auto& c : cases)
    {
        const auto outcome = validate (c.note);
        // This has to come before the accessor is called: it leaves the test on a refusal, and
        // indexing an empty PP or LFO vector would be undefined behaviour.
        ASSERT_TRUE (outcome.accepted) << c.note << ": " << outcome.reason;
        EXPECT_DOUBLE_EQ (c.field (outcome.note), c.expected) << c.note;
    }
}

// An expression LFO picks the lane its anchors index by type: 0 takes pressure, 1 slide, 2 and 3
// pan. An index at or past that lane's point count, or below zero, must come back as -1.
TEST (NoteValidation, ExpressionLfoAnchorsIndexTheirOwnLane)
{
    // Four pressure points, two slide points, three pan points, no pitch points.
    const std::string lanes = "<PressP t='0'/><PressP t='0.25'/><PressP t='0.5'/><PressP t='1'/>"
                              "<SlideP t='0'/><SlideP t='1'/><PanP t='0'/><PanP t='0.5'/><PanP t='1'/>";
    // The lanes have different lengths so that a mix-up shows. With type 0 and four pressure
    // points, index 3 stays and 4 becomes -1; with type 1 and two slide points, index 1 stays and
    // 2 becomes -1. As the note has no pitch points, checking against PP would wrongly clear all
    // the anchors that should stay.
    const struct
    {
        const char* lfo;
        int ai0, ai1;
    } cases[] = {
        {"<ExprLFO type='0' t0='0.25' t1='0.5' ai0='1' ai1='2'/>", 1, 2},
        {"<ExprLFO type='0' ai0='3' ai1='4'/>", 3, -1},
        {"<ExprLFO type='1' ai0='1' ai1='2'/>", 1, -1},
        {"<ExprLFO type='2' ai0='2' ai1='3'/>", 2, -1},
        {"<ExprLFO type='3' ai0='2' ai1='3'/>", 2, -1}, // velocity follows the pan points
        {"<ExprLFO type='0' ai0='-7' ai1='-1'/>", -1, -1},
    };

    for (const auto& c : cases)
    {
        // Both sets of limits must agree, since an anchor outside its lane is no more usable in a
        // stored document than in an extracted note.
        for (const auto* limits : {&extractionNoteLimits, &storedNoteLimits})
        {
            NoteData note;
            // Declared inside the loop so that each read starts with the full budget.
            std::size_t budget = extractionPointBudget;
            juce::String reason;
            const auto element = xml (("<Note>" + lanes + c.lfo + "</Note>").c_str ());
            ASSERT_TRUE (readValidNoteXml (*element, note, budget, reason, *limits)) << reason;
            EXPECT_EQ (note.ExprLFO.at (0).ai0, c.ai0) << c.lfo;
            EXPECT_EQ (note.ExprLFO.at (0).ai1, c.ai1) << c.lfo;
        }
    }

    // Pitch LFOs and the chop range still index the pitch points (checked on the note itself:
    // the reader already re-finds those anchors by time).
    NoteData note;
    // One pitch point against three pressure points tells the lanes apart: index 2 is valid for
    // pressure and not for pitch, so LFO[0].ai1 must be cleared while ExprLFO[0].ai1 keeps the
    // same number.
    note.PP = {{0.0, 0.0}};
    note.PressP = {{0.0, 0.5}, {0.5, 0.5}, {1.0, 0.5}};
    note.LFO.resize (1);
    note.LFO[0].ai0 = 0;
    note.LFO[0].ai1 = 2;
    note.ExprLFO.resize (1);
    note.ExprLFO[0].ai1 = 2;
    note.hasChop = true;
    note.Chop.ra0 = 0;
    // With a single pitch point the one valid index is 0, so ra1 is just past the end and has to
    // come back as -1 while ra0 stays.
    note.Chop.ra1 = 1;
    std::size_t budget = extractionPointBudget;
    juce::String reason;
    ASSERT_TRUE (validateNote (note, budget, reason, extractionNoteLimits)) << reason;
    EXPECT_EQ (note.LFO[0].ai0, 0);
    EXPECT_EQ (note.LFO[0].ai1, -1);
    EXPECT_EQ (note.ExprLFO[0].ai1, 2);
    EXPECT_EQ (note.Chop.ra0, 0);
    EXPECT_EQ (note.Chop.ra1, -1);
}

// One budget variable runs through all the reads, so notes that would each pass alone are refused
// once their points together exceed it.
TEST (NoteValidation, BudgetIsSharedAcrossNotes)
{
    // Each note holds exactly the 4096 points that the count limit still allows, so the refusal
    // that ends the loop can come from nothing but the shared budget.
    const auto note = xml (("<Note>" + repeat ("<PP t='0.5'/>", 4096) + "</Note>").c_str ());
    std::size_t budget = extractionPointBudget;
    juce::String reason;
    int accepted = 0;

    // One try more than fits: 61 notes use 61 x 4096 = 249856 points, and the 62nd asks for more
    // than is left.
    for (int i = 0; i < 62; ++i)
    {
        NoteData read;

        if (! readValidNoteXml (*note, read, budget, reason, extractionNoteLimits))
            break;

        ++accepted;
    }

    EXPECT_EQ (accepted, 61);
    // The refused note must not have been charged. A reader that subtracted before it checked
    // would leave a smaller number here, or wrap around, since the type is unsigned.
    EXPECT_EQ (budget, extractionPointBudget - 61u * 4096u);
    // Running out of budget is reported with the same words as a non-finite pitch point, not with
    // the text for too many points in one note.
    EXPECT_EQ (reason, "pitch points out of bounds");
}

// The two layers differ in how much shape they have: the first has two XS points stored in reverse
// time order, the second a single one.
TEST (NoteValidation, LayerCurvesAreSortedAndRegenerated)
{
    const auto outcome = validate ("<Note><ExprLayer><XS t='0.9' p='1'/><XS t='0.1' p='-1'/><XG t='0.5'/></ExprLayer>"
                                   "<ExprLayer><XS t='0.5'/><XG t='0.5'/></ExprLayer></Note>");
    ASSERT_TRUE (outcome.accepted);
    const auto& layers = outcome.note.ExprLayer;
    // The file lists 0.9 before 0.1, so finding 0.1 in front shows that the points were sorted.
    EXPECT_EQ (layers[0].XS[0].t, 0.1);
    EXPECT_FALSE (layers[0].XG.empty ()); // rebuilt from the sorted shape, not the file's
    // One shape point yields no generated curve, and the XG point stored in the file must not
    // survive in its place.
    EXPECT_TRUE (layers[1].XG.empty ());
}

// A bad note costs just itself: the notes around it are still read, in their order. Eight go in,
// four are dropped, and the remaining four are numbered 0 to 3 in the checks below.
TEST (NoteValidation, HostileDocumentsComeBackValid)
{
    const auto notes = xml ("<Notes>"
                            "<Note nn='-40' vel='-3' relVel='900' start='1e300'/>"
                            "<Note nn='300' mp='1e300' start='2' len='1e-300' vel='1e9'>"
                            "<PP t='0.4' p='1e300' hox='-1e300'/></Note>"
                            "<Note start='inf'/><Note len='-1'/><Note mp='nan'/><Note><PP t='nan'/></Note>"
                            "<Note nn='-40' vel='-3' relVel='900'><Chop slices='999999999' mode='2147483647' gap='5'/>"
                            "<ExprLFO type='200' cy='1e300'/></Note>"
                            "<Note><PP t='0.2' p='1'/><PP t='0.1' p='2'/></Note>"
                            "</Notes>");
    int refused = 0;
    const auto read = readNotesXml (*notes, &refused);

    // The four are the starts at 1e300 and inf, the nan micro tuning and the nan point time. A
    // length of -1 is not among them, although the extraction limits refuse a length of 0.
    EXPECT_EQ (refused, 4) << "what is not finite, and the start past a million beats";
    // Stops the test before the indexed checks, which would otherwise run past the end of a
    // shorter list.
    ASSERT_EQ (read.size (), 4u);

    for (const auto& note : read)
        EXPECT_TRUE (std::isfinite (note.start) && std::isfinite (note.len) && std::isfinite (note.mp));

    // The note's own numbers and points stay as stored, held where the sums of pitches stay finite.
    EXPECT_EQ (read[0].nn, 300);
    // Two bounds work here: the note's own tuning is held at a million, while pitch points and
    // their handles are held at 10000 in either direction.
    EXPECT_EQ (read[0].mp, 1e6);
    EXPECT_EQ (read[0].len, 1e-300);
    EXPECT_EQ (read[0].PP.at (0).p, 1e4);
    EXPECT_EQ (read[0].PP.at (0).hox, -1e4);
    EXPECT_EQ (read[1].len, -1.0);
    EXPECT_EQ (read[2].nn, -40);
    EXPECT_EQ (read[2].vel, -3);
    EXPECT_EQ (read[2].relVel, 900);
    // Unlike mode and gap, the slice count is held under the stored treatment as well, so
    // 999999999 comes down to 256.
    EXPECT_EQ (read[2].Chop.slices, 256);
    EXPECT_EQ (read[2].Chop.mode, 2147483647) << "kept as read: above 0 plays the rhythm";
    EXPECT_EQ (read[2].Chop.gap, 5.0) << "kept as read";
    EXPECT_EQ (read[2].ExprLFO.at (0).type, 200) << "kept as read: it names no target";
    EXPECT_EQ (read[2].ExprLFO.at (0).cy, 1.0e6) << "held at a million";
    // Pitch points are sorted for stored documents too: the file has 0.2 first.
    EXPECT_EQ (read[3].PP.at (0).t, 0.1);
}

// Counterpart of the clamping test: the same elements, read as a stored document, keep values such
// as nn 200 or vel 0 that the extraction limits would change.
TEST (NoteValidation, StoredDocumentsKeepTheNotesOwnNumbers)
{
    // Rows that read several fields add them up, so the expected number is a sum: p 300, hix 3 and
    // hiy -200 give 103, and the times -0.5 and 1.7 give 1.2. Whole numbers still have a bound of
    // a million either way, so nn 2147483647 becomes 1000000. Timing is refused rather than held:
    // start -1000000 stays, and -1000000.5 drops the note.
    const struct
    {
        const char* note;
        double (*field) (const NoteData&);
        double expected; // NaN: refused
        // Left out of most rows and so true for them. A row sets it to false when the writer omits
        // the value, which means the second read could not return it.
        bool writtenBack = true;
    } cases[] = {
        {"<Note nn='200'/>", [] (const NoteData& n) { return (double) n.nn; }, 200},
        {"<Note nn='-5'/>", [] (const NoteData& n) { return (double) n.nn; }, -5},
        {"<Note nn='2147483647'/>", [] (const NoteData& n) { return (double) n.nn; }, 1000000},
        {"<Note vel='0'/>", [] (const NoteData& n) { return (double) n.vel; }, 0},
        {"<Note vel='999'/>", [] (const NoteData& n) { return (double) n.vel; }, 999},
        {"<Note relVel='-5'/>", [] (const NoteData& n) { return (double) n.relVel; }, -5},
        {"<Note relVel='-2000000'/>", [] (const NoteData& n) { return (double) n.relVel; }, -1000000},
        {"<Note mp='20'/>", [] (const NoteData& n) { return n.mp; }, 20},
        {"<Note mp='-1e300'/>", [] (const NoteData& n) { return n.mp; }, -1e6},
        {"<Note mp='nan'/>", nullptr, std::nan ("")},
        {"<Note start='-1'/>", [] (const NoteData& n) { return n.start; }, -1},
        {"<Note start='-1000000'/>", [] (const NoteData& n) { return n.start; }, -1000000},
        {"<Note start='-1000000.5'/>", nullptr, std::nan ("")},
        {"<Note start='inf'/>", nullptr, std::nan ("")},
        {"<Note len='0'/>", [] (const NoteData& n) { return n.len; }, 0},
        {"<Note len='-1'/>", [] (const NoteData& n) { return n.len; }, -1},
        {"<Note len='-100000.5'/>", nullptr, std::nan ("")},
        {"<Note opac='-3'/>", [] (const NoteData& n) { return (double) n.opac; }, -3},
        {"<Note opac='1.5'/>", [] (const NoteData& n) { return (double) n.opac; }, 1.5, false}, // only below 1
        {"<Note opac='nan'/>", [] (const NoteData& n) { return (double) n.opac; }, 1},
        {"<Note lineW='inf'/>", [] (const NoteData& n) { return (double) n.lineW; }, -1},
        // The points and the colour-by-expression stops as well.
        {"<Note><PP t='-0.5' p='300' hix='3' hiy='-200'/><PP t='1.7' p='0'/></Note>",
         [] (const NoteData& n) { return n.PP.at (0).t + n.PP.at (1).t; }, 1.2},
        {"<Note><PP t='0.5' p='300' hix='3' hiy='-200'/></Note>",
         [] (const NoteData& n) { return n.PP.at (0).p + n.PP.at (0).hix + n.PP.at (0).hiy; }, 103},
        {"<Note><PP t='0.5' p='1e300'/></Note>", [] (const NoteData& n) { return n.PP.at (0).p; }, 1e4},
        {"<Note><PP t='-0.5' p='300'/><PP t='1.7' p='0'/></Note>",
         [] (const NoteData& n) { return (double) n.PP.at (1).org; }, 0}, // the old-file repair wants t 1
        {"<Note><PP t='0' p='0'/><PP t='0.5' p='2'/><PP t='1' p='0'/></Note>",
         [] (const NoteData& n) { return (double) n.PP.at (2).org; }, 1},
        {"<Note><PressP t='0.5' v='2.5'/></Note>", [] (const NoteData& n) { return n.PressP.at (0).v; }, 2.5},
        {"<Note><SlideP t='1.5' v='-1'/></Note>",
         [] (const NoteData& n) { return n.SlideP.at (0).t + n.SlideP.at (0).v; }, 0.5},
        {"<Note><PanP t='0' v='0.5' hix='-9' hiy='0' hox='0' hoy='4'/></Note>",
         [] (const NoteData& n) { return n.PanP.at (0).hix + n.PanP.at (0).hoy; }, -5},
        {"<Note exprCol='1'><ExprGS p='1.5' c='ff00ff00'/><ExprGS p='-0.25' c='ffff0000'/></Note>",
         [] (const NoteData& n) { return (double) (n.ExprGS.at (0).position + n.ExprGS.at (1).position); }, 1.25},
        {"<Note><PressP t='nan' v='0.5'/></Note>", nullptr, std::nan ("")},
        {"<Note exprCol='1'><ExprGS p='nan' c='ff00ff00'/></Note>", nullptr, std::nan ("")},
    };

    for (const auto& c : cases)
    {
        // Reset for every row, so the count belongs to this one-note document.
        int refused = 0;
        const auto read = readNotesXml (*xml ((std::string ("<Notes>") + c.note + "</Notes>").c_str ()), &refused);

        // NaN compares unequal to everything, itself included, so the marker for a refused row
        // needs isnan. Those rows carry a null accessor, and the continue below keeps it from
        // being called.
        if (std::isnan (c.expected))
        {
            EXPECT_EQ (refused, 1) << c.note;
            EXPECT_TRUE (read.empty ()) << c.note;
            continue;
        }

        ASSERT_EQ (read.size (), 1u) << c.note;
        EXPECT_DOUBLE_EQ (c.field (read[0]), c.expected) << c.note;

        // Saved again, it reads back the same.
        if (! c.writtenBack)
            continue;
        // Checks that held values are stable: mp -1e300 is read as -1e6, written as that, and must
        // come back unchanged rather than move again.
        const auto again = readNotesXml (*writeNotesXml (read));
        ASSERT_EQ (again.size (), 1u) << c.note;
        EXPECT_DOUBLE_EQ (c.field (again[0]), c.expected) << c.note << " saved again";
    }
}

// The per-note point count of the extraction must not leak into stored documents, where it would
// drop a whole recorded take.
TEST (NoteValidation, StoredDocumentsKeepLongTakes)
{
    // A recorded take can hold far more than the extraction tool's 4096 points.
    const auto notes = xml (("<Notes><Note>" + repeat ("<PP t='0.5'/>", 20000) + "</Note></Notes>").c_str ());
    const auto read = readNotesXml (*notes);
    ASSERT_EQ (read.size (), 1u);
    EXPECT_EQ (read[0].PP.size (), 20000u);
}

} // namespace quirkstave
