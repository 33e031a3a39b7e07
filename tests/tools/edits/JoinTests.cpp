/*
 * Checks how notes, curve points and expression layers are joined. joinNoteList turns a list of
 * stored notes into one, joinSelectedNotes first sorts a selection into voices, and
 * joinSelectedPoints decides between bridging two notes, merging points and handing the ids back
 * for a note join. mergeJoinLayers works on a plain vector, before any sequence is involved, and
 * either keeps one shared layer or bakes the layers into the lanes. Curve times are fractions of a
 * note's length and curve pitches are relative to its note number, so expected values are rescaled
 * to the joined span.
 */
#include "model/LayerBaking.h"
#include "tools/edits/JoinNotes.h"
#include "tools/edits/JoinPoints.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData placed (int nn, double start, double len)
{
    NoteData n;
    n.nn = nn;
    n.start = start;
    n.len = len;
    return n;
}

std::vector<std::pair<double, double>> curveOf (const NoteData& n)
{
    std::vector<std::pair<double, double>> out;

    for (const auto& p : n.PP)
        out.emplace_back (p.t, p.p);

    return out;
}

// The size assertion returns from this helper alone, so a caller carries on after a mismatch. It
// must come first, because the loop indexes both lists by the same i.
void expectCurve (const NoteData& n, std::vector<std::pair<double, double>> expected)
{
    const auto got = curveOf (n);
    ASSERT_EQ (got.size (), expected.size ());

    for (std::size_t i = 0; i < got.size (); ++i)
    {
        EXPECT_NEAR (got[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR (got[i].second, expected[i].second, 1e-9) << i;
    }
}

// Turns voice assignment off and sets the glide length in beats, so the whole list becomes one
// line with predictable times.
JoinSettings plain (double length = 0.5)
{
    JoinSettings s;
    s.joinLen = length;
    s.joinSmart = false;
    return s;
}

NoteData onlyNote (const NoteSequence& seq)
{
    const auto notes = seq.getNotesCopy ();
    // An ASSERT cannot be used in a function that returns a value, so the count is only expected
    // and an empty sequence yields a default note instead of reading front().
    EXPECT_EQ (notes.size (), 1u);
    return notes.empty () ? NoteData{} : notes.front ();
}

// Builds a flat pressure layer (ln 0) at 0.25 that replaces the lane (cb 2). With several points
// they spread evenly from 0 to 1; a single point sits at 0, which avoids dividing by zero.
ExpressionLayer pressureLayer (int group, int points)
{
    ExpressionLayer layer;
    layer.g = group;
    layer.ln = 0;
    layer.cb = 2;

    for (int i = 0; i < points; ++i)
        layer.XG.push_back ({points > 1 ? (double) i / (points - 1) : 0.0, 0.25});

    return layer;
}
} // namespace

TEST (JoinNotes, GlidesBetweenNotes)
{
    struct Case
    {
        const char* name;
        std::vector<NoteData> notes;
        std::vector<std::pair<double, double>> curve;
    };

    // A glide ends where the next note starts and begins 0.5 beat earlier. For the touching pair
    // that is beats 0.5 to 1 of a two-beat span, hence 0.25 and 0.5. In the last case the way back
    // runs from beat 1.5 to 2, where the short note ends.
    const std::vector<Case> cases{
        {"a semitone up, touching", {placed (60, 0, 1), placed (61, 1, 1)}, {{0, 0}, {0.25, 0}, {0.5, 1}, {1, 1}}},
        {"same pitch", {placed (60, 0, 1), placed (60, 1, 1)}, {{0, 0}, {1, 0}}},
        // The pitch holds across the gap; the glide starts L before the second note.
        {"a gap", {placed (60, 0, 1), placed (62, 2, 1)}, {{0, 0}, {1.5 / 3, 0}, {2.0 / 3, 2}, {1, 2}}},
        // A long note under a later one: back to the long note's pitch at the short one's end.
        {"under a long note",
         {placed (60, 0, 4), placed (64, 1, 1)},
         {{0, 0}, {0.5 / 4, 0}, {0.25, 4}, {1.5 / 4, 4}, {0.5, 0}, {1, 0}}},
    };

    for (const auto& c : cases)
    {
        NoteSequence seq;
        std::vector<NoteData> copies;

        for (const auto& n : c.notes)
        {
            // The sequence hands out the id, so the stored note is read back and the join receives
            // copies that match what it has to replace.
            const int id = seq.addNote (n);
            NoteData added;
            seq.getNote (id, added);
            copies.push_back (added);
        }

        const auto outcome = joinNoteList (seq, copies, plain (), 0);
        ASSERT_GE (outcome.newId, 0) << c.name;
        const auto joined = onlyNote (seq);
        EXPECT_EQ (joined.id, outcome.newId);
        SCOPED_TRACE (c.name);
        expectCurve (joined, c.curve);
    }
}

TEST (JoinNotes, RandomLengthsFollowTheSeed)
{
    // Each call builds a new sequence from the same three notes, so the seed is the one thing that
    // differs between results.
    auto joinWith = [] (std::uint32_t seed)
    {
        NoteSequence seq;
        std::vector<NoteData> copies;

        for (const auto& n : {placed (60, 0, 1), placed (64, 2, 1), placed (67, 4, 1)})
        {
            NoteData added;
            seq.getNote (seq.addNote (n), added);
            copies.push_back (added);
        }

        JoinSettings s = plain ();
        // The two glide lengths are drawn between 0.25 and 1 beat, which moves the points where
        // the glides begin.
        s.joinRand = true;
        s.joinRMin = 0.25;
        s.joinRMax = 1.0;
        joinNoteList (seq, copies, s, seed);
        return curveOf (onlyNote (seq));
    };

    EXPECT_EQ (joinWith (11), joinWith (11));
    EXPECT_NE (joinWith (11), joinWith (12));
    EXPECT_EQ (joinHash (0), 0u);
    EXPECT_LT (joinHash (123456789u), 65536u);
}

TEST (JoinNotes, NothingForOneNoteOrNoSpan)
{
    // Both notes have zero length at the same beat, so the joined span would be zero and curve
    // times could not be expressed as fractions of it.
    NoteSequence seq;
    NoteData a;
    seq.getNote (seq.addNote (placed (60, 1, 0)), a);
    NoteData b;
    seq.getNote (seq.addNote (placed (62, 1, 0)), b);
    const auto version = seq.getVersion ();
    EXPECT_EQ (joinNoteList (seq, {a}, plain (), 0).newId, -1);
    EXPECT_EQ (joinNoteList (seq, {a, b}, plain (), 0).newId, -1);
    // An unchanged version shows that a refused join publishes nothing.
    EXPECT_EQ (seq.getVersion (), version);
}

TEST (JoinNotes, SmartVoicesFollowEachLine)
{
    NoteSequence seq;
    std::set<int> all;

    // Three notes at beat 0 are followed by four at beat 1, so one note of the second chord has no
    // line to continue.
    for (const auto& n : {placed (60, 0, 1), placed (64, 0, 1), placed (67, 0, 1), placed (62, 1, 1), placed (65, 1, 1),
                          placed (69, 1, 1), placed (80, 1, 1)})
        all.insert (seq.addNote (n));

    JoinSettings s;
    s.joinSmart = true;
    const auto outcome = joinSelectedNotes (seq, all, s, 5);
    ASSERT_EQ (outcome.resultIds.size (), 4u);
    const auto notes = seq.getNotesCopy ();
    ASSERT_EQ (notes.size (), 4u);

    std::vector<std::pair<int, double>> endPitches;

    // Pairs the note number with the length: a joined voice lasts two beats, the leftover note
    // one.
    for (const auto& n : notes)
        endPitches.emplace_back (n.nn, n.len);

    std::sort (endPitches.begin (), endPitches.end ());
    // Lowest to lowest, middle to middle, highest to highest; the fourth note stays alone.
    EXPECT_EQ (endPitches[0], (std::pair<int, double> (60, 2.0)));
    EXPECT_EQ (endPitches[1], (std::pair<int, double> (64, 2.0)));
    EXPECT_EQ (endPitches[2], (std::pair<int, double> (67, 2.0)));
    EXPECT_EQ (endPitches[3], (std::pair<int, double> (80, 1.0)));

    for (const auto& n : notes)
    {
        if (n.nn != 80)
        {
            // The last point is the second note relative to the first: 62 - 60 = 2, 65 - 64 = 1
            // and 69 - 67 = 2.
            EXPECT_NEAR (n.PP.back ().p, n.nn == 60 ? 2 : (n.nn == 64 ? 1 : 2), 1e-9) << n.nn;
        }
    }
}

TEST (JoinNotes, StartsApartFallIntoSeparateChords)
{
    std::vector<NoteData> sorted{placed (60, 0, 1), placed (72, 0.03, 1)};
    EXPECT_EQ (assignJoinVoices (sorted).size (), 2u);
    sorted[1].start = 0.02;
    EXPECT_EQ (assignJoinVoices (sorted).size (), 2u); // one chord, two voices
    // Two touching notes a semitone apart follow each other, so they share one voice.
    EXPECT_EQ (assignJoinVoices ({placed (60, 0, 1), placed (61, 1, 1)}).size (), 1u);
}

TEST (JoinNotes, LooksLanesAndWhatIsLeftBehind)
{
    NoteSequence seq;
    // The joined note takes velocity and colours from the first note and relVel from the last.
    // Opacity returns to 1, and the chop and the expression LFO are dropped.
    auto first = placed (60, 0, 1);
    first.vel = 90;
    first.hasCustomColours = true;
    first.colA = 0xFF112233u;
    first.opac = 0.5f;
    first.hasChop = true;
    // The joined note is twice as long, so the point at 1.0 lands at 0.5. The second note has no
    // pressure points, and a third point carries 0.4 to the end.
    first.PressP = {{0.0, 0.2}, {1.0, 0.4}};
    first.prEd = true;
    ExpressionLfo lfo;
    lfo.type = 1;
    first.ExprLFO.push_back (lfo);
    auto second = placed (62, 1, 1);
    second.relVel = 20;
    std::vector<NoteData> copies;

    for (const auto& n : {first, second})
    {
        NoteData added;
        seq.getNote (seq.addNote (n), added);
        copies.push_back (added);
    }

    joinNoteList (seq, copies, plain (), 0);
    const auto joined = onlyNote (seq);
    EXPECT_EQ (joined.vel, 90);
    EXPECT_EQ (joined.relVel, 20);
    EXPECT_TRUE (joined.hasCustomColours);
    EXPECT_EQ (joined.colA, 0xFF112233u);
    EXPECT_FLOAT_EQ (joined.opac, 1.0f);
    EXPECT_FALSE (joined.hasChop);
    EXPECT_TRUE (joined.ExprLFO.empty ());
    ASSERT_EQ (joined.PressP.size (), 3u);
    EXPECT_DOUBLE_EQ (joined.PressP[1].t, 0.5);
    EXPECT_DOUBLE_EQ (joined.PressP[2].v, 0.4); // held to the end
    EXPECT_TRUE (joined.prEd);
}

TEST (JoinLayers, MergeOrBake)
{
    struct Case
    {
        const char* name;
        std::vector<int> groups; // one pressure layer per note
        int xgPoints;
        bool merged, baked;
    };

    // Layers merge when the notes share one non-zero group; otherwise they are baked into the
    // lanes. Group 0 means ungrouped, so two zeros do not match. Layers with a single point are
    // removed without baking.
    for (const auto& c : {Case{"one group", {2, 2, 2}, 4, true, false}, Case{"two groups", {1, 2}, 4, false, true},
                          Case{"flat layers", {1, 2}, 1, false, false}, Case{"group 0", {0, 0}, 4, false, true}})
    {
        std::vector<NoteData> notes;

        for (const int g : c.groups)
        {
            // Using the count so far as the start lays the notes end to end, one beat each.
            auto n = placed (60, (double) notes.size (), 1);
            n.ExprLayer.push_back (pressureLayer (g, c.xgPoints));
            notes.push_back (n);
        }

        bool baked = false;
        const auto layers = mergeJoinLayers (notes, 3.0, baked);
        EXPECT_EQ (baked, c.baked) << c.name;
        EXPECT_EQ (layers.size (), c.merged ? 1u : 0u) << c.name;

        for (std::size_t i = 0; i < notes.size (); ++i)
        {
            // After a merge each note still holds one layer. After baking, or with flat layers,
            // none is left.
            EXPECT_EQ (notes[i].ExprLayer.size (), c.merged ? 1u : 0u) << c.name;
            EXPECT_EQ (notes[i].prEd, c.baked) << c.name;
        }

        if (c.baked)
        {
            EXPECT_NEAR (notes[0].PressP.front ().v, 0.25, 1e-9) << c.name; // replace mode baked in
        }
    }
}

TEST (JoinLayers, VelocityLayersAndLanesWithoutLayers)
{
    std::vector<NoteData> notes{placed (60, 0, 1), placed (62, 1, 1)};
    ExpressionLayer velocity;
    // Lane 3 is velocity. The differing groups keep the two layers from merging, which forces the
    // bake.
    velocity.ln = 3;
    velocity.g = 1;
    notes[0].ExprLayer.push_back (velocity);
    velocity.g = 2;
    notes[1].ExprLayer.push_back (velocity);
    ExpressionLayer slide;
    slide.ln = 1;
    slide.g = 4;
    notes[1].ExprLayer.push_back (slide);
    bool baked = false;
    mergeJoinLayers (notes, 2.0, baked);
    EXPECT_TRUE (baked);
    // The first note has no slide layer, but its neighbour does, so baking gives it a level slide
    // lane at 0.5 from start to end.
    ASSERT_EQ (notes[0].SlideP.size (), 2u);
    EXPECT_DOUBLE_EQ (notes[0].SlideP[0].v, 0.5);
    EXPECT_TRUE (notes[0].slEd);

    NoteData n;
    ExpressionLayer add;
    add.ln = 3;
    add.ov = 0;
    add.cb = 1;
    // With ov at 0 the expected result is 100, not the 5 the note held.
    n.ExprLayer.push_back (add);
    n.vel = 5;
    n.applyVelocityLayer ();
    EXPECT_EQ (n.vel, 100);
}

TEST (JoinLayers, AChoppedNoteKeepsItsVelocityLayerInItsSlices)
{
    auto chopped = placed (60, 0, 1);
    chopped.vel = 40;
    chopped.hasChop = true;
    // Five boundaries make four slices, each a quarter of the note.
    chopped.Chop.CSlice = {0.0, 0.25, 0.5, 0.75, 1.0};
    ExpressionLayer rising;
    rising.ln = 3;
    rising.g = 1;
    rising.cb = 2; // the layer alone sets each slice
    rising.XG = {{0.0, 0.2}, {1.0, 1.0}};
    chopped.ExprLayer.push_back (rising);

    auto plainNote = placed (62, 1, 1);
    plainNote.vel = 40;
    // A different group from the chopped note, so the layers must be baked.
    rising.g = 2;
    plainNote.ExprLayer.push_back (rising);

    std::vector<NoteData> notes{chopped, plainNote};
    bool baked = false;
    mergeJoinLayers (notes, 2.0, baked);
    EXPECT_TRUE (baked);
    EXPECT_TRUE (notes[0].ExprLayer.empty ());
    EXPECT_TRUE (notes[1].ExprLayer.empty ());

    // Slices start at 0, 0.25, 0.5, 0.75: the layer gives 0.2 .. 0.8, the loudest is the note's velocity.
    EXPECT_EQ (notes[0].vel, 102);
    const auto& cvp = notes[0].Chop.CVP;
    ASSERT_EQ (cvp.size (), 6u);
    // The layer values 0.2, 0.4, 0.6 and 0.8 times 127 round to 25, 51, 76 and 102. Each is
    // divided by the loudest, 102, so that velocity times curve gives the slice back. The first
    // and last values are repeated, which makes six points for four slices.
    const double expected[] = {25.0 / 102, 25.0 / 102, 51.0 / 102, 76.0 / 102, 1.0, 1.0};

    for (std::size_t i = 0; i < cvp.size (); ++i)
        EXPECT_NEAR (cvp[i].v, expected[i], 1e-9) << i;

    EXPECT_EQ (notes[1].vel, 40) << "a note without a chop has no slices to keep it";
    EXPECT_TRUE (notes[1].Chop.CVP.empty ());
}

TEST (JoinPoints, BridgeMergeOrJoinAsNotes)
{
    // Two notes a beat apart, 60 over beats 0 to 1 and 62 over 2 to 3. With orgMarker the first
    // note gets an extra end point flagged org, and its ordinary last point moves to 0.9.
    auto twoNotes = [] (NoteSequence& seq, bool orgMarker)
    {
        auto a = placed (60, 0, 1);
        a.PP = {{0.0, 0.0}, {1.0, 0.0}};

        if (orgMarker)
        {
            a.PP[1].t = 0.9;
            a.PP.push_back ({1.0, 0.0});
            a.PP.back ().org = true;
        }

        auto b = placed (62, 2, 1);
        b.PP = {{0.0, 0.0}, {1.0, 0.0}};
        const int ia = seq.addNote (a);
        const int ib = seq.addNote (b);
        return std::pair<int, int> (ia, ib);
    };

    {
        NoteSequence seq;
        const auto [a, b] = twoNotes (seq, false);
        const auto outcome = joinSelectedPoints (seq, {{a, 1}, {b, 0}}, false);
        EXPECT_EQ (outcome.path, PointJoinOutcome::Path::bridge);
        const auto joined = onlyNote (seq);
        EXPECT_EQ (joined.nn, 60);
        EXPECT_DOUBLE_EQ (joined.len, 3.0);
        // The selected points at beats 1 and 2 become one at their midpoint: 1.5 of 3 beats is
        // 0.5, and the pitch halfway between 0 and 2 is 1.
        expectCurve (joined, {{0, 0}, {0.5, 1}, {1, 2}});
        EXPECT_EQ (outcome.selectedPoints, (std::set<std::pair<int, int>>{{joined.id, 1}}));
        EXPECT_TRUE (seq.canUndo ());
    }
    {
        NoteSequence seq;
        const auto [a, b] = twoNotes (seq, false);
        // With the last argument true the sequence stays as it is, and the ids are returned for
        // the caller to join.
        const auto outcome = joinSelectedPoints (seq, {{a, 1}, {b, 0}}, true);
        EXPECT_EQ (outcome.path, PointJoinOutcome::Path::joinNotes);
        EXPECT_EQ (outcome.notesToJoin, (std::set<int>{a, b}));
        EXPECT_EQ (seq.getNoteCount (), 2);
    }
    {
        NoteSequence seq;
        const auto [a, b] = twoNotes (seq, true);
        // The selected point is followed by the org point, yet it still counts as the end of its
        // note.
        EXPECT_EQ (joinSelectedPoints (seq, {{a, 1}, {b, 0}}, false).path, PointJoinOutcome::Path::bridge);
    }
    {
        NoteSequence seq;
        auto n = placed (60, 0, 1);
        // The three selected points collapse to their average: time (0.2 + 0.4 + 0.6) / 3 = 0.4
        // and pitch (0 + 3 + 6) / 3 = 3. The note keeps its id.
        n.PP = {{0.0, 0.0}, {0.2, 0.0}, {0.4, 3.0}, {0.6, 6.0}, {1.0, 0.0}};
        const int id = seq.addNote (n);
        const auto outcome = joinSelectedPoints (seq, {{id, 1}, {id, 2}, {id, 3}}, false);
        EXPECT_EQ (outcome.path, PointJoinOutcome::Path::merge);
        expectCurve (onlyNote (seq), {{0, 0}, {0.4, 3}, {1, 0}});
        EXPECT_EQ (outcome.selectedPoints, (std::set<std::pair<int, int>>{{id, 1}}));
    }
    {
        NoteSequence seq;
        const auto [a, b] = twoNotes (seq, false);
        // Three points over two notes are not an end meeting a start, so the whole notes are
        // joined instead. A single point has no partner.
        EXPECT_EQ (joinSelectedPoints (seq, {{a, 0}, {a, 1}, {b, 1}}, false).path, PointJoinOutcome::Path::joinNotes);
        EXPECT_EQ (joinSelectedPoints (seq, {{a, 0}}, false).path, PointJoinOutcome::Path::nothing);
    }
}

// Layers that cannot merge are baked the way the Expression tool bakes one: the lane's own LFOs
// go into its points first, then the layer's curve is combined with the lane, handles and all.
TEST (JoinLayers, ABakedLayerMeetsTheLaneAsTheExpressionToolBakesIt)
{
    auto withLayer = [] (int group, double start)
    {
        auto n = placed (60, start, 1);
        n.PressP = {{0.0, 0.6}, {0.5, 0.9}, {1.0, 0.4}};
        ExpressionLayer layer;
        layer.g = group;
        layer.ln = 0;
        layer.cb = 0;
        // The handles bend the curve between its points, so a bake that ignored them would give a
        // different lane.
        PitchPoint a{0.0, -0.2}, b{0.5, 0.3}, c{1.0, -0.1};
        a.hox = 0.15, a.hoy = 0.4;
        b.hix = -0.15, b.hiy = -0.2, b.hox = 0.15, b.hoy = 0.2;
        c.hix = -0.15, c.hiy = 0.3;
        layer.XG = {a, b, c};
        n.ExprLayer.push_back (layer);
        return n;
    };
    std::vector<NoteData> notes{withLayer (1, 0.0), withLayer (2, 1.0)};
    ExpressionLfo wobble;
    wobble.type = 0;
    wobble.t0 = 0.2, wobble.t1 = 0.4;
    wobble.EAP = {{0.2, 0.5}, {0.3, 1.0}, {0.4, 0.5}};
    notes[0].ExprLFO.push_back (wobble);

    // Copied before the merge, which empties the layers and rewrites the lanes of the notes it is
    // given.
    std::vector<NoteData> expected = notes;
    for (auto& n : expected)
    {
        const auto layer = n.ExprLayer.front ();
        // The LFO has to go into the points first, because the layer is then combined with
        // whatever the lane holds at that moment.
        n.bakeLaneExpressionLfos (0);
        n.PressP = renderLayerIntoLane (n.PressP, 0, layer.cb, layer.XG);
    }

    bool baked = false;
    mergeJoinLayers (notes, 2.0, baked);
    ASSERT_TRUE (baked);
    for (std::size_t k = 0; k < notes.size (); ++k)
    {
        EXPECT_TRUE (notes[k].ExprLFO.empty ()) << "note " << k << ": its pressure LFO is baked into the lane";
        const auto& got = notes[k].PressP;
        const auto& want = expected[k].PressP;
        ASSERT_EQ (got.size (), want.size ()) << "note " << k;
        for (std::size_t i = 0; i < got.size (); ++i)
        {
            EXPECT_NEAR (got[i].t, want[i].t, 1e-9) << "note " << k << " point " << i;
            EXPECT_NEAR (got[i].v, want[i].v, 1e-9) << "note " << k << " point " << i;
            EXPECT_NEAR (got[i].hoy, want[i].hoy, 1e-9) << "note " << k << " point " << i;
        }
    }
}
