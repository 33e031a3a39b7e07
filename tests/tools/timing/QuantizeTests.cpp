/*
 * Checks the timing engine from its parts upwards: snapping one position, inferring a grid from
 * the notes, then placing whole notes with their ends, chords, anchors and pitch scoops. Further
 * tests cover the warping of a note's content, the cutting of a note into rhythm pieces and the
 * hash over note ids. The engine returns new notes sorted by their input start, so results are
 * read by sorted position and not by the order in which a test lists them. Most expected values
 * are small sums that can be followed by hand.
 */
#include "tests/support/NoteBuilder.h"
#include "tools/timing/Quantize.h"
#include "tools/timing/RhythmSegments.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData noteAt (double start, double length = 0.5, int id = 0)
{
    NoteData n;
    n.start = start;
    n.len = length;
    n.id = id;
    return n;
}

// Switches inference off for both starts and ends; otherwise the division given here would not
// decide the grid. The end strength keeps its default.
QuantizeSettings fixed (int division, float strength = 1.0f)
{
    QuantizeSettings s;
    s.inferStartDivision = s.inferEndDivision = false;
    s.startDivision = s.endDivision = division;
    s.startStrength = strength;
    return s;
}
} // namespace

TEST (Quantize, GridSnapTable)
{
    struct Case
    {
        double x, step;
        int mode;
        double move;
        const char* why;
    };
    // In mode 2 a triplet line must be less than half as far away as the straight one. From 0.3
    // the distances are 0.033 to 1/3 and 0.05 to 0.25, and 0.033 is not under 0.025, so 0.25 wins.
    // From 0.375 they are 0.042 and 0.125, and 0.042 is under 0.0625, so 1/3 wins.
    const Case cases[] = {
        {0.125, 0.25, 0, -0.125, "halfway goes to the earlier line"},
        {0.2, 0.25, 0, 0.05, "nearest line"},
        {0.4, 0.25, 1, 1.0 / 3.0 - 0.4, "triplet grid only"},
        {0.3, 0.25, 2, -0.05, "mode 2: the straight line is nearer"},
        {0.375, 0.25, 2, 1.0 / 3.0 - 0.375, "mode 2: a triplet line less than half as far wins"},
        {0.7, 1.0, 0, 0.3, "within half a step"},
    };
    for (const auto& c : cases)
    {
        QuantizeSettings s;
        s.tupletMode = c.mode;
        EXPECT_NEAR (snapToTimingGrid (c.x, c.step, s), c.move, 1e-12) << c.why;
    }
}

TEST (Quantize, GridInference)
{
    // No notes still gives a usable division, which the engine also reports for an empty list.
    EXPECT_EQ (inferGridDivision ({}, false), 4);
    EXPECT_EQ (inferGridDivision ({noteAt (0), noteAt (1), noteAt (2)}, false), 4) << "three notes never infer 1";
    EXPECT_EQ (inferGridDivision ({noteAt (0), noteAt (1), noteAt (2), noteAt (3)}, false), 1);
    EXPECT_EQ (inferGridDivision ({noteAt (0), noteAt (0.5), noteAt (1), noteAt (1.5)}, false), 4)
        << "a span under two beats never infers 2";
    EXPECT_EQ (inferGridDivision ({noteAt (0), noteAt (1.5), noteAt (2), noteAt (3.5)}, false), 2);
    // These starts are odd multiples of 1/8, each 0.125 beat from the nearest quarter-beat line,
    // as far off that grid as a start can be.
    EXPECT_EQ (inferGridDivision ({noteAt (0.125), noteAt (0.375), noteAt (0.625), noteAt (2.875)}, false), 8);
    // 0.0875 off the beat counts exactly at the tolerance.
    EXPECT_EQ (inferGridDivision ({noteAt (0.0875), noteAt (1), noteAt (2), noteAt (3)}, false), 1);
    // With true the ends are judged, here at beats 1, 2, 3 and 4.
    EXPECT_EQ (inferGridDivision ({noteAt (0, 1.0), noteAt (1, 1.0), noteAt (2, 1.0), noteAt (3, 1.0)}, true), 1);
}

