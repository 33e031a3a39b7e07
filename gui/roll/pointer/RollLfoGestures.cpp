/*
 * Turns pointer events on the pitch LFOs drawn over notes into edits of the note model. gridPress
 * and editPress claim a press and start a gesture: a new LFO, a grabbed body, a depth-curve point
 * or handle, or a rate-curve point. drag picks its handler from whichever gesture field is set,
 * and release clears that field. The edited, selected and grabbed LFOs are kept in the view as
 * note id and index, which can outlive the note, so they are checked against the cached notes.
 * After a write, refresh brings the LFO window, the note and the roll's copy back in line.
 */
#include "gui/roll/pointer/RollLfoGestures.h"

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/LfoHitTests.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/tools/generators/LFODialog.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/ThreadContract.h"
#include "tools/expression/PitchLfoSession.h"
#include "tools/generators/CurveShapes.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Stands in for an empty depth or rate curve. Its points lie at 0 and 1, the times at which the
// drags pin the first and last point of a curve.
AutomationCurve flatCurve ()
{
    AutomationCurve c (2);
    c[0].t = 0.0, c[0].v = 1.0;
    c[1].t = 1.0, c[1].v = 1.0;
    return c;
}

// A handle (x in span time, y in depths) no longer in x than the room it has.
void limitHandle (double& x, double& y, double room) noexcept
{
    // Negative room counts as none, which shrinks a handle with any sideways reach to nothing.
    room = juce::jmax (0.0, room);
    if (std::abs (x) > room && std::abs (x) > 0.0)
    {
        // Both parts shrink by one factor, so the handle keeps its direction: x 0.4 and y 0.2 with
        // room for 0.1 become 0.1 and 0.05.
        const double k = room / std::abs (x);
        x *= k, y *= k;
    }
}
} // namespace

LfoGeometry RollLfoGestures::geometry () const
{
    return painter.lfoGeometry ();
}

// Each gesture is marked by an id or index of zero or more. release has to put it back to -1, or
// drag and release would go on claiming events.
bool RollLfoGestures::gestureUnderway () const noexcept
{
    return newLfoNoteId >= 0 || body.noteId >= 0 || depthPointIndex >= 0 || ratePointIndex >= 0;
}

// The index is written even when the result is null, and may then be out of range, so it counts
// only with a non-null note. The pointer goes into the cached notes: copy the note, or keep its
// id, before anything that syncs.
const NoteData* RollLfoGestures::editedNote (int& index) const
{
    const auto& lfo = ctx.view.lfo;
    const auto* note = ctx.edits.findCachedNote (lfo.lfoEditNoteId);
    index = lfo.lfoEditIndex;
    if (note == nullptr || index < 0 || index >= (int) note->LFO.size ())
        return nullptr;
    return note;
}

// Same contract as editedNote, but for the LFO the view reports as selected.
const NoteData* RollLfoGestures::selectedNote (int& index) const
{
    const auto [id, i] = ctx.view.lfo.selected ();
    const auto* note = ctx.edits.findCachedNote (id);
    index = i;
    if (note == nullptr || index < 0 || index >= (int) note->LFO.size ())
        return nullptr;
    return note;
}

// A selection that lies on another LFO is kept, while the speed panel closes in any case. Nothing
// is repainted or synced here; a caller that needs it does so.
void RollLfoGestures::endEdit ()
{
    auto& lfo = ctx.view.lfo;
    // The edit was made on the LFO it selected: both end together.
    if (lfo.activeLfoNoteId == lfo.lfoEditNoteId && lfo.activeLfoIndex == lfo.lfoEditIndex)
        lfo.activeLfoNoteId = lfo.activeLfoIndex = -1;
    lfo.lfoEditNoteId = lfo.lfoEditIndex = -1;
    lfo.speedPanelNoteId = lfo.speedPanelIndex = -1;
}

// The selection survives a press on its own rate handle, depth line or band. Elsewhere it is
// dropped, as it is when its note or LFO no longer exists. While an edit is open this does
// nothing, because editPress decides there.
void RollLfoGestures::dropSelectionOff (juce::Point<float> p)
{
    auto& lfo = ctx.view.lfo;
    if (lfo.activeLfoNoteId < 0 || editOpen ())
        return;
    int index;
    if (const auto* note = selectedNote (index))
    {
        const auto geo = geometry ();
        const std::pair<int, int> picked{note->id, index};
        if (hit::lfoHandleAt (ctx.view, geo, p.x, p.y) == picked
            || hit::lfoEnvelopeAt (ctx.view, geo, p.x, p.y) == picked
            || hit::lfoBandAt (ctx.view, geo, p.x, p.y) == picked)
            return;
    }
    lfo.activeLfoNoteId = lfo.activeLfoIndex = -1;
    ctx.surface.repaint ();
}

bool RollLfoGestures::editOpen () const
{
    int index;
    return editedNote (index) != nullptr;
}

// An edit ends when its note or LFO is gone. With ofChangedRoll it also ends if noteListChanged
// marked its note, even though the id and index still resolve. An edit since opened on a different
// note stays, and the mark is used up either way.
void RollLfoGestures::dropStaleEdit (bool ofChangedRoll)
{
    int index;
    const int id = ctx.view.lfo.lfoEditNoteId;
    if (id >= 0 && (editedNote (index) == nullptr || (ofChangedRoll && id == staleEditNoteId)))
        endEdit ();
    auto& lfo = ctx.view.lfo;
    // Checked apart from the edit, since an LFO can be selected with no edit open.
    if (const auto* picked = ctx.edits.findCachedNote (lfo.activeLfoNoteId);
        lfo.activeLfoNoteId >= 0
        && (picked == nullptr || lfo.activeLfoIndex < 0 || lfo.activeLfoIndex >= (int) picked->LFO.size ()))
        lfo.activeLfoNoteId = lfo.activeLfoIndex = -1;
    if (ofChangedRoll)
        staleEditNoteId = -1;
}

// Leaves just a mark and looks nothing up; a later dropStaleEdit (true) acts on it. With no edit
// open, an earlier mark is kept.
void RollLfoGestures::noteListChanged () noexcept
{
    if (ctx.view.lfo.lfoEditNoteId >= 0)
        staleEditNoteId = ctx.view.lfo.lfoEditNoteId;
}

// Has to run before the gesture's first write, since the snapshot keeps the notes as they are at
// that moment. A negative note id means the LFO in edit. The drag handlers take no step of their
// own, so this one covers the whole drag.
void RollLfoGestures::takeUndo (int noteId, int index)
{
    if (noteId < 0)
        noteId = ctx.view.lfo.lfoEditNoteId, index = ctx.view.lfo.lfoEditIndex;
    // The open window edits this LFO: the window's own history takes the step, and an undo step
    // of the notes would keep the LFO as the window previews it.
    if (editedInWindow (noteId, index))
        return;
    ctx.edits.sequence ().pushUndoSnapshot ();
    gestures.undoTaken = true; // the press took the gesture's undo step
}

// Both the note and the index must match, because the window may be open on another LFO of the
// same note. A negative id matches nothing.
bool RollLfoGestures::editedInWindow (int noteId, int index) const
{
    return lfoWindow.dialog () != nullptr && noteId >= 0 && lfoWindow.editedNoteId () == noteId
           && lfoWindow.editedLfoIndex () == index;
}

// Reads the note from the sequence, not from the roll's cached copy: refresh calls this before its
// sync, when the copy still holds the values from before the edit.
void RollLfoGestures::followInWindow (int noteId, int index)
{
    auto* window = lfoWindow.dialog ();
    NoteData note;
    if (! editedInWindow (noteId, index) || ! ctx.edits.sequence ().getNote (noteId, note) || index < 0
        || index >= (int) note.LFO.size ())
        return;
    // Its preview writes the settings back to the LFO.
    window->loadFromLfo (note.LFO[(size_t) index]);
    window->updateCycleLabels ();
}

