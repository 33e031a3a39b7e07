/*
 * Holds the notes behind one mutex and hands out copies, ids and group numbers. Public calls take
 * the lock themselves, while the helpers they share (the Locked variants, indexOfNote, the preview
 * restorers) expect it to be held already. Layers and velocities altered by a live preview have
 * their originals kept by note id, so a reader can ask for notes as they were before it.
 */
#include "model/NoteSequence.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
// Shared by all sequences and atomic, so constructing them on different threads still gives each
// its own serial.
std::atomic<int> sequenceSerialCounter{0};

// Two equal points, at 0 and 1, make a flat line over the whole note.
void fillCurveIfEmpty (AutomationCurve& curve, double value)
{
    if (curve.empty ())
        curve = AutomationCurve{AutomationPoint{0.0, value}, AutomationPoint{1.0, value}};
}
} // namespace

// Notes entering through the add operations get flat lanes, so that every lane has something to
// draw and edit; curves that came with the note are kept.
void NoteSequence::fillDefaultCurves (NoteData& note)
{
    // These values match the neutral ones the lane queries use for an empty lane, so filling a
    // lane does not change how the note sounds.
    fillCurveIfEmpty (note.PressP, 1.0);
    fillCurveIfEmpty (note.SlideP, 0.5);
    fillCurveIfEmpty (note.PanP, 0.5);
}

NoteSequence::NoteSequence ()
    : states (std::make_shared<const StateList> ()), instanceSerial (++sequenceSerialCounter),
      ownLanes (std::make_shared<LaneList> ())
{
    // Until other lanes are assigned, the sequence reads the list it owns.
    ccLanes = ownLanes;

    // The audio thread must never find a null snapshot.
    notesExchange.publish (std::make_shared<PublishedNotes> ());
    lanesExchange.publish (std::make_shared<const PublishedCCLanes> (ccLanesVersion.load (), ccLanes));
}

// A guard still held would read freed snapshots: each exchange asserts none is.
NoteSequence::~NoteSequence () = default;

//==============================================================================
std::vector<NoteData> NoteSequence::getNotesCopy () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    std::vector<NoteData> result;
    result.reserve (notes.size ());

    for (const auto& n : notes)
        result.push_back (n.get ());

    return result;
}

NoteList NoteSequence::getNoteList () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    std::vector<NoteList::Piece> pieces;
    pieces.reserve (notes.size ());

    for (const auto& n : notes)
        pieces.push_back (n.sharedPiece ());

    return NoteList (std::move (pieces));
}

int NoteSequence::getNoteCount () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return (int) notes.size ();
}

int NoteSequence::countSoloNotes () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return (int) std::count_if (notes.begin (), notes.end (), [] (const SharedNote& n) { return n->solo; });
}

bool NoteSequence::getNote (int id, NoteData& out) const
{
    // The lock covers both the search and the copy, since an edit in between could move the index
    // to another note. On failure out is left untouched.
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);

    if (index < 0)
        return false;

    out = notes[(size_t) index].get ();
    return true;
}

std::vector<NoteData> NoteSequence::getNotesWithoutPreview () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    std::vector<NoteData> result;
    result.reserve (notes.size ());

    for (const auto& n : notes)
    {
        result.push_back (n.get ());
        // Done under the same lock as the copy, so the note and the saved originals belong to the
        // same moment.
        restorePreviewedLayers (result.back ());
    }

    return result;
}

NoteData NoteSequence::getNoteWithoutPreview (NoteData note) const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    // The saved original is found by the note's id, so a copy already given a new id comes back
    // unchanged.
    restorePreviewedLayers (note);
    return note;
}

std::uint64_t NoteSequence::getUndoPushCount () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return undoPushCount;
}

NoteSequence::GrooveValues NoteSequence::getGroove () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return groove;
}

void NoteSequence::setGroove (const GrooveValues& newGroove)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    groove = newGroove;
}

void NoteSequence::setResolveOnPublish (bool shouldResolve)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    resolveOnPublish = shouldResolve;
}

