/*
 * Tests the timing adjustment from its text and number helpers up to the full computation.
 * Settings say either how far to move or which position to move to, a context supplies tempo,
 * meter and first bar, and a selection holds the base notes plus, for point edits, pairs of note
 * id and point index. computeAdjustTiming turns these into a new list of notes, or returns false
 * with a message for the user. Positions and lengths are in beats, with 960 ticks to a beat, while
 * point times are fractions of their note. The final test covers stepping the values and storing
 * them as text.
 */
#include "tools/timing/AdjustTiming.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData noteAt (int id, double start, double length)
{
    NoteData n;
    n.id = id;
    n.start = start;
    n.len = length;
    return n;
}

// Leaves the mode at its default of 0, which moves by an amount; moveTo sets it to 1.
AdjustTimingSettings moveBy (double amount, int unit, int whatMoves = 0)
{
    AdjustTimingSettings s;
    s.amount = amount;
    s.unit = unit;
    s.whatMoves = whatMoves;
    return s;
}

AdjustTimingSettings moveTo (const char* text, int format = 0, int whatMoves = 0)
{
    AdjustTimingSettings s;
    s.mode = 1;
    s.positionText = text;
    s.positionFormat = format;
    s.whatMoves = whatMoves;
    return s;
}
} // namespace

TEST (AdjustTiming, AmountsNumbersAndPositions)
{
    AdjustTimingContext c;
    // At the default 120 BPM a beat lasts 500 ms, so 500 in unit 0 is one beat. In unit 1 the
    // amount is ticks: 480 / 960 = 0.5.
    EXPECT_DOUBLE_EQ (adjustAmountInBeats (moveBy (500, 0), c), 1.0);
    EXPECT_DOUBLE_EQ (adjustAmountInBeats (moveBy (480, 1), c), 0.5);
    EXPECT_DOUBLE_EQ (adjustAmountInBeats (moveBy (1, 5), c), 0.0625);
    EXPECT_DOUBLE_EQ (adjustAmountInBeats (moveBy (2, 2), c), 0.5);
    EXPECT_EQ (tempoBpmOrDefault (0.0), 120.0);
    // A tempo of exactly 1 is still too low to be used and falls back to 120, as 0 does.
    EXPECT_EQ (tempoBpmOrDefault (1.0), 120.0);

    EXPECT_EQ (formatTrimmedNumber (10, 4), "10");
    EXPECT_EQ (formatTrimmedNumber (-2.5, 4), "-2.5");
    // Rounds to zero at four decimals and must not keep its minus sign.
    EXPECT_EQ (formatTrimmedNumber (-0.00001, 4), "0");
    EXPECT_EQ (formatBarBeatTick (0.0, c), "1.1.0");
    // Bar 2 starts at beat 4, which leaves 1.25: one whole beat gives beat 2, and 0.25 x 960 gives
    // tick 240.
    EXPECT_EQ (formatBarBeatTick (5.25, c), "2.2.240");
    // Rounding to ticks comes before the split into bars: 3839.99 becomes 3840, the start of bar
    // 2. Splitting first would show tick 960 of beat 4.
    EXPECT_EQ (formatBarBeatTick (3.99999, c), "2.1.0");
    AdjustTimingContext sixEight;
    sixEight.timeSigNumerator = 6;
    sixEight.timeSigDenominator = 8;
    // Ticks stay tied to the quarter note: the 0.25 left after the bar is 240 ticks, half of an
    // eighth's 480.
    EXPECT_EQ (formatBarBeatTick (3.25, sixEight), "2.1.240") << "a bar is 3 beats, the counted unit an eighth";

    struct Case
    {
        const char* text;
        int format;
        double startBar;
        bool ok;
        double beats;
    };
    // Bars and beats count from 1, ticks from 0, so 3.2.240 is 2 x 4 + 1 + 0.25 = 9.25. Beats and
    // ticks may run past their bar or beat: 3.5 is 8 + 4 = 12. Zero bars or beats, empty fields, a
    // fourth field, signs and numbers too large to hold are refused. With a first bar of 3, bar 3
    // is beat 0 and bar 1 lies before the start. In format 1 the text is seconds, doubled at 120
    // BPM, and 1.2.3 is read as 1.2.
    const Case cases[] = {
        {"3", 0, 1, true, 8},
        {"3.2", 0, 1, true, 9},
        {"3.2.240", 0, 1, true, 9.25},
        {"3:2:240", 0, 1, true, 9.25},
        {"3.5", 0, 1, true, 12},
        {"1.1.1920", 0, 1, true, 2},
        {" 3.2 ", 0, 1, true, 9},
        {"0.1", 0, 1, false, 0},
        {"3.0", 0, 1, false, 0},
        {"3..240", 0, 1, false, 0},
        {"3.", 0, 1, false, 0},
        {"3.2.240.1", 0, 1, false, 0},
        {"3.-2", 0, 1, false, 0},
        {"", 0, 1, false, 0},
        {"3.1.0", 0, 3, true, 0},
        {"1.1.0", 0, 3, false, 0},
        {"1.25", 1, 1, true, 2.5},
        {"1.2.3", 1, 1, true, 2.4},
        {"-1", 1, 1, false, 0},
        {"1e3", 1, 1, false, 0},
        {"99999999999999999999", 0, 1, false, 0},
        {"1.99999999999999999999", 0, 1, false, 0},
    };
    for (const auto& k : cases)
    {
        auto s = moveTo (k.text, k.format);
        AdjustTimingContext ctx;
        ctx.startBar = k.startBar;
        double beats = -1;
        EXPECT_EQ (parseAdjustTimingPosition (s, ctx, beats), k.ok) << k.text;
        // After a refusal the beats are not checked, so a caller should look at the return value
        // first.
        if (k.ok)
        {
            EXPECT_NEAR (beats, k.beats, 1e-12) << k.text;
        }
    }
}

