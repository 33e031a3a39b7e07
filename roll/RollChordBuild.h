#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <vector>

namespace quirkstave
{

class PianoRollEditor;
class StampPalette;

/** The Stamp's chord built on a note: the single selected note on the Chords tab becomes the build
    target, shown as a ghost with an "Add chord" button; the button or Enter writes the chord.
    Message thread. */

/** What of the palette changes the built notes: chord, inversion, arpeggio and bass. */
std::uint64_t chordPaletteStateHash (const PianoRollEditor& roll);
/** The build target from the note cache, or null. */
const NoteData* chordBuildTarget (const PianoRollEditor& roll);
/** Follows the selection (the roll's tick and paint): a single selected note becomes the target
    unless it was just built on or dismissed with the palette as it is now. */
void updateChordBuildTarget (PianoRollEditor& roll);
/** The notes that turn the source into the chord: copies of it at the chord's other pitches (the
    block chord, the source stays) or the arpeggio that replaces it. Ids -1. */
std::vector<NoteData> buildChordOnNote (const PianoRollEditor& roll, const NoteData& source);
/** The arpeggio replaces the source note (not when the source is the bass held under it). */
bool chordOnNoteArpeggiates (const PianoRollEditor& roll);
/** "Add chord": one undo step; false when there is no target or nothing to add. */
bool turnSelectedNoteIntoChord (PianoRollEditor& roll);
/** Escape on the target: not a target again until the palette changes or another note is picked. */
bool dismissChordBuildTarget (PianoRollEditor& roll);
/** A note click with the Stamp tool makes the note the target; a click on empty grid drops it. */
void setChordBuildTarget (PianoRollEditor& roll, int noteId);

} // namespace quirkstave
