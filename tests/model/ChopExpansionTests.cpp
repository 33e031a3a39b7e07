/*
 * Turns chopped notes into separate shorter notes, called pieces here, and checks the result.
 * choppedNote builds a source of 4 beats from beat 8, a test adjusts its chop settings, and the
 * expansion returns pieces that are compared by id, piece key, timing, velocity and curves. Slice
 * boundaries are fractions of the range rs..re, so boundary b lands at rs + b * (re - rs) of the
 * note. Other tests hand expandChoppedNotesInto a used destination, a scratch object or a budget
 * to cover reuse, allocation and limits. Two tests call NoteData::sliceExpressionLayers directly,
 * which cuts expression layers and LFOs to a part of a note.
 */
#include "model/ChopExpansion.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quirkstave;
using quirkstave::test::ap;
using quirkstave::test::pp;

namespace
{
// Micro pitch, release velocity, output channel and solo get recognisable values, so a piece that
// lost one of them shows up in a comparison. The gap is 0 so that lengths are plain products: with
// boundaries 0, 0.5, 1 over the full range, a slice lasts 0.5 * 4 = 2 beats. Tests that need a gap
// set it on the returned note.
NoteData choppedNote (int id, std::vector<double> boundaries, double rs = 0.0, double re = 1.0)
{
    ChopSettings chop;
    chop.gap = 0.0;
    chop.CSlice = std::move (boundaries);
    chop.rs = rs;
    chop.re = re;
    return test::noteOf (62, 8.0, 4.0)
        .withId (id)
        .withMicroPitch (0.25)
        .withVelocity (100)
        .withReleaseVelocity (33)
        .withOutputChannel (5)
        .soloed ()
        .withChop (std::move (chop));
}

PitchLfo vibrato (double t0, double t1)
{
    PitchLfo lfo;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.cy = 12;
    lfo.dp = 0.5;
    lfo.SP = quirkstave::test::sineShape ();
    // The points are rendered last because renderPitchLfo works from the fields set above.
    // Changing t0 or cy afterwards would leave GP describing the earlier settings.
    lfo.GP = renderPitchLfo (lfo);
    return lfo;
}
} // namespace

TEST (ChopExpansion, LeadSlicesAndTail)
{
    NoteData n = choppedNote (7, {0, 0.5, 1}, 0.2, 0.9);
    n.Chop.gap = 0.1;
    const auto out = expandChoppedNotes ({n});

    // Slice ids are -(id * 100 + 1 + index), hence -701 and -702. The lead and the tail use -(id *
    // 1000 + 900) and -(id * 1000 + 901), hence -7900 and -7901. The rows are in time order, which
    // is the order the pieces must come out in.
    const struct
    {
        int id;
        double start, len;
    } expected[] = {
        {-7900, 8.0, 0.8},
        {-701, 8.8, 4.0 * 0.35 * 0.9},
        {-702, 8.0 + 0.55 * 4.0, 4.0 * 0.35 * 0.9},
        {-7901, 8.0 + 3.6, 0.4},
    };

    ASSERT_EQ (out.size (), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (out[i].id, expected[i].id) << i;
        EXPECT_NEAR (out[i].start, expected[i].start, 1e-12) << i;
        EXPECT_NEAR (out[i].len, expected[i].len, 1e-12) << i;
        EXPECT_EQ (out[i].nn, 62);
        EXPECT_EQ (out[i].mp, 0.25);
        EXPECT_EQ (out[i].relVel, 33);
        EXPECT_EQ (out[i].och, 5);
        EXPECT_TRUE (out[i].solo);
        // A piece that kept hasChop set would count as a chopped note again in a later expansion.
        EXPECT_FALSE (out[i].hasChop);
        EXPECT_TRUE (out[i].PP.empty ()); // no pitch points or LFOs on the source
        EXPECT_TRUE (isChopPieceKey (out[i].pieceKey));
    }

    EXPECT_EQ (out[0].pieceKey, chopPieceKey (7, chopLeadPiece));
    EXPECT_EQ (out[3].pieceKey, chopPieceKey (7, chopTailPiece));
}

