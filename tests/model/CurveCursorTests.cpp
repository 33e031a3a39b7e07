/*
 * Holds the cursors, which remember where they last read in a curve, to the results of the plain
 * evaluators, which start afresh at each call. randomCurve and queryTimes make curves and awkward
 * orders of reading, and expectCursorMatches sends them through single reads, runs of reads and
 * reads near a given point, with and without a prebuilt table. The note tests do the same for a
 * whole note with its pitch points and LFOs. Since the cursor's state depends on earlier reads,
 * the order of the times matters as much as their values.
 */
#include "model/CurveCursor.h"
#include "model/CurveMath.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace quirkstave;
using quirkstave::test::pp;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity ();
const double notANumber = std::nan ("");

// Equal to the last bit, NaN with NaN included: the cursor must not move a result by one ulp.
bool sameBits (double a, double b)
{
    // Comparing bytes tells 0.0 from -0.0, which == would treat as equal. NaN needs the second
    // test because two NaNs may differ in their bits.
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

// Times never fall here, so the curves are in order; disordered ones are built by hand in the
// tests. A gap is at most 1 / points, while an out-handle may reach 1.2 / points, so some handles
// extend past their segment.
PitchCurve randomCurve (std::mt19937& random, int points, bool curved)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0), value (-3.0, 3.0), handle (-0.4, 0.4);
    PitchCurve c;
    double t = unit (random) * 0.1;
    for (int i = 0; i < points; ++i)
    {
        // Now and then two points share a time (a step), or the gap is shorter than a segment the
        // evaluator reads as one.
        const double r = unit (random);
        t += r < 0.1 ? 0.0 : r < 0.2 ? 0.00005 : unit (random) / points;
        auto pt = pp (t, value (random));
        if (curved && unit (random) < 0.7)
            pt.hix = handle (random) / points, pt.hiy = value (random), pt.hox = handle (random) / points * 3.0,
            pt.hoy = value (random);
        c.push_back (pt);
    }
    return c;
}

// Times to ask, in the orders a caller uses: rising in fine steps (through every point's own time),
// repeated, falling, jumping about, and outside the curve.
std::vector<double> queryTimes (const PitchCurve& c, std::mt19937& random)
{
    std::vector<double> times;
    // The steps run from -20/240 to 260/240, a little outside 0..1 on both sides.
    for (int i = -20; i <= 260; ++i)
        times.push_back (i / 240.0);
    // Asking for a point's time twice, then one representable step below and above it, hits the
    // places where a cursor could settle on the wrong neighbouring segment.
    for (const auto& pt : c)
        times.push_back (pt.t), times.push_back (pt.t), times.push_back (std::nextafter (pt.t, -inf)),
            times.push_back (std::nextafter (pt.t, inf));
    for (int i = 260; i >= -20; i -= 7)
        times.push_back (i / 240.0);
    std::uniform_real_distribution<double> wide (-0.5, 1.5);
    for (int i = 0; i < 200; ++i)
        times.push_back (wide (random));
    // Ordinary times follow the infinities, NaN and the huge values, so a cursor that let such a
    // read spoil its position would fail on the reads after it.
    for (double t : {-inf, inf, notANumber, 0.0, -0.0, 1.0, 1e300, -1e300, 0.5, 0.5, 0.5})
        times.push_back (t);
    return times;
}

