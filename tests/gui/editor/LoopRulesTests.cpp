/*
 * Checks the loop rules as plain functions over two values: a Loop, the state that a button click
 * or a new range changes in place, and Facts, what is known of the notes and the playback. Lengths
 * and tooltips are worked out from these, so no editor or processor is needed. The button test is
 * one running sequence: each click starts from the Loop that the steps before it left behind.
 */
#include "gui/editor/EditorTransport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Off is markerGhosted, whatever the end says; endManual false means that no end is pinned, so the
// -1 is not used as a length.
loops::Loop offUnpinned ()
{
    loops::Loop l;
    l.wrapStart = 0.0, l.endBeat = -1.0, l.endManual = false, l.markerGhosted = true;
    return l;
}
// An end of 0 means no notes at all, so hasNotes is false; the remaining facts keep their
// defaults.
loops::Facts notesTo (double end)
{
    loops::Facts f;
    f.hasNotes = end > 0.0;
    f.contentEnd = end;
    return f;
}
} // namespace

TEST (LoopRules, LengthsFollowTheLoopTheContentAndTheRecordingStart)
{
    auto l = offUnpinned ();
    EXPECT_DOUBLE_EQ (loops::timelineLengthBeats (l, notesTo (5.0)), loops::unboundedBeats) << "loop off";
    l.markerGhosted = false;
    struct Case
    {
        double contentEnd;
        double timeline, song;
    };
    // The end rounds up to a whole bar of four beats: 5.0 gives 8 and 8.25 gives 12, while 8.0
    // lies on a bar line and stays. With no notes the length is 16.
    for (const auto& c : {Case{0.0, 16.0, 16.0}, Case{5.0, 8.0, 8.0}, Case{8.0, 8.0, 8.0}, Case{8.25, 12.0, 12.0}})
    {
        EXPECT_DOUBLE_EQ (loops::timelineLengthBeats (l, notesTo (c.contentEnd)), c.timeline) << c.contentEnd;
        EXPECT_DOUBLE_EQ (loops::songLengthBeats (notesTo (c.contentEnd)), c.song) << c.contentEnd;
    }
    // Notes up to beat 30 would round to 32, so 8 can only come from the length at the start of
    // playback.
    auto recording = notesTo (30.0);
    recording.playingWhileRecording = true, recording.playStartLength = 8.0;
    EXPECT_DOUBLE_EQ (loops::timelineLengthBeats (l, recording), 8.0) << "the take keeps its start length";
    // The recording facts still hold here, so this shows which rule goes first. The pinned 10 is
    // not rounded to a bar either.
    l.endManual = true, l.endBeat = 10.0;
    EXPECT_DOUBLE_EQ (loops::timelineLengthBeats (l, recording), 10.0) << "a pinned end wins";

    loops::Facts threeFour = notesTo (1.0);
    threeFour.beatsPerBar = 3.0;
    EXPECT_DOUBLE_EQ (loops::songLengthBeats (threeFour), 3.0);
}

TEST (LoopRules, TheButtonMakesFlipsOrTakesTheSectionWithItsToasts)
{
    // Off and never pinned: a loop from the start to the last bar that holds a note.
    auto l = offUnpinned ();
    const auto facts = notesTo (13.5);
    EXPECT_EQ (loops::loopButtonTooltip (l, facts), "Make a loop (to the last bar - then drag the ruler flags)");
    auto t = loops::clickLoopButton (l, facts);
    EXPECT_EQ (t.text, "Loop 0.00 - 16.00 b");
    EXPECT_EQ (t.ms, 4000);
    EXPECT_FALSE (l.markerGhosted);
    EXPECT_TRUE (l.endManual);
    EXPECT_DOUBLE_EQ (l.endBeat, 16.0);
    EXPECT_EQ (loops::loopButtonTooltip (l, facts), "Loop off  (0.0 - 16.0 b)");

    t = loops::clickLoopButton (l, facts);
    EXPECT_EQ (t.text, "Loop off");
    EXPECT_EQ (t.ms, 1500);
    EXPECT_EQ (loops::loopButtonTooltip (l, facts), "Loop on");

    // On again from beat 1 to 17: one decimal, two blanks after the word.
    l.wrapStart = 1.0, l.endBeat = 17.0;
    t = loops::clickLoopButton (l, facts);
    EXPECT_EQ (t.text, "Loop on  1.0 - 17.0 b");
    EXPECT_FALSE (l.markerGhosted);

    // A marked section becomes the loop, and then no longer counts as different.
    l.sectionStart = 4.0, l.sectionEnd = 6.5;
    EXPECT_TRUE (loops::hasLoopSectionToApply (l));
    EXPECT_EQ (loops::loopButtonTooltip (l, facts), "Loop the selection (4.0 - 6.5 b)");
    // The loop is on at this point, so a plain click would switch it off; a section that differs
    // from the loop goes first.
    t = loops::clickLoopButton (l, facts);
    EXPECT_EQ (t.text, "Loop 4.00 - 6.50 b");
    EXPECT_FALSE (loops::hasLoopSectionToApply (l));
    EXPECT_DOUBLE_EQ (l.wrapStart, 4.0);
    EXPECT_DOUBLE_EQ (l.endBeat, 6.5);

    loops::Facts host = facts;
    host.hostLoopInCharge = true;
    EXPECT_EQ (loops::loopButtonTooltip (l, host), "Loop: your DAW's loop is in charge while it plays");
}

TEST (LoopRules, RangesAreAtLeastABeatAndNeverNegativeOrNotFinite)
{
    struct Case
    {
        double start, end, wantStart, wantEnd;
    };
    // In order: a negative start becomes 0, an end 0.2 after the start moves to a full beat after
    // it, a NaN start counts as 0, and an infinite end falls back to start plus one, 2 to 3.
    for (const auto& c : {Case{-3.0, 2.0, 0.0, 2.0}, Case{5.0, 5.2, 5.0, 6.0}, Case{std::nan (""), 4.0, 0.0, 4.0},
                          Case{2.0, std::numeric_limits<double>::infinity (), 2.0, 3.0}})
    {
        auto l = offUnpinned ();
        loops::applyLoopRange (l, c.start, c.end);
        EXPECT_DOUBLE_EQ (l.wrapStart, c.wantStart) << c.start << " " << c.end;
        EXPECT_DOUBLE_EQ (l.endBeat, c.wantEnd) << c.start << " " << c.end;
        EXPECT_FALSE (l.markerGhosted);
    }
}
