/*
 * Checks how an arrangement of clips becomes the one list of notes that plays as the song. The
 * first tests call song::isTrivial and song::flattenClips on a bare arrangement, and one covers
 * the map that keeps note ids stable from build to build. The processor tests take the whole path:
 * edit patterns and clips, set the song mode, rebuild, start the transport and read the MIDI of
 * the blocks. The last group plays trigger clips, whose notes go to a cue or out on channel 14,
 * and chopped notes.
 */
#include "processor/ProcessorParts.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchRecords.h"
#include "processor/SongSequence.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerPlayer.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NoteBuilder.h"

#include <set>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
NoteData noteAt (int pitch, double start, double length, int id)
{
    return test::noteOf (pitch, start, length).withId (id);
}

/** An arrangement with the live pattern 1 (bound to main) and pattern 2 of its own, 4 beats each. */
struct SongFixture
{
    SongFixture ()
    {
        // The order of the two addPattern calls gives the ids 1 and 2, which the tests pass to
        // clip () as plain numbers.
        arrangement.addPattern ("Live", 4.0).bindSequence (main);
        other = &arrangement.addPattern ("Other", 4.0);
        track = &arrangement.addTrack ("Track");
    }

    // Returns the clip by reference so that a test can still set its kind or mute it after it was
    // added.
    ArrangementClip& clip (int patternId, double start, double length, int loop = 0, double patOff = 0.0)
    {
        auto& c = arrangement.addClip (*track, arrangement.nextClipId (), patternId);
        c.start = start;
        c.len = length;
        c.loop = loop;
        c.patOff = patOff;
        return c;
    }

    std::vector<NoteData> flatten (bool triggerClips = false)
    {
        // Each call starts with a full budget, so one flattening never eats into the next. The id
        // map stays with the fixture and carries its keys over.
        SongNoteBudget budget;
        ids.beginBuild ();
        return song::flattenClips (ids, arrangement, triggerClips, budget);
    }

    NoteSequence main;
    Arrangement arrangement;
    ArrangementPattern* other = nullptr;
    ArrangementTrack* track = nullptr;
    SongIdMap ids;
};

std::vector<double> startsOf (const std::vector<NoteData>& notes)
{
    std::vector<double> out;
    for (const auto& n : notes)
        out.push_back (n.start);
    return out;
}
} // namespace

TEST (SongSequence, TrivialOnlyWhenOnePlainClipHoldsTheWholeLivePattern)
{
    struct Case
    {
        const char* name;
        int pattern;
        double start, length, patOff;
        int loop, kind;
        bool muted, trackMuted, secondClip, expected;
    };
    // The first row is the accepted shape: pattern 1 from beat 0, no offset, played once, plain
    // and not muted. The rows after it change one thing at a time. A longer clip stays trivial
    // because loop 1 adds no second pass, and a muted track does too, whereas a muted clip does
    // not.
    const Case cases[] = {
        {"live pattern, whole length", 1, 0.0, 4.0, 0.0, 1, 0, false, false, false, true},
        {"live pattern, longer clip", 1, 0.0, 8.0, 0.0, 1, 0, false, false, false, true},
        {"another pattern", 2, 0.0, 4.0, 0.0, 1, 0, false, false, false, false},
        {"live pattern cut short", 1, 0.0, 2.0, 0.0, 1, 0, false, false, false, false},
        {"starts later", 1, 1.0, 4.0, 0.0, 1, 0, false, false, false, false},
        {"offset", 1, 0.0, 4.0, 1.0, 1, 0, false, false, false, false},
        {"repeats", 1, 0.0, 4.0, 0.0, 0, 0, false, false, false, false},
        {"trigger clip", 1, 0.0, 4.0, 0.0, 1, 1, false, false, false, false},
        {"muted clip", 1, 0.0, 4.0, 0.0, 1, 0, true, false, false, false},
        {"on a muted track", 1, 0.0, 4.0, 0.0, 1, 0, false, true, false, true},
        {"two clips", 1, 0.0, 4.0, 0.0, 1, 0, false, false, true, false},
    };
    for (const auto& c : cases)
    {
        SongFixture f;
        auto& clip = f.clip (c.pattern, c.start, c.length, c.loop, c.patOff);
        clip.kind = c.kind;
        clip.muted = c.muted;
        f.track->mute = c.trackMuted;
        // The extra clip lies apart from the first, from 8 to 12, so it is the number of clips
        // that counts here and not an overlap.
        if (c.secondClip)
            f.clip (1, 8.0, 4.0, 1);
        EXPECT_EQ (song::isTrivial (f.arrangement), c.expected) << c.name;
    }
    SongFixture empty;
    empty.arrangement.tracks ().clear ();
    EXPECT_TRUE (song::isTrivial (empty.arrangement)) << "no tracks";
}