// Runs each way of reading over the same times and compares with evaluatePitchCurve. The count of
// mismatches is shared by all of them: wrong++ counts each one, but just the first three are
// printed, so one broken curve does not flood the log.
void expectCursorMatches (const PitchCurve& c, const std::vector<double>& times, const std::string& name)
{
    // One cursor serves all the times in turn, so its remembered position is carried from one read
    // to the next.
    PitchCurveCursor cursor (c);
    int wrong = 0;
    for (size_t i = 0; i < times.size (); ++i)
    {
        const double expected = evaluatePitchCurve (c, times[i]), actual = cursor.valueAt (times[i]);
        if (! sameBits (expected, actual) && wrong++ < 3)
            ADD_FAILURE () << name << ": at t " << times[i] << " (query " << i << ") " << actual << " instead of "
                           << expected;
    }
    // The rest is read through the points and through their table, the same.
    PitchCurveTable table;
    table.build (c);
    // The null entry makes the cursor read the points themselves. Both ways must give the same
    // bits, so the table can change the speed but not the result.
    const PitchCurveTable* const ways[] = {nullptr, &table};
    for (const PitchCurveTable* const& through : ways)
    {
        const std::string how = name + (through == nullptr ? "" : " (by its table)");
        // Read in runs (one, a few, many at a time), in place, with single reads between them.
        PitchCurveCursor batch (c, through);
        // The array starts as a copy of the times and is overwritten with the values, which checks
        // that input and output may be the same memory.
        std::vector<double> values = times;
        // The run lengths go 1, 4, 13, 6, 2, 7, 5, 16 and so on through 1..17 except 8, then
        // repeat. The step adds the run just read before the next length is worked out.
        for (size_t i = 0, run = 1; i < values.size (); i += run, run = run * 3 % 17 + 1)
        {
            const size_t n = std::min (run, values.size () - i);
            // Lengths 4, 12 and 16 are read one value at a time, so single reads and runs take
            // turns on the same cursor and have to agree on its state.
            if (run % 4 == 0)
                for (size_t k = i; k < i + n; ++k)
                    values[k] = batch.valueAt (values[k]);
            else
                batch.valuesAt (values.data () + i, values.data () + i, n);
        }
        for (size_t i = 0; i < times.size (); ++i)
            if (! sameBits (evaluatePitchCurve (c, times[i]), values[i]) && wrong++ < 3)
                ADD_FAILURE () << how << ": read in runs at t " << times[i] << " (query " << i << ") " << values[i];
        // And all in one run, into another array.
        PitchCurveCursor whole (c, through);
        std::vector<double> all (times.size ());
        whole.valuesAt (times.data (), all.data (), times.size ());
        for (size_t i = 0; i < times.size (); ++i)
            if (! sameBits (evaluatePitchCurve (c, times[i]), all[i]) && wrong++ < 3)
                ADD_FAILURE () << how << ": read in one run at t " << times[i] << " (query " << i << ") " << all[i];
        // Read near a point: its own, its neighbours, a far one and one past the end.
        PitchCurveCursor near (c, through);
        // The point is a hint about where to look and must not alter the value, however wrong it
        // is. The modulus is size + 1, which covers the index one past the end and also keeps an
        // empty curve from dividing by zero.
        for (size_t i = 0; i < times.size (); ++i)
            for (size_t point :
                 {i % (c.size () + 1), i % (c.size () + 1) + 1, c.size () / 2, c.size () + 3, ~(size_t) 0})
            {
                const double expected = evaluatePitchCurve (c, times[i]), actual = near.valueNear (times[i], point);
                if (! sameBits (expected, actual) && wrong++ < 3)
                    ADD_FAILURE () << how << ": near point " << point << " at t " << times[i] << " " << actual
                                   << " instead of " << expected;
            }
        for (size_t k = 0; k < c.size (); ++k)
            for (double t : {c[k].t, std::nextafter (c[k].t, -inf), std::nextafter (c[k].t, inf)})
                if (! sameBits (evaluatePitchCurve (c, t), near.valueNear (t, k)) && wrong++ < 3)
                    ADD_FAILURE () << how << ": near its own point " << k << " at t " << t;
        // Near reads in one go: every point's own time and its neighbours', then the query times
        // each near some point, a far one or none.
        std::vector<double> nearTimes;
        // Times and points are parallel arrays, so each push to one goes with a push to the other.
        std::vector<size_t> nearPoints;
        for (size_t k = 0; k < c.size (); ++k)
            for (double t : {c[k].t, std::nextafter (c[k].t, -inf), std::nextafter (c[k].t, inf)})
                nearTimes.push_back (t), nearPoints.push_back (k);
        for (size_t i = 0; i < times.size (); ++i)
            nearTimes.push_back (times[i]), nearPoints.push_back (i % 3 == 0 ? ~(size_t) 0 : i % (c.size () + 2));
        // And every point's own time in a row, then just before and just after each, then halfway
        // to the next point (where a curved segment read as straight is far off).
        for (const auto next : {0.0, -inf, inf})
            for (size_t k = 0; k < c.size (); ++k)
                nearTimes.push_back (next == 0.0 ? c[k].t : std::nextafter (c[k].t, next)), nearPoints.push_back (k);
        // Written as k + 1 < size so that an empty curve, whose size is unsigned, does not wrap
        // around.
        for (size_t k = 0; k + 1 < c.size (); ++k)
            nearTimes.push_back (c[k].t + (c[k + 1].t - c[k].t) * 0.5), nearPoints.push_back (k);
        // The first run length takes the whole list at once. The second splits it into fives, with
        // the last run shortened, so one cursor has to carry its state across calls. queryTimes
        // adds fixed times, so the list is not empty and the step cannot be 0.
        for (size_t run : {nearTimes.size (), (size_t) 5})
        {
            PitchCurveCursor many (c, through);
            std::vector<double> read (nearTimes.size ());
            for (size_t i = 0; i < nearTimes.size (); i += run)
                many.valuesNear (nearTimes.data () + i, nearPoints.data () + i, read.data () + i,
                                 std::min (run, nearTimes.size () - i));
            for (size_t i = 0; i < nearTimes.size (); ++i)
                if (! sameBits (evaluatePitchCurve (c, nearTimes[i]), read[i]) && wrong++ < 3)
                    ADD_FAILURE () << how << ": near point " << nearPoints[i] << " in one go at t " << nearTimes[i]
                                   << " " << read[i];
        }
    }
    EXPECT_EQ (wrong, 0) << name;
}
} // namespace

