/*
 * Decides what a press does while chords or patterns are being stamped: extend the build target,
 * edit the selection, arm a move, drop the target, or place something. A pattern is placed on the
 * press itself. A chord takes two steps: stampPress () records its beat and row, and placeChord ()
 * later derives the length from where the pointer has gone. stampGestureBusy marks presses taken
 * by another gesture and is cleared when a chord placement is armed.
 */
#include "roll/pointer/RollClicks.h"

#include "roll/PianoRollEditor.h"
#include "roll/RollChordBuild.h"
#include "roll/TuningSnapModal.h"
#include "roll/pointer/RollHitTests.h"
#include "tools/harmony/Stamps.h"
#include "tools/harmony/windows/StampPalette.h"

#include <set>

namespace quirkstave
{

void RollClicks::stampPress (const Press& press)
{
    auto& view = roll.rollView;
    const auto& g = roll.getGeometry ();

    auto* palette = roll.stampPalette.get ();

    // The "Add chord" button of the chord built on the target.
    if (palette != nullptr && chordBuildTarget (roll) != nullptr && palette->addChordButton.contains (press.p))
    {
        turnSelectedNoteIntoChord (roll);
        stamp.stampGestureBusy = true;
        return;
    }

    // Toggles on a note, a box on empty grid.
    const int id = hit::noteAt (view, press.p.x, press.p.y, false, false);
    if (modifierHeld (0, press.mods))
    {
        if (id >= 0)
        {
            if (view.selectedNoteIds.erase (id) > 0)
            {
                // When the focused note leaves the selection, focus passes to the lowest remaining
                // id: removing 7 from {3, 5, 7} focuses 3. With nothing left it becomes -1.
                if (view.focusedNoteId == id)
                    view.focusedNoteId = view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ();
            }
            else
            {
                view.selectedNoteIds.insert (id);
                view.focusedNoteId = id;
            }
            roll.repaint ();
        }
        else
        {
            // The frame is drawn with the box cursor, as the Brush draws it.
            startBoxSelection (press);
            roll.setMouseCursor (juce::MouseCursor::CrosshairCursor);
            stamp.stampGestureBusy = true;
        }
        return;
    }

    // The id may be -1 here; a lookup that finds no note falls through to the empty-grid cases.
    if (const auto* note = roll.findCachedNote (id))
    {
        if (press.mods.isShiftDown ())
        {
            // A note that is focused without being selected counts as selected here, so Shift
            // takes its focus away.
            if (view.selectedNoteIds.erase (id) > 0 || view.focusedNoteId == id)
            {
                if (view.focusedNoteId == id)
                    view.focusedNoteId = view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ();
            }
            else
            {
                // The note focused so far joins as well: with focus on 3 and nothing selected, a
                // Shift press on 5 gives {3, 5} with focus on 5.
                if (view.focusedNoteId >= 0)
                    view.selectedNoteIds.insert (view.focusedNoteId);
                view.selectedNoteIds.insert (id);
                view.focusedNoteId = id;
            }
            roll.repaint ();
            return;
        }
        stamp.stampGestureBusy = true;
        // Checked before the selection is replaced below, since that would reduce the group to the
        // pressed note.
        if (view.selectedNoteIds.size () > 1 && view.selectedNoteIds.count (id) > 0)
        {
            // The whole selection moves, its chord sounding where it was grabbed.
            armSelectionMove (id, press);
            roll.repaint ();
            return;
        }
        view.focusedNoteId = id;
        view.selectedNoteIds = {id};
        view.selectedPoints.clear ();
        // While patterns are shown, a pressed note only moves; it becomes neither a chord source
        // nor a build target.
        if (! roll.saveAsPattern.patternsViewShown)
        {
            stamp.chordSourceNote = id;
            setChordBuildTarget (roll, id);
        }
        // A copy, so that armMove () does not depend on the cached note outliving the calls in
        // between.
        const auto copy = *note;
        if (! roll.saveAsPattern.patternsViewShown)
            roll.stampSound.reaudition (); // the chord built on the note
        armMove (copy, press, false);
        roll.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        roll.repaint ();
        return;
    }

    // Empty grid drops a build target and places nothing.
    if (! roll.saveAsPattern.patternsViewShown && chordBuildTarget (roll) != nullptr)
    {
        palette->buildTargetId = -1;
        view.selectedNoteIds.clear ();
        view.focusedNoteId = -1;
        stamp.stampGestureBusy = true;
        roll.repaint ();
        return;
    }

    const double beat = roll.snapBeatToGridNonNegative (g.xToBeat (press.p.x), press.mods.isAltDown ());
    const int row = juce::jlimit (0, 127, g.yToNoteNumber (press.p.y));
    auto& library = stampLibrary ();
    const int pattern = roll.saveAsPattern.selectedPatternIndex;
    // An index outside the library falls through to chord placement instead of reading past the
    // stamps.
    if (roll.saveAsPattern.patternsViewShown && pattern >= 0 && pattern < library.size ())
    {
        placeSelectedPattern (library.stamps[(size_t) pattern], beat, row + roll.stampPalette.heldPatternShift ());
        return;
    }

    // Nothing is added yet; placeChord () does nothing unless this flag is set.
    stamp.placementArmed = true;
    stamp.placementBeat = beat;
    stamp.placementRow = row;
    stamp.stampGestureBusy = false;
    roll.repaint ();
}

void RollClicks::placeSelectedPattern (const Stamp& pattern, double beat, int row)
{
    auto& sequence = roll.getSequence ();
    const auto ids = placeStampNotes (sequence, pattern, beat, row);
    for (const int id : ids)
    {
        roll.copySourceDesignToNote (id);
        // getNote () fills a local copy, and the row colour is applied only if the note was found.
        if (NoteData placed; sequence.getNote (id, placed))
            roll.applyRowColourToNote (id, placed.nn);
    }
    // The pattern lands on the tuning as drawn notes do; the selection stays as it was.
    tuningsnap::retuneNoteSet (roll, std::set<int> (ids.begin (), ids.end ()));
    roll.syncFromModel ();
    roll.repaint ();
}

void RollClicks::placeChord (juce::Point<float> at, bool alt)
{
    if (! stamp.placementArmed)
        return;
    // Cleared before anything can fail, so one press gives at most one chord, even when the
    // placement turns out empty.
    stamp.placementArmed = false;
    auto& sound = roll.stampSound;
    const auto& g = roll.getGeometry ();
    const double dragged = roll.snapBeatToGridNonNegative (g.xToBeat (at.x), alt) - stamp.placementBeat;
    // A drag that is too short, or that goes left and comes out negative, uses the remembered
    // length. From beat 4 to beat 6 the dragged length is 2.
    const double length = dragged < shortestDraggedChord ? roll.chordPaletteState.chordLength : dragged;

    const auto placed = sound.chordPlacement (stamp.placementRow, stamp.placementBeat, length);
    // Leaving here avoids an empty undo step and protects ids.front () below.
    if (placed.empty ())
        return;

    auto& view = roll.rollView;
    auto& sequence = roll.getSequence ();
    // One snapshot covers the whole chord, so a single undo removes all its notes.
    sequence.pushUndoSnapshot ();
    std::vector<int> ids;
    sequence.beginBatch ();
    for (const auto& note : placed)
        ids.push_back (addDrawnNote ((double) note.pitch, note.start, note.length));
    sequence.endBatch ();
    // The chord lands where its ghost and its audition put it on the tuning.
    tuningsnap::retuneNoteSet (roll, std::set<int> (ids.begin (), ids.end ()));
    roll.syncFromModel ();

    view.selectedNoteIds = std::set<int> (ids.begin (), ids.end ());
    view.selectedPoints.clear ();
    view.focusedNoteId = ids.front ();

    // The new chord's first note does not turn into a build target with this palette.
    if (auto* palette = roll.stampPalette.get ())
    {
        palette->dismissedNoteId = view.focusedNoteId;
        palette->dismissedHash = chordPaletteStateHash (roll);
    }

    // Only a real drag changes the remembered length; a plain click leaves it for the next chord.
    if (dragged >= shortestDraggedChord)
    {
        roll.chordPaletteState.chordLength = dragged;
        roll.setNoteLength (dragged);
    }
    roll.repaint ();
}

} // namespace quirkstave