TEST (SongSequence, ALiveClipShorterThanItsNotesIsNotTrivial)
{
    SongFixture f;
    f.main.setNotes ({noteAt (60, 3.0, 3.0, 1)}); // sounds until beat 6 in the pattern
    // The clip is as long as the 4-beat pattern, so the length alone would pass. The note's tail
    // from beat 4 to 6 is what the clip would cut and the live pattern would not.
    f.clip (1, 0.0, 4.0, 1);
    EXPECT_FALSE (song::isTrivial (f.arrangement));
}

TEST (SongSequence, RepetitionsFollowTheLoopCountAndStopAtTheClipEnd)
{
    struct Case
    {
        int loop;
        std::vector<double> starts;
        double lastCut;
    };
    // A note from 1 to 4 of a 4-beat pattern in a clip of 10 beats.
    const Case cases[] = {
        {0, {1.0, 5.0, 9.0}, 10.0},
        {2, {1.0, 5.0}, -1.0},
        {1, {1.0}, -1.0},
    };
    for (const auto& c : cases)
    {
        SongFixture f;
        f.other->getSequence ().setNotes ({noteAt (60, 1.0, 3.0, 1)});
        f.clip (2, 0.0, 10.0, c.loop);
        const auto notes = f.flatten ();
        EXPECT_EQ (startsOf (notes), c.starts) << "loop " << c.loop;
        ASSERT_FALSE (notes.empty ());
        EXPECT_DOUBLE_EQ (notes.back ().cutEndBeat, c.lastCut) << "loop " << c.loop;
    }
}

TEST (SongSequence, LoopOnceLetsANotePastThePatternEndSoundWhole)
{
    SongFixture f;
    f.other->getSequence ().setNotes ({noteAt (60, 3.0, 2.0, 1)}); // ends at 5 in a 4-beat pattern
    // With one pass there is no next repetition at beat 4 to cut the note, and its end at 5 lies
    // well inside the 10-beat clip.
    f.clip (2, 0.0, 10.0, 1);
    const auto notes = f.flatten ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, 3.0);
    EXPECT_DOUBLE_EQ (notes[0].cutEndBeat, -1.0);
}

TEST (SongSequence, ANoteBegunBeforeTheOffsetKeepsItsCurveTiming)
{
    SongFixture f;
    f.other->getSequence ().setNotes ({noteAt (60, 1.0, 2.0, 1)});
    // Pattern beat 2 falls on song beat 4, so the note's own start at 1 falls on 4 + 1 - 2 = 3. It
    // can sound from the clip's start at 4 on, but its curves must still count from 3, and its end
    // stays at 3 + 2 = 5.
    f.clip (2, 4.0, 4.0, 1, 2.0);
    const auto notes = f.flatten ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, 4.0);
    EXPECT_DOUBLE_EQ (notes[0].curveOriginBeat, 3.0);
    EXPECT_DOUBLE_EQ (notes[0].cutEndBeat, 5.0);
}