TEST (AdjustTiming, NotesMoveOrAreRefusedWithTheReason)
{
    AdjustTimingContext c;
    AdjustTimingSelection sel;
    sel.adjustTimingBaseNotes = {noteAt (1, 0.5, 1.0), noteAt (2, 2.0, 1.0)};
    std::vector<NoteData> out;
    juce::String message;

    ASSERT_TRUE (computeAdjustTiming (moveBy (1, 3), c, sel, out, message));
    EXPECT_EQ (out[0].start, 0.75);
    EXPECT_EQ (out[1].start, 2.25);
    EXPECT_TRUE (message.isEmpty ());

    // Four steps of 0.25 back would put the first note at -0.5. One such note refuses the whole
    // move, although the second could have moved.
    EXPECT_FALSE (computeAdjustTiming (moveBy (-4, 3), c, sel, out, message));
    EXPECT_EQ (message, "That would move notes before the start of the sketch.");
    // Here only the start moves: one beat later leaves a length of 0, under the minimum of 0.0625.
    EXPECT_FALSE (computeAdjustTiming (moveBy (4, 3, 1), c, sel, out, message));
    EXPECT_EQ (message, "That would make a note shorter than 1/64.");
    AdjustTimingSelection one;
    one.adjustTimingBaseNotes = {noteAt (1, 0.5, 1.0)};
    // 1.2.480 is beat 1.5, exactly where the note ends. Moving to a position has its own message
    // for this, apart from the one for moving by an amount.
    EXPECT_FALSE (computeAdjustTiming (moveTo ("1.2.480", 0, 1), c, one, out, message));
    EXPECT_EQ (message, "Some notes would end before they start - pick a position inside them.");
    EXPECT_FALSE (computeAdjustTiming (moveTo ("x"), c, one, out, message));
    EXPECT_EQ (message, "Type a position like 3.2.240 (bar.beat.tick).");
    EXPECT_FALSE (computeAdjustTiming (moveTo ("x", 1), c, one, out, message));
    EXPECT_EQ (message, "Type a time in seconds, like 1.25.");

    // Move to: the first note lands there and the rest keep their spacing; End only lines the ends up.
    ASSERT_TRUE (computeAdjustTiming (moveTo ("2.1.0"), c, sel, out, message));
    // The first note goes from 0.5 to 4, so both shift by 3.5 and the second lands at 2 + 3.5 =
    // 5.5.
    EXPECT_EQ (out[0].start, 4.0);
    EXPECT_EQ (out[1].start, 5.5);
    ASSERT_TRUE (computeAdjustTiming (moveTo ("2.1.0", 0, 2), c, sel, out, message));
    EXPECT_EQ (out[0].start + out[0].len, 4.0);
    EXPECT_EQ (out[1].start + out[1].len, 4.0);

    AdjustTimingSelection edge;
    edge.adjustTimingBaseNotes = {noteAt (1, 1e-10, 1.0)};
    // Written in ticks, this is a move of -2e-10 beats, leaving the start at -1e-10: rounding
    // noise rather than a real move before 0.
    ASSERT_TRUE (computeAdjustTiming (moveBy (-2e-10 * 960, 1), c, edge, out, message));
    EXPECT_EQ (out[0].start, 0.0) << "a start within 1e-9 below 0 is clamped";
}

