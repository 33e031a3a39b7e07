/*
 * Logs the live notes of a NoteSequence as named States and checks what deleting, keeping,
 * renaming and undo do to them. Three things are followed side by side: the live notes, the id of
 * the current State and the id of a State waiting to be played, where 0 stands for none. Notes of
 * a waiting State are also published for the audio thread, so dropping that State must clear the
 * published pointer too.
 */
#include "model/NoteSequence.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
std::vector<int> pitchesOf (const NoteSequence& seq)
{
    std::vector<int> result;
    for (const auto& n : seq.getNotesCopy ())
        result.push_back (n.nn);
    return result;
}

std::vector<juce::String> namesOf (const NoteSequence& seq)
{
    std::vector<juce::String> result;
    for (const auto& s : *seq.getStates ())
        result.push_back (s.name);
    return result;
}
} // namespace

// Logging returns the new id, which is above 0, or 0 once the list is full. A default name follows
// the position in the list: the second entry, "Verse", uses up the place of B, so the eighth is H.
TEST (StateOps, LoggingStoresTheLiveNotesUnderDefaultNamesUpToEight)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    const int a = seq.logCurrentAsState ({});
    ASSERT_GT (a, 0);
    EXPECT_EQ (seq.getCurrentStateId (), a);
    seq.addNoteAt (62, 1, 1);
    const int b = seq.logCurrentAsState ("Verse");
    EXPECT_EQ (namesOf (seq), (std::vector<juce::String>{"A", "Verse"}));
    const auto states = seq.getStates ();
    EXPECT_EQ ((*states)[0].notes->size (), 1u) << "the earlier State keeps what it had";
    EXPECT_EQ ((*states)[1].notes->size (), 2u);
    EXPECT_TRUE ((*states)[1].logged);
    EXPECT_EQ (seq.getCurrentStateId (), b);

    // Two States exist already, so the loop starts at 2 and fills the list exactly.
    for (int i = 2; i < NoteSequence::maxStates; ++i)
        ASSERT_GT (seq.logCurrentAsState ({}), 0);
    EXPECT_EQ (namesOf (seq).back (), "H");
    EXPECT_EQ (seq.logCurrentAsState ({}), 0) << "full";
    EXPECT_EQ ((int) seq.getStates ()->size (), NoteSequence::maxStates);
}

TEST (StateOps, DeletingTheCurrentStateKeepsTheLiveNotesAndUndoBringsItBack)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    const int a = seq.logCurrentAsState ({});
    const int b = seq.logCurrentAsState ({});
    EXPECT_FALSE (seq.deleteState (99));
    ASSERT_TRUE (seq.deleteState (b));
    // The live notes now belong to no State, but they stay as they are.
    EXPECT_EQ (seq.getCurrentStateId (), 0);
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{60});
    EXPECT_EQ (seq.getStates ()->size (), 1u);
    seq.undo ();
    EXPECT_EQ (seq.getStates ()->size (), 2u);
    EXPECT_EQ (seq.getCurrentStateId (), b);

    // State a waits to be played and is not the current one, so this covers a deletion that has to
    // clear the other id.
    ASSERT_TRUE (seq.playStateNotes (a));
    ASSERT_TRUE (seq.deleteState (a));
    EXPECT_EQ (seq.getPlayingStateId (), 0) << "a pending State that is gone no longer waits";
    EXPECT_EQ (seq.acquirePublishedNotes ().playingStateNotes (), nullptr);
}

TEST (StateOps, KeepOnlyTheCurrentStateDropsAPendingOtherAndPublishesThat)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    const int a = seq.logCurrentAsState ({});
    // Empties the live notes so that the two States share no note.
    seq.setNotes ({});
    seq.addNoteAt (70, 0, 1);
    const int b = seq.logCurrentAsState ({});
    seq.addNoteAt (72, 1, 1); // an edit since the log: kept into the State
    ASSERT_TRUE (seq.playStateNotes (a));
    ASSERT_NE (seq.acquirePublishedNotes ().playingStateNotes (), nullptr);

    // Keeping the current State first stores the live notes in it: 70 was logged, 72 came later,
    // and both are in B afterwards.
    ASSERT_TRUE (seq.keepOnlyState (b));
    EXPECT_EQ (namesOf (seq), std::vector<juce::String>{"B"});
    EXPECT_EQ ((*seq.getStates ())[0].notes->size (), 2u);
    EXPECT_EQ (seq.getPlayingStateId (), 0);
    EXPECT_EQ (seq.acquirePublishedNotes ().playingStateNotes (), nullptr)
        << "the audio thread would otherwise still land the dropped notes";
    seq.undo ();
    EXPECT_EQ (seq.getStates ()->size (), 2u);
}

TEST (StateOps, KeepOnlyAnotherStateSwitchesToItAndRenameTouchesNothingElse)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    const int a = seq.logCurrentAsState ({});
    seq.addNoteAt (64, 1, 1);
    seq.logCurrentAsState ({});
    EXPECT_FALSE (seq.keepOnlyState (42));
    // Since a is not current, its notes replace the live ones, and 64 goes.
    ASSERT_TRUE (seq.keepOnlyState (a));
    EXPECT_EQ (seq.getCurrentStateId (), a);
    EXPECT_EQ (pitchesOf (seq), std::vector<int>{60});
    EXPECT_EQ (seq.getStates ()->size (), 1u);

    // A name is not note data, so renaming raises no version and adds no undo step.
    const auto version = seq.getVersion ();
    const auto pushes = seq.getUndoPushCount ();
    ASSERT_TRUE (seq.renameState (a, "Chorus"));
    EXPECT_FALSE (seq.renameState (42, "x"));
    EXPECT_EQ (namesOf (seq), std::vector<juce::String>{"Chorus"});
    EXPECT_EQ (seq.getVersion (), version);
    EXPECT_EQ (seq.getUndoPushCount (), pushes);
}
