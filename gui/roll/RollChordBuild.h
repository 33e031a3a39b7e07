#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <vector>

namespace quirkstave
{

class RollAudition;
class RollClicks;
class RollGestures;
class RollNoteDesign;
class RollStampPalette;
class RollTuningSnap;
class StampSound;
struct ChordPaletteState;
struct RollPointerContext;

/** What the Stamp's chord functions read and act on instead of the roll: the pointer context,
    the Tuning Snap that tunes the chords, the palette and its chord settings, the Stamp's sound,
    the click chain's Stamp placement, the note design's expression defaults, the held
    pattern's audition and the gesture under way. The roll keeps one (roll.chordBuild). Message thread. */
struct ChordBuildParts
{
    RollPointerContext& ctx;
    RollTuningSnap& tuningSnap;
    RollStampPalette& stampPalette;
    ChordPaletteState& chords;
    StampSound& stampSound;
    const RollClicks& clicks;
    const RollNoteDesign& design;
    RollAudition& audition;
    /** A box selection under way picks no build target until it ends. */
    const RollGestures& gestures;
};

/** The Stamp's chord built on a note: the single selected note on the Chords tab becomes the build
    target, shown as a ghost with an "Add chord" button; the button or Enter writes the chord.
    Message thread. */

/** A placement dragged shorter than this, in beats, writes the remembered chord length. */
inline constexpr double shortestDraggedChord = 0.25;

/** What of the palette changes the built notes: chord, inversion, arpeggio and bass. */
std::uint64_t chordPaletteStateHash (const ChordBuildParts& parts);
/** The build target from the note cache, or null. */
const NoteData* chordBuildTarget (const ChordBuildParts& parts);
/** Follows the selection (the roll's tick and paint): a single selected note becomes the target
    unless it was just built on or dismissed with the palette as it is now. */
void updateChordBuildTarget (ChordBuildParts& parts);
/** The notes that turn the source into the chord: copies of it at the chord's other pitches (the
    block chord, the source stays) or the arpeggio that replaces it. Ids -1. */
std::vector<NoteData> buildChordOnNote (const ChordBuildParts& parts, const NoteData& source);
/** buildChordOnNote of the build target through the roll's cache: built again only when the
    palette, the roll's notes or the source change. */
std::vector<NoteData> buildChordGhost (const ChordBuildParts& parts, const NoteData& source);
/** The same for the note under the pointer (its own cache, so the target's is kept meanwhile). */
std::vector<NoteData> buildHoverChordGhost (const ChordBuildParts& parts, const NoteData& hovered);
/** The palette's arpeggio of a list of notes, with an expression mode (0 Off for a chord at the
    pointer, 1 Slice for a chord on a note). Message thread. */
std::vector<NoteData> arpeggiateChordNotes (const ChordBuildParts& parts, const std::vector<NoteData>& notes,
                                            int exprMode);
/** The arpeggio replaces the source note (not when the source is the bass held under it). */
bool chordOnNoteArpeggiates (const ChordBuildParts& parts);
/** The chord at the cursor: its notes at root + interval (clamped, scale-snapped; the arpeggio's
    steps when it is on) from start for length, velocity 100, with flat expression curves at the
    roll's defaults. Untuned; empty when the root lies outside 0..127. */
std::vector<NoteData> buildChordNotes (const ChordBuildParts& parts, int root, double start, double length);
/** The notes laid on the roll's tuning as they would sound among the roll's notes: flat notes
    retuned, the bent copies of a source moved by their degree's share and keeping its curve. The
    notes themselves when the tuning does not apply. Cached by fingerprint: the retune through a
    scratch copy of the notes sounding with them runs only when the notes or the tuning change. */
std::vector<NoteData> tuneChordNotes (const ChordBuildParts& parts, const std::vector<NoteData>& notes,
                                      const NoteData* source);
/** Everything that sounds when the chord on the source plays: the added notes tuned, then the
    source itself unless the arpeggio replaces it. */
std::vector<NoteData> chordOnNoteNotes (const ChordBuildParts& parts, const NoteData& source,
                                        const std::vector<NoteData>& added);
/** The palette gives way to the STATES panel: a chord sounding stops and the palette hides until
    that panel closes or the Stamp tool is chosen again. */
void closeChordsPalette (ChordBuildParts& parts);
/** "Add chord": one undo step; false when there is no target or nothing to add. */
bool turnSelectedNoteIntoChord (ChordBuildParts& parts);
/** Escape on the target: not a target again until the palette changes or another note is picked. */
bool dismissChordBuildTarget (ChordBuildParts& parts);
/** A note click with the Stamp tool makes the note the target; a click on empty grid drops it. */
void setChordBuildTarget (ChordBuildParts& parts, int noteId);
/** The pitches of the chord the Stamp tool would place now (note number, micro-pitch and the
    curve at each note's start), ascending, twins within 1e-4 merged, the lowest 8: the target's
    chord, else under the pointer in the note area (not over the palette) the chord built on the
    note there (unless it belongs to a selection of several) or the chord being placed. Empty
    unless the Stamp tool is the current tool and no other press of it is under way. */
std::vector<double> stampChordPitches (const ChordBuildParts& parts);

} // namespace quirkstave
