#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
void trimToLimit (std::deque<UndoSnapshot>& stack)
{
    while (stack.size () > NoteSequence::maxUndoSteps)
        stack.pop_front ();
}
} // namespace

void NoteSequence::pushUndoSnapshot ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    pushUndoSnapshotLocked ();
}

// A step holds one shared piece per note, so a push costs a pointer per note and keeps alive
// only the notes that later edits replace. Notes and lanes handed out by a ScopedEdit for writing
// get copies of their own, so that later writes through the handles do not change the step.
UndoSnapshot NoteSequence::makeUndoSnapshotLocked () const
{
    UndoSnapshot step;
    step.notes = notes;

    if (! handedOutNotes.empty ())
        for (auto& n : step.notes)
            if (isHandedOut (n))
                n = SharedNote (n.get ());

    step.ccLanes = shareableLanesLocked ();
    step.groove = groove;
    step.states = states;
    step.currentStateId = currentStateId;
    step.nextStateId = nextStateId;

    // Shared pieces are copied before the previews are taken out, so the model keeps them.
    restorePreviewedNotesIn (step.notes);
    return step;
}

void NoteSequence::pushUndoSnapshotLocked ()
{
    auto step = makeUndoSnapshotLocked ();
    step.serial = ++undoPushCount;
    undoStack.push_back (std::move (step));
    trimToLimit (undoStack);
    redoStack.clear ();
}

bool NoteSequence::canUndo () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return ! undoStack.empty ();
}

bool NoteSequence::canRedo () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return ! redoStack.empty ();
}

// Everything that can throw (the copy of the model, the States list, the push) happens before
// the model changes, so a failure leaves the model and both stacks as they were.
void NoteSequence::stepThroughHistory (std::deque<UndoSnapshot>& from, std::deque<UndoSnapshot>& onto)
{
    auto& target = from.back ();
    auto current = makeUndoSnapshotLocked ();
    auto targetStates = statesAfterInstalling (target);
    StateLanes targetLanes = target.ccLanes != nullptr ? target.ccLanes : std::make_shared<LaneList> ();
    onto.push_back (std::move (current));

    restoreUndoSnapshot (target, std::move (targetStates), std::move (targetLanes));
    from.pop_back ();
    trimToLimit (onto);

    republishCCLanesLocked ();
    publishLocked ();
}

void NoteSequence::restoreUndoSnapshot (UndoSnapshot& snapshot, StatesPtr installedStates, StateLanes installedLanes)
{
    notes = std::move (snapshot.notes);
    // Every note may now be another version of itself: whoever keeps copies of notes (a design
    // preview, a hover) must take them afresh rather than write them back.
    ++clearCount;
    setLanesLocked (std::move (installedLanes));
    groove = snapshot.groove;
    states = std::move (installedStates);
    const bool currentExists = std::any_of (states->begin (), states->end (),
                                            [&] (const SequenceState& s) { return s.id == snapshot.currentStateId; });
    currentStateId = currentExists ? snapshot.currentStateId : 0;
    playingStateNotes.reset ();
    playingStateId = 0;
}

void NoteSequence::undo ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    if (! undoStack.empty ())
        stepThroughHistory (undoStack, redoStack);
}

void NoteSequence::redo ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    if (! redoStack.empty ())
        stepThroughHistory (redoStack, undoStack);
}

// Undoing an edit must not take away a State that the user logged after that edit.
NoteSequence::StatesPtr NoteSequence::statesAfterInstalling (const UndoSnapshot& snapshot) const
{
    const StatesPtr start = snapshot.states != nullptr ? snapshot.states : std::make_shared<const StateList> ();
    std::shared_ptr<StateList> extended;

    for (const auto& state : *states)
    {
        if (state.id < snapshot.nextStateId || ! state.logged)
            continue;

        const auto& base = extended != nullptr ? *extended : *start;
        const bool present =
            std::any_of (base.begin (), base.end (), [&] (const SequenceState& s) { return s.id == state.id; });

        if (present)
            continue;

        if (extended == nullptr)
            extended = std::make_shared<StateList> (*start);

        if ((int) extended->size () < maxStates)
            extended->push_back (state);
    }

    return extended != nullptr ? StatesPtr (std::move (extended)) : start;
}

} // namespace quirkstave
