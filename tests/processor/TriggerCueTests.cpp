/*
 * Checks how a trigger cue learns its key and how its notes are placed on the timeline. The
 * processor tests edit the sketch's cues, publish them as a versioned copy and let the tick apply
 * a learned key that waits in a mailbox. Arming must come before posting, because a post carries
 * the sequence number that the arming left behind. The emitter tests pass a note context, a pass
 * number, an entry offset and the pass's start and end by hand, then read the placed notes back by
 * index.
 */
#include "processor/InterfaceRings.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TriggerLearnMailbox.h"
#include "processor/TriggerPlayer.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <set>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// The sequence rises before and after the slot is written, so from an even start it is odd during
// the write and even once the slot is settled. Each arming moves it on by two, which lets a learn
// posted under an earlier arming be recognised.
void armLearn (QuirkstaveAudioProcessor& p, int cue)
{
    ++p.getParts ().getTriggerLearn ().triggerLearnSequence;
    p.getParts ().getTriggerLearn ().triggerLearnSlot = cue;
    ++p.getParts ().getTriggerLearn ().triggerLearnSequence;
}

NoteData noteAt (double start, double len, int pitch = 60, int id = 5)
{
    return quirkstave::test::noteOf (pitch, start, len).withId (id);
}

// A one-note cue region of 4 beats with a loop back to beat 1, the block at the first pass.
TriggerMergedNotes::NoteContext contextFor (const NoteData& note)
{
    TriggerMergedNotes::NoteContext c;
    // The context keeps a pointer, so the note must outlive it; the tests therefore name each note
    // before they build its context.
    c.note = &note;
    c.noteStart = note.start;
    c.noteEnd = note.start + note.len;
    c.regionLength = 4.0;
    c.loopBack = 1.0;
    c.loopPeriod = 3.0;
    c.slotStart = 10.0;
    c.blockStart = 10.0;
    c.blockEnd = 30.0;
    c.slot = 3;
    return c;
}
} // namespace

TEST (TriggerCues, PublishingKeepsTheFirstSixteenCuesAndFillsTheRestWithDefaults)
{
    struct Case
    {
        int cues, expected;
    };
    // Publishing cuts the document's own list too, not just the copy: of 20 cues the last one kept
    // has key 40 + 15 = 55. The cues are disabled so that the enabled defaults after them stand
    // out.
    for (auto c : {Case{20, 16}, Case{3, 3}})
    {
        ProcessorRig rig;
        auto& p = rig.processor;
        for (int i = 0; i < c.cues; ++i)
        {
            TriggerCue cue;
            cue.note = 40 + i;
            cue.name = "cue " + juce::String (i);
            cue.enabled = false;
            p.sketchDoc.cues.push_back (cue);
        }
        p.publishTriggerCues ();
        EXPECT_EQ ((int) p.sketchDoc.cues.size (), c.expected);
        const auto guard = p.acquireTriggerCues ();
        ASSERT_TRUE (guard);
        EXPECT_EQ (guard.get ()->count, c.expected);
        EXPECT_EQ (guard.get ()->entries[(size_t) c.expected - 1].note, 40 + c.expected - 1);
        for (int i = c.expected; i < PublishedTriggerCues::maxCues; ++i)
        {
            const auto& e = guard.get ()->entries[(size_t) i];
            EXPECT_EQ (e.note, 60);
            EXPECT_TRUE (e.enabled);
            EXPECT_EQ (e.endBeat, -1.0);
            EXPECT_EQ (e.loopDur, -1.0);
            EXPECT_EQ (e.loopBack, -1.0);
        }
    }
}

TEST (TriggerCues, AppliedLearnSetsTheKeyDisarmsAndPublishes)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    TriggerCue anyKey;
    anyKey.anyKey = true;
    p.sketchDoc.cues = {TriggerCue{}, TriggerCue{}, anyKey};
    p.publishTriggerCues ();
    const auto before = p.acquireTriggerCues ().version ();

    armLearn (p, 2);
    ASSERT_TRUE (p.postTriggerLearn (2, 64, 4, p.getParts ().getTriggerLearn ().triggerLearnSequence.load ()));
    NoteData out;
    // The return value tells whether a recorded note was put in out. It says nothing of the learn,
    // which this same call applies.
    EXPECT_FALSE (p.applyPendingTriggerLearn (out)) << "no recorded note waits";
    EXPECT_EQ (p.sketchDoc.cues[2].note, 64);
    EXPECT_FALSE (p.sketchDoc.cues[2].anyKey);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().triggerLearnSlot.load (), -1);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().triggerLearnSequence.load () % 2, 0u);
    EXPECT_FALSE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ());
    const auto published = p.acquireTriggerCues ();
    EXPECT_GT (published.version (), before);
    EXPECT_EQ (published.get ()->entries[2].note, 64);
}

