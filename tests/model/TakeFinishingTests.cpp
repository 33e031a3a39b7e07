/*
 * Checks the clean-up of recorded pitch curves: polishPitchCurve snaps and thins points, LFODetect
 * turns a sung vibrato into an LFO over a centre line, and simplifyRecordedTake reduces a fresh
 * take once. Takes come from short formulas or from a Python script with a fixed seed, so the
 * right answer is known in advance. The rule that links the tests is that points within an LFO's
 * span must survive later clean-up unchanged, with the LFO's anchors still naming the points at
 * its two ends.
 */
#include "model/CurveMath.h"
#include "model/CurveSimplify.h"
#include "model/Polish.h"
#include "model/VibratoCapture.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
PitchPoint pt (double t, double p)
{
    PitchPoint point;
    point.t = t;
    point.p = p;
    return point;
}

// The default length of 4 beats is what the tests use to turn beats into point times: beat 1 is
// time 0.25.
NoteData noteWith (PitchCurve points, double start = 0.0, double length = 4.0)
{
    NoteData note;
    note.start = start;
    note.len = length;
    note.PP = std::move (points);
    return note;
}

/** Takes made by numpy: 2 s notes of 4 beats at 200 points a second. */
PitchCurve numpyTake (const char* kind)
{
    // Time t runs from 0 to 1 and s is the same in seconds. The vibrato has 5.5 Hz and depth 0.5
    // and fades in from 0.2 s to 0.45 s. "w" is noise averaged over 10 points and scaled to a
    // deviation of 1, so 0.05 and 0.03 are its real sizes in the noisy and jitter takes. The glide
    // rises from 0 to 2 between t 0.3 and 0.5. The random draws come in the same order for all
    // kinds, which keeps a take the same from run to run.
    const char* script = "import sys, numpy as np\n"
                         "rng=np.random.default_rng(3)\n"
                         "t=np.linspace(0,1,401); s=t*2.0\n"
                         "k=sys.argv[1]\n"
                         "v=0.5*np.sin(2*np.pi*5.5*s)*np.clip((s-0.2)*4,0,1)\n"
                         "p=v+rng.normal(0,0.01,t.size)\n"
                         "w=np.convolve(rng.normal(0,1,t.size+40),np.ones(10)/10,'same')[20:-20]; w/=np.std(w)\n"
                         "if k=='noisy': p=v+0.05*w\n"
                         "if k=='glide': p=np.clip((t-0.3)*10,0,2)\n"
                         "if k=='jitter': p=0.03*w\n"
                         "for a,b in zip(t,p): print('%.9f %.9f'%(a,b))\n";
    juce::ChildProcess python;
    if (! python.start (juce::StringArray{"/usr/bin/python3", "-c", script, kind}))
        return {};
    // Reads until the script closes its output, and only then waits for it to exit. Waiting first
    // could hang once the pipe is full, as 401 lines may not fit in it.
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    python.waitForProcessToFinish (20000);
    PitchCurve points;
    for (const auto& line : lines)
    {
        const auto parts = juce::StringArray::fromTokens (line, " ", "");
        // Skips lines that are not a pair of values, such as an empty one.
        if (parts.size () == 2)
            points.push_back (pt (parts[0].getDoubleValue (), parts[1].getDoubleValue ()));
    }
    return points;
}
} // namespace