// The named curves cover forms that random ones do not reach: no points or a single one, NaN or
// infinite times, points out of order, and org flags at the end or in the middle. Each fails under
// its own name.
TEST (PitchCurveCursor, ReadsExactlyWhatTheEvaluatorReads)
{
    auto withOrg = PitchCurve{pp (0, 0), pp (0.3, 1), pp (0.6, -1), pp (0.8, 2), pp (0.9, 4)};
    withOrg[3].org = withOrg[4].org = true;
    // The evaluator's search meets the stray point first; the cursor finds it only after some reads.
    PitchCurve strayInTheMiddle;
    for (int i = 0; i < 200; ++i)
        strayInTheMiddle.push_back (pp (i / 199.0, std::sin (i * 0.3)));
    // By its index this point belongs near 0.5, so moving it to 0.001 breaks the order halfway
    // along the list.
    strayInTheMiddle[100].t = 0.001;
    // Straight segments with one curved among them, curved by the out-handle of its first point
    // alone: each segment's own flag tells it from its neighbours.
    PitchCurve oneCurvedInNine;
    // Points are 1/63, about 0.016, apart, so a handle of 0.005 stays within its segment. Points
    // 4, 13, 22 and so on carry it, and the segments between them are straight.
    for (int i = 0; i < 64; ++i)
        oneCurvedInNine.push_back (i % 9 == 4 ? pp (i / 63.0, std::sin (i * 0.7), 0, 0, 0.005, 0.4)
                                              : pp (i / 63.0, std::sin (i * 0.7)));
    auto innerOrg = withOrg;
    // Clearing the flag on the last point leaves point 3 as an org point with an ordinary one
    // after it, unlike the trailing pair above.
    innerOrg[4].org = false;
    const struct
    {
        const char* name;
        PitchCurve curve;
    } fixed[] = {
        {"empty", {}},
        {"one point", {pp (0.5, 2)}},
        {"one point at the start", {pp (0.00005, 4)}},
        {"one point with an in-handle", {pp (0.4, 2, -0.2, 1.5)}},
        {"one point past the end", {pp (1.5, -2)}},
        {"straight", {pp (0, 0), pp (0.25, 1), pp (0.5, -1), pp (1, 0.5)}},
        {"curved", test::curvedPitch (12)},
        {"handles beyond the segment", {pp (0, 0, 0, 0, 5.0, 1.0), pp (0.5, 2, -3.0, 1.0, 0.7, -2.0), pp (1, 0)}},
        {"a step: two points at one time", {pp (0, 0), pp (0.5, 1), pp (0.5, 3), pp (1, 2)}},
        {"trailing org points", withOrg},
        {"an org point inside", innerOrg},
        {"all org",
         {[]
          {
              auto p = pp (0.2, 1);
              p.org = true;
              return p;
          }(),
          []
          {
              auto p = pp (0.7, 3);
              p.org = true;
              return p;
          }()}},
        {"unordered", {pp (0, 0), pp (0.8, 0.4), pp (0.2, 0.6), pp (0.9, 0.8)}},
        {"a NaN time", {pp (0, 0.2), pp (notANumber, 0.4), pp (1, 0.8)}},
        {"out of order in the middle of a long curve", strayInTheMiddle},
        {"straight but for one segment in nine", oneCurvedInNine},
        {"times beyond 0..1", {pp (-0.5, 1), pp (0.3, -1), pp (1.7, 2)}},
        {"infinite end times", {pp (-inf, 1), pp (0.3, -1), pp (inf, 2)}},
    };
    // A fixed seed repeats the same curves and times on each run, so a failure can be reproduced
    // by its name and round.
    std::mt19937 random (7);
    for (const auto& c : fixed)
        expectCursorMatches (c.curve, queryTimes (c.curve, random), c.name);
    for (int round = 0; round < 60; ++round)
    {
        // The count is 2 + (round * 3) % 150, which gives 2, 5, 8 and so on up to 149, then starts
        // again at round 50. Rounds divisible by 3 have no handles.
        const int points = 2 + round * 3 % 150;
        const auto c = randomCurve (random, points, round % 3 != 0);
        expectCursorMatches (c, queryTimes (c, random), "random curve " + std::to_string (round));
    }
}

