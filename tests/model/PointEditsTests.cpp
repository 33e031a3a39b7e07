/*
 * Checks edits to the points inside a note: pitch points, lane points, LFO spans and copies linked
 * by a smart-link group. Pitch points use times from 0 to 1 within the note, while LFOs and the
 * chop refer to them by index, so many tests insert or delete a point and check that those indices
 * still name the same points. A fixture holds a sequence with one note and hands out a fresh copy
 * on request. As elsewhere, an edit that changes nothing must leave the version alone.
 */
#include "model/NoteSequence.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The org flag tells an end marker from an ordinary point; the endpoint rule may add or drop
// markers.
PitchPoint pt (double t, double p, bool org = false)
{
    PitchPoint point;
    point.t = t;
    point.p = p;
    point.org = org;
    return point;
}

// An index of -1 leaves that end without an anchor. No rendered points are set, so a test that
// wants something to bake must fill them in itself.
PitchLfo lfoOver (double t0, double t1, int ai0 = -1, int ai1 = -1)
{
    PitchLfo lfo;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.ai0 = ai0;
    lfo.ai1 = ai1;
    return lfo;
}

// Owns the sequence and the id of its only note. Nothing is cached: a copy taken before an edit
// goes stale, so tests call note() again after each one.
struct Fixture
{
    NoteSequence seq;
    int id = 0;

    explicit Fixture (PitchCurve points, double start = 0.0, double length = 2.0)
    {
        NoteData note;
        note.start = start;
        note.len = length;
        note.PP = std::move (points);
        id = seq.addNote (note);
    }

    NoteData note () const
    {
        NoteData out;
        seq.getNote (id, out);
        return out;
    }
};
} // namespace

TEST (PointEdits, EndpointRuleTable)
{
    struct Case
    {
        const char* what;
        PitchCurve in;
        std::vector<double> times; // expected times; org only on the last where marked
        bool lastIsMarker;
        bool publishes;
    };
    // The rule has some slack at both ends. A first point at 0.01 counts as the start, but 0.0101
    // gets a new point at 0. A last point at 0.995 counts as the end, but 0.99 gets a marker at
    // 1.0. Surplus markers near the end shrink to one.
    const Case cases[] = {
        {"no points", {}, {0.0, 1.0}, true, true},
        {"first at 0.01 exactly", {pt (0.01, 0), pt (1.0, 0)}, {0.01, 1.0}, false, false},
        {"first at 0.0101", {pt (0.0101, 0), pt (1.0, 0)}, {0.0, 0.0101, 1.0}, false, true},
        {"last at 0.995 plain", {pt (0, 0), pt (0.995, 1)}, {0.0, 0.995}, false, false},
        {"last ordinary at 0.99", {pt (0, 0), pt (0.99, 1.5)}, {0.0, 0.99, 1.0}, true, true},
        {"two close markers",
         {pt (0, 0), pt (0.5, 1), pt (1.0, 1, true), pt (1.00005, 1, true)},
         {0.0, 0.5, 1.0},
         true,
         true},
    };
    for (const auto& c : cases)
    {
        Fixture f (c.in);
        // Read after the note was added, so a difference can only come from the endpoint call; a
        // note that already satisfies the rule must not be published again.
        const auto before = f.seq.getVersion ();
        f.seq.ensurePitchEndpoints (f.id);
        const auto note = f.note ();
        ASSERT_EQ (note.PP.size (), c.times.size ()) << c.what;
        for (size_t i = 0; i < c.times.size (); ++i)
            EXPECT_DOUBLE_EQ (note.PP[i].t, c.times[i]) << c.what << " point " << i;
        EXPECT_EQ (note.PP.back ().org, c.lastIsMarker) << c.what;
        EXPECT_EQ (f.seq.getVersion () != before, c.publishes) << c.what;
    }

    Fixture withMarker ({pt (0, 0), pt (0.99, 1.5)});
    withMarker.seq.ensurePitchEndpoints (withMarker.id);
    EXPECT_DOUBLE_EQ (withMarker.note ().PP.back ().p, 1.5) << "the end marker carries the last ordinary value";
}

