/*
 * Calls the cue editing functions directly, with no window: a test builds a SetupState or a single
 * cue, applies edits and reads the fields back. The functions change what they are given in place,
 * and a false return means the edit was refused. The value -1 marks both "no row" and a cue
 * without an end or loop-back point of its own.
 */
#include "gui/tools/triggers/TriggerCueEdits.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::triggersetup;

namespace
{
TriggerCueRecord cueAt (double beat, double end = -1.0)
{
    TriggerCueRecord c;
    c.beat = beat;
    c.endBeat = end;
    return c;
}

NoteData noteOver (double start, double length)
{
    NoteData n;
    n.start = start;
    n.len = length;
    return n;
}
} // namespace

TEST (TriggerCueEdits, BarBeatLabelsFollowTheMeterAndTheBarOffset)
{
    struct Case
    {
        double beat, offset;
        Meter meter;
        const char* label;
    };
    // Bars and beats count from 1, and a default meter has 4 beats per bar. Beat 9.5 is 1.5 beats
    // into the third bar, so "3:2.5"; in 6/8, 4.5 is 1.5 into the second bar, three lengths of
    // 0.5, so "2:4.0".
    const Case cases[] = {
        {0.0, 0.0, {}, "1:1.0"},
        {6.0, 0.0, {}, "2:3.0"},
        {8.0, 0.0, {}, "3:1.0"},
        {16.0, 0.0, {}, "5:1.0"},
        {4.5, 0.0, Meter::fromSignature (6, 8), "2:4.0"}, // 3 beats per bar, beat length 0.5
        {0.0, 16.0, {}, "5:1.0"},                         // a timeline that starts at bar 5
        {9.5, 0.0, {}, "3:2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatBarBeat (c.beat, c.offset, c.meter), c.label) << c.beat;
}

TEST (TriggerCueEdits, AddingTakesTheNextKeyColourAndNameAndTheRange)
{
    SetupState s;
    s.cues.push_back (firstCue ());
    ASSERT_TRUE (addTrigger (s, {8.0, 16.0}));
    // A reference into the vector, so its checks stand before the next addTrigger, which may move
    // the elements.
    const auto& added = s.cues[1];
    EXPECT_EQ (added.note, 49);
    EXPECT_EQ (added.colorIndex, 1);
    EXPECT_EQ (added.name, "Trigger 2");
    EXPECT_FALSE (added.anyKey);
    EXPECT_DOUBLE_EQ (added.beat, 8.0);
    EXPECT_DOUBLE_EQ (added.endBeat, 16.0);
    EXPECT_DOUBLE_EQ (added.loopDur, 8.0);
    EXPECT_EQ (s.selectedRow, 1);
    EXPECT_EQ (formatBarBeat (added.beat, 0.0, {}), "3:1.0");
    EXPECT_EQ (formatBarBeat (added.endBeat, 0.0, {}), "5:1.0");

    // No range, or a broken one: the whole pattern.
    for (auto range : {std::pair<double, double> (-1.0, -1.0), {4.0, 4.0}, {6.0, 2.0}})
    {
        ASSERT_TRUE (addTrigger (s, range));
        EXPECT_DOUBLE_EQ (s.cues.back ().beat, 0.0);
        EXPECT_DOUBLE_EQ (s.cues.back ().endBeat, -1.0);
    }
    while ((int) s.cues.size () < maxCues)
        ASSERT_TRUE (addTrigger (s, {-1.0, -1.0}));
    EXPECT_FALSE (addTrigger (s, {0.0, 4.0}));
    EXPECT_EQ ((int) s.cues.size (), maxCues);
    EXPECT_EQ (s.cues[9].colorIndex, 1) << "colours wrap after eight";
}

TEST (TriggerCueEdits, DeletingARowMovesTheListeningSelectedAndLearnedRowsWithTheirCues)
{
    struct Case
    {
        int deleted, learn, selected, learned;
        int learnAfter, selectedAfter, learnedAfter;
        bool learnStopped;
    };
    const Case cases[] = {
        {1, 3, 3, 3, 2, 2, 2, false}, // rows below move up
        {1, 1, 1, 1, -1, -1, -1, true},
        {2, 0, 1, -1, 0, 1, -1, false}, // rows above stay
    };
    for (const auto& c : cases)
    {
        SetupState s;
        for (int i = 0; i < 4; ++i)
            addTrigger (s, {-1.0, -1.0});
        // Set after the adds, since addTrigger moves the selection to the row it adds.
        s.learnSlot = c.learn;
        s.selectedRow = c.selected;
        s.learnedRow = c.learned;
        // A copy, because the row is about to shift. Each case deletes a row above index 3, so
        // this cue lands at 2.
        const auto keptName = s.cues[3].name;
        bool stopped = false;
        ASSERT_TRUE (deleteTrigger (s, c.deleted, stopped));
        EXPECT_EQ (s.learnSlot, c.learnAfter);
        EXPECT_EQ (s.selectedRow, c.selectedAfter);
        EXPECT_EQ (s.learnedRow, c.learnedAfter);
        EXPECT_EQ (stopped, c.learnStopped);
        EXPECT_EQ (s.cues[2].name, keptName);
    }
    SetupState empty;
    bool stopped = false;
    EXPECT_FALSE (deleteTrigger (empty, 0, stopped));
}

TEST (TriggerCueEdits, KeyChoicesSetAnyKeyANoteOrTheLearnAndStopListening)
{
    SetupState s;
    addTrigger (s, {-1.0, -1.0});
    int slot = -1;
    // Choice 300 toggles the learn, 200 means any key, and a note is its number plus one, so 61
    // sets note 60 and 129 is refused.
    ASSERT_TRUE (applyKeyChoice (s, 0, 300, slot));
    EXPECT_EQ (slot, 0);
    ASSERT_TRUE (applyKeyChoice (s, 0, 300, slot));
    EXPECT_EQ (slot, -1) << "the same row toggles listening off";
    s.learnSlot = 0;
    ASSERT_TRUE (applyKeyChoice (s, 0, 200, slot));
    EXPECT_TRUE (s.cues[0].anyKey);
    EXPECT_TRUE (s.cues[0].allOctaves);
    EXPECT_EQ (s.learnSlot, -1);
    ASSERT_TRUE (applyKeyChoice (s, 0, 61, slot));
    EXPECT_FALSE (s.cues[0].anyKey);
    EXPECT_TRUE (s.cues[0].allOctaves) << "a note keeps all octaves";
    EXPECT_EQ (s.cues[0].note, 60);
    EXPECT_FALSE (applyKeyChoice (s, 0, 129, slot));
    EXPECT_FALSE (applyKeyChoice (s, 1, 61, slot)) << "a row that went";
}

TEST (TriggerCueEdits, EndAndLoopBackChoicesAndTypedValues)
{
    const Meter m;
    auto cue = cueAt (4.0);
    // Choice 3 is four bars: 4 + 16 = 20. Choice 100 goes back to the loop end and clears the
    // length as well.
    ASSERT_TRUE (applyEndChoice (cue, 3, m));
    EXPECT_DOUBLE_EQ (cue.endBeat, 20.0);
    EXPECT_DOUBLE_EQ (cue.loopDur, 16.0);
    ASSERT_TRUE (applyEndChoice (cue, 100, m));
    EXPECT_DOUBLE_EQ (cue.endBeat, -1.0);
    EXPECT_DOUBLE_EQ (cue.loopDur, -1.0);

    // Loop End and notes ending at 9.5: the end is bar line 12; 1 bar from the end is beat 8,
    // 2 bars from the end (beat 4) is not after the start.
    const std::vector<NoteData> notes{noteOver (0.0, 2.0), noteOver (6.0, 3.5)};
    const double M = effectiveLoopEnd (cue, m, &notes);
    EXPECT_DOUBLE_EQ (M, 12.0);
    EXPECT_DOUBLE_EQ (loopBackChoiceValue (cue, 51, m, M), 8.0);
    EXPECT_FALSE (applyLoopBackChoice (cue, 52, m, M));
    EXPECT_DOUBLE_EQ (cue.loopBack, -1.0);
    ASSERT_TRUE (applyLoopBackChoice (cue, 51, m, M));
    EXPECT_DOUBLE_EQ (cue.loopBack, 8.0);
    // A choice counted from the start is not held to the loop end: 4 + 4 * 4 = 20 lies past 12 and
    // is still taken.
    ASSERT_TRUE (applyLoopBackChoice (cue, 3, m, M));
    EXPECT_DOUBLE_EQ (cue.loopBack, 20.0) << "Bar 5 of the cue";
    // With no notes to measure, the end is 8.0, one bar after the start; an end of the cue's own,
    // here 10, wins over the notes.
    EXPECT_DOUBLE_EQ (effectiveLoopEnd (cue, m, nullptr), 8.0);
    EXPECT_DOUBLE_EQ (effectiveLoopEnd (cueAt (4.0, 10.0), m, &notes), 10.0);

    struct Typed
    {
        const char* text;
        double start, end, loopBack; // expected after each entry on a cue at 4 ending at 12
    };
    const Typed typed[] = {
        {"-2", 4.0, 12.0, -1.0}, {"3", 3.0, 12.0, 3.0}, {"6.5 beats", 6.5, 12.0, 6.5}, {"junk", 0.0, 12.0, -1.0}};
    for (const auto& t : typed)
    {
        // A fresh cue for each of the three edits, so that a start moved to 6.5 does not change
        // what the end and the loop-back are compared with.
        auto c = cueAt (4.0, 12.0);
        // Text without a number reads as 0, which is a valid start; a negative start is refused
        // and leaves 4.
        const double v = leadingNumber (t.text);
        applyStartValue (c, v);
        EXPECT_DOUBLE_EQ (c.beat, t.start) << t.text;
        auto e = cueAt (4.0, 12.0);
        EXPECT_EQ (applyEndValue (e, v), v > 4.0) << t.text;
        auto l = cueAt (4.0, 12.0);
        EXPECT_EQ (applyLoopBackValue (l, v), v > 4.0) << t.text;
    }
}

TEST (TriggerCueEdits, SyncCyclesBackToOffAndColoursAndTextsWrap)
{
    int sync = 0;
    for (int i = 0; i < 8; ++i)
        sync = nextSync (sync);
    EXPECT_EQ (sync, 0);
    EXPECT_EQ (syncChipText (9), "32 bar") << "stored values outside 0..7 show clamped";
    EXPECT_EQ (syncMenuText (1), "2 beats");
    EXPECT_EQ (triggerCueColour (0), 0xff22d3eeu);
    EXPECT_EQ (triggerCueColour (9), 0xfff59e0bu);
    EXPECT_EQ (triggerCueColour (-1), 0xfffb923cu);
}

TEST (TriggerCueEdits, TheHeightRuleCountsOneRowAtLeastAndCapsAt440)
{
    EXPECT_EQ (windowHeight (0, 0, false), 240);
    EXPECT_EQ (windowHeight (1, 0, false), 240);
    // Each row after the first adds 62: 240 + 3 * 62 = 426. A fifth would give 488, which is cut
    // to 440.
    EXPECT_EQ (windowHeight (4, 0, false), 426);
    EXPECT_EQ (windowHeight (5, 0, false), 440);
    // Open, the section takes 54 instead of 36 and its list stops at 130: 240 - 36 + 54 + 130 =
    // 388.
    EXPECT_EQ (windowHeight (1, 5, true), 388);
}