TEST (SongSequence, AClipAtTheStartKeepsTheCurveTimingOfANoteBegunBeforeItsOffset)
{
    SongFixture f;
    auto note = noteAt (60, 1.0, 2.0, 1);
    // A bend that rises evenly from 0 at the note's start to 4 at its end.
    note.PP = {{0.0, 0.0}, {1.0, 4.0}};
    f.other->getSequence ().setNotes ({note});
    f.clip (2, 0.0, 4.0, 1, 2.0); // the note began a beat before the offset
    const auto notes = f.flatten ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, 0.0);
    // The note's start falls on 0 + 1 - 2 = -1, so a curve origin may be a negative beat. Song
    // beat 0 is then one beat into a note of two, and half of a bend of 4 is 2.
    EXPECT_DOUBLE_EQ (notes[0].curveOrigin (), -1.0);
    EXPECT_DOUBLE_EQ (notes[0].pitchOffsetAtBeat (0.0), 2.0); // half-way along its bend, not at its start
}

TEST (SongSequence, MutedTracksAndClipsAreLeftOutAndTriggerClipsGoApart)
{
    SongFixture f;
    f.other->getSequence ().setNotes ({noteAt (60, 0.0, 1.0, 1)});
    f.clip (2, 0.0, 4.0, 1);
    f.clip (2, 4.0, 4.0, 1).muted = true;
    f.clip (2, 8.0, 4.0, 1).kind = 1;
    auto& soloTrack = f.arrangement.addTrack ("Solo");
    // This track is solo and holds no clip, yet the clip at beat 0 on the other track is still
    // expected below: solo takes nothing out of the flattened song.
    soloTrack.solo = true;
    auto& muted = f.arrangement.addTrack ("Muted");
    muted.mute = true;
    f.arrangement.addClip (muted, f.arrangement.nextClipId (), 2).start = 12.0;

    // The muted clip at 4 and the clip on the muted track at 12 appear in neither list; the
    // trigger clip at 8 appears just in the second.
    EXPECT_EQ (startsOf (f.flatten ()), std::vector<double>{0.0});
    EXPECT_EQ (startsOf (f.flatten (true)), std::vector<double>{8.0});
}

TEST (SongSequence, TheNoteCapKeepsTheFirstNotesAndCountsTheRest)
{
    SongFixture f;
    std::vector<NoteData> four;
    for (int i = 0; i < 4; ++i)
        four.push_back (noteAt (60 + i, i, 1.0, i + 1));
    f.other->getSequence ().setNotes (four);
    f.clip (2, 0.0, 38.0); // nine full repetitions and one of 2 beats holding 2 notes

    SongNoteBudget budget;
    // Set below the 9 * 4 + 2 = 38 notes the clip asks for, so 10 are kept and 28 are counted as
    // dropped. The budget is updated in place, which lets the caller read both numbers afterwards.
    budget.remaining = 10;
    f.ids.beginBuild ();
    const auto notes = song::flattenClips (f.ids, f.arrangement, false, budget);
    EXPECT_EQ (notes.size (), 10u);
    EXPECT_EQ (budget.dropped, 9 * 4 + 2 - 10);
    EXPECT_EQ (budget.remaining, 0);
    // The tenth note is the second one of the third repetition: 8 + 1 = 9.
    EXPECT_DOUBLE_EQ (notes.back ().start, 9.0);
}

TEST (SongSequence, RepetitionsStopAtTheCapPerClipAndTinyStepsAreRaised)
{
    SongFixture f;
    // The test shortens the pattern so that a long clip asks for more repetitions than one clip
    // may have.
    f.other->len = 0.25;
    f.other->getSequence ().setNotes ({noteAt (60, 0.0, 0.1, 1)});
    // The offset is skipped in each repetition, so the step is the pattern length less the offset:
    // 0.25 - 0.24 = 0.01. Without a lower bound that would ask for 100,000 passes over the 1000
    // beats.
    f.clip (2, 0.0, 1000.0, 0, 0.24); // step 0.01 raised to 0.0625; 16,000 steps wanted
    const auto notes = f.flatten ();
    EXPECT_EQ (notes.size (), 0u) << "the note ends before the offset";

    // Without the offset the step is 0.25 again and 4,000 repetitions are wanted. Each holds one
    // note, so the number of notes is the number of repetitions made.
    f.track->clips.back ().patOff = 0.0;
    const auto all = f.flatten ();
    ASSERT_EQ (all.size (), (std::size_t) song::maxRepetitions);
    EXPECT_DOUBLE_EQ (all[1].start, 0.25);
}

