/*
 * Turns pointer events on the lane panel into changes of view state, velocities and point
 * selections. A press is sorted by height into resize edge, strip, header ruler or velocity lane
 * and sets flags in the shared LanePanelView; drag reads those flags to continue, and release
 * settles the result and clears them. Hit tests use the rectangles stored in that state's layout,
 * and refreshView brings the state up to date before a paint. Velocity edits go to the sequence
 * after a single undo snapshot for the stroke.
 */
#include "gui/roll/RollLanePanel.h"
#include "model/ThreadContract.h"

#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCcLanes.h"
#include "gui/roll/RollExpressionPanel.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollSimplify.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <utility>

namespace quirkstave
{

LanePanelView& RollLanePanel::state () noexcept
{
    return ctx.view.lanePanel;
}
const LanePanelView& RollLanePanel::state () const noexcept
{
    return ctx.view.lanePanel;
}

//============================================================================== open and closed
void RollLanePanel::toggle ()
{
    auto& geometry = ctx.view.geometry;
    // The flag is written to the view settings and the geometry in one statement, so the two
    // cannot disagree. The reveal is left alone here: the fold started below moves it, whereas
    // setOpen sets it directly.
    geometry.expressionPanelOpen = ctx.calls.viewSettings ().exprPanelOpen = ! geometry.expressionPanelOpen;
    viewCalls.markUserActivity ();
    viewCalls.startExpressionPanelFold ();
    ctx.surface.repaint ();
}

void RollLanePanel::setOpen (bool open)
{
    auto& geometry = ctx.view.geometry;
    geometry.expressionPanelOpen = ctx.calls.viewSettings ().exprPanelOpen = open;
    geometry.expressionPanelReveal = open ? 1.0f : 0.0f;
    ctx.surface.repaint ();
}

bool RollLanePanel::isOpen () const noexcept
{
    return ctx.view.geometry.expressionPanelOpen;
}

// The id is not checked here. If no lane has it, refreshView switches to the Velocity tab and
// resets the id to -1.
void RollLanePanel::showCcLane (int laneId)
{
    auto& s = state ();
    s.activeLaneTab = ccTab;
    s.activeCcLaneId = laneId;
    if (! isOpen ())
        toggle ();
    ctx.surface.repaint ();
}

int RollLanePanel::lockedCcLane () const noexcept
{
    const auto& s = state ();
    return s.ccLockToNotes && isOpen () && s.activeLaneTab == ccTab ? s.activeCcLaneId : -1;
}

void RollLanePanel::tick ()
{
    ctx.view.geometry.expressionTabStripHeight = laneStripHeightFor (ctx.view.geometry.uiScale);
}

// A negative lock means that the tool holds no lane, so the tabs are all allowed. Otherwise the
// tab is translated to a layer lane first, because the lock is stored as a lane and not as a tab.
bool RollLanePanel::toolAllowsTab (int tab) const
{
    const int locked = state ().toolLockedLane;
    return locked < 0 || layerLaneOfTab (tab) == locked;
}

void RollLanePanel::refreshView ()
{
    auto& s = state ();
    const RollSoundHost* host = ctx.host ();
    s.pitchWheelOutput = host != nullptr && host->outputMode () == OutputMode::monoBend;
    // pitchWheelOutput is true only with a host, so the short circuit also protects this call from
    // a null pointer.
    s.polyAftertouchPressure = s.pitchWheelOutput && host->pressureAsPolyAftertouch ();
    s.stretchCurves = AppSettings::instance ().resizeStretchCurves;
    s.helpBarShown = ctx.panels.helpBarOpen;
    s.helpBarLeft = menus.helpBarArea.getX ();
    const bool toolDirty = toolWindows.isExpressionPanelDirty ();
    // The clamp keeps a lock within 0..3, which leaves -1 free to mean no lock; a stored lane of 5
    // would lock lane 3.
    s.toolLockedLane = toolDirty ? juce::jlimit (0, 3, ctx.view.expressionPanelLane) : -1;
    s.toolScope = ctx.view.expressionPanelShown ? ctx.view.expressionPanelNoteIds : std::set<int> ();
    if (recordArms.show)
        recordArms.show (s);

    const auto& geometry = ctx.view.geometry;
    // The check also runs while a closed panel is still sliding shut, since its lane is still on
    // show. The lanes are synced before the search, as a stale copy could make a newly added lane
    // look deleted and throw the user back to the Velocity tab.
    if ((geometry.expressionPanelOpen || geometry.expressionPanelReveal > 0.001f) && s.activeLaneTab == ccTab)
    {
        ctx.edits.syncLanesFromModel ();
        const auto& lanes = ctx.view.lanes;
        const bool found = std::any_of (lanes.begin (), lanes.end (),
                                        [&] (const CCAutomationLane& l) { return l.id == s.activeCcLaneId; });
        if (! found)
            s.activeLaneTab = velocityTab, s.activeCcLaneId = -1;
    }
}

//============================================================================== presses
bool RollLanePanel::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const auto& geometry = ctx.view.geometry;
    const float top = geometry.noteArea ().getBottom ();
    const float stripBottom = top + (float) geometry.expressionTabStripHeight;
    if (p.y < top || p.y > (float) geometry.height)
        return false;

