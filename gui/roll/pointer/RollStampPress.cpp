#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "gui/tools/harmony/StampPalette.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"
#include "tools/harmony/ChordTypes.h"
#include "tools/harmony/Stamps.h"

#include <set>

namespace quirkstave
{

void RollClicks::stampPress (const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;

    auto* palette = parts.stampPalette.get ();

    // The "Add chord" button of the chord built on the target.
    if (palette != nullptr && rollCalls.hasChordBuildTarget () && palette->addChordButton.contains (press.p))
    {
        rollCalls.turnSelectedNoteIntoChord ();
        stamp.stampGestureBusy = true;
        return;
    }

    // Toggles on a note, a box on empty grid.
    const int id = hit::noteAt (view, press.p.x, press.p.y, false, false);
    if (modifierHeld (0, press.mods))
    {
        if (id >= 0)
            toggleInSelection (id);
        else
        {
            // The frame is drawn with the box cursor, as the Brush draws it.
            startBoxSelection (press);
            ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
            stamp.stampGestureBusy = true;
        }
        return;
    }

    if (const auto* note = ctx.edits.findCachedNote (id))
    {
        if (press.mods.isShiftDown ())
        {
            if (view.selectedNoteIds.erase (id) > 0 || view.focusedNoteId == id)
            {
                if (view.focusedNoteId == id)
                    view.focusedNoteId = view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ();
            }
            else
            {
                if (view.focusedNoteId >= 0)
                    view.selectedNoteIds.insert (view.focusedNoteId);
                view.selectedNoteIds.insert (id);
                view.focusedNoteId = id;
            }
            ctx.surface.repaint ();
            return;
        }
        stamp.stampGestureBusy = true;
        if (view.selectedNoteIds.size () > 1 && view.selectedNoteIds.count (id) > 0)
        {
            // The whole selection moves, its chord sounding where it was grabbed.
            armSelectionMove (id, press);
            ctx.surface.repaint ();
            return;
        }
        view.focusedNoteId = id;
        view.selectedNoteIds = {id};
        view.selectedPoints.clear ();
        if (! parts.saveAsPattern.patternsViewShown)
        {
            stamp.chordSourceNote = id;
            rollCalls.setChordBuildTarget (id);
        }
        const auto copy = *note;
        if (! parts.saveAsPattern.patternsViewShown)
        {
            // A new target only sounds here; a switch from another target sounds through the ghost.
            if (! parts.stampSound.updateChordGhost ())
                parts.stampSound.reauditionChord (); // the chord built on the note
        }
        parts.stampSound.selectionChanged (view.selectedNoteIds); // sounded here, not again at the tick
        armMove (copy, press, false);
        ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        ctx.surface.repaint ();
        return;
    }

    // Empty grid drops a build target and places nothing.
    if (! parts.saveAsPattern.patternsViewShown && rollCalls.hasChordBuildTarget ())
    {
        palette->buildTargetId = -1;
        view.selectedNoteIds.clear ();
        view.focusedNoteId = -1;
        stamp.stampGestureBusy = true;
        ctx.surface.repaint ();
        return;
    }

    const double beat = ctx.edits.snapBeatToGridNonNegative (g.xToBeat (press.p.x), press.mods.isAltDown ());
    const int row = juce::jlimit (0, 127, g.yToNoteNumber (press.p.y));
    auto& library = stampLibrary ();
    const int pattern = parts.saveAsPattern.selectedPatternIndex;
    if (parts.saveAsPattern.patternsViewShown && pattern >= 0 && pattern < library.size ())
    {
        auto& held = parts.stampPalette;
        const auto& chosen = library.stamps[(size_t) pattern];
        held.followPress (press.p);
        placeSelectedPattern (chosen, beat,
                              held.holdsPattern () ? held.heldPatternAnchor ()
                                                   : RollStampPalette::anchorAtRow (row, lowestPitchOffset (chosen)));
        return;
    }

    stamp.placementArmed = true;
    stamp.placementBeat = beat;
    stamp.placementRow = row;
    stamp.stampGestureBusy = false;
    ctx.surface.repaint ();
}

void RollClicks::placeSelectedPattern (const Stamp& pattern, double beat, int row)
{
    auto& sequence = ctx.edits.sequence ();
    const auto ids = placeStampNotes (sequence, pattern, beat, row);
    for (const int id : ids)
    {
        parts.design.copySourceDesignToNote (id);
        if (NoteData placed; sequence.getNote (id, placed))
            rollCalls.applyRowColourToNote (id, placed.nn);
    }
    // The pattern lands on the tuning as drawn notes do; the selection stays as it was.
    rollCalls.retuneNoteSet (std::set<int> (ids.begin (), ids.end ()));
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollClicks::placeChord (juce::Point<float> at, bool alt)
{
    if (! stamp.placementArmed)
        return;
    stamp.placementArmed = false;
    auto& sound = parts.stampSound;
    const auto& g = ctx.view.geometry;
    const double dragged = ctx.edits.snapBeatToGridNonNegative (g.xToBeat (at.x), alt) - stamp.placementBeat;
    const double length = dragged < shortestDraggedChord ? parts.chordPaletteState.chordLength : dragged;

    const auto placed = sound.chordPlacement (stamp.placementRow, stamp.placementBeat, length);
    if (placed.empty ())
        return;

    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    std::vector<int> ids;
    sequence.beginBatch ();
    for (const auto& note : placed)
        ids.push_back (addDrawnNote ((double) note.pitch, note.start, note.length));
    sequence.endBatch ();
    // The chord lands where its ghost and its audition put it on the tuning.
    rollCalls.retuneNoteSet (std::set<int> (ids.begin (), ids.end ()));
    ctx.edits.syncFromModel ();

    view.selectedNoteIds = std::set<int> (ids.begin (), ids.end ());
    view.selectedPoints.clear ();
    view.focusedNoteId = ids.front ();

    // The new chord's first note does not turn into a build target with this palette.
    if (auto* palette = parts.stampPalette.get ())
    {
        palette->dismissedNoteId = view.focusedNoteId;
        palette->dismissedHash = rollCalls.chordPaletteStateHash ();
    }

    if (dragged >= shortestDraggedChord)
    {
        parts.chordPaletteState.chordLength = dragged;
        ctx.calls.viewSettings ().setNoteLength (dragged);
    }
    ctx.surface.repaint ();
}

} // namespace quirkstave