TEST (Polish, EdgeCaseTable)
{
    NoteData flat = noteWith ({pt (0, 0.01), pt (0.5, -0.02), pt (1, 0)});
    EXPECT_TRUE (polishPitchCurve (flat, 0.25, {}));
    EXPECT_TRUE (flat.PP.empty ()) << "a flat curve is cleared";

    NoteData two = noteWith ({pt (0, 0), pt (1, 2.3)});
    // With two points there is nothing between the ends to clean, so the call returns false and
    // leaves 2.3 unrounded.
    EXPECT_FALSE (polishPitchCurve (two, 0.25, {}));
    EXPECT_DOUBLE_EQ (two.PP[1].p, 2.3);

    // 19-EDO: 0.2 off a step snaps (0.2 <= 0.35 x 12/19), 0.25 off does not.
    const auto edo = PolishSettings::forPitchDivision (19, 60.0);
    EXPECT_NEAR (edo.stepSemitones, 12.0 / 19.0, 1e-12);
    for (const auto& [offset, snaps] : {std::pair{0.2, true}, std::pair{0.25, false}})
    {
        const double step = 12.0 / 19.0;
        NoteData note = noteWith ({pt (0, 3 * step + offset), pt (0.5, 3 * step + offset), pt (1, 3 * step + offset)});
        polishPitchCurve (note, 0.0, edo);
        EXPECT_EQ (std::abs (note.PP[0].p - 3 * step) < 1e-9, snaps) << offset;
    }
    const auto tet = PolishSettings::forPitchDivision (12, 61.0);
    EXPECT_DOUBLE_EQ (tet.stepSemitones, 1.0);
    EXPECT_DOUBLE_EQ (tet.referenceOffset, 0.0);
    // Key 62 lies 2 semitones above note 60, and the offset passes that on so the 31 steps count
    // from 60 and not from the note's own key. With 12 steps each key is itself a level, so the
    // offset above is 0.
    const auto edo31 = PolishSettings::forPitchDivision (31, 62.0);
    EXPECT_NEAR (edo31.stepSemitones, 12.0 / 31.0, 1e-12);
    EXPECT_DOUBLE_EQ (edo31.referenceOffset, 2.0) << "levels anchored at note 60";
}

// Points move to the beat grid only from close by. On a grid of 0.25, a point 0.05 beats off goes
// to beat 1, while one 0.09 off stays.
TEST (Polish, TimeQuantizeReachAndNeighbours)
{
    struct Case
    {
        double beat; // of the inner point, note at 0 of 4 beats
        double expected;
    };
    for (const auto& c : {Case{1.05, 1.0}, Case{1.09, 1.09}})
    {
        NoteData note = noteWith ({pt (0, 0), pt (c.beat / 4.0, 1), pt (1, 0)});
        PolishSettings s;
        // Turns pitch snapping off, so a change in the point can come only from its time.
        s.snapFraction = 0.0;
        s.spikeHeight = 0.5; // the inner point is essential: only the quantize acts
        polishPitchCurve (note, 0.25, s);
        ASSERT_EQ (note.PP.size (), 3u);
        EXPECT_NEAR (note.PP[1].t * 4.0, c.expected, 1e-9) << c.beat;
    }
    // On a grid of 1 beat, 0.25 is already beat 1 and 0.2501 is beat 1.0004. Moving the second
    // point onto the grid would put both at the same time.
    NoteData crowded = noteWith ({pt (0, 0), pt (0.25, 2), pt (0.2501, 0), pt (1, 0)});
    PolishSettings s;
    s.snapFraction = 0.0;
    s.spikeHeight = 0.5;
    polishPitchCurve (crowded, 1.0, s);
    EXPECT_NEAR (crowded.PP[2].t, 0.2501, 1e-12) << "a move within 1e-4 of a neighbour is refused";
}

TEST (Polish, PassingPlateauGoesAndLfoSpanStays)
{
    // A 0.2-beat flat spot in a rising glide (4-beat note), ramps longer than 0.03 beats.
    PitchCurve glide;
    for (int i = 0; i <= 40; ++i)
    {
        const double t = i / 40.0, b = t * 4;
        // The curve rises 3 semitones a beat, holds from beat 1.9 to 2.1, then goes on from the
        // height it had reached; subtracting 0.2 avoids a jump. The hold covers times 0.475 to
        // 0.525, the gap checked below.
        glide.push_back (pt (t, 3 * (b < 1.9 ? b : b < 2.1 ? 1.9 : b - 0.2)));
    }
    PolishSettings noSnap;
    noSnap.snapFraction = 0.0;
    NoteData note = noteWith (glide);
    EXPECT_TRUE (polishPitchCurve (note, 0.0, noSnap));
    EXPECT_LT (note.PP.size (), 6u) << "the glide becomes one segment";
    for (const auto& p : note.PP)
        EXPECT_FALSE (p.t > 0.47 && p.t < 0.53) << p.t;

    NoteData withLfo = noteWith (glide);
    PitchLfo lfo;
    lfo.t0 = 0.3;
    lfo.t1 = 0.6;
    withLfo.LFO = {lfo};
    const auto before = withLfo.PP;
    // Grid and pitch snapping are both on, and the plateau lies inside the LFO's span. The 13
    // points from 0.3 to 0.6 must still be there with exactly equal values, hence the comparison
    // with ==.
    polishPitchCurve (withLfo, 0.25, PolishSettings{});
    for (const auto& original : before)
        if (original.t >= 0.3 && original.t <= 0.6)
        {
            const bool kept =
                std::any_of (withLfo.PP.begin (), withLfo.PP.end (),
                             [&] (const PitchPoint& p) { return p.t == original.t && p.p == original.p; });
            EXPECT_TRUE (kept) << original.t;
        }
    // No anchors were set above, so polishing has to find the points at the span's ends itself.
    EXPECT_NEAR (withLfo.PP[(size_t) withLfo.LFO[0].ai0].t, 0.3, 1e-12);
    EXPECT_NEAR (withLfo.PP[(size_t) withLfo.LFO[0].ai1].t, 0.6, 1e-12);
}

