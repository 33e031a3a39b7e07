/*
 * Tracks which pointer gesture is under way, fires long presses by elapsed time, and drops hover
 * marks and tips that no longer apply. Presses arm a hold by storing a target and a start time;
 * completeHolds compares that with the counter it is given and marks or disarms each hold as it
 * fires. Modifier changes and the tip's delay are followed by a timer, since neither needs a mouse
 * move to happen.
 */
#include "gui/roll/pointer/RollGestures.h"
#include "model/ThreadContract.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollNoteMenu.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/CcLaneClicks.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/NoteLaneClicks.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "processor/RollHost.h"

#include "model/NoteSequenceEdit.h"

#include <utility>

namespace quirkstave
{

std::optional<double> RollGestures::rulerRangeStart () const
{
    const auto& range = peers.ruler.selection;
    // A range whose end is not past its start counts as none, so a length returned below is always
    // positive.
    if (range.exists && range.end > range.start)
        return range.start;
    return std::nullopt;
}

std::optional<double> RollGestures::rulerRangeLength () const
{
    if (const auto start = rulerRangeStart ())
        return peers.ruler.selection.end - *start;
    return std::nullopt;
}

namespace
{
// The held side keeps its handle; the other becomes its mirror. A non-zero side is the in-handle.
void linkHandles (PitchPoint& p, int side) noexcept
{
    // The mirror copies length as well as direction: an in-handle of (-0.1, 2) sets the out-handle
    // to (0.1, -2).
    if (side != 0)
        p.hox = -p.hix, p.hoy = -p.hiy;
    else
        p.hix = -p.hox, p.hiy = -p.hoy;
    p.broken = false;
}
} // namespace

RollViewSettings& RollGestures::settings () const noexcept
{
    return ctx.calls.viewSettings ();
}

void RollGestures::setActiveGesture (int kind)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Stored first, because is() and movesNotes() below read it.
    activeGesture = kind;
    if (is (GestureKind::boxSelect))
    {
        const auto& geometry = ctx.view.geometry;
        gestureStartedWithoutCamera = ctx.view.followMode == 0;
        gestureStartScrollX = geometry.scrollX;
        gestureStartScrollY = geometry.scrollY;
    }
    // There may be no host. It is told on each change, so clearing the gesture also ends its
    // dragging state.
    if (RollSketchHost* host = ctx.host ())
        host->setNotesBeingDragged (movesNotes ());
}

bool RollGestures::holdPending () const noexcept
{
    // A ring that has fired still counts, because its action stays set until the candidate is
    // cleared.
    return pointSelectHoldArmed || noteMenuHoldArmed || ctx.view.hold.action != HoldRing::none;
}

void RollGestures::completeHolds (juce::uint32 nowMsCounter)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& hold = ctx.view.hold;
    // The ring grows from 120 ms on.
    if (hold.action != HoldRing::none && ! hold.armed && nowMsCounter - hold.startMs >= 100)
        ctx.surface.repaint ();
    if (hold.action != HoldRing::none && ! hold.armed && nowMsCounter - hold.startMs > 399)
    {
        // The hold is used up; the candidate stays, marked fired (the ring shows closed), until the
        // pointer leaves the press by 4 px.
        const int kind = hold.action, id = hold.targetId, index = hold.pointIndex;
        const bool inSide = hold.handleSide != 0;
        // Set before the work, so the next tick does not fire the same hold again.
        hold.armed = true;
        // The toggle needs the dragged handle to be the one the hold was offered for; otherwise
        // the ring closes and nothing is edited.
        if (kind == HoldRing::pitchPointHandle && handleDragActive && handleDragNoteId == id
            && handleDragPointIndex == index)
        {
            bool linked = false, found = false;
            {
                // The edit scope holds the model's lock, so it ends before the toast and the sync.
                NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
                // The note or the point may have gone since the press; then nothing is published
                // and no toast appears.
                if (auto* note = edit.findNoteForEdit (id);
                    note != nullptr && index >= 0 && index < (int) note->PP.size ())
                {
                    auto& point = note->PP[(size_t) index];
                    found = true;
                    // Remembers the state before the toggle. Broken handles become mirrors of the
                    // held one; linked ones are only marked broken and keep their positions.
                    linked = point.broken;
                    if (point.broken)
                        linkHandles (point, inSide ? 1 : 0);
                    else
                        point.broken = true;
                    edit.publish ();
                }
            }
            if (found)
            {
                ctx.edits.showToast (linked ? "Handles linked" : "Handles independent", 1500);
                ctx.edits.syncFromModel ();
                if (peers.lfoWindow.editedNoteId () != id)
                    peers.pitchOps.refreshNoteAfterEdit (id);
            }
        }
        else if (kind == HoldRing::lanePoint)
            peers.noteLane.completeHandleHold (id, index, inSide);
        else if (kind == HoldRing::ccLanePoint)
            peers.ccLane.completeHandleHold (id, index, inSide);
        ctx.surface.repaint ();
    }

    // Both counters are unsigned 32-bit, so the difference survives a wrap: a start of 4294967290
    // and a current value of 300 give 306 ms, and the hold fires.
    if (noteMenuHoldArmed && noteMenuHoldNoteId >= 0 && nowMsCounter - noteMenuHoldStartMs > 249u)
    {
        noteMenuHoldArmed = false;
        peers.noteMenu.request (noteMenuHoldNoteId, noteMenuHoldX, noteMenuHoldY);
        noteMenuHoldNoteId = -1;
        calls.postNoteMenuLongPress ();
    }

    if (pointSelectHoldArmed && pointSelectHoldNoteId >= 0 && nowMsCounter - pointSelectHoldStartMs > 249)
    {
        auto& view = ctx.view;
        pointSelectHoldArmed = false;
        // The note's points replace the earlier selection: note 7 with three points gives (7,0),
        // (7,1) and (7,2). If the view no longer has the note, the selection ends up empty.
        view.selectedPoints.clear ();
        for (const auto& n : view.notes)
            if (n.id == pointSelectHoldNoteId)
            {
                for (int i = 0; i < (int) n.PP.size (); ++i)
                    view.selectedPoints.insert ({n.id, i});
                break;
            }
        view.hoveredSegmentNoteId = view.hoveredSegmentIndex = -1;
        view.overlays.pointSelectHoldArmed = false;
        endSegmentHold ({pointSelectHoldX, pointSelectHoldY});
        ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        ctx.surface.repaint ();
    }
}

