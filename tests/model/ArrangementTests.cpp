/*
 * Checks the song model: patterns, tracks and clips, the ids they are given, and what becomes of
 * patterns that are taken out. Patterns leave in two ways: retiring moves them to a bounded list
 * that keeps them alive, while removing one destroys it at once. Further tests cover the cached
 * content figures, which are refreshed on request and follow the sequence's version. The helper
 * tests build small songs and compare clip lengths and song-to-pattern positions with values
 * worked out by hand.
 */
#include "model/Arrangement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

using namespace quirkstave;

TEST (Arrangement, PatternIdsNamesAndLengths)
{
    Arrangement arr;
    arr.addPattern ("Intro", 8);
    arr.addPattern ("", 4);
    // Ids count up from 1, and an empty name is filled in from the id. The length 0.1 is raised to
    // the minimum of 0.25.
    auto& third = arr.addPattern ("", 0.1);
    EXPECT_EQ (third.id, 3);
    EXPECT_EQ (third.name, "Pattern 3");
    EXPECT_EQ (third.len, 0.25);
    EXPECT_TRUE (arr.songDirty);
    EXPECT_EQ (arr.findPattern (1)->name, "Intro");
    EXPECT_EQ (arr.findPattern (9), nullptr);

    // Adding with a given id moves the counter past it, so a pattern added after a load cannot
    // collide with a loaded one: 10 here makes the next id 11.
    auto& loaded = arr.addPatternWithId (10, "", 2);
    EXPECT_EQ (loaded.name, "") << "loading keeps an empty name";
    EXPECT_EQ (arr.nextPatternId (), 11);
    EXPECT_EQ (arr.addPattern ("", 4).id, 11);
}

TEST (Arrangement, TracksAndClips)
{
    Arrangement arr;
    // Unlike a loaded pattern, a loaded track with an empty name is given one from its id.
    auto& loaded = arr.addTrackWithId (7, "");
    EXPECT_EQ (loaded.name, "Track 7");
    EXPECT_EQ (arr.addTrack ("").id, 8);

    auto& track = arr.tracks ()[0];
    auto& clip = arr.addClip (track, 5, 2);
    EXPECT_EQ (clip.id, 5);
    EXPECT_EQ (clip.pat, 2);
    EXPECT_EQ (clip.len, 4.0);
    EXPECT_EQ (clip.loop, 1);
    EXPECT_EQ (clip.takeLen, 4.0);
    EXPECT_EQ (arr.nextClipId (), 6);

    // Stable sort: equal starts keep their order.
    for (const auto& [id, start] : std::vector<std::pair<int, double>>{{10, 4}, {11, 0}, {12, 4}, {13, 0}})
        arr.addClip (track, id, 1).start = start;

    // The starts were set after the clips were added, so the order is right only after this call.
    // Clips 5, 11 and 13 share start 0 and 10 and 12 share start 4, each group in the order it was
    // added.
    track.sortClips ();
    std::vector<int> order;

    for (const auto& c : track.clips)
        order.push_back (c.id);

    EXPECT_EQ (order, (std::vector<int>{5, 11, 13, 10, 12}));
}

TEST (Arrangement, RetiringKeepsTheNewestSixtyFour)
{
    Arrangement arr;

    for (int i = 0; i < 70; ++i)
    {
        arr.addPattern ("", 4);
        arr.retirePatterns ();
        EXPECT_TRUE (arr.getPatterns ().empty ());
    }

    ASSERT_EQ (arr.getRetiredPatternCount (), 64u);
    std::vector<int> ids;

    for (const auto& p : arr.getRetiredPatterns ())
        ids.push_back (p->id);

    // Ids run on to 70 although the pattern list is emptied on each pass, so the 64 survivors are
    // 7 to 70.
    std::vector<int> newest (64);
    std::iota (newest.begin (), newest.end (), 7);
    EXPECT_EQ (ids, newest) << "the oldest six went, oldest first";
}

