/*
 * Feeds hand-made pitch curves through simplifyPitchEngine and checks which points survive, how
 * far the result strays and what the statistics report. The curves sit in a NoteData, with point
 * times running from 0 to 1 across the note. Anchors named by an LFO entry and the quantize
 * settings are tested on the same wobble, since an anchor has to escape both the fit and the
 * rounding. The last test also calls the Douglas-Peucker mask directly for two geometric edge
 * cases.
 */
#include "tools/simplify/PitchSimplify.h"

#include "model/CurveMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
NoteData noteWith (std::vector<PitchPoint> points)
{
    NoteData n;
    n.start = 2.0;
    n.len = 4.0;
    n.PP = std::move (points);
    return n;
}

/** A vibrato-like wobble drawn as many straight points. */
std::vector<PitchPoint> wobble (int count)
{
    // The count must be at least 2, as the division by count - 1 puts the last point at exactly 1.
    std::vector<PitchPoint> points;
    for (int i = 0; i < count; ++i)
    {
        const double t = (double) i / (count - 1);
        // Flat at 0, then a jump to about 2 with a ripple of 0.01. With 200 points the jump falls
        // between index 59 (t = 0.296) and index 60 (t = 0.302).
        points.push_back ({t, t < 0.3 ? 0.0 : 2.0 + 0.01 * std::sin (t * 80.0)});
    }
    return points;
}
} // namespace

TEST (PitchSimplify, ShortCurvesComeBackUnchangedAndStatsCount)
{
    PitchSimplifyStats stats;
    // A marker value: it would be overwritten if the short path measured an error.
    stats.maxErrorCents = 7.0;
    const auto two = noteWith ({{0.0, 0.0}, {1.0, 1.0, 0.2}});
    const auto out = simplifyPitchEngine (two, {}, &stats);
    ASSERT_EQ (out.size (), 2u);
    EXPECT_EQ (out[1].hix, 0.2);
    EXPECT_EQ (stats.pointsBefore, 2);
    EXPECT_EQ (stats.pointsAfter, 2);
    EXPECT_EQ (stats.maxErrorCents, 7.0) << "the error fields are left as they were";

    for (const int mode : {0, 1})
    {
        PitchSimplifySettings s;
        s.mode = mode;
        const auto note = noteWith (wobble (200));
        const auto simple = simplifyPitchEngine (note, s, &stats);
        EXPECT_LT (simple.size (), 40u) << mode;
        EXPECT_EQ (stats.pointsBefore, 200);
        EXPECT_EQ (stats.pointsAfter, (int) simple.size ());
        EXPECT_LT (stats.maxErrorCents, 30.0) << mode;
        // The end points must be exact, or the simplified curve would no longer span the whole
        // note.
        EXPECT_EQ (simple.front ().t, 0.0);
        EXPECT_EQ (simple.back ().t, 1.0);
    }
}

TEST (PitchSimplify, AnchorsSurviveAndQuantizeFollowsItsSwitches)
{
    auto note = noteWith (wobble (100));
    PitchLfo lfo;
    lfo.ai0 = 40; // an anchor in the middle of the steady part, which the fit would drop
    lfo.t0 = note.PP[40].t;
    lfo.ai1 = -1;
    lfo.t1 = 1.0;
    note.LFO.push_back (lfo);
    PitchSimplifySettings s;
    s.mode = 1;
    s.strength = 1.0;
    const auto out = simplifyPitchEngine (note, s);
    // Exact comparison on purpose: a fitted point close to the anchor does not count as the
    // anchor.
    const bool kept =
        std::any_of (out.begin (), out.end (),
                     [&] (const PitchPoint& pt) { return pt.t == note.PP[40].t && pt.p == note.PP[40].p; });
    EXPECT_TRUE (kept);

    s.quantizeStep = 1.0;
    // With step 1 and offset 0.5 the levels lie at halves: 2.004 + 0.5 = 2.504 rounds to 3, and 3
    // - 0.5 gives 2.5.
    s.quantizeOffset = 0.5;
    for (const auto& pt : simplifyPitchEngine (note, s))
        if (pt.t != note.PP[40].t) // the anchor is put back as it was, after the quantize
        {
            EXPECT_NEAR (std::fmod (pt.p + 0.5, 1.0), 0.0, 1e-9) << "round((p + offset) / step) x step - offset";
        }
    s.levelsOnly = true;
    const auto geometric = simplifyPitchEngine (note, s);
    EXPECT_TRUE (std::any_of (geometric.begin (), geometric.end (),
                              [] (const PitchPoint& pt)
                              { return std::abs (pt.p - std::round (pt.p * 2.0) / 2.0) > 1e-6; }))
        << "levels only in Geometric mode quantizes nothing";
}

TEST (PitchSimplify, HandlesStayInsideTheirSegmentsAndCurvesAreDensified)
{
    // The points carry handles, so three points describe two bent segments that straight lines
    // between them would miss.
    auto note = noteWith ({{0.0, 0.0, 0, 0, 0.2, 3.0}, {0.5, 2.0, -0.2, 0.0, 0.2, 0.0}, {1.0, 0.0, -0.3, 1.0}});
    PitchSimplifySettings s;
    s.curveFit = false;
    PitchSimplifyStats stats;
    const auto out = simplifyPitchEngine (note, s, &stats);
    EXPECT_GT (out.size (), 3u) << "the bends were sampled before the fit";
    // The musical fit merges the rise into one curved segment; without the curve fit it stays a line.
    EXPECT_LT (stats.maxErrorCents, 32.0) << "distances are measured across steep glides, not along the pitch";
    // Holds for any set of distances: a root mean square cannot exceed the largest one.
    EXPECT_GE (stats.maxErrorCents, stats.rmsErrorCents);
    for (size_t i = 0; i + 1 < out.size (); ++i)
    {
        EXPECT_FALSE (hasHandles (out[i])) << "no curve fit: straight segments";
        EXPECT_LT (out[i].t, out[i + 1].t);
    }

    // The first and last points coincide, so there is no line to measure from. The middle one lies
    // hypot (0.5, 0.3) = 0.583 away, above 0.2, and stays.
    const std::vector<std::pair<double, double>> zero{{0, 0}, {0.5, 0.3}, {0, 0}};
    EXPECT_EQ (douglasPeuckerKeepMask (zero, 0.2), (std::vector<bool>{true, true, true}))
        << "a span shorter than 1e-12 measures from its first point";
    // The middle point is 0.1 from the endless line y = 0 and is dropped. Measured to the segment,
    // which ends at x = 1, it would be about 4 away and stay.
    EXPECT_EQ (douglasPeuckerKeepMask ({{0, 0}, {5, 0.1}, {1, 0}}, 0.2), (std::vector<bool>{true, false, true}))
        << "distance to the line, not to the segment";
}