TEST (TriggerCues, ALearnThatRacedOrDoesNotFitIsDroppedAndOnlyEmptiesTheMailbox)
{
    struct Case
    {
        const char* what;
        int postedCue, note;
        bool rearm;
        int expectedLearnCue;
    };
    // The post accepts all three learns; they are checked when applied. In the first case, arming
    // cue 1 moves the sequence on by two, so the learn posted for cue 2 is out of date. 128 is one
    // above the highest MIDI note, and a list of three has no cue 5. A dropped learn leaves the
    // arming alone, so the slot stays at 1, 2 and 5, and the cues keep their default key 60.
    for (auto c : {Case{"armed cue changed before the tick", 2, 64, true, 1}, Case{"note above 127", 2, 128, false, 2},
                   Case{"cue beyond the list", 5, 64, false, 5}})
    {
        ProcessorRig rig;
        auto& p = rig.processor;
        p.sketchDoc.cues = {TriggerCue{}, TriggerCue{}, TriggerCue{}};
        p.publishTriggerCues ();
        armLearn (p, c.postedCue);
        ASSERT_TRUE (
            p.postTriggerLearn (c.postedCue, c.note, 1, p.getParts ().getTriggerLearn ().triggerLearnSequence.load ()));
        if (c.rearm)
            armLearn (p, 1);
        NoteData out;
        p.applyPendingTriggerLearn (out);
        EXPECT_FALSE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ()) << c.what;
        EXPECT_EQ (p.getParts ().getTriggerLearn ().triggerLearnSlot.load (), c.expectedLearnCue) << c.what;
        for (const auto& cue : p.sketchDoc.cues)
            EXPECT_EQ (cue.note, 60) << c.what;
    }
}

// Cancelling a learn from the trigger editor empties the mailbox too: a key played for the next
// armed cue is taken at once, not ignored until the tick.
TEST (TriggerCues, CancellingALearnEmptiesTheMailbox)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.sketchDoc.cues = {TriggerCue{}, TriggerCue{}, TriggerCue{}};
    p.publishTriggerCues ();
    auto& host = p.getParts ().getRollHost ();
    auto& learn = p.getParts ().getTriggerLearn ();
    host.setTriggerLearnCue (2);
    ASSERT_TRUE (p.postTriggerLearn (2, 64, 1, learn.triggerLearnSequence.load ()));
    host.setTriggerLearnCue (-1);
    EXPECT_FALSE (learn.pendingLearn.full.load ()) << "the cancel leaves the learn in the mailbox";
    host.setTriggerLearnCue (1);
    EXPECT_TRUE (p.postTriggerLearn (1, 65, 1, learn.triggerLearnSequence.load ()));
    NoteData out;
    p.applyPendingTriggerLearn (out);
    EXPECT_EQ (p.sketchDoc.cues[1].note, 65);
}

TEST (TriggerCues, TheTickTakesRecordedNotesOneAtATime)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.getParts ().getRecordedNotes ().setCaptureEnabled (true);
    for (int pitch : {61, 62})
    {
        NoteData n;
        n.nn = pitch;
        ASSERT_TRUE (p.getParts ().getRecordedNotes ().push (std::move (n)));
    }
    NoteData out;
    // Each call hands out one note in the order of the pushes. False marks the empty queue, and
    // out then holds no new note.
    ASSERT_TRUE (p.applyPendingTriggerLearn (out));
    EXPECT_EQ (out.nn, 61);
    ASSERT_TRUE (p.applyPendingTriggerLearn (out));
    EXPECT_EQ (out.nn, 62);
    EXPECT_FALSE (p.applyPendingTriggerLearn (out));
}

TEST (TriggerEmit, APassPlacesTheNoteOnTheTimelineWithItsCurveOriginAndGate)
{
    const auto note = noteAt (2.0, 1.5);
    auto c = contextFor (note);
    TriggerMergedNotes merged;

    // A note lands at the pass start plus its beat less the entry offset: 10 + 2 - 0 = 12 here,
    // and 14 + 2 - 1 = 15 for the repeat below.
    ASSERT_TRUE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
    EXPECT_DOUBLE_EQ (merged[0].start, 12.0);
    EXPECT_DOUBLE_EQ (merged[0].curveOriginBeat, 12.0);
    EXPECT_DOUBLE_EQ (merged[0].cutEndBeat, 13.5) << "its own end, inside the pass";
    EXPECT_DOUBLE_EQ (merged[0].len, 1.5);

    // A repeat enters the region at the loop-back offset: the note starts one beat into the pass.
    ASSERT_TRUE (merged.emitTriggerCue (c, 1, 1.0, 14.0, 17.0));
    EXPECT_DOUBLE_EQ (merged[1].start, 15.0);
    EXPECT_DOUBLE_EQ (merged[1].cutEndBeat, 16.5);

    // A long note is cut at the pass end.
    const auto longNote = noteAt (2.0, 5.0);
    ASSERT_TRUE (merged.emitTriggerCue (contextFor (longNote), 0, 0.0, 10.0, 14.0));
    EXPECT_DOUBLE_EQ (merged[2].cutEndBeat, 14.0);

    // A note that lies wholly before the re-entry point, or past the region, plays no repeat.
    const auto early = noteAt (0.0, 0.5);
    EXPECT_FALSE (merged.emitTriggerCue (contextFor (early), 1, 1.0, 14.0, 17.0));
    const auto past = noteAt (4.0, 1.0);
    EXPECT_FALSE (merged.emitTriggerCue (contextFor (past), 0, 0.0, 10.0, 14.0));

    // Before the slot's start it appears at the start; outside the block nothing appears.
    c.slotStart = 12.5;
    // The note belongs at 12.0 but the slot opens at 12.5, so its start alone moves. The curve
    // origin stays at 12.0, which keeps the curves half a beat in instead of beginning them
    // afresh.
    ASSERT_TRUE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
    EXPECT_DOUBLE_EQ (merged[3].start, 12.5);
    EXPECT_DOUBLE_EQ (merged[3].curveOriginBeat, 12.0);
    EXPECT_DOUBLE_EQ (merged[3].cutEndBeat, 13.5);
    // The block's end is exclusive: a note due at exactly 12.5 is left to the block that starts
    // there, or it would play twice.
    c.blockEnd = 12.5;
    EXPECT_FALSE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
    c.blockEnd = 30.0;
    c.blockStart = 14.0;
    EXPECT_FALSE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0)) << "ended before the block";
    EXPECT_EQ (merged.size (), 4);
}