TEST (PointEdits, InsertedStartPointShiftsEveryAnchor)
{
    NoteSequence seq;
    NoteData note;
    // The first point lies just beyond 0.01, so a new one is inserted at index 0 and each old
    // point moves up by one; the LFO's 0 and 1 must become 1 and 2.
    note.PP = {pt (0.0101, 0), pt (0.5, 1), pt (1.0, 0)};
    note.LFO = {lfoOver (0.0101, 0.5, 0, 1)};
    note.hasChop = true;
    note.Chop.ra0 = 1;
    note.Chop.ra1 = 2;
    const int id = seq.addNote (note);
    seq.ensurePitchEndpoints (id);
    seq.getNote (id, note);
    EXPECT_EQ (note.LFO[0].ai0, 1);
    EXPECT_EQ (note.LFO[0].ai1, 2);
    EXPECT_EQ (note.Chop.ra0, 2);
    EXPECT_EQ (note.Chop.ra1, 3);

    // A marker an LFO is anchored on stays.
    NoteData anchored;
    anchored.PP = {pt (0, 0), pt (0.5, 1), pt (1.0, 1, true), pt (1.00005, 1, true)};
    // The same close markers as in the table above, where they shrink to one. Here the LFO's end
    // index is 3, the last marker, so dropping it would leave the LFO anchored on a point that no
    // longer exists.
    anchored.LFO = {lfoOver (0.5, 1.00005, 1, 3)};
    const int other = seq.addNote (anchored);
    seq.ensurePitchEndpoints (other);
    seq.getNote (other, anchored);
    EXPECT_EQ (anchored.PP.size (), 4u);
}

TEST (PointEdits, LfoInsertionKeepsTouchingSpansAndBakeMargins)
{
    Fixture f ({pt (0, 0), pt (1, 0)});
    f.seq.addPitchLfo (f.id, lfoOver (0.1, 0.4));
    f.seq.addPitchLfo (f.id, lfoOver (0.4, 0.6));
    EXPECT_EQ (f.note ().LFO.size (), 2u) << "spans that only touch both stay";
    // The span 0.3..0.5 reaches into both 0.1..0.4 and 0.4..0.6. Overlap is resolved by removing
    // the older LFOs whole, not by trimming them.
    f.seq.addPitchLfo (f.id, lfoOver (0.3, 0.5));
    ASSERT_EQ (f.note ().LFO.size (), 1u) << "an overlapping new LFO replaces both";
    EXPECT_DOUBLE_EQ (f.note ().LFO[0].t0, 0.3);

    // The points are deliberately out of order around 0.3, and one lies at 0.4 inside the span.
    // Baking removes the note's own points within the span and a small margin around it, puts the
    // three rendered points there and leaves the list in time order, with 0.4 appearing once.
    Fixture bake ({pt (0, 0), pt (0.29995, 3), pt (0.2998, 4), pt (0.4, 5), pt (0.6, 0), pt (1, 0)});
    auto lfo = lfoOver (0.3, 0.5);
    lfo.GP = {pt (0.3, 1), pt (0.4, -1), pt (0.5, 1)};
    bake.seq.addPitchLfo (bake.id, lfo);
    bake.seq.bakePitchLfoIntoPoints (bake.id, 0);
    const auto baked = bake.note ();
    EXPECT_TRUE (baked.LFO.empty ());
    std::vector<double> times;
    for (const auto& p : baked.PP)
        times.push_back (p.t);
    EXPECT_EQ (times, (std::vector<double>{0, 0.2998, 0.3, 0.4, 0.5, 0.6, 1}))
        << "a point 0.00005 before t0 goes, one 0.0002 before stays";

    // The point at 0.4 lies inside the LFO's span; it must survive, because with no rendered
    // points there is nothing to take its place.
    Fixture empty ({pt (0, 0), pt (0.4, 2), pt (1, 0)});
    empty.seq.addPitchLfo (empty.id, lfoOver (0.2, 0.6));
    empty.seq.bakePitchLfoIntoPoints (empty.id, 0);
    EXPECT_EQ (empty.note ().PP.size (), 3u) << "nothing rendered: only the LFO goes";
    EXPECT_TRUE (empty.note ().LFO.empty ());

    // The note now has three points and no LFO, so even index 0 is out of range for the LFO calls.
    const auto version = empty.seq.getVersion ();
    empty.seq.removePitchLfo (empty.id, 0);
    empty.seq.bakePitchLfoIntoPoints (empty.id, 3);
    empty.seq.setPitchPointValue (empty.id, 9, 1.0);
    empty.seq.deletePitchPoint (empty.id, -1);
    empty.seq.deletePitchPoint (999, 0);
    EXPECT_EQ (empty.seq.getVersion (), version) << "indices out of range and unknown ids publish nothing";
}

