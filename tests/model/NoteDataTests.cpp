/*
 * Checks the note record as a value: its defaults, deep copies, cheap moves and small queries, and
 * what shiftPitchCurve may touch. The copy and move test fills nested curves at several levels,
 * then empties one side and looks at the other. Two compile-time checks guard the cost of growing
 * a list of notes. The shift test compares against a snapshot, so fields that must stay put are
 * checked along with those that move.
 */
#include "model/NoteData.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

using namespace quirkstave;
using quirkstave::test::ap;
using quirkstave::test::pp;

TEST (NoteData, DefaultsMatchTheRecord)
{
    // The comparisons are exact, doubles included, because defaults are expected to be these very
    // literals and not results of arithmetic.
    const NoteData n;
    EXPECT_EQ (n.nn, 60);
    EXPECT_EQ (n.mp, 0.0);
    EXPECT_EQ (n.start, 0.0);
    EXPECT_EQ (n.len, 1.0);
    EXPECT_EQ (n.vel, 100);
    EXPECT_EQ (n.relVel, 64);
    EXPECT_EQ (n.id, 0);
    EXPECT_EQ (n.cutEndBeat, -1.0);
    EXPECT_FALSE (n.hasCurveOrigin ());
    EXPECT_TRUE (n.PP.empty () && n.PressP.empty () && n.SlideP.empty () && n.PanP.empty ());
    EXPECT_TRUE (n.LFO.empty () && n.ExprLFO.empty () && n.ExprLayer.empty ());
    EXPECT_FALSE (n.hasChop);
    EXPECT_EQ (n.colA, 0xFF22C55Eu);
    EXPECT_EQ (n.colB, 0xFF16A34Au);
    EXPECT_EQ (n.ptCol, 0xFFFBBF24u);
    EXPECT_EQ (n.exprCCLane, -1);
    EXPECT_EQ (n.wCC, -1);
    EXPECT_EQ (n.lineW, -1.0f);
    EXPECT_EQ (n.opac, 1.0f);
    EXPECT_EQ (n.jin, 1);
    EXPECT_EQ (n.jid, 1);
    EXPECT_EQ (n.pieceKey, 0);

    const ChopSettings c;
    EXPECT_EQ (c.slices, 4);
    EXPECT_EQ (c.gap, 0.1);
    EXPECT_TRUE (c.curve && c.xw);
    EXPECT_EQ (c.rlen, 4.0);
    EXPECT_EQ (c.rs, 0.0);
    EXPECT_EQ (c.re, 1.0);
    EXPECT_EQ (c.ra0, -1);

    // A new note has empty LFO and layer lists, so the defaults of their elements are checked on
    // objects built here.
    const PitchLfo l;
    EXPECT_EQ (l.t1, 1.0);
    EXPECT_EQ (l.cy, 2.0);
    EXPECT_EQ (l.dp, 2.0);
    EXPECT_TRUE (l.tied);
    EXPECT_EQ (l.ai0, -1);

    const ExpressionLfo e;
    EXPECT_EQ (e.v0, 0.5);
    EXPECT_EQ (e.v1, 0.5);

    const ExpressionLayer x;
    EXPECT_EQ (x.ov, -1);
    EXPECT_EQ (x.boundVelocity, -1);
    EXPECT_EQ (x.sp, 1);
    EXPECT_EQ (x.lb, 0.25);
    EXPECT_EQ (x.h0, -1e9);
    EXPECT_EQ (x.kp, -1000.0);
    EXPECT_EQ (x.p1, 1.0);
}

