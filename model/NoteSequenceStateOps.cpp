/*
 * Adds, deletes, isolates and renames the stored States of a note sequence. Each operation takes
 * the mutex, builds a new list and swaps it into states instead of writing to the list in place,
 * so a pointer handed out earlier by getStates keeps showing what it held. Deleting and isolating
 * leave an undo step behind, while logging and renaming push none. An id of 0 stands for no State.
 */
#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
bool hasState (const NoteSequence::StateList& list, int id) noexcept
{
    return std::any_of (list.begin (), list.end (), [id] (const auto& s) { return s.id == id; });
}
} // namespace

int NoteSequence::logCurrentAsState (const juce::String& name)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (states != nullptr && (int) states->size () >= maxStates)
        return 0;

    auto next = copyStates (states);
    SequenceState s;
    s.id = nextStateId++;
    // The size is read before the new State joins, so it is that State's index: with two States
    // present, an empty name becomes "C".
    s.name = name.isNotEmpty () ? name : stateDefaultName ((int) next->size ());
    s.notes = makeSharedNotesCopyLocked ();
    s.ccLanes = shareableLanesLocked ();
    // statesAfterInstalling looks for this mark: while there is room, the State outlives the undo
    // of an edit made before it was logged.
    s.logged = true;
    next->push_back (std::move (s));
    states = std::move (next);
    currentStateId = states->back ().id;
    playingStateNotes.reset ();
    playingStateId = 0;
    publishLocked ();
    return currentStateId;
}

bool NoteSequence::deleteState (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (states == nullptr || ! hasState (*states, id))
        return false;

    pushUndoSnapshotLocked ();
    auto next = copyStates (states);
    next->erase (std::remove_if (next->begin (), next->end (), [id] (const auto& s) { return s.id == id; }),
                 next->end ());
    states = std::move (next);
    // The working notes stay in place but now belong to no State, so a later switch treats them as
    // loose notes.
    if (currentStateId == id)
        currentStateId = 0;
    if (playingStateId == id)
    {
        playingStateNotes.reset ();
        playingStateId = 0;
    }
    publishLocked ();
    return true;
}

bool NoteSequence::keepOnlyState (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (states == nullptr || ! hasState (*states, id))
        return false;

    const bool wasCurrent = id == currentStateId;
    // switchToStateLocked pushes an undo step of its own, so only the current State needs one
    // here.
    if (wasCurrent)
        pushUndoSnapshotLocked ();
    else if (! switchToStateLocked (id))
        return false;

    auto next = std::make_shared<StateList> ();
    for (const auto& s : *states)
        if (s.id == id)
            next->push_back (s);
    // The list may hold an older version of the current State's notes, so the working notes are
    // written into it first.
    if (wasCurrent)
        storeIntoStateLocked (*next, id);
    states = std::move (next);

    // A pending other State is gone: the audio thread must not land its notes after all.
    if (playingStateId != 0 && playingStateId != id)
    {
        playingStateNotes.reset ();
        playingStateId = 0;
        publishLocked ();
    }
    return true;
}

bool NoteSequence::renameState (int id, const juce::String& name)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (states == nullptr || ! hasState (*states, id))
        return false;

    auto next = copyStates (states);
    for (auto& s : *next)
        if (s.id == id)
            s.name = name;
    states = std::move (next);
    return true;
}

} // namespace quirkstave
