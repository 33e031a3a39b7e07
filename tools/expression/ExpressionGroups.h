#pragma once

#include "model/ExpressionPreview.h"
#include "model/LayerRendering.h"
#include "model/NoteSequence.h"

#include <set>
#include <vector>

namespace quirkstave
{

// The engine of the Expression panel: which notes a shape reaches on a lane and where each sits in
// the group's phrase, the live preview written into the model, and the group operations that
// end or change a session. Message thread; the note lists are the caller's copies.

struct ScopeEntry
{
    int noteId = 0;
    double start = 0.0, end = 1.0; // the note's window within the phrase
    bool member = false;
};

struct ExpressionScope
{
    int groupId = 0; // 0: no group yet, or several at once
    std::vector<ScopeEntry> entries;
    int memberCount = 0, outsideCount = 0, selectedMemberCount = 0, groupCount = 0;
    double phraseStart = 0.0, phraseLength = 0.0;
};

/** The group the scope notes name on the lane (or the pinned one) with its members and the notes
    taken into it from outside, each with its window. refitAll lays every window over the
    phrase of all entries. */
ExpressionScope computeExpressionScope (const std::vector<NoteData>& notes, const std::set<int>& scopeIds, int lane,
                                        int pinnedGroupId, const std::set<int>& addedIds, bool refitAll);

/** For span Across pitch: each entry's window becomes its note's place among the pitches. */
ExpressionScope fitScopeToPositions (ExpressionScope scope, const std::vector<NoteData>& notes,
                                     const ExpressionLayerSpec& spec);

/** What a session keeps between previews: the unshaped copies and what the last preview wrote. */
struct ExpressionSessionNotes
{
    std::vector<NoteData> unshaped;
    std::set<int> noteIds, addedIds;
    int newGroupId = 1, pinnedGroupId = 0;
    ExprPreviewVelocityMap previewVelocity;
    ExprPreviewGeometryMap previewGeometry;

    /** The scope for the lane as the panel's operations compute it (refit-all off). */
    ExpressionScope scopeOn (int lane) const;
    bool hasUnshaped (int id) const;
    const NoteData* findUnshaped (int id) const;
};

struct ExpressionNoteSpan
{
    double start = 0.0, end = 1.0, length = 1.0;
};

/** The panel's status after a preview. */
struct ExpressionPreviewStatus
{
    bool inGroup = false, otherGroupsExist = false, hasOwnLaneCurves = false, hasChoppedNotes = false;
    int groupSize = 0, selectedMembers = 0, outsideCount = 0, groupId = 0, selectedGroupCount = 0;
    std::vector<ExpressionNoteSpan> noteSpans;
    std::set<int> memberIds, scopeIds;
};

/** One preview: the unshaped copies go back (keeping the roll's edits), then the layer settings are laid on
    every entry of the scope and the unshaped layers are handed to the sequence for saving. One
    publication. patternNotes are the roll's notes (for the other-groups flag), selection its
    selected or focused ids. */
ExpressionPreviewStatus writeExpressionPreview (NoteSequence&, ExpressionSessionNotes&, const ExpressionLayerSpec&,
                                                const std::set<int>& selection,
                                                const std::vector<NoteData>& patternNotes);

/** Writes the copy over the model's note of the same id (which keeps its id); false when gone. */
bool writeNoteBack (NoteSequence&, const NoteData& copy);

/** Bake: the shape written into the lane points (or velocity) of every entry, the scope group's
    layers removed; one undo step and one publication. Returns the ids of shaped notes that carry
    expression LFOs (their renderings follow the new points). The preview must be put back first. */
std::vector<int> bakeExpressionScope (NoteSequence&, const ExpressionSessionNotes&, const ExpressionLayerSpec&);

/** Removes the group's layers from the unshaped notes (each velocity back to the group's own
    velocity); one undo step. Nothing for group 0. */
void removeExpressionGroupLayers (NoteSequence&, const ExpressionSessionNotes&, int groupId);

/** The notes of the pattern in the selection that carry a layer of the group. */
std::vector<NoteData> selectedGroupNotes (const std::vector<NoteData>& patternNotes, const std::set<int>& selection,
                                          int groupId);

/** Whether refitting the selected members over their own phrase would change any curve. */
bool unlinkWouldChangeShape (const std::vector<NoteData>& patternNotes, const std::set<int>& selection, int groupId);

/** Moves the selected members of the group into the new group: as they sound, or refitted over
    their own phrase. One publication, no undo step. Returns the unlinked ids. */
std::set<int> unlinkGroupNotes (NoteSequence&, const std::vector<NoteData>& patternNotes,
                                const std::set<int>& selection, int groupId, int newGroupId, bool keepSound);

/** The group id a new group of the session takes: above every layer group of the notes and not
    below the sequence's allocator. */
int newExpressionGroupId (NoteSequence&, const std::vector<NoteData>& patternNotes);

} // namespace quirkstave