TEST (SongIdMap, IdsStayWhileKeysAreUsedAndStaleKeysAreForgottenPastTheLimit)
{
    SongIdMap ids;
    ids.beginBuild ();
    const int first = ids.idFor (1, 0, 7);
    EXPECT_EQ (ids.idFor (1, 0, 7), first);
    // The keys differ in their middle number alone, and that is enough for an id of its own.
    EXPECT_NE (ids.idFor (1, 1, 7), first);
    ids.endBuild ();

    ids.beginBuild (); // the clip goes away for a build and comes back: same id
    // This build leaves the first key unused. A few unused keys are below the limit, so endBuild
    // keeps them.
    ids.idFor (2, 0, 1);
    ids.endBuild ();
    ids.beginBuild ();
    EXPECT_EQ (ids.idFor (1, 0, 7), first);
    ids.endBuild ();

    ids.beginBuild ();
    // These keys are in use while this build runs. They turn stale in the next one, which asks for
    // a single other key and so leaves more than staleLimit unused.
    for (int i = 0; i < (int) SongIdMap::staleLimit + 10; ++i)
        ids.idFor (3, i, 1);
    ids.endBuild ();
    ids.beginBuild ();
    const int fresh = ids.idFor (4, 0, 1);
    ids.endBuild ();
    EXPECT_EQ (ids.size (), 1u) << "every key but the one used last went";
    ids.beginBuild ();
    // Ids go on rising even after keys were dropped. If a number were handed out again, a new note
    // could be taken for an old one that had the same id.
    EXPECT_GT (ids.idFor (1, 0, 7), fresh) << "a forgotten key gets a new id, never an old one";
}

//============================================================================== the processor
namespace
{
struct SongRig : ProcessorRig
{
    SongRig ()
    {
        auto& arr = processor.getParts ().getArrangement ();
        // Clears the tracks the processor starts with, so the song holds just the clips a test
        // adds.
        arr.tracks ().clear ();
        pattern2 = &arr.addPattern ("Two", 4.0);
        track = &arr.addTrack ("Track");
    }

    ArrangementClip& clip (int patternId, double start, double length, int loop = 0)
    {
        auto& arr = processor.getParts ().getArrangement ();
        auto& c = arr.addClip (*track, arr.nextClipId (), patternId);
        c.start = start;
        c.len = length;
        c.loop = loop;
        return c;
    }

    // Runs the given number of blocks and gathers the keys of their note-ons. The transport moves
    // on with the blocks, so a test has to start it first.
    std::set<int> pitchesOn (int blocks)
    {
        std::set<int> out;
        for (int b = 0; b < blocks; ++b)
            for (const auto& m : messagesOf (run ()))
                if (m.isNoteOn ())
                    out.insert (m.getNoteNumber ());
        return out;
    }

    ArrangementPattern* pattern2 = nullptr;
    ArrangementTrack* track = nullptr;
};

int livePatternId (QuirkstaveAudioProcessor& p)
{
    // Reads the id from the arrangement instead of assuming one. The live pattern must exist, as
    // the result of the search is used directly.
    return p.getParts ().getArrangement ().findLivePattern ()->id;
}
} // namespace

