#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/NoteSequence.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
PitchLfo vibrato (double t0, double t1, double cycles)
{
    PitchLfo lfo;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.cy = cycles;
    lfo.dp = 0.5;
    lfo.p0 = t0; // on the pitch line 0..1 of the cases below, so the wave joins the curve
    lfo.p1 = t1;
    lfo.SP = {ap (0.0, 0.0), ap (0.25, 1.0), ap (0.5, 0.0), ap (0.75, -1.0), ap (1.0, 0.0)};
    lfo.GP = renderPitchLfo (lfo);
    return lfo;
}

ExpressionLfo tremolo (double t0, double t1)
{
    ExpressionLfo lfo;
    lfo.type = 0;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.EAP = {ap (t0, 0.5), ap ((t0 + t1) / 2, 0.9), ap (t1, 0.5)};
    return lfo;
}

struct Case
{
    const char* name;
    std::function<void (NoteData&)> dress;
};

const Case cases[]{
    {"bare", [] (NoteData&) {}},
    {"bezier pitch",
     [] (NoteData& n) {
         n.PP = {pp (0.0, 0.0, 0, 0, 0.1, 0.5), pp (0.5, 2.0, -0.1, 0.3, 0.1, -0.3), pp (1.0, -1.0, -0.2, 0.1)};
     }},
    {"late pitch points",
     [] (NoteData& n) {
         n.PP = {pp (0.6, 1.0), pp (0.7, -2.0)};
     }},
    {"lanes",
     [] (NoteData& n)
     {
         n.PressP = {ap (0.0, 0.2), ap (0.3, 0.9, -0.1, 0.0, 0.1, 0.0), ap (1.0, 0.4)};
         n.SlideP = {ap (0.0, 0.5), ap (1.0, 0.8)};
         n.PanP = {ap (0.2, 0.1), ap (0.9, 0.7)};
     }},
    {"pitch lfos",
     [] (NoteData& n)
     {
         n.PP = {pp (0.0, 0.0), pp (1.0, 1.0)};
         n.LFO = {vibrato (0.05, 0.3, 2.0), vibrato (0.35, 0.95, 5.0)};
     }},
    {"expression lfo",
     [] (NoteData& n)
     {
         n.PressP = {ap (0.0, 0.6), ap (1.0, 0.6)};
         n.ExprLFO = {tremolo (0.1, 0.9)};
     }},
    {"layer",
     [] (NoteData& n)
     {
         ExpressionLayer layer;
         layer.ln = 0;
         layer.XG = {pp (0.0, 0.5), pp (0.5, 1.0), pp (1.0, 0.2)};
         n.ExprLayer = {layer};
         n.PressP = {ap (0.0, 0.8), ap (1.0, 0.8)};
     }},
};

// splitNote leaves a divided LFO's rendered points to the roll, which renders them again from the
// parts' own descriptions over the pieces' curves. Pitch LFOs render in the model: done here.
void renderPitchLfosAgain (NoteData& n)
{
    for (auto& lfo : n.LFO)
        if (lfo.GP.empty ())
        {
            lfo.p0 = evaluatePitchCurve (n.PP, lfo.t0);
            lfo.p1 = evaluatePitchCurve (n.PP, lfo.t1);
            lfo.GP = renderPitchLfo (lfo, [&n] (double x) { return evaluatePitchCurve (n.PP, x); });
        }
}

// An expression LFO the cut divided renders on the roll's lanes (the razor's own tests hear it).
bool insideADividedExpressionLfo (const NoteData& piece, double beat)
{
    const double t = (beat - piece.start) / piece.len;
    for (const auto& lfo : piece.ExprLFO)
        if (lfo.EAP.empty () && t >= lfo.t0 - 1e-9 && t <= lfo.t1 + 1e-9)
            return true;
    return false;
}

double valueAt (const NoteData& n, int what, double beat)
{
    switch (what)
    {
        case 0:
            return n.pitchOffsetAtBeat (beat);
        case 1:
            return n.pressureAtBeat (beat, true);
        case 2:
            return n.slideAtBeat (beat, true);
        default:
            return n.panAtBeat (beat, true);
    }
}
} // namespace

