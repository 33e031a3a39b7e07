#pragma once

namespace quirkstave
{

class RollLfoWindow;
struct NoteData;
struct RollPointerContext;

/** The quick LFO: the LFO key (and the quick bar's LFO button) lays the last applied LFO again on
    the selected notes once one was applied, and opens the LFO Generator until then; Ctrl with the
    key always opens it. Message thread. */
namespace lfokeys
{
/** The last applied LFO on every selected note, cycles rounded, one undo step; false (nothing
    done) without selected notes or an applied LFO. */
bool repeatLastLfo (const RollPointerContext& roll, RollLfoWindow& lfoWindow);
/** The LFO Generator over the first selected note: its first run of selected segments, else its
    selected points, else the whole note (given its two end points first). */
void openForSelection (const RollPointerContext& roll, RollLfoWindow& lfoWindow);
/** The LFO key (repeat) or Ctrl with it (window). The focused note counts as selected; without any
    note the key is not taken. */
bool quickLfoKey (const RollPointerContext& roll, RollLfoWindow& lfoWindow, bool ctrl);
/** Gives a note of fewer than two pitch points its first and last (one undo step), so that an LFO
    can span the whole note; note receives the note as it is then. False when the note is gone or
    still has fewer than two points. */
bool ensureWholeNoteSpan (const RollPointerContext& roll, int id, NoteData& note);
} // namespace lfokeys

} // namespace quirkstave