    // The resize edge straddles the strip's last pixels and the header's first: it comes first.
    const auto header = expressionHeaderBounds (ctx.view);
    auto& s = state ();
    if (isOpen () && std::abs (p.y - header.getY ()) <= 3.0f)
    {
        s.resizing = true;
        s.resizeStartY = p.y;
        s.resizeStartHeight = geometry.expressionLaneHeight;
        ctx.edits.setActiveGesture ((int) GestureKind::panelResize);
        ctx.surface.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        return true;
    }

    if (p.y < stripBottom)
    {
        // Closed, the strip beside the toggle is free for the roll's other controls.
        const bool took = pressStrip (p, mods);
        if (took)
            ctx.surface.repaint ();
        return took;
    }
    if (! isOpen ())
        return false;

    if (p.y < header.getBottom ())
    {
        // A press to the left of the ruler is still taken, but sets no cursor or range.
        if (p.x >= header.getX ())
            pressHeader (p, mods);
        ctx.surface.repaint ();
        return true;
    }
    // Any button sets the velocity under it: the lane has no menu of its own.
    if (s.activeLaneTab == velocityTab)
        return pressVelocity (p);
    // The lanes' point edits belong to the gestures; a press the panel does not use stays here.
    return p.x < (float) geometry.keysWidth || s.activeLaneTab == velocityTab;
}

