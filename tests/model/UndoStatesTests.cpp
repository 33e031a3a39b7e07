/*
 * Checks that a NoteSequence can step back and forth through its edits and switch between stored
 * States without losing notes, handing out an id twice or changing anything when a call is
 * refused. The undo tests push a snapshot first and edit afterwards, so a step holds the model as
 * it was before the edit, and undoing it makes a redo step. The States tests load a list through
 * setStates with a current id and a next id, where a current id of 0 means that the working notes
 * belong to no State. The last test runs undo in a child process that is short of memory.
 */
#include "model/NoteSequence.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

using namespace quirkstave;
using quirkstave::test::ap;

namespace
{
// The pitches come back in the sequence's own order, so comparing the result with a vector checks
// the order as well as the notes.
std::vector<int> pitchesOf (const NoteSequence& seq)
{
    std::vector<int> result;

    for (const auto& n : seq.getNotesCopy ())
        result.push_back (n.nn);

    return result;
}

// Only the pitch of each note is set, so all the notes made here carry the same default id until
// setStates installs them. Names count from 0 and ids from 1: id 3 gives index 2, which is "C".
NoteSequence::SequenceState makeState (int id, std::vector<int> pitches, bool logged = true)
{
    NoteSequence::SequenceState s;
    s.id = id;
    s.name = stateDefaultName (id - 1);
    auto notes = std::make_shared<std::vector<NoteData>> ();

    for (const int p : pitches)
    {
        NoteData n;
        n.nn = p;
        notes->push_back (n);
    }

    s.notes = notes;
    s.logged = logged;
    return s;
}

// What the STATES panel's LOG action does: store the current notes as a new logged State.
int logState (NoteSequence& seq)
{
    return seq.logCurrentAsState ({});
}

// Floats are compared exactly, because a restored groove has to be the stored value itself and not
// one close to it.
bool sameGroove (const NoteSequence::GrooveValues& a, const NoteSequence::GrooveValues& b)
{
    return a.grooveSwing == b.grooveSwing && a.grooveTighten == b.grooveTighten
           && a.grooveStepsPerBeat == b.grooveStepsPerBeat && a.grooveActive == b.grooveActive;
}
} // namespace

TEST (Undo, KeepsAtMostAHundredSteps)
{
    NoteSequence seq;

    for (int i = 0; i < 101; ++i)
    {
        // The push comes before the edit, so step i holds i notes. Of the steps 0 to 100 the
        // oldest, with no notes, is dropped, and the last undo lands on step 1, which holds only
        // pitch 0.
        seq.pushUndoSnapshot ();
        seq.addNoteAt (i, 0, 1);
    }

    EXPECT_EQ (seq.getUndoPushCount (), 101u);
    int undone = 0;

    while (seq.canUndo ())
    {
        seq.undo ();
        ++undone;
    }

    EXPECT_EQ (undone, 100);
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{0}) << "the first step (the empty model) is gone";
    EXPECT_EQ (seq.getUndoPushCount (), 101u) << "undo does not count as a push";
}

TEST (Undo, UndoThenRedoRestoresTheModelExactly)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    const int lane = seq.addCCLane (7, "Volume", 0);
    seq.setGroove ({0.25f, 0.5f, 3, true});
    const auto notesBefore = seq.getNotesCopy ();

    // One snapshot covers the three edits below, so a single undo has to take back the note, the
    // curve point and the groove together. The lane was added before it and stays, without its
    // point.
    seq.pushUndoSnapshot ();
    seq.addNoteAt (64, 1, 1);
    seq.appendCCLanePoints (lane, {ap (0, 0.2)});
    seq.setGroove ({0.0f, 0.0f, 4, false});

    seq.undo ();
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{60});
    EXPECT_TRUE (seq.getCCLanesCopy ()[0].CCP.empty ());
    EXPECT_TRUE (sameGroove (seq.getGroove (), {0.25f, 0.5f, 3, true}));
    EXPECT_TRUE (seq.canRedo ());

    seq.redo ();
    EXPECT_EQ (pitchesOf (seq), (std::vector<int>{60, 64}));
    EXPECT_EQ (seq.getCCLanesCopy ()[0].CCP.size (), 1u);
    EXPECT_TRUE (sameGroove (seq.getGroove (), {0.0f, 0.0f, 4, false}));
    EXPECT_TRUE (seq.canUndo ());
    EXPECT_FALSE (seq.canRedo ());

    // This undo leaves a redo step behind; without one, the check after the push would pass
    // whatever the push did.
    seq.undo ();
    seq.pushUndoSnapshot ();
    EXPECT_FALSE (seq.canRedo ()) << "a push empties the redo stack";
    // The note that comes back is the same note with its old id, not a new one with the same
    // pitch.
    EXPECT_EQ (seq.getNotesCopy ()[0].id, notesBefore[0].id);
}