// A gap is the share of a slice that falls silent at its end. With 0.25, the first slice (a
// quarter of 4 beats) keeps 0.75 of its 1 beat, and the last one (half the note) keeps 1.5 of its
// 2 beats.
TEST (ChopExpansion, GapsAndSkippedRanges)
{
    NoteData gapped = choppedNote (3, {0, 0.25, 0.5, 1});
    gapped.Chop.gap = 0.25;
    const auto out = expandChoppedNotes ({gapped});
    ASSERT_EQ (out.size (), 3u);
    EXPECT_NEAR (out[0].len, 0.75 * 0.25 * 4.0, 1e-12);
    EXPECT_NEAR (out[2].len, 0.75 * 0.5 * 4.0, 1e-12);

    // A gap envelope: the slice centred at 0.75 of the range takes the envelope's value there.
    NoteData shaped = gapped;
    shaped.Chop.gap = 0.5;
    // The envelope scales the gap setting instead of replacing it: at 0.75 the ramp gives 0.75, so
    // the effective gap is 0.5 * 0.75 = 0.375 and the slice lasts 0.625 * 2 = 1.25 beats.
    shaped.Chop.CGP = {ap (0, 0), ap (1, 1)};
    const auto shapedOut = expandChoppedNotes ({shaped});
    ASSERT_EQ (shapedOut.size (), 3u);
    EXPECT_NEAR (shapedOut[2].len, (1.0 - 0.5 * 0.75) * 0.5 * 4.0, 1e-12);

    // A range shorter than 0.001 is skipped, and the next slice's id still counts it.
    NoteData skipping = choppedNote (3, {0, 0.0005, 0.5, 1});
    const auto skipped = expandChoppedNotes ({skipping});
    ASSERT_EQ (skipped.size (), 2u);
    EXPECT_EQ (skipped[0].id, -302);
    EXPECT_EQ (skipped[1].id, -303);

    // A gap that leaves less than 0.001 skips the slice.
    NoteData silent = choppedNote (3, {0, 0.5, 1});
    // What is left of a slice is 0.0001 * 0.5 = 0.00005 of the note, far under the limit, so the
    // note yields no piece at all and the result is empty.
    silent.Chop.gap = 0.9999;
    EXPECT_TRUE (expandChoppedNotes ({silent}).empty ());
}

// The factor from CVP is multiplied with the note's velocity and rounded to the nearest whole
// number, halves going up: 101 * 0.5 = 50.5 gives 51 and 127 * 0.5 = 63.5 gives 64. A velocity of
// 1 must not drop to 0.
TEST (ChopExpansion, Velocities)
{
    const struct
    {
        int vel;
        int expected;
    } cases[] = {{100, 50}, {101, 51}, {1, 1}, {127, 64}};

    for (const auto& c : cases)
    {
        NoteData n = choppedNote (1, {0, 0.5, 1});
        n.vel = c.vel;
        n.Chop.CVP = {ap (0, 0.5)};
        for (const auto& piece : expandChoppedNotes ({n}))
            EXPECT_EQ (piece.vel, c.expected) << c.vel;
    }

    // A velocity layer: each slice follows the layer at its start (replace mode, 0..1 ramp).
    NoteData layered = choppedNote (1, {0, 0.25, 0.5, 0.75, 1}, 0.0, 0.9);
    // With the range 0..0.9 the quarter boundaries land at 0, 0.225, 0.45 and 0.675, and the tail
    // starts at 0.9, which makes five pieces and no lead. The ramp reads 0 at the first slice, and
    // the velocity is held at 1 there; at 0.45 it gives 0.45 * 127 = 57.15, so 57.
    ExpressionLayer ramp;
    ramp.ln = 3;
    ramp.cb = 2;
    ramp.XG = {pp (0, 0), pp (1, 1)};
    layered.ExprLayer = {ramp};
    const auto out = expandChoppedNotes ({layered});
    ASSERT_EQ (out.size (), 5u);
    EXPECT_EQ (out[0].vel, 1);
    EXPECT_EQ (out[1].vel, 29); // 0.225 * 127 = 28.6
    EXPECT_EQ (out[2].vel, 57);
    EXPECT_EQ (out[4].vel, 114);             // the tail at 0.9
    EXPECT_TRUE (out[1].ExprLayer.empty ()); // velocity layers are not carried onto pieces
}