TEST (ProcessorSong, SongModePlaysTheFlattenedArrangementWithItsLanes)
{
    SongRig rig;
    auto& p = rig.processor;
    // Key 48 stands for the live pattern and key 72 for the other one, here and in the tests
    // below, so the note-ons heard show which of them played.
    p.getParts ().getMainSequence ().setNotes ({noteAt (48, 0.0, 1.0, 1)});
    rig.pattern2->getSequence ().setNotes ({noteAt (72, 0.0, 1.0, 1)});
    CCAutomationLane lane;
    lane.id = 1;
    lane.cc = 20;
    lane.ch = 1;
    // The lane gets no points, so its default is what plays: 0.5 of the controller range 0 to 127
    // is 63.5, sent as 64.
    lane.defVal = 0.5;
    rig.pattern2->getSequence ().setCCLanes ({lane});
    // A clip of 8 beats over a 4-beat pattern gives two passes, hence the two notes counted below.
    rig.clip (rig.pattern2->id, 0.0, 8.0);

    p.setSongMode (true);
    // Setting the mode is followed by a rebuild in these tests; the rebuild is what fills the song
    // sequence, and the playback state is read after it.
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_TRUE (p.songPlaybackActive ());
    EXPECT_EQ (p.getParts ().getSongSequence ().getNoteCount (), 2);

    p.getTransportAndPreview ().start (0.0);
    bool laneSent = false;
    std::set<int> pitches;
    for (int b = 0; b < 4; ++b)
        for (const auto& m : messagesOf (rig.run ()))
        {
            if (m.isNoteOn ())
                pitches.insert (m.getNoteNumber ());
            laneSent |= m.isController () && m.getControllerNumber () == 20 && m.getControllerValue () == 64;
        }
    EXPECT_EQ (pitches, std::set<int>{72});
    EXPECT_TRUE (laneSent) << "the song's own lanes play";
}

// The rebuild hands the song over before it returns: the first block after it plays the song,
// not the live pattern, however many notes the song holds.
TEST (ProcessorSong, TheFirstBlockAfterTheRebuildPlaysTheSong)
{
    SongRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({noteAt (48, 0.0, 1.0, 1)});
    std::vector<NoteData> many;
    // The notes share 16 starts a quarter beat apart, so several sound from beat 0 and the first
    // block is sure to hold note-ons. Their ids differ, as they would otherwise be one note to the
    // id map.
    for (int i = 0; i < 2000; ++i)
        many.push_back (noteAt (72, (i % 16) * 0.25, 0.2, i + 1));
    rig.pattern2->getSequence ().setNotes (many);
    // 2048 / 4 = 512 passes of 2000 notes would make 1,024,000 notes before any cap, so the check
    // below asks just for more than none.
    rig.clip (rig.pattern2->id, 0.0, 2048.0);

    p.setSongMode (true);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.songPlaybackActive ()) << "song playback is on once the rebuild returns";
    EXPECT_GT (p.getParts ().getSongSequence ().getNoteCount (), 0);

    p.getTransportAndPreview ().start (0.0);
    std::set<int> pitches;
    for (const auto& m : messagesOf (rig.run ()))
        if (m.isNoteOn ())
            pitches.insert (m.getNoteNumber ());
    EXPECT_EQ (pitches, std::set<int>{72}) << "the first block plays the song";
    p.waitForSongBuild ();
}

TEST (ProcessorSong, ATrivialArrangementOrSongModeOffPlaysTheLivePattern)
{
    SongRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({noteAt (48, 0.0, 1.0, 1)});
    rig.pattern2->getSequence ().setNotes ({noteAt (72, 0.0, 1.0, 1)});
    // Longer than the pattern but played once, so it sounds exactly like the live pattern and
    // needs no song sequence.
    rig.clip (livePatternId (p), 0.0, 16.0, 1);

    p.setSongMode (true);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_FALSE (p.songPlaybackActive ()) << "one clip of the whole live pattern is trivial";

    p.setSongMode (false);
    // Binding the live pattern with song mode off gives the same answer: it already plays from the
    // main sequence.
    p.setBoundPattern (livePatternId (p));
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_FALSE (p.songPlaybackActive ());
    p.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (rig.pitchesOn (4), std::set<int>{48});
}

TEST (ProcessorSong, OneClipOfAnotherPatternPlaysThatPattern)
{
    SongRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({noteAt (48, 0.0, 1.0, 1)});
    rig.pattern2->getSequence ().setNotes ({noteAt (72, 0.0, 1.0, 1)});
    // The same shape of clip that is trivial for the live pattern; here the pattern alone makes
    // the song sequence necessary.
    rig.clip (rig.pattern2->id, 0.0, 4.0, 1);
    p.setSongMode (true);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_TRUE (p.songPlaybackActive ());
    p.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (rig.pitchesOn (4), std::set<int>{72});
}