TEST (NoteSplit, BothHalvesTogetherSoundAsTheWhole)
{
    for (const auto& c : cases)
    {
        // At, before and after curve points (0.5 and 0.3 are points of some cases).
        for (double d : {0.5, 0.3, 0.31, 0.62, 0.05, 0.97})
        {
            NoteSequence seq;
            NoteData note;
            note.start = 2.0;
            note.len = 4.0;
            c.dress (note);
            NoteData original;
            int id = 0;
            {
                NoteSequence::ScopedEdit edit (seq);
                id = edit.addNote (note);
                original = *edit.findNote (id);
                // addNote gives empty lanes their defaults: compare like with like.
            }

            const double beat = 2.0 + 4.0 * d;
            const auto [leftId, rightId] = seq.splitNote (id, beat);
            ASSERT_GT (leftId, 0) << c.name;
            NoteData left, right;
            ASSERT_TRUE (seq.getNote (leftId, left));
            ASSERT_TRUE (seq.getNote (rightId, right));
            renderPitchLfosAgain (left);
            renderPitchLfosAgain (right);
            EXPECT_DOUBLE_EQ (left.start, 2.0);
            EXPECT_DOUBLE_EQ (left.len, beat - 2.0);
            EXPECT_DOUBLE_EQ (right.start, beat);
            EXPECT_DOUBLE_EQ (right.endBeat (), 6.0);

            for (int what = 0; what < 4; ++what)
                for (int i = 0; i <= 400; ++i)
                {
                    const double b = 2.0 + 4.0 * i / 400.0;
                    if (std::abs (b - beat) < 1e-9)
                        continue;
                    const auto& piece = b < beat ? left : right;
                    if (what > 0 && insideADividedExpressionLfo (piece, b))
                        continue;
                    EXPECT_NEAR (valueAt (piece, what, b), valueAt (original, what, b), 2e-3)
                        << c.name << " d " << d << " curve " << what << " beat " << b;
                }
        }
    }
}