TEST (Quantize, StartsEndsAndChords)
{
    auto r = applyTimingEngine ({}, QuantizeSettings{}, 120.0);
    EXPECT_TRUE (r.notes.empty ());
    EXPECT_EQ (r.startDivisionUsed, 4);
    EXPECT_EQ (r.endDivisionUsed, 4);

    // Given out of order on purpose. The starts -0.05 and 0.06 are 0.11 beat apart, just over the
    // 0.1 chord limit at this division, so they are snapped one by one.
    r = applyTimingEngine ({noteAt (1.1, 0.5, 1), noteAt (0.06, 0.5, 2), noteAt (2.3, 0.01, 3), noteAt (-0.05, 1, 4)},
                           fixed (4), 120.0);
    ASSERT_EQ (r.notes.size (), 4u);
    EXPECT_EQ (r.notes[0].id, 4) << "sorted by input start";
    EXPECT_EQ (r.notes[0].start, 0.0) << "not before beat 0";
    EXPECT_EQ (r.notes[1].start, 0.0);
    EXPECT_NEAR (r.notes[2].start, 1.0, 1e-12);
    EXPECT_NEAR (r.notes[2].len, 0.5, 1e-12) << "the end rides along";
    EXPECT_NEAR (r.notes[3].start, 2.25, 1e-12);
    EXPECT_NEAR (r.notes[3].len, 1.0 / 32.0, 1e-12) << "never shorter than 1/32 beat";
    // The shifts follow the sorted notes: index 2 is the note that started at 1.1 and was listed
    // first.
    EXPECT_NEAR (r.startShifts[2], -0.1, 1e-12);

    // At 1/4 a start 0.4 beat late still reaches the beat; strength 0.5 moves half-way.
    r = applyTimingEngine ({noteAt (0.4)}, fixed (1), 120.0);
    EXPECT_NEAR (r.notes[0].start, 0.0, 1e-12);
    r = applyTimingEngine ({noteAt (0.2)}, fixed (4, 0.5f), 120.0);
    // The line at 0.25 is 0.05 away and half of that is applied. The tolerance is wider than
    // elsewhere because the strength is a float.
    EXPECT_NEAR (r.notes[0].start, 0.225, 1e-7);

    // Only the ends move with start strength 0.
    auto ends = fixed (4, 0.0f);
    ends.endStrength = 1.0f;
    r = applyTimingEngine ({noteAt (0.1, 0.85)}, ends, 120.0);
    EXPECT_NEAR (r.notes[0].start, 0.1, 1e-12);
    // The end at 0.95 goes to the line at 1.0 while the start stays, so the length grows from 0.85
    // to 0.9.
    EXPECT_NEAR (r.notes[0].start + r.notes[0].len, 1.0, 1e-12);

    // Chords: notes 0.1 beat or less apart at 1/16 move together by the smallest move.
    r = applyTimingEngine ({noteAt (1.02, 1, 1), noteAt (1.09, 1, 2), noteAt (1.3, 1, 3)}, fixed (4), 120.0);
    EXPECT_NEAR (r.notes[0].start, 1.0, 1e-12);
    // On its own, 1.09 would move by -0.09 to 1.0; sharing the -0.02 keeps the 0.07 beat between
    // the two notes.
    EXPECT_NEAR (r.notes[1].start, 1.07, 1e-12) << "took the member's smallest shift (-0.02)";
    EXPECT_NEAR (r.notes[2].start, 1.25, 1e-12);
    r = applyTimingEngine ({noteAt (0.98, 1, 1), noteAt (1.04, 1, 2)}, fixed (8), 120.0);
    // The starts are 0.06 apart, so each snaps alone. As a chord both would move by 0.02 and this
    // one would end at 1.06.
    EXPECT_NEAR (r.notes[1].start, 1.0, 1e-12) << "at 1/32 the threshold is 0.05625: no chord";

    // Anchor End with a start pulled past the end: minimum length, the end moves.
    auto anchored = fixed (1);
    anchored.anchorEnd = true;
    r = applyTimingEngine ({noteAt (0.45, 0.06)}, anchored, 120.0);
    EXPECT_NEAR (r.notes[0].start, 0.0, 1e-12);
    // The end at 0.51 is held, so the length grows from 0.06 to 0.51.
    EXPECT_NEAR (r.notes[0].len, 0.51, 1e-12);
    r = applyTimingEngine ({noteAt (0.9, 0.05)}, anchored, 120.0);
    EXPECT_NEAR (r.notes[0].start, 1.0, 1e-12);
    // The start lands on 1.0, beyond the old end at 0.95. No positive length could hold that end,
    // so it moves to 1.05.
    EXPECT_NEAR (r.notes[0].len, 0.05, 1e-12) << "keeps its length, its end moves";

    // Anchor Middle keeps the old midpoint's time by re-timing the content.
    auto middle = fixed (4);
    middle.anchorMiddle = true;
    auto bent = noteAt (0.05, 1.0);
    bent.PP = {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}};
    r = applyTimingEngine ({bent}, middle, 120.0);
    EXPECT_EQ (r.notes[0].start, 0.0);
    EXPECT_NEAR (r.notes[0].len, 1.05, 1e-12);
    // The start moves from 0.05 to 0 with the end held at 1.05. The old midpoint, beat 0.55, is
    // now at 0.55 / 1.05 = 0.524 of the note instead of 0.5.
    EXPECT_NEAR (r.notes[0].PP[1].t, 0.55 / 1.05, 1e-12) << "the curve's middle stays at beat 0.55";
    r = applyTimingEngine ({noteAt (0.0, 1.0)}, middle, 120.0);
    // A note without a pitch curve must not gain points from the re-timing.
    EXPECT_TRUE (r.notes[0].PP.empty ());
}