TEST (ProcessorSong, ABoundPatternPlaysWhileSongModeIsOff)
{
    SongRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({noteAt (48, 0.0, 1.0, 1)});
    rig.pattern2->getSequence ().setNotes ({noteAt (72, 0.0, 1.0, 1)});
    p.setSongMode (false);
    // No clip is added in this test: the pattern reaches the song sequence through the binding
    // alone, and songPlaybackActive is true although song mode is off.
    p.setBoundPattern (rig.pattern2->id);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_TRUE (p.songPlaybackActive ());
    p.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (rig.pitchesOn (4), std::set<int>{72});

    // An id that no pattern has falls back to the live pattern instead of leaving the last bound
    // one playing.
    p.setBoundPattern (99);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_FALSE (p.songPlaybackActive ()) << "no such pattern";
}

TEST (ProcessorSong, RebuildsOnlyOnChangeAndKeepsTheIdsOfUnchangedNotes)
{
    SongRig rig;
    auto& p = rig.processor;
    rig.pattern2->getSequence ().setNotes ({noteAt (60, 0.0, 1.0, 1), noteAt (62, 1.0, 1.0, 2)});
    rig.clip (rig.pattern2->id, 0.0, 8.0);
    p.setSongMode (true);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    // The version tells a new publication from none, even where the notes would compare equal.
    const auto version = p.getParts ().getSongSequence ().getVersion ();
    const auto before = p.getParts ().getSongSequence ().getNotesCopy ();

    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_EQ (p.getParts ().getSongSequence ().getVersion (), version) << "nothing changed, nothing published";

    // The note with id 1 is passed again unchanged, while 62 with id 2 gives way to 64 with id 3.
    // The clip plays two passes, so both builds hold four notes and the loop below checks each key
    // twice.
    rig.pattern2->getSequence ().setNotes ({noteAt (60, 0.0, 1.0, 1), noteAt (64, 1.0, 1.0, 3)});
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_NE (p.getParts ().getSongSequence ().getVersion (), version);
    const auto after = p.getParts ().getSongSequence ().getNotesCopy ();
    ASSERT_EQ (after.size (), before.size ());
    std::set<int> beforeIds, afterIds;
    for (const auto& n : before)
        beforeIds.insert (n.id);
    for (const auto& n : after)
        afterIds.insert (n.id);
    for (const auto& n : after)
        if (n.nn == 60)
            EXPECT_TRUE (beforeIds.count (n.id)) << "the unchanged note keeps its song id";
        else
            EXPECT_FALSE (beforeIds.count (n.id)) << "the new note gets a new one";
}

TEST (ProcessorSong, TriggerClipsFillTheirOwnSequenceAndLeaveWithSongMode)
{
    SongRig rig;
    auto& p = rig.processor;
    rig.pattern2->getSequence ().setNotes ({noteAt (60, 0.0, 1.0, 1)});
    rig.clip (rig.pattern2->id, 0.0, 4.0, 1);
    // Kind 1 makes this a trigger clip. Its note goes to the trigger sequence and the first clip's
    // note to the song sequence, hence a count of one.
    rig.clip (rig.pattern2->id, 4.0, 4.0, 1).kind = 1;
    p.setSongMode (true);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_TRUE (p.songHasTriggerNotes ());
    EXPECT_EQ (p.getParts ().getSongTriggerSequence ().getNoteCount (), 1);

    p.setSongMode (false);
    // The rebuild after leaving song mode also has to empty the trigger sequence, or its old notes
    // would stay behind.
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    EXPECT_FALSE (p.songHasTriggerNotes ());
    EXPECT_EQ (p.getParts ().getSongTriggerSequence ().getNoteCount (), 0);
}

