/*
 * Checks strumming, key guessing and curve thinning against worked or independently computed
 * numbers. The strum tests add notes to a sequence, pass a snapshot and the chosen ids to
 * applyStrum, and read the moved notes back by id. The key and thinning tests call functions on
 * plain vectors and compare what they return.
 */
#include "tools/edits/CurveThinning.h"
#include "tools/edits/KeyGuess.h"
#include "tools/edits/Strum.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
struct Placed
{
    int nn;
    double start, len;
};

// Ids come back in the order the notes are listed, so ids[i] stays tied to the i-th entry however
// the strum sorts the chord.
std::vector<int> addNotes (NoteSequence& seq, std::initializer_list<Placed> placed)
{
    std::vector<int> ids;

    for (const auto& p : placed)
        ids.push_back (seq.addNoteAt (p.nn, p.start, p.len));

    return ids;
}

NoteData noteOf (const NoteSequence& seq, int id)
{
    NoteData n;
    // A missing id fails the test here and a default note is returned, so the caller's comparisons
    // still run.
    EXPECT_TRUE (seq.getNote (id, n));
    return n;
}
} // namespace

TEST (Strum, ChordsOrderedAndSpread)
{
    struct Case
    {
        int direction;
        bool keepEnd;
        double lowStart, midStart, highStart;
        double lowLength, highLength;
    };

    // Direction 0 runs from low to high and 1 from high to low. An amount of 0.1 over three notes
    // gives steps of 0.05. With keepEnd the last note loses what it was delayed by, so 1.0 becomes
    // 0.9.
    for (const auto& c : {Case{0, false, 0.0, 0.05, 0.1, 1.0, 1.0}, Case{0, true, 0.0, 0.05, 0.1, 1.0, 0.9},
                          Case{1, false, 0.1, 0.05, 0.0, 1.0, 1.0}, Case{1, true, 0.1, 0.05, 0.0, 0.9, 1.0}})
    {
        NoteSequence seq;
        // Listed out of pitch order on purpose: ids[1] is the lowest note and ids[0] the middle
        // one.
        const auto ids = addNotes (seq, {{64, 0.0, 1.0}, {60, 0.0, 1.0}, {67, 0.0, 1.0}});
        applyStrum (seq, seq.getNotesCopy (), {ids.begin (), ids.end ()}, 0.1, c.direction, c.keepEnd, {}, 0);
        EXPECT_NEAR (noteOf (seq, ids[1]).start, c.lowStart, 1e-12) << c.direction;
        EXPECT_NEAR (noteOf (seq, ids[0]).start, c.midStart, 1e-12) << c.direction;
        EXPECT_NEAR (noteOf (seq, ids[2]).start, c.highStart, 1e-12) << c.direction;
        EXPECT_NEAR (noteOf (seq, ids[1]).len, c.lowLength, 1e-12);
        EXPECT_NEAR (noteOf (seq, ids[2]).len, c.highLength, 1e-12);
    }
}

TEST (Strum, ChordThresholdFromTheMedianGap)
{
    // Two chords a beat apart: each is strummed on its own.
    NoteSequence seq;
    const auto ids = addNotes (seq, {{60, 0, 1}, {64, 0, 1}, {67, 0, 1}, {60, 1, 1}, {64, 1, 1}, {67, 1, 1}});
    applyStrum (seq, seq.getNotesCopy (), {ids.begin (), ids.end ()}, 0.1, 0, false, {}, 0);
    const double expected[] = {0.0, 0.05, 0.1, 1.0, 1.05, 1.1};

    for (std::size_t i = 0; i < ids.size (); ++i)
        EXPECT_NEAR (noteOf (seq, ids[i]).start, expected[i], 1e-12) << i;

    // Starts 0.05 apart: T = 0.175, one chord of four.
    NoteSequence rolled;
    const auto four = addNotes (rolled, {{60, 0.0, 1}, {62, 0.05, 1}, {64, 0.10, 1}, {65, 0.15, 1}});
    applyStrum (rolled, rolled.getNotesCopy (), {four.begin (), four.end ()}, 0.3, 0, false, {}, 0);
    // The offset is 0.3 * place / 3, added to each note's own start, so the second note moves by
    // 0.1 and the fourth by the full 0.3.
    EXPECT_NEAR (noteOf (rolled, four[3]).start, 0.15 + 0.3, 1e-12);
    EXPECT_NEAR (noteOf (rolled, four[1]).start, 0.05 + 0.1, 1e-12);
}