// Tests the controls one after another and stops at the first hit. Those in the scrolling row go
// through inViewport; the fixed ones are compared directly. Apart from the toggle, they are live
// only while the panel is open, so a closed strip lets other presses through.
bool RollLanePanel::pressStrip (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& s = state ();
    const auto& layout = s.layout;
    const bool open = isOpen ();
    // A tab scrolled out of sight keeps its rectangle, so the point must also lie in the viewport;
    // otherwise hidden tabs would answer presses meant for controls beside the row.
    auto inViewport = [&] (juce::Rectangle<float> r) { return layout.viewport.contains (p) && r.contains (p); };
    if (open)
    {
        for (int t = 0; t < 4; ++t)
            if (inViewport (layout.tabs[(size_t) t]))
            {
                // While the Expression tool is showing, it decides whether its lane may change;
                // when hidden, its lock decides. A refusal still takes the press, so nothing
                // underneath reacts, but the tab stays as it was.
                if (expression.isVisible () && ! expression.switchExpressionLane (layerLaneOfTab (t)))
                    return true;
                if (! expression.isVisible () && ! toolAllowsTab (t))
                    return true;
                s.activeLaneTab = t;
                if (t == pressureTab && mods.isRightButtonDown ())
                {
                    ++requests.pressureOutputMenu;
                    ccLaneMenus.showPressureOutputMenu ();
                }
                return true;
            }
        const auto& lanes = ctx.view.lanes;
        // Tabs and lanes are paired by index, but the layout may be older than the lane list.
        // Stopping at the shorter of the two keeps both lookups in range: with three tabs laid out
        // and two lanes left, only indices 0 and 1 are tested.
        for (size_t i = 0; i < layout.ccTabs.size () && i < lanes.size (); ++i)
            if (inViewport (layout.ccTabs[i]))
            {
                // A right press opens the lane's menu without making that lane current, unlike the
                // Pressure tab above, which is selected first and then shows its menu.
                if (mods.isRightButtonDown ())
                {
                    ++requests.ccLaneMenu;
                    requests.lastCcLaneMenuId = lanes[i].id;
                    ccLaneMenus.showCcLaneMenu (lanes[i].id);
                }
                else
                    s.activeLaneTab = ccTab, s.activeCcLaneId = lanes[i].id;
                return true;
            }
        if (inViewport (layout.plusTab))
        {
            ++requests.laneSourceMenu;
            ccLaneMenus.showLaneSourceMenu ([this] (int value) { ccLaneMenus.addLaneFromChoice (value); });
            return true;
        }
        if (layout.keep.contains (p) || layout.stretch.contains (p))
        {
            auto& settings = AppSettings::instance ();
            // Both chips set one flag: Stretch makes it true and Keep makes it false. Pressing the
            // chip that is already on therefore changes nothing.
            settings.resizeStretchCurves = layout.stretch.contains (p);
            settings.save ();
            s.stretchCurves = settings.resizeStretchCurves;
            return true;
        }
        if (s.activeLaneTab == velocityTab && (inViewport (layout.strike) || inViewport (layout.release)))
        {
            // 1 stands for release and 0 for strike; setVelocityFromY and pressVelocity test the
            // same numbers.
            s.velocitySubLane = inViewport (layout.release) ? 1 : 0;
            return true;
        }
        if (layout.snap.contains (p))
        {
            s.laneSnap = ! s.laneSnap;
            return true;
        }
        if (layout.lock.contains (p))
        {
            s.ccLockToNotes = ! s.ccLockToNotes;
            return true;
        }
        if (layout.rec.contains (p))
        {
            // The recorder is asked first. If it takes the lane, its switches are copied back so
            // the button shows their real state; otherwise the panel flips its own flag, kept by
            // tab for the first four and by lane id for CC lanes. Testing the function objects
            // first matters because calling an empty std::function throws.
            if (recordArms.flip && recordArms.flip (s.activeLaneTab, s.activeCcLaneId))
            {
                if (recordArms.show)
                    recordArms.show (s);
            }
            else if (s.activeLaneTab >= 0 && s.activeLaneTab < 4)
                s.laneRecordArmed[(size_t) s.activeLaneTab] = ! s.laneRecordArmed[(size_t) s.activeLaneTab];
            else
                s.ccLaneRecordArmed[s.activeCcLaneId] = ! s.isArmed (ccTab, s.activeCcLaneId);
            return true;
        }
        if (layout.simp.contains (p))
        {
            ++requests.simplify;
            simplify.simplifyShownLane ();
            return true;
        }
    }
    // This test stands outside the open block because the toggle has to work on a closed panel
    // too.
    if (layout.toggle.contains (p))
    {
        toggle ();
        return true;
    }
    return open;
}

// The unit of the result depends on the tab. On the CC tab it is a beat that is not negative, and
// noteId is -1. On the other tabs it is a fraction 0..1 of the focused note, whose id goes into
// noteId, or 0.0 with -1 when there is no such note. Callers must check noteId before they use a
// note position.
double RollLanePanel::rulerPosition (float x, bool alt, int& noteId) const
{
    const auto& geometry = ctx.view.geometry;
    if (state ().activeLaneTab == ccTab)
    {
        noteId = -1;
        return ctx.edits.snapBeatToGridNonNegative (geometry.xToBeat (x), alt);
    }
    noteId = ctx.view.focusedNoteId;
    const auto* note = ctx.edits.findCachedNote (noteId);
    if (note == nullptr)
    {
        noteId = -1;
        return 0.0;
    }
    const float x0 = geometry.beatToX (note->start), x1 = geometry.beatToX (note->endBeat ());
    // A note with no width on screen gives 0.0 instead of a division by zero.
    double position = x1 > x0 ? juce::jlimit (0.0, 1.0, (double) ((x - x0) / (x1 - x0))) : 0.0;
    if (! alt && note->len > 0.0)
    {
        // Snapping works on beats, so the fraction is converted there and back. For a note at beat
        // 4 with length 2, 0.55 is beat 5.1; if the grid snaps that to 5.0, the result is 0.5. The
        // last clamp is needed because the nearest grid line may lie outside the note.
        const double beat = ctx.edits.snapBeatToGrid (note->start + position * note->len, false);
        position = juce::jlimit (0.0, 1.0, (beat - note->start) / note->len);
    }
    return position;
}

