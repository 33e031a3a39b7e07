/*
 * Tests the reduction of dense recorded curves to few points: the keep mask, the unit curve entry
 * point, the musical fit and the handle refinement. The mask is compared with a separate numpy
 * version of the same rule, run in a child process on the same random lists. The remaining tests
 * build takes with known holds, glides or vibrato and check which of them survive, and how far the
 * fitted curve strays. Curve times run from 0 to 1 while the settings speak of beats, so
 * beatsPerUnit links the two.
 */
#include "model/CurveMath.h"
#include "model/CurveSimplify.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
using Pairs = std::vector<std::pair<double, double>>;

// Builds points from time and value pairs, leaving the other fields at their defaults. The order
// of the pairs is kept.
std::vector<AutomationPoint> unitCurve (const Pairs& pairs)
{
    std::vector<AutomationPoint> out;
    for (const auto& [t, v] : pairs)
    {
        AutomationPoint p;
        p.t = t;
        p.v = v;
        out.push_back (p);
    }
    return out;
}

PitchCurve pitchCurve (const Pairs& pairs)
{
    PitchCurve out;
    for (const auto& [t, v] : pairs)
    {
        PitchPoint p;
        p.t = t;
        p.p = v;
        out.push_back (p);
    }
    return out;
}

// The length is the number of beats that the times 0..1 stand for. With 4.0, the minimum anchor
// spacing of 0.04 beat is 0.01 in curve time; with 1.0 it is 0.04.
MusicalFitSettings pitchFit (double length)
{
    MusicalFitSettings s;
    s.levelRange = 0.07;
    s.turnDepth = 0.21;
    s.splitTolerance = 0.025;
    s.gridStep = 0.0;
    s.minAnchorSpacingBeats = 0.04;
    s.beatsPerUnit = length;
    return s;
}
} // namespace

TEST (CurveSimplify, KeepMaskAgainstAnIndependentTranscription)
{
    // Random walks reduced here and by a plain recursive transcription of the same rule in numpy.
    juce::Random random (7);
    std::vector<Pairs> lists;
    for (int k = 0; k < 6; ++k)
    {
        Pairs pairs;
        double v = 0.0;
        for (int i = 0; i < 300; ++i)
        {
            v += random.nextDouble () - 0.5;
            // Only list 5 is rounded. Equal distances then occur, so the two versions must also
            // agree on which of several equal points wins.
            pairs.emplace_back (i * 0.01, k == 5 ? std::round (v) : v); // whole steps make ties
        }
        if (k == 4)
            pairs.back () = pairs.front (); // a closed chord measures plain distances
        lists.push_back (pairs);
    }

    // One list goes on each line, with points separated by spaces and coordinates by commas, which
    // is the form the script splits. Twelve decimals keep the rounding far below the 0.3
    // tolerance.
    juce::String input;
    for (const auto& pairs : lists)
    {
        for (const auto& [x, y] : pairs)
            input << juce::String (x, 12) << "," << juce::String (y, 12) << " ";
        input << "\n";
    }
    juce::File file = juce::File::createTempFile ("keepmask");
    ASSERT_TRUE (file.replaceWithText (input));
    // argmax returns the first of several equal distances, and a point is kept only when its
    // distance is strictly greater than the tolerance; the function under test must do both the
    // same way. The 0.3 in the last script line must stay equal to the tolerance passed to
    // douglasPeuckerKeepMask below.
    const char* script = "import sys, numpy as np\n"
                         "def mask(p, tol):\n"
                         "    n=len(p); k=np.zeros(n,bool); k[0]=k[-1]=True\n"
                         "    def go(a,b):\n"
                         "        if b-a<2: return\n"
                         "        dx,dy=p[b]-p[a]; L=np.hypot(dx,dy); q=p[a+1:b]-p[a]\n"
                         "        d=np.hypot(q[:,0],q[:,1]) if L<1e-12 else np.abs(q[:,0]*dy-q[:,1]*dx)/L\n"
                         "        f=int(np.argmax(d))\n"
                         "        if d[f]>tol:\n"
                         "            k[a+1+f]=True; go(a,a+1+f); go(a+1+f,b)\n"
                         "    go(0,n-1); return k\n"
                         "sys.setrecursionlimit(10000)\n"
                         "for line in open(sys.argv[1]):\n"
                         "    p=np.array([[float(v) for v in s.split(',')] for s in line.split()])\n"
                         "    print(''.join('1' if b else '0' for b in mask(p, 0.3)))\n";
    juce::ChildProcess python;
    // The arguments go as separate strings, so the quotes and line breaks in the script need no
    // escaping. With -c, the file path arrives as sys.argv[1].
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName ()}));
    // The output is read before waiting, so the child cannot stall on a full pipe. Trimming
    // removes the final line break, which would otherwise add an empty line and upset the count
    // below.
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    python.waitForProcessToFinish (20000);
    file.deleteFile ();
    ASSERT_EQ (lines.size (), (int) lists.size ());
    for (size_t k = 0; k < lists.size (); ++k)
    {
        std::vector<bool> mask;
        douglasPeuckerKeepMask (lists[k], 0.3, mask);
        juce::String ours;
        for (const bool b : mask)
            ours << (b ? "1" : "0");
        EXPECT_EQ (ours, lines[(int) k]) << "list " << k;
    }
}