TEST (PointEdits, DeletingEndPointsTrimsTheNote)
{
    struct Case
    {
        int index;
        double start, length;
    };
    // Removing an end point cuts the note back to its new outermost point. Without index 2 the
    // last point is at 0.5, so 2 beats become 1. Without index 0 the start moves to 0.5 * 2 = 1.
    // Index 1 is an inner point and changes neither.
    for (const auto& c : {Case{2, 0.0, 1.0}, Case{0, 1.0, 1.0}, Case{1, 0.0, 2.0}})
    {
        Fixture f ({pt (0, 0), pt (0.5, 1), pt (1, 2)}, 0.0, 2.0);
        f.seq.deletePitchPoint (f.id, c.index);
        const auto note = f.note ();
        EXPECT_DOUBLE_EQ (note.start, c.start) << c.index;
        EXPECT_DOUBLE_EQ (note.len, c.length) << c.index;
        ASSERT_EQ (note.PP.size (), 2u);
        // After a trim the remaining points are rescaled to the shorter note, so they span 0 to 1
        // again: the point that was at 0.5 becomes an end.
        if (c.index != 1)
        {
            EXPECT_DOUBLE_EQ (note.PP.front ().t, 0.0);
            EXPECT_DOUBLE_EQ (note.PP.back ().t, 1.0);
        }
    }

    // The trim would leave 0.001 * 2 = 0.002 beats, below the shortest length.
    Fixture tiny ({pt (0, 0), pt (0.001, 1), pt (1, 2)}, 0.0, 2.0);
    tiny.seq.deletePitchPoint (tiny.id, 2);
    EXPECT_DOUBLE_EQ (tiny.note ().len, 1.0 / 64.0) << "never shorter than 1/64 beat";
}

TEST (PointEdits, DeletingAnAnchorRemovesItsLfoAndFixesTheChop)
{
    NoteSequence seq;
    NoteData note;
    note.PP = {pt (0, 0), pt (0.25, 1), pt (0.5, 2), pt (0.75, 1), pt (1, 0)};
    note.LFO = {lfoOver (0.25, 0.5, 1, 2), lfoOver (0.5, 1.0, 2, 4)};
    // Rendered points are supplied so that a bake would show: four points must remain after the
    // deletion, five less one.
    note.LFO[0].GP = {pt (0.25, 1), pt (0.5, 2)};
    note.hasChop = true;
    note.Chop.ra0 = 2;
    note.Chop.ra1 = 4;
    const int id = seq.addNote (note);
    // Index 1 anchors the first LFO, which goes with it. The second LFO and the chop refer to
    // later points, so 2 and 4 become 1 and 3.
    seq.deletePitchPoint (id, 1);
    seq.getNote (id, note);
    ASSERT_EQ (note.LFO.size (), 1u) << "the LFO anchored on the point went, nothing baked";
    EXPECT_EQ (note.LFO[0].ai0, 1);
    EXPECT_EQ (note.LFO[0].ai1, 3);
    EXPECT_EQ (note.PP.size (), 4u);
    EXPECT_EQ (note.Chop.ra0, 1);
    EXPECT_EQ (note.Chop.ra1, 3);

    // Index 3 is now the last point and the remaining LFO's end anchor, so that LFO goes too. The
    // chop only moves its end back to 2, because it still covers 1..2.
    seq.deletePitchPoint (id, 3);
    seq.getNote (id, note);
    EXPECT_TRUE (note.LFO.empty ());
    EXPECT_TRUE (note.hasChop) << "the range 1..2 still spans";
    // The chop's end would fall to 1, the same as its start. A range without extent is switched
    // off and its index reset to -1.
    seq.deletePitchPoint (id, 2);
    seq.getNote (id, note);
    EXPECT_FALSE (note.hasChop) << "an empty chop range switches the chop off";
    EXPECT_EQ (note.Chop.ra0, -1);
}