TEST (Arrangement, LengthsThatAreNoNumberTakeTheDefault)
{
    // Values that are not finite take 4 beats, while finite ones that are too small are raised to
    // 0.25. The two need separate checks: NaN compares false with everything, so a lower limit
    // alone could let it through.
    const std::pair<double, double> cases[] = {
        {std::numeric_limits<double>::quiet_NaN (), 4.0},
        {std::numeric_limits<double>::infinity (), 4.0},
        {-std::numeric_limits<double>::infinity (), 4.0},
        {-3.0, 0.25},
        {0.1, 0.25},
        {16.0, 16.0},
    };

    for (const auto& [given, expected] : cases)
    {
        Arrangement arr;
        EXPECT_EQ (arr.addPattern ("", given).len, expected) << given;
        EXPECT_EQ (arr.addPatternWithId (9, "", given).len, expected) << given;
        arr.resetToDefault (given);
        EXPECT_TRUE (std::isfinite (arr.getPatterns ()[0]->len)) << given;
    }
}

TEST (Arrangement, ClearAndDefault)
{
    Arrangement arr;
    arr.addPattern ("", 4);
    arr.addTrack ("x");
    arr.markers ().push_back ({4.0, "Verse", 3, 4});
    arr.armed = 2;
    arr.songDirty = false;

    // The new pattern is 4 beats long although 2 is passed, and ids start again from 1.
    arr.resetToDefault (2);
    ASSERT_EQ (arr.getPatterns ().size (), 1u);
    EXPECT_EQ (arr.getPatterns ()[0]->name, "Pattern 1");
    EXPECT_EQ (arr.getPatterns ()[0]->id, 1);
    EXPECT_EQ (arr.getPatterns ()[0]->len, 4.0);
    ASSERT_EQ (arr.tracks ().size (), 1u);
    EXPECT_EQ (arr.tracks ()[0].name, "MAIN");
    EXPECT_EQ (arr.tracks ()[0].id, 1);
    EXPECT_TRUE (arr.markers ().empty ());
    EXPECT_EQ (arr.armed, 0);
    EXPECT_TRUE (arr.songDirty);
    // The replaced pattern sits in the retired list, so a reset does not destroy it at once as
    // removePattern does.
    EXPECT_EQ (arr.getRetiredPatternCount (), 1u);
}

TEST (Arrangement, LivePatternAndContentCache)
{
    Arrangement arr;
    NoteSequence main;
    auto& own = arr.addPattern ("", 4);
    auto& live = arr.addPattern ("", 4);
    EXPECT_EQ (arr.findLivePattern (), nullptr);

    // Binding refers to the given sequence and copies nothing, as the address check below shows;
    // later edits of that sequence are therefore the pattern's own.
    live.bindSequence (main);
    EXPECT_TRUE (live.isLive ());
    EXPECT_EQ (&live.getSequence (), &main);
    EXPECT_EQ (arr.findLivePattern (), &live);

    own.refreshContentEnd ();
    EXPECT_TRUE (own.isContentCacheValid ());
    EXPECT_EQ (own.getContentEnd (), 0.0);

    // The two figures can come from different notes: this one ends last, at 2 + 3 = 5, and the
    // next one starts last, at 4.
    own.getSequence ().addNoteAt (60, 2, 3);
    own.getSequence ().addNoteAt (60, 4, 0.5);
    own.refreshContentEnd ();
    EXPECT_EQ (own.getContentEnd (), 5.0);
    EXPECT_EQ (own.getLatestStart (), 4.0);
    EXPECT_EQ (own.getCachedVersion (), own.getSequence ().getVersion ());

    // Same version and a valid cache: the notes are not read again.
    {
        NoteSequence::ScopedEdit edit (own.getSequence ());
        edit.editNote (0).len = 10; // not published: the version stays
    }

    own.refreshContentEnd ();
    EXPECT_EQ (own.getContentEnd (), 5.0);
    // A velocity change moves no note, but it publishes a new version. The refresh then reads all
    // the notes and finds the earlier length edit, 2 + 10 = 12.
    own.getSequence ().setNoteVelocity (1, 50);
    own.refreshContentEnd ();
    EXPECT_EQ (own.getContentEnd (), 12.0) << "a new version reads them";

    // Both figures count from beat 0: notes before it leave an end and a latest start of 0.
    {
        auto& early = arr.addPattern ("", 4);
        early.getSequence ().addNoteAt (60, -3, 1);
        early.getSequence ().addNoteAt (62, -1.5, 0.5);
        early.refreshContentEnd ();
        EXPECT_EQ (early.getContentEnd (), 0.0);
        EXPECT_EQ (early.getLatestStart (), 0.0);
        // Starts before beat 0 and ends after it, at -1 + 3 = 2, so the end counts while the
        // latest start stays 0.
        early.getSequence ().addNoteAt (64, -1, 3);
        early.refreshContentEnd ();
        EXPECT_EQ (early.getContentEnd (), 2.0);
        EXPECT_EQ (early.getLatestStart (), 0.0);
    }

    main.addNoteAt (60, 1, 1);
    live.refreshContentEnd ();
    EXPECT_EQ (live.getContentEnd (), 2.0);
    // Binding drops the cache even for the same sequence. A version number means something only
    // within one sequence, so a matching number after a rebind would prove nothing.
    live.bindSequence (main);
    EXPECT_FALSE (live.isContentCacheValid ());
}