TEST (ChopExpansion, PitchCurves)
{
    // A straight ramp needs no sampling. The second slice covers 0.5..1 of it, so two points are
    // enough, at 2 and 4 semitones of the source's 0..4 rise.
    NoteData ramp = choppedNote (1, {0, 0.5, 1});
    ramp.PP = {pp (0, 0), pp (1, 4)};
    const auto straight = expandChoppedNotes ({ramp});
    ASSERT_EQ (straight.size (), 2u);
    ASSERT_EQ (straight[1].PP.size (), 2u);
    EXPECT_NEAR (straight[1].PP[0].p, 2.0, 1e-12);
    EXPECT_NEAR (straight[1].PP[1].p, 4.0, 1e-12);

    NoteData vibe = ramp;
    vibe.LFO = {vibrato (0.0, 1.0)};

    // With curve off the LFO adds no points, and a piece keeps just the two ends of its part of
    // the ramp.
    vibe.Chop.curve = false;
    for (const auto& piece : expandChoppedNotes ({vibe}))
        EXPECT_EQ (piece.PP.size (), 2u);

    vibe.Chop.curve = true;
    // The first slice is 0.005 wide. At 128 segments for the whole note that would be 0.64, which
    // truncates to none, so this slice tests the lower bound of 8 segments, or 9 points.
    vibe.Chop.CSlice = {0, 0.001 * 5, 0.5, 1};
    for (const auto& piece : expandChoppedNotes ({vibe}))
    {
        EXPECT_GE (piece.PP.size (), 9u);
        EXPECT_LE (piece.PP.size (), 257u);
        EXPECT_TRUE (piece.LFO.empty ());
    }

    // The LFO is baked in: the pieces' points are what the source sounds there.
    const auto pieces = expandChoppedNotes ({vibe});
    ASSERT_EQ (pieces.size (), 3u);
    const NoteData& second = pieces[1];
    EXPECT_EQ (second.PP.size (), 64u); // trunc (0.495 * 128) = 63 segments
    // A piece's own time 0..1 stands for 0.005..0.5 of the source, so its t is scaled by the
    // slice's width of 0.495 and moved by its start before the source is asked.
    for (const auto& point : second.PP)
        EXPECT_NEAR (point.p, vibe.pitchOffsetAt (0.005 + point.t * 0.495), 1e-12) << point.t;
}

TEST (ChopExpansion, RangesFallBacksAndUnchangedNotes)
{
    // Mode 1 takes its slices from CRG. Three ranges against two boundary slices make the piece
    // count tell which of the two lists was used.
    NoteData rhythm = choppedNote (2, {0, 0.5, 1});
    rhythm.Chop.mode = 1;
    rhythm.Chop.CRG = {{0.0, 0.1}, {0.5, 0.6}, {0.8, 0.9}};
    EXPECT_EQ (expandChoppedNotes ({rhythm}).size (), 3u);

    rhythm.Chop.CRG.clear (); // falls back to the slice boundaries
    EXPECT_EQ (expandChoppedNotes ({rhythm}).size (), 2u);

    // A single boundary encloses no range, so there is nothing to slice. The note then comes out
    // with its own id and its chop still set, after the lead for the 0..0.2 in front of rs.
    NoteData whole = choppedNote (2, {0.5}, 0.2, 0.8);
    const auto out = expandChoppedNotes ({whole});
    ASSERT_EQ (out.size (), 2u); // the lead part, then the note itself, no tail
    EXPECT_EQ (out[0].id, -2900);
    EXPECT_EQ (out[1].id, 2);
    EXPECT_TRUE (out[1].hasChop);

    NoteData plain;
    plain.id = 11;
    plain.PP = {pp (0, 1)};
    // Notes without a chop pass through at their place in the source order, with their points kept
    // and a pieceKey of 0. The chopped note between them contributes two pieces, which makes four
    // notes.
    const auto mixed = expandChoppedNotes ({plain, choppedNote (12, {0, 0.5, 1}), plain});
    ASSERT_EQ (mixed.size (), 4u);
    EXPECT_EQ (mixed[0].id, 11);
    EXPECT_EQ (mixed[0].pieceKey, 0);
    EXPECT_EQ (mixed[1].id, -1201);
    EXPECT_EQ (mixed[3].id, 11);
    EXPECT_EQ (mixed[3].PP.size (), 1u);
}