//==============================================================================
int NoteSequence::indexOfNote (int id) const noexcept
{
    // Edits of many notes look them up in the order they are stored, forwards or backwards: the
    // places around the last one found are tried first, so a batch of n edits costs n steps
    // instead of n * n / 2. The hint belongs to the calling thread and only ever saves a search.
    thread_local const NoteSequence* hintOwner = nullptr;
    // One past the index found last, so a forward batch hits on its first probe and a backward one
    // soon after. At 0, hint - 1 wraps to a huge value that the count check rejects.
    thread_local size_t hint = 0;
    const size_t count = notes.size ();
    if (hintOwner == this)
    {
        // The next note first, then the one just found: each probe reads a note of its own.
        for (const size_t i : {hint, hint - 1})
            if (i < count && notes[i]->id == id)
            {
                hint = i + 1;
                return (int) i;
            }
        // Looks slightly wider: a hint of 5 tries 3 to 6. The bounds are taken from the current
        // count, as notes may have been removed since the hint was set.
        for (size_t i = hint < 2 ? 0 : hint - 2; i < std::min (hint + 2, count); ++i)
            if (notes[i]->id == id)
            {
                hint = i + 1;
                return (int) i;
            }
    }
    for (size_t i = 0; i < count; ++i)
        if (notes[i]->id == id)
        {
            // Only a full search takes over the hint, so a thread that alternates between two
            // sequences searches in full at each switch.
            hintOwner = this;
            hint = i + 1;
            return (int) i;
        }

    return -1;
}

NoteData* NoteSequence::editNoteById (int id)
{
    // The pointer refers to a note in the list, so the caller must hold the mutex for as long as
    // it uses it.
    const int index = indexOfNote (id);
    return index < 0 ? nullptr : &notes[(size_t) index].edit ();
}

bool NoteSequence::isHandedOut (const SharedNote& note) const noexcept
{
    // Notes are recognised by address, not by id, so an equal copy elsewhere does not count.
    return ! handedOutNotes.empty () && handedOutNotes.count (&note.get ()) != 0;
}

int NoteSequence::appendNewNote (NoteData note)
{
    note.id = nextNoteId++;
    fillDefaultCurves (note);
    // Read before the move, after which the note's contents must not be relied on.
    const int id = note.id;
    notes.emplace_back (std::move (note));
    return id;
}

void NoteSequence::raiseIdsAfterReplacement ()
{
    for (const auto& n : notes)
    {
        // The counters only rise: a highest id of 7 makes the next one at least 8, and ids already
        // passed are not given out again.
        nextNoteId = std::max (nextNoteId, n->id + 1);
        nextSmartLinkGroup = std::max (nextSmartLinkGroup, n->sgrp + 1);
    }
}

//==============================================================================
void NoteSequence::updateNextSmartLinkGroup ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    updateNextSmartLinkGroupLocked ();
}

void NoteSequence::updateNextSmartLinkGroupLocked ()
{
    for (const auto& n : notes)
        if (n->sgrp >= nextSmartLinkGroup)
            nextSmartLinkGroup = n->sgrp + 1;
}

int NoteSequence::allocateJustIntonationKey ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return allocateJustIntonationKeyLocked ();
}

int NoteSequence::allocateJustIntonationKeyLocked ()
{
    int highest = 0;

    for (const auto& n : notes)
        highest = std::max ({highest, n->jik, n->jif});

    // Despite its name the counter holds the last key given out. With 3 stored and 5 the highest
    // in the notes, this returns 6 and keeps 6, so a second call gives 7 even if no note uses 6
    // yet.
    nextJustIntonationKey = std::max (nextJustIntonationKey, highest) + 1;
    return nextJustIntonationKey;
}

int NoteSequence::allocateLayerGroupId ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return allocateLayerGroupIdLocked ();
}

int NoteSequence::allocateLayerGroupIdLocked ()
{
    int highest = nextLayerGroupId;

    for (const auto& n : notes)
        for (const auto& layer : n->ExprLayer)
            highest = std::max (highest, std::abs (layer.g));

    nextLayerGroupId = highest + 1;
    return nextLayerGroupId;
}

//==============================================================================
void NoteSequence::restorePreviewedLayers (NoteData& note) const
{
    if (previewOriginals.empty ())
        return;

    const auto found = previewOriginals.find (note.id);

    if (found == previewOriginals.end ())
        return;

    const auto& original = found->second;
    bool hadVelocityLayer = false;

    // Checked before the layer list is replaced below, because the previewed layers are what
    // matters for the velocity.
    for (const auto& layer : note.ExprLayer)
        hadVelocityLayer = hadVelocityLayer || layer.ln == 3;

    note.ExprLayer = original.layers;

    // The velocity goes back only if it is still the preview's or a velocity layer was present;
    // one changed by other means during the preview is kept. A saved velocity of 0 or below
    // restores nothing.
    if (original.savedVelocity > 0 && (note.vel == original.previewVelocity || hadVelocityLayer))
        note.vel = original.savedVelocity;
}

void NoteSequence::restorePreviewedNotesIn (SharedNotes& list) const
{
    if (previewOriginals.empty ())
        return;

    // edit() is called only for notes that have a saved original, so the rest of the list is left
    // alone.
    for (auto& shared : list)
        if (previewOriginals.count (shared->id) != 0)
            restorePreviewedLayers (shared.edit ());
}

} // namespace quirkstave