TEST (Undo, RedoKeepsAtMostAHundredSteps)
{
    NoteSequence seq;

    for (int i = 0; i < 101; ++i)
    {
        seq.pushUndoSnapshot ();
        seq.addNoteAt (i, 0, 1);
    }

    while (seq.canUndo ())
        seq.undo ();

    int redone = 0;

    {
        // The block ends this edit before redo is called on the same sequence.
        NoteSequence::ScopedEdit edit (seq);
        EXPECT_EQ (edit.getRedoStepCount (), NoteSequence::maxUndoSteps);
    }

    while (seq.canRedo ())
    {
        seq.redo ();
        ++redone;
    }

    EXPECT_EQ (redone, 100);
    // The 100 undos stop at the model with one note, since the empty one was dropped, and 100
    // redos add the other 100.
    EXPECT_EQ (seq.getNoteCount (), 101) << "redo reaches the newest model again";
    NoteSequence::ScopedEdit edit (seq);
    EXPECT_EQ (edit.getUndoStepCount (), NoteSequence::maxUndoSteps);
}

TEST (Undo, UndoAndRedoNeverHandOutAnIdAgain)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    seq.pushUndoSnapshot ();
    seq.addNoteAt (61, 1, 1);
    seq.addCCLane (1, "Mod", 0);
    seq.addCCLane (2, "Breath", 1);

    // Takes back the second note and both lanes, but not the counters. The next note is the third
    // ever added and gets 3, and so does the next lane, as notes and lanes are counted apart.
    seq.undo ();
    EXPECT_EQ (seq.addNoteAt (62, 2, 1), 3);
    EXPECT_EQ (seq.addCCLane (3, "Foot", 2), 3);

    seq.pushUndoSnapshot ();
    seq.undo ();
    seq.redo ();
    EXPECT_EQ (seq.addNoteAt (63, 3, 1), 4);
    EXPECT_EQ (seq.addCCLane (4, "Expr", 3), 4);
}

// Each of the three notes lies in a piece of its own here, so changing note 2 replaces the piece
// at index 1 while the step and the model go on sharing the other two.
TEST (Undo, StepsShareUnchangedNotesWithTheModel)
{
    NoteSequence seq;

    for (int i = 0; i < 3; ++i)
        seq.addNoteAt (60 + i, i, 1);

    seq.pushUndoSnapshot ();
    seq.setNoteVelocity (2, 10);
    auto after = seq.acquirePublishedNotes ();
    const auto pieces = after.get ()->notes.pieces ();
    after.release ();

    seq.undo ();
    auto undone = seq.acquirePublishedNotes ();
    EXPECT_EQ (undone.get ()->notes.pieces ()[0], pieces[0]) << "undo moved pieces, it did not copy the model";
    EXPECT_EQ (undone.get ()->notes.pieces ()[2], pieces[2]);
    EXPECT_NE (undone.get ()->notes.pieces ()[1], pieces[1]);
    EXPECT_EQ (undone.notes ()[1].vel, 100);
}

TEST (Undo, StepsStoreNotesWithoutLivePreviews)
{
    NoteSequence seq;
    const int id = seq.addNoteAt (60, 0, 1);

    {
        NoteData before;
        ASSERT_TRUE (seq.getNote (id, before));
        // The originals are registered before the live edit changes the note. The snapshot pushed
        // later, with the preview still showing, has to store these values and not the velocity of
        // 30 and the extra layer.
        seq.setPreviewOriginals ({{id, {before.ExprLayer, before.vel, 30}}});
        NoteSequence::ScopedEdit edit (seq);
        auto& note = *edit.findNoteForEdit (id);
        note.ExprLayer.resize (1);
        note.ExprLayer[0].ln = 3;
        note.vel = 30;
        edit.publish ();
    }
    seq.pushUndoSnapshot ();

    seq.undo ();
    NoteData stored;
    ASSERT_TRUE (seq.getNote (id, stored));
    EXPECT_TRUE (stored.ExprLayer.empty ());
    EXPECT_EQ (stored.vel, 100);
}