void RollGestures::dropStaleHoverPoint ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (hoverPointNoteId < 0)
        return;
    auto& sequence = ctx.edits.sequence ();
    // The stored sequence is compared by address and never read through, so it may already be
    // gone. The clear count catches an id that could now belong to a different note.
    bool stale = hoverPointSequence != &sequence || hoverPointGeneration != sequence.getClearCount ();
    if (! stale)
    {
        // A read under the model's lock; nothing is handed out, so the edit scope changes nothing.
        NoteSequence::ScopedEdit lock (sequence);
        // Only the note is looked for, not whether it still has a point at the stored index.
        stale = lock.findNote (hoverPointNoteId) == nullptr;
    }
    if (stale)
        hoverPointNoteId = hoverPointIndex = -1;
}

void RollGestures::forgetHover () noexcept
{
    // The stored sequence and generation can stay, since a negative note id makes
    // dropStaleHoverPoint return at once.
    hoverPointNoteId = hoverPointIndex = -1;
    ctx.view.hoveredSegmentNoteId = ctx.view.hoveredSegmentIndex = -1;
}

void RollGestures::clearHoverTip ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The repaint comes first because it needs the painted bounds that are reset below; otherwise
    // the old tip would stay on screen.
    if (hoverTipText.isNotEmpty () || hoverTipPainted)
        ctx.surface.repaint (hoverTipPaintedBounds.expanded (4));
    hoverTipText = {};
    hoverTipDetail = {};
    hoverTipRed = hoverTipPainted = false;
    hoverTipShowMs = 0.0;
    hoverTipPaintedBounds = {};
    hoverTipImmediate = false;
    hoverTipAnchor = {};
}

void RollGestures::ModTipPoll::timerCallback ()
{
    const auto& ctx = gestures.ctx;
    // A held button or an active razor keeps the poll alive even when the pointer is outside the
    // roll.
    if (! ctx.surface.isMouseOverOrDragging (true) && ! ctx.surface.isMouseButtonDown (true)
        && ! gestures.peers.clicks.records.razorActive)
    {
        stopTimer ();
        gestures.clearHoverTip ();
        return;
    }

    // The low three bits are Shift 1, Ctrl 2 and Alt 4, so Ctrl with Shift gives 3. As
    // lastModifiers starts at -1, the first tick always updates the hint.
    const int mods = juce::ModifierKeys::getCurrentModifiersRealtime ().getRawFlags () & 7;
    if (mods != lastModifiers)
    {
        lastModifiers = mods;
        gestures.updateToolHint ();
    }

    // The tip has no painted bounds yet, so the area comes from the calls object. The request
    // repeats on each tick until the tip is marked painted.
    if (gestures.hoverTipText.isNotEmpty () && ! gestures.hoverTipPainted
        && gestures.peers.tick.clockMs () >= gestures.hoverTipShowMs)
        ctx.surface.repaint (gestures.calls.hoverTipBounds ().expanded (4));
}

} // namespace quirkstave
