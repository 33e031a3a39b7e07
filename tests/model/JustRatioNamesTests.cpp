/*
 * Compares the just-ratio table, its name lookups and the nearest-ratio search with values worked
 * out independently, partly by a python3 child process. The ratio texts or a script go out to
 * Python, one line comes back per row or step, and the C++ results are matched to those lines by
 * position or by the pitch they repeat. The other tests use fixed cents values placed on either
 * side of a tolerance or an octave edge. The Python tests need /usr/bin/python3 to exist.
 */
#include "model/JustRatioNames.h"

#include <gtest/gtest.h>

using namespace quirkstave;

// Python's own log2 gives every row's cents: the table and the ratio reader must both agree with it.
TEST (JustRatioNames, EveryRowMatchesPythonsLog2)
{
    const auto& rows = justRatioTable ();
    ASSERT_EQ (rows.size (), 38u);

    // The ratio texts are added after the script, so Python sees them as sys.argv[1:] and prints
    // their cents in table order.
    juce::StringArray args{"/usr/bin/python3", "-c",
                           "import math,sys\n"
                           "for r in sys.argv[1:]:\n"
                           "    n,d=map(int,r.split('/'))\n"
                           "    print('%.9f' % (1200*math.log2(n/d)))"};
    for (const auto& row : rows)
        args.add (row.ratio);
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (args));
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    python.waitForProcessToFinish (20000);
    ASSERT_EQ (lines.size (), 38);

    // Starts below zero so that a first row of 0 cents still passes the strict ascending check.
    double previous = -1.0;
    for (int i = 0; i < 38; ++i)
    {
        const double reference = lines[i].getDoubleValue ();
        // 0.0005 leaves room for table cents rounded to three decimals; the reader computes its
        // value and is held to 1e-6.
        EXPECT_NEAR (rows[(size_t) i].cents, reference, 0.0005) << rows[(size_t) i].ratio;
        EXPECT_NEAR (ratioTextToCents (rows[(size_t) i].ratio), reference, 1e-6) << rows[(size_t) i].ratio;
        EXPECT_GT (rows[(size_t) i].cents, previous) << "ascending";
        previous = rows[(size_t) i].cents;
        // Each row names itself exactly, in any octave.
        EXPECT_EQ (exactJustRatioName (reference + 2400.0), rows[(size_t) i].ratio);
    }
}