TEST (ProcessorSong, ExportNotesFlattenWithoutTouchingTheSongIds)
{
    SongRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({noteAt (48, 0.0, 1.0, 1)});
    rig.pattern2->getSequence ().setNotes ({noteAt (72, 0.0, 1.0, 1)});
    rig.clip (rig.pattern2->id, 0.0, 8.0);

    EXPECT_EQ (p.collectExportNotes ().size (), 1u) << "song mode off: the main pattern";
    EXPECT_EQ (p.collectExportNotes ().front ().nn, 48);

    p.setSongMode (true);
    const auto before = p.getParts ().getSongIdMap ().size ();
    // No rebuild comes before this: the export flattens the arrangement itself, with a map of its
    // own that starts at id 1. The processor's map keeps its size, so an export cannot shift the
    // ids of the song that plays.
    const auto notes = p.collectExportNotes ();
    EXPECT_EQ (startsOf (notes), (std::vector<double>{0.0, 4.0}));
    EXPECT_EQ (notes[0].id, 1) << "a fresh map";
    EXPECT_EQ (p.getParts ().getSongIdMap ().size (), before);
}

//============================================================================== trigger clips and chops
namespace
{
/** Song playback in trigger mode: pattern 2 holds key 60 for one beat under a trigger clip of four
    beats, and one cue listens on cueKey. */
struct TriggerClipRig : SongRig
{
    // With cueKey 60 the clip's note meets the cue; with another key, such as 50, no cue takes the
    // note and it is passed on to channel 14.
    explicit TriggerClipRig (int cueKey)
    {
        auto& p = processor;
        p.setInstrumentMode (InstrumentMode::synth); // passed-on keys reach the output through an instrument
        auto n = noteAt (60, 0.0, 1.0, 1);
        n.vel = 100;
        pattern2->getSequence ().setNotes ({n});
        clip (pattern2->id, 0.0, 4.0, 1).kind = 1;
        TriggerCue cue;
        cue.note = cueKey;
        cue.endBeat = 2.0;
        {
            // The lock covers just the change of the cue list and is released before
            // publishTriggerCues is called.
            const juce::ScopedLock sl (p.sketchDoc.triggerLock);
            p.sketchDoc.cues = {cue};
        }
        p.publishTriggerCues ();
        p.getParts ().getSketchSettings ().playbackMode = 1;
        p.getParts ().getSketchSettings ().tempoBpm = 120.0;
        // Comes after the clip, the cue and the playback mode are in place, so the one rebuild
        // sees the finished setup.
        p.setSongMode (true);
        p.rebuildSongSequence ();
        EXPECT_TRUE (p.waitForSongBuild ());
    }

    // Channel-14 note messages of the next blocks as "block:sample on|off key".
    std::vector<juce::String> channel14 (int blocks)
    {
        // Block numbers count from this call, not from the start of the transport: a second call
        // begins again at 0.
        std::vector<juce::String> out;
        for (int b = 0; b < blocks; ++b)
            for (const auto m : run ())
            {
                const auto msg = m.getMessage ();
                if (msg.getChannel () == 14 && msg.isNoteOnOrOff ())
                    out.push_back (juce::String (b) + ":" + juce::String (m.samplePosition)
                                   + (msg.isNoteOn () ? " on " : " off ") + juce::String (msg.getNoteNumber ()));
            }
        return out;
    }
};
} // namespace

TEST (ProcessorSongTriggers, TriggerClipNotesPlayOnChannel14AtTheirOwnSamples)
{
    TriggerClipRig rig (50);
    ASSERT_TRUE (rig.processor.songHasTriggerNotes ());
    rig.processor.getTransportAndPreview ().start (0.0);
    // One beat at 120 bpm is 24000 samples: block 187, sample 64.
    const std::vector<juce::String> golden{"0:0 on 60", "187:64 off 60"};
    // 187 blocks of 128 samples are 23,936, and 64 more make 24,000. The 200 blocks run to 25,600,
    // just past the note's end.
    EXPECT_EQ (rig.channel14 (200), golden);
}