TEST (NoteSplit, RefusesCutsNearTheEnds)
{
    NoteSequence seq;
    const int id = seq.addNoteAt (60, 1.0, 2.0);
    for (double beat : {1.005, 2.995, 0.5, 3.5})
        EXPECT_EQ (seq.splitNote (id, beat), (std::pair<int, int>{-1, -1})) << beat;
    EXPECT_EQ (seq.splitNote (id + 100, 2.0), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ (seq.getNoteCount (), 1);
}

TEST (NoteSplit, PiecesTakeTheNextIdsAndGoLast)
{
    NoteSequence seq;
    const int a = seq.addNoteAt (60, 0.0, 2.0);
    const int b = seq.addNoteAt (62, 0.0, 2.0);
    const auto version = seq.getVersion ();
    const auto [left, right] = seq.splitNote (a, 1.0);
    EXPECT_EQ (left, b + 1);
    EXPECT_EQ (right, b + 2);
    EXPECT_GT (seq.getVersion (), version);
    const auto notes = seq.getNotesCopy ();
    ASSERT_EQ (notes.size (), 3u);
    EXPECT_EQ (notes[0].id, b);
    EXPECT_EQ (notes[1].id, left);
    EXPECT_EQ (notes[2].id, right);
    EXPECT_EQ (seq.addNoteAt (64, 0.0, 1.0), right + 1);
}

TEST (NoteSplit, AttachmentsGoToTheirSide)
{
    NoteSequence seq;
    NoteData n;
    n.len = 2.0;
    n.sgrp = 4;
    n.hasChop = true;
    n.Chop.rs = 0.2;
    n.Chop.re = 0.9;
    n.LFO = {vibrato (0.1, 0.4, 3.0), vibrato (0.45, 0.9, 4.0)};
    n.cutEndBeat = 1.8;
    ExpressionLayer velocity;
    velocity.ln = 3;
    velocity.cb = 2;
    velocity.XG = {pp (0.0, 0.2), pp (1.0, 0.6)};
    n.ExprLayer = {velocity};
    const int id = seq.addNote (n);

    const auto [l, r] = seq.splitNote (id, 1.0);
    NoteData left, right;
    ASSERT_TRUE (seq.getNote (l, left) && seq.getNote (r, right));
    EXPECT_EQ (left.sgrp, 0);
    EXPECT_EQ (right.sgrp, 0);

    // The chop range 0.2..0.9 cut at 0.5 stays left as 0.4..1.
    EXPECT_TRUE (left.hasChop);
    EXPECT_NEAR (left.Chop.rs, 0.4, 1e-12);
    EXPECT_NEAR (left.Chop.re, 1.0, 1e-12);
    EXPECT_FALSE (right.hasChop);

    // The first LFO is wholly left: span scaled, cycles kept. The second straddles the cut.
    ASSERT_EQ (left.LFO.size (), 2u);
    ASSERT_EQ (right.LFO.size (), 1u);
    EXPECT_NEAR (left.LFO[0].t0, 0.2, 1e-12);
    EXPECT_NEAR (left.LFO[0].t1, 0.8, 1e-12);
    EXPECT_DOUBLE_EQ (left.LFO[0].cy, 3.0);
    EXPECT_NEAR (left.LFO[1].t0, 0.9, 1e-12);
    EXPECT_NEAR (left.LFO[1].t1, 1.0, 1e-12);
    EXPECT_NEAR (right.LFO[0].t0, 0.0, 1e-12);
    EXPECT_NEAR (right.LFO[0].t1, 0.8, 1e-12);
    EXPECT_NEAR (left.LFO[1].cy, 4.0 * (0.05 / 0.45), 1e-9);
    EXPECT_NEAR (left.LFO[1].cy + right.LFO[0].cy, 4.0, 1e-9);
    EXPECT_TRUE (left.LFO[1].xe && right.LFO[0].xe);

    // The end override lies after the cut: the right piece keeps it.
    EXPECT_EQ (left.cutEndBeat, -1.0);
    EXPECT_EQ (right.cutEndBeat, 1.8);

    // Velocity from the layer at the cut (replace mode): 0.4 of 127.
    EXPECT_EQ (right.vel, 51);
    EXPECT_EQ (right.ExprLayer[0].boundVelocity, 51);
    EXPECT_EQ (left.vel, 100);
}

TEST (NoteSplit, RotatedShapeIsTheSameWaveStartedLater)
{
    const AutomationCurve shape{ap (0.0, 0.0, 0, 0, 0.1, 0.4), ap (0.3, 1.0, -0.1, 0, 0.1, 0), ap (0.7, -1.0),
                                ap (1.0, 0.0)};
    for (double x : {0.3, 0.42, 0.9})
    {
        const auto rotated = rotatePeriodicCurve (shape, x);
        ASSERT_GE (rotated.size (), 2u);
        EXPECT_EQ (rotated.front ().t, 0.0);
        EXPECT_EQ (rotated.back ().t, 1.0);
        for (int i = 0; i < 100; ++i)
        {
            const double t = i / 100.0;
            EXPECT_NEAR (evaluateCurve (rotated, t), evaluateCurve (shape, std::fmod (t + x, 1.0)), 2e-3)
                << x << " " << t;
        }
    }

    // Not a whole cycle, or a phase at a cycle's end: unchanged.
    const AutomationCurve partial{ap (0.1, 0.0), ap (1.0, 1.0)};
    EXPECT_TRUE (curvesEqual (rotatePeriodicCurve (partial, 0.5), partial));
    EXPECT_TRUE (curvesEqual (rotatePeriodicCurve (shape, 0.99995), shape));
}

// The two parts of a divided LFO carry no rendered points of their own: the roll renders each part
// again from its new description once the note is split.
TEST (NoteSplit, ADividedLfoLeavesItsRenderedPointsForTheRollToRenderAgain)
{
    NoteSequence seq;
    NoteData n;
    n.len = 2.0;
    n.PP = {pp (0.0, 0.0), pp (1.0, 0.0)};
    n.LFO = {vibrato (0.2, 0.8, 4.0)};
    n.PressP = {ap (0.0, 0.6), ap (1.0, 0.6)};
    n.ExprLFO = {tremolo (0.2, 0.8)};
    ASSERT_FALSE (n.LFO[0].GP.empty ());
    const int id = seq.addNote (n);

    const auto [l, r] = seq.splitNote (id, 1.0);
    NoteData left, right;
    ASSERT_TRUE (seq.getNote (l, left) && seq.getNote (r, right));
    ASSERT_EQ (left.LFO.size (), 1u);
    ASSERT_EQ (right.LFO.size (), 1u);
    EXPECT_TRUE (left.LFO[0].GP.empty ()) << "left pitch LFO keeps " << left.LFO[0].GP.size () << " points";
    EXPECT_TRUE (right.LFO[0].GP.empty ()) << "right pitch LFO keeps " << right.LFO[0].GP.size () << " points";
    ASSERT_EQ (left.ExprLFO.size (), 1u);
    ASSERT_EQ (right.ExprLFO.size (), 1u);
    EXPECT_TRUE (left.ExprLFO[0].EAP.empty ());
    EXPECT_TRUE (right.ExprLFO[0].EAP.empty ());
}

// An LFO whose wave ends on a whole cycle ("sa" 1) marks its end in the right part's shape where
// the total phase less the phase travelled falls: on the rotated shape's own seam, so no point is
// added beside it.
TEST (NoteSplit, AnEndAnchoredLfoMarksItsEndAtTheTotalPhaseLessThePhaseTravelled)
{
    PitchLfo lfo = vibrato (0.0, 1.0, 3.3);
    lfo.sa = 1;
    const auto timing = computeLfoTiming (lfo.cy, lfo.sa, lfo.EP);
    ASSERT_NEAR (timing.phaseOffset, 0.7, 1e-9);
    const double d = 0.5, cm = timing.baseCycles * 0.5; // f = 0.5, no rate curve
    const auto parts = lfo.splitAt (d, 1.0 / d, 1.0 / (1.0 - d));

    const double x = cm + timing.phaseOffset - std::floor (cm + timing.phaseOffset);
    auto expected = rotatePeriodicCurve (lfo.SP, x);
    const double e = timing.totalCycles - cm - std::floor (timing.totalCycles - cm);
    if (e > 0.001 && e < 0.999)
        splitAutomationCurveAt (expected, e);
    ASSERT_EQ (parts.second.SP.size (), expected.size ());
    for (size_t i = 0; i < expected.size (); ++i)
        EXPECT_NEAR (parts.second.SP[i].t, expected[i].t, 1e-9) << i;
}