TEST (Quantize, AScoopedNoteIsPlacedByItsArrival)
{
    auto scoop = noteAt (0.2, 2.0);
    // The bend reaches the note's pitch at 0.05 of 2 beats, so the arrival is at beat 0.3. It
    // snaps to 0.25, which takes the start from 0.2 to 0.15.
    scoop.PP = {{0.0, -2.0}, {0.05, 0.0}, {1.0, 0.0}};
    EXPECT_NEAR (findScoopArrival (scoop, 0.3), 0.05, 1e-12);
    const auto r = applyTimingEngine ({scoop}, fixed (4), 120.0);
    EXPECT_NEAR (r.notes[0].start + 0.1, 0.25, 1e-12) << "the arrival, 0.1 beat in, lands on the line";

    auto flat = scoop;
    flat.PP = {{0.0, 0.2}, {1.0, 0.0}};
    EXPECT_EQ (findScoopArrival (flat, 0.3), 0.0) << "a scoop under half a semitone";
    auto wandering = scoop;
    // The pitch settles at 0 but then moves on to 0.5, so there is no single pitch to arrive at.
    wandering.PP = {{0.0, -2.0}, {0.05, 0.0}, {0.6, 0.0}, {0.7, 0.5}, {1.0, 0.5}};
    EXPECT_EQ (findScoopArrival (wandering, 0.3), 0.0) << "no steady target";
    auto single = scoop;
    single.PP = {{0.0, -2.0}};
    EXPECT_EQ (findScoopArrival (single, 0.3), 0.0);

    const std::vector<NoteData> notes{scoop, noteAt (1.1), noteAt (1.13), noteAt (2.6)};
    const auto a = applyTimingEngine (notes, QuantizeSettings{}, 97.0);
    const auto b = applyTimingEngine (notes, QuantizeSettings{}, 97.0);
    // The same input must give bit-identical starts on each run, also with an inferred grid and
    // close notes, hence the exact comparison.
    for (size_t i = 0; i < a.notes.size (); ++i)
        EXPECT_EQ (a.notes[i].start, b.notes[i].start);
}

TEST (Quantize, ContentWarpBakesLayersAndMovesExpressionLfos)
{
    NoteData n;
    n.len = 2.0;
    n.ExprLayer.push_back (test::layerOf (0, 2, {{0.0, 0.2}, {0.5, 0.9}, {1.0, 0.8}}));
    n.ExprLFO.push_back (test::expressionLfoOf (1, 0.1, 0.3, {{0.1, 0.5}, {0.2, 0.9}, {0.3, 0.5}}));
    // The pair sends position 0.5 to 0.25 with both ends of the note fixed, so positions in the
    // first half are halved: the LFO's 0.1 to 0.3 becomes 0.05 to 0.15.
    warpNoteContent (n, {{0.5, 0.25}});

    EXPECT_TRUE (n.ExprLayer.empty ());
    EXPECT_TRUE (n.prEd);
    ASSERT_EQ (n.PressP.size (), 3u);
    EXPECT_DOUBLE_EQ (n.PressP[1].t, 0.25) << "the layer's peak moves with the note's content";
    EXPECT_DOUBLE_EQ (n.PressP[1].v, 0.9);
    ASSERT_EQ (n.ExprLFO.size (), 1u);
    // The LFO stays an LFO and is not written out as points in this lane.
    EXPECT_TRUE (n.SlideP.empty ());
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].t0, 0.05);
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].t1, 0.15);
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].EAP[1].t, 0.1);
}