void RollLfoGestures::showPitchLfoMenu (int noteId, int lfoIndex, juce::Point<int> screen)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::PopupMenu menu;
    menu.addItem (1, "Edit LFO");
    menu.addItem (2, "Bake LFO to Points");
    menu.addSeparator ();
    menu.addItem (3, "Delete LFO");
    // The callback captures the note's id and the LFO's index, not pointers, since the notes may
    // change while the menu is open. The item numbers are those pitchLfoMenuResult tests.
    menus.showMenu (menu, RollMenus::Kind::pitchLfo,
                    [this, noteId, lfoIndex] (int result) { pitchLfoMenuResult (result, noteId, lfoIndex); },
                    {screen.x, screen.y, 1, 1});
}

void RollLfoGestures::pitchLfoMenuResult (int result, int noteId, int lfoIndex)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = ctx.edits.sequence ();
    if (result == 1)
    {
        ctx.edits.syncFromModel ();
        const auto* note = ctx.edits.findCachedNote (noteId);
        if (note == nullptr || lfoIndex < 0 || lfoIndex >= (int) note->LFO.size ())
            return;
        const auto& l = note->LFO[(size_t) lfoIndex];
        const int count = (int) note->PP.size ();
        // Finds the pitch points the LFO covers, with 0.001 of slack for rounding: points at 0,
        // 0.25, 0.75 and 1 under an LFO from 0.25 to 0.75 give 1 and 2. A search that finds
        // nothing leaves its end of the whole curve.
        int start = 0, end = count - 1;
        for (int i = 0; i < count; ++i)
            if (note->PP[(size_t) i].t >= l.t0 - 0.001)
            {
                start = i;
                break;
            }
        for (int i = count - 1; i >= 0; --i)
            if (note->PP[(size_t) i].t <= l.t1 + 0.001)
            {
                end = i;
                break;
            }
        lfoWindow.showLfoDialog (noteId, start, end, {}, lfoIndex);
        return;
    }
    // Any other result, such as the 0 of a dismissed menu, changes nothing and takes no undo step.
    if (result != 2 && result != 3)
        return;
    // The window editing this LFO gives its edit back first: until then the note's points are
    // its preview and the LFO holds none of its own to bake.
    if (editedInWindow (noteId, lfoIndex))
        lfoWindow.cancel ();
    // Taken after the cancel, so the step does not hold the window's preview.
    sequence.pushUndoSnapshot ();
    if (result == 2)
        sequence.bakePitchLfoIntoPoints (noteId, lfoIndex);
    else
        sequence.removePitchLfo (noteId, lfoIndex);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Run after a write to the sequence. The window is given its own index, so it reloads whenever it