TEST (TriggerEmit, TieModeHoldsANoteAcrossTheLoopInsteadOfRestartingIt)
{
    // Both tables are indexed by pitch, and a tie end of -1 means none. The context points at
    // them, so the later change to tieEnd is seen without building it again.
    std::array<bool, 128> held{};
    std::array<double, 128> tieEnd{};
    tieEnd.fill (-1.0);
    TriggerMergedNotes merged;

    // Starts at the loop-back point and is held across the region's end.
    const auto tied = noteAt (1.0, 3.0, 64);
    auto c = contextFor (tied);
    c.tieMode = true;
    c.heldAcrossEnd = &held;
    c.tieEnd = &tieEnd;
    held[64] = true;
    tieEnd[64] = 4.0;
    EXPECT_FALSE (merged.emitTriggerCue (c, 1, 1.0, 14.0, 17.0)) << "a repeat of a still-sounding note";
    ASSERT_TRUE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
    EXPECT_EQ (merged[0].cutEndBeat, 1e9) << "its tie reaches the region end: it never stops at the pass end";

    // A tie that ends inside the next pass gates there.
    tieEnd[64] = 2.5;
    // Beat 2.5 lies 2.5 - 1.0 = 1.5 beats after the loop-back point, so the gate closes 1.5 beats
    // into the pass that begins at 14.0.
    ASSERT_TRUE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
    EXPECT_DOUBLE_EQ (merged[1].cutEndBeat, 14.0 + 1.5);
}

TEST (TriggerEmit, IdsCarryPassAndSlotAndStayDistinctAndPositiveHoweverLongAKeyIsHeld)
{
    // 19922949 is 2 * 2^23 + 3 * 2^20 + 5: the pass starts at bit 23, the slot takes bits 20 to 22
    // and the note id the low 20 bits. A wider id is cut, so that 0x123456 cannot spill into the
    // slot.
    EXPECT_EQ (packTriggerNoteId (2, 3, 5), 19922949);
    EXPECT_EQ ((packTriggerNoteId (2, 3, 5) >> 20) & 7, 3) << "the engine reads the slot from bits 20..22";
    EXPECT_EQ (packTriggerNoteId (0, 1, 0x123456), (1 << 20) | 0x23456);
    // Eight bits are left for the pass below the sign bit, so the count has to wrap when a key is
    // held long. The bases around 255 take the window of five passes over that edge, where ids
    // could collide or turn negative.
    for (int base : {0, 250, 254, 255, 256, 1000, 4000000})
    {
        std::set<int> ids;
        for (int k = base; k < base + 5; ++k)
        {
            const int id = packTriggerNoteId (k, 7, 0xFFFFF);
            EXPECT_GT (id, 0) << "k " << k;
            EXPECT_EQ ((id >> 20) & 7, 7);
            ids.insert (id);
        }
        EXPECT_EQ (ids.size (), 5u) << "passes of one window from k " << base;
    }
}

TEST (TriggerEmit, AFullListDropsAndCountsInsteadOfGrowing)
{
    const auto note = noteAt (0.0, 1.0);
    const auto c = contextFor (note);
    TriggerMergedNotes merged;
    for (int i = 0; i < TriggerMergedNotes::capacity; ++i)
        ASSERT_TRUE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
    EXPECT_FALSE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
    EXPECT_FALSE (merged.appendPlaced (note, 10.0, 0));
    EXPECT_EQ (merged.getDroppedCount (), 2u);
    merged.clear ();
    EXPECT_TRUE (merged.emitTriggerCue (c, 0, 0.0, 10.0, 14.0));
}
