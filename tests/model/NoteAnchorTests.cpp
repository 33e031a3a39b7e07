/*
 * Checks the link between LFO ends or the chop range and the curve points they are anchored to by
 * index. resolveAnchorIndices and reanchorByTime work from times to indices: the first repairs
 * stored indices, the second finds the points again after an insertion has shifted them.
 * followAnchors works the other way, taking the indices as given and moving times, and in some
 * cases values, to the points. Indices therefore have to be brought up to date before
 * followAnchors uses them.
 */
#include "model/NoteData.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using quirkstave::test::pp;

namespace
{
// An anchor index is a position in this list, which keeps the order given, even when the times
// descend.
NoteData noteWithPoints (std::initializer_list<double> times)
{
    PitchCurve pitch;

    for (double t : times)
        pitch.push_back (pp (t, 0.0));

    return test::noteOf (60, 0.0, 1.0).withPitch (std::move (pitch));
}

PitchLfo lfoOver (double t0, double t1, int ai0, int ai1)
{
    PitchLfo lfo;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.ai0 = ai0;
    lfo.ai1 = ai1;
    return lfo;
}
} // namespace

TEST (NoteAnchors, ResolveByTimeAfterLoading)
{
    const struct
    {
        const char* name;
        std::initializer_list<double> times;
        double t0, t1;
        int ai0, ai1;
        // An index whose point is 0.0005 away is kept; otherwise the points are searched by time.
        // The ends stand or fall together: with a point at 0.202 the start finds nothing, and the
        // end becomes -1 too despite its exact match at 0.8. The same happens when both match but
        // the start index, 1, is above the end index, 0.
        int expect0, expect1;
    } cases[] = {
        {"within 0.001 kept", {0.2005, 0.8}, 0.2, 0.8, 0, 1, 0, 1},
        {"0.002 away searched, nothing found", {0.202, 0.8}, 0.2, 0.8, 0, 1, -1, -1},
        {"stale index searched and found", {0.0, 0.2, 0.8}, 0.2, 0.8, 0, 2, 1, 2},
        {"end searched when it was -1", {0.2, 0.8}, 0.2, 0.8, 0, -1, 0, 1},
        {"both -1 left alone", {0.2, 0.8}, 0.2, 0.8, -1, -1, -1, -1},
        {"start not below end", {0.8, 0.2}, 0.2, 0.8, 1, 0, -1, -1},
        {"index out of range", {0.2, 0.8}, 0.2, 0.8, 7, 1, 0, 1},
    };

    for (const auto& c : cases)
    {
        NoteData n = noteWithPoints (c.times);
        n.LFO.push_back (lfoOver (c.t0, c.t1, c.ai0, c.ai1));
        n.resolveAnchorIndices ();
        EXPECT_EQ (n.LFO[0].ai0, c.expect0) << c.name;
        EXPECT_EQ (n.LFO[0].ai1, c.expect1) << c.name;
    }
}

TEST (NoteAnchors, ResolveTheChopRangeOnlyWithChop)
{
    NoteData n = noteWithPoints ({0.0, 0.3, 0.7});
    n.Chop.rs = 0.3;
    n.Chop.re = 0.7;
    n.Chop.ra0 = 0;
    n.Chop.ra1 = 0;
    n.resolveAnchorIndices ();
    // Without hasChop the index stays at 0, although that point is at 0.0 and rs is 0.3.
    EXPECT_EQ (n.Chop.ra0, 0);

    n.hasChop = true;
    n.resolveAnchorIndices ();
    EXPECT_EQ (n.Chop.ra0, 1);
    EXPECT_EQ (n.Chop.ra1, 2);
}

TEST (NoteAnchors, ReanchorAfterInsertion)
{
    NoteData n = noteWithPoints ({0.2, 0.8});
    n.LFO.push_back (lfoOver (0.2, 0.8, 0, 1));
    // Inserting in front moves every point up by one, so index 0 now names the new point at 0.1
    // until reanchorByTime runs.
    n.PP.insert (n.PP.begin (), pp (0.1, 0));
    n.reanchorByTime ();
    EXPECT_EQ (n.LFO[0].ai0, 1);
    EXPECT_EQ (n.LFO[0].ai1, 2);

    // Two candidates 0.015 and 0.01 from t0: the nearer wins.
    NoteData near = noteWithPoints ({0.185, 0.21, 0.8});
    near.LFO.push_back (lfoOver (0.2, 0.8, 0, 2));
    near.reanchorByTime ();
    EXPECT_EQ (near.LFO[0].ai0, 1);

    // Nothing within 0.02: a still-valid index stays, an invalid one becomes -1.
    NoteData far = noteWithPoints ({0.5, 0.9});
    far.LFO.push_back (lfoOver (0.2, 0.6, 1, 5));
    far.reanchorByTime ();
    // Each end is settled separately here, unlike in resolveAnchorIndices, where one end without a
    // match clears both.
    EXPECT_EQ (far.LFO[0].ai0, 1);
    EXPECT_EQ (far.LFO[0].ai1, -1);
}