TEST (ArrangementHelpers, RoundedLengthsRepeatLengthsAndPlacedClips)
{
    Arrangement a;
    auto& p = a.addPattern ("P", 4.0);
    EXPECT_EQ (p.lengthRoundedTo (4.0), 4.0) << "an empty pattern keeps its length";
    p.getSequence ().addNoteAt (60, 1.0, 1.0);
    EXPECT_EQ (p.lengthRoundedTo (4.0), 4.0) << "notes inside the length keep it";
    // This note ends at 5 + 1.5 = 6.5, past the length of 4. Rounding goes up to the next multiple
    // of the step: 8 for a step of 4, and 6.5 itself for 0.25.
    p.getSequence ().addNoteAt (62, 5.0, 1.5);
    EXPECT_EQ (p.lengthRoundedTo (4.0), 8.0);
    EXPECT_EQ (p.lengthRoundedTo (0.25), 6.5);
    EXPECT_EQ (p.lengthRoundedTo (0.01), 6.5) << "a step below 0.25 counts as 0.25";

    ArrangementClip once, looping;
    // A loop count of 1 plays the pattern once, to the end of its notes at 6.5. With 0 it repeats,
    // and one repetition is the pattern's length of 4.
    once.loop = 1;
    looping.loop = 0;
    EXPECT_EQ (p.clipLength (once), 6.5);
    EXPECT_EQ (p.clipLength (looping), 4.0);
    // An offset past the pattern's end would leave 4 - 10 = -6 beats, so the minimum applies.
    looping.patOff = 10.0;
    EXPECT_EQ (p.clipLength (looping), 0.0625) << "never below a sixteenth";

    auto& track = a.addTrack ("T");
    a.songDirty = false;
    // A returned clip lives only until the track's next change: keep the id, not the reference.
    const int laterId = a.placeClip (track, p.id, 8.0, 4.0).id;
    // The start is raised to 0 and the length to 0.25. Sorting then puts this clip ahead of the
    // one at beat 8.
    auto& clip = a.placeClip (track, p.id, -2.0, 0.1);
    EXPECT_EQ (clip.start, 0.0);
    EXPECT_EQ (clip.len, 0.25);
    EXPECT_EQ (clip.name, "P");
    EXPECT_EQ (track.clips.front ().id, clip.id) << "sorted by start, and the returned clip is where it landed";
    EXPECT_NE (laterId, clip.id);
    EXPECT_TRUE (a.songDirty);
    auto& triggers = a.addPattern ("Triggers", 4.0);
    triggers.trig = true;
    EXPECT_EQ (a.placeClip (track, triggers.id, 20.0, 4.0).kind, 1);
}

