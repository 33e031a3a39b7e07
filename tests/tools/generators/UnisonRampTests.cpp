#include "tools/generators/Ramp.h"
#include "tools/generators/Unison.h"

#include "model/CurveMath.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (Unison, OffsetsAndVoices)
{
    EXPECT_TRUE (unisonDetuneOffsets (1, 2.0).empty ());
    EXPECT_EQ (unisonDetuneOffsets (5, 2.0), (std::vector<double>{-2.0, -1.0, 0.0, 1.0, 2.0}));
    const auto four = unisonDetuneOffsets (4, 3.0);
    ASSERT_EQ (four.size (), 4u);
    EXPECT_DOUBLE_EQ (four[1], -1.0);
    EXPECT_DOUBLE_EQ (four[3], 3.0);
    EXPECT_EQ (unisonDetuneOffsets (2, 0.5), (std::vector<double>{-0.5, 0.5}));

    NoteData source;
    source.id = 9;
    source.sgrp = 4;
    for (const auto& [voices, detune] : {std::pair{1, 2.0}, {0, 2.0}, {3, 0.0}, {3, -1.0}})
    {
        const auto one = buildUnisonVoices (source, voices, detune, {});
        ASSERT_EQ (one.size (), 1u);
        EXPECT_EQ (one[0].id, 0);
        EXPECT_EQ (one[0].sgrp, 4);
    }
    const auto three = buildUnisonVoices (source, 3, 2.0, {});
    ASSERT_EQ (three.size (), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ (three[i].PP.size (), 2u);
        EXPECT_EQ (three[i].PP[0].p, -2.0 + 2.0 * (double) i);
        EXPECT_EQ (three[i].PP[1].t, 1.0);
        EXPECT_EQ (three[i].sgrp, 0);
    }

    // A depth curve from 0 to 1 fans the voices out from the source pitch.
    const std::vector<AutomationPoint> fan{{0.0, 0.0}, {1.0, 1.0}};
    const auto fanned = buildUnisonVoices (source, 3, 2.0, fan);
    EXPECT_EQ (fanned[0].PP[0].p, 0.0);
    EXPECT_EQ (fanned[0].PP[1].p, -2.0);

    // An existing curve takes the depth-weighted shift; depth points inside are inserted.
    NoteData bent;
    bent.PP = {{0.0, 0.0}, {1.0, 1.0}};
    PitchLfo lfo;
    lfo.t0 = 0.2;
    lfo.t1 = 0.8;
    lfo.ai0 = lfo.ai1 = -1;
    lfo.SP = {{0.0, 0.0}, {0.25, 1.0}, {0.75, -1.0}, {1.0, 0.0}};
    bent.LFO.push_back (lfo);
    const std::vector<AutomationPoint> shaped{{0.0, 0.0}, {0.5, 1.0}, {0.502, 1.0}, {1.0, 1.0}};
    const auto voices = buildUnisonVoices (bent, 3, 1.0, shaped);
    ASSERT_EQ (voices[2].PP.size (), 3u) << "0.502 lies within 0.005 of the inserted 0.5";
    EXPECT_NEAR (voices[2].PP[1].p, 1.0 + 0.5, 1e-9) << "the source's curve plus the full offset";
    EXPECT_NEAR (voices[2].PP[2].p, 2.0, 1e-9);
    EXPECT_EQ (voices[1].LFO[0].t0, 0.2) << "the centre voice keeps its LFO exactly";
    EXPECT_EQ (voices[2].LFO[0].t0, 0.2) << "no point near the old ends: the span stays";
    EXPECT_FALSE (voices[2].LFO[0].GP.empty ()) << "re-rendered over the shifted curve";
}