// The second slice starts at 0.5 of the source, so its curves must begin with the values found
// there: 0.5 on the pressure ramp and 0.8 at the peak of the pan lane. The slide lane was never
// edited, so its flag stays off and its list empty.
TEST (ChopExpansion, LanesAndLayersAreCut)
{
    NoteData n = choppedNote (4, {0, 0.5, 1});
    n.PressP = {ap (0, 0), ap (1, 1)};
    n.PanP = {ap (0, 0.2), ap (0.5, 0.8), ap (1, 0.2)};
    n.prEd = true;
    n.paEd = true;

    ExpressionLayer pressure;
    pressure.ln = 0;
    // With sp at 1 the layer spreads over the whole note and is cut like a lane. With 0, a slice
    // would carry the complete layer from its start, and the expected 0.5 would be 0.
    pressure.sp = 1;
    pressure.XG = {pp (0, 0), pp (1, 1)};
    n.ExprLayer = {pressure};

    const auto out = expandChoppedNotes ({n});
    ASSERT_EQ (out.size (), 2u);
    const NoteData& second = out[1];
    EXPECT_TRUE (second.prEd);
    EXPECT_FALSE (second.slEd);
    EXPECT_TRUE (second.paEd);
    EXPECT_TRUE (second.SlideP.empty ());
    EXPECT_NEAR (second.pressureAtBeat (second.start, false), 0.5, 1e-12);
    EXPECT_NEAR (second.PanP.front ().v, 0.8, 1e-12);
    ASSERT_EQ (second.ExprLayer.size (), 1u);
    EXPECT_TRUE (second.ExprLayer[0].lk);
    EXPECT_NEAR (evaluatePitchCurve (second.ExprLayer[0].XG, 0.0), 0.5, 1e-9);
    EXPECT_NEAR (second.ExprLayer[0].u0, 0.5, 1e-12);
}

TEST (ChopExpansion, HostileRangesAndGaps)
{
    const double nan = std::nan ("");
    const double inf = std::numeric_limits<double>::infinity ();

    const struct
    {
        const char* name;
        std::vector<double> boundaries;
        double rs, re, gap;
        std::size_t pieces;
        double firstLength; // beats, -1 when not checked
    } cases[] = {
        {"NaN range start plays the note whole", {0, 0.5, 1}, nan, 1.0, 0.0, 1, 4.0},
        {"infinite range end plays the note whole", {0, 0.5, 1}, 0.0, inf, 0.0, 1, 4.0},
        {"NaN boundaries skip their ranges", {0, nan, 0.5, 1}, 0.0, 1.0, 0.0, 1, 2.0},
        {"a negative gap leaves the slices whole", {0, 0.5, 1}, 0.0, 1.0, -50.0, 2, 2.0},
        {"a far negative gap too", {0, 0.5, 1}, 0.0, 1.0, -1e300, 2, 2.0},
        {"a NaN gap counts as none", {0, 0.5, 1}, 0.0, 1.0, nan, 2, 2.0},
        {"a gap above 1 silences every slice", {0, 0.5, 1}, 0.0, 1.0, 2.0, 0, -1.0},
    };

    for (const auto& c : cases)
    {
        NoteData n = choppedNote (9, c.boundaries, c.rs, c.re);
        n.Chop.gap = c.gap;
        const auto out = expandChoppedNotes ({n});
        ASSERT_EQ (out.size (), c.pieces) << c.name;

        if (c.firstLength >= 0.0)
        {
            EXPECT_DOUBLE_EQ (out[0].len, c.firstLength) << c.name;
        }

        // This loop does not run for the silent case, so an empty result is judged by its size
        // alone.
        for (std::size_t i = 0; i < out.size (); ++i)
        {
            EXPECT_TRUE (std::isfinite (out[i].start) && std::isfinite (out[i].len)) << c.name;

            if (i > 0)
            {
                EXPECT_LE (out[i - 1].endBeat (), out[i].start + 1e-12) << c.name; // no overlap
            }
        }
    }

    // NaN rhythm ranges are skipped as well.
    NoteData rhythm = choppedNote (9, {0, 1});
    rhythm.Chop.mode = 1;
    rhythm.Chop.CRG = {{0.0, 0.5}, {nan, 0.9}, {0.6, nan}};
    EXPECT_EQ (expandChoppedNotes ({rhythm}).size (), 1u);

    // A lead part over a huge span samples its curve at the most points a piece may carry.
    NoteData huge = choppedNote (9, {0, 0.5, 1}, 1e300, 1.0);
    huge.PP = quirkstave::test::curvedPitch (8);
    const auto lead = expandChoppedNotes ({huge});
    ASSERT_EQ (lead.size (), 1u);
    EXPECT_EQ (lead[0].pieceKey, chopPieceKey (9, chopLeadPiece));
    EXPECT_EQ (lead[0].PP.size (), 257u);
}