TEST (ArrangementHelpers, PatternPositionSkipsMutedClipsAndTracksAndEndsExclusive)
{
    // The muted track covers beats 0 to 8 and the muted clip 0 to 4, so an answer at beat 2 could
    // come only from something silent. The one audible clip spans 4 to 8.
    Arrangement a;
    auto& p = a.addPattern ("P", 4.0);
    auto& muted = a.addTrack ("muted");
    muted.mute = true;
    a.placeClip (muted, p.id, 0.0, 8.0);
    auto& t = a.addTrack ("T");
    auto& quiet = a.placeClip (t, p.id, 0.0, 4.0);
    // Set before the next placeClip, which may move the track's clips and leave this reference
    // dangling.
    quiet.muted = true;
    auto& clip = a.placeClip (t, p.id, 4.0, 4.0);
    clip.patOff = 1.0;
    EXPECT_FALSE (patternPositionAt (2.0, true, p.id, a).has_value ());
    // One beat into the clip plus its offset of 1 gives 2.
    EXPECT_EQ (patternPositionAt (5.0, true, p.id, a).value_or (-1.0), 2.0);
    EXPECT_FALSE (patternPositionAt (8.0, true, p.id, a).has_value ()) << "the end is outside";
    EXPECT_FALSE (patternPositionAt (5.0, false, p.id, a).has_value ());
    EXPECT_FALSE (patternPositionAt (5.0, true, p.id + 1, a).has_value ());
}

// The roll's place in a clip follows the repetitions the song plays: each from the pattern's
// start, as many as the loop count gives (0: to the clip's end), never more than the song builds.
TEST (ArrangementHelpers, PatternPositionFollowsTheSongsRepetitionsOfAClip)
{
    struct Case
    {
        int loop;
        // The pattern gets a single note from 0 to noteEnd, which decides how far a clip that
        // plays once reaches.
        double patternLength, noteEnd, clipLength, songBeat;
        std::optional<double> expected;
    };
    // With loop 0, beat 9 falls in the repetition begun at 8, giving 1. A clip that plays once
    // runs past the pattern's 4 beats to the note's end at 5, so 4.5 is inside and 6 is not. In
    // the long clip, 512 repetitions of 0.25 end at beat 128; the last starts at 127.75, so 127.9
    // gives 0.15 and 128.1 gives nothing.
    const Case cases[] = {
        {0, 4.0, 1.0, 10.0, 9.0, 1.0},                                    // three repetitions at 0, 4 and 8
        {0, 4.0, 1.0, 10.0, 4.0, 0.0},     {2, 4.0, 1.0, 10.0, 5.0, 1.0}, // two repetitions
        {2, 4.0, 1.0, 10.0, 9.0, {}},                                     // the third is silent
        {1, 4.0, 5.0, 10.0, 4.5, 4.5},                                    // once, as long as its notes reach
        {1, 4.0, 5.0, 10.0, 6.0, {}},      {0, 0.25, 0.25, 200.0, 127.9, 127.9 - 511 * 0.25},
        {0, 0.25, 0.25, 200.0, 128.1, {}}, // past the 512 repetitions the song builds
    };
    for (const auto& c : cases)
    {
        Arrangement a;
        auto& p = a.addPattern ("P", c.patternLength);
        p.getSequence ().addNoteAt (60, 0.0, c.noteEnd);
        auto& t = a.addTrack ("T");
        auto& clip = a.placeClip (t, p.id, 0.0, c.clipLength);
        clip.loop = c.loop;
        const auto at = patternPositionAt (c.songBeat, true, p.id, a);
        // Stops the test on a mismatch, so the optional is not dereferenced below when it is
        // empty.
        ASSERT_EQ (at.has_value (), c.expected.has_value ()) << "loop " << c.loop << " at " << c.songBeat;
        if (c.expected)
        {
            EXPECT_NEAR (*at, *c.expected, 1e-9) << "loop " << c.loop << " at " << c.songBeat;
        }
    }
}

TEST (ArrangementHelpers, ARemovedPatternIsDestroyedAtOnceAndDisarmed)
{
    Arrangement a;
    a.addPattern ("A", 4.0);
    auto& b = a.addPattern ("B", 4.0);
    // Copied out first, because the reference dangles once the pattern is removed.
    const int id = b.id;
    a.armed = id;
    a.songDirty = false;
    EXPECT_TRUE (a.removePattern (id));
    EXPECT_EQ (a.findPattern (id), nullptr);
    EXPECT_EQ (a.armed, 0);
    EXPECT_TRUE (a.songDirty);
    EXPECT_EQ (a.getRetiredPatternCount (), 0u) << "nothing of it is kept for a later purge";
    // Removing an id that is already gone reports false.
    EXPECT_FALSE (a.removePattern (id));
    ASSERT_EQ (a.getPatterns ().size (), 1u);
    EXPECT_EQ (a.getPatterns ()[0]->name, "A");
}