// is open on this note, even if another of the note's LFOs changed. The sync at the end changes
// the cached notes, so callers hold a copy of the note or just its id across this call.
void RollLfoGestures::refresh (int noteId)
{
    // First, before the window previews over the note again: it takes what the drag made.
    followInWindow (noteId, lfoWindow.editedLfoIndex ());
    pitchOps.refreshNoteAfterEdit (noteId);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// The LFO must be an element of this very note's list, because its index comes from the distance
// between the two addresses. An LFO taken from a copy of the note needs that same copy passed with
// it.
juce::Point<float> RollLfoGestures::handleEnd (const NoteData& note, const PitchLfo& l, int k, bool inSide) const
{
    float px = 0.0f, py = 0.0f;
    geometry ().lfoPointPosition (note, (int) (&l - note.LFO.data ()), k, px, py);
    const auto& g = ctx.view.geometry;
    // Handles are stored in fractions of the LFO's span and of its depth. At 40 px per beat, a
    // note of 4 beats with an LFO from 0.25 to 0.75 has a span of 80 px, so a sideways part of 0.1
    // is 8 px. A vertical part of 0.5 at depth 2 is one row up.
    const float span = g.pixelsPerBeat () * (float) (note.len * (l.t1 - l.t0));
    const auto& p = l.DP[(size_t) k];
    const double dx = inSide ? p.hix : p.hox, dy = inSide ? p.hiy : p.hoy;
    return {px + span * (float) dx, py - g.pixelsPerRow () * (float) (l.dp * dy)};
}

// Mode 0 is a depth grab that has not moved yet, 1 the same grab under way, and 2 a grab of the
// cycles. The LFO and the pitch points are copied as they are at the press, and dragBody measures
// from these copies, so small moves do not pile up errors. The index must be valid, and the undo
// step has to be taken before.
void RollLfoGestures::startBody (const NoteData& note, int index, juce::Point<float> p, int mode)
{
    body = {};
    body.noteId = note.id, body.index = index, body.mode = mode;
    body.handlePressed = mode == 2;
    body.press = p;
    body.lfo = note.LFO[(size_t) index];
    body.points = note.PP;
    if (editedInWindow (note.id, index))
    {
        // The window previews this LFO through the note's points: its rendering stands for the
        // LFO's own points, over the curve it renders against.
        const auto& session = lfoWindow.pitchSession ();
        body.lfo.GP = session.previewPoints;
        body.points = session.originalPoints;
    }
    auto& lfo = ctx.view.lfo;
    lfo.grabbedNoteId = note.id, lfo.grabbedIndex = index, lfo.grabMode = mode;
    gestures.setActiveGesture ((int) GestureKind::pointEdit);
    ctx.surface.setMouseCursor (mode == 2 ? juce::MouseCursor::LeftRightResizeCursor
                                          : juce::MouseCursor::UpDownResizeCursor);
    ctx.surface.repaint ();
}

void RollLfoGestures::toggleSpeedLock (bool endLock)
{
    int index;
    const auto* note = selectedNote (index);
    if (note == nullptr)
        return;
    // The setting is clamped to 0 to 2, so a stored value outside that range counts as the nearest
    // one.
    const int before = juce::jlimit (0, 2, note->LFO[(size_t) index].sa);
    const int after = toggledSpeedAnchor (before, endLock);
    // No undo step and no refresh when the toggle leaves the setting as it was.
    if (after == before)
        return;
    // The id is copied because refresh syncs, after which the note pointer must not be used.
    const int id = note->id;
    takeUndo ();
    ctx.edits.sequence ().setPitchLfoSpeedAnchor (id, index, after);
    refresh (id);
    ctx.edits.sequence ().syncSmartLinkedNotes (id);
    static const char* texts[] = {"START - the wave leaves the start cleanly",
                                  "END - the wave arrives cleanly at the end",
                                  "BOTH - the cycle count is kept (clean at both ends with a whole count)"};
    gestures.contextHint = juce::String ("Speed lock: ") + texts[after];
    ctx.surface.repaint ();
}

//============================================================================== hover
bool RollLfoGestures::hoverGenesisBracket (juce::Point<float> p, juce::String& hint)
{
    auto& view = ctx.view;
    int hovered = -1;
    // A bezier handle over the bracket comes first, as in gridPress, so the cursor does not
    // promise an LFO that the press would not make.
    if (! hit::bezierHandleAtAnyNote (view, p.x, p.y).found ())
    {
        const auto& brackets = ctx.painted.lfoGenesisBrackets;
        for (int i = 0; i < (int) brackets.size () && hovered < 0; ++i)
            if (brackets[(size_t) i].area.expanded (4.0f).contains (p))
                hovered = i;
    }
    // The new mark is stored and compared with the old one in one step. The roll is repainted when
    // the mark moves, and also when it goes out because the pointer has left.
    if (hovered != std::exchange (view.lfo.hoveredGenesisBracket, hovered))
        ctx.surface.repaint ();
    if (hovered < 0)
        return false;
    hint = "LFO  |  Drag up: add modulation (sine)  -  release tiny to cancel";
    ctx.surface.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    return true;
}

bool RollLfoGestures::hover (juce::Point<float> p, juce::ModifierKeys mods, juce::String& hint)
{
    // Stale ids go first, so the hints below are about an LFO that still exists.
    dropStaleEdit ();
    auto& view = ctx.view;
    const auto geo = geometry ();
    const auto& painted = ctx.painted;
    using C = juce::MouseCursor;
    const auto claim = [this, &hint] (C::StandardCursorType cursor, const juce::String& text)
    {
        hint = text;
        ctx.surface.setMouseCursor (cursor);
        return true;
    };
    // These two decide much of what follows: a pitch point hides the rate handle and the depth
    // line beneath it, and a bezier handle keeps the rate handle from claiming the pointer.
    const bool onPoint = hit::pitchPointAt (view, p.x, p.y).first >= 0;
    const bool onBezier = hit::bezierHandleAtAnyNote (view, p.x, p.y).found ();
    int index = -1;
    const auto* edited = editedNote (index);

    if (edited != nullptr)
    {
        const auto& l = edited->LFO[(size_t) index];
        bool onShape = false;
        for (int k = 0; k < (int) l.DP.size () && ! onShape; ++k)
        {
            float px = 0.0f, py = 0.0f;
            if (geo.lfoPointPosition (*edited, index, k, px, py)
                && juce::Point<float> (px, py).getDistanceFrom (p) <= 12.0f)
                onShape = true;
            else if (hasHandles (l.DP[(size_t) k]))
                onShape =
                    (k > 0 && handleEnd (*edited, l, k, true).getDistanceFrom (p) <= 9.0f)
                    || (k + 1 < (int) l.DP.size () && handleEnd (*edited, l, k, false).getDistanceFrom (p) <= 9.0f);
        }
        if (onPoint || onShape)
            return claim (C::DraggingHandCursor, {});
        // The test for empty has to come first: growing an empty rectangle by 3 px on each side
        // would still give a target of 6 by 6 px.
        const auto on = [p] (juce::Rectangle<float> r) { return ! r.isEmpty () && r.expanded (3.0f).contains (p); };
        if (on (painted.speedLockButtonRects[0]))
            return claim (C::PointingHandCursor, "Speed lock: START  |  Locked: the wave leaves the start cleanly  |  "
                                                 "Both locked: keep the cycle count");
        if (on (painted.speedLockButtonRects[1]))
            return claim (C::PointingHandCursor, "Speed lock: END  |  Locked: the wave arrives cleanly at the end  |  "
                                                 "Both locked: keep the cycle count");
        if (on (painted.lfoFlipButtonRect))
            return claim (C::PointingHandCursor, "LFO phase  |  Click: flip the waveform vertically");
        if (on (painted.lfoShapeButtonRect))
            return claim (C::PointingHandCursor, "LFO shape  |  Click: advanced settings");
        if (hit::lfoHandleAt (view, geo, p.x, p.y).first >= 0)
            return claim (C::LeftRightResizeCursor, "LFO Speed  |  Drag: cycles (Alt = free)  -  Dbl-click: window");
    }

    // The handle and the depth line under the pointer are marked for the paint.
    const int handleNote = onPoint ? -1 : hit::lfoHandleAt (view, geo, p.x, p.y).first;
    const auto line = hit::lfoEnvelopeAt (view, geo, p.x, p.y);
    const int lineNote = onPoint || handleNote >= 0 ? -1 : line.first;
    // The marks are compared before they are stored, so moving along one handle or line does not
    // repaint on each event.
    if (handleNote != view.lfo.hoveredRateHandleNoteId || lineNote != view.lfo.hoveredDepthHandleNoteId)
    {
        view.lfo.hoveredRateHandleNoteId = handleNote;
        view.lfo.hoveredDepthHandleNoteId = lineNote;
        ctx.surface.repaint ();
    }

    if (handleNote >= 0 && ! onBezier)
        return claim (C::LeftRightResizeCursor,
                      "LFO Speed  |  Drag: cycles (Alt = free)  -  Tap: edit on note  -  Dbl-click: window");
    const auto strip = painted.speedPanelRect;
    if (edited != nullptr && ! strip.isEmpty () && strip.expanded (0.0f, 3.0f).contains (p))
    {
        const auto& l = edited->LFO[(size_t) index];
        bool near = false;
        // Time runs from left to right and the value from the bottom up, the same mapping
        // pressSpeedPanel uses for its hits. In a strip 200 px wide and 40 px high, a point at
        // time 0.5 and value 0.25 lies 100 px in and 10 px up.
        for (const auto& point : l.EP)
            near = near
                   || juce::Point<float> (strip.getX () + strip.getWidth () * (float) point.t,
                                          strip.getBottom ()
                                              - strip.getHeight () * (float) juce::jlimit (0.0, 1.0, point.v))
                              .getDistanceFrom (p)
                          <= 12.0f;
        return claim (C::PointingHandCursor,
                      near ? "Speed point  |  Drag: move (Alt = no snap)  -  RClick: delete"
                           : "LFO Speed  |  Click: add point (Alt = no snap)  -  Dbl-click: window");
    }
    int picked = -1;
    // With an LFO selected, pitch points and bezier handles show the up-down cursor, and the hint
    // is left as the caller passed it.
    if ((onPoint || onBezier) && selectedNote (picked) != nullptr)
    {
        ctx.surface.setMouseCursor (C::UpDownResizeCursor);
        return true;
    }
    if (line.first >= 0 && ! onPoint)
    {
        // An edit always selects its LFO, so over its line Alt offers the depth drag its press starts.
        if (mods.isAltDown () && view.lfo.selected ().first < 0 && edited != nullptr
            && line == std::make_pair (edited->id, index))
            return claim (C::PointingHandCursor, "LFO envelope  |  Alt+Click: add point with handles");
        return claim (C::UpDownResizeCursor, "LFO Depth  |  Drag up/down: depth  -  sideways: rate (Alt = free)");
    }
    if (edited != nullptr)
    {
        // The envelope's points and, on an LFO wider than a pixel, every handle end of a point that
        // has handles (the first point's in-handle and the last one's out-handle too).
        const auto& l = edited->LFO[(size_t) index];
        const float width = ctx.view.geometry.pixelsPerBeat () * (float) (edited->len * (l.t1 - l.t0));
        for (int k = 0; k < (int) l.DP.size (); ++k)
        {
            float px = 0.0f, py = 0.0f;
            bool hit = geo.lfoPointPosition (*edited, index, k, px, py)
                       && juce::Point<float> (px, py).getDistanceFrom (p) <= 11.0f;
            if (! hit && width > 1.0f && hasHandles (l.DP[(size_t) k]))
                hit = handleEnd (*edited, l, k, true).getDistanceFrom (p) <= 8.0f
                      || handleEnd (*edited, l, k, false).getDistanceFrom (p) <= 8.0f;
            if (hit)
                return claim (C::PointingHandCursor, "Drag to shape  |  Alt: detach pair  -  Right: reset");
        }
        // Just fills a hint nobody else has set. The method still returns false, so the caller
        // knows the pointer is not claimed.
        if (hint.isEmpty ())
            hint = "LFO envelope edit  |  Drag: height  -  Dbl-click: add  -  Mid/Alt: bezier  -  Click away: done";
    }
    return false;
}

//============================================================================== the edited LFO's presses
bool RollLfoGestures::editPress (juce::Point<float> p, juce::ModifierKeys mods, int clicks)
{
    // The targets below are tried in turn and the first to take the press returns, so their order
    // settles overlaps. Handles come before points and the band comes late, since small targets
    // can lie on top of it.
    dropStaleEdit ();
    int index;
    const auto* found = editedNote (index);
    if (found == nullptr)
        return false;
    const NoteData note = *found; // the roll's copy changes with the syncs below
    // Refers into the copy above, so it stays valid through the calls to refresh. It also keeps
    // the values from before this press.
    const auto& l = note.LFO[(size_t) index];
    const auto geo = geometry ();
    auto& sequence = ctx.edits.sequence ();
    const bool right = mods.isRightButtonDown (), middle = mods.isMiddleButtonDown (), alt = mods.isAltDown ();
    auto& view = ctx.view.lfo;

    // 1. The depth-curve points' handles.
    for (int k = 0; k < (int) l.DP.size (); ++k)
    {
        if (! hasHandles (l.DP[(size_t) k]))
            continue;
        for (const bool inSide : {true, false})
        {
            // The first point has no curve to its left and the last none to its right, so those
            // handles cannot be grabbed.
            if ((inSide && k == 0) || (! inSide && k + 1 == (int) l.DP.size ()))
                continue;
            if (handleEnd (note, l, k, inSide).getDistanceFrom (p) > 9.0f)
                continue;
            takeUndo ();
            auto curve = l.DP;
            auto& point = curve[(size_t) k];
            if (right)
            {
                // The right button takes off both handles of the point, not just the one under the
                // pointer.
                point.hix = point.hiy = point.hox = point.hoy = 0.0;
                sequence.setPitchLfoDepthCurve (note.id, index, curve);
                refresh (note.id);
                return true;
            }
            // A broken point keeps its two handles apart: dragDepthHandle then moves the grabbed
            // one and leaves the other alone.
            if (alt && ! point.broken)
            {
                point.broken = true;
                sequence.setPitchLfoDepthCurve (note.id, index, curve);
            }
            // The side is -1 for the in-handle, 1 for the out-handle and 0 for the point itself.
            // drag picks its handler by it, and the view gets the same values.
            depthPointIndex = k, depthHandleSide = inSide ? -1 : 1;
            view.draggedDepthPointIndex = k, view.depthPointDragPart = depthHandleSide;
            gestures.setActiveGesture ((int) GestureKind::curveHandle);
            ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            refresh (note.id);
            return true;
        }
    }

    // 2. The depth-curve points.
    for (int k = 0; k < (int) l.DP.size (); ++k)
    {
        float px, py;
        if (! geo.lfoPointPosition (note, index, k, px, py) || juce::Point<float> (px, py).getDistanceFrom (p) > 11.0f)
            continue;
        auto curve = l.DP;
        auto& point = curve[(size_t) k];
        if (right)
        {
            // A curve keeps at least two points. On a curve of two the press is used up without
            // deleting anything or taking an undo step.
            if (curve.size () > 2)
            {
                takeUndo ();
                curve.erase (curve.begin () + k);
                sequence.setPitchLfoDepthCurve (note.id, index, curve);
                refresh (note.id);
            }
            return true;
        }
        takeUndo ();
        if (middle)
        {
            // The middle button toggles: a point with handles loses them, one without gets a level
            // pair.
            if (hasHandles (point))
                point.hix = point.hiy = point.hox = point.hoy = 0.0;
            else
            {
                // Each new handle is 0.08 of the span long, or shorter where the curve ends
                // sooner: a point at 0.95 gets 0.05 to the right and -0.08 to the left. The first
                // and last point get one handle each.
                point.hox = k + 1 < (int) curve.size () ? juce::jmin (0.08, 1.0 - point.t) : 0.0;
                point.hix = k > 0 ? -juce::jmin (0.08, point.t) : 0.0;
                point.hiy = point.hoy = 0.0;
                point.broken = false;
            }
            sequence.setPitchLfoDepthCurve (note.id, index, curve);
            // The drag that follows pulls the out-handle; the last point has no curve on that
            // side, so it gives its in-handle.
            depthPointIndex = k, depthHandleSide = k + 1 < (int) curve.size () ? 1 : -1;
            gestures.setActiveGesture ((int) GestureKind::curveHandle);
        }
        else
        {
            // Alt on a point with handles straightens it first, and the drag then moves the point
            // itself, not a handle.
            if (alt && hasHandles (point))
            {
                point.hix = point.hiy = point.hox = point.hoy = 0.0;
                sequence.setPitchLfoDepthCurve (note.id, index, curve);
            }
            depthPointIndex = k, depthHandleSide = 0;
            gestures.setActiveGesture ((int) (alt ? GestureKind::curveHandle : GestureKind::pointEdit));
        }
        view.draggedDepthPointIndex = k, view.depthPointDragPart = depthHandleSide;
        ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        refresh (note.id);
        return true;
    }

    const auto& painted = ctx.painted;
    // 3. The speed locks.
    if (! right && ! middle)
        for (int k = 0; k < 2; ++k)
            if (painted.speedLockButtonRects[(size_t) k].expanded (3.0f).contains (p)
                && ! painted.speedLockButtonRects[(size_t) k].isEmpty ())
            {
                toggleSpeedLock (k == 1);
                return true;
            }

    // 4. The rate handle: the cycles; the depth line and its end stems: the depth.
    if (! right && ! middle)
    {
        float hx, top, bottom;
        // The rate handle is a vertical line: 7 px to either side and 5 px past its ends still
        // count as a hit.
        if (geo.lfoHandlePosition (note, index, hx, top, bottom) && std::abs (p.x - hx) <= 7.0f && p.y >= top - 5.0f
            && p.y <= bottom + 5.0f)
        {
            takeUndo (note.id, index);
            // Mode 2 is used for a tap as well as a drag; release tells them apart by how far the
            // pointer went.
            startBody (note, index, p, 2);
            return true;
        }
        const bool onStem = painted.depthEndHandleRects[0].expanded (3.0f).contains (p)
                            || painted.depthEndHandleRects[1].expanded (3.0f).contains (p);
        if (onStem || hit::lfoEnvelopeAt (ctx.view, geo, p.x, p.y) == std::pair<int, int> (note.id, index))
        {
            takeUndo (note.id, index);
            startBody (note, index, p, 0);
            return true;
        }
    }

    // 6. The note's own pitch points show the grab cursor while its LFO is edited: a press drags
    // the point and the edit stays.
    if (! right && ! middle)
        if (const auto point = hit::pitchPointAt (ctx.view, p.x, p.y); point.first == note.id)
        {
            ctx.view.selectedPoints.clear ();
            gestures.armPointDrag (point.first, point.second, p);
            ctx.surface.repaint ();
            return true;
        }

    // 7, 8. The shape button opens the LFO Generator on the LFO (a sine when it has no shape);
    // the flip button turns the wave upside down.
    if (! right && ! middle && painted.lfoShapeButtonRect.expanded (3.0f).contains (p)
        && ! painted.lfoShapeButtonRect.isEmpty ())
    {
        if (l.SP.size () < 2)
        {
            takeUndo ();
            sequence.setPitchLfoShapeCurve (note.id, index, sineShapePoints ());
            refresh (note.id);
        }
        // The stored anchors are used when they still form a rising range within the note's
        // points. Otherwise the window gets the whole curve, and the jmax keeps the end at 0 for a
        // note without points.
        const bool anchored = l.ai0 >= 0 && l.ai1 > l.ai0 && l.ai1 < (int) note.PP.size ();
        lfoWindow.showLfoDialog (note.id, anchored ? l.ai0 : 0,
                                 anchored ? l.ai1 : juce::jmax (0, (int) note.PP.size () - 1), {}, index);
        return true;
    }
    if (! right && ! middle && painted.lfoFlipButtonRect.expanded (3.0f).contains (p)
        && ! painted.lfoFlipButtonRect.isEmpty ())
    {
        AutomationCurve shape = l.SP.size () < 2 ? AutomationCurve (sineShapePoints ()) : l.SP;
        // Values and the vertical handle parts change sign together, or the bends would lean the
        // wrong way; the sideways parts stay. A point at 0.3 with a vertical part of 0.1 becomes
        // -0.3 and -0.1.
        for (auto& s : shape)
            s.v = -s.v, s.hiy = -s.hiy, s.hoy = -s.hoy;
        takeUndo ();
        sequence.setPitchLfoShapeCurve (note.id, index, shape);
        refresh (note.id);
        return true;
    }

    // 9. The speed panel: its rate curve's points.
    if (pressSpeedPanel (note, index, p, mods))
        return true;

    // 10. The LFO's band: the right button opens its menu, Alt or the middle button adds a
    // depth-curve point there, else it grabs the LFO.
    if (hit::lfoBandAt (ctx.view, geo, p.x, p.y) == std::pair<int, int> (note.id, index))
    {
        if (right)
        {
            showPitchLfoMenu (note.id, index, ctx.surface.localPointToGlobal (p).roundToInt ());
            return true;
        }
        if (alt || middle)
        {
            // The place is first a fraction of the note, then of the LFO's span. On a note at beat
            // 8 of length 4, a press at beat 10 is t = 0.5, and for an LFO from 0.25 to 0.75 that
            // gives a = 0.5.
            double t = note.len > 0.0 ? (ctx.view.geometry.xToBeat (p.x) - note.start) / note.len : 0.0;
            if (! mods.isCommandDown () && note.len > 1.0e-9)
                t = (ctx.edits.snapBeatToGrid (note.start + t * note.len, false) - note.start) / note.len;
            // The limits keep the new point off 0 and 1, where the end points are pinned. The jmax
            // guards the division for an LFO of no length.
            const double a = juce::jlimit (0.0001, 0.9999, (t - l.t0) / juce::jmax (1.0e-9, l.t1 - l.t0));
            auto curve = l.DP.empty () ? flatCurve () : l.DP;
            AutomationPoint added;
            added.t = a;
            // The point starts at the depth factor the curve already gives at this time, so it
            // does not jump away from the line before it is dragged.
            added.v = juce::jlimit (0.0, 1.0, lfoDepthFactor (curve, a));
            takeUndo ();
            const auto at = std::upper_bound (curve.begin (), curve.end (), a,
                                              [] (double v, const AutomationPoint& q) { return v < q.t; });
            // The index from the iterator insert returns: inserting may move the storage.
            const auto inserted = curve.insert (at, added);
            const int k = (int) (inserted - curve.begin ());
            sequence.setPitchLfoDepthCurve (note.id, index, curve);
            depthPointIndex = k, depthHandleSide = 0;
            view.draggedDepthPointIndex = k, view.depthPointDragPart = 0;
            gestures.setActiveGesture ((int) GestureKind::curveHandle);
            refresh (note.id);
            return true;
        }
        // The second press of a double click starts no grab and takes no undo step, but it is
        // still used up here.
        if (clicks < 2)
        {
            takeUndo (note.id, index);
            startBody (note, index, p, 0);
        }
        ctx.surface.repaint ();
        return true;
    }

    // 11. A near miss of a depth-curve point keeps the edit.
    for (int k = 0; k < (int) l.DP.size (); ++k)
    {
        // The radius of 18 px is wider than the 11 px that grabs a point, so a press between the
        // two changes nothing and does not close the edit by accident.
        float px, py;
        if (geo.lfoPointPosition (note, index, k, px, py) && juce::Point<float> (px, py).getDistanceFrom (p) <= 18.0f)
        {
            ctx.surface.repaint ();
            return true;
        }
    }

    // 12. Nothing of the LFO: the edit ends; the press goes on where a chevron or a depth line
    // lies under it.
    endEdit ();
    ctx.surface.repaint ();
    return hit::noteEndChevronAt (ctx.view, p.x, p.y) < 0 && hit::lfoEnvelopeAt (ctx.view, geo, p.x, p.y).first < 0;
}

bool RollLfoGestures::pressSpeedPanel (const NoteData& note, int index, juce::Point<float> p, juce::ModifierKeys mods)
{
    const auto panel = ctx.painted.speedPanelRect;
    // The margin of 6 px makes points on the panel's edge easier to hit. New points need a press
    // inside the panel itself.
    if (panel.isEmpty () || ! panel.expanded (6.0f).contains (p))
        return false;
    const auto& l = note.LFO[(size_t) index];
    auto curve = l.EP.empty () ? flatCurve () : l.EP;
    auto pointAt = [&] (int k)
    {
        return juce::Point<float> (panel.getX () + panel.getWidth () * (float) curve[(size_t) k].t,
                                   panel.getBottom ()
                                       - panel.getHeight () * (float) juce::jlimit (0.0, 1.0, curve[(size_t) k].v));
    };
    auto& sequence = ctx.edits.sequence ();
    for (int k = 0; k < (int) curve.size (); ++k)
    {
        if (pointAt (k).getDistanceFrom (p) > 12.0f)
            continue;
        if (mods.isRightButtonDown ())
        {
            // As with the depth curve, two points stay. On a curve of two the press is used up
            // without an edit.
            if (curve.size () > 2)
            {
                takeUndo ();
                curve.erase (curve.begin () + k);
                sequence.setPitchLfoRateCurve (note.id, index, curve);
                refresh (note.id);
            }
            return true;
        }
        if (mods.isMiddleButtonDown ())
            return true;
        takeUndo ();
        // So far the flat curve exists just in the local copy. It has to be stored before the
        // drag, because dragRatePoint reads the LFO's own curve and gives up on an index beyond
        // its end.
        if (l.EP.empty ())
            sequence.setPitchLfoRateCurve (note.id, index, curve);
        ratePointIndex = k;
        ctx.view.lfo.draggedSpeedPointIndex = k;
        gestures.setActiveGesture ((int) GestureKind::pointEdit);
        ctx.surface.repaint ();
        return true;
    }
    // Inside the panel a right or middle press that met no point is used up; in the margin around
    // it the press goes on to the other targets.
    if (! panel.contains (p) || mods.isRightButtonDown () || mods.isMiddleButtonDown ())
        return panel.contains (p);
    double u = juce::jlimit (0.0, 1.0, (double) ((p.x - panel.getX ()) / juce::jmax (1.0f, panel.getWidth ())));
    if (! mods.isAltDown () && note.len > 1.0e-9)
    {
        // The panel's width stands for the LFO's span, so u becomes a time in the note, then a
        // beat for the grid, and is turned back again. For an LFO from 0.5 to 1, u = 0.5 is time
        // 0.75 of the note.
        const double t = l.t0 + u * (l.t1 - l.t0);
        const double snapped = (ctx.edits.snapBeatToGrid (note.start + t * note.len, false) - note.start) / note.len;
        u = (snapped - l.t0) / juce::jmax (1.0e-9, l.t1 - l.t0);
    }
    // Limited after the snap, which can land on or past the LFO's ends. The new point then lies
    // apart from the end points at 0 and 1.
    u = juce::jlimit (0.01, 0.99, u);
    AutomationPoint added;
    added.t = u;
    added.v = juce::jlimit (0.0, 1.0, (double) ((panel.getBottom () - p.y) / juce::jmax (1.0f, panel.getHeight ())));
    const auto at =
        std::upper_bound (curve.begin (), curve.end (), u, [] (double v, const AutomationPoint& q) { return v < q.t; });
    const auto inserted = curve.insert (at, added);
    const int k = (int) (inserted - curve.begin ());
    // The index came from a local copy, so nothing has been written yet and the snapshot holds the
    // curve without the new point.
    takeUndo ();
    sequence.setPitchLfoRateCurve (note.id, index, curve);
    ratePointIndex = k;
    ctx.view.lfo.draggedSpeedPointIndex = k;
    gestures.setActiveGesture ((int) GestureKind::pointEdit);
    refresh (note.id);
    return true;
}

//============================================================================== grid presses
bool RollLfoGestures::gridPress (juce::Point<float> p, juce::ModifierKeys mods, bool bandBody)
{
    // Returns false where no LFO takes the press, leaving it to the caller. Right presses are
    // refused at once. Brackets are tried first, then the rate handle, the depth line and, if the
    // caller passes bandBody, the band.
    if (mods.isRightButtonDown ())
        return false;
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    const auto geo = geometry ();

    // A bracket over a run of pitch points: a new LFO over it whose depth the drag sets. A
    // handle drawn over the bracket stays the handle's.
    if (! mods.isMiddleButtonDown () && view.lfo.selected ().first < 0
        && ! hit::bezierHandleAtAnyNote (view, p.x, p.y).found ())
        for (const auto& bracket : ctx.painted.lfoGenesisBrackets)
        {
            if (! bracket.area.expanded (4.0f).contains (p))
                continue;
            // Comes before the start point is ensured, since that call may already change the
            // note.
            takeUndo ();
            sequence.ensurePitchStartPoint (bracket.noteId);
            ctx.edits.syncFromModel ();
            NoteData note;
            // The note is read afresh because the bracket's indices were stored by the paint and
            // the start point may have been added since. They are clamped for the same reason.
            if (! sequence.getNote (bracket.noteId, note) || note.PP.size () < 2)
                return true;
            const int count = (int) note.PP.size ();
            const int first = juce::jlimit (0, count - 1, juce::jmax (0, bracket.firstPoint));
            // A negative end means up to the last point: with 4 points, a bracket from 1 to -1
            // covers 1 to 3.
            const int last = bracket.endPoint < 0 ? count - 1 : juce::jlimit (0, count - 1, bracket.endPoint);
            if (first >= last)
                return true;
            const auto& memory = LastLfoMemory::process ();
            PitchLfo lfo;
            lfo.t0 = note.PP[(size_t) first].t, lfo.t1 = note.PP[(size_t) last].t;
            lfo.p0 = note.PP[(size_t) first].p, lfo.p1 = note.PP[(size_t) last].p;
            lfo.ai0 = first, lfo.ai1 = last;
            const double spanBeats = (lfo.t1 - lfo.t0) * juce::jmax (1.0e-9, note.len);
            // The rate is in cycles per beat, the remembered one or 4: a run of 2 beats gets 8
            // cycles at that default. A short run gets at least one cycle.
            lfo.cy = juce::jmax (1.0, (memory.valid ? memory.rate : 4.0) * spanBeats);
            // Almost flat until the drag pulls it up. It is not zero, and dragNewLfo keeps the
            // same lower limit.
            lfo.dp = 0.001;
            lfo.tied = true;
            lfo.perp = memory.valid && memory.perp;
            lfo.SP = memory.valid && memory.shape.size () > 1 ? memory.shape : AutomationCurve (sineShapePoints ());
            lfo.DP = flatCurve ();
            lfo.EP = flatCurve ();
            const auto points = note.PP;
            // The wave is rendered over the pitch points as they were before the LFO is added.
            lfo.GP = renderPitchLfo (lfo, [&points] (double t) { return evaluatePitchCurve (points, t); });
            sequence.addPitchLfo (note.id, lfo);
            ctx.edits.syncFromModel ();
            NoteData after;
            sequence.getNote (note.id, after);
            // The new LFO is taken to be the last in the note's list, so the note is read again
            // after adding it.
            newLfoNoteId = note.id, newLfoIndex = (int) after.LFO.size () - 1, newLfoPressY = p.y;
            // The new LFO is opened for editing at once. A release after too small a pull removes
            // it and ends this edit again.
            view.lfo.lfoEditNoteId = note.id, view.lfo.lfoEditIndex = newLfoIndex;
            view.focusedNoteId = note.id;
            view.selectedNoteIds = {note.id};
            gestures.setActiveGesture ((int) GestureKind::pointEdit);
            ctx.surface.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
            ctx.surface.repaint ();
            return true;
        }

    // A rate handle grabs the cycles, a depth line the LFO.
    if (const auto [id, index] = hit::lfoHandleAt (view, geo, p.x, p.y); id >= 0)
        if (const auto* note = ctx.edits.findCachedNote (id))
        {
            // The undo step comes before startBody and names the LFO, because a grab on the grid
            // can happen with no edit open.
            takeUndo (id, index);
            startBody (*note, index, p, 2);
            return true;
        }
    if (const auto [id, index] = hit::lfoEnvelopeAt (view, geo, p.x, p.y); id >= 0)
        if (const auto* note = ctx.edits.findCachedNote (id))
        {
            takeUndo (id, index);
            startBody (*note, index, p, 0);
            return true;
        }
    if (bandBody)
        if (const auto [id, index] = hit::lfoBandAt (view, geo, p.x, p.y); id >= 0)
            if (const auto* note = ctx.edits.findCachedNote (id))
            {
                takeUndo (id, index);
                startBody (*note, index, p, 0);
                return true;
            }
    return false;
}

//============================================================================== drags
bool RollLfoGestures::drag (const juce::MouseEvent& e)
{
    if (! gestureUnderway ())
        return false;
    const auto p = e.position;
    if (newLfoNoteId >= 0)
    {
        dragNewLfo (p);
        return true;
    }
    int index;
    // A grabbed body carries its own note and index, since it needs no open edit. Depth and rate
    // points belong to the LFO in edit.
    const int noteId = body.noteId >= 0 ? body.noteId : ctx.view.lfo.lfoEditNoteId;
    const auto* found = ctx.edits.findCachedNote (noteId);
    index = body.noteId >= 0 ? body.index : ctx.view.lfo.lfoEditIndex;
    if (found == nullptr || index < 0 || index >= (int) found->LFO.size ())
        return true; // the LFO went: the event ends without an edit
    // A copy, because the handlers below call refresh, which changes the cached notes.
    const NoteData note = *found;
    if (body.noteId >= 0)
        dragBody (note, p, e.mods);
    else if (ratePointIndex >= 0)
        dragRatePoint (note, p, e.mods);
    else if (depthHandleSide != 0)
        dragDepthHandle (note, p);
    else
        dragDepthPoint (note, p, e.mods);
    return true;
}

void RollLfoGestures::dragNewLfo (juce::Point<float> p)
{
    const auto* note = ctx.edits.findCachedNote (newLfoNoteId);
    if (note == nullptr || newLfoIndex < 0 || newLfoIndex >= (int) note->LFO.size ())
        return;
    const double base = note->exactPitch ();
    // The depth is the distance from the press, so a pull down deepens the wave as much as a pull
    // up. It is measured from the press each time, and moving back makes the wave shallow again.
    const double semitones = std::abs (ctx.view.geometry.deltaYToPitchOffset (base, p.y - newLfoPressY));
    const int id = note->id;
    ctx.edits.sequence ().setPitchLfoDepth (id, newLfoIndex, juce::jmax (0.001, pullToWholeSemitone (semitones)));
    refresh (id);
}

void RollLfoGestures::dragDepthHandle (const NoteData& note, juce::Point<float> p)
{
    const int index = ctx.view.lfo.lfoEditIndex, k = depthPointIndex;
    const auto& l = note.LFO[(size_t) index];
    if (k < 0 || k >= (int) l.DP.size ())
        return;
    const auto& g = ctx.view.geometry;
    const double w = g.pixelsPerBeat () * (l.t1 - l.t0) * note.len;
    // Both values are divisors below: on an LFO a pixel wide or with almost no depth, a small move
    // would become a huge handle.
    if (w <= 1.0 || l.dp <= 1.0e-6)
        return;
    float px, py;
    if (! geometry ().lfoPointPosition (note, index, k, px, py))
        return;
    auto curve = l.DP;
    auto& point = curve[(size_t) k];
    // The inverse of handleEnd: the pointer's distance from the point, in spans sideways and in
    // depths upward.
    const double dx = (p.x - px) / w;
    const double dy = g.deltaYToPitchOffset (note.exactPitch (), p.y - py) / l.dp;
    const bool last = k + 1 == (int) curve.size (), first = k == 0;
    if (depthHandleSide < 0)
    {
        // An in-handle cannot point to the right, and it is no longer than the way back to the
        // curve's start, which is the point's own time. The out-handle below has the mirrored
        // limits.
        double hx = juce::jmin (0.0, dx), hy = dy;
        limitHandle (hx, hy, point.t);
        point.hix = hx, point.hiy = hy;
        if (last)
            point.hox = point.hoy = 0.0;
        else if (! point.broken)
        {
            // Unless the pair is broken, the other handle mirrors this one and is then cut to its
            // own room. For a point at 0.9, an in-handle of -0.3 would mirror to 0.3, but just 0.1
            // is left, so its height shrinks to a third as well.
            double ox = -hx, oy = -hy;
            limitHandle (ox, oy, 1.0 - point.t);
            point.hox = ox, point.hoy = oy;
        }
    }
    else
    {
        double hx = juce::jmax (0.0, dx), hy = dy;
        limitHandle (hx, hy, 1.0 - point.t);
        point.hox = hx, point.hoy = hy;
        if (first)
            point.hix = point.hiy = 0.0;
        else if (! point.broken)
        {
            double ix = -hx, iy = -hy;
            limitHandle (ix, iy, point.t);
            point.hix = ix, point.hiy = iy;
        }
    }
    ctx.edits.sequence ().setPitchLfoDepthCurve (note.id, index, curve);
    refresh (note.id);
}

void RollLfoGestures::dragRatePoint (const NoteData& note, juce::Point<float> p, juce::ModifierKeys mods)
{
    const int index = ctx.view.lfo.lfoEditIndex, k = ratePointIndex;
    const auto& l = note.LFO[(size_t) index];
    const auto panel = ctx.painted.speedPanelRect;
    if (panel.isEmpty () || k < 0 || k >= (int) l.EP.size ())
        return;
    auto curve = l.EP;
    auto& point = curve[(size_t) k];
    const double u = (p.x - panel.getX ()) / juce::jmax (1.0f, panel.getWidth ());
    // The end points keep their times and move up and down only, so the curve goes on covering the
    // whole span.
    if (k == 0)
        point.t = 0.0;
    else if (k + 1 == (int) curve.size ())
        point.t = 1.0;
    else
    {
        double t = u;
        if (! mods.isAltDown () && note.len > 1.0e-9)
        {
            const double beat = note.start + (l.t0 + u * (l.t1 - l.t0)) * note.len;
            const double snapped = (ctx.edits.snapBeatToGrid (beat, false) - note.start) / note.len;
            t = (snapped - l.t0) / juce::jmax (1.0e-9, l.t1 - l.t0);
        }
        // Stays 0.01 away from both neighbours, so the order of the points and the dragged index
        // hold: between 0.2 and 0.5 it can reach 0.21 to 0.49.
        point.t = juce::jlimit (curve[(size_t) k - 1].t + 0.01, curve[(size_t) k + 1].t - 0.01, t);
    }
    point.v = juce::jlimit (0.0, 1.0, (double) ((panel.getBottom () - p.y) / juce::jmax (1.0f, panel.getHeight ())));
    ctx.edits.sequence ().setPitchLfoRateCurve (note.id, index, curve);
    refresh (note.id);
}

void RollLfoGestures::dragDepthPoint (const NoteData& note, juce::Point<float> p, juce::ModifierKeys mods)
{
    const int index = ctx.view.lfo.lfoEditIndex, k = depthPointIndex;
    const auto& l = note.LFO[(size_t) index];
    if (k < 0 || k >= (int) l.DP.size ())
        return;
    const auto& g = ctx.view.geometry;
    const float nx = g.beatToX (note.start), nw = g.pixelsPerBeat () * (float) note.len;
    // The width and the depth are both divided by below, so a note too narrow or a wave too flat
    // is not edited.
    if (nw <= 1.0f || l.dp <= 1.0e-6)
        return;
    double f = (p.x - nx) / nw;
    // Alt or Command turns the grid off. Command also turns off the pull to whole semitones
    // further down.
    if (! mods.isAltDown () && ! mods.isCommandDown ())
        f = (ctx.edits.snapBeatToGrid (note.start + f * note.len, false) - note.start) / juce::jmax (1.0e-9, note.len);
    auto curve = l.DP;
    auto& point = curve[(size_t) k];
    const int n = (int) curve.size ();
    if (k == 0)
        point.t = 0.0;
    else if (k + 1 == n)
        point.t = 1.0;
    else
        point.t = juce::jlimit (curve[(size_t) k - 1].t + 0.01, curve[(size_t) k + 1].t - 0.01,
                                juce::jlimit (0.0, 1.0, (f - l.t0) / juce::jmax (1.0e-9, l.t1 - l.t0)));
    const auto geo = geometry ();
    // Read at the point's new time, so the time has to be set first. On a sloping base the same
    // pointer height means a different depth at each place.
    const double base = evaluatePitchCurve (geo.depthBase (note, index), l.t0 + point.t * (l.t1 - l.t0));
    const double centre = g.pitchToY (note.exactPitch ()) + g.pixelsPerRow () / 2.0f;
    const double pointer = g.deltaYToPitchOffset (note.exactPitch (), (float) (p.y - centre));
    // The share of the depth between the base curve and the pointer: 1.5 semitones above the base
    // at depth 2 gives 0.75.
    const double v = (pointer - base) / l.dp;
    point.v = juce::jlimit (0.0, 1.0, v);
    if (! mods.isCommandDown ())
        point.v = juce::jlimit (0.0, 1.0, pullToWholeSemitone (point.v * l.dp) / l.dp);
    auto& sequence = ctx.edits.sequence ();
    {
        NoteSequence::BatchScope batch (sequence);
        sequence.setPitchLfoDepthCurve (note.id, index, curve);
        // Pulling a point past full value deepens the whole LFO, with the point left at 1: v = 1.5
        // at depth 2 makes the depth 3. The other points are shares of that depth and grow with
        // it. The margin of 0.02 keeps a slight overshoot from changing the depth.
        if (v > 1.02)
            sequence.setPitchLfoDepth (note.id, index, juce::jmax (0.01, v * l.dp));
    }
    refresh (note.id);
}

void RollLfoGestures::dragBody (const NoteData& note, juce::Point<float> p, juce::ModifierKeys mods)
{
    auto& sequence = ctx.edits.sequence ();
    if (body.mode == 0)
    {
        // Up to 5 px the grab counts as a press that has not moved, so a click does not change the
        // depth. Once passed, mode 1 holds for the rest of the drag, even if the pointer comes
        // back.
        if (p.getDistanceFrom (body.press) <= 5.0f)
            return;
        body.mode = 1;
        ctx.view.lfo.grabMode = 1;
    }
    if (body.mode == 2)
    {
        // Every 24 px is one cycle, counted from the number at the press: 48 px to the right of 4
        // cycles makes 6. Without Alt the result is a whole number.
        double cycles = (p.x - body.press.x) / 24.0 + body.lfo.cy;
        if (! juce::ModifierKeys::getCurrentModifiers ().isAltDown () && ! mods.isAltDown ())
            cycles = std::round (cycles);
        sequence.setPitchLfoCycles (note.id, body.index, juce::jlimit (0.25, 1000.0, cycles));
        refresh (note.id);
        return;
    }
    // The rendered point that rises most above the base curve (else the farthest from it) sets
    // the scale: the pointer's rise is added to its deviation.
    double best = 0.0, bestAbs = 0.0;
    for (const auto& q : body.lfo.GP)
    {
        const double e = q.p - evaluatePitchCurve (body.points, q.t);
        best = juce::jmax (best, e);
        if (std::abs (e) > std::abs (bestAbs))
            bestAbs = e;
    }
    const double e = best >= 1.0e-6 ? best : bestAbs;
    // A wave that nowhere leaves its base gives no scale to divide by, so the drag has no effect.
    if (std::abs (e) < 1.0e-6)
        return;
    const double dy = ctx.view.geometry.deltaYToPitchOffset (note.exactPitch (), p.y - body.press.y);
    const double depth = body.lfo.dp;
    // The factor that keeps the chosen point under the pointer: with a deviation of 2 semitones, a
    // rise of 1 gives (1 + 2) / 2 = 1.5. The lower limit stops the wave from turning over when it
    // is dragged past its base.
    double k = juce::jlimit (0.02, 8.0, (dy + e) / e);
    // The pull works on the depth in semitones and is then turned back into a factor, which has to
    // stay within the same limits.
    if (depth > 1.0e-6)
        k = juce::jlimit (0.02, 8.0, pullToWholeSemitone (depth * k) / depth);
    const double deeper = juce::jmax (0.01, k * depth);
    if (editedInWindow (note.id, body.index))
    {
        // The points the window showed at the press move away from its base by the same factor;
        // a fresh rendering would differ from them (a wave turned across a slope turns further).
        LfoBaseFunction base = lfoWindow.dialog ()->basePitchAt;
        if (! base)
            base = [points = body.points] (double t) { return evaluatePitchCurve (points, t); };
        // If the window takes the new depth, its preview shows it and the model is not written
        // here. If it declines, the normal path below is used.
        if (lfoWindow.previewDraggedDepth (note.id, body.index, deeper, scaledAwayFromBase (body.lfo.GP, base, k)))
            return;
    }
    sequence.setPitchLfoDepth (note.id, body.index, deeper);
    refresh (note.id);
}

//============================================================================== release
bool RollLfoGestures::release (const juce::MouseEvent& e)
{
    if (! gestureUnderway ())
        return false;
    auto& sequence = ctx.edits.sequence ();
    auto& view = ctx.view.lfo;
    gestures.clearActiveGesture ();
    // The fields are cleared before the sync, so the gesture is over by then. Linked notes are
    // brought up to date once at the end, not at each move.
    if (depthPointIndex >= 0 || ratePointIndex >= 0)
    {
        depthPointIndex = ratePointIndex = -1;
        depthHandleSide = 0;
        view.draggedDepthPointIndex = view.draggedSpeedPointIndex = -1;
        view.depthPointDragPart = 0;
        if (view.selected ().first >= 0)
            sequence.syncSmartLinkedNotes (view.selected ().first);
        ctx.edits.syncFromModel ();
    }
    else if (newLfoNoteId >= 0)
    {
        const int id = std::exchange (newLfoNoteId, -1), index = std::exchange (newLfoIndex, -1);
        NoteData note;
        const bool exists = sequence.getNote (id, note) && index >= 0 && index < (int) note.LFO.size ();
        const float scale = juce::jmax (0.25f, ctx.view.geometry.uiScale);
        // Either sign of a small pull cancels: the pointer let go within 6 px of the press height
        // (scaled with the view, at least 1.5 px), or a depth under 0.05. Pulling up and coming
        // back therefore removes the LFO too.
        if (exists && (std::abs (e.position.y - newLfoPressY) < 6.0f * scale || note.LFO[(size_t) index].dp < 0.05))
        {
            sequence.removePitchLfo (id, index);
            endEdit ();
            ctx.edits.syncFromModel ();
        }
        else if (exists)
            view.activeLfoNoteId = id, view.activeLfoIndex = index;
    }
    else if (body.noteId >= 0)
    {
        // The state is copied and then cleared, so the grab is over whatever happened to its note
        // in the meantime.
        const auto grabbed = body;
        body = {};
        view.grabbedNoteId = view.grabbedIndex = -1;
        view.grabMode = 0;
        NoteData note;
        // The note is read again because the LFO may have gone during the drag. Then nothing is
        // selected.
        if (sequence.getNote (grabbed.noteId, note) && grabbed.index < (int) note.LFO.size ())
        {
            // A grabbed LFO is selected; a tap on its rate handle also opens its edit on the note.
            view.activeLfoNoteId = grabbed.noteId, view.activeLfoIndex = grabbed.index;
            // Just the rate handle has a tap action; a click on the band or the depth line selects
            // the LFO and no more.
            const bool tapped = grabbed.mode == 2 && gestures.releaseIsClick (e.position);
            if (tapped)
                view.lfoEditNoteId = grabbed.noteId, view.lfoEditIndex = grabbed.index;
            const auto& l = note.LFO[(size_t) grabbed.index];
            // An LFO without a depth or rate curve gets the flat one, which gives later presses
            // real points to grab. A curve that already has points is left as it is.
            if (l.DP.empty () || l.EP.empty ())
            {
                NoteSequence::BatchScope batch (sequence);
                if (l.DP.empty ())
                    sequence.setPitchLfoDepthCurve (note.id, grabbed.index, flatCurve ());
                if (l.EP.empty ())
                    sequence.setPitchLfoRateCurve (note.id, grabbed.index, flatCurve ());
            }
            // A click on the rate handle shows its speed panel; any press on the rate handle, a
            // tap too, makes this the LFO laid next.
            if (tapped)
                view.speedPanelNoteId = note.id, view.speedPanelIndex = grabbed.index;
            // A grab of the depth does not change what the next LFO is laid with.
            if (grabbed.mode == 2)
                LastLfoMemory::process ().rememberLastLfo (l, note.len);
            ctx.edits.syncFromModel ();
        }
    }
    ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    ctx.surface.repaint ();
    return true;
}

//============================================================================== double click
bool RollLfoGestures::bandDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto& g = ctx.view.geometry;
    int index;
    // Adds a depth-curve point to the selected LFO. False means the double click was not on its
    // band and is free for other uses.
    if (const auto* found = selectedNote (index); found != nullptr && ! e.mods.isAltDown ())
    {
        const NoteData note = *found;
        const auto& l = note.LFO[(size_t) index];
        const float nx = g.beatToX (note.start), nw = g.pixelsPerBeat () * (float) note.len;
        if (nw > 1.0f)
        {
            const auto geo = geometry ();
            const auto& base = geo.depthBase (note, index);
            float top = std::numeric_limits<float>::max (), bottom = std::numeric_limits<float>::lowest ();
            // The base curve can bend, so the band's height is sampled at 17 places from one end
            // of the LFO to the other, a depth above and below the base. The box around them, with
            // 10 px at the sides and 22 px above and below, takes the click.
            for (int i = 0; i <= 16; ++i)
            {
                const double t = l.t0 + (l.t1 - l.t0) * i / 16.0, b = evaluatePitchCurve (base, t);
                top = juce::jmin (top, geo.curveY (note, b + l.dp));
                bottom = juce::jmax (bottom, geo.curveY (note, b - l.dp));
            }
            if (p.x >= geo.xAt (note, l.t0) - 10.0f && p.x <= geo.xAt (note, l.t1) + 10.0f && p.y >= top - 22.0f
                && p.y <= bottom + 22.0f)
            {
                const double lo = l.t0 + 0.0001, hi = l.t1 - 0.0001;
                // The point stays just inside the LFO's ends. On an LFO shorter than 0.0002 of the
                // note hi would fall below lo, and jlimit needs its limits in order, hence the
                // jmax.
                double t = juce::jlimit (lo, juce::jmax (lo, hi), (double) ((p.x - nx) / nw));
                if (note.len > 1.0e-9 && ! e.mods.isCommandDown ())
                    t = juce::jlimit (lo, juce::jmax (lo, hi),
                                      (ctx.edits.snapBeatToGrid (note.start + t * note.len, false) - note.start)
                                          / note.len);
                const double a = (t - l.t0) / juce::jmax (l.t1 - l.t0, 1.0e-9);
                auto curve = l.DP.empty () ? flatCurve () : l.DP;
                AutomationPoint added;
                added.t = a;
                added.v = juce::jlimit (0.0, 1.0, lfoDepthFactor (curve, a));
                curve.push_back (added);
                // Being stable, the sort leaves the new point, added last, behind others at the
                // same time, which is where editPress puts one with upper_bound.
                std::stable_sort (curve.begin (), curve.end (),
                                  [] (const AutomationPoint& x, const AutomationPoint& y) { return x.t < y.t; });
                ctx.edits.sequence ().pushUndoSnapshot ();
                ctx.edits.sequence ().setPitchLfoDepthCurve (note.id, index, curve);
                refresh (note.id);
                return true;
            }
        }
    }
    return false;
}