TEST (JustRatioNames, NearestRatioWithinThreeCents)
{
    // Cents are folded into one octave first: -498.045 + 1200 = 701.955 gives 3/2. The limit shows
    // at 243/128 (1109.775), where 1112.7 is 2.925 away and named but 1112.8 is 3.025 away and
    // not. Folding does not reach over the top edge, so 1199.0 gets no label though the octave is
    // 1 cent off.
    struct
    {
        double cents;
        const char* label;
    } cases[] = {
        {701.955, "3/2"}, {700.0, "3/2"},    {-498.045, "3/2"},     {1199.0, ""},        {589.2, "1024/729"},
        {386.3, "5/4"},   {2786.314, "5/4"}, {0.0, "1/1"},          {-2.9, ""},          {1196.0, ""},
        {150.0, "12/11"}, {45.0, ""},        {1109.775, "243/128"}, {1112.7, "243/128"}, {1112.8, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (ratioLabelForCents (c.cents), c.label) << c.cents;
}

TEST (JustRatioNames, ExactNamesOnlyWithinAHundredthOfACent)
{
    EXPECT_EQ (exactJustRatioName (700.0), "");
    // 3/2 is 701.955, so 701.96 is 0.005 away and named, while 701.97 is 0.015 away and not.
    EXPECT_EQ (exactJustRatioName (701.96), "3/2");
    EXPECT_EQ (exactJustRatioName (701.97), "");
    EXPECT_EQ (exactJustRatioName (386.3137), "5/4");
    // A hair below the octave is the unison.
    EXPECT_EQ (exactJustRatioName (1199.995), "1/1");
    EXPECT_EQ (exactJustRatioName (std::numeric_limits<double>::quiet_NaN ()), "");
}

TEST (JustRatioNames, RatioTextsThatAreNotRatiosReadAsZero)
{
    EXPECT_NEAR (ratioTextToCents ("3/2"), 701.955, 0.001);
    // A lone number reads as that number over 1 and is not folded into the octave: about 2786.3,
    // not 386.3.
    EXPECT_NEAR (ratioTextToCents ("5"), 1200.0 * std::log2 (5.0), 1e-9);
    for (const char* text : {"0/2", "3/0", "/2", "3/", "", "x/y", "-3/2"})
        EXPECT_EQ (ratioTextToCents (text), 0.0) << text;
}

TEST (JustRatioNames, NearestDegreeLooksAcrossTheOctaveEdges)
{
    const std::vector<double> degrees{0.0, 386.3, 702.0};
    // 1190 is 10 from the first degree one octave up but 488 from 702, so the answer is 1200.
    // Likewise 2000 goes to 702 + 1200 = 1902.
    EXPECT_DOUBLE_EQ (nearestDegreeCents (degrees, 1190.0), 1200.0);
    EXPECT_DOUBLE_EQ (nearestDegreeCents (degrees, -10.0), 0.0);
    EXPECT_DOUBLE_EQ (nearestDegreeCents (degrees, 2000.0), 1902.0);
    EXPECT_DOUBLE_EQ (nearestDegreeCents ({}, 500.0), 0.0);
    // A tie keeps the first candidate.
    EXPECT_DOUBLE_EQ (nearestDegreeCents ({0.0, 600.0}, 300.0), 0.0);
}

TEST (NearestJustRatio, MatchesABruteForceOverFractions)
{
    // The reference comes from Python's fractions, searched the same way: the lowest complexity
    // plus mistuning within 45 cents.
    const juce::File script = juce::File::createTempFile (".py");
    // 73 steps of half a semitone run from -12 to 24. The error is pitch minus ratio, so a fifth
    // of 700 cents gives -1.955. Unreduced fractions score worse than their reduced form because
    // num * den is larger.
    script.replaceWithText (R"(
import math, fractions, sys
for step in range(-24, 49):
    st = step * 0.5
    best = None
    for den in range(1, 17):
        for num in range(1, 65):
            e = 1200 * math.log2(2 ** (st / 12) * den / num)
            if abs(e) > 45: continue
            score = math.log2(num * den) + 0.02 * abs(e)
            if best is None or score < best[0]: best = (score, num, den, e)
    if best is None: print(st, 0, 0, 0.0)
    else:
        f = fractions.Fraction(best[1], best[2])
        print(st, f.numerator, f.denominator, "%.6f" % best[3])
)");
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName ()}));
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    script.deleteFile ();
    ASSERT_EQ (lines.size (), 73);
    for (const auto& line : lines)
    {
        const auto f = juce::StringArray::fromTokens (line, " ", {});
        const auto r = nearestJustRatio (f[0].getDoubleValue (), 45.0);
        // A zero numerator is the script's mark for no match. At -11.5 semitones, for instance,
        // 1/2 is 50 cents away and the next ratio above it, 8/15, about 62.
        if (f[1].getIntValue () == 0)
        {
            EXPECT_FALSE (r.found) << line;
            continue;
        }
        EXPECT_TRUE (r.found) << line;
        EXPECT_EQ (r.numerator, f[1].getIntValue ()) << line;
        EXPECT_EQ (r.denominator, f[2].getIntValue ()) << line;
        EXPECT_NEAR (r.cents, f[3].getDoubleValue (), 1e-4) << line;
    }
    const auto fifth = nearestJustRatio (7.0, 45.0), third = nearestJustRatio (4.0, 45.0);
    EXPECT_EQ (fifth.numerator, 3);
    EXPECT_NEAR (fifth.cents, -1.955, 0.01);
    EXPECT_EQ (third.denominator, 4);
    EXPECT_NEAR (third.cents, 13.686, 0.01);
    EXPECT_EQ (nearestJustRatio (6.0, 45.0).numerator, 7);
    // Simplicity outweighs closeness here: 13/12 scores about 8.057, just under 14/13 at 8.074 and
    // 16/15 at 8.141, though both of those are nearer to 100 cents.
    EXPECT_EQ (nearestJustRatio (1.0, 45.0).denominator, 12);
}
