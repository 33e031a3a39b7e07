/*
 * Deletes notes under a right-button sweep. armRightPress () either starts the sweep on empty grid
 * or remembers the pressed note, and dragEraser () starts it once the pointer has moved far
 * enough. From there eraseAlong () samples the path and deleteByStroke () removes what it hits,
 * with one undo step per stroke.
 */
#include "roll/PianoRollEditor.h"
#include "roll/pointer/RollGestures.h"
#include "roll/pointer/RollHitTests.h"

#include "model/NoteSequence.h"

#include <cmath>

namespace quirkstave
{

bool RollGestures::isErasable (juce::Point<float> p) const
{
    // Stand-in: the Stamp palette and the floating panels leave holes in the erasable area once
    // they exist.
    return roll.getGeometry ().noteArea ().contains (p);
}

int RollGestures::eraserNoteAt (float x, float y) const
{
    if (const int id = roll.noteAt (x, y); id >= 0)
        return id;
    // A note too thin to hit is caught within 4 px of it.
    const auto& g = roll.getGeometry ();
    // The first match in list order wins, and ghosted notes are passed over.
    for (const auto& n : roll.getNotes ())
    {
        if (n.ghosted)
            continue;
        const auto b = hit::noteBox (g, n);
        // The slack is horizontal only: a note 3 px wide at x 100 is caught from 96 to 107, within
        // its own row.
        if (b.w < 8.0f && x >= b.x - 4.0f && x <= b.x + b.w + 4.0f && y >= b.rowY && y <= b.rowY + b.rowH)
            return n.id;
    }
    return -1;
}

void RollGestures::deleteByStroke (int noteId, bool& erasedFlag)
{
    auto& view = roll.rollView;
    auto& sequence = roll.getSequence ();
    // The flag belongs to the stroke: the first deletion finds it false and takes the snapshot
    // before the note goes, later ones find it true. A stroke that hits nothing leaves no undo
    // step.
    if (! std::exchange (erasedFlag, true))
        sequence.pushUndoSnapshot ();
    roll.spawnDeletePop ({noteId});
    sequence.removeNote (noteId);
    if (view.focusedNoteId == noteId)
        view.focusedNoteId = -1;
    view.selectedNoteIds.erase (noteId);
    // Points and segments are cleared for all notes, not just the erased one.
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    roll.syncFromModel ();
    roll.repaint ();
}

bool RollGestures::eraseAt (float x, float y, bool& erasedFlag)
{
    const int id = eraserNoteAt (x, y);
    if (id < 0)
        return false;
    deleteByStroke (id, erasedFlag);
    return true;
}

bool RollGestures::eraseAlong (float x, float y, bool& erasedFlag)
{
    bool any = false;
    const juce::Point<float> to{x, y};
    if (eraser.lastValid)
    {
        const float distance = eraser.last.getDistanceFrom (to);
        // Samples lie at most 3 px apart, so a fast drag does not jump over notes: 10 px gives 4
        // steps of 2.5 px. Beyond 1200 px the cap of 400 widens the spacing. No movement still
        // gives one sample.
        const int steps = juce::jlimit (1, 400, (int) std::ceil (distance / 3.0f));
        eraser.lastSteps = steps;
        for (int i = 1; i <= steps; ++i)
        {
            const auto p = eraser.last + (to - eraser.last) * ((float) i / (float) steps);
            // The call stands before the or, since an earlier hit would otherwise short-circuit it
            // and end the erasing.
            any = eraseAt (p.x, p.y, erasedFlag) || any;
        }
    }
    else
    {
        eraser.lastSteps = 1;
        any = eraseAt (x, y, erasedFlag);
    }
    eraser.last = to;
    eraser.lastValid = true;
    return any;
}

void RollGestures::armRightPress (int noteId, juce::Point<float> position)
{
    // The reset also clears deletedAny, so the next stroke takes its own undo snapshot.
    eraser = {};
    eraser.pendingNoteId = noteId;
    if (noteId < 0)
    {
        // A right press on empty grid sweeps at once.
        eraser.strokeActive = true;
        eraser.last = position;
        eraser.lastValid = true;
        roll.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }
}

void RollGestures::dragEraser (const juce::MouseEvent& e)
{
    // A right press on a note erases nothing until it has moved more than 4 px with the button
    // down.
    if (eraser.pendingNoteId >= 0 && e.getDistanceFromDragStart () > 4 && e.mods.isRightButtonDown ())
    {
        // Clearing the pending id makes this start happen once. The lookup covers a note that
        // vanished since the press.
        const int id = std::exchange (eraser.pendingNoteId, -1);
        if (roll.findCachedNote (id) != nullptr)
            deleteByStroke (id, eraser.deletedAny);
        eraser.strokeActive = true;
        eraser.last = e.position;
        eraser.lastValid = true;
        roll.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }
    if (eraser.strokeActive)
        eraseAlong (e.position.x, e.position.y, eraser.deletedAny);
}

} // namespace quirkstave