TEST (Strum, NothingForOneNoteOrATinyAmountAndAFloorOnLength)
{
    NoteSequence seq;
    const auto ids = addNotes (seq, {{60, 0, 0.05}, {64, 0, 0.05}});
    const auto version = seq.getVersion ();
    // One note, or an amount as small as 0.0005, must leave the version alone.
    applyStrum (seq, seq.getNotesCopy (), {ids[0]}, 0.1, 0, true, {}, 0);
    applyStrum (seq, seq.getNotesCopy (), {ids.begin (), ids.end ()}, 0.0005, 0, true, {}, 0);
    EXPECT_EQ (seq.getVersion (), version);

    applyStrum (seq, seq.getNotesCopy (), {ids.begin (), ids.end ()}, 0.1, 0, true, {}, 0);
    // Keeping the end would need 0.05 - 0.1, a negative length, so it stops at 1/32 beat.
    EXPECT_DOUBLE_EQ (noteOf (seq, ids[1]).len, 0.03125);
    EXPECT_EQ (seq.getVersion (), version + 1); // one publication for the whole strum
}

TEST (Strum, RandomOffsetsFollowTheTwisterSeededByStart)
{
    // Offsets for seed 7 + 2500 (a chord at beat 2.5), amount 0.2, from numpy's
    // RandomState(2507).randint(0, 2**32, dtype=uint32) pairs (a, b): (b * 2^21 + (a >> 11)) / 2^53.
    const double expected[] = {0.15336289568361372, 0.014742871504656653, 0.11310232796668913};

    // The second run starts from a new sequence and must land on the same offsets.
    for (int run = 0; run < 2; ++run)
    {
        NoteSequence seq;
        const auto ids = addNotes (seq, {{60, 2.5, 1}, {64, 2.5, 1}, {67, 2.5, 1}});
        applyStrum (seq, seq.getNotesCopy (), {ids.begin (), ids.end ()}, 0.2, 2, false, {}, 7);

        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (noteOf (seq, ids[(std::size_t) i]).start, 2.5 + expected[i], 1e-12) << i;
    }
}

TEST (Strum, ACurveShapesTheOffsets)
{
    // A flat curve at -0.5 puts every note halfway, whatever its place in the chord.
    NoteSequence seq;
    const auto ids = addNotes (seq, {{60, 0, 1}, {64, 0, 1}, {67, 0, 1}});
    // Half of the 0.2 amount is 0.1, the same for the lowest and the highest note.
    applyStrum (seq, seq.getNotesCopy (), {ids.begin (), ids.end ()}, 0.2, 0, false, {{0.0, -0.5}, {1.0, -0.5}}, 0);

    for (const int id : ids)
        EXPECT_NEAR (noteOf (seq, id).start, 0.1, 1e-9);
}

