#pragma once

#include "tools/expression/PitchLfoSession.h"

#include <map>
#include <vector>

namespace quirkstave
{

/** What the other notes of an open pitch LFO edit would receive from the dialog's values, for the
    roll to paint while the dialog shows: per note (of those given, found by id) its own LFOs and
    the new ones over its spans (the session's otherNoteSpans), as Apply would lay them; a note of fewer than two points
   is taken as flat at its first value. Notes that would receive nothing are left out, and so is everything when the
   edit is closed or has no other notes. matchRate as for Apply. The model is untouched. Message thread (the session is
   the roll's). */
std::map<int, std::vector<PitchLfo>> previewLfoOnOtherNotes (const PitchLfoSession& session,
                                                             const std::vector<NoteData>& notes,
                                                             const LfoDialogValues& values, double matchRate);

} // namespace quirkstave