TEST (VibratoCapture, RecoversRateAndDepthOfASungVibrato)
{
    for (const char* kind : {"vibrato", "noisy"})
    {
        auto take = numpyTake (kind);
        ASSERT_EQ (take.size (), 401u);
        NoteData note = noteWith (take);
        LFODetect::Report report;
        ASSERT_EQ (LFODetect::run (note, LFODetect::Settings::standard (), &report), 1) << report.swings;
        ASSERT_EQ (note.LFO.size (), 1u);
        const auto& lfo = note.LFO[0];
        // LFO times are shares of the note, and the take lasts 2 s. Cycles divided by these
        // seconds give the rate.
        const double seconds = (lfo.t1 - lfo.t0) * 2.0;
        EXPECT_NEAR (lfo.cy / seconds, 5.5, 0.3) << "rate in Hz";
        EXPECT_NEAR (lfo.dp, 0.5, 0.1);
        EXPECT_LT (note.PP.size (), take.size () / 4) << "the wobble became a centre line";
        EXPECT_FALSE (lfo.GP.empty ());
        EXPECT_GE (lfo.ai0, 0);
        EXPECT_LT (lfo.ai0, lfo.ai1);
        double sum = 0.0;
        int count = 0;
        for (const auto& p : take)
            if (p.t > lfo.t0 && p.t < lfo.t1)
            {
                // pitchOffsetAt includes the LFO, so this compares the whole replacement with the
                // sung pitch. A bare centre line would miss a sine of depth 0.5 by about 0.35 on
                // average (0.5 / sqrt 2), well above the 0.12 allowed.
                const double e = note.pitchOffsetAt (p.t) - p.p;
                sum += e * e;
                ++count;
            }
        EXPECT_LT (std::sqrt (sum / count), 0.12) << "the LFO follows the take";
    }
}

// Nothing here may be taken for a vibrato: a single slide, irregular noise, too few points, and a
// regular wobble that is too small. A result of 0 also means that the pitch points keep their
// number.
TEST (VibratoCapture, GlidesNoiseAndShortTakesAreLeftAlone)
{
    for (const char* kind : {"glide", "jitter"})
    {
        NoteData note = noteWith (numpyTake (kind));
        const auto before = note.PP.size ();
        LFODetect::Report report;
        EXPECT_EQ (LFODetect::run (note, LFODetect::Settings::standard (), &report), 0) << kind;
        EXPECT_EQ (note.PP.size (), before) << kind;
    }

    PitchCurve fifteen;
    // Full swings between -1 and 1 at every point, so it is the number of points and not the size
    // that rules this take out.
    for (int i = 0; i < 15; ++i)
        fifteen.push_back (pt (i / 14.0, (i % 2) != 0 ? 1.0 : -1.0));
    NoteData shortTake = noteWith (fifteen);
    LFODetect::Report report;
    EXPECT_EQ (LFODetect::run (shortTake, {}, &report), 0);
    EXPECT_EQ (report.swings, 0) << "too few points: the report stays empty";

    // A long vibrato of 0.1 semitone swings: turning points but no big swing.
    PitchCurve small;
    for (int i = 0; i <= 400; ++i)
        small.push_back (pt (i / 400.0, 0.05 * std::sin (i * 0.3)));
    NoteData tiny = noteWith (small);
    EXPECT_EQ (LFODetect::run (tiny, {}, &report), 0);
    EXPECT_GT (report.swings, 6);
    // What the note menu's toast reads: no fit tried, no irregular run, no steady cycle.
    EXPECT_EQ (report.candidates, 0);
    EXPECT_EQ (report.irregularRuns, 0);
    // Two swings make one cycle, and the integer division drops an odd one, so a run of 1 still
    // counts as no cycle.
    EXPECT_EQ (report.longestRun / 2, 0);
}