TEST (PitchCurveCursor, TheFirstPointsTimeReadsAsTheEvaluatorAfterAReadJustPastIt)
{
    // A step at the first point: at its time the evaluator reads the first point, not the
    // segment that begins there and holds the reads just after it.
    const PitchCurve c{pp (0.2, 1.0), pp (0.2, 3.0), pp (0.6, -1.0), pp (1.0, 0.5)};
    for (int how = 0; how < 3; ++how)
    {
        PitchCurveCursor cursor (c);
        // The read at 0.3 leaves the cursor in the segment that starts at the second point, whose
        // value is 3. Going back to exactly 0.2 must give the first point's 1, while the next
        // representable time above 0.2 belongs to the segment again.
        double times[] = {0.3, 0.2, 0.25, std::nextafter (0.2, 1.0), 0.2};
        double values[5];
        if (how == 0)
            for (int i = 0; i < 5; ++i)
                values[i] = cursor.valueAt (times[i]);
        else if (how == 1)
            cursor.valuesAt (times, values, 5);
        else
            for (int i = 0; i < 5; ++i)
                values[i] = cursor.valueNear (times[i], (size_t) i % 2);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE (sameBits (values[i], evaluatePitchCurve (c, times[i]))) << how << " at " << times[i];
    }
}

TEST (PitchCurveCursor, ACurveOutOfOrderFarAlongReadsAsTheEvaluatorFromTheFirstRead)
{
    // The cursor learns a long curve's order a few points a read; before it knows, it must not step.
    PitchCurve stray;
    for (int i = 0; i < 200; ++i)
        stray.push_back (pp (i / 199.0, std::sin (i * 0.3)));
    stray[100].t = 0.001;
    // Each start gets a new cursor and three close, rising reads. That is the pattern in which
    // stepping forward from the last segment is tempting, before the stray at index 100 has been
    // noticed.
    for (double first : {0.2, 0.05, 0.7})
    {
        PitchCurveCursor cursor (stray);
        for (double t : {first, first + 0.01, first + 0.02})
            EXPECT_TRUE (sameBits (cursor.valueAt (t), evaluatePitchCurve (stray, t)))
                << "from " << first << " at " << t;
    }
}

