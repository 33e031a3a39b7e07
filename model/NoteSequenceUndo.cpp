#include "model/NoteSequence.h"

namespace quirkstave
{

namespace
{
void trimToLimit (std::deque<UndoSnapshot>& stack)
{
    while (stack.size() > NoteSequence::maxUndoSteps)
        stack.pop_front();
}
} // namespace

void NoteSequence::pushUndoSnapshot()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    pushUndoSnapshotLocked();
}

// A step holds one shared piece per note, so a push costs a pointer per note and keeps alive
// only the notes that later edits replace.
void NoteSequence::pushUndoSnapshotLocked()
{
    ++undoPushCount;

    UndoSnapshot step;
    step.notes = notes;
    step.ccLanes = ccLanes;
    step.groove = groove;
    step.states = states;
    step.currentStateId = currentStateId;
    step.nextStateId = nextStateId;
    restorePreviewedNotesIn (step.notes);

    undoStack.push_back (std::move (step));
    trimToLimit (undoStack);
    redoStack.clear();
}

bool NoteSequence::canUndo() const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return ! undoStack.empty();
}

bool NoteSequence::canRedo() const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return ! redoStack.empty();
}

UndoSnapshot NoteSequence::makeSnapshotByMoving()
{
    UndoSnapshot step;
    step.notes = std::move (notes);
    step.ccLanes = std::move (ccLanes);
    step.groove = groove;
    step.states = states;
    step.currentStateId = currentStateId;
    step.nextStateId = nextStateId;
    notes.clear();
    return step;
}

// Moves the working model onto the other stack without copying it; on an allocation failure the
// model is put back, so nothing is lost.
void NoteSequence::moveModelOnto (std::deque<UndoSnapshot>& stack)
{
    auto step = makeSnapshotByMoving();

    try
    {
        stack.push_back (std::move (step));
    }
    catch (...)
    {
        notes = std::move (step.notes);
        ccLanes = std::move (step.ccLanes);
        throw;
    }

    restorePreviewedNotesIn (stack.back().notes);
    trimToLimit (stack);
}

void NoteSequence::installSnapshot (UndoSnapshot& step)
{
    notes = std::move (step.notes);
    ccLanes = step.ccLanes != nullptr ? std::move (step.ccLanes)
                                      : std::make_shared<const std::vector<CCAutomationLane>>();
    groove = step.groove;
    restoreUndoSnapshot (step);
}

void NoteSequence::undo()
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    if (undoStack.empty())
        return;

    moveModelOnto (redoStack);
    installSnapshot (undoStack.back());
    undoStack.pop_back();

    republishCCLanesLocked();
    publishLocked();
}

void NoteSequence::redo()
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    if (redoStack.empty())
        return;

    moveModelOnto (undoStack);
    installSnapshot (redoStack.back());
    redoStack.pop_back();

    republishCCLanesLocked();
    publishLocked();
}

// Undoing an edit must not take away a State that the user logged after that edit.
void NoteSequence::restoreUndoSnapshot (const UndoSnapshot& snapshot)
{
    const StatesPtr start = snapshot.states != nullptr ? snapshot.states : std::make_shared<const StateList>();
    std::shared_ptr<StateList> extended;

    for (const auto& state : *states)
    {
        if (state.id < snapshot.nextStateId || ! state.logged)
            continue;

        const auto& base = extended != nullptr ? *extended : *start;
        const bool present = std::any_of (base.begin(), base.end(),
                                          [&] (const SequenceState& s) { return s.id == state.id; });

        if (present)
            continue;

        if (extended == nullptr)
            extended = std::make_shared<StateList> (*start);

        if ((int) extended->size() < maxStates)
            extended->push_back (state);
    }

    states = extended != nullptr ? StatesPtr (std::move (extended)) : start;

    const bool currentExists = std::any_of (states->begin(), states->end(),
                                            [&] (const SequenceState& s) { return s.id == snapshot.currentStateId; });
    currentStateId = currentExists ? snapshot.currentStateId : 0;
    playingStateNotes.reset();
    playingStateId = 0;
}

} // namespace quirkstave