TEST (Ramp, PlacementGuardAndTheFourCases)
{
    const std::vector<AutomationPoint> shape{{0.0, -1.0, 0.0, 0.0, 0.2, 0.5}, {1.0, 0.0}};
    const auto placed = placeRampShape (shape, 0.25, true, 6.0, 1.0);
    EXPECT_DOUBLE_EQ (placed[0].t, 0.75);
    EXPECT_DOUBLE_EQ (placed[0].p, -5.0);
    EXPECT_DOUBLE_EQ (placed[0].hox, 0.05);
    EXPECT_DOUBLE_EQ (placed[0].hoy, 3.0);

    PitchCurveSpan flat;
    flat.start = 2.0;
    flat.length = 1.0;
    RampSettings s;
    s.time = 0.25;
    auto out = applyRampToPitchCurve (flat, s, 1.0);
    ASSERT_EQ (out.points.size (), 3u);
    EXPECT_EQ (out.points[0].p, -6.0) << "an empty shape rises from half the depth below";
    EXPECT_EQ (out.points[1].t, 0.25);
    EXPECT_EQ (out.points.back ().t, 1.0) << "a final point keeps the curve to the end";

    PitchCurveSpan tiny = flat;
    tiny.length = 0.0009;
    EXPECT_EQ (applyRampToPitchCurve (tiny, s, 1.0).points.size (), 0u);
    s.time = 0.0009;
    EXPECT_TRUE (applyRampToPitchCurve (flat, s, 1.0).points.empty ());
    s.time = 0.001;
    EXPECT_FALSE (applyRampToPitchCurve (flat, s, 1.0).points.empty ());

    // Extended before the note: the start moves earlier, the old curve is squeezed in time only.
    PitchCurveSpan bent = flat;
    bent.points = {{0.0, 0.0, 0.0, 0.0, 0.2, 1.0}, {1.0, 2.0}};
    s.time = 1.0;
    s.extend = true;
    out = applyRampToPitchCurve (bent, s, 1.0);
    EXPECT_EQ (out.start, 1.0);
    EXPECT_EQ (out.length, 2.0);
    EXPECT_DOUBLE_EQ (out.points.back ().t, 1.0);
    const auto moved =
        std::find_if (out.points.begin (), out.points.end (), [] (const PitchPoint& p) { return p.hox != 0; });
    ASSERT_NE (moved, out.points.end ());
    EXPECT_DOUBLE_EQ (moved->hox, 0.1);
    EXPECT_DOUBLE_EQ (moved->hoy, 1.0);

    // A ramp longer than the note at its end: the point put at 0 stays beside the ramp's own, and
    // the glide leaves from the ramp's.
    s.extend = false;
    s.atEnd = true;
    s.time = 4.0;
    out = applyRampToPitchCurve (flat, s, 1.0);
    EXPECT_EQ (std::count_if (out.points.begin (), out.points.end (), [] (const PitchPoint& p) { return p.t == 0.0; }),
               2);
    EXPECT_NEAR (evaluatePitchCurve (out.points, 1e-6), -6.0, 1e-3);

    // Depth factor 0: flat at the junction.
    s.time = 0.5;
    for (const auto& pt : applyRampToPitchCurve (flat, s, 0.0).points)
        EXPECT_EQ (pt.p, 0.0);
}

TEST (Ramp, EveryPlacedAndKeptPointStaysEvenWhereTwoShareATime)
{
    // A ramp longer than the note at its end: the point put at 0 and the ramp's own first point
    // both lie at t 0.
    PitchCurveSpan flat;
    flat.length = 1.0;
    RampSettings s;
    s.atEnd = true;
    s.time = 4.0;
    auto out = applyRampToPitchCurve (flat, s, 1.0);
    EXPECT_EQ (out.points.size (), 3u);
    EXPECT_EQ (std::count_if (out.points.begin (), out.points.end (), [] (const PitchPoint& p) { return p.t == 0.0; }),
               2);

    // Extended past the end of a flat note: the old body holds its pitch up to the junction, and
    // the ramp starts from there.
    PitchCurveSpan held;
    held.length = 1.0;
    held.points = {{0.0, 0.0}};
    s.extend = true;
    s.time = 0.25;
    out = applyRampToPitchCurve (held, s, 1.0);
    EXPECT_EQ (out.points.size (), 4u) << "the old point, the junction and the two ramp points";
    EXPECT_NEAR (evaluatePitchCurve (out.points, 0.4), 0.0, 1e-9) << "the body stays at its pitch";

    // Extended before the note: the ramp's last point keeps its in-handle beside the old first point.
    RampSettings before;
    before.extend = true;
    before.time = 1.0;
    before.shape = {{0.0, -1.0, 0.0, 0.0, 0.3, 0.0}, {1.0, 0.0, -0.3, 0.0, 0.0, 0.0}};
    out = applyRampToPitchCurve (held, before, 1.0);
    EXPECT_EQ (out.points.size (), 3u);
    EXPECT_TRUE (std::any_of (out.points.begin (), out.points.end (),
                              [] (const PitchPoint& p) { return std::abs (p.hix + 0.15) < 1e-9; }))
        << "the S-curve's closing handle is kept";
}
