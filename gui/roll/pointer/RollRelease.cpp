/*
 * Ends pointer gestures: release decides which gesture was under way, commits its result and then
 * clears the shared gesture state. Panels, repeat spans, range points, scan traces, brush and
 * eraser are tried first, and each returns early; the note, point, box and pan gestures share the
 * rest of the path. The finish methods read flags and records left by the press and drag, so they
 * have to run before resetNoteGestures. Model changes reach the cached notes through
 * syncFromModel, which is why lookups follow it. The press-and-hold methods keep their state in
 * the view's hold record.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollDragCursor.h"
#include "gui/roll/RollHeldPresses.h"
#include "gui/roll/RollIconArt.h"
#include "gui/roll/RollKeys.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "settings/AppSettings.h"

#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"

#include <cmath>
#include <utility>

namespace quirkstave
{

void RollGestures::armPressAndHold (int kind, int noteId, int pointIndex, bool inSide, const juce::ModifierKeys& mods,
                                    int clicks, juce::Point<float> position, juce::uint32 nowMsCounter)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& hold = ctx.view.hold;
    // Cleared before any check, so a press that does not qualify also drops the hold of an earlier
    // one.
    hold = {};
    if (kind != HoldRing::pitchPointHandle && kind != HoldRing::lanePoint && kind != HoldRing::ccLanePoint)
        return;
    const bool plainLeft = mods.isLeftButtonDown () && ! mods.isRightButtonDown () && ! mods.isMiddleButtonDown ()
                           && ! mods.isShiftDown () && ! mods.isCtrlDown () && ! mods.isAltDown ()
                           && ! mods.isCommandDown ();
    // Only a single plain left press on an existing point arms the hold; a double click or a
    // modifier leaves the press to other meanings.
    if (! plainLeft || clicks >= 2 || noteId < 0 || pointIndex < 0)
        return;
    hold.action = kind;
    hold.targetId = noteId;
    hold.pointIndex = pointIndex;
    hold.handleSide = inSide ? 1 : 0;
    hold.mouseX = position.x;
    hold.mouseY = position.y;
    hold.startMs = nowMsCounter;
    peers.tick.restart ();
}

// Returns true when the drag should be swallowed: an unfired hold with the pointer at most 3 px
// from the press. Past that the hold is given up and the drag goes through, so a shaky hand does
// not move the point while the hold is counting.
bool RollGestures::pressAndHoldDragCheck (juce::Point<float> position)
{
    const auto& hold = ctx.view.hold;
    if (hold.action == HoldRing::none)
        return false;
    const float d = position.getDistanceFrom ({hold.mouseX, hold.mouseY});
    if (hold.armed)
    {
        // A fired hold no longer swallows the drag; its closed ring goes once the pointer leaves.
        if (d >= 4.0f)
        {
            clearPressAndHold ();
            ctx.surface.repaint ();
        }
        return false;
    }
    if (d <= 3.0f)
        return true;
    clearPressAndHold ();
    ctx.surface.repaint ();
    return false;
}

void RollGestures::clearPressAndHold ()
{
    ctx.view.hold = {};
}

// Has meaning only before release has run, since resetNoteGestures clears every flag read here.
bool RollGestures::releaseRefreshesHover () const noexcept
{
    return move.active || resize.active || box.active || pan.active || boxScale.active || pointDrag.active
           || groupMove.active || drawDrag.active || segmentBend.active;
}

void RollGestures::restoreToolCursor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ctx.surface.setMouseCursor (peers.cursors.forTool (ctx.view.currentTool, calls.iconArt ()));
}

// Drops state without committing anything, so the finish methods must have run first. The view's
// own marks are cleared along with the gestures they mirror. Range, brush and eraser state is not
// touched here; release clears it in their own branches.
void RollGestures::resetNoteGestures ()
{
    move = {};
    pointDrag = {};
    pointTransform = {};
    edgePoints = {};
    ccCarriedPoints.clear ();
    ccCarriedShift = 0.0;
    resize = {};
    box = {};
    boxScale = {};
    pan = {};
    groupMove = {};
    drawDrag = {};
    handleDragActive = handleDragFresh = false;
    segmentBend = {};
    segmentHold = {};
    auto& marks = ctx.view.gestures;
    marks.segmentDragActive = false;
    marks.segmentStartIndex = marks.segmentEndIndex = marks.pointSelectHoldNoteId = -1;
    ctx.view.overlays.pointSelectHoldArmed = false;
    peers.heldPresses.segmentPress = {};
    handlePull = {};
    pendingNewNoteZoneId = -1;
    ctx.view.gestures.marqueeActive = false;
}

void RollGestures::finishResize (const juce::MouseEvent& e)
{
    juce::ignoreUnused (e);
    auto& sequence = ctx.edits.sequence ();
    // The cache must hold the new lengths before the grabbed note's length is remembered for later
    // notes.
    ctx.edits.syncFromModel ();
    if (const auto* grabbed = ctx.edits.findCachedNote (resize.noteId))
        settings ().setNoteLength (juce::jmax (1.0 / 32.0, grabbed->len));

    // A curve that stops short of the new end gets an end point carrying its value there.
    bool changed = false;
    {
        NoteSequence::BatchScope batch (sequence);
        NoteSequence::ScopedEdit edit (sequence);
        // origLengths supplies the ids of the resized notes; their earlier lengths are not needed
        // here.
        for (const auto& [id, before] : resize.origLengths)
        {
            auto* n = edit.findNoteForEdit (id);
            // Point times are fractions of the note, so a last point within 0.01 of 1.0 counts as
            // reaching the end. A last point at 0.5 gets a companion at 1.0.
            if (n == nullptr || n->PP.empty () || std::abs (n->PP.back ().t - 1.0) <= 0.01)
                continue;
            PitchPoint end;
            end.t = 1.0;
            // Evaluated before the push, while the curve still consists of the old points alone.
            end.p = evaluatePitchCurve (n->PP, 1.0);
            n->PP.push_back (end);
            n->reanchorByTime ();
            n->followAnchors ();
            changed = true;
        }
        // Resizes that added no point publish nothing.
        if (changed)
            edit.publish ();
    }
    ctx.edits.syncFromModel ();
}

void RollGestures::finishBox ()
{
    auto& view = ctx.view;
    if ((view.currentTool == 1 || box.pointsOnly) && box.pointsOnly)
    {
        const int count = (int) view.selectedPoints.size ();
        ctx.edits.showToast (juce::String (count) + (count == 1 ? " point selected" : " points selected"), 4000);
    }
    // A Pencil box that took notes leaves them in the selection frame.
    if (view.currentTool == 0 && ! box.pointsOnly && ! view.selectedNoteIds.empty ())
        view.gestures.pencilBoxSelected = true;
    // Two neighbouring points of one note also select the segment between them: {7, 2} and {7, 3}
    // add segment {7, 2}. The test relies on the set's order putting the lower index first.
    if (view.selectedPoints.size () == 2)
    {
        const auto a = *view.selectedPoints.begin (), b = *std::next (view.selectedPoints.begin ());
        if (a.first == b.first && b.second == a.second + 1)
            view.selectedSegments.insert (a);
    }
    auto& g = ctx.view.geometry;
    // A box that scrolled the view while it was drawn can ask for the view to return to where the
    // gesture began.
    if (box.restoreScrollOnRelease && (g.scrollX != gestureStartScrollX || g.scrollY != gestureStartScrollY))
        g.scrollX = gestureStartScrollX, g.scrollY = gestureStartScrollY;
    view.gestures.marqueeActive = false;
}

// The new selection is built from the copies saved before the press, not from the current one,
// because the press itself may already have changed it. Without Shift the copies are emptied and
// the clicked segment stands alone.
void RollGestures::finishSegmentClick (bool clicked, bool shift)
{
    auto& records = peers.clicks.records;
    // The records are taken and cleared before any check, so a click that turned into a drag
    // cannot be applied by a later release.
    const int id = std::exchange (records.pendingSegmentNoteId, -1),
              i = std::exchange (records.pendingSegmentIndex, -1);
    const bool pending = std::exchange (records.pendingSegmentClick, false);
    auto points = std::exchange (records.pointsBeforeSegmentClick, {});
    auto segments = std::exchange (records.segmentsBeforeSegmentClick, {});
    const auto* n = ctx.edits.findCachedNote (id);
    // Segment i runs from point i to point i + 1, so both must still exist in the note.
    if (! pending || ! clicked || n == nullptr || i < 0 || i + 1 >= (int) n->PP.size ())
        return;
    auto& view = ctx.view;
    view.focusedNoteId = id;
    view.gestures.pointGroupSelected = false;
    if (! shift)
    {
        points.clear ();
        segments.clear ();
    }
    // With segments 1 and 2 of a note selected, a Shift click on 1 removes it and point 1. Point 2
    // stays, since segment 2 starts there. A Shift click on an unselected segment erases nothing
    // and falls to the else branch, which adds it.
    if (shift && segments.erase ({id, i}) > 0)
    {
        // An end point stays while another selected segment of the note still uses it.
        for (const int end : {i, i + 1})
            if (segments.count ({id, end - 1}) == 0 && segments.count ({id, end}) == 0)
                points.erase ({id, end});
    }
    else
    {
        segments.insert ({id, i});
        points.insert ({id, i});
        points.insert ({id, i + 1});
    }
    view.selectedPoints = std::move (points);
    view.selectedSegments = std::move (segments);
    // On the 12-tone grid the chosen points land on the tuning; a note move's press already took
    // the gesture's undo step, and with Tuning Snap off nothing changes that needs one.
    if (! view.naming.grid.isEdoGrid () && ! view.selectedPoints.empty () && settings ().getTuneSnap ().on)
    {
        if (! move.active)
            takeUndoStep ();
        tools.retuneSelectedPoints ();
    }
    ctx.edits.syncFromModel ();
}

void RollGestures::addNoteAtZoneClick (juce::Point<float> position, bool alt)
{
    auto& g = ctx.view.geometry;
    auto& sequence = ctx.edits.sequence ();
    const double beat = ctx.edits.snapBeatToGridNonNegative (g.xToBeat (position.x), alt);
    const float ppb = g.pixelsPerBeat ();
    // The length follows the zoom so a new note is neither a sliver nor too wide: at 60 px a beat
    // it is a quarter beat, at 40 one beat, at 10 four beats.
    const double length = ppb > 50.0f ? 0.25 : ppb >= 15.0f ? 1.0 : 4.0;
    // Taken before the note is added, so that one undo also removes the design and tuning applied
    // to it below.
    takeUndoStep ();
    const int id = sequence.addNoteAt (g.yToNoteNumber (position.y), beat, length);
    calls.applyExpressionDefaults (id);
    calls.copySourceDesignToNote (id);
    tools.retuneForRootChange (id);
    ctx.view.focusedNoteId = id;
    ctx.view.selectedNoteIds = {id};
    ctx.edits.syncFromModel ();
}

// Adds the point recorded at the press. The note id is taken out of the records at once, so a
// point added at the press itself, as the Point tool does on a selected note, is not added again
// by release.
void RollGestures::addCandidatePoint (juce::ModifierKeys mods, bool selectAfter)
{
    auto& records = peers.clicks.records;
    const int id = std::exchange (records.addPointNoteId, -1);
    if (std::exchange (records.addPointForLfoTool, false))
    {
        setRangePointAt ({records.addPointX, records.addPointY}, mods);
        // Despite the name, selectAfter without Shift clears the point and segment selection; the
        // same holds at the end of the method.
        if (selectAfter && ! mods.isShiftDown ())
            ctx.view.selectedPoints.clear (), ctx.view.selectedSegments.clear ();
        return;
    }
    const auto* n = ctx.edits.findCachedNote (id);
    if (n == nullptr)
        return;
    const auto& g = ctx.view.geometry;
    const auto& grid = ctx.view.naming.grid;
    const bool ctrl = mods.isCommandDown ();
    const double beat = ctx.edits.snapBeatToGrid (g.xToBeat (records.addPointX), mods.isShiftDown ());
    // For a note at beat 4 of length 2, beat 4.5 gives t = 0.25 and beat 7 is clamped to 1. The
    // floor guards against a zero length.
    const double t = juce::jlimit (0.0, 1.0, (beat - n->start) / std::max (1e-9, n->len));
    const double base = n->exactPitch ();
    // The offset is measured from the middle of the row at the note's exact pitch, so a press at
    // that height gives an offset of zero.
    const float rowCentre = g.pitchToY (base) + g.pixelsPerRow () * 0.5f;
    double offset = g.deltaYToPitchOffset (base, records.addPointY - rowCentre);
    // Command bypasses both this snap and the scale lock below.
    if (settings ().pitchSnapping && ! ctrl)
        offset = grid.snapPitchOffset (base, offset);
    // The scale works on whole absolute pitches, so the offset is added to the base, rounded and
    // snapped, then made relative again. With base 60 and offset 1.2, pitch 61 is looked up; if
    // the scale moves it to 62, the offset becomes 2.
    if (settings ().getScale ().highlight && settings ().getScale ().lock && ! grid.isEdoGrid () && ! ctrl)
        offset = calls.snapPitchToScale ((int) std::lround (base + offset)) - base;

    takeUndoStep ();
    ctx.edits.sequence ().insertPitchPointAt (id, t, offset);
    tools.retunePointAt (id, t);
    // Brings the inserted point into the cache, which the lookup below reads. The note is looked
    // up afresh there rather than through n, which was fetched before the edit.
    ctx.edits.syncFromModel ();
    if (! selectAfter)
        return;
    auto& view = ctx.view;
    if (mods.isShiftDown ())
    {
        if (const auto* added = ctx.edits.findCachedNote (id); added != nullptr && ! added->PP.empty ())
        {
            // The insertion returns no index here, so the new point is found as the one closest in
            // time to t; on a tie the earlier index wins.
            int nearest = 0;
            for (int i = 1; i < (int) added->PP.size (); ++i)
                if (std::abs (added->PP[(size_t) i].t - t) < std::abs (added->PP[(size_t) nearest].t - t))
                    nearest = i;
            view.selectedPoints.insert ({id, nearest});
        }
    }
    else
    {
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
    }
}

// The order of the branches is the order of precedence: whichever claims the release first
// returns, and nothing below it runs.
void RollGestures::release (const juce::MouseEvent& e)
{
    if (ctx.view.currentTool == 5)
    {
        peers.stampPalette.pointerMoved (e.position);
        ctx.calls.moveHeldPatternGhost (e.position.x, e.position.y);
        // A held pattern that was moved plays again from where it now stands.
        peers.stampPalette.restartHeldAudition ();
    }
    const bool click = releaseIsClick (e.position);
    // Saved now because the reset further down clears these flags before the method ends.
    const bool wasMoving = move.active || resize.active || boxScale.active || pointDrag.active || groupMove.active
                           || pointTransform.active;

    if (ctx.view.hold.action != HoldRing::none)
    {
        clearPressAndHold ();
        ctx.surface.repaint ();
    }
    noteMenuHoldArmed = pointSelectHoldArmed = false;
    if (peers.paintTools.releasePanels ())
        return;
    if (repeatSpanRelease (e))
    {
        clearActiveGesture ();
        return;
    }

    // A range point or range bend ends here with its own cleanup. A point still pending from the
    // press is added first, since addCandidatePoint needs its record.
    if (rangePointDragIndex >= 0 || rangeBend.pending || rangeBend.active)
    {
        if (peers.clicks.records.addPointNoteId >= 0)
            addCandidatePoint (e.mods, true);
        rangePointDragIndex = -1;
        rangeBend = {};
        clearActiveGesture ();
        restoreToolCursor ();
        ctx.surface.repaint ();
        return;
    }
    if (tools.finishScanTrace ())
        return;
    if (brush.active)
    {
        // Another button let go while the left one holds: the stroke goes on.
        if (! juce::ModifierKeys::currentModifiers.isLeftButtonDown ())
            finishBrushStroke ();
        return;
    }
    if (eraser.strokeActive || eraser.pendingNoteId >= 0)
    {
        bool keyStillHeld = false;
        if (holdEraseStrokeActive)
        {
            // deletedAny has to be read before the eraser is reset below. The flag accumulates, so
            // one stroke that erased something is enough.
            if (AppSettings::instance ().holdEraseHover)
                eraseHoverErased = eraseHoverErased || eraser.deletedAny;
            keyStillHeld = peers.keyDispatch.isHeldShortcutKeyDown ();
        }
        eraser = {};
        holdEraseStrokeActive = false;
        // While the shortcut key is still down the eraser stays in use, so its cursor is kept.
        if (! keyStillHeld)
            restoreToolCursor ();
        clearActiveGesture ();
        ctx.surface.repaint ();
        return;
    }
    // Runs while pointDrag is still set, because that flag decides whether channel 16 is silenced
    // as a whole.
    endAuditions (pointDrag.active);
    retuneEditedPoints ();
    // The chain below resets pan, yet the segment click, the drag cursor and the tool cursor still
    // need to know that it was active.
    const bool wasPanning = pan.active;
    const bool addedPoint = peers.clicks.records.addPointNoteId >= 0;
    // Only one of these happens per release, and a pending point goes before the rest. A new note
    // needs a real click and uses the position and modifiers of the press, not those of the
    // release.
    if (addedPoint)
        addCandidatePoint (e.mods, true);
    else if (box.active)
        finishBox ();
    else if (pan.active)
        pan = {};
    else if (pendingNewNoteZoneId >= 0 && click)
        addNoteAtZoneClick (pressPosition, pressMods.isAltDown ());

    if (move.active)
    {
        // With Tuning Snap on the moved notes (the copies of a duplicate too) land on the tuning;
        // a click moved nothing and took no undo step, so it retunes nothing either.
        if (! click && ! addedPoint && ! tools.retuneSelectedPoints ())
        {
            const auto& selected = ctx.view.selectedNoteIds;
            if (selected.size () > 1)
                tools.retuneNoteSet (selected);
            else
                tools.retuneForRootChange (move.noteId);
        }
        ctx.edits.syncFromModel ();
    }
    if (resize.active)
        finishResize (e);
    if (boxScale.active || groupMove.active)
        ctx.edits.syncFromModel ();
    // Only a drawn note that was dragged longer changes the remembered length, which never falls
    // below 1/32 beat.
    if (drawDrag.active && drawDrag.lengthened)
        if (const auto* drawn = ctx.edits.findCachedNote (drawDrag.noteId))
            settings ().setNoteLength (juce::jmax (1.0 / 32.0, drawn->len));

    // Held a quarter second still on a pitch point, the press takes the note's whole curve into
    // the selection frame.
    if (pointDrag.active && ! pointDrag.segmentFlag && e.getLengthOfMousePress () >= 250
        && peers.clicks.records.maxDragDistance < 4.0f)
        if (const auto* held = ctx.edits.findCachedNote (pointDrag.noteId))
        {
            // The selection is rebuilt from every point of the held note, so points of other notes
            // drop out of it.
            auto& view = ctx.view;
            view.selectedPoints.clear ();
            view.selectedSegments.clear ();
            for (int i = 0; i < (int) held->PP.size (); ++i)
                view.selectedPoints.insert ({held->id, i});
            view.gestures.pencilBoxSelected = true;
        }

    // A click on a curve segment selects it; with Shift it goes in or out of the selection.
    finishSegmentClick (click && ! addedPoint && ! wasPanning && ! pointTransform.active, pressMods.isShiftDown ());

    if (wasPanning)
        peers.dragCursor.cancel ();
    if (wasMoving || wasPanning)
        restoreToolCursor ();
    // Comes after finishSegmentClick, which checks move.active to decide whether it must take its
    // own undo step.
    resetNoteGestures ();
    clearActiveGesture ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