// The index counts from 0: 0 to 25 give the letters A to Z, and from 26 on the name is S and the
// index plus one, so 26 gives S27.
TEST (States, DefaultNames)
{
    const std::pair<int, const char*> cases[] = {{0, "A"}, {2, "C"}, {25, "Z"}, {26, "S27"}, {30, "S31"}};

    for (const auto& [index, name] : cases)
        EXPECT_EQ (stateDefaultName (index), juce::String (name)) << index;
}

TEST (States, SwitchKeepsLooseNotesAsANewState)
{
    NoteSequence seq;
    // No State is current, so the note added next is loose: no State would hold it after a switch.
    // The switch therefore stores it as a third State, unlogged, and reports its id as the kept
    // one.
    seq.setStates ({makeState (1, {40}), makeState (2, {50})}, 0, 3);
    seq.addNoteAt (60, 0, 1);

    ASSERT_TRUE (seq.switchToState (1));
    const auto states = seq.getStates ();
    ASSERT_EQ (states->size (), 3u);
    EXPECT_EQ ((*states)[2].name, "C");
    EXPECT_FALSE ((*states)[2].logged);
    EXPECT_EQ (seq.getKeptStateId (), (*states)[2].id);
    EXPECT_EQ ((*(*states)[2].notes)[0].nn, 60);
    EXPECT_EQ (seq.getCurrentStateId (), 1);
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{40});

    // Switching away from a current State writes the working notes back into it.
    seq.addNoteAt (41, 1, 1);
    ASSERT_TRUE (seq.switchToState (2));
    EXPECT_EQ (seq.getKeptStateId (), 0);
    EXPECT_EQ ((*(*seq.getStates ())[0].notes).size (), 2u);
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{50});

    // A switch pushes its own undo step. Undoing the second switch returns to State 1 with the
    // note added just before it, not to the loose notes before the first.
    seq.undo ();
    EXPECT_EQ (seq.getCurrentStateId (), 1);
    EXPECT_EQ (pitchesOf (seq), (std::vector<int>{40, 41}));
}

TEST (States, SwitchWithEightStatesAndLooseNotesChangesNothing)
{
    NoteSequence seq;
    NoteSequence::StateList eight;

    for (int i = 1; i <= 8; ++i)
        eight.push_back (makeState (i, {40 + i}));

    // With eight States the list is full, so the loose note has nowhere to go. The switch must be
    // refused before it pushes a step or publishes, which the push count and the version show.
    seq.setStates (eight, 0, 9);
    seq.addNoteAt (60, 0, 1);
    const auto pushes = seq.getUndoPushCount ();
    const auto version = seq.getVersion ();

    EXPECT_FALSE (seq.switchToState (3));
    EXPECT_EQ (seq.getUndoPushCount (), pushes);
    EXPECT_FALSE (seq.canUndo ());
    EXPECT_EQ (seq.getVersion (), version);
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{60});
    EXPECT_FALSE (seq.switchToState (42)) << "missing State";
}

TEST (States, LoggedStateSurvivesUndoOfAnEarlierEdit)
{
    NoteSequence seq;
    seq.pushUndoSnapshot ();
    seq.addNoteAt (60, 0, 1);
    const int logged = logState (seq);

    // A State made after the step without LOG (as a switch keeps loose notes) goes with the undo.
    {
        // The State is appended to a copy of the list, which installStates then takes over; the
        // list already handed out stays as it was.
        auto list = copyStates (seq.getStates ());
        list->push_back (makeState (seq.getNextStateId (), {70}, false));
        NoteSequence::ScopedEdit edit (seq);
        edit.installStates (std::move (list));
    }

    seq.undo ();
    const auto states = seq.getStates ();
    ASSERT_EQ (states->size (), 1u);
    EXPECT_EQ ((*states)[0].id, logged);
    EXPECT_TRUE (seq.getNotesCopy ().empty ());
    // Redo brings back the list from before the undo, with the unlogged State as well as the
    // logged one.
    seq.redo ();
    EXPECT_EQ (seq.getStates ()->size (), 2u);
}

