/*
 * Erases notes under a right-button stroke or while the hold-to-erase key is down. A press resets
 * the shared eraser state; drags and hover moves then go to eraseAlong, which walks from the last
 * position to the new one and passes each hit to deleteByStroke. Hits are looked up in the view's
 * notes while deletions go to the sequence, so the two differ until syncFromModel runs. The erased
 * flag passed by reference decides the undo steps: deletions that share a flag share one snapshot.
 */
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollKeys.h"
#include "gui/roll/RollLink.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollStates.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollToolState.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/RecordArmClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "settings/AppSettings.h"

#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quirkstave
{

namespace
{
bool holds (juce::Rectangle<float> r, juce::Point<float> p) noexcept
{
    return ! r.isEmpty () && r.contains (p);
}

/** Whether a panel over the roll covers the point: a window or panel that is a child of the roll
    and takes clicks (the Stamp palette, tool dialogs, the Expression panel, the trigger window,
    extension panels, text fields), or a panel the roll paints itself, as its last frame left it. */
bool underFloatingPanel (const RollPointerContext& ctx, const GesturePeers& peers, const GestureCalls& calls,
                         juce::Point<float> p)
{
    for (int i = ctx.surface.getNumChildComponents (); --i >= 0;)
    {
        const auto* child = ctx.surface.getChildComponent (i);
        bool self = false, children = false;
        child->getInterceptsMouseClicks (self, children);
        // A child with both click flags off is looked through, so notes beneath it can still be
        // erased.
        if (child->isVisible () && (self || children) && holds (child->getBounds ().toFloat (), p))
            return true;
    }

    // Where an open flag stands beside a rectangle, both must agree, so a rectangle kept after its
    // panel closed blocks nothing. The brush, scan and image panels go by their rectangle alone.
    // The set-pitch overlay covers the whole roll while its frame is still empty.
    const auto& panels = ctx.panels;
    const auto& painted = ctx.painted;
    const auto& detune = peers.toolState.detune;
    const auto* freeTransform = peers.paintTools.freeTransform.get ();
    return (panels.statesPanelOpen && holds (peers.states.panelRect, p))
           || (panels.linkPanelShown () && holds (peers.link.linkPanelBounds, p))
           || (panels.helpBarOpen && holds (peers.menus.helpBarArea, p))
           || (panels.recArmPanelOpen && holds (peers.recordArm.frame, p))
           || (peers.menus.overlays.setPitch
               && (peers.menus.frames.setPitch.isEmpty () || holds (peers.menus.frames.setPitch, p)))
           || (peers.saveAsPattern.isOpen () && holds (peers.saveAsPattern.layout ().panel, p))
           || (peers.noteDesignPanel.open && holds (calls.noteDesignPanelBounds ().toFloat (), p))
           || (detune.armed && holds (detune.panelRect, p))
           || (freeTransform != nullptr && freeTransform->isActive ()
               && (holds (freeTransform->rects.panel, p) || holds (freeTransform->rects.hint, p)))
           || holds (peers.paintTools.brushRects.panel, p)
           || (peers.paintTools.pitchPaintPanelOpen && holds (peers.paintTools.pitchRects.panel, p))
           || holds (painted.scanPanel, p) || holds (painted.imagePanelBounds, p);
}
} // namespace

// Asked when a hold-to-erase stroke starts and on its hover moves, but not by dragEraser: a stroke
// under way passes over panels without stopping.
bool RollGestures::isErasable (juce::Point<float> p) const
{
    return ctx.view.geometry.noteArea ().contains (p) && ! underFloatingPanel (ctx, peers, calls, p);
}

namespace
{
// The eraser's own hit test: the note under the point, or a note too thin to hit within 4 px.
int eraserHit (const RollView& view, const std::vector<const NoteData*>& notes, float x, float y)
{
    // An exact hit wins, so the margin of a thin note cannot take a point that lies on its
    // neighbour.
    if (const int id = hit::noteAmong (view, notes, x, y); id >= 0)
        return id;
    for (const auto* n : notes)
    {
        const auto b = hit::noteBox (view.geometry, *n);
        // A note 3 px wide at x 100 is hit from 96 to 107; from 8 px width on there is no margin.
        // The row is never widened.
        if (b.w < 8.0f && x >= b.x - 4.0f && x <= b.x + b.w + 4.0f && y >= b.rowY && y <= b.rowY + b.rowH)
            return n->id;
    }
    return -1;
}

// The notes whose columns (4 px wider each side) a stretch of x crosses; ghosts are never erased.
std::vector<const NoteData*> notesAcross (const RollView& view, float x1, float x2)
{
    // The pointers lead into view.notes, so the result must not be used after that container
    // changes.
    std::vector<const NoteData*> out;
    const float lo = std::min (x1, x2), hi = std::max (x1, x2);
    for (const auto& n : view.notes)
    {
        if (n.ghosted)
            continue;
        const auto b = hit::noteBox (view.geometry, n);
        // The margin matches the one in eraserHit; a smaller one here would drop thin notes that
        // the hit test accepts.
        if (b.x - 4.0f <= hi && b.x + b.w + 4.0f >= lo)
            out.push_back (&n);
    }
    return out;
}
} // namespace

int RollGestures::eraserNoteAt (float x, float y) const
{
    return eraserHit (ctx.view, notesAcross (ctx.view, x, x), x, y);
}

void RollGestures::deleteByStroke (int noteId, bool& erasedFlag, bool syncNow)
{
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    // The snapshot is taken before the first removal only. A stroke over five notes finds the flag
    // set for the last four, so one undo brings all five back.
    if (! std::exchange (erasedFlag, true))
        sequence.pushUndoSnapshot ();
    // This gets just the id, so it runs while the id still names a note in the sequence.
    calls.spawnDeletePop ({noteId});
    sequence.removeNote (noteId);
    if (view.focusedNoteId == noteId)
        view.focusedNoteId = -1;
    view.selectedNoteIds.erase (noteId);
    // Point and segment selections are emptied whole, including those on other notes.
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    // With syncNow false the caller has to sync and repaint once its deletions are done.
    if (! syncNow)
        return;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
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
    const juce::Point<float> to{x, y};
    // Without a valid last position there is no line to walk, so the first event tests its own
    // point alone.
    if (! eraser.lastValid)
    {
        eraser.lastSteps = 1;
        eraser.last = to;
        eraser.lastValid = true;
        return eraseAt (x, y, erasedFlag);
    }
    // One event erases in one publication: the steps test only the notes the stroke's columns
    // cross, and an erased note drops out of them until the roll syncs at the end.
    const auto from = eraser.last;
    const float distance = from.getDistanceFrom (to);
    // A move of 31 px gives 11 steps of about 2.8 px, and no move at all still gives one. Past
    // 1200 px the cap of 400 stretches the steps: 2000 px are tested every 5 px.
    const int steps = juce::jlimit (1, 400, (int) std::ceil (distance / 3.0f));
    eraser.lastSteps = steps;
    auto candidates = notesAcross (ctx.view, from.x, to.x);
    bool any = false;
    {
        // The inner block ends the batch before syncFromModel below, so the view is refreshed from
        // the finished deletions.
        NoteSequence::BatchScope batch (ctx.edits.sequence ());
        // Counting starts at 1 because the previous event ended on the starting point; the last
        // step lands exactly on the new position.
        for (int i = 1; i <= steps && ! candidates.empty (); ++i)
        {
            const auto p = from + (to - from) * ((float) i / (float) steps);
            // A step takes one note at most. Of two stacked notes, the second goes at a later step
            // that still lies on it.
            const int id = eraserHit (ctx.view, candidates, p.x, p.y);
            if (id < 0)
                continue;
            // No sync here: it could replace the notes that candidates points to in the middle of
            // the loop.
            deleteByStroke (id, erasedFlag, false);
            candidates.erase (std::remove_if (candidates.begin (), candidates.end (),
                                              [id] (const NoteData* n) { return n->id == id; }),
                              candidates.end ());
            any = true;
        }
    }
    eraser.last = to;
    eraser.lastValid = true;
    if (any)
    {
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
    }
    return any;
}

void RollGestures::armRightPress (int noteId, juce::Point<float> position)
{
    // The reset also clears deletedAny, so each right press gets an undo step of its own. A
    // pressed note is only remembered here and stays unless dragEraser sees a drag.
    eraser = {};
    eraser.pendingNoteId = noteId;
    if (noteId < 0)
    {
        // A right press on empty grid sweeps at once.
        eraser.strokeActive = true;
        eraser.last = position;
        eraser.lastValid = true;
        ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }
}

void RollGestures::dragEraser (const juce::MouseEvent& e)
{
    // The distance comes in whole pixels, so the stroke begins at 5.
    if (eraser.pendingNoteId >= 0 && e.getDistanceFromDragStart () > 4 && e.mods.isRightButtonDown ())
    {
        // Clearing the pending id makes this branch run once per press. The note may have gone
        // since then, in which case the sweep starts without a deletion.
        const int id = std::exchange (eraser.pendingNoteId, -1);
        if (ctx.edits.findCachedNote (id) != nullptr)
            deleteByStroke (id, eraser.deletedAny);
        eraser.strokeActive = true;
        // The sweep starts at the pointer, not at the press, so notes between the two are not
        // tested. The same event then goes on to eraseAlong below.
        eraser.last = e.position;
        eraser.lastValid = true;
        ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    }
    if (eraser.strokeActive)
        eraseAlong (e.position.x, e.position.y, eraser.deletedAny);
}

bool RollGestures::startHoldErase (juce::Point<float> position, const juce::ModifierKeys& mods)
{
    // Cleared before the checks, so a refused press does not leave an earlier stroke marked as
    // running.
    holdEraseStrokeActive = false;
    if (! mods.isLeftButtonDown () || mods.isRightButtonDown () || ! isErasable (position)
        || ! peers.keyDispatch.isHeldShortcutKeyDown ())
        return false;
    // The stroke's marks and the held key's state are the tick's to follow while it lasts.
    peers.tick.restart ();
    const bool hover = AppSettings::instance ().holdEraseHover;
    eraser = {};
    // With the hover eraser on, a stroke after it joins its undo step.
    eraser.deletedAny = hover && eraseHoverErased;
    eraser.lastValid = false;
    // This tests just the press point. Deletions of the stroke mark eraser.deletedAny and leave
    // the hover's own flag as it was.
    eraseAlong (position.x, position.y, eraser.deletedAny);
    eraser.strokeActive = holdEraseStrokeActive = true;
    ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    ctx.surface.repaint ();
    return true;
}

bool RollGestures::continueHoldEraseHover (juce::Point<float> position)
{
    if (! peers.keyDispatch.holdEraseActive || ! isErasable (position) || ! peers.keyDispatch.isHeldShortcutKeyDown ())
    {
        // Forgetting the position keeps a pointer that comes back elsewhere from erasing along the
        // straight line across the gap.
        eraser.lastValid = false;
        return false;
    }
    ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    // With the setting off, the move is still taken and shows the cursor, but nothing is erased.
    if (AppSettings::instance ().holdEraseHover)
        eraseAlong (position.x, position.y, eraseHoverErased);
    return true;
}

} // namespace quirkstave