void RollLanePanel::pressHeader (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& s = state ();
    if (s.activeLaneTab == velocityTab)
        return;
    int noteId = -1;
    const double at = rulerPosition (p.x, mods.isAltDown (), noteId);
    auto& ruler = s.activeLaneTab == ccTab ? s.ccRuler : s.noteRuler;
    if (s.activeLaneTab != ccTab && noteId < 0)
        return;
    if (mods.isRightButtonDown ())
    {
        // Both ends start at the press, so a right click without a drag leaves an empty range,
        // which finishRuler hides again.
        ruler.rangeShown = ruler.rangeDragging = true;
        ruler.rangeAnchor = ruler.rangeEnd = at;
        ruler.rangeNoteId = noteId;
    }
    else
    {
        ruler.cursorShown = ruler.cursorDragging = true;
        ruler.cursorBeat = at;
        ruler.cursorNoteId = noteId;
        ruler.rangeShown = false;
    }
}

bool RollLanePanel::pressVelocity (juce::Point<float> p)
{
    // A stalk is looked up by x alone and wins over a handle, which needs both coordinates. Only a
    // stalk hit sets velocityStalkPainted, so a note caught by its handle keeps following the
    // pointer in drag until the stroke meets a stalk.
    int id = viewCalls.findVelocityStalkAt (p.x);
    velocityStalkPainted = id >= 0;
    if (id < 0)
        id = viewCalls.findVelocityHandleAt (p.x, p.y);
    auto& s = state ();
    // The notes a velocity layer shapes, so that the release can say which ones a hand-set
    // velocity took out of their shape.
    velocityLayerNotes.clear ();
    if (s.velocitySubLane == 0)
        for (const auto& n : ctx.edits.sequence ().getNotesCopy ())
            if (n.hasExpressionLayer (3))
                velocityLayerNotes.insert (n.id);
    // A press between stalks still starts the drag; its first stalk takes the undo step.
    velocityUndoTaken = id >= 0;
    if (id >= 0)
        ctx.edits.sequence ().pushUndoSnapshot ();
    s.velocityDragActive = true;
    s.velocityDragNoteId = id;
    ctx.edits.setActiveGesture ((int) GestureKind::laneValue);
    // Comes last because it reads the drag note and the undo flag set above, and because the layer
    // notes must be gathered before the first velocity changes.
    setVelocityFromY (p.y);
    return true;
}