TEST (States, UndoAppendsNoLoggedStateBeyondEight)
{
    NoteSequence seq;
    NoteSequence::StateList eight;

    for (int i = 1; i <= 8; ++i)
        eight.push_back (makeState (i, {40 + i}));

    seq.setStates (eight, 0, 9);
    seq.pushUndoSnapshot ();

    // Delete one State and log a new one in its place.
    ASSERT_TRUE (seq.deleteState (1));

    const int logged = logState (seq);
    // The step holds States 1 to 8. Carrying the logged State over, as undo does when there is
    // room, would make nine, so it is left out and the stored eight come back in order.
    seq.undo ();
    const auto states = seq.getStates ();
    ASSERT_EQ (states->size (), 8u);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((*states)[(size_t) i].id, i + 1);

    EXPECT_TRUE (std::none_of (states->begin (), states->end (), [&] (const auto& st) { return st.id == logged; }));
}

TEST (States, PlayingAStateAndStopping)
{
    NoteSequence seq;
    seq.setStates ({makeState (1, {40}), makeState (2, {50}), makeState (3, {})}, 1, 4);
    EXPECT_EQ (seq.getCurrentStateId (), 1);

    // Playing a State only changes what is heard: State 1 stays current until commitPlayingState
    // makes the playing one current.
    ASSERT_TRUE (seq.playStateNotes (2));
    EXPECT_EQ (seq.getPlayingStateId (), 2);
    {
        auto guard = seq.acquirePublishedNotes ();
        ASSERT_NE (guard.playingStateNotes (), nullptr);
        EXPECT_EQ ((*guard.playingStateNotes ())[0].nn, 50);
    }

    ASSERT_TRUE (seq.playStateNotes (1)) << "the current State: stop playing any";
    EXPECT_EQ (seq.getPlayingStateId (), 0);
    EXPECT_EQ (seq.acquirePublishedNotes ().playingStateNotes (), nullptr);

    NoteSequence::StateList withoutNotes{makeState (1, {40})};
    // A State whose notes pointer is null is refused just like an unknown id, and neither refusal
    // may change the version.
    withoutNotes[0].notes.reset ();
    NoteSequence other;
    other.setStates (withoutNotes, 0, 2);
    const auto v = other.getVersion ();
    EXPECT_FALSE (other.playStateNotes (1));
    EXPECT_FALSE (other.playStateNotes (9));
    EXPECT_EQ (other.getVersion (), v);

    ASSERT_TRUE (seq.playStateNotes (2));
    ASSERT_TRUE (seq.commitPlayingState ());
    EXPECT_EQ (seq.getCurrentStateId (), 2);
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{50});
    // The commit above ended the playing, so there is nothing left to commit.
    EXPECT_FALSE (seq.commitPlayingState ());
}

TEST (States, SetStatesFromAFile)
{
    struct Case
    {
        const char* what;
        std::vector<int> ids;
        int currentId, nextId;
        int expectedCurrent, expectedNext;
    };

    // In the first row State 5 is not in the list, so the current id becomes 0, and the next id 2
    // is raised to one above the highest id, 4 + 1 = 5. In the third row 9 is already above 2 and
    // stays.
    const Case cases[] = {
        {"missing current State", {1, 2, 3, 4}, 5, 2, 0, 5},
        {"next id raised above the States", {1, 2, 3, 4}, 2, 2, 2, 5},
        {"next id kept when higher", {1, 2}, 1, 9, 1, 9},
        {"more than eight are all installed", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 11, 10, 11},
        {"repeated ids are kept as they are", {3, 3, 1}, 3, 4, 3, 4},
    };

    for (const auto& c : cases)
    {
        NoteSequence seq;
        NoteSequence::StateList list;

        for (const int id : c.ids)
            list.push_back (makeState (id, {60}));

        seq.setStates (list, c.currentId, c.nextId);
        const auto states = seq.getStates ();
        std::vector<int> ids;

        for (const auto& s : *states)
            ids.push_back (s.id);

        EXPECT_EQ (ids, c.ids) << c.what << ": every State installed with its own id";
        EXPECT_EQ (seq.getCurrentStateId (), c.expectedCurrent) << c.what;
        EXPECT_EQ (seq.getNextStateId (), c.expectedNext) << c.what;
    }
}

