/*
 * Checks the read-only queries of a note: pitch offset, the pressure, slide and pan lanes,
 * velocity, and the rounding helpers behind them. Tables of cases run through one loop and print
 * the case name on failure. Two builders make flat layers and flat LFOs, so an expected value
 * depends on the combining rule and not on the beat asked for. The lane queries take a flag that
 * decides whether expression layers are applied on top of the lane value. The last test runs the
 * queries on a fully dressed note and counts heap allocations.
 */
#include "model/NoteQueries.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using quirkstave::test::ap;
using quirkstave::test::pp;

namespace
{
// Both ends carry the same value, so the layer contributes that value at whatever beat a test asks
// for.
ExpressionLayer layerOn (int lane, int combine, double value)
{
    ExpressionLayer layer;
    layer.ln = lane;
    layer.cb = combine;
    layer.XG = {pp (0, value), pp (1, value)};
    return layer;
}

// The points sit on the span ends, so the LFO is flat inside t0..t1 and a test sees at once
// whether it or the lane answered.
ExpressionLfo expressionLfo (int type, double t0, double t1, double value)
{
    ExpressionLfo lfo;
    lfo.type = type;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.EAP = {ap (t0, value), ap (t1, value)};
    return lfo;
}
} // namespace

TEST (NoteQueries, PitchOffsets)
{
    NoteData plain;
    NoteData tiny;
    // The points would give 3; the expected 0 shows that a length this small is not used as a
    // divisor and the offset falls back to 0.
    tiny.len = 0.00005;
    tiny.PP = {pp (0, 3), pp (1, 3)};

    NoteData ramp;
    ramp.start = 4;
    ramp.len = 2;
    // Rises by 1 per beat over beats 4 to 6: beat 5 is position (5 - 4) / 2 = 0.5, hence 2 * 0.5 =
    // 1.
    ramp.PP = {pp (0, 0), pp (1, 2)};

    NoteData moved = ramp;
    moved.start = 6;
    // Curve time is counted from this beat, not from the start: beat 5.5 gives (5.5 - 4) / 2 =
    // 0.75, hence 1.5, although the note only starts at 6.
    moved.curveOriginBeat = 4;

    NoteData lfoNotes = ramp;
    PitchLfo unrendered;
    unrendered.t0 = 0.2;
    unrendered.t1 = 0.8;
    PitchLfo first = unrendered;
    first.GP = {pp (0.2, 10), pp (0.8, 10)};
    PitchLfo second = unrendered;
    second.GP = {pp (0.2, 20), pp (0.8, 20)};
    // The span 0.2..0.8 covers beats 4.4 to 5.6. The LFO without points comes first to show that
    // it is passed over, and the two rendered ones differ in value so the winner can be told
    // apart.
    lfoNotes.LFO = {unrendered, first, second};

    NoteData maskless = ramp;
    maskless.LFO = {unrendered};

    const struct
    {
        const char* name;
        const NoteData& note;
        double beat;
        double expected;
    } cases[] = {
        {"no points", plain, 0.5, 0.0},
        {"very short note", tiny, 0.00002, 0.0},
        {"ramp middle", ramp, 5.0, 1.0},
        {"before the start clamps to 0", ramp, 1.0, 0.0},
        {"after the end clamps to 1", ramp, 9.0, 2.0},
        {"origin earlier than the start", moved, 5.0, 1.0},
        {"origin earlier, later beat", moved, 5.5, 1.5},
        {"first rendered LFO wins", lfoNotes, 5.0, 10.0},
        {"span ends are inclusive", lfoNotes, 4.4, 10.0},
        {"outside the span the curve answers", lfoNotes, 5.8, 1.8},
        {"an empty GP does not mask", maskless, 5.0, 1.0},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.note.pitchOffsetAtBeat (c.beat), c.expected, 1e-9) << c.name;

    // pitchOffsetAt takes a position within the note instead of a beat, and clamps it the same
    // way.
    EXPECT_NEAR (ramp.pitchOffsetAt (-3.0), 0.0, 1e-12);
    EXPECT_NEAR (ramp.pitchOffsetAt (0.25), 0.5, 1e-12);
}