// The expansion writes into the slots already there, then the vector is cut or grown to the number
// emitted. Stale notes past the end would otherwise keep sounding, such as id 99 in the last of
// five slots.
TEST (ChopExpansion, DestinationIsReusedAndCut)
{
    const std::vector<NoteData> source{choppedNote (1, {0, 0.5, 1})};

    std::vector<NoteData> longer (5);
    longer[4].id = 99;
    const auto result = expandChoppedNotesInto (source, longer);
    EXPECT_EQ (result.emitted, 2u);
    ASSERT_EQ (longer.size (), 2u);
    EXPECT_EQ (longer[0].id, -101);

    std::vector<NoteData> shorter (1);
    expandChoppedNotesInto (source, shorter);
    EXPECT_EQ (shorter.size (), 2u);

    // A slot that held a richer note becomes a clean piece.
    std::vector<NoteData> dirty (2);
    dirty[1].PP = {pp (0, 9), pp (1, 9)};
    dirty[1].LFO = {vibrato (0, 1)};
    dirty[1].hasCustomColours = true;
    dirty[1].ExprLayer.resize (3);
    expandChoppedNotesInto (source, dirty);
    EXPECT_TRUE (dirty[1].PP.empty ());
    EXPECT_TRUE (dirty[1].LFO.empty ());
    EXPECT_TRUE (dirty[1].ExprLayer.empty ());
    EXPECT_FALSE (dirty[1].hasCustomColours);
}

TEST (ChopExpansion, EverySliceRangeOfANotePlays)
{
    // A slice is 1/300 = 0.0033 of the note, above the 0.001 limit, so none may be dropped. Slice
    // 299 has no int id of its own, which is why the last piece is recognised by its key.
    std::vector<double> boundaries;
    for (int i = 0; i <= 300; ++i)
        boundaries.push_back (i / 300.0);

    NoteData n = choppedNote (5, boundaries);
    n.len = 400.0;
    std::vector<NoteData> out;
    const auto result = expandChoppedNotesInto ({n}, out);
    EXPECT_EQ (result.emitted, 300u);
    EXPECT_EQ (out.back ().pieceKey, chopPieceKey (5, chopSlicePiece (299)));
}

TEST (ChopExpansion, EveryRhythmRangeOfALongNotePlays)
{
    // A rhythm of 416 hits over a long note: each hit is a slice, the last one near the end.
    ChopSettings chop;
    chop.mode = 1;
    chop.gap = 0.0;
    const int hits = 416;
    // In a note of 416 beats, hit i sounds from beat i + 0.1 to i + 0.9. The last one, with i at
    // 415, must therefore end at 415.9.
    for (int i = 0; i < hits; ++i)
        chop.CRG.push_back ({(i + 0.1) / hits, (i + 0.9) / hits});

    NoteData n = test::noteOf (60, 0.0, 416.0).withId (3).withChop (std::move (chop));
    const auto out = expandChoppedNotes ({n});
    ASSERT_EQ (out.size (), (std::size_t) hits);
    EXPECT_EQ (out.back ().pieceKey, chopPieceKey (3, chopSlicePiece (hits - 1)));
    EXPECT_NEAR (out.back ().start + out.back ().len, 415.9, 1e-6);
}

