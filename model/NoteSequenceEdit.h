#pragma once

// Included by NoteSequence.h.

namespace quirkstave
{

/** Holds a sequence's mutex for its lifetime and offers everything that expects it held: direct
    access to the notes and lanes, publication and State changes.

    References and pointers it returns are valid only while it is alive, which is why it can be
    neither copied nor moved: keep it on the stack around one edit and call publish() before it
    ends. A note or lane obtained for editing stays the live model's own while the edit lives:
    publications and States made meanwhile get copies of it, so writing it after publish() changes
    only the model (and reaches the audio thread with the
    next publication). A pointer lasts until its note is removed or the lane list is replaced.

        NoteSequence::ScopedEdit edit (sequence);
        if (auto* note = edit.findNoteForEdit (id))
        {
            note->vel = 90;
            edit.publish();
        }
*/
class NoteSequence::ScopedEdit
{
public:
    explicit ScopedEdit (NoteSequence& sequenceToLock); // message thread; takes the mutex
    ~ScopedEdit ();

    ScopedEdit (const ScopedEdit&) = delete;
    ScopedEdit& operator= (const ScopedEdit&) = delete;
    ScopedEdit (ScopedEdit&&) = delete;
    ScopedEdit& operator= (ScopedEdit&&) = delete;

    NoteSequence& getSequence () const noexcept { return seq; }

    //==============================================================================
    // Notes, in insertion order.
    int getNoteCount () const noexcept { return (int) seq.notes.size (); }
    const NoteData& getNote (int index) const noexcept { return seq.notes[(size_t) index].get (); }
    /** The note for changing in place (copied first if a snapshot still shares it). */
    NoteData& editNote (int index);
    const NoteData* findNote (int id) const noexcept;
    NoteData* findNoteForEdit (int id);
    /** Gives the note the next id and default expression curves and appends it; returns the id. */
    int addNote (NoteData note);
    /** Removes every note whose id is in the set, keeping the others' order; returns how many. */
    int removeNotes (const std::set<int>& ids);

    //==============================================================================
    void publish ();
    void beginBatch () noexcept { ++seq.batchDepth; }
    void endBatch ();
    /** Forgets every undo and redo step (a loaded sketch starts a history of its own). */
    void clearUndoHistory () noexcept
    {
        seq.undoStack.clear ();
        seq.redoStack.clear ();
    }

    //==============================================================================
    // Lanes.
    const std::vector<CCAutomationLane>& getCCLanes () const noexcept { return *seq.ccLanes; }
    /** Increments the lanes version; the change reaches the audio thread with the next lane
        publication (republishCCLanes). Null when no lane has the id. */
    CCAutomationLane* editCCLane (int id);
    void republishCCLanes ();

    //==============================================================================
    // States.
    /** Installs a new list (the old one is never changed in place). */
    void installStates (StatesPtr newStates);
    int getCurrentStateId () const noexcept { return seq.currentStateId; }
    int getPlayingStateId () const noexcept { return seq.playingStateId; }
    bool switchToState (int id) { return seq.switchToStateLocked (id); }
    void storeIntoState (StateList& list, int id) const { seq.storeIntoStateLocked (list, id); }

    //==============================================================================
    // Live layer previews.
    void restorePreviewedLayers (NoteData& note) const { seq.restorePreviewedLayers (note); }

    //==============================================================================
    GrooveValues& groove () noexcept { return seq.groove; }
    bool getResolveOnPublish () const noexcept { return seq.resolveOnPublish; }
    int getNextNoteId () const noexcept { return seq.nextNoteId; }
    int getNextLaneId () const noexcept { return seq.nextLaneId; }
    int getNextSmartLinkGroup () const noexcept { return seq.nextSmartLinkGroup; }
    int getBatchDepth () const noexcept { return seq.batchDepth; }
    std::size_t getUndoStepCount () const noexcept { return seq.undoStack.size (); }
    std::size_t getRedoStepCount () const noexcept { return seq.redoStack.size (); }
    std::size_t getRetiredNotesCount () const noexcept { return seq.notesExchange.retiredCount (); }
    std::size_t getRetiredCCLanesCount () const noexcept { return seq.lanesExchange.retiredCount (); }

private:
    NoteSequence& seq;
    std::lock_guard<CheckedMutex> lock;
};

} // namespace quirkstave
