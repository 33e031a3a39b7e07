/*
 * Holds the alternative versions of a sequence, called States, and moves their notes and lanes
 * into and out of the working model. A State can first be played: playStateNotes publishes its
 * notes beside the untouched working notes, then commitPlayingState makes it current or
 * stopPlayingState drops it. Switching stores the working notes in the State being left and loads
 * the target. Methods ending in Locked expect the caller to hold the mutex, and published lists
 * are replaced, not edited.
 */
#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
const SequenceState* findState (const NoteSequence::StateList& list, int id) noexcept
{
    for (const auto& s : list)
        if (s.id == id)
            return &s;

    return nullptr;
}
} // namespace

// Gives the caller a list of its own to change before it is swapped in; a null pointer yields an
// empty list. The States are copied, but their note vectors stay shared.
std::shared_ptr<NoteSequence::StateList> copyStates (const NoteSequence::StatesPtr& states)
{
    return states != nullptr ? std::make_shared<NoteSequence::StateList> (*states)
                             : std::make_shared<NoteSequence::StateList> ();
}

// Index 0 gives "A", 25 gives "Z" and 26 gives "S27".
juce::String stateDefaultName (int index)
{
    if (index >= 0 && index < 26)
        return juce::String::charToString ((juce::juce_wchar) ('A' + index));

    return "S" + juce::String (index + 1);
}

//==============================================================================
NoteSequence::StatesPtr NoteSequence::getStates () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return states;
}

int NoteSequence::getCurrentStateId () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return currentStateId;
}

int NoteSequence::getPlayingStateId () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return playingStateId;
}

int NoteSequence::getNextStateId () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return nextStateId;
}

int NoteSequence::getKeptStateId () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return keptStateId;
}

NoteSequence::StateNotes NoteSequence::makeSharedNotesCopyLocked () const
{
    auto copy = std::make_shared<std::vector<NoteData>> ();
    copy->reserve (notes.size ());

    for (const auto& n : notes)
    {
        copy->push_back (n.get ());
        // Previews are taken out of the copy only, so a State doesn't store them and the working
        // notes keep them.
        restorePreviewedLayers (copy->back ());
    }

    return copy;
}

void NoteSequence::storeIntoStateLocked (StateList& list, int id) const
{
    for (auto& s : list)
    {
        if (s.id == id)
        {
            s.notes = makeSharedNotesCopyLocked ();
            s.ccLanes = shareableLanesLocked (); // shared; a later lane edit copies the model's list
            return;
        }
    }
}

//==============================================================================
bool NoteSequence::playStateNotes (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const auto* state = findState (*states, id);

    if (state == nullptr || state->notes == nullptr)
        return false;

    // The current State is already what the working notes represent, so asking for it ends any
    // pending State instead of playing its stored, possibly older, notes.
    if (id == currentStateId)
    {
        playingStateNotes.reset ();
        playingStateId = 0;
    }
    else
    {
        playingStateNotes = state->notes;
        playingStateId = id;
    }

    publishLocked ();
    return true;
}

void NoteSequence::stopPlayingState ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    if (playingStateId == 0 && playingStateNotes == nullptr)
        return;

    playingStateNotes.reset ();
    playingStateId = 0;
    publishLocked ();
}

bool NoteSequence::commitPlayingState ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    // One lock covers the check and the switch, so the pending id can't change in between. If the
    // switch is refused, the State stays pending.
    return playingStateId != 0 && switchToStateLocked (playingStateId);
}

bool NoteSequence::switchToState (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return switchToStateLocked (id);
}

// Makes the State's stored notes the working notes. For the State that is already current nothing
// is stored first, so the working notes go back to its stored version and the edits since then
// remain only in the undo step.
bool NoteSequence::switchToStateLocked (int id)
{
    const auto* target = findState (*states, id);

    if (target == nullptr || target->notes == nullptr)
        return false;

    keptStateId = 0;

    if (currentStateId != 0 || notes.empty ())
    {
        // Taken before states, notes or lanes change, so that undo brings back all of them
        // together.
        pushUndoSnapshotLocked ();
    }
    else
    {
        // Loose notes would be lost by the switch: keep them as a new State, if there is room.
        if ((int) states->size () >= maxStates)
            return false;

        pushUndoSnapshotLocked ();
        auto withKept = copyStates (states);
        SequenceState kept;
        kept.id = nextStateId++;
        kept.name = stateDefaultName ((int) withKept->size ());
        kept.notes = makeSharedNotesCopyLocked ();
        kept.ccLanes = shareableLanesLocked ();
        withKept->push_back (std::move (kept));
        keptStateId = withKept->back ().id;
        states = std::move (withKept);

        // The old target pointed into the list that was just replaced, so it has to be looked up
        // again.
        if ((target = findState (*states, id)) == nullptr)
            return false;
    }

    auto next = copyStates (states);

    if (currentStateId != 0 && currentStateId != id)
        storeIntoStateLocked (*next, currentStateId);

    // Shared pointers are taken out first because target points into the old list, which may be
    // freed by the assignment to states.
    const auto targetNotes = target->notes;
    const auto targetLanes = target->ccLanes;
    states = std::move (next);

    currentStateId = id;
    playingStateNotes.reset ();
    playingStateId = 0;

    SharedNotes replacement;
    replacement.reserve (targetNotes->size ());

    for (const auto& n : *targetNotes)
        replacement.emplace_back (n);

    notes = std::move (replacement);
    raiseIdsAfterReplacement ();

    // A State without stored lanes leaves the working lanes as they are.
    if (targetLanes != nullptr)
    {
        setLanesLocked (targetLanes);
        raiseNextLaneId (*ccLanes);
        republishCCLanesLocked ();
    }

    publishLocked ();
    return true;
}

//==============================================================================
void NoteSequence::setStates (StateList given, int currentId, int nextId)
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    // Installed as given: the limit of eight belongs to the operations that make States.
    int largest = 0;

    for (auto& s : given)
    {
        largest = std::max (largest, s.id);

        // State notes never share ids with the working notes.
        if (s.notes != nullptr)
        {
            // The vector may have other holders, so the new ids go into a copy.
            auto renumbered = std::make_shared<std::vector<NoteData>> (*s.notes);

            for (auto& n : *renumbered)
                n.id = nextNoteId++;

            s.notes = std::move (renumbered);
        }
    }

    states = std::make_shared<const StateList> (std::move (given));
    currentStateId = findState (*states, currentId) != nullptr ? currentId : 0;
    // A stale nextId can't cause a reused id: with States 3 and 7 and a nextId of 5, the next id
    // is 8.
    nextStateId = std::max (nextId, largest + 1);
    playingStateNotes.reset ();
    playingStateId = 0;
}

void NoteSequence::shareStatesFrom (const NoteSequence& other)
{
    StatesPtr otherStates;
    int otherCurrent = 0;
    int otherNext = 1;

    {
        // This lock is released before the own mutex is taken. Holding both could deadlock two
        // sequences that share from each other at the same time.
        const std::lock_guard<CheckedMutex> lock (other.mutex);
        otherStates = other.states;
        otherCurrent = other.currentStateId;
        otherNext = other.nextStateId;
    }

    const std::lock_guard<CheckedMutex> lock (mutex);
    states = otherStates;
    currentStateId = otherCurrent;
    nextStateId = std::max (nextStateId, otherNext); // ids only grow
    playingStateNotes.reset ();
    playingStateId = 0;
}

} // namespace quirkstave