// The sources use pitch points, LFOs, lanes, layers and velocity curves together, so the buffers
// of each kind have to be large enough after the reservation. Later expansions of the same source
// must then run without touching the heap.
TEST (ChopExpansion, SteadyStateAllocatesNothing)
{
    std::vector<NoteData> source;

    for (int i = 0; i < 40; ++i)
    {
        NoteData n = choppedNote (i + 1, {0, 0.2, 0.4, 0.6, 0.8, 1}, 0.1, 0.95);
        n.PP = quirkstave::test::curvedPitch (20);
        n.LFO = {vibrato (0.1, 0.9)};
        n.PressP = quirkstave::test::curvedAutomation (10);
        n.Chop.CVP = {ap (0, 0.3), ap (1, 1)};
        ExpressionLayer layer;
        layer.ln = 1;
        // Alternating sp exercises both ways a layer reaches a piece, complete or cut. In the same
        // spirit, hasChop below leaves every third note whole.
        layer.sp = (i % 2);
        layer.XG = quirkstave::test::curvedPitch (30);
        n.ExprLayer = {layer};
        ExpressionLfo lfo;
        lfo.type = 2;
        lfo.t0 = 0.3;
        lfo.t1 = 0.7;
        lfo.EAP = {ap (0.3, 0.2), ap (0.5, 0.8), ap (0.7, 0.2)};
        n.ExprLFO = {lfo};
        n.hasChop = (i % 3) != 0;
        source.push_back (n);
    }

    std::vector<NoteData> destination;
    ChopScratch scratch;
    // The reservation also leaves a complete expansion in the destination. The copy taken next is
    // the reference for the comparison at the end, and it is made before the allocation scope
    // opens because copying allocates.
    reserveChopExpansion (source, destination, scratch);
    const auto first = destination;

    quirkstave::test::AllocationScope scope;
    for (int block = 0; block < 5; ++block)
        expandChoppedNotesInto (source, destination, scratch);
    EXPECT_EQ (scope.count (), 0u);

    ASSERT_EQ (destination.size (), first.size ());
    for (std::size_t i = 0; i < first.size (); ++i)
    {
        EXPECT_EQ (destination[i].id, first[i].id);
        EXPECT_EQ (destination[i].pieceKey, first[i].pieceKey);
        EXPECT_EQ (destination[i].PP.size (), first[i].PP.size ());
        EXPECT_EQ (destination[i].ExprLFO.size (), first[i].ExprLFO.size ());
    }
}

// The slices are laid out from curveOriginBeat, not from start, while start and cutEndBeat limit
// what sounds. Slice 0 ends at beat 7, where the note begins to sound, so it is dropped, but the
// numbering still counts it and the first piece is slice 1.
TEST (ChopExpansion, PiecesKeepAClipsTimingAndWindow)
{
    // Placed from a clip: the note's curves start 1 beat before it sounds, and it is cut at 10.
    NoteData n = choppedNote (6, {0, 0.25, 0.5, 0.75, 1});
    n.start = 7.0;
    n.curveOriginBeat = 6.0;
    n.cutEndBeat = 9.5;
    const auto out = expandChoppedNotes ({n});

    // Slices over 6..7, 7..8, 8..9, 9..10: the first lies before the window, the last is cut.
    ASSERT_EQ (out.size (), 3u);
    EXPECT_EQ (out[0].pieceKey, chopPieceKey (6, chopSlicePiece (1)));
    EXPECT_DOUBLE_EQ (out[0].start, 7.0);
    // This piece begins exactly at the window's start and ends before the cut, so it needs neither
    // an origin nor a cut of its own.
    EXPECT_FALSE (out[0].hasCurveOrigin ());
    EXPECT_LE (out[0].cutEndBeat, 0.0);
    EXPECT_DOUBLE_EQ (out[1].start, 8.0);
    EXPECT_DOUBLE_EQ (out[2].start, 9.0);
    EXPECT_DOUBLE_EQ (out[2].cutEndBeat, 9.5);

    // A piece that straddles the window start sounds from there with its curve timing kept.
    NoteData straddling = choppedNote (6, {0, 0.5, 1});
    straddling.start = 7.0;
    straddling.curveOriginBeat = 6.0;
    const auto clipped = expandChoppedNotes ({straddling});
    ASSERT_EQ (clipped.size (), 2u);
    EXPECT_DOUBLE_EQ (clipped[0].start, 7.0);
    EXPECT_DOUBLE_EQ (clipped[0].curveOriginBeat, 6.0);
    EXPECT_DOUBLE_EQ (clipped[0].cutEndBeat, 8.0);
    // The slice covers beats 6..8 and len keeps that full span so the curves hold their speed.
    // Counted from the start at 7 it would run to 9, so cutEndBeat ends it at 8.
    EXPECT_DOUBLE_EQ (clipped[0].len, 2.0);
}