bool RollLfoGestures::doubleClick (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto& g = ctx.view.geometry;
    // The strip of keys and the header are not part of the grid, so a double click there is left
    // alone.
    if (p.x < (float) g.keysWidth || p.y < (float) g.headerHeight)
        return false;
    auto target = hit::lfoEnvelopeAt (ctx.view, geometry (), p.x, p.y);
    // The depth line has the first claim, and the rate handle is asked when the line was missed.
    if (target.first < 0)
        target = hit::lfoHandleAt (ctx.view, geometry (), p.x, p.y);
    const auto* note = ctx.edits.findCachedNote (target.first);
    if (note == nullptr)
        return false;
    const auto& l = note->LFO[(size_t) target.second];
    const bool anchored = l.ai0 >= 0 && l.ai1 > l.ai0 && l.ai1 < (int) note->PP.size ();
    auto& view = ctx.view.lfo;
    // The LFO becomes both the edited and the selected one before its window opens, so the roll
    // shows the LFO the window is working on.
    view.lfoEditNoteId = view.activeLfoNoteId = note->id;
    view.lfoEditIndex = view.activeLfoIndex = target.second;
    lfoWindow.showLfoDialog (note->id, anchored ? l.ai0 : 0,
                             anchored ? l.ai1 : juce::jmax (0, (int) note->PP.size () - 1), {}, target.second);
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
