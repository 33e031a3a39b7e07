/*
 * Ends a pointer gesture on mouse release and commits what it did. An eraser stroke leaves early;
 * otherwise auditions stop, the box, pan or new-note click is settled, and moves, resizes and
 * scales are synced back from the model. The gesture records are wiped together as the last step,
 * because the finishing methods still read them.
 */
#include "roll/PianoRollEditor.h"
#include "roll/pointer/RollGestures.h"

#include "model/CurveMath.h"
#include "model/NoteSequence.h"

#include <cmath>

namespace quirkstave
{

// Starts a hold that is not armed yet. release () cancels it while armed is still false and leaves
// an armed one standing.
void RollGestures::armPressAndHold (int kind, int noteId, int pointIndex, int handleSide, juce::uint32 nowMsCounter)
{
    auto& hold = roll.rollView.hold;
    hold.action = kind;
    hold.armed = false;
    hold.targetId = noteId;
    hold.pointIndex = pointIndex;
    hold.handleSide = (juce::uint8) handleSide;
    hold.startMs = nowMsCounter;
    roll.restartTick ();
}

// Ask this before release (), which resets these records and would make the answer false.
bool RollGestures::releaseRefreshesHover () const noexcept
{
    return move.active || resize.active || box.active || pan.active || boxScale.active || pointDrag.active;
}

void RollGestures::restoreToolCursor ()
{
    roll.restoreToolCursor ();
}

void RollGestures::resetNoteGestures ()
{
    move = {};
    pointDrag = {};
    resize = {};
    box = {};
    boxScale = {};
    pan = {};
    pendingNewNoteZoneId = -1;
    roll.rollView.selectionRect = {};
}

void RollGestures::finishResize (const juce::MouseEvent& e)
{
    juce::ignoreUnused (e);
    auto& sequence = roll.getSequence ();
    // The cache is refreshed first so that the length read below is the one the drag ended on.
    roll.syncFromModel ();
    // The grabbed note's final length is passed on through setNoteLength (), with a floor of 1/32
    // beat: a note dragged down to 0.01 gives 0.03125.
    if (const auto* grabbed = roll.findCachedNote (resize.noteId))
        roll.setNoteLength (juce::jmax (1.0 / 32.0, grabbed->len));

    // A curve that stops short of the new end gets an end point carrying its value there.
    bool changed = false;
    {
        // Declaration order matters: the edit scope is destroyed before the batch that encloses
        // it.
        NoteSequence::BatchScope batch (sequence);
        NoteSequence::ScopedEdit edit (sequence);
        for (const auto& [id, before] : resize.origLengths)
        {
            auto* n = edit.findNoteForEdit (id);
            // Points use t from 0 to 1 across the note. A curve ending at 0.995 counts as complete
            // and is skipped, while one ending at 0.8 gets a point at 1.0.
            if (n == nullptr || n->PP.empty () || std::abs (n->PP.back ().t - 1.0) <= 0.01)
                continue;
            PitchPoint end;
            end.t = 1.0;
            // Evaluated before the push, so the value comes from the old curve and not from the
            // new point itself.
            end.p = evaluatePitchCurve (n->PP, 1.0);
            n->PP.push_back (end);
            n->reanchorByTime ();
            n->followAnchors ();
            changed = true;
        }
        // Nothing is published when each curve already reached its note's end.
        if (changed)
            edit.publish ();
    }
    roll.syncFromModel ();
}

void RollGestures::finishBox ()
{
    auto& view = roll.rollView;
    if ((view.currentTool == 1 || box.pointsOnly) && box.pointsOnly)
    {
        const int count = (int) view.selectedPoints.size ();
        roll.showToast (juce::String (count) + (count == 1 ? " point selected" : " points selected"), 4000);
    }
    // Two neighbouring points on one note also select the segment between them, which is keyed by
    // its left point: (7, 2) and (7, 3) insert (7, 2). The test relies on the set handing out the
    // lower point first.
    if (view.selectedPoints.size () == 2)
    {
        const auto a = *view.selectedPoints.begin (), b = *std::next (view.selectedPoints.begin ());
        if (a.first == b.first && b.second == a.second + 1)
            view.selectedSegments.insert (a);
    }
    auto& g = roll.getGeometry ();
    // When the flag asks for it, scrolling done during the box drag is undone, back to the
    // position the gesture began at.
    if (box.restoreScrollOnRelease && (g.scrollX != gestureStartScrollX || g.scrollY != gestureStartScrollY))
        g.scrollX = gestureStartScrollX, g.scrollY = gestureStartScrollY;
    view.selectionRect = {};
}

void RollGestures::addNoteAtZoneClick (juce::Point<float> position, bool alt)
{
    auto& g = roll.getGeometry ();
    auto& sequence = roll.getSequence ();
    const double beat = roll.snapBeatToGridNonNegative (g.xToBeat (position.x), alt);
    const float ppb = g.pixelsPerBeat ();
    // The zoom picks the length so that a new note stays easy to see and grab: 80 pixels per beat
    // gives 0.25 beat, 30 gives 1 and 10 gives 4. Exactly 50 or exactly 15 falls in the middle
    // case.
    const double length = ppb > 50.0f ? 0.25 : ppb >= 15.0f ? 1.0 : 4.0;
    // Taken before the note is added, so that undo removes the note along with its defaults and
    // copied design.
    takeUndoStep ();
    const int id = sequence.addNoteAt (g.yToNoteNumber (position.y), beat, length);
    roll.applyExpressionDefaults (id);
    roll.copySourceDesignToNote (id);
    // Stand-in: retuning a new note for the root waits for the tuning tool's retune.
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedNoteIds = {id};
    roll.syncFromModel ();
}

void RollGestures::release (const juce::MouseEvent& e)
{
    const bool click = releaseIsClick (e.position);
    // Both values are read up front because the records they depend on are cleared further down.
    const bool wasMoving = move.active || resize.active || boxScale.active || pointDrag.active;

    auto& hold = roll.rollView.hold;
    if (hold.action != HoldRing::none && ! hold.armed)
        hold.action = HoldRing::none;
    noteMenuHoldArmed = pointSelectHoldArmed = false;

    // An eraser press that only has a pending note counts as a stroke too. It shares nothing with
    // the commits below, so it resets itself and returns.
    if (eraser.strokeActive || eraser.pendingNoteId >= 0)
    {
        eraser = {};
        restoreToolCursor ();
        clearActiveGesture ();
        roll.repaint ();
        return;
    }
    endAuditions (pointDrag.active);
    if (box.active)
        finishBox ();
    else if (pan.active)
        pan = {};
    else if (pendingNewNoteZoneId >= 0 && click)
        addNoteAtZoneClick (pressPosition, pressMods.isAltDown ());

    if (move.active)
        roll.syncFromModel ();
    if (resize.active)
        finishResize (e);
    if (boxScale.active)
        roll.syncFromModel ();

    if (wasMoving || pan.active)
        restoreToolCursor ();
    // Must follow finishBox () and finishResize (), which read box and resize.
    resetNoteGestures ();
    clearActiveGesture ();
    roll.repaint ();
}

} // namespace quirkstave