TEST (RhythmSegments, HitsOverTheNote)
{
    const std::vector<RhythmPattern> rhythms{{4.0, {{0.0, 1.0}, {2.0, 3.5}}}, {0.0005, {{0.0, 0.0001}}}, {1.0, {}}};
    EXPECT_TRUE (rhythmSegments (rhythms, -1, 0, 0, 10).empty ());
    EXPECT_TRUE (rhythmSegments (rhythms, 3, 0, 0, 10).empty ());
    EXPECT_TRUE (rhythmSegments (rhythms, 1, 0, 0, 10).empty ()) << "a loop under 0.001 beat";
    EXPECT_TRUE (rhythmSegments (rhythms, 2, 0, 0, 10).empty ()) << "no hits";

    const auto pieces = rhythmSegments (rhythms, 0, 0, 8.0, 10.0);
    // The next hit would start at beat 18, exactly where the note ends, and is left out.
    const std::vector<std::pair<double, double>> expected{{8, 9}, {10, 11.5}, {12, 13}, {14, 15.5}, {16, 17}};
    EXPECT_EQ (pieces, expected) << "the third pass only for hits starting before beat 10";

    const auto cut = rhythmSegments (rhythms, 0, 50, 0.0, 3.0);
    ASSERT_EQ (cut.size (), 2u);
    // The order matters: the hit from 2 to 3.5 is first cut to end at 3, then halved to 2.5.
    // Halving first would end it at 2.75.
    EXPECT_DOUBLE_EQ (cut[1].second, 2.5) << "cut at the note's end, then half of it taken off";
    const auto gapped = rhythmSegments (rhythms, 0, 100, 0.0, 3.0);
    // A full gap still leaves a piece of 0.01 beat, not an empty one.
    EXPECT_DOUBLE_EQ (gapped[0].second - gapped[0].first, 0.01);
    EXPECT_TRUE (rhythmSegments (rhythms, 0, 0, 0.0, 0.0).empty ());

    const std::vector<RhythmPattern> dense{{0.001, {{0.0, 0.0005}}}};
    EXPECT_TRUE (rhythmSegments (dense, 0, 0, 0.0, 4000.0).empty ()) << "millions of pieces: the note stays whole";
    const std::vector<RhythmPattern> justUnder{{1.0, {{0.0, 0.5}}}};
    // The limit is inclusive: one hit per beat over this many beats gives exactly the permitted
    // number of pieces.
    EXPECT_EQ ((int) rhythmSegments (justUnder, 0, 0, 0.0, (double) maxRhythmSegments).size (), maxRhythmSegments);
}

TEST (Quantize, TheSeedHashesTheIdsInTheirOrderAWholeIdAtATime)
{
    struct Case
    {
        std::vector<int> ids;
        std::uint32_t seed;
    };
    // No ids give back the starting value. The lists {1, 2} and {2, 1} differ, so reordering notes
    // changes the seed.
    const Case cases[] = {
        {{}, 2166136261u},           {{1}, 67918732u},    {{1, 2}, 3983810698u},
        {{2, 1}, 1551600396u},       {{-1}, 4193493326u}, // the id's two's complement bits
        {{0x12345678}, 1714993799u},                      // not byte by byte
    };
    for (const auto& c : cases)
    {
        std::vector<NoteData> notes;
        for (const int id : c.ids)
            notes.push_back (noteAt (0.0, 0.5, id));
        EXPECT_EQ (noteIdHash (notes), c.seed) << c.ids.size () << " ids";
    }
}

TEST (RhythmSegments, ALongNoteIsCutAllTheWayToItsEnd)
{
    // Sixteenths over a note of 1,100 beats: 4,400 pieces, the last starting a sixteenth before the end.
    const std::vector<RhythmPattern> sixteenths{{1.0, {{0.0, 0.25}, {0.25, 0.5}, {0.5, 0.75}, {0.75, 1.0}}}};
    const auto pieces = rhythmSegments (sixteenths, 0, 0, 0.0, 1100.0);
    ASSERT_EQ (pieces.size (), 4400u);
    EXPECT_DOUBLE_EQ (pieces.back ().first, 1099.75);
    EXPECT_DOUBLE_EQ (pieces.back ().second, 1100.0);
}