TEST (NoteQueries, LaneDefaultsAndExpressionLfos)
{
    // Without any points each lane still has a defined answer: full pressure, centred slide and
    // pan.
    NoteData n;
    EXPECT_EQ (n.pressureAtBeat (0.5, true), 1.0);
    EXPECT_EQ (n.slideAtBeat (0.5, true), 0.5);
    EXPECT_EQ (n.panAtBeat (0.5, true), 0.5);

    // With the layer flag false the LFO still answers for pan: the flag governs layers, not LFOs.
    n.ExprLFO = {expressionLfo (2, 0.0, 1.0, 0.9)}; // another lane only
    EXPECT_EQ (n.pressureAtBeat (0.5, false), 1.0);
    EXPECT_EQ (n.slideAtBeat (0.5, false), 0.5);
    EXPECT_NEAR (n.panAtBeat (0.5, false), 0.9, 1e-12);

    n.PressP = {ap (0, 0.2), ap (1, 0.6)};
    // Inside 0.5..0.7 the LFO replaces the lane instead of adding to it: at 0.6 the lane alone
    // would give 0.2 + 0.4 * 0.6 = 0.44. At 0.25 the lane still answers with 0.3.
    n.ExprLFO.push_back (expressionLfo (0, 0.5, 0.7, 0.1));
    EXPECT_NEAR (n.pressureAtBeat (0.25, false), 0.3, 1e-12);
    EXPECT_NEAR (n.pressureAtBeat (0.6, false), 0.1, 1e-12);
}

TEST (NoteQueries, LayersCombineAndChain)
{
    // Mode 0 multiplies by one plus the layer value, so 0.4 with 0.5 gives 0.4 * 1.5 = 0.6 and a
    // layer value of 0 changes nothing. A mode that is not known takes the same path: 0.3 * 2 =
    // 0.6.
    const struct
    {
        const char* name;
        int combine;
        double layerValue;
        double base;
        double expected;
    } cases[] = {
        {"scale by -1 silences", 0, -1.0, 0.8, 0.0},
        {"scale up", 0, 0.5, 0.4, 0.6},
        {"add clamps", 1, 0.3, 0.9, 1.0},
        {"add down", 1, -0.3, 0.5, 0.2},
        {"replace", 2, 0.25, 0.9, 0.25},
        {"unknown mode scales", 7, 1.0, 0.3, 0.6},
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (combineModulation (c.combine, c.base, c.layerValue), c.expected, 1e-12) << c.name;

        NoteData n;
        // One point is enough for a constant lane: it also answers for beats after it.
        n.PressP = {ap (0, c.base)};
        n.ExprLayer = {layerOn (0, c.combine, c.layerValue)};
        EXPECT_NEAR (n.pressureAtBeat (0.5, true), c.expected, 1e-12) << c.name;
        EXPECT_NEAR (n.pressureAtBeat (0.5, false), c.base, 1e-12) << c.name;
    }

    NoteData chained;
    chained.SlideP = {ap (0, 0.5)};
    // Layers of one lane apply in vector order, each on the result of the one before. The other
    // order would give 0.5 * 0.5 + 0.3 = 0.55. The layer on lane 2 must touch pan only.
    chained.ExprLayer = {layerOn (1, 1, 0.3), layerOn (1, 0, -0.5), layerOn (2, 2, 0.0)};
    EXPECT_NEAR (chained.slideAtBeat (0.5, true), 0.4, 1e-12); // (0.5 + 0.3) * 0.5
    EXPECT_NEAR (chained.panAtBeat (0.5, true), 0.0, 1e-12);
}