TEST (PitchCurveCursor, AnEmptyCursorReadsZeroAndReadingAllocatesNothing)
{
    PitchCurveCursor none;
    EXPECT_EQ (none.valueAt (0.5), 0.0);
    const auto c = test::curvedPitch (40);
    PitchCurveCursor cursor (c);
    double sum = 0.0;
    // The scope opens after the curve and the cursor exist, so it counts what the reads allocate
    // and not their construction.
    test::AllocationScope scope;
    for (int i = 0; i <= 1000; ++i)
        sum += cursor.valueAt (i / 1000.0);
    EXPECT_EQ (scope.count (), 0u);
    // Using the sum gives the reads an effect, so they cannot be left out as unused work.
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (NotePitchCursor, ReadsExactlyWhatTheNoteReads)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    // GP is filled by hand over t0..t1, which allows any number of points, including none. The max
    // keeps a single point from dividing by zero.
    auto lfoOver = [&] (double t0, double t1, int points)
    {
        PitchLfo lfo;
        lfo.t0 = t0, lfo.t1 = t1;
        for (int k = 0; k < points; ++k)
            lfo.GP.push_back (pp (t0 + (t1 - t0) * k / std::max (1, points - 1), std::sin (k * 0.9)));
        return lfo;
    };
    // An LFO without points, overlapping spans, an inverted span and a length that is tiny or NaN
    // each touch the choice of which curve applies at a beat. The case with six LFOs goes beyond
    // what the cursor keeps, and its results must still match.
    const struct
    {
        const char* name;
        double len;
        double origin;
        bool pitch;
        std::vector<PitchLfo> lfos;
    } cases[] = {
        {"no curves", 2.0, NoteData::noCurveOrigin, false, {}},
        {"pitch only", 2.0, NoteData::noCurveOrigin, true, {}},
        {"one LFO over the end", 1.5, NoteData::noCurveOrigin, true, {lfoOver (0.3, 1.0, 121)}},
        {"an LFO without points, then one",
         1.0,
         NoteData::noCurveOrigin,
         true,
         {lfoOver (0.0, 0.5, 0), lfoOver (0.2, 0.6, 30)}},
        {"overlapping LFOs, the first wins",
         1.0,
         NoteData::noCurveOrigin,
         true,
         {lfoOver (0.2, 0.6, 30), lfoOver (0.4, 0.9, 25)}},
        {"more LFOs than the cursor keeps",
         3.0,
         NoteData::noCurveOrigin,
         true,
         {lfoOver (0.0, 0.1, 5), lfoOver (0.1, 0.2, 5), lfoOver (0.2, 0.3, 5), lfoOver (0.3, 0.4, 5),
          lfoOver (0.5, 0.7, 9), lfoOver (0.8, 0.95, 12)}},
        {"an inverted span", 1.0, NoteData::noCurveOrigin, true, {lfoOver (0.7, 0.2, 10)}},
        {"timed from an earlier origin", 2.0, -1.25, true, {lfoOver (0.3, 0.8, 40)}},
        {"too short", 0.00005, NoteData::noCurveOrigin, true, {lfoOver (0.3, 0.8, 40)}},
        {"NaN length", notANumber, NoteData::noCurveOrigin, true, {}},
    };
    for (const auto& c : cases)
    {
        NoteData note;
        note.start = 4.0;
        note.len = c.len;
        note.curveOriginBeat = c.origin;
        if (c.pitch)
            note.PP = randomCurve (random, 50, true);
        note.LFO = c.lfos;
        std::vector<double> beats;
        // A NaN length would make every beat NaN, so a span of 1 is used to place the beats while
        // the note itself keeps its NaN.
        const double span = std::isfinite (c.len) ? c.len : 1.0;
        for (int i = -30; i <= 330; ++i)
            beats.push_back (note.start + span * i / 300.0);
        for (const auto& pt : note.PP)
            beats.push_back (note.start + pt.t * span);
        for (int i = 0; i < 300; ++i)
            beats.push_back (note.start + span * (unit (random) * 1.4 - 0.2));
        for (double b : {note.start, note.start, -inf, inf, notANumber})
            beats.push_back (b);
        NotePitchCursor cursor (note);
        int wrong = 0;
        for (double beat : beats)
        {
            const double expected = note.pitchOffsetAtBeat (beat), actual = cursor.offsetAtBeat (beat);
            if (! sameBits (expected, actual) && wrong++ < 3)
                ADD_FAILURE () << c.name << ": at beat " << beat << " " << actual << " instead of " << expected;
            // The same cursor is asked by beat and by position in turn, so the two kinds of read
            // must not disturb each other's state.
            const double position = (beat - note.start) / span;
            if (! sameBits (note.pitchOffsetAt (position), cursor.offsetAt (position)) && wrong++ < 3)
                ADD_FAILURE () << c.name << ": at position " << position;
        }
        // Each point's own time read near it, with the right curve and with wrong ones.
        NotePitchCursor near (note);
        // Curve -1 stands for the note's own PP, and 0 upwards for the LFO with that index.
        for (int curve = -1; curve < (int) note.LFO.size (); ++curve)
        {
            const auto& points = curve < 0 ? note.PP : note.LFO[(size_t) curve].GP;
            for (size_t k = 0; k < points.size (); ++k)
                for (int asked : {curve, curve + 1, -1})
                {
                    const double beat = note.start + points[k].t * span;
                    const double expected = note.pitchOffsetAtBeat (beat),
                                 actual = near.offsetAtBeatNear (beat, asked, k);
                    if (! sameBits (expected, actual) && wrong++ < 3)
                        ADD_FAILURE () << c.name << ": near point " << k << " of curve " << asked << " " << actual
                                       << " instead of " << expected;
                }
        }
        // The note's tables, read by some of the cursors below.
        NotePitchTables tables;
        // Built once, after the note is complete, because the cursors below read through these
        // tables.
        tables.build (note);
        // And many near reads of one curve at once: its own points (every one, every third, with a
        // stray index and a point past the end among them), asked as that curve and as others.
        for (int curve = -1; curve <= (int) note.LFO.size (); ++curve)
            for (size_t every : {(size_t) 1, (size_t) 3})
                for (int asked : {curve, curve + 1, -1})
                {
                    const PitchCurve none;
                    const auto& points = curve < 0                        ? note.PP
                                         : curve < (int) note.LFO.size () ? note.LFO[(size_t) curve].GP
                                                                          : none;
                    std::vector<double> at, read;
                    std::vector<size_t> indices;
                    for (size_t k = 0; k < points.size (); k += every)
                        at.push_back (note.start + points[k].t * span), indices.push_back (k);
                    for (size_t k = 0; k < beats.size (); k += 37)
                        at.push_back (beats[k]), indices.push_back (k % 2 == 0 ? points.size () + k : k % 5);
                    // Tables are passed when the curve asked for is the right one and left out
                    // otherwise, so both ways of reading are used.
                    NotePitchCursor batch (note, asked == curve ? &tables : nullptr);
                    read = at;
                    // With every point, the whole array is read at once and overwritten in place.
                    // With every third, it is read in runs of 9 into a separate array, and the
                    // cursor keeps its state between them.
                    if (every == 1)
                        batch.offsetsAtBeatsNear (read.data (), asked, indices.data (), read.data (), read.size ());
                    else
                        for (size_t i = 0; i < at.size (); i += 9)
                            batch.offsetsAtBeatsNear (at.data () + i, asked, indices.data () + i, read.data () + i,
                                                      std::min ((size_t) 9, at.size () - i));
                    for (size_t i = 0; i < at.size (); ++i)
                        if (! sameBits (note.pitchOffsetAtBeat (at[i]), read[i]) && wrong++ < 3)
                            ADD_FAILURE () << c.name << ": read near in one go, curve " << curve << " asked as "
                                           << asked << " at beat " << at[i] << " " << read[i];
                }
        for (double beat : beats)
            if (! sameBits (note.pitchOffsetAtBeat (beat), near.offsetAtBeatNear (beat, 0, 3)) && wrong++ < 3)
                ADD_FAILURE () << c.name << ": near a point far from beat " << beat;
        // All at once and in runs, in place and into another array.
        for (size_t run : {beats.size (), (size_t) 7, (size_t) 1})
        {
            // Single reads go without the tables and the longer runs with them. Runs of 7 write to
            // a second array, the others overwrite their input.
            NotePitchCursor batch (note, run == 1 ? nullptr : &tables);
            std::vector<double> offsets = beats, apart (beats.size ());
            for (size_t i = 0; i < beats.size (); i += run)
            {
                const size_t n = std::min (run, beats.size () - i);
                if (run == 7)
                    batch.offsetsAtBeats (beats.data () + i, apart.data () + i, n);
                else
                    batch.offsetsAtBeats (offsets.data () + i, offsets.data () + i, n);
            }
            if (run == 7)
                offsets = apart;
            for (size_t i = 0; i < beats.size (); ++i)
                if (! sameBits (note.pitchOffsetAtBeat (beats[i]), offsets[i]) && wrong++ < 3)
                    ADD_FAILURE () << c.name << ": read in runs of " << run << " at beat " << beats[i] << " "
                                   << offsets[i];
        }
        EXPECT_EQ (wrong, 0) << c.name;
    }
}

TEST (PitchCurveCursor, ATableOfAnotherSizeIsNotRead)
{
    // A table left from an earlier curve (a point since added) must not be walked.
    const PitchCurve before{pp (0, 0), pp (0.5, 2), pp (1, 0)};
    // The two curves differ clearly at 0.25: the new one is at -3 there, while the old table would
    // give 1, halfway from 0 to 2. The table describes 3 points and the curve has 4, and that
    // difference must send the cursor to the points themselves.
    const PitchCurve after{pp (0, 0), pp (0.25, -3), pp (0.5, 2), pp (1, 0)};
    PitchCurveTable table;
    table.build (before);
    PitchCurveCursor cursor (after, &table);
    std::vector<double> times, values;
    for (int i = 0; i <= 40; ++i)
        times.push_back (i / 40.0);
    values.resize (times.size ());
    cursor.valuesAt (times.data (), values.data (), times.size ());
    for (size_t i = 0; i < times.size (); ++i)
        EXPECT_TRUE (sameBits (evaluatePitchCurve (after, times[i]), values[i])) << "at t " << times[i];
}