//==============================================================================
TEST (SliceExpressionLayers, WholeOrCutByChopAndFit)
{
    NoteData source;
    ExpressionLayer base;
    base.ln = 0;
    base.sp = 0;
    base.u0 = 0.2;
    base.u1 = 0.6;
    base.generatedLength = 2.0;
    base.XG = {pp (0, 0), pp (1, 1)};
    ExpressionLayer velocity = base;
    velocity.ln = 3;
    ExpressionLayer tooShort = base;
    tooShort.XG = {pp (0, 1)};
    // One layer of the three should arrive. The velocity layer (ln 3) is not carried over, and a
    // curve of a single point is too short to cut.
    source.ExprLayer = {base, velocity, tooShort};

    const struct
    {
        const char* name;
        bool chopWhole;
        int sp, ft;
        bool ae;
        double at0, at1; // expected XG values at the piece's start and end
        double u0, u1;
    } cases[] = {
        {"no chop: the part", false, 0, 0, false, 0.25, 0.5, 0.3, 0.4},
        {"phrase spread: the part", true, 1, 0, false, 0.25, 0.5, 0.3, 0.4},
        {"whole on each slice", true, 0, 0, false, 0.0, 1.0, 0.2, 0.6},
        {"timed: the first part", true, 0, 1, false, 0.0, 0.25, 0.2, 0.6},
        {"timed, arriving: the last part", true, 0, 1, true, 0.75, 1.0, 0.2, 0.6},
    };

    for (const auto& c : cases)
    {
        NoteData s = source;
        s.hasChop = c.chopWhole;
        s.ExprLayer[0].sp = c.sp;
        s.ExprLayer[0].ft = c.ft;
        s.ExprLayer[0].ae = c.ae;

        NoteData target;
        target.ExprLayer.resize (1); // appended to, not replaced
        NoteData::sliceExpressionLayers (s, 0.25, 0.5, target);
        ASSERT_EQ (target.ExprLayer.size (), 2u) << c.name;
        const auto& layer = target.ExprLayer[1];
        EXPECT_TRUE (layer.lk) << c.name;
        EXPECT_EQ (layer.generatedLength, 2.0) << c.name;
        EXPECT_NEAR (evaluatePitchCurve (layer.XG, 0.0), c.at0, 1e-9) << c.name;
        EXPECT_NEAR (evaluatePitchCurve (layer.XG, 1.0), c.at1, 1e-9) << c.name;
        EXPECT_NEAR (layer.u0, c.u0, 1e-12) << c.name;
        EXPECT_NEAR (layer.u1, c.u1, 1e-12) << c.name;
    }

    NoteData untouched;
    // A range of no width appends nothing.
    NoteData::sliceExpressionLayers (source, 0.3, 0.3, untouched);
    EXPECT_TRUE (untouched.ExprLayer.empty ());
}

