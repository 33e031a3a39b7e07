#pragma once

#include "model/NoteData.h"

#include <set>
#include <vector>

namespace quirkstave
{

/** Notes that sound the same as another one, of which only one can be seen: for each such pair
    the one drawn underneath is hidden, the other covers it. */
struct DuplicateSets
{
    std::set<int> hidden, covering; // covering: the keepers
};

/** Whether n duplicates d: it starts no later than 1/32 beat after d and ends no earlier than
    1/32 beat before d's end, and their pitches (with micro-offset and curve) agree within 0.35
    semitone at 7 even times of d (n sampled at the same beat, clamped into its span). Any thread. */
bool duplicatesNote (const NoteData& d, const NoteData& n) noexcept;

/** The duplicate sets of the notes. A note that another duplicates (covers) and that loses to it
    is hidden; one that wins against a note covering it and loses to none keeps. The loser is the
    unselected one when just one is selected, else the earlier; at equal starts the longer (then
    the earlier in the list) of one pitch, or the lower of two. A sweep over the starts: it
    compares only notes that overlap in time. Any thread. */
DuplicateSets findDuplicateSets (const std::vector<NoteData>& notes, const std::set<int>& selected);

/** The notes to remove so that no hidden note (of the restriction when it is not empty) keeps a
    twin: the ghost one of a pair where only one is a ghost, else the hidden note itself. Twins
    start and last alike within 1/32 beat and sound alike as above. Any thread. */
std::vector<int> duplicateNotesToRemove (const std::vector<NoteData>& notes, const std::set<int>& selected,
                                         const std::set<int>& restriction);

} // namespace quirkstave