TEST (TakeFinishing, RunsOnceAndKeepsLfoSpans)
{
    auto take = numpyTake ("vibrato");
    NoteData note = noteWith (take);
    // freshTake is what lets simplifyRecordedTake work. The call clears it even in mode none, so
    // the musical call that follows finds it off and leaves the points alone.
    note.freshTake = true;
    note.simplifyRecordedTake (false, simplifyNone, 0.25, 1.0, 0.75, false);
    EXPECT_FALSE (note.freshTake);
    EXPECT_EQ (note.PP.size (), take.size ()) << "mode none changes nothing";
    note.simplifyRecordedTake (false, simplifyMusical, 0.25, 1.0, 0.75, false);
    EXPECT_EQ (note.PP.size (), take.size ()) << "a take is finished once";

    // Geometric with a captured LFO keeps the pitch points; the lanes are still reduced.
    NoteData captured = noteWith (take);
    ASSERT_EQ (LFODetect::run (captured, LFODetect::Settings::standard ()), 1);
    for (int i = 0; i <= 200; ++i)
    {
        AutomationPoint p;
        p.t = i / 200.0;
        // A straight ramp of 201 points, which a few points can describe without loss. That makes
        // it easy to see whether the lane was reduced.
        p.v = 0.5 + 0.3 * i / 200.0;
        captured.PressP.push_back (p);
    }
    const auto points = captured.PP;
    // Both modes start from a copy of the same captured note, and the flag is set again so that
    // each copy counts as fresh.
    auto geometric = captured;
    geometric.freshTake = true;
    geometric.simplifyRecordedTake (false, simplifyGeometric, 0.25, 0.5, 0.75, true);
    EXPECT_EQ (geometric.PP.size (), points.size ());
    EXPECT_LT (geometric.PressP.size (), 10u);

    auto musical = captured;
    musical.freshTake = true;
    musical.simplifyRecordedTake (false, simplifyMusical, 0.25, 0.5, 0.75, true);
    const auto& lfo = musical.LFO[0];
    // Points before the span may have been removed, so the anchors need new indices. Looking the
    // times up through them shows that they still name the span's ends.
    EXPECT_NEAR (musical.PP[(size_t) lfo.ai0].t, lfo.t0, 1e-9);
    EXPECT_NEAR (musical.PP[(size_t) lfo.ai1].t, lfo.t1, 1e-9);
    for (const auto& p : points)
    {
        if (p.t < lfo.t0 || p.t > lfo.t1)
            continue;
        const bool kept = std::any_of (musical.PP.begin (), musical.PP.end (),
                                       [&] (const PitchPoint& q) { return q.t == p.t && q.p == p.p; });
        EXPECT_TRUE (kept) << p.t;
    }
}

TEST (TakeFinishing, DenseTakeBecomesFewPointsWithinTolerance)
{
    PitchCurve take;
    juce::Random random (11);
    for (int i = 0; i < 4000; ++i)
    {
        const double t = i / 3999.0;
        // Flat at 0, a rise of 3 semitones between times 0.25 and 0.35, then flat at 3. The noise
        // added below stays within 0.01 either way.
        const double y = t < 0.25 ? 0.0 : t < 0.35 ? (t - 0.25) * 30 : 3.0;
        take.push_back (pt (t, y + (random.nextDouble () - 0.5) * 0.02));
    }
    NoteData note = noteWith (take, 0.0, 8.0);
    note.freshTake = true;
    note.simplifyRecordedTake (false, simplifyMusical, 0.25, 0.5, 0.75, false);
    EXPECT_LT (note.PP.size (), 20u);
    double worst = 0.0;
    // Measured at all 4000 recorded times and not just at the points that were kept, so a corner
    // cut off between two kept points shows up too.
    for (const auto& p : take)
        worst = std::max (worst, std::abs (evaluatePitchCurve (note.PP, p.t) - p.p));
    EXPECT_LT (worst, 0.15);
}