TEST (KeyGuess, MajorTriadAgainstAPearsonReference)
{
    // The notes differ in pitch alone, so they weigh the same in the comparison with the key
    // profiles.
    std::vector<NoteData> notes (3);
    notes[0].nn = 60;
    notes[1].nn = 64;
    notes[2].nn = 67;
    const auto guess = predictKey (notes);
    EXPECT_TRUE (guess.guessed);
    EXPECT_EQ (guess.root, 0);
    EXPECT_EQ (guess.scaleIndex, 0);
    // numpy: corrcoef of bins C, E, G = 1 with the major profile.
    EXPECT_NEAR (guess.correlation, 0.8337828003122261, 1e-12);

    // A minor triad (A C E) reads as A minor; ghosts and empty notes do not count.
    std::vector<NoteData> minor (4);
    minor[0].nn = 57;
    minor[1].nn = 60;
    minor[2].nn = 64;
    minor[3].nn = 66;
    minor[3].ghosted = true;
    const auto a = predictKey (minor);
    EXPECT_EQ (a.root, 9);
    EXPECT_EQ (a.scaleIndex, 1);

    // Bit n stands for n semitones above the root: 0xAB5 sets 0, 2, 4, 5, 7, 9 and 11, the major
    // scale, and 0x5AD sets 0, 2, 3, 5, 7, 8 and 10, the natural minor.
    EXPECT_EQ (scaleTable ()[0].mask, 0xAB5);
    EXPECT_EQ (scaleTable ()[1].mask, 0x5AD);
    EXPECT_STREQ (scaleTable ()[11].shortName, "Blu");

    std::vector<NoteData> silent (1);
    // With no length there is nothing to weigh, so no key is guessed.
    silent[0].len = 0.0;
    EXPECT_FALSE (predictKey (silent).guessed);
}

TEST (CurveThinning, StraightRunsShrinkAndBumpsSurvive)
{
    // Points on a straight climb from 0 to 2. The count must be at least 2, since the step divides
    // by count - 1.
    auto line = [] (int count)
    {
        std::vector<PitchPoint> points;

        for (int i = 0; i < count; ++i)
            points.push_back ({(double) i / (count - 1), 2.0 * i / (count - 1)});

        return points;
    };

    EXPECT_EQ (thinPitchPoints (line (13), 0.02).size (), 2u);

    struct Case
    {
        double bump;
        std::size_t kept;
    };

    // The tolerance is 0.01. A bump of 0.011 exceeds it and survives beside the two ends; one of
    // exactly 0.01 does not and is thinned away.
    for (const auto& c : {Case{0.011, 3}, Case{0.01, 2}})
    {
        std::vector<AutomationPoint> lane;

        for (int i = 0; i < 17; ++i)
            lane.push_back ({i / 16.0, i == 8 ? c.bump : 0.0});

        const auto kept = thinLanePoints (lane, 0.01);
        EXPECT_EQ (kept.size (), c.kept) << c.bump;
        EXPECT_DOUBLE_EQ (kept.front ().t, 0.0);
        EXPECT_DOUBLE_EQ (kept.back ().t, 1.0);
    }

    // Handles ride along unchanged.
    auto curved = line (5);
    curved[4].hix = -0.1;
    EXPECT_DOUBLE_EQ (thinPitchPoints (curved, 0.02).back ().hix, -0.1);
}

TEST (CurveThinning, SpeedWarpedBoundaries)
{
    const auto even = speedWarpedBoundaries (4, {});
    ASSERT_EQ (even.size (), 5u);

    for (int k = 0; k <= 4; ++k)
        EXPECT_NEAR (even[(std::size_t) k], k / 4.0, 1e-9);

    const auto packed = speedWarpedBoundaries (4, {{0.25, 2.0}, {0.75, 2.0}});
    ASSERT_EQ (packed.size (), 5u);
    // Speed falls to 0 at both ends, so the area is 0.25 up to t = 0.25 and 1.5 in total. Each of
    // four slices gets 0.375, which puts the first boundary at 0.25 + 0.125 / 2 = 0.3125.
    const double expected[] = {0.0, 0.3125, 0.5, 0.6875, 1.0};

    for (int k = 0; k <= 4; ++k)
        EXPECT_NEAR (packed[(std::size_t) k], expected[k], 1e-3) << k;

    // A speed of zero throughout leaves no area to divide, so the result is empty.
    EXPECT_TRUE (speedWarpedBoundaries (4, {{0.5, 0.0}, {0.5, 0.0}}).empty ());
}