TEST (States, StateNotesNeverShareIdsWithTheWorkingNotes)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    seq.setStates ({makeState (1, {40, 41})}, 0, 2);
    std::set<int> ids{seq.getNotesCopy ()[0].id};

    // The insert fails on an id already in the set, so this catches a clash with the working note
    // and also one between the State's own notes.
    for (const auto& n : *(*seq.getStates ())[0].notes)
        EXPECT_TRUE (ids.insert (n.id).second) << n.id;
}

TEST (States, SharingStatesFromAnotherSequence)
{
    NoteSequence source;
    source.setStates ({makeState (1, {40}), makeState (4, {50})}, 4, 6);
    NoteSequence copy;
    copy.shareStatesFrom (source);
    // Compares the pointers, not the contents: both sequences hold the very same list.
    EXPECT_EQ (copy.getStates (), source.getStates ());
    EXPECT_EQ (copy.getCurrentStateId (), 4);
    EXPECT_EQ (copy.getNextStateId (), 6);
    copy.shareStatesFrom (copy);
    EXPECT_EQ (copy.getNextStateId (), 6);

    // State ids only grow: sharing from a sequence that is behind keeps the higher next id.
    NoteSequence ahead;
    ahead.setStates ({makeState (12, {60})}, 0, 13);
    ahead.shareStatesFrom (source);
    EXPECT_EQ (ahead.getStates (), source.getStates ());
    EXPECT_EQ (ahead.getNextStateId (), 13);
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
namespace
{
// The first number in statm is the size of the whole address space in pages, the same quantity
// that RLIMIT_AS limits. The result is 0 if it can't be read.
std::size_t addressSpaceInUse ()
{
    std::size_t pages = 0;

    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%zu", &pages) != 1)
            pages = 0;

        std::fclose (f);
    }

    return pages * (std::size_t) sysconf (_SC_PAGESIZE);
}

// Undo with too little memory left to copy a previewed note's original layers: the failed undo
// must leave the model, its publication and both stacks as they were.
int undoUnderMemoryPressure (NoteSequence& seq)
{
    const auto versionBefore = seq.getVersion ();
    rlimit old{};
    getrlimit (RLIMIT_AS, &old);
    rlimit tight = old;
    // Leaves 16 MiB of room, 16,777,216 bytes, or about 16.8 bytes for each of the million points
    // in the test's layer. Only the soft limit is lowered, so the old value can be set again
    // afterwards.
    tight.rlim_cur = addressSpaceInUse () + (16u << 20);
    setrlimit (RLIMIT_AS, &tight);
    bool threw = false;

    try
    {
        seq.undo ();
    }
    catch (const std::bad_alloc&)
    {
        threw = true;
    }

    // The limit is lifted before the checks, because getNotesCopy needs memory too.
    setrlimit (RLIMIT_AS, &old);

    // 2 means that undo went through, so the failure was not tested; 1 means that it failed but
    // changed something.
    if (! threw)
        return 2;

    const bool intact = seq.getNoteCount () == 1 && seq.getNotesCopy ()[0].vel == 50 && seq.canUndo ()
                        && ! seq.canRedo () && seq.getVersion () == versionBefore;
    return intact ? 0 : 1;
}
} // namespace

TEST (Undo, AFailedUndoLeavesTheModelIntact)
{
    // In this style the child process runs the test again from its start up to EXPECT_EXIT, so it
    // builds its own sequence.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    NoteSequence seq;
    const int id = seq.addNoteAt (60, 0, 1);
    seq.pushUndoSnapshot ();

    {
        ExpressionLayer big;
        big.XS = AutomationCurve (std::vector<AutomationPoint> (1'000'000));
        // The big layer exists only in the originals and the live note has none. Undo has to copy
        // it to store the present model as a redo step, and that is where memory runs out.
        seq.setPreviewOriginals ({{id, {{big}, 0, 0}}});
        NoteSequence::ScopedEdit edit (seq);
        auto& note = *edit.findNoteForEdit (id);
        // Marks the live model: a velocity still at 50 after the failed undo shows that the step,
        // which holds 100, was not installed.
        note.vel = 50;
        edit.publish ();
    }

    // The function's result becomes the child's exit code, and the lowered memory limit does not
    // reach the process running the other tests.
    EXPECT_EXIT (std::exit (undoUnderMemoryPressure (seq)), ::testing::ExitedWithCode (0), "");
}
#endif