void RollLanePanel::setVelocityFromY (float y)
{
    auto& s = state ();
    if (s.velocityDragNoteId < 0)
    {
        ctx.surface.repaint ();
        return;
    }
    // exchange returns the old flag and sets it in one step, so the snapshot is taken just before
    // the stroke's first change. A press between stalks leaves the flag false; reaching note 7
    // pushes a snapshot, and going on to note 9 pushes none.
    if (! std::exchange (velocityUndoTaken, true))
        ctx.edits.sequence ().pushUndoSnapshot ();
    const int velocity = velocityFromY (y, expressionLaneBounds (ctx.view));
    auto& sequence = ctx.edits.sequence ();
    if (s.velocitySubLane == 1)
        sequence.setNoteReleaseVelocity (s.velocityDragNoteId, velocity);
    else
        sequence.setNoteVelocity (s.velocityDragNoteId, velocity);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== drags and releases
bool RollLanePanel::drag (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& s = state ();
    auto& geometry = ctx.view.geometry;
    if (s.resizing)
    {
        // Moving up makes the lane taller. From a press at y = 600 with height 120, y = 560 gives
        // 160, while y = 700 gives 20, which is raised to 60. Measuring from the press, not from
        // the last event, keeps rounding from adding up.
        const int height = juce::jlimit (60, 400, (int) (s.resizeStartY - p.y) + s.resizeStartHeight);
        if (height != geometry.expressionLaneHeight)
        {
            geometry.expressionLaneHeight = height;
            ctx.surface.resized ();
            ctx.surface.repaint ();
        }
        return true;
    }
    if (s.velocityDragActive)
    {
        // Each event sets the stalk under the pointer, so every stalk keeps the value the stroke
        // crossed it at; between stalks nothing changes. A note pressed by its handle beside its
        // stalk follows alone until the stroke reaches a stalk.
        if (const int crossed = viewCalls.findVelocityStalkAt (p.x); crossed >= 0)
        {
            s.velocityDragNoteId = crossed;
            velocityStalkPainted = true;
        }
        else if (velocityStalkPainted)
        {
            ctx.surface.repaint ();
            return true;
        }
        setVelocityFromY (p.y);
        return true;
    }
    for (auto* ruler : {&s.ccRuler, &s.noteRuler})
        if (ruler->rangeDragging || ruler->cursorDragging)
        {
            int noteId = -1;
            const double at = rulerPosition (p.x, mods.isAltDown (), noteId);
            // Note positions are fractions of one note, so they mean nothing on another. If the
            // focus has moved since the press, the event is taken but the ruler stays where it
            // was.
            if (ruler == &s.noteRuler && noteId != (ruler->rangeDragging ? ruler->rangeNoteId : ruler->cursorNoteId))
                return true;
            (ruler->rangeDragging ? ruler->rangeEnd : ruler->cursorBeat) = at;
            ctx.surface.repaint ();
            return true;
        }
    return false;
}

// Ends the ruler drags and turns a range into a selection of point indices. The ends may have been
// dragged in either direction and are sorted first, and points lying exactly on an end are
// included. With an anchor at 6, an end at 4 and points at 3.5, 4, 5 and 6.25, indices 1 and 2 are
// selected.
void RollLanePanel::finishRuler ()
{
    auto& s = state ();
    if (s.ccRuler.rangeDragging)
    {
        auto& ruler = s.ccRuler;
        ruler.rangeDragging = false;
        // Here the threshold is in beats; for the note ruler below it is a fraction of the note's
        // length, so the two limits are not comparable.
        if (std::abs (ruler.rangeEnd - ruler.rangeAnchor) < 0.01)
            ruler.rangeShown = false;
        else
            for (const auto& lane : ctx.view.lanes)
                if (lane.id == s.activeCcLaneId)
                {
                    const double lo = juce::jmin (ruler.rangeAnchor, ruler.rangeEnd);
                    const double hi = juce::jmax (ruler.rangeAnchor, ruler.rangeEnd);
                    s.ccMarks.selectedOwner = lane.id;
                    s.ccMarks.selected.clear ();
                    for (int j = 0; j < (int) lane.CCP.size (); ++j)
                        if (lane.CCP[(size_t) j].t >= lo && lane.CCP[(size_t) j].t <= hi)
                            s.ccMarks.selected.insert (j);
                }
    }
    if (s.noteRuler.rangeDragging)
    {
        auto& ruler = s.noteRuler;
        ruler.rangeDragging = false;
        const auto* note = ctx.edits.findCachedNote (ruler.rangeNoteId);
        // The note may have gone during the drag, so it is looked up again, and the range is
        // hidden when it is not found.
        if (std::abs (ruler.rangeEnd - ruler.rangeAnchor) < 0.005 || note == nullptr)
            ruler.rangeShown = false;
        else if (s.activeLaneTab >= pressureTab && s.activeLaneTab <= panTab)
        {
            const auto& points = s.activeLaneTab == pressureTab ? note->PressP
                                 : s.activeLaneTab == slideTab  ? note->SlideP
                                                                : note->PanP;
            const double lo = juce::jmin (ruler.rangeAnchor, ruler.rangeEnd);
            const double hi = juce::jmax (ruler.rangeAnchor, ruler.rangeEnd);
            s.expressionMarks.selectedOwner = note->id;
            s.expressionMarks.selected.clear ();
            for (int j = 0; j < (int) points.size (); ++j)
                if (points[(size_t) j].t >= lo && points[(size_t) j].t <= hi)
                    s.expressionMarks.selected.insert (j);
        }
    }
    // The drag flags are cleared but cursorShown is not, so the cursor stays where it was dropped.
    s.ccRuler.cursorDragging = s.noteRuler.cursorDragging = false;
}

void RollLanePanel::release ()
{
    auto& s = state ();
    // Has to be read first: the steps below clear flags that dragActive looks at, and the active
    // gesture would then not be cleared.
    const bool wasActive = dragActive ();
    if (s.resizing)
    {
        s.resizing = false;
        gestures.restoreToolCursor ();
    }
    // The notice needs both the finished velocities and the set of layer notes, so it comes before
    // that set is emptied.
    if (s.velocityDragActive)
        noticeNotesLeftVelocityShape ();
    s.velocityDragActive = false;
    s.velocityDragNoteId = -1;
    velocityLayerNotes.clear ();
    finishRuler ();
    if (wasActive)
    {
        ctx.edits.clearActiveGesture ();
        ctx.surface.repaint ();
    }
}

void RollLanePanel::noticeNotesLeftVelocityShape ()
{
    int left = 0;
    auto& sequence = ctx.edits.sequence ();
    // A note that no longer exists fails getNote and is not counted, so the number covers notes
    // that are still there but have lost their layer.
    for (const int id : velocityLayerNotes)
        if (NoteData note; sequence.getNote (id, note) && ! note.hasExpressionLayer (3))
            ++left;
    if (left == 0)
        return;
    const bool mac = (juce::SystemStats::getOperatingSystemType () & juce::SystemStats::MacOSX) != 0;
    const juce::String title =
        left == 1 ? juce::String ("This note left the velocity shape - its velocity is set by hand now")
                  : juce::String (left)
                        + " notes left the velocity shape - their velocities are "
                          "set by hand now";
    ctx.edits.showNotice (
        title, juce::String (mac ? "Cmd" : "Ctrl") + "+Z puts " + (left == 1 ? "it" : "them") + " back", 0.0f);
}

bool RollLanePanel::wheel (juce::Point<float> p, const juce::MouseWheelDetails& details)
{
    auto& s = state ();
    const auto& layout = s.layout;
    // When the tabs all fit there is nothing to scroll, and the wheel is left to the caller.
    if (! isOpen () || layout.maxTabScroll <= 0.0f || ! layout.viewport.contains (p))
        return false;
    // The stronger axis counts, so sideways and vertical wheels both work. At a UI scale of 1, a
    // delta of 0.5 moves the row by 45: from 20 that would be -25, which the clamp turns into 0.
    const float d = std::abs (details.deltaX) > std::abs (details.deltaY) ? details.deltaX : details.deltaY;
    s.tabScroll = juce::jlimit (0.0f, layout.maxTabScroll, s.tabScroll - d * 90.0f * ctx.view.geometry.uiScale);
    ctx.surface.repaint ();
    return true;
}

// Includes the point and box drags that other code runs on the marks, so release also clears the
// active gesture for those. A new kind of panel drag needs its flag here, or release will leave
// its gesture set.
bool RollLanePanel::dragActive () const noexcept
{
    const auto& s = state ();
    const auto& e = s.expressionMarks;
    const auto& c = s.ccMarks;
    return s.resizing || s.velocityDragActive || e.dragging || e.boxDragging || c.dragging || c.boxDragging
           || s.ccRuler.rangeDragging || s.ccRuler.cursorDragging || s.noteRuler.rangeDragging
           || s.noteRuler.cursorDragging;
}

} // namespace quirkstave

namespace quirkstave
{

} // namespace quirkstave
