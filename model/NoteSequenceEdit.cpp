/*
 * Implements an editing handle that holds the sequence's mutex, forwards to the sequence's own
 * lock-expecting helpers and records what it handed out for writing. The records, handedOutNotes
 * and lanesHandedOut, last as long as the handle and are reset when it ends.
 */
#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

NoteSequence::ScopedEdit::ScopedEdit (NoteSequence& sequenceToLock) : seq (sequenceToLock), lock (sequenceToLock.mutex)
{
}

NoteSequence::ScopedEdit::~ScopedEdit ()
{
    // The lock member is destroyed after this body, so both records are cleared while the mutex is
    // still held.
    seq.handedOutNotes.clear ();
    seq.lanesHandedOut = false;
}

NoteData& NoteSequence::ScopedEdit::editNote (int index)
{
    auto& note = seq.notes[(size_t) index].edit ();
    // Taken after edit(), which may first replace a shared note by a copy; the address from before
    // could name the wrong object.
    seq.handedOutNotes.insert (&note);
    return note;
}

const NoteData* NoteSequence::ScopedEdit::findNote (int id) const noexcept
{
    const int index = seq.indexOfNote (id);
    return index < 0 ? nullptr : &seq.notes[(size_t) index].get ();
}

NoteData* NoteSequence::ScopedEdit::findNoteForEdit (int id)
{
    const int index = seq.indexOfNote (id);
    return index < 0 ? nullptr : &editNote (index);
}

int NoteSequence::ScopedEdit::addNote (NoteData note)
{
    return seq.appendNewNote (std::move (note));
}

int NoteSequence::ScopedEdit::removeNotes (const std::set<int>& ids)
{
    const auto before = seq.notes.size ();
    seq.notes.erase (std::remove_if (seq.notes.begin (), seq.notes.end (),
                                     [&] (const SharedNote& n) { return ids.count (n->id) != 0; }),
                     seq.notes.end ());
    return (int) (before - seq.notes.size ());
}

void NoteSequence::ScopedEdit::publish ()
{
    seq.publishLocked ();
}

void NoteSequence::ScopedEdit::endBatch ()
{
    seq.endBatchLocked ();
}

CCAutomationLane* NoteSequence::ScopedEdit::editCCLane (int id)
{
    auto* lane = seq.editLaneById (id);

    if (lane != nullptr)
    {
        seq.lanesHandedOut = true;
        // Raised in advance, because the caller writes through the pointer after this returns.
        ++seq.ccLanesVersion;
    }

    return lane;
}

void NoteSequence::ScopedEdit::republishCCLanes ()
{
    seq.republishCCLanesLocked ();
}

void NoteSequence::ScopedEdit::installStates (StatesPtr newStates)
{
    // A null list is stored as an empty one, so states is non-null afterwards.
    seq.states = newStates != nullptr ? std::move (newStates) : std::make_shared<const StateList> ();
}

} // namespace quirkstave
