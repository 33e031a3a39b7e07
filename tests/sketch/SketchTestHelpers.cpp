/*
 * Compares two notes field by field and builds a richly filled note to compare with.
 * expectSameStoredNote checks the plain fields first, then hands curves, colour stops, LFOs,
 * layers and chop settings to the file-local helpers, which share one routine for point lists.
 * Differences are reported through GoogleTest rather than returned, so one call can list several.
 * makeFullNote supplies the input: it fills the nested parts first and then joins them in a
 * builder chain.
 */
#include "tests/sketch/SketchTestHelpers.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace quirkstave::test
{
namespace
{
// Works for pitch and automation points alike, reading the value through pointValueOf. Expected
// comes first in the parameters but second in the checks.
template <typename Point>
void expectSamePoints (const std::vector<Point>& expected, const std::vector<Point>& actual, const char* list)
{
    // The loop indexes both lists by the expected size, so a length mismatch has to stop here.
    // ASSERT returns from this helper only; the caller goes on to its next check.
    ASSERT_EQ (actual.size (), expected.size ()) << list;

    for (std::size_t i = 0; i < expected.size (); ++i)
    {
        const auto &a = actual[i], &e = expected[i];
        // The trace lives for one pass of the loop and adds the list name and index to each
        // failure inside it, such as "PP point 2".
        SCOPED_TRACE (std::string (list) + " point " + std::to_string (i));
        EXPECT_DOUBLE_EQ (a.t, e.t);
        EXPECT_DOUBLE_EQ (pointValueOf (a), pointValueOf (e));
        EXPECT_DOUBLE_EQ (a.hix, e.hix);
        EXPECT_DOUBLE_EQ (a.hiy, e.hiy);
        EXPECT_DOUBLE_EQ (a.hox, e.hox);
        EXPECT_DOUBLE_EQ (a.hoy, e.hoy);
        EXPECT_EQ (a.broken, e.broken);

        // The branch is discarded for other point types, so they need no org member to compile.
        if constexpr (std::is_same_v<Point, PitchPoint>)
        {
            EXPECT_EQ (a.org, e.org);
        }
    }
}

void expectSameStops (const std::vector<ColourStop>& expected, const std::vector<ColourStop>& actual, const char* list)
{
    ASSERT_EQ (actual.size (), expected.size ()) << list;

    for (std::size_t i = 0; i < expected.size (); ++i)
    {
        // Positions are floats and may differ by a few units in the last place, as EXPECT_FLOAT_EQ
        // allows; colours must match exactly.
        EXPECT_FLOAT_EQ (actual[i].position, expected[i].position) << list << " stop " << i;
        EXPECT_EQ (actual[i].colour, expected[i].colour) << list << " stop " << i;
    }
}

/** The fields both LFO kinds carry. */
template <typename Lfo>
void expectSameLfoBase (const Lfo& e, const Lfo& a)
{
    EXPECT_DOUBLE_EQ (a.t0, e.t0);
    EXPECT_DOUBLE_EQ (a.t1, e.t1);
    EXPECT_EQ (a.ai0, e.ai0);
    EXPECT_EQ (a.ai1, e.ai1);
    EXPECT_DOUBLE_EQ (a.cy, e.cy);
    EXPECT_DOUBLE_EQ (a.dp, e.dp);
    EXPECT_EQ (a.tied, e.tied);
    EXPECT_EQ (a.perp, e.perp);
    EXPECT_EQ (a.xe, e.xe);
}

void expectSameLfo (const PitchLfo& e, const PitchLfo& a)
{
    expectSameLfoBase (e, a);
    EXPECT_DOUBLE_EQ (a.p0, e.p0);
    EXPECT_DOUBLE_EQ (a.p1, e.p1);
    EXPECT_EQ (a.sa, e.sa);
    // Naming the point type turns off deduction, so a list only has to convert to a vector of
    // AutomationPoint. GP goes without it and is compared as the type it is declared with.
    expectSamePoints<AutomationPoint> (e.SP, a.SP, "SP");
    expectSamePoints<AutomationPoint> (e.DP, a.DP, "DP");
    expectSamePoints<AutomationPoint> (e.EP, a.EP, "EP");
    expectSamePoints (e.GP, a.GP, "GP");
}

void expectSameLfo (const ExpressionLfo& e, const ExpressionLfo& a)
{
    expectSameLfoBase (e, a);
    // A mismatch here is not fatal, so the values and lists below are still compared even when the
    // two LFOs differ in type.
    EXPECT_EQ (a.type, e.type);
    EXPECT_DOUBLE_EQ (a.v0, e.v0);
    EXPECT_DOUBLE_EQ (a.v1, e.v1);
    expectSamePoints<AutomationPoint> (e.ESP, a.ESP, "ESP");
    expectSamePoints<AutomationPoint> (e.EDP, a.EDP, "EDP");
    expectSamePoints<AutomationPoint> (e.EEP, a.EEP, "EEP");
    expectSamePoints<AutomationPoint> (e.EAP, a.EAP, "EAP");
}

void expectSameLayer (const ExpressionLayer& e, const ExpressionLayer& a)
{
    // Each pair holds the actual value, then the expected one. A failure gives only the position,
    // counted from 0, so "layer int 4" means sp. Reordering the list changes what the messages
    // point to.
    const std::pair<int, int> ints[] = {{a.g, e.g},   {a.ln, e.ln}, {a.ov, e.ov}, {a.cb, e.cb},
                                        {a.sp, e.sp}, {a.vo, e.vo}, {a.pc, e.pc}, {a.ds, e.ds},
                                        {a.ss, e.ss}, {a.ft, e.ft}, {a.an, e.an}, {a.dr, e.dr}};

    for (std::size_t i = 0; i < std::size (ints); ++i)
        EXPECT_EQ (ints[i].first, ints[i].second) << "layer int " << i;

    // Kept apart from the ints so that these are compared as doubles, with a tolerance of a few
    // units in the last place. "layer real 4" means lb.
    const std::pair<double, double> reals[] = {{a.dp, e.dp}, {a.cy, e.cy}, {a.u0, e.u0}, {a.u1, e.u1},
                                               {a.lb, e.lb}, {a.pa, e.pa}, {a.pl, e.pl}, {a.h0, e.h0},
                                               {a.h1, e.h1}, {a.kp, e.kp}, {a.p0, e.p0}, {a.p1, e.p1}};

    for (std::size_t i = 0; i < std::size (reals); ++i)
        EXPECT_DOUBLE_EQ (reals[i].first, reals[i].second) << "layer real " << i;

    EXPECT_EQ (a.lp, e.lp);
    EXPECT_EQ (a.ae, e.ae);
    EXPECT_EQ (a.lk, e.lk);
    expectSamePoints<AutomationPoint> (e.XS, a.XS, "XS");
    expectSamePoints<AutomationPoint> (e.XD, a.XD, "XD");
    expectSamePoints<AutomationPoint> (e.XV, a.XV, "XV");
    expectSamePoints (e.XG, a.XG, "XG");
}

void expectSameChop (const ChopSettings& e, const ChopSettings& a)
{
    EXPECT_EQ (a.mode, e.mode);
    EXPECT_EQ (a.slices, e.slices);
    EXPECT_DOUBLE_EQ (a.gap, e.gap);
    EXPECT_EQ (a.curve, e.curve);
    EXPECT_EQ (a.xw, e.xw);
    expectSamePoints<AutomationPoint> (e.CSP, a.CSP, "CSP");
    expectSamePoints<AutomationPoint> (e.CVP, a.CVP, "CVP");
    expectSamePoints<AutomationPoint> (e.CGP, a.CGP, "CGP");
    // Compared as a whole and exactly: unlike the point lists, the slice values get no rounding
    // tolerance.
    EXPECT_EQ (a.CSlice, e.CSlice);
    // A different number of ranges ends this helper, so the r fields after the loop are then not
    // compared.
    ASSERT_EQ (a.CRG.size (), e.CRG.size ());

    for (std::size_t i = 0; i < e.CRG.size (); ++i)
    {
        EXPECT_DOUBLE_EQ (a.CRG[i].s, e.CRG[i].s) << "CRG " << i;
        EXPECT_DOUBLE_EQ (a.CRG[i].e, e.CRG[i].e) << "CRG " << i;
    }

    EXPECT_DOUBLE_EQ (a.rlen, e.rlen);
    EXPECT_DOUBLE_EQ (a.rrate, e.rrate);
    EXPECT_DOUBLE_EQ (a.rs, e.rs);
    EXPECT_DOUBLE_EQ (a.re, e.re);
    EXPECT_EQ (a.ra0, e.ra0);
    EXPECT_EQ (a.ra1, e.ra1);
}
} // namespace

// Takes the expected note first. Plain fields and curves are checked without stopping, so a single
// run shows as many differences as possible; only a length mismatch in the LFO or layer lists ends
// the comparison early.
void expectSameStoredNote (const NoteData& e, const NoteData& a)
{
    // Positions count from 0 here too: "note int 7" means wSrc.
    const std::pair<int, int> ints[] = {{a.nn, e.nn},
                                        {a.vel, e.vel},
                                        {a.relVel, e.relVel},
                                        {a.och, e.och},
                                        {a.exprCol, e.exprCol},
                                        {a.exprGrad, e.exprGrad},
                                        {a.exprCCLane, e.exprCCLane},
                                        {a.wSrc, e.wSrc},
                                        {a.wCC, e.wCC},
                                        {a.wRng, e.wRng},
                                        {a.sgrp, e.sgrp},
                                        {a.jik, e.jik},
                                        {a.jif, e.jif},
                                        {a.jin, e.jin},
                                        {a.jid, e.jid}};

    for (std::size_t i = 0; i < std::size (ints); ++i)
        EXPECT_EQ (ints[i].first, ints[i].second) << "note int " << i;

    // Has its own numbering, so "note flag 5" means hasCustomColours.
    const std::pair<bool, bool> flags[] = {{a.prEd, e.prEd},      {a.slEd, e.slEd},
                                           {a.paEd, e.paEd},      {a.ghosted, e.ghosted},
                                           {a.solo, e.solo},      {a.hasCustomColours, e.hasCustomColours},
                                           {a.desDef, e.desDef},  {a.wInv, e.wInv},
                                           {a.jim, e.jim},        {a.hasPointColour, e.hasPointColour},
                                           {a.hasChop, e.hasChop}};

    for (std::size_t i = 0; i < std::size (flags); ++i)
        EXPECT_EQ (flags[i].first, flags[i].second) << "note flag " << i;

    EXPECT_DOUBLE_EQ (a.mp, e.mp);
    EXPECT_DOUBLE_EQ (a.start, e.start);
    EXPECT_DOUBLE_EQ (a.len, e.len);
    EXPECT_FLOAT_EQ (a.lineW, e.lineW);
    EXPECT_FLOAT_EQ (a.opac, e.opac);
    EXPECT_EQ (a.colA, e.colA);
    EXPECT_EQ (a.colB, e.colB);
    EXPECT_EQ (a.ptCol, e.ptCol);
    expectSameStops (e.ExprGS, a.ExprGS, "ExprGS");
    expectSameStops (e.colStops, a.colStops, "colStops");
    expectSamePoints (e.PP, a.PP, "PP");
    expectSamePoints<AutomationPoint> (e.PressP, a.PressP, "PressP");
    expectSamePoints<AutomationPoint> (e.SlideP, a.SlideP, "SlideP");
    expectSamePoints<AutomationPoint> (e.PanP, a.PanP, "PanP");

    // A mismatch leaves the whole function, so the expression LFOs, layers and chop are not
    // compared after it. The same holds for the two size checks below, each for what follows it.
    ASSERT_EQ (a.LFO.size (), e.LFO.size ());
    for (std::size_t i = 0; i < e.LFO.size (); ++i)
        expectSameLfo (e.LFO[i], a.LFO[i]);

    ASSERT_EQ (a.ExprLFO.size (), e.ExprLFO.size ());
    for (std::size_t i = 0; i < e.ExprLFO.size (); ++i)
        expectSameLfo (e.ExprLFO[i], a.ExprLFO[i]);

    ASSERT_EQ (a.ExprLayer.size (), e.ExprLayer.size ());
    for (std::size_t i = 0; i < e.ExprLayer.size (); ++i)
        expectSameLayer (e.ExprLayer[i], a.ExprLayer[i]);

    // The hasChop flags were compared above. When the expected note has no chop, whatever the
    // other note's Chop holds is ignored.
    if (e.hasChop)
        expectSameChop (e.Chop, a.Chop);
}

// Gives a note on which a lost or swapped field is likely to show. Neighbouring fields mostly get
// different values, such as wSrc 7, wCC 4 and wRng 2, so keep them apart when editing.
NoteData makeFullNote ()
{
    PitchLfo lfo;
    // Start and end match the pitch points at 0.25 and 0.75 set further down. Those have indices 1
    // and 2, the values of ai0 and ai1, so change the three places together.
    lfo.t0 = 0.25;
    lfo.t1 = 0.75;
    lfo.p0 = 2.0;
    lfo.p1 = -1.0;
    lfo.cy = 5.5;
    lfo.dp = 0.75;
    lfo.tied = false;
    lfo.perp = true;
    lfo.sa = 2;
    lfo.xe = true;
    // The first point spells out its handles and broken flag; the second gives time and value only
    // and leaves the rest at the defaults, so both forms are covered.
    lfo.SP = {{0.0, 0.0, 0, 0, 0.1, 0.2, true}, {0.5, 1.0}};
    lfo.DP = {{0.0, 1.0, 0, 0, 0.1, 0.0}};
    lfo.EP = {{0.0, 1.5}};
    lfo.GP = {{0.25, 2.0}, {0.5, 2.75, 0, 0, 0.01, 0.0, true, false}};
    lfo.ai0 = 1;
    lfo.ai1 = 2;

    ExpressionLfo expressionLfo;
    expressionLfo.type = 2;
    // These times match the pan points at 0.1 and 0.9, which are numbers 0 and 1 in their list, as
    // ai0 and ai1 say.
    expressionLfo.t0 = 0.1;
    expressionLfo.t1 = 0.9;
    expressionLfo.v0 = 0.3;
    expressionLfo.v1 = 0.7;
    expressionLfo.ai0 = 0;
    expressionLfo.ai1 = 1;
    expressionLfo.cy = 3.0;
    expressionLfo.dp = 0.25;
    expressionLfo.tied = false;
    expressionLfo.perp = expressionLfo.xe = true;
    expressionLfo.ESP = {{0.0, -1.0}};
    expressionLfo.EDP = {{0.0, 0.5}};
    expressionLfo.EEP = {{0.0, 2.0}};
    expressionLfo.EAP = {{0.1, 0.3, 0, 0, 0.02, 0.0, true}};

    ExpressionLayer layer;
    layer.g = 4;
    layer.ln = 3;
    layer.ov = 80;
    layer.cb = 1;
    layer.sp = 2;
    layer.vo = 1;
    layer.pc = 1;
    layer.ds = 1;
    layer.ss = 2;
    layer.dp = 0.5;
    layer.cy = 3.0;
    layer.u0 = 0.25;
    layer.u1 = 0.75;
    layer.ft = 1;
    layer.lb = 0.5;
    layer.lp = layer.ae = layer.lk = true;
    layer.pa = 8.0;
    layer.pl = 4.0;
    layer.h0 = 60.0;
    layer.h1 = 72.0;
    layer.kp = 67.25;
    layer.an = 2;
    layer.dr = 1;
    layer.p0 = 0.1;
    layer.p1 = 0.9;
    layer.XS = {{0.0, -1.0}};
    layer.XD = {{0.0, 0.5}};
    layer.XV = {{0.0, 1.0}};

    ChopSettings chop;
    chop.mode = 1;
    chop.slices = 8;
    chop.gap = 0.2;
    chop.curve = false;
    chop.xw = false;
    chop.CSP = {{0.0, 1.0}};
    chop.CVP = {{0.0, 0.7, 0, 0, 0.1, 0.0}};
    chop.CGP = {{0.5, 0.3}};
    // The inner value 0.5 is also where the two CRG ranges meet, and both lists run from 0.0 to
    // 1.0.
    chop.CSlice = {0.0, 0.5, 1.0};
    chop.CRG = {{0.0, 0.5}, {0.5, 1.0}};
    chop.rlen = 2.0;
    chop.rrate = 0.5;
    chop.rs = 0.25;
    chop.re = 0.75;
    chop.ra0 = 1;
    chop.ra1 = 2;

    // A length of 2.0 / 3.0 has no finite decimal or binary form, so a store that writes too few
    // digits fails the double comparison of len.
    return noteOf (67, 4.5, 2.0 / 3.0)
        .withMicroPitch (0.25)
        .withVelocity (90)
        .withReleaseVelocity (30)
        .withJustIntonation (5, 2, 3, 2)
        .withOutputChannel (7)
        .soloed ()
        .withEditedCurves (true, true, true)
        .withPitch ({{0.0, 0.0},
                     {0.25, 2.0, -0.05, 0.1, 0.05, -0.1, true, false},
                     {0.75, 1.5},
                     {1.0, 0.0, 0, 0, 0, 0, false, true}})
        .withPressure ({{0.0, 0.5}, {1.0, 0.75, -0.1, 0.0, 0.0, 0.0, true}})
        .withSlide ({{0.5, 0.25}})
        .withPan ({{0.1, 0.6}, {0.9, 0.4}}) // the expression LFO's anchors
        .withLfo (lfo)
        .withExpressionLfo (expressionLfo)
        .withLayer (layer)
        .withChop (chop)
        .with (
            [] (NoteData& note)
            {
                // Sets these members directly on the note, as the last step of the chain, so
                // nothing later in the chain can overwrite them.
                note.sgrp = 3;
                note.jim = true;
                note.hasCustomColours = true;
                note.colA = 0xFF22C55Eu;
                note.colB = 0xFF3B82F6u;
                // The last stop has a zero top byte while the other two have FF there, so a store
                // that drops or fills in that byte is caught.
                note.colStops = {{0.0f, 0xFF22C55Eu}, {0.5f, 0xFF3B82F6u}, {1.0f, 0x0016A34Au}};
                note.desDef = true;
                note.ghosted = true;
                note.lineW = 1.5f;
                note.opac = 0.4f;
                // The flag and the colour are separate fields, compared one by one, so both are
                // set here.
                note.hasPointColour = true;
                note.ptCol = 0xFF112233u;
                note.wSrc = 7;
                note.wCC = 4;
                note.wRng = 2;
                note.wInv = true;
                note.exprCol = 4;
                note.exprGrad = 2;
                note.exprCCLane = 9;
                // Two stops that end at 0.75 rather than 1.0, so a reader that stretched the list
                // to the full range would fail the position check.
                note.ExprGS = {{0.0f, 0xFF000000u}, {0.75f, 0xFFFFFFFFu}};
            });
}

} // namespace quirkstave::test