// The part 0.4..0.8 overlaps the LFO's 0.2..0.6 in 0.4..0.6, which becomes 0..0.5 of the piece.
// The envelope is halfway up at 0.4, so it starts at 0.5 and ends at 1. The second LFO starts at
// 0.8, where the part ends, and touching is not overlapping. cy is copied unscaled.
TEST (SliceExpressionLayers, ExpressionLfosAreCutAndMapped)
{
    NoteData source;
    ExpressionLfo lfo;
    lfo.type = 1;
    lfo.t0 = 0.2;
    lfo.t1 = 0.6;
    lfo.cy = 5;
    lfo.EAP = {ap (0.2, 0.0), ap (0.6, 1.0)};
    ExpressionLfo outside = lfo;
    outside.t0 = 0.8;
    outside.t1 = 0.9;
    outside.EAP = {ap (0.8, 0), ap (0.9, 1)};
    source.ExprLFO = {lfo, outside};

    NoteData target;
    NoteData::sliceExpressionLayers (source, 0.4, 0.8, target);
    ASSERT_EQ (target.ExprLFO.size (), 1u);
    const auto& cut = target.ExprLFO[0];
    EXPECT_EQ (cut.cy, 5.0);
    EXPECT_NEAR (cut.t0, 0.0, 1e-12);
    EXPECT_NEAR (cut.t1, 0.5, 1e-12);
    ASSERT_GE (cut.EAP.size (), 2u);
    EXPECT_NEAR (cut.EAP.front ().t, 0.0, 1e-12);
    EXPECT_NEAR (cut.EAP.front ().v, 0.5, 1e-12);
    EXPECT_NEAR (cut.EAP.back ().t, 0.5, 1e-12);
    EXPECT_NEAR (target.slideAtBeat (0.25, false), 0.75, 1e-9); // covered by the cut LFO
}

// Four slices each (CSlice 0, .25, .5, .75, 1), a plain note between; budgets make the later
// chopped notes play whole, in order, and never split a note.
TEST (ChopExpansion, TheBudgetLeavesLaterChoppedNotesWhole)
{
    const std::vector<double> quarters{0.0, 0.25, 0.5, 0.75, 1.0};
    NoteData plain;
    plain.id = 99;
    plain.start = 1.0;
    plain.len = 1.0;
    const std::vector<NoteData> source{choppedNote (1, quarters), plain, choppedNote (2, quarters),
                                       choppedNote (3, quarters)};

    NoteData bent = choppedNote (4, quarters);
    bent.PP = {pp (0.0, 0.0), pp (0.5, 3.0), pp (1.0, -2.0)}; // every slice carries points
    std::vector<NoteData> scratch;
    // A trial run with the default budget measures how many points one bent note costs. Half as
    // much again then pays for the first note but not for the second.
    const std::size_t perNote = expandChoppedNotesInto ({bent}, scratch).points;
    ASSERT_GT (perNote, 4u);

    struct Case
    {
        const char* what;
        std::vector<NoteData> notes;
        ChopBudget budget;
        std::size_t emitted, whole, pieces;
    };
    // In the six-piece case the first note becomes 4 pieces, the plain note stays, and notes 2 and
    // 3 come out whole, which makes 7. With room for 5, not even one note fits, although it would
    // have made just 4 pieces.
    const Case cases[] = {
        {"no limit reached", source, {}, 13, 0, 12},
        // A note is charged its most pieces (4 slices + lead + tail) before it is made.
        {"room for one note", source, {6, 1u << 22}, 7, 2, 4},
        {"room for two", source, {12, 1u << 22}, 10, 1, 8},
        {"no room", source, {5, 1u << 22}, 4, 3, 0},
        {"points run out", {bent, bent, bent}, {1000, perNote + perNote / 2}, 6, 2, 4},
        {"no points at all", {bent}, {1000, 0}, 1, 1, 0},
    };

    for (const auto& c : cases)
    {
        std::vector<NoteData> out;
        const auto result = expandChoppedNotesInto (c.notes, out, c.budget);
        EXPECT_EQ (out.size (), c.emitted) << c.what;
        EXPECT_EQ (result.notesPlayedWhole, c.whole) << c.what;
        EXPECT_EQ (result.pieces, c.pieces) << c.what;
        EXPECT_LE (result.points, c.budget.maxPoints) << c.what;

        // Whole notes are the sources themselves, in source order after the expanded ones.
        std::size_t whole = 0;
        // Pieces and plain notes have hasChop off, so adding up the flag counts the chopped notes
        // that were left whole.
        for (const auto& n : out)
            whole += n.hasChop;
        EXPECT_EQ (whole, c.whole) << c.what;
        if (c.whole > 0)
        {
            EXPECT_TRUE (out.back ().hasChop) << c.what;
            EXPECT_EQ (out.back ().id, c.notes.back ().id) << c.what;
            EXPECT_EQ (out.back ().Chop.CSlice, quarters) << c.what;
        }
    }
}