TEST (CurveSimplify, KeepMaskTiesAndShortChords)
{
    // Both inner points are 1 away from the flat chord. The first is kept, and the second is then
    // about 1.34 from the new chord between (1, 1) and (3, 0), so it is kept too.
    EXPECT_EQ (douglasPeuckerKeepMask ({{0, 0}, {1, 1}, {2, -1}, {3, 0}}, 0.1),
               (std::vector<bool>{true, true, true, true}));
    // The mask starts with one entry to show that an empty input clears old contents.
    std::vector<bool> mask{true};
    douglasPeuckerKeepMask ({}, 1.0, mask);
    EXPECT_TRUE (mask.empty ());
    // Both inner points are only 0.5 from the chord, under the 0.6 tolerance, so just the ends
    // remain.
    EXPECT_EQ (douglasPeuckerKeepMask ({{0, 0}, {1, 0.5}, {2, -0.5}, {3, 0}}, 0.6),
               (std::vector<bool>{true, false, false, true}));
    // Equal distances: the earlier one is kept first, and the later then lies near enough its chord.
    EXPECT_EQ (douglasPeuckerKeepMask ({{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 0.5),
               (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ (douglasPeuckerKeepMask ({{0, 0}, {1, 1}, {2, 0.0}, {3, 1}, {4, 0}}, 0.9)[1], true);
    EXPECT_NEAR (toleranceFromStrength (0.0), 0.008, 1e-12);
    EXPECT_NEAR (toleranceFromStrength (1.0), 0.08, 1e-12);
    // A strength above 1 is treated as 1 and gives the same 0.08.
    EXPECT_NEAR (toleranceFromStrength (7.0), 0.08, 1e-12);
}

TEST (CurveSimplify, UnitCurveEntryTable)
{
    // Three points in Musical mode go the Geometric way.
    auto three = unitCurve ({{0, 0}, {0.5, 0.51}, {1, 1}});
    // The middle point is 0.01 above the diagonal, about 0.007 measured at right angles to it.
    // That is below 0.008, the tolerance at the lowest strength, so only the ends stay.
    simplifyCurvePoints (three, simplifyMusical, 0.5, 0, 4, 0.25, false, false, 1, 0);
    EXPECT_EQ (three.size (), 2u);

    auto none = unitCurve ({{0, 0}, {0.5, 0.9}, {0.7, 0.1}, {1, 1}});
    simplifyCurvePoints (none, simplifyNone, 0.5, 0, 4, 0.25, false, false, 1, 0);
    EXPECT_EQ (none.size (), 4u);

    // 5000 points are thinned first whatever the strength and scale: a line of tiny noise goes to 2.
    std::vector<AutomationPoint> dense;
    for (int i = 0; i < 5000; ++i)
    {
        AutomationPoint p;
        p.t = i / 4999.0;
        // The samples alternate 0.0014 apart, and the line between the ends never strays further
        // than that from any of them. This is just under the 0.0015 used for thinning, so two
        // points remain.
        p.v = 0.5 + ((i % 2) != 0 ? 0.0007 : -0.0007);
        dense.push_back (p);
    }
    auto thinned = dense;
    simplifyCurvePoints (thinned, simplifyGeometric, 0.0, 0, 1, 0.25, false, true, 0.0, 0);
    EXPECT_EQ (thinned.size (), 2u) << "thinned at 0.0015 before a zero tolerance ran";

    // A held pressure reduces to one exact plateau.
    std::vector<AutomationPoint> held;
    for (int i = 0; i <= 400; ++i)
    {
        AutomationPoint p;
        p.t = i / 400.0;
        // The ramp reaches 0.97 at time 0.1, after which the value wobbles by at most 0.01 either
        // way.
        p.v = i < 40 ? i / 40.0 * 0.97 : 0.97 + 0.01 * std::sin (i * 0.3);
        held.push_back (p);
    }
    simplifyCurvePoints (held, simplifyMusical, 0.5, 0, 4, 0.25, false, false, 1, 0);
    EXPECT_LE (held.size (), 6u);
    EXPECT_DOUBLE_EQ (held.back ().v, held[held.size () - 2].v) << "the hold is exactly flat";
    // Compares with the ideal ramp and hold without the wobble, so the fit is judged by the
    // intended shape and not by the noise.
    for (int i = 0; i <= 100; ++i)
        EXPECT_LT (std::abs (evaluateUnitCurve (held, i / 100.0) - (i < 10 ? i / 10.0 * 0.97 : 0.97)), 0.08) << i;
}

TEST (CurveSimplify, MusicalFitEdgeCases)
{
    // A flat curve of at least the shortest hold: two points at the mean, no handles.
    auto flat = pitchCurve ({{0, 1.0}, {0.25, 1.02}, {0.5, 0.98}, {0.75, 1.01}, {1, 0.99}});
    const auto level = fitMusicalCurve (flat, pitchFit (1.0));
    ASSERT_EQ (level.size (), 2u);
    EXPECT_NEAR (level[0].p, 1.0, 1e-12);
    EXPECT_NEAR (level[1].p, 1.0, 1e-12);
    EXPECT_FALSE (hasHandles (level[0]) || hasHandles (level[1]));

    // A passing flat spot in a rising glide is no level; a long hold is: an exactly flat pair at a
    // mean, which no raw sample of the wobbling flat part (1.8 +- 0.01) has.
    for (const auto& [holdBeats, isLevel] : {std::pair{0.2, false}, std::pair{0.8, true}})
    {
        // Over four beats a hold of 0.2 beat is 0.05 in curve time, about 20 samples, and 0.8 beat
        // is 0.2, about 80. The glide reaches 0.45 * 4 = 1.8 where the hold begins, so the curve
        // has no jump there.
        const double length = 4.0, a = 0.45, b = a + holdBeats / length;
        Pairs glide;
        int k = 0;
        for (int i = 0; i <= 400; ++i)
        {
            const double t = i / 400.0;
            glide.emplace_back (t, t < a ? t * 4 : t <= b ? 1.8 + ((k++ % 2) != 0 ? -0.01 : 0.01) : 1.8 + (t - b) * 4);
        }
        const auto fitted = fitMusicalCurve (pitchCurve (glide), pitchFit (length));
        bool heldPair = false;
        // Looks for neighbouring points with exactly equal values near 1.8 and no handles between
        // them. Only the handles facing each other matter, as the outer ones belong to the glides
        // on either side.
        for (size_t i = 0; i + 1 < fitted.size (); ++i)
            heldPair =
                heldPair
                || (fitted[i].p == fitted[i + 1].p && std::abs (fitted[i].p - 1.8) < 0.009 && fitted[i].hox == 0.0
                    && fitted[i].hoy == 0.0 && fitted[i + 1].hix == 0.0 && fitted[i + 1].hiy == 0.0);
        EXPECT_EQ (heldPair, isLevel) << holdBeats;
    }

    // Level stretched to the start: a level beginning within the window with all earlier samples near.
    Pairs late;
    // The first two samples are off the level, which begins at time 0.02, or 0.08 beat over the
    // four beats passed below. The fit must still start its level at time 0.
    late.emplace_back (0.0, 0.2);
    late.emplace_back (0.01, 0.3);
    for (int i = 2; i <= 30; ++i)
        late.emplace_back (0.01 * i, 0.0);
    late.emplace_back (1.0, 0.0);
    const auto stretched = fitMusicalCurve (pitchCurve (late), pitchFit (4.0));
    ASSERT_GE (stretched.size (), 2u);
    EXPECT_DOUBLE_EQ (stretched.front ().t, 0.0);
    EXPECT_NEAR (stretched.front ().p, stretched[1].p, 1e-9) << "the first sample starts the level";

    // Two points or fewer come back as they are.
    const auto two = pitchCurve ({{0, 0}, {1, 3}});
    EXPECT_EQ (fitMusicalCurve (two, pitchFit (1.0)).size (), 2u);
}

TEST (CurveSimplify, MusicalFitKeepsVibratoPeaksAndMergesGlides)
{
    Pairs take;
    for (int i = 0; i <= 2000; ++i)
    {
        const double t = i / 2000.0;
        // The take rests at 0, glides to 2.0 between 0.2 and 0.3, holds until 0.5 and then swings
        // by 0.5 around 2.0. The sine covers 30 radians, nearly five cycles, with five upper peaks
        // at 2.5.
        const double y = t < 0.2   ? 0.0
                         : t < 0.3 ? (t - 0.2) * 20
                                   : 2.0 + (t > 0.5 ? 0.5 * std::sin ((t - 0.5) * 60) : 0);
        take.emplace_back (t, y);
    }
    const auto fitted = fitMusicalCurve (pitchCurve (take), pitchFit (4.0));
    EXPECT_LT (fitted.size (), 60u);
    double worst = 0.0;
    for (const auto& [t, y] : take)
        worst = std::max (worst, std::abs (evaluatePitchCurve (fitted, t) - y));
    // The swing is 0.5 either way, so a fit that flattened the vibrato to its middle would be
    // wrong by about 0.5 and fail here.
    EXPECT_LT (worst, 0.25);
    int peaks = 0;
    // Counts fitted points near the upper peaks at 2.5; at least three of the five must remain as
    // points of their own.
    for (const auto& p : fitted)
        peaks += std::abs (p.p - 2.5) < 0.05 ? 1 : 0;
    EXPECT_GE (peaks, 3) << "vibrato peaks stay as turning points";
}

TEST (CurveSimplify, HandleRefinementRailsAndShortPlateaus)
{
    HandleRefineSettings s;
    s.beatsPerUnit = 1.0;
    struct Case
    {
        Pairs in;
        double first, last; // expected plateau values, or -1 when unchanged
    };
    // Plateaus close to the limits snap to them: values around 0.97 become exactly 1.0 and values
    // around 0.04 become exactly 0.0.
    const Case cases[] = {
        {{{0, 0.96}, {0.1, 0.98}, {0.2, 0.97}, {0.3, 0.97}}, 1.0, 1.0},
        {{{0, 0.03}, {0.1, 0.05}, {0.2, 0.04}, {0.3, 0.04}}, 0.0, 0.0},
        {{{0, 0.5}, {0.05, 0.51}, {0.1, 0.5}, {0.6, 0.9}}, -1, -1}, // shorter than the shortest plateau
    };
    for (const auto& c : cases)
    {
        auto points = unitCurve (c.in);
        const bool changed = refineCurveHandles (points, s);
        // In this case the flat part lasts only 0.1 beat. A plateau would take a mean such as (0.5
        // + 0.51 + 0.5) / 3 = 0.503, so finding only 0.5 and 0.9 shows that none was made. The
        // return value is not checked here, since other points may still be dropped.
        if (c.first < 0)
        {
            for (const auto& p : points)
                EXPECT_TRUE (p.v == 0.5 || p.v == 0.9) << "no plateau made of " << p.t;
            continue;
        }
        EXPECT_TRUE (changed);
        EXPECT_DOUBLE_EQ (points.front ().v, c.first);
        EXPECT_DOUBLE_EQ (points.back ().v, c.last);
    }
    // Two points leave nothing to refine, even when they are level, so the function reports no
    // change.
    auto two = unitCurve ({{0, 0.5}, {1, 0.5}});
    EXPECT_FALSE (refineCurveHandles (two, s));
}

TEST (CurveSimplify, HandleRefinementSpanLimitHoldsForPlateausAndSegments)
{
    // A long flat stretch then a long gentle ramp, one point every 0.05 beat over four beats.
    Pairs in;
    for (int i = 0; i <= 80; ++i)
    {
        const double beat = i * 0.05;
        // Flat at 0.5 for two beats, then rising 0.1 per beat to 0.7. Both halves are longer than
        // the 0.75 beat limit, so each must be divided: the flat part alone needs at least three
        // spans.
        in.emplace_back (beat / 4.0, beat < 2.0 ? 0.5 : 0.5 + (beat - 2.0) * 0.1);
    }
    HandleRefineSettings s;
    s.beatsPerUnit = 4.0;
    s.maxSpanBeats = 0.75;
    auto points = unitCurve (in);
    refineCurveHandles (points, s);
    ASSERT_GE (points.size (), 2u);
    // Time differences are multiplied by 4 to compare them in beats, and 1e-9 allows for rounding.
    for (size_t i = 0; i + 1 < points.size (); ++i)
        EXPECT_LE ((points[i + 1].t - points[i].t) * 4.0, 0.75 + 1e-9) << i;
    EXPECT_LT (points.size (), in.size ()) << "it still reduces";
}

TEST (CurveSimplify, ALevelNextToTheStartStretchesOverAShortLevelBeforeIt)
{
    // A short hold at 0 (0.12 beat), a long one near 0.1 sharing its last sample, then a glide up.
    Pairs in;
    for (int i = 0; i <= 50; ++i)
        in.emplace_back (i * 0.02, i < 6 ? 0.0 : i == 6 ? 0.06 : i <= 30 ? 0.1 : 0.1 + (i - 30) * 0.1);
    auto settings = pitchFit (1.0);
    settings.minAnchorSpacingBeats = 0.06; // a stretch window of 0.15 beat
    const auto fitted = fitMusicalCurve (pitchCurve (in), settings);
    // The second level has 25 samples, the shared 0.06 and 24 of 0.1, so its mean is 2.46 / 25 =
    // 0.0984. The fitted start must have this value and not the 0.0 of the first hold.
    const double secondMean = (0.06 + 24 * 0.1) / 25.0;
    ASSERT_GE (fitted.size (), 2u);
    EXPECT_DOUBLE_EQ (fitted.front ().t, 0.0);
    EXPECT_NEAR (fitted.front ().p, secondMean, 1e-9)
        << "the first sample starts the level whose end lies in the window";
}