TEST (NoteData, CopiesAreDeepAndMovesEmptyTheSource)
{
    NoteData source;
    source.PP = {pp (0, 0), pp (1, 2)};
    source.PressP = {ap (0, 0.3)};

    for (int i = 0; i < 3; ++i)
    {
        PitchLfo lfo;
        lfo.SP = {ap (0, 0), ap (1, 0)};
        lfo.GP = {pp (0.1, 0), pp (0.2, 1)};
        source.LFO.push_back (lfo);
    }

    ExpressionLayer layer;
    layer.XG = {pp (0, 0.2), pp (1, 0.4)};
    layer.generatedLength = 3.0;
    layer.boundVelocity = 90;
    source.ExprLayer.push_back (layer);
    source.hasChop = true;
    source.Chop.CSlice = {0, 0.5, 1};
    source.cutEndBeat = 7.0;
    source.freshTake = true;

    // The fields checked next are plain values, which a hand-written copy could leave out without
    // any curve looking wrong.
    NoteData copy = source;
    EXPECT_EQ (copy.cutEndBeat, 7.0);
    EXPECT_TRUE (copy.freshTake);
    EXPECT_EQ (copy.ExprLayer[0].generatedLength, 3.0);
    EXPECT_EQ (copy.ExprLayer[0].boundVelocity, 90);

    copy.PP.clear ();
    copy.PressP.clear ();
    // The nested curve has to be cleared before the list that holds it, or there would be no
    // element left to reach it through.
    copy.LFO[0].GP.clear ();
    copy.LFO.clear ();
    copy.Chop.CSlice.clear ();
    copy.ExprLayer[0].XG.clear ();

    EXPECT_EQ (source.PP.size (), 2u);
    EXPECT_EQ (source.PressP.size (), 1u);
    ASSERT_EQ (source.LFO.size (), 3u);
    EXPECT_EQ (source.LFO[0].GP.size (), 2u);
    EXPECT_EQ (source.Chop.CSlice.size (), 3u);
    EXPECT_EQ (source.ExprLayer[0].XG.size (), 2u);

    // Move-constructing a std::vector leaves the source empty, so reading the sizes afterwards is
    // well defined. CSlice sits inside a member struct and has to be moved along with the rest.
    NoteData moved = std::move (source);
    EXPECT_EQ (moved.LFO.size (), 3u);
    EXPECT_TRUE (source.PP.empty () && source.LFO.empty ()
                 && source.ExprLayer.empty ()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE (source.Chop.CSlice.empty ());
}

// Growing a list of notes must move them, not copy every curve.
static_assert (std::is_nothrow_move_constructible_v<quirkstave::NoteData>);
// When std::vector grows, it moves copyable elements only if their move constructor cannot throw,
// and copies them otherwise. A new member whose move may throw therefore stops the build here.
// Assignment matters when elements are shifted within a list, as erase does.
static_assert (std::is_nothrow_move_assignable_v<quirkstave::NoteData>);

TEST (NoteData, PlayableKeys)
{
    const struct
    {
        int key;
        // Keys 0 to 127 are playable, tested on both sides of each edge. The values of 1 << 30
        // catch narrowing: cut down to 8 bits they become 0, which would pass as playable.
        bool playable;
    } cases[] = {
        {-1, false}, {0, true}, {60, true}, {127, true}, {128, false}, {1 << 30, false}, {-(1 << 30), false},
    };

    for (const auto& c : cases)
    {
        NoteData n;
        n.nn = c.key;
        EXPECT_EQ (isPlayableKey (c.key), c.playable) << c.key;
        EXPECT_EQ (n.hasPlayableKey (), c.playable) << c.key;
    }
}

TEST (NoteData, HasExpressionLayerNeedsAGeneratedCurve)
{
    NoteData n;
    ExpressionLayer velocity;
    velocity.ln = 3;
    n.ExprLayer.push_back (velocity);
    // The layer carries the number 3 but its XG is empty, so it does not count yet. One point in
    // XG is enough to change that, and then just for 3, not for 0.
    EXPECT_FALSE (n.hasExpressionLayer (3));

    n.ExprLayer[0].XG = {pp (0, 0.5)};
    EXPECT_TRUE (n.hasExpressionLayer (3));
    EXPECT_FALSE (n.hasExpressionLayer (0));
}

TEST (NoteData, HasHandlesLooksAtAllFourOffsets)
{
    EXPECT_FALSE (hasHandles (PitchPoint{}));
    EXPECT_FALSE (hasHandles (AutomationPoint{}));

    for (int which = 0; which < 4; ++which)
    {
        double h[4] = {0, 0, 0, 0};
        // One offset at a time is non-zero, so a check that skipped any of the four would fail in
        // its round.
        h[which] = 0.1;
        EXPECT_TRUE (hasHandles (pp (0, 0, h[0], h[1], h[2], h[3])));
        EXPECT_TRUE (hasHandles (ap (0, 0, h[0], h[1], h[2], h[3])));
    }
}

TEST (NoteData, APitchShiftMovesTheCurveAndItsLfosAndNothingElse)
{
    NoteData n;
    n.nn = 60;
    n.PP = {pp (0.0, 0.0), pp (0.5, 2.0), pp (1.0, -1.0)};
    n.PP[1].hox = 0.1, n.PP[1].hoy = 0.5;
    PitchLfo lfo;
    lfo.t0 = 0.25, lfo.t1 = 0.75, lfo.p0 = 2.0, lfo.p1 = -1.0, lfo.dp = 0.5;
    lfo.SP = {ap (0.0, -1.0), ap (1.0, 1.0)};
    lfo.GP = {pp (0.25, 2.0), pp (0.75, -1.0)};
    n.LFO = {lfo};
    n.PressP = {ap (0.0, 0.3)};
    // Taken after the setup and before the first shift, so the loop below can compare each point
    // with its own starting value.
    const auto before = n;

    // Added to the curve, a NaN would turn every value into NaN, and no later shift could bring
    // the old ones back.
    n.shiftPitchCurve (std::numeric_limits<double>::quiet_NaN ());
    EXPECT_EQ (n.PP[1].p, 2.0) << "no number moves nothing";

    // The shift is fractional and larger than an octave, yet none of it is carried over into nn,
    // which stays at 60.
    n.shiftPitchCurve (-12.5);
    EXPECT_EQ (n.nn, 60);
    ASSERT_EQ (n.PP.size (), 3u);
    for (size_t i = 0; i < n.PP.size (); ++i)
    {
        EXPECT_DOUBLE_EQ (n.PP[i].p, before.PP[i].p - 12.5);
        EXPECT_DOUBLE_EQ (n.PP[i].t, before.PP[i].t);
    }
    EXPECT_DOUBLE_EQ (n.PP[1].hoy, 0.5) << "a handle is relative to its point";
    const auto& moved = n.LFO[0];
    // The LFO's own ends move by the same amount as the points, 2.0 - 12.5 = -10.5 and -1.0 - 12.5
    // = -13.5; otherwise the generated curve would drift away from its baseline.
    EXPECT_DOUBLE_EQ (moved.p0, -10.5);
    EXPECT_DOUBLE_EQ (moved.p1, -13.5);
    EXPECT_DOUBLE_EQ (moved.GP[0].p, -10.5);
    EXPECT_DOUBLE_EQ (moved.GP[1].p, -13.5);
    EXPECT_DOUBLE_EQ (moved.SP[0].v, -1.0) << "the shape is in the LFO's own units";
    EXPECT_DOUBLE_EQ (moved.dp, 0.5);
    EXPECT_DOUBLE_EQ (n.PressP[0].v, 0.3);
}