TEST (AdjustTiming, PitchAndExpressionPoints)
{
    AdjustTimingContext c;
    AdjustTimingSelection sel;
    sel.adjustTimingTarget = AdjustTimingTarget::pitchPoints;
    auto n = noteAt (3, 0.0, 1.0);
    n.PP = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
    sel.adjustTimingBaseNotes = {n};
    std::vector<NoteData> out;
    juce::String message;

    sel.adjustTimingPoints = {{3, 0}};
    // The first pitch point is the note's start, so moving it trims the note to 0.25..1. The
    // middle point stays at beat 0.5, which is now (0.5 - 0.25) / 0.75 = 1/3 of the note.
    ASSERT_TRUE (computeAdjustTiming (moveBy (1, 3), c, sel, out, message));
    EXPECT_EQ (out[0].start, 0.25);
    EXPECT_EQ (out[0].len, 0.75);
    EXPECT_NEAR (out[0].PP[1].t, 1.0 / 3.0, 1e-12) << "the unselected middle keeps its beat";
    EXPECT_EQ (out[0].PP[0].t, 0.0);
    EXPECT_EQ (out[0].PP[2].t, 1.0);

    sel.adjustTimingPoints = {{3, 0}, {3, 2}};
    ASSERT_TRUE (computeAdjustTiming (moveBy (1, 3), c, sel, out, message));
    // Still 0.25 and not 0.5: each call starts from the base notes, so results do not add up.
    EXPECT_EQ (out[0].start, 0.25);
    EXPECT_EQ (out[0].PP[1].t, 0.5) << "the whole note moves, its curve untouched";

    sel.adjustTimingPoints = {{3, 1}};
    // 0.5 + 0.75 would pass the last point, so the move stops 1e-4 before it. The call still
    // succeeds, and the message "~" tells that the move was cut short.
    ASSERT_TRUE (computeAdjustTiming (moveBy (3, 3), c, sel, out, message));
    EXPECT_NEAR (out[0].PP[1].t, 1.0 - 1e-4, 1e-12);
    EXPECT_EQ (message, "~");

    // The note has no point 7. An index that matches nothing counts as an empty selection.
    sel.adjustTimingPoints = {{3, 7}};
    EXPECT_FALSE (computeAdjustTiming (moveBy (1, 3), c, sel, out, message));
    EXPECT_EQ (message, "Select points to move.");

    // Expression points may reach 0 or 1 where no neighbour stops them.
    AdjustTimingSelection lane;
    lane.adjustTimingTarget = AdjustTimingTarget::expressionPoints;
    lane.adjustTimingLane = 2;
    auto m = noteAt (4, 0.0, 1.0);
    m.SlideP = {{0.0, 0.5}, {0.4, 0.7}, {0.6, 0.2}};
    lane.adjustTimingBaseNotes = {m};
    lane.adjustTimingPoints = {{4, 2}};
    // A move of one beat would take the point from 0.6 to 1.6; with no point after it, it stops at
    // the note's end.
    ASSERT_TRUE (computeAdjustTiming (moveBy (4, 3), c, lane, out, message));
    EXPECT_EQ (out[0].SlideP[2].t, 1.0) << "no margin at the note's end";
    EXPECT_TRUE (out[0].slEd);
    lane.adjustTimingPoints = {{4, 2}};
    ASSERT_TRUE (computeAdjustTiming (moveBy (-4, 3), c, lane, out, message));
    // Going back, the neighbour at 0.4 is the limit, and the gap of 1e-4 keeps the points in
    // order.
    EXPECT_NEAR (out[0].SlideP[2].t, 0.4 + 1e-4, 1e-12);
    EXPECT_EQ (message, "~");
}

TEST (AdjustTiming, StepsAndStoredSettings)
{
    AdjustTimingContext c;
    auto s = moveBy (-10, 1);
    // One step is 10 in ticks but 1 in unit 0, as the next step shows.
    stepAdjustTiming (s, c, 1);
    EXPECT_EQ (s.amount, 0.0);
    s.unit = 0;
    stepAdjustTiming (s, c, -1);
    EXPECT_EQ (s.amount, -1.0);
    auto to = moveTo ("1.1.0");
    // Stepping at the start still returns true; false is kept for text that cannot be read.
    ASSERT_TRUE (stepAdjustTiming (to, c, -1));
    EXPECT_EQ (to.positionText, "1.1.0") << "never before 0";
    ASSERT_TRUE (stepAdjustTiming (to, c, 1));
    // A step moves the position by a quarter of a beat, 240 ticks.
    EXPECT_EQ (to.positionText, "1.1.240");
    auto bad = moveTo ("nope");
    EXPECT_FALSE (stepAdjustTiming (bad, c, 1));

    EXPECT_EQ (adjustTimingSettingsText (AdjustTimingSettings{}), "0,-10.000000,0,0,0");
    AdjustTimingSettings read;
    // The fields are mode, amount, unit, what moves and position format. Numbers out of range are
    // pulled to the nearest valid one: unit 9 becomes 5 and -3 becomes 0.
    readAdjustTimingSettingsText ("1,2.5,9,-3,1", read);
    EXPECT_EQ (read.mode, 1);
    EXPECT_EQ (read.amount, 2.5);
    EXPECT_EQ (read.unit, 5);
    EXPECT_EQ (read.whatMoves, 0);
    EXPECT_EQ (read.positionFormat, 1);
    AdjustTimingSettings untouched;
    // Too few fields leave the settings alone: the leading 1 would otherwise have changed the
    // mode.
    readAdjustTimingSettingsText ("1,2", untouched);
    EXPECT_EQ (untouched.mode, 0);
}