TEST (NoteAnchors, ReanchorTheChopRangeExactly)
{
    NoteData n = noteWithPoints ({0.1, 0.3, 0.7});
    n.hasChop = true;
    n.Chop.rs = 0.3;
    n.Chop.re = 0.7;
    n.Chop.ra0 = 0;
    // A point sits exactly at 0.7, so it is the -1 itself that keeps this end free.
    n.Chop.ra1 = -1;
    n.reanchorByTime ();
    EXPECT_EQ (n.Chop.ra0, 1);
    EXPECT_EQ (n.Chop.ra1, -1); // unanchored ends stay unanchored
}

TEST (NoteAnchors, FollowAnchorsStretchesAndShifts)
{
    NoteData n = noteWithPoints ({0.2, 0.8});
    PitchLfo lfo = lfoOver (0.2, 0.8, 0, 1);
    lfo.GP = {pp (0.2, 0.0), pp (0.5, 1.0), pp (0.8, 0.0)};
    n.LFO.push_back (lfo);

    n.PP[1].t = 0.9;
    n.followAnchors ();
    EXPECT_DOUBLE_EQ (n.LFO[0].t1, 0.9);
    // Times are mapped linearly from the old span to the new one. The middle point was 0.3 into a
    // span of 0.6, now 0.7 wide: 0.2 + 0.3 * 0.7 / 0.6 = 0.55.
    EXPECT_NEAR (n.LFO[0].GP[1].t, 0.2 + 0.3 * 0.7 / 0.6, 1e-12);
    EXPECT_NEAR (n.LFO[0].GP[2].t, 0.9, 1e-12);

    // Both anchors rise by the same amount, so the generated curve keeps its form and moves up by
    // 1 as a whole.
    n.PP[0].p += 1.0;
    n.PP[1].p += 1.0;
    n.followAnchors ();
    EXPECT_NEAR (n.LFO[0].GP[0].p, 1.0, 1e-12);
    EXPECT_NEAR (n.LFO[0].GP[1].p, 2.0, 1e-12);
    EXPECT_NEAR (n.LFO[0].GP[2].p, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ (n.LFO[0].p0, 1.0);
    EXPECT_DOUBLE_EQ (n.LFO[0].p1, 1.0);
}

TEST (NoteAnchors, FollowWithOnlyTheStartAnchorMovesNoValues)
{
    NoteData n = noteWithPoints ({0.1, 0.8});
    // The anchor's value differs from the curve's on purpose: with one end anchored, the time
    // follows it but the 3.0 must not be taken over.
    n.PP[0].p = 3.0;
    PitchLfo lfo = lfoOver (0.2, 0.8, 0, -1);
    lfo.GP = {pp (0.2, 0.0), pp (0.8, 0.0)};
    n.LFO.push_back (lfo);
    n.followAnchors ();
    EXPECT_DOUBLE_EQ (n.LFO[0].t0, 0.1);
    EXPECT_DOUBLE_EQ (n.LFO[0].GP[0].t, 0.1);
    EXPECT_DOUBLE_EQ (n.LFO[0].GP[0].p, 0.0);
    EXPECT_DOUBLE_EQ (n.LFO[0].p0, 0.0);
}

TEST (NoteAnchors, FollowMovesExpressionLfosAndTheChopRange)
{
    NoteData n = noteWithPoints ({0.25, 0.75});
    // For this LFO the indices refer to SlideP: t0 becomes 0.1, not the 0.25 of the first pitch
    // point. The chop range below still follows the pitch points.
    n.SlideP = {quirkstave::test::ap (0.1, 0.5), quirkstave::test::ap (0.6, 0.5)};
    ExpressionLfo lfo;
    lfo.type = 1;
    lfo.t0 = 0.2;
    lfo.t1 = 0.6;
    lfo.ai0 = 0;
    lfo.ai1 = 1;
    lfo.EAP = {quirkstave::test::ap (0.2, 0.1), quirkstave::test::ap (0.6, 0.9)};
    n.ExprLFO.push_back (lfo);
    n.hasChop = true;
    n.Chop.ra0 = 0;
    n.Chop.ra1 = 9;
    n.Chop.re = 0.9;

    n.followAnchors ();
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].t0, 0.1);
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].EAP[0].t, 0.1);
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].EAP[0].v, 0.1); // never shifted in value
    EXPECT_DOUBLE_EQ (n.Chop.rs, 0.25);
    EXPECT_DOUBLE_EQ (n.Chop.re, 0.9); // out-of-range anchor ignored
}