TEST (ProcessorSongTriggers, ChannelFourteenStaysQuietOutsideTriggerPlaybackAndEndsWhatSounds)
{
    TriggerClipRig rig (50);
    rig.processor.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (rig.channel14 (1), (std::vector<juce::String>{"0:0 on 60"}));
    // The mode changes while key 60 sounds. The next block must end it at its first sample, long
    // before the note's own end at beat 1.
    rig.processor.getParts ().getSketchSettings ().playbackMode = 0;
    EXPECT_EQ (rig.channel14 (1), (std::vector<juce::String>{"0:0 off 60"})) << "never left hanging";
    // 400 blocks are 51,200 samples, a little over two beats, so they pass the note's own end and
    // show that no second note-off follows.
    EXPECT_TRUE (rig.channel14 (400).empty ());
}

TEST (ProcessorSongTriggers, ATriggerClipNoteFiresItsCueWithoutStoppingTheSong)
{
    TriggerClipRig rig (60);
    auto& p = rig.processor;
    p.getTransportAndPreview ().start (0.0);
    std::vector<juce::String> heard;
    {
        // The scope covers the block in which the cue fires. As nothing goes out on channel 14,
        // channel14 builds no strings, which would add allocations of their own.
        AllocationScope scope;
        heard = rig.channel14 (1);
        EXPECT_EQ (scope.count (), 0u);
    }
    EXPECT_TRUE (heard.empty ()) << "the key is consumed by its cue";
    EXPECT_EQ (p.getParts ().getTriggerPlayer ().heldCount (), 1);
    EXPECT_TRUE (p.getParts ().getTriggerPlayer ().hasActiveSlot ());

    // These blocks carry the transport past beat 1, where the clip's note ends and has to release
    // the key it held.
    EXPECT_TRUE (rig.channel14 (200).empty ());
    EXPECT_EQ (p.getParts ().getTriggerPlayer ().heldCount (), 0) << "the clip's note ended, so did the key";
    EXPECT_TRUE (p.getTransportAndPreview ().isPlaying ()) << "the song goes on";
}

TEST (ProcessorSongTriggers, AChasedTriggerClipNoteFiresItsCueAsLateAsItIs)
{
    TriggerClipRig rig (60);
    auto& p = rig.processor;
    p.getTransportAndPreview ().start (0.5); // half-way into the clip's note
    EXPECT_TRUE (rig.channel14 (1).empty ());
    // Stops the test here if no cue fired, since the fields read below describe an active slot.
    ASSERT_TRUE (p.getParts ().getTriggerPlayer ().slot (0).active);
    EXPECT_NEAR (p.getParts ().getTriggerPlayer ().slot (0).origin, 0.0, 1e-9)
        << "the region starts where the note did";
    // Half a beat of the note has gone by when the transport starts, so the slot enters half a
    // beat into its region.
    EXPECT_NEAR (p.getParts ().getTriggerPlayer ().slot (0).start, 0.5, 1e-9);
}

TEST (ProcessorSongTriggers, ChoppedNotesInASongPlayAsTheirPieces)
{
    SongRig rig;
    auto& p = rig.processor;
    auto n = noteAt (60, 0.5, 2.0, 1);
    n.vel = 100;
    n.hasChop = true;
    // Five edges bound four slices, and with the lead part the note makes 4 + 1 = 5 note-ons.
    n.Chop.CSlice = {0.0, 0.25, 0.5, 0.75, 1.0};
    n.Chop.rs = 0.2; // a lead part before the four slices
    rig.pattern2->getSequence ().setNotes ({n});
    rig.clip (rig.pattern2->id, 0.0, 8.0);
    p.setSongMode (true);
    p.rebuildSongSequence ();
    EXPECT_TRUE (p.waitForSongBuild ());
    ASSERT_TRUE (p.songPlaybackActive ());

    p.getTransportAndPreview ().start (0.0);
    int ons = 0;
    // The note lies between 0.5 and 2.5, and its second pass would start at 4.5. 600 blocks reach
    // beat 3.2, so the pieces of one pass are counted.
    for (int b = 0; b < 600; ++b) // three beats
        for (const auto& m : messagesOf (rig.run ()))
            ons += m.isNoteOn () && m.getNoteNumber () == 60;
    EXPECT_EQ (ons, 5) << "the lead part and four slices, as the main sequence plays them";
}