TEST (NoteQueries, Velocities)
{
    NoteData replaceLayer;
    replaceLayer.ExprLayer = {layerOn (3, 2, 0.5)};
    NoteData scaleLayer;
    scaleLayer.ExprLayer = {layerOn (3, 0, 0.0), layerOn (3, 2, 1.0)};
    // The first layer scales from this value, 127 * (1 + 0) * 0.5 = 63.5; from the default
    // velocity of 100 it would give 50.
    scaleLayer.ExprLayer[0].ov = 127;
    NoteData addLayer;
    addLayer.ExprLayer = {layerOn (3, 1, 0.1)};
    NoteData plain;
    NoteData soft;
    soft.vel = 3;
    NoteData outOfRange;
    outOfRange.vel = 300;

    // The scale is applied after the layer, and only then is the result limited to 1..127; with
    // scale 1 and no layer even 300 comes back unchanged. The 62.5 case separates the two rounding
    // rules, since half-to-even would give 62.
    const struct
    {
        const char* name;
        const NoteData& note;
        double scale;
        int expected;
    } cases[] = {
        {"replace 0.5 rounds 63.5 to even", replaceLayer, 1.0, 64},
        {"scale layer from ov, later layers ignored", scaleLayer, 0.5, 64}, // 63.5 -> 64
        {"add layer on the default base", addLayer, 1.0, 113},              // (0.1 + 100/127) * 127 = 112.7
        {"62.5 rounds away from zero", plain, 0.625, 63},
        {"at least 1", soft, 0.1, 1},
        {"scale 1 returns the stored velocity", outOfRange, 1.0, 300},
        {"scaled values are limited", outOfRange, 0.9, 127},
        {"a NaN scale gives the floor", plain, std::nan (""), 1},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.note.velocityAt (0.5, c.scale), c.expected) << c.name;
}

TEST (NoteQueries, RoundingHelpers)
{
    const struct
    {
        // Ties go to the even neighbour, so 1.5 and 2.5 both become 2; other values round to the
        // nearest.
        double x, even;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}};
    for (const auto& c : cases)
        EXPECT_EQ (roundHalfToEven (c.x), c.even) << c.x;

    // 0 maps to 1, not 0, and input above 1 stops at 127.
    EXPECT_EQ (unitToVelocity (0.0), 1);
    EXPECT_EQ (unitToVelocity (2.0), 127);
    EXPECT_EQ (unitToVelocity (0.5), 64);
}

TEST (NoteQueries, ZeroLengthNotesGiveTheirStartValues)
{
    NoteData n;
    n.len = 0.0;
    n.PressP = {ap (0, 0.25), ap (1, 0.75)};
    n.SlideP = {ap (0, 0.1), ap (1, 0.9)};
    n.PanP = {ap (0, 0.3), ap (1, 0.7)};
    n.PP = {pp (0, 1), pp (1, 5)};

    // Zero, tiny, negative and NaN lengths must all avoid the division by length. Lanes then give
    // their first point, but pitch gives 0 even though its first point is 1.
    for (double len : {0.0, 1e-5, -1.0, std::nan ("")})
    {
        n.len = len;

        for (double beat : {-1.0, 0.0, 3.0})
        {
            EXPECT_EQ (n.pressureAtBeat (beat, true), 0.25) << len;
            EXPECT_EQ (n.slideAtBeat (beat, true), 0.1) << len;
            EXPECT_EQ (n.panAtBeat (beat, true), 0.3) << len;
            EXPECT_EQ (n.pitchOffsetAtBeat (beat), 0.0) << len;
            EXPECT_EQ (n.positionAtBeat (beat), 0.0) << len;
        }
    }
}

TEST (NoteQueries, AllocateNothing)
{
    NoteData n;
    n.PP = quirkstave::test::curvedPitch (30);
    n.PressP = quirkstave::test::curvedAutomation (30);
    n.SlideP = n.PressP;
    n.PanP = n.PressP;
    n.ExprLayer = {layerOn (0, 0, 0.2), layerOn (3, 2, 0.6)};
    PitchLfo lfo;
    lfo.GP = n.PP;
    n.LFO = {lfo};
    double sum = 0.0;

    // Opened only after the note is built, because filling the vectors allocates; from here on the
    // count covers the queries alone.
    quirkstave::test::AllocationScope scope;
    for (double beat = 0.0; beat <= 1.0; beat += 0.01)
        sum += n.pitchOffsetAtBeat (beat) + n.pressureAtBeat (beat, true) + n.slideAtBeat (beat, true)
               + n.panAtBeat (beat, true) + n.velocityAt (beat, 0.7);
    EXPECT_EQ (scope.count (), 0u);
    // A NaN or infinity from any query would carry through to the sum.
    EXPECT_TRUE (std::isfinite (sum));
}