TEST (PointEdits, LanesAndValues)
{
    Fixture f ({pt (0, 0), pt (1.0, 0, true)});
    // The times are given out of order on purpose; setting a lane sorts it and marks it as edited.
    std::vector<AutomationPoint> lane (3);
    lane[0].t = 0.8;
    lane[1].t = 0.1;
    lane[2].t = 0.5;
    f.seq.setSlidePoints (f.id, lane);
    auto note = f.note ();
    EXPECT_TRUE (note.slEd);
    EXPECT_DOUBLE_EQ (note.SlideP[0].t, 0.1);
    EXPECT_DOUBLE_EQ (note.SlideP[2].t, 0.8);

    // Giving a marker a value of its own turns it into an ordinary point, so its org flag is
    // cleared.
    f.seq.setPitchPointValue (f.id, 1, 2.5);
    note = f.note ();
    EXPECT_DOUBLE_EQ (note.PP[1].p, 2.5);
    EXPECT_FALSE (note.PP[1].org);

    ExpressionLfo a, b, c;
    a.type = 0;
    a.t0 = 0.0;
    a.t1 = 0.5;
    b.type = 1;
    b.t0 = 0.2;
    b.t1 = 0.6;
    c.type = 0;
    c.t0 = 0.4;
    c.t1 = 0.9;
    f.seq.addExpressionLfo (f.id, a);
    f.seq.addExpressionLfo (f.id, b);
    // It overlaps both earlier LFOs, at 0.4..0.5 and 0.4..0.6, but shares its type only with the
    // first, so only that one is removed and the type 1 LFO moves to index 0.
    f.seq.addExpressionLfo (f.id, c);
    note = f.note ();
    ASSERT_EQ (note.ExprLFO.size (), 2u) << "only the same lane's overlapping LFO goes";
    EXPECT_EQ (note.ExprLFO[0].type, 1);
    f.seq.deleteExpressionLfo (f.id, 0);
    EXPECT_EQ (f.note ().ExprLFO.size (), 1u);
}

TEST (PointEdits, SmartLinkedCopiesKeepTheirOwnPlaceAndVelocityLayers)
{
    NoteSequence seq;
    NoteData source;
    // Both notes carry group 7, which is what links them. Length, curves and layers flow from the
    // note passed to the sync, so the copy grows to 3 beats, while its pitch and start stay its
    // own.
    source.sgrp = 7;
    source.nn = 60;
    source.start = 0.0;
    source.len = 3.0;
    source.PP = {pt (0, 0), pt (0.5, 2), pt (1, 0)};
    ExpressionLayer pressure, velocity;
    pressure.ln = 0;
    pressure.g = 5;
    pressure.sp = 1;
    velocity.ln = 3;
    velocity.g = 9;
    // The layer on lane 0 is passed on, with its group number negated from 5 to -5. The one on
    // lane 3 is not: the copy ends with two layers, not three, the second being its own with group
    // 11.
    source.ExprLayer = {pressure, velocity};
    const int sourceId = seq.addNote (source);

    NoteData copy;
    copy.sgrp = 7;
    copy.nn = 67;
    copy.start = 8.0;
    ExpressionLayer ownVelocity;
    ownVelocity.ln = 3;
    ownVelocity.g = 11;
    copy.ExprLayer = {ownVelocity};
    const int copyId = seq.addNote (copy);

    seq.syncSmartLinkedNotes (sourceId);
    seq.getNote (copyId, copy);
    EXPECT_EQ (copy.nn, 67);
    EXPECT_DOUBLE_EQ (copy.start, 8.0);
    EXPECT_DOUBLE_EQ (copy.len, 3.0);
    EXPECT_EQ (copy.PP.size (), 3u);
    ASSERT_EQ (copy.ExprLayer.size (), 2u);
    EXPECT_EQ (copy.ExprLayer[0].ln, 0);
    EXPECT_EQ (copy.ExprLayer[0].g, -5) << "a phrase layer of the source stays out of the source's group";
    EXPECT_EQ (copy.ExprLayer[1].g, 11) << "the copy's own velocity layer stays";

    const auto version = seq.getVersion ();
    NoteData loner;
    const int lonerId = seq.addNote (loner);
    const auto afterAdd = seq.getVersion ();
    EXPECT_NE (afterAdd, version);
    seq.syncSmartLinkedNotes (lonerId);
    EXPECT_EQ (seq.getVersion (), afterAdd) << "no group: nothing published";
}

TEST (PointEdits, ReplaceNoteKeepsTheId)
{
    Fixture f ({pt (0, 0)});
    NoteData other;
    // The id inside the replacement is ignored, so whoever holds the old id can still find the
    // note. An unknown id adds no note in its place and publishes nothing.
    other.id = 999;
    other.nn = 72;
    f.seq.replaceNote (f.id, other);
    EXPECT_EQ (f.note ().nn, 72);
    EXPECT_EQ (f.note ().id, f.id);
    const auto version = f.seq.getVersion ();
    f.seq.replaceNote (12345, other);
    EXPECT_EQ (f.seq.getVersion (), version);
}
