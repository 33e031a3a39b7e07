/*
 * Runs the roll's free transform: a mesh is laid over the selected notes or pitch points, and
 * dragging its nodes, lines and handles warps them. start saves the original notes and fits the
 * box, the pointer methods change the mesh, and reapply warps the saved copies into the model
 * again, so a long drag adds up no errors. mouseDown records the state that mouseDrag measures
 * from, and mouseUp settles the gesture's undo step. apply and cancel both leave through end.
 * Painting also lays out the button rectangles that mouseMove and mouseDown test, so the hit areas
 * are those of the last paint.
 */
#include "gui/roll/RollFreeTransform.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/FreeTransformCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{
namespace
{
constexpr juce::uint32 amber = 0xfffbbf24, muted = 0xff9fb0c6;
constexpr double pi = 3.14159265358979323846;

float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const auto ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // Ends that nearly coincide give no direction, and the division below would be by almost zero,
    // so the segment counts as a point.
    if (len2 < 1e-6f)
        return p.getDistanceFrom (a);
    // The foot of the perpendicular as a fraction of the segment, held between its ends. For a
    // segment from (0, 0) to (10, 0) and the point (13, 4), 1.3 becomes 1 and the distance is 5,
    // measured from the end.
    const float t = juce::jlimit (0.0f, 1.0f, ((p - a).x * ab.x + (p - a).y * ab.y) / len2);
    return p.getDistanceFrom (a + ab * t);
}

const char* const idleText = "Free Transform  |  Enter: apply  |  Esc: cancel  |  Tab: move points / refit";
} // namespace

RollFreeTransform::RollFreeTransform (const RollPointerContext& r, FreeTransformCalls& c) : roll (r), calls (c)
{
    calls.attach (overlayPass);
}

RollFreeTransform::~RollFreeTransform () = default;

//==================================================================== projection

juce::Point<float> RollFreeTransform::beatPitchToScreen (double beat, double pitch) const
{
    return calls.beatPitchToScreen (beat, pitch);
}

MeshVector RollFreeTransform::screenToBeatPitch (juce::Point<float> p) const
{
    const auto at = calls.screenToBeatPitch (p);
    return {at.x, at.y};
}

void RollFreeTransform::setStatus (const juce::String& text)
{
    // Remembered so that mouseMove can tell whether the line has changed and sends no new toast
    // for each small move.
    statusText = text;
    roll.edits.showToast (text, text.isEmpty () ? 0 : 600000);
}

//==================================================================== the mode

void RollFreeTransform::start ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (calls.blockIfExpressionOpen ("Free Transform"))
        return;
    // Starting again during a transform commits it, so the same command opens and closes the mode.
    if (mesh.active)
        return apply ();
    if (calls.lfoGeneratorShowing ())
    {
        roll.edits.showToast ("Close the LFO Generator before transforming", 3000);
        roll.surface.repaint ();
        return;
    }
    // Brings the roll's cached notes up to date before the saved copies are taken from them below.
    roll.edits.syncFromModel ();
    auto& view = roll.view;
    // Points are warped alone only if some are selected and either tool 1 is in use or the point
    // group is what the user selected; otherwise whole notes are warped.
    const bool pointsMode =
        ! view.selectedPoints.empty () && (view.currentTool == 1 || view.gestures.pointGroupSelected);
    std::set<int> targets = pointsMode ? std::set<int>{} : view.selectedNoteIds;
    // Points mode starts with an empty set and gathers the notes that own the points. Note mode
    // gets here when no note is selected, and then takes the owners of any selected points as
    // whole notes.
    if (targets.empty ())
        for (const auto& [id, index] : view.selectedPoints)
            targets.insert (id);

    // From here the mesh is filled step by step but not yet active, so the early return below
    // leaves no half-open mode behind.
    mesh.clear ();
    // An id that has no cached note is left out.
    for (const int id : targets)
        if (const auto* note = roll.edits.findCachedNote (id))
            mesh.savedNotes[id] = *note;
    if (pointsMode)
    {
        // A selected point counts only if its note was saved and its index lies inside that note's
        // point list, as the box below reads the points by these indices.
        for (const auto& [id, index] : view.selectedPoints)
            if (const auto saved = mesh.savedNotes.find (id);
                saved != mesh.savedNotes.end () && index >= 0 && index < (int) saved->second.PP.size ())
                mesh.selectedPoints[id].insert (index);
        // If no point passed the test, the saved notes go as well, and the check below then
        // reports an empty selection.
        if (mesh.selectedPoints.empty ())
            mesh.clear ();
    }
    if (mesh.savedNotes.empty ())
    {
        roll.edits.showToast ("Select notes first - Free Transform works on a selection", 3000);
        roll.surface.repaint ();
        return;
    }

    // The box: over the selected points, or over the notes with their bends inside it.
    double lo = 1e300, hi = -1e300, low = 1e300, high = -1e300;
    // The four limits start inside out, so the first position taken sets both sides of each axis.
    const auto take = [&] (double beat, double pitch)
    {
        lo = std::min (lo, beat), hi = std::max (hi, beat);
        low = std::min (low, pitch), high = std::max (high, pitch);
    };
    if (pointsMode)
    {
        for (const auto& [id, indices] : mesh.selectedPoints)
        {
            // A point's time is a fraction of its note's length and its pitch an offset from nn +
            // mp. In a note at beat 4 with length 2, a point at t 0.5 lies on beat 5; with nn 60,
            // mp 0 and p 1.5 its pitch is 61.5.
            const auto& n = mesh.savedNotes[id];
            for (const int i : indices)
                take (n.start + n.len * n.PP[(std::size_t) i].t, n.nn + n.mp + n.PP[(std::size_t) i].p);
        }
        // Gives the box at least a quarter beat of width around its middle. A single point at beat
        // 5 gets a box from 4.875 to 5.125, wide enough to grab and to divide by.
        if (hi - lo < 0.25)
        {
            const double c = (lo + hi) / 2.0;
            lo = c - 0.125, hi = c + 0.125;
        }
    }
    else
        for (const auto& [id, n] : mesh.savedNotes)
        {
            const double base = n.nn + n.mp;
            take (n.start, base);
            take (n.start + n.len, base);
            if (n.PP.empty ())
                continue;
            // Just the pitch matters here: the two calls above already took the note's full time
            // span, so any beat inside it will do.
            for (const auto& p : n.PP)
                take (n.start, base + p.p);
            // The curve between two points can pass beyond both of them, so it is also sampled at
            // 21 places along the note. A note of almost no length counts as flat instead.
            for (int i = 0; i <= 20; ++i)
            {
                const double beat = n.start + n.len * i / 20.0;
                take (n.start, base + (n.len < 1e-4 ? 0.0 : n.pitchOffsetAtBeat (beat)));
            }
        }
    // Keeps the box from having no width when every note has no length.
    hi = std::max (lo + 1.0 / 64.0, hi);
    // The height is at least one semitone, again around the middle: a lone flat note at 60 gets a
    // box from 59.5 to 60.5.
    if (high - low < 1.0)
    {
        const double c = (low + high) / 2.0;
        low = c - 0.5, high = c + 0.5;
    }
    mesh.boxLeft = lo, mesh.boxRight = hi, mesh.boxBottom = low, mesh.boxTop = high;
    mesh.layFirstGrid ();
    const auto& settings = AppSettings::instance ();
    // The toggles start as they were last left; a press on either snap button writes the setting
    // back.
    mesh.snapTime = settings.freeTransformSnapX2;
    mesh.snapPitch = settings.freeTransformSnapY2;
    // The one model snapshot of the whole mode, taken before the first warp. reapply pushes none,
    // so after Enter a single undo in the roll takes back the complete transform; the steps inside
    // the mode live in the mesh.
    roll.edits.sequence ().pushUndoSnapshot ();
    // One kind of selection is kept. Point indices can change in a warp, and reapply renews them
    // in points mode alone.
    if (pointsMode)
        view.selectedNoteIds.clear ();
    else
    {
        view.selectedNoteIds = targets;
        view.selectedPoints.clear ();
    }
    view.selectedSegments.clear ();
    // The mode is switched on after the last early return. These three flags belong together, and
    // end clears all of them.
    mesh.active = true;
    calls.setTransformPending (true);
    view.gestures.freeTransformActive = true;
    gesture = Gesture::none;
    lastColumn = lastRow = -1;
    hover = {};
    setStatus (juce::String (pointsMode ? "Free Transform (points)  |  " : "Free Transform  |  ")
               + "drag a node  |  outside a corner: rotate  |  Alt+click a border: add slice  |  Ctrl+Z: undo a "
                 "step  |  Enter: apply  |  Esc: cancel");
    roll.surface.repaint ();
}

// Writes the warp of each saved note into the model. Since it starts from the saved copies and not
// from the notes as they now stand, the result follows from the present mesh alone, and it can run
// on each drag event or after a mesh undo without the warps piling up.
void RollFreeTransform::reapply ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = roll.edits.sequence ();
    // The selected points as (note id, new index), gathered during the walk and handed to the view
    // after it.
    std::set<std::pair<int, int>> points;
    std::vector<int> withLfos;
    // One walk of the model finds every warped note (a note deleted meanwhile is skipped), each is
    // warped in place, and the step reaches the audio thread in one publication. The publication
    // waits for the batch to close after the edit has let go of the notes, so it shares them
    // instead of copying each one again.
    NoteSequence::BatchScope batch (sequence);
    {
        NoteSequence::ScopedEdit edit (sequence);
        std::map<int, int> indexMap;
        // The saved ids side by side, searched for each of the model's notes.
        std::vector<std::pair<int, const NoteData*>> savedById;
        // The binary search below relies on savedNotes giving its ids in ascending order. The
        // pointers stay good because savedNotes is not changed during the walk.
        savedById.reserve (mesh.savedNotes.size ());
        for (const auto& [id, note] : mesh.savedNotes)
            savedById.emplace_back (id, &note);
        for (int i = 0, count = edit.getNoteCount (); i < count; ++i)
        {
            const int id = edit.getNote (i).id;
            const auto saved = std::lower_bound (savedById.begin (), savedById.end (), id,
                                                 [] (const auto& entry, int key) { return entry.first < key; });
            if (saved == savedById.end () || saved->first != id)
                continue;
            const auto selected = mesh.selectedPoints.find (id);
            const bool pointsOfNote = selected != mesh.selectedPoints.end ();
            auto& warped = edit.editNote (i);
            mesh.applyToNote (warped, *saved->second, pointsOfNote ? &indexMap : nullptr);
            // Set again after the warp, as the saved notes, the selection and the next reapply all
            // find the note by its id.
            warped.id = id;
            // Only noted here: the refresh has to wait until the edit is published and the roll
            // has synced.
            if (! warped.LFO.empty ())
                withLfos.push_back (id);
            // The map leads from a point's index in the saved note to its index in the warped one.
            // With an entry from 3 to 5, point 5 is selected afterwards; a point without an entry
            // leaves the selection.
            if (pointsOfNote)
                for (const int k : selected->second)
                    if (const auto to = indexMap.find (k); to != indexMap.end ())
                        points.insert ({id, to->second});
        }
        edit.publish ();
    }
    // Closed by hand, not at the end of the function, so that the sync below already sees the
    // published notes.
    batch.release ();
    // mesh.selectedPoints keeps the saved notes' indices, since the next warp starts from those
    // notes again. The view alone gets the new ones.
    if (! mesh.selectedPoints.empty ())
        roll.view.selectedPoints = points;
    roll.edits.syncFromModel ();
    for (const int id : withLfos)
        calls.refreshNoteAfterEdit (id);
    roll.surface.repaint ();
}

// The shared way out of apply and cancel. It drops the saved notes together with the mesh, so the
// model must already hold the notes that are to stay.
void RollFreeTransform::end ()
{
    mesh.clear ();
    gesture = Gesture::none;
    lastColumn = lastRow = -1;
    mirrorAxis = 0, twinColumn = twinRow = twinLine = -1;
    hover = {};
    rects = {};
    pressNodes.clear ();
    calls.setTransformPending (false);
    roll.view.gestures.freeTransformActive = false;
    roll.edits.syncFromModel ();
    setStatus ({});
    roll.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    roll.surface.repaint ();
}

void RollFreeTransform::apply ()
{
    if (! mesh.active)
        return;
    // Warps once more from the final mesh, while the saved notes are still there.
    reapply ();
    end ();
}

void RollFreeTransform::cancel ()
{
    if (! mesh.active)
    {
        // Without a transform there are no notes to restore, but a pending flag is still taken
        // back.
        calls.setTransformPending (false);
        return;
    }
    auto& sequence = roll.edits.sequence ();
    {
        // The inner block closes the batch before end syncs the roll, so all notes return together
        // and the sync reads the restored ones.
        NoteSequence::BatchScope batch (sequence);
        for (const auto& [id, saved] : mesh.savedNotes)
            sequence.replaceNote (id, saved);
    }
    end ();
}

// For changes that are certain to happen; the oldest step goes once the limit is passed. It leaves
// the redo list alone, so a caller that makes a new change has to clear that list itself.
void RollFreeTransform::pushStep ()
{
    mesh.undoSteps.push_back (mesh.snapshot ());
    if ((int) mesh.undoSteps.size () > FreeTransformMesh::maxUndoSteps)
        mesh.undoSteps.erase (mesh.undoSteps.begin ());
}

void RollFreeTransform::undoStep (bool redo)
{
    if (! mesh.active)
        return;
    // Undo and redo are one movement in opposite directions: the present mesh goes onto one list
    // and the newest entry of the other is restored.
    auto& from = redo ? mesh.redoSteps : mesh.undoSteps;
    auto& to = redo ? mesh.undoSteps : mesh.redoSteps;
    if (from.empty ())
    {
        setStatus (redo ? "Nothing to redo in this transform"
                        : "Nothing to undo in this transform  |  Esc: cancel it entirely");
        roll.surface.repaint ();
        return;
    }
    // Saved before the restore overwrites the mesh; without it the step could not be taken back
    // the other way.
    to.push_back (mesh.snapshot ());
    mesh.restore (from.back ());
    from.pop_back ();
    // The restored mesh can have a different number of lines, so remembered nodes, hover and twin
    // are dropped, not looked up in it.
    lastColumn = lastRow = -1;
    hover = {};
    mirrorAxis = 0, twinColumn = twinRow = twinLine = -1;
    reapply ();
    setStatus (redo ? "Redo (mesh step)" : "Undo (mesh step)");
}

bool RollFreeTransform::removeSlicesAt (int column, int row, int verticalLine, int horizontalLine)
{
    if (! mesh.active)
        return false;
    // The first and last line are the border of the box and cannot go. With four lines, 1 and 2
    // are interior; -1, meaning no line, fails the test as well.
    const auto interior = [] (int i, int lines) { return i > 0 && i < lines - 1; };
    int v = -1, h = -1;
    // A full column and row pair names a node, whose two lines are both candidates. Otherwise the
    // line arguments count.
    if (column < 0 || row < 0)
    {
        v = interior (verticalLine, mesh.columnLines ()) ? verticalLine : -1;
        h = interior (horizontalLine, mesh.rowLines ()) ? horizontalLine : -1;
    }
    else
    {
        v = interior (column, mesh.columnLines ()) ? column : -1;
        h = interior (row, mesh.rowLines ()) ? row : -1;
    }
    // Left before pushStep, so a press on the border adds no empty undo step.
    if (v < 0 && h < 0)
        return false;
    pushStep ();
    if (v >= 0)
        mesh.removeSlice (true, v - 1);
    if (h >= 0)
        mesh.removeSlice (false, h - 1);
    lastColumn = lastRow = -1;
    hover = {};
    reapply ();
    return true;
}

bool RollFreeTransform::keyPressed (const juce::KeyPress& key)
{
    if (! mesh.active)
        return false;
    const auto mods = key.getModifiers ();
    const int code = key.getKeyCode ();
    // The letter shortcuts accept either the key code or the typed character, lowered, so one of
    // them is enough.
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter ());
    if (code == juce::KeyPress::returnKey)
        calls.applyFreeTransform ();
    else if (code == juce::KeyPress::escapeKey && ! mods.isAnyModifierKeyDown ())
        cancel ();
    else if (code == juce::KeyPress::tabKey)
    {
        // The step is taken before the mode changes, and as this is a new change, the redo list
        // goes.
        pushStep ();
        mesh.redoSteps.clear ();
        mesh.mode = mesh.mode == FreeTransformMesh::modeMovePoints ? FreeTransformMesh::modeRefit
                                                                   : FreeTransformMesh::modeMovePoints;
        calls.reapplyFreeTransform ();
    }
    else if (mods.isCtrlDown () && (code == 'Z' || c == 'z'))
        undoStep (mods.isShiftDown ());
    else if (mods.isCtrlDown () && (code == 'Y' || c == 'y'))
        undoStep (true);
    else if (mods.isCtrlDown () && (code == 'T' || c == 't'))
        calls.applyFreeTransform ();
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // Acts on the node grabbed last. When none is remembered the column and row are -1, and
        // with no line given either, nothing is removed and the hint below is shown.
        if (calls.removeSlicesAt (lastColumn, lastRow, -1, -1))
        {
            mesh.redoSteps.clear ();
            setStatus ("Slices removed");
        }
        else
            setStatus ("Delete removes the slices through the last node you grabbed (interior nodes)  |  or "
                       "right-click a line or node");
        roll.surface.repaint ();
    }
    else if (code == juce::KeyPress::spaceKey)
        return false;
    // While the mode is on, other keys count as handled even if they did nothing here. Just the
    // space bar is passed on.
    return true;
}

MeshVector RollFreeTransform::slicePoint (juce::Point<float> p, bool snap) const
{
    auto at = screenToBeatPitch (p);
    if (snap)
    {
        at.x = roll.edits.snapBeatToGrid (at.x, false);
        // Pitch follows the roll's own snap switch here, not the mesh's: with it on, 60.4 becomes
        // 60.
        if (roll.view.modes.pitchSnapOn)
            at.y = std::round (at.y);
    }
    return at;
}

MeshVector RollFreeTransform::snapped (MeshVector p, bool ctrl) const
{
    // Ctrl turns the button's setting round: with snapping on it frees the drag, with snapping off
    // it snaps. Time and pitch are decided separately, so Ctrl can free one axis and snap the
    // other.
    if (ctrl != mesh.snapTime)
        p.x = roll.edits.snapBeatToGrid (p.x, false); // unchanged while the roll's time snapping is off
    if (ctrl != mesh.snapPitch)
        p.y = std::round (p.y);
    return p;
}

void RollFreeTransform::curveNode (int c, int r)
{
    // Straight-line defaults: a third of the way to each neighbour; a border node mirrors the
    // handle it has.
    const auto n = mesh.node (c, r);
    // A cubic Bezier curve with its handles a third of the way along a straight line is that line,
    // so a freshly curved node starts from a straight shape. A neighbour 3 beats to the right
    // gives a handle of 1 beat.
    const auto third = [&n] (const MeshVector& to) { return MeshVector{(to.x - n.x) / 3.0, (to.y - n.y) / 3.0}; };
    const auto negated = [] (const MeshVector& v) { return MeshVector{-v.x, -v.y}; };
    auto& h = handlesAt (c, r);
    const bool prevC = c > 0, nextC = c + 1 < mesh.columnLines (), prevR = r > 0, nextR = r + 1 < mesh.rowLines ();
    // The order matters at the borders. The next handle is set first, so the first column can
    // mirror it; in the last column it is zero for a moment, until the previous handle is known.
    // There, a neighbour 3 beats to the left gives -1 and then +1. The rows below work the same
    // way.
    h.toNextColumn = nextC ? third (mesh.node (c + 1, r)) : MeshVector{};
    h.toPrevColumn = prevC ? third (mesh.node (c - 1, r)) : negated (h.toNextColumn);
    if (! nextC)
        h.toNextColumn = negated (h.toPrevColumn);
    h.toNextRow = nextR ? third (mesh.node (c, r + 1)) : MeshVector{};
    h.toPrevRow = prevR ? third (mesh.node (c, r - 1)) : negated (h.toNextRow);
    if (! nextR)
        h.toNextRow = negated (h.toPrevRow);
    // Marks the node as curved; hit test and painting offer handles only where this is set.
    h.custom = true;
    h.columnPairBroken = h.rowPairBroken = false;
}

void RollFreeTransform::dragHandleTo (juce::Point<float> p, bool ctrl, bool shift)
{
    // After an Alt or middle press on a node no handle is chosen yet, and the first clear movement
    // picks one. Moving by (6, -2) goes right and takes handle 1, toward the next column; (-1, 5)
    // goes down and takes handle 2, toward the previous row. Below 4 pixels on both axes nothing
    // happens yet.
    if (dragHandle < 0)
    {
        const auto d = p - pressPoint;
        if (std::abs (d.x) < 4.0f && std::abs (d.y) < 4.0f)
            return;
        // Up on screen is toward the next row (rows count up from the low pitch).
        dragHandle = std::abs (d.x) >= std::abs (d.y) ? (d.x >= 0.0f ? 1 : 0) : (d.y <= 0.0f ? 3 : 2);
    }
    auto& h = handlesAt (dragColumn, dragRow);
    h.custom = true;
    const auto node = mesh.node (dragColumn, dragRow);
    const auto nodeScreen = beatPitchToScreen (node.x, node.y);
    if (shift)
    {
        // Measured from the handles as they were at the press, so the turn and the scale do not
        // pile up from one drag event to the next.
        const auto& saved = savedHandles.handle (dragHandle);
        const auto from = beatPitchToScreen (node.x + saved.x, node.y + saved.y) - nodeScreen, to = p - nodeScreen;
        const float lf = from.getDistanceFromOrigin (), lt = to.getDistanceFromOrigin ();
        // A handle of no length has no direction to turn from, and the scale would divide by zero.
        if (lf <= 1e-6f || lt <= 1e-6f)
            return;
        // The four handles turn and grow together, as the dragged one does: from (10, 0) to (0,
        // 20) on screen is a quarter turn at twice the length. This is done in pixels, because a
        // beat and a semitone have different sizes on screen and a turn in those units would skew
        // the shape.
        const float turn = std::atan2 (to.y, to.x) - std::atan2 (from.y, from.x), scale = lt / lf;
        const float cs = std::cos (turn) * scale, sn = std::sin (turn) * scale;
        for (int i = 0; i < 4; ++i)
        {
            const auto& s0 = savedHandles.handle (i);
            const auto v = beatPitchToScreen (node.x + s0.x, node.y + s0.y) - nodeScreen;
            const auto w =
                screenToBeatPitch (nodeScreen + juce::Point<float> (v.x * cs - v.y * sn, v.x * sn + v.y * cs));
            h.handle (i) = {w.x - node.x, w.y - node.y};
        }
        return;
    }
    const auto at = snapped (screenToBeatPitch (p), ctrl);
    // Handles are kept as offsets from their node, so they travel with it when it moves.
    h.handle (dragHandle) = {at.x - node.x, at.y - node.y};
    const bool columnsPair = dragHandle < 2;
    bool& broken = columnsPair ? h.columnPairBroken : h.rowPairBroken;
    // Alt held at the press parts the pair for good, not just for this drag. An Alt that was used
    // to curve the node does not count.
    if (breakAtPress && ! curvedByAlt)
        broken = true;
    if (! broken)
    {
        const auto& dragged = h.handle (dragHandle);
        // Flipping the lowest bit gives the opposite handle: 0 and 1 are the column pair, 2 and 3
        // the row pair. A linked twin gets the same length the other way.
        h.handle (dragHandle ^ 1) = {-dragged.x, -dragged.y};
    }
}

void RollFreeTransform::endHandleClick (juce::Point<float> p)
{
    if (dragColumn < 0)
        return;
    const bool click = p.getDistanceFrom (pressPoint) < 4.0f;
    // A real drag is finished already. The exception is an Alt press that never chose a handle:
    // moving by (3, 3) is 4.2 pixels and no click by distance, yet below 4 on each axis, so it is
    // still treated as one.
    if (! click && ! (curvedByAlt && dragHandle < 0))
        return;
    auto& h = handlesAt (dragColumn, dragRow);
    if (curvedByAlt && dragHandle < 0)
    {
        h = MeshNodeHandles{}; // a click straightens the node, both pairs linked
        reapply ();
    }
    else if (shiftAtPress && savedHandles.custom && dragHandle >= 0)
    {
        // Re-link: the twin turns exactly opposite the clicked handle, keeping its own length.
        h = savedHandles;
        const auto& clicked = h.handle (dragHandle);
        const double length = std::hypot (clicked.x, clicked.y);
        // A clicked handle of no length gives no direction, so its twin stays where it is, but the
        // pair is linked all the same.
        if (length > 1e-9)
        {
            auto& twin = h.handle (dragHandle ^ 1);
            const double own = std::hypot (twin.x, twin.y);
            // The clicked handle gives the direction and the twin keeps its length: with (2, 0)
            // clicked and a twin of (0, 1), the twin becomes (-1, 0).
            twin = {-clicked.x / length * own, -clicked.y / length * own};
        }
        (dragHandle < 2 ? h.columnPairBroken : h.rowPairBroken) = false;
        reapply ();
    }
}

//==================================================================== hit test

MeshVector meshHandlePosition (const FreeTransformMesh& mesh, int column, int row, int handle)
{
    // A handle is stored relative to its node, so the two are added to get its place in beats and
    // pitch.
    const auto n = mesh.node (column, row);
    const auto h = mesh.nodeHandlesAt (column, row).handle (handle);
    return {n.x + h.x, n.y + h.y};
}

float meshEdgeScreenDistance (const FreeTransformProjection& project, const FreeTransformMesh& mesh, int column,
                              int row, bool horizontal, juce::Point<float> p)
{
    // A straight edge is the same polyline with its points in a row, so one sampling serves both.
    const auto screen = [&] (double t)
    {
        const auto e = mesh.edgePoint (column, row, horizontal, t);
        return project (e.x, e.y);
    };
    float d = 1e9f;
    auto prev = screen (0.0);
    // The distance to 24 short chords stands in for the distance to the curve. Outline and
    // painting use the same 24 parts, so a line is hit where it is drawn.
    for (int i = 1; i <= 24; ++i)
    {
        const auto next = screen (i / 24.0);
        d = std::min (d, distanceToSegment (p, prev, next));
        prev = next;
    }
    return d;
}

// Finds what lies under the pointer, the smallest targets first: a handle, a node, a line, the
// inside, then the ring around a corner. The early returns make this order binding, so a node wins
// over the lines that cross in it, and a hit inside the mesh never counts as a rotation.
FreeTransformHit hitTestFreeTransform (const FreeTransformProjection& project, const FreeTransformMesh& mesh,
                                       int grabbedColumn, int grabbedRow, juce::Point<float> p)
{
    FreeTransformHit hit;
    if (mesh.nodes.empty ())
        return hit;
    const int columns = mesh.columnLines (), rows = mesh.rowLines ();
    const auto screen = [&project] (MeshVector v) { return project (v.x, v.y); };

    float best = 1e9f;
    // Just the node grabbed last shows handles, so just its handles can be hit. The range check
    // covers a remembered node that the present mesh no longer has.
    if (grabbedColumn >= 0 && grabbedRow >= 0 && grabbedColumn < columns && grabbedRow < rows
        && mesh.nodeHandlesAt (grabbedColumn, grabbedRow).custom)
    {
        for (const int i : {1, 0, 3, 2}) // toward the next column, the previous, the next row, the previous
            if (const float d = p.getDistanceFrom (screen (meshHandlePosition (mesh, grabbedColumn, grabbedRow, i)));
                d <= 8.0f && d < best)
                best = d, hit.handle = i;
        if (hit.handle >= 0)
            return hit;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            // Corners reach 9 pixels and other nodes 8. The rotation ring below starts at 9, so
            // there is no dead gap between a corner and its ring.
            const bool corner = (c == 0 || c == columns - 1) && (r == 0 || r == rows - 1);
            const float d = p.getDistanceFrom (screen (mesh.node (c, r)));
            if (d <= (corner ? 9.0f : 8.0f) && d < best)
                best = d, hit.nodeColumn = c, hit.nodeRow = r;
        }
    if (hit.nodeColumn >= 0)
        return hit;

    // Edges can be curved, so the inside is tested against a path that follows them. It runs along
    // the lowest row, up the last column, back along the top row and down the first column; the
    // two return legs are sampled from 1 to 0 to keep it one unbroken loop.
    juce::Path outline;
    outline.startNewSubPath (screen (mesh.node (0, 0)));
    const auto follow = [&] (int c, int r, bool alongColumns, bool backwards)
    {
        for (int i = 1; i <= 24; ++i)
            outline.lineTo (screen (mesh.edgePoint (c, r, alongColumns, backwards ? 1.0 - i / 24.0 : i / 24.0)));
    };
    for (int c = 0; c + 1 < columns; ++c)
        follow (c, 0, true, false);
    for (int r = 0; r + 1 < rows; ++r)
        follow (columns - 1, r, false, false);
    for (int c = columns - 2; c >= 0; --c)
        follow (c, rows - 1, true, true);
    for (int r = rows - 2; r >= 0; --r)
        follow (0, r, false, true);
    outline.closeSubPath ();
    // Set before the lines are tested, so a line hit can report the inside as well; the callers
    // look at the lines first.
    hit.inside = outline.contains (p);

    // The nearest line of each direction is found by itself, within 5 pixels. One of them is
    // reported, the closer, and at equal distance the vertical one.
    float vertical = 1e9f, horizontal = 1e9f;
    int vLine = -1, hLine = -1;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r + 1 < rows; ++r)
            if (const float d = meshEdgeScreenDistance (project, mesh, c, r, false, p); d <= 5.0f && d < vertical)
                vertical = d, vLine = c;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
            if (const float d = meshEdgeScreenDistance (project, mesh, c, r, true, p); d <= 5.0f && d < horizontal)
                horizontal = d, hLine = r;
    if (hLine >= 0 && horizontal < vertical)
        hit.horizontalLine = hLine;
    else if (vLine >= 0)
        hit.verticalLine = vLine;
    if (hit.verticalLine >= 0 || hit.horizontalLine >= 0 || hit.inside)
        return hit;

    // Reached only away from nodes, lines and the inside. The ring runs from 9 to 26 pixels, and
    // where two rings overlap the first corner in this list is taken.
    const int corners[4][2] = {{0, 0}, {columns - 1, 0}, {columns - 1, rows - 1}, {0, rows - 1}};
    for (const auto& corner : corners)
        if (const float d = p.getDistanceFrom (screen (mesh.node (corner[0], corner[1]))); d >= 9.0f && d <= 26.0f)
        {
            hit.rotateZone = true;
            hit.rotateColumn = corner[0], hit.rotateRow = corner[1];
            break;
        }
    return hit;
}

// Widens the reach of the outer lines to 16 pixels, which makes it easier to place a slice from
// the border. It changes nothing if the hit test already found a handle, a node or a line.
void nearestFreeTransformBorder (const FreeTransformProjection& project, const FreeTransformMesh& mesh,
                                 juce::Point<float> p, FreeTransformHit& hit)
{
    if (hit.handle >= 0 || hit.nodeColumn >= 0 || hit.verticalLine >= 0 || hit.horizontalLine >= 0
        || mesh.nodes.empty ())
        return;
    const int columns = mesh.columnLines (), rows = mesh.rowLines ();
    const auto lineDistance = [&] (bool vertical, int line)
    {
        float d = 1e9f;
        // A vertical line has one segment between each two rows: four row lines make three
        // segments.
        const int segments = vertical ? rows - 1 : columns - 1;
        for (int s = 0; s < segments; ++s)
            d = std::min (
                d, meshEdgeScreenDistance (project, mesh, vertical ? line : s, vertical ? s : line, ! vertical, p));
        return d;
    };
    // Shared by both loops, so a horizontal border has to be at least as near as the vertical one
    // found before it, and then replaces it. At most one of the two is set in the end.
    float best = 16.0f;
    int vertical = -1, horizontal = -1;
    for (const int line : {0, columns - 1})
        if (const float d = lineDistance (true, line); d <= best)
            best = d, vertical = line, horizontal = -1;
    for (const int line : {0, rows - 1})
        if (const float d = lineDistance (false, line); d <= best)
            best = d, horizontal = line, vertical = -1;
    hit.verticalLine = vertical;
    hit.horizontalLine = horizontal;
}

FreeTransformHit RollFreeTransform::hitTest (juce::Point<float> p) const
{
    // The node grabbed last is passed in, as it is the one whose handles can be hit.
    return hitTestFreeTransform (projection (), mesh, lastColumn, lastRow, p);
}

void RollFreeTransform::nearestBorder (juce::Point<float> p, FreeTransformHit& hit) const
{
    nearestFreeTransformBorder (projection (), mesh, p, hit);
}

FreeTransformProjection RollFreeTransform::projection () const
{
    // The function holds a pointer to this object, so it must not be kept beyond it; the callers
    // here use it within a single call.
    return [this] (double beat, double pitch) { return calls.beatPitchToScreen (beat, pitch); };
}

//==================================================================== pointer

bool RollFreeTransform::mouseMove (const juce::MouseEvent& e)
{
    if (! mesh.active)
        return false;
    const auto p = e.position;
    hover = hitTest (p);
    // With Alt held, a press near the border makes a slice, so the hover takes the same wider
    // reach as mouseDown.
    if (e.mods.isAltDown ())
        nearestBorder (p, hover);
    // Which dashed lines the overlay shows: 1 is a vertical slice, 2 a horizontal one, 3 both and
    // 0 none.
    slicePreview = 0;
    const auto outerLine = [] (int i, int lines) { return i == 0 || i == lines - 1; };
    if (e.mods.isAltDown () && hover.handle < 0 && hover.nodeColumn < 0)
    {
        // The same point, with the same Shift snapping, that mouseDown will use, so the preview
        // shows where the slice will be added.
        const auto at = slicePoint (p, e.mods.isShiftDown ());
        double u = 0.5, v = 0.5;
        // A position that cannot be mapped into the mesh leaves the preview off.
        if (mesh.mapWorldToUnit (at.x, at.y, u, v))
        {
            previewU = u, previewV = v;
            // A slice runs across the border it starts from: the top or bottom edge gives a
            // vertical one, the left or right edge a horizontal one. In the open inside both are
            // offered.
            if (outerLine (hover.horizontalLine, mesh.rowLines ()))
                slicePreview = 1;
            else if (outerLine (hover.verticalLine, mesh.columnLines ()))
                slicePreview = 2;
            else if (hover.inside && hover.verticalLine < 0 && hover.horizontalLine < 0)
                slicePreview = 3;
        }
    }
    const auto snapSuffix = juce::String (mesh.snapTime || mesh.snapPitch ? "Ctrl: no snap" : "Ctrl: snap");
    const auto interior = [] (int i, int lines) { return i > 0 && i < lines - 1; };
    juce::MouseCursor cursor = juce::MouseCursor::NormalCursor;
    juce::String text = idleText;
    const std::pair<juce::Rectangle<float>, const char*> tips[] = {
        {rects.applyButton, "Apply the transform (Enter)"},
        {rects.cancelButton, "Cancel and restore (Esc)"},
        {rects.movePoints, "Move points: existing pitch points ride the mesh (exact for scale/rotate)"},
        {rects.refit, "Refit: resample the curve through the warp with the fewest points that match"},
        {rects.snapTime, "Snap TIME: nodes and handles land on the beat grid (Ctrl while dragging inverts)"},
        {rects.snapPitch, "Snap PITCH: nodes and handles land on pitch centres (Ctrl while dragging inverts)"}};
    // The chain follows the order in which mouseDown tries the same areas, so the line and the
    // cursor describe what a press would do. Over an empty part of the panel the present text
    // stays.
    if (rects.panel.contains (p) || rects.hint.contains (p))
    {
        cursor = juce::MouseCursor::PointingHandCursor;
        text = statusText;
        for (const auto& [r, tip] : tips)
            if (r.contains (p))
                text = tip;
    }
    else if (inRulerStrip (p))
        text = "Ruler: click to move the playhead  |  Enter: apply  |  Esc: cancel";
    else if (hover.handle >= 0)
    {
        cursor = juce::MouseCursor::CrosshairCursor;
        text = "Drag handle: its twin mirrors  |  Alt+drag: break the pair  |  Shift+click: re-link  |  Shift+drag: "
               "rotate/scale all four  |  "
               + snapSuffix;
    }
    else if (e.mods.isAltDown () && hover.nodeColumn >= 0)
    {
        cursor = juce::MouseCursor::CrosshairCursor;
        text = "Alt+drag: curve this node (bezier handles)  |  Alt+click: straighten it  |  middle-drag does the same";
    }
    else if (e.mods.isAltDown ()
             && (interior (hover.verticalLine, mesh.columnLines ())
                 || interior (hover.horizontalLine, mesh.rowLines ())))
    {
        cursor = calls.toolCursor (3);
        text = "Alt+click: remove this slice";
    }
    else if (e.mods.isAltDown () && (hover.verticalLine >= 0 || hover.horizontalLine >= 0 || hover.inside))
    {
        cursor = calls.toolCursor (3);
        text = hover.horizontalLine >= 0 ? "Alt+click: add a vertical slice here"
               : hover.verticalLine >= 0 ? "Alt+click: add a horizontal slice here"
                                         : "Alt+click: add a vertical + horizontal slice here";
        text << (e.mods.isShiftDown () ? "  (snapped)" : "  |  Shift: snap");
    }
    else if (hover.nodeColumn >= 0)
    {
        cursor = juce::MouseCursor::PointingHandCursor;
        text = "Drag node  |  Shift: mirror (sideways pairs across, up/down pairs above/below)  |  Alt+drag: curve, "
               "Alt+click: straighten  |  "
               + snapSuffix;
        // Either coordinate being interior is enough, so a node on the border can still lose the
        // one slice that ends in it.
        if (interior (hover.nodeColumn, mesh.columnLines ()) || interior (hover.nodeRow, mesh.rowLines ()))
            text << "  |  Right-click / Delete: remove its slices";
    }
    else if (hover.verticalLine >= 0 || hover.horizontalLine >= 0)
    {
        cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;
        text = "Drag line  |  Shift: the line across mirrors  |  Alt+click: slice";
        if (interior (hover.verticalLine, mesh.columnLines ()) || interior (hover.horizontalLine, mesh.rowLines ()))
            text << "  |  Right-click: remove this slice";
    }
    else if (hover.rotateZone)
    {
        cursor = juce::MouseCursor::CrosshairCursor;
        text = "Drag to rotate  |  Shift: 15 degree steps";
    }
    else if (hover.inside)
    {
        cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;
        text = "Drag to move the whole selection  |  Enter: apply  |  Esc: cancel";
    }
    roll.surface.setMouseCursor (cursor);
    // Compared first, since this runs on every move and each call to setStatus sends a toast.
    if (text != statusText)
        setStatus (text);
    roll.surface.repaint ();
    return true;
}

bool RollFreeTransform::mouseDown (const juce::MouseEvent& e)
{
    // Cleared even when the mode is off, so a flag from an earlier press cannot reach this one's
    // drag or release.
    pressPassedOn = gestureStepPushed = false;
    if (! mesh.active)
        return false;
    const auto p = e.position;
    auto& settings = AppSettings::instance ();
    // The panel lies over the notes, so a press on it is used up even between its buttons.
    if (rects.panel.contains (p))
    {
        if (rects.applyButton.contains (p))
            calls.applyFreeTransform ();
        else if (rects.cancelButton.contains (p))
            cancel ();
        else if (rects.movePoints.contains (p) || rects.refit.contains (p))
        {
            mesh.mode = rects.refit.contains (p) ? FreeTransformMesh::modeRefit : FreeTransformMesh::modeMovePoints;
            calls.reapplyFreeTransform ();
        }
        else if (rects.snapTime.contains (p))
        {
            mesh.snapTime = ! mesh.snapTime;
            // Stored at once as well as set in the mesh, so the next transform starts with the
            // same choice.
            settings.set (&AppSettings::freeTransformSnapX2, mesh.snapTime);
        }
        else if (rects.snapPitch.contains (p))
        {
            mesh.snapPitch = ! mesh.snapPitch;
            settings.set (&AppSettings::freeTransformSnapY2, mesh.snapPitch);
        }
        roll.surface.repaint ();
        return true;
    }
    if (rects.hint.contains (p))
    {
        if (rects.hintClose.contains (p))
        {
            settings.set (&AppSettings::shiftScaleHintDismissed2, true);
            // Emptied now, so the hint takes no further press before the next paint lays the panel
            // out again.
            rects.hint = rects.hintClose = {};
            roll.surface.repaint ();
        }
        return true;
    }
    const auto& g = roll.view.geometry;
    const float gridTop = (float) g.headerHeight, gridLeft = (float) g.keysWidth;
    if (inRulerStrip (p) && ! e.mods.isRightButtonDown ())
    {
        pressPassedOn = true; // the roll moves its playhead, and the drag that follows is its own
        return false;
    }
    auto hit = hitTest (p);
    const bool inGrid = p.x >= gridLeft && p.y >= gridTop;
    // A right press removes the slices under it and is used up either way. The redo list goes only
    // if something was in fact removed.
    if (e.mods.isRightButtonDown ())
    {
        if (inGrid && calls.removeSlicesAt (hit.nodeColumn, hit.nodeRow, hit.verticalLine, hit.horizontalLine))
            mesh.redoSteps.clear ();
        return true;
    }
    // Presses over the keys or the rest of the header are swallowed without starting a gesture.
    if (! inGrid)
        return true;
    pressPoint = p;
    // The drag works out positions from this copy, not from the nodes as last moved. That keeps
    // rounding and snapping from adding up, and lets a node return exactly to its start.
    pressNodes = mesh.nodes;
    mirrorAxis = 0, twinColumn = twinRow = twinLine = -1;
    pendingPick = curvedByAlt = false;
    dragHandle = -1;
    // A gesture's step is trimmed to the limit at the release, once it is known to be kept.
    const auto pushGestureStep = [this]
    {
        // Taken before the gesture changes anything. mouseUp compares the mesh with it and removes
        // it if nothing came of the press, so a plain click costs neither an undo step nor the
        // oldest one on a full list.
        mesh.undoSteps.push_back (mesh.snapshot ());
        gestureStepPushed = true;
    };
    if (hit.handle >= 0)
    {
        pushGestureStep ();
        gesture = Gesture::handle;
        // A handle hit belongs to the node grabbed last, as the hit test offers no other node's
        // handles.
        dragColumn = lastColumn, dragRow = lastRow;
        dragHandle = hit.handle;
        breakAtPress = e.mods.isAltDown ();
        shiftAtPress = e.mods.isShiftDown ();
        savedHandles = mesh.nodeHandlesAt (dragColumn, dragRow);
        return true;
    }
    if (hit.nodeColumn >= 0 && (e.mods.isAltDown () || e.mods.isMiddleButtonDown ()))
    {
        pushGestureStep ();
        // Comes after the step was pushed, so undo brings the node back as it was, and before the
        // handles are saved, so a Shift drag turns the new ones.
        curveNode (hit.nodeColumn, hit.nodeRow);
        savedHandles = mesh.nodeHandlesAt (hit.nodeColumn, hit.nodeRow);
        gesture = Gesture::handle;
        dragColumn = lastColumn = hit.nodeColumn;
        dragRow = lastRow = hit.nodeRow;
        // Until the drag picks a direction no handle is chosen, and a release in that state
        // straightens the node.
        pendingPick = curvedByAlt = true;
        breakAtPress = shiftAtPress = false;
        reapply ();
        return true;
    }
    if (e.mods.isMiddleButtonDown ())
    {
        // Off a node the middle button pans the view as it does elsewhere; the mesh stays put.
        calls.startViewPan (p, e.mods, e.getNumberOfClicks ());
        // The press is used up here, but this flag makes mouseDrag and mouseUp return false, which
        // leaves the rest of the pan to the roll.
        pressPassedOn = true;
        return true;
    }
    if (e.mods.isAltDown ())
    {
        // Changes hit itself, so the tests below see a nearby border as if it had been hit
        // directly.
        nearestBorder (p, hit);
        pushGestureStep ();
        if (hit.verticalLine > 0 && hit.verticalLine < mesh.columnLines () - 1)
        {
            mesh.removeSlice (true, hit.verticalLine - 1);
            reapply ();
        }
        else if (hit.horizontalLine > 0 && hit.horizontalLine < mesh.rowLines () - 1)
        {
            mesh.removeSlice (false, hit.horizontalLine - 1);
            reapply ();
        }
        else if (hit.nodeColumn < 0)
        {
            const auto at = slicePoint (p, e.mods.isShiftDown ());
            double u = 0.5, v = 0.5;
            const bool found = mesh.mapWorldToUnit (at.x, at.y, u, v);
            const int lastRowLine = mesh.rowLines () - 1, lastColumnLine = mesh.columnLines () - 1;
            // Counted before and after, so the notes are warped again only if a slice was really
            // added. If none was, mouseUp finds the mesh unchanged and drops the step.
            const auto slices = mesh.columns.size () + mesh.rows.size ();
            if (found && (hit.horizontalLine == 0 || hit.horizontalLine == lastRowLine))
                mesh.addSlice (true, u);
            else if (found && (hit.verticalLine == 0 || hit.verticalLine == lastColumnLine))
                mesh.addSlice (false, v);
            else if (found && hit.inside)
            {
                mesh.addSlice (true, u);
                mesh.addSlice (false, v);
            }
            if (mesh.columns.size () + mesh.rows.size () != slices)
                reapply ();
        }
        return true;
    }
    // Pushed for any plain press, even one that starts no gesture; mouseUp takes it back if the
    // mesh stays the same.
    pushGestureStep ();
    if (hit.nodeColumn >= 0)
    {
        gesture = Gesture::node;
        dragColumn = lastColumn = hit.nodeColumn;
        dragRow = lastRow = hit.nodeRow;
    }
    else if (hit.verticalLine >= 0)
    {
        gesture = Gesture::columnLine;
        dragLine = hit.verticalLine;
        lastColumn = lastRow = -1;
    }
    else if (hit.horizontalLine >= 0)
    {
        gesture = Gesture::rowLine;
        dragLine = hit.horizontalLine;
    }
    else if (hit.rotateZone)
    {
        gesture = Gesture::rotate;
        const int c = mesh.columnLines () - 1, r = mesh.rowLines () - 1;
        // The pivot is the mean of the four corners on screen, each counting a quarter: corners at
        // x 0, 100, 100 and 0 give 50. It is fixed at the press, so the centre does not wander
        // while the mesh turns.
        pivot = {};
        for (const auto& corner : {mesh.node (0, 0), mesh.node (c, 0), mesh.node (c, r), mesh.node (0, r)})
            pivot += beatPitchToScreen (corner.x, corner.y) * 0.25f;
        startAngle = std::atan2 ((double) (p.y - pivot.y), (double) (p.x - pivot.x));
        angleDegrees = 0.0;
    }
    else if (hit.inside)
        gesture = Gesture::wholeMesh;
    else
        gesture = Gesture::none;
    return true;
}

bool RollFreeTransform::inRulerStrip (juce::Point<float> p) const
{
    const auto& g = roll.view.geometry;
    const float gridTop = (float) g.headerHeight;
    // The ruler is the lowest part of the header, right of the keys. With a header of 50 pixels
    // and a ruler row of 20, it takes y from 30 up to, but not including, 50.
    return p.x >= (float) g.keysWidth && p.y < gridTop && p.y >= gridTop - (float) g.headerTimelineRowHeight;
}

// Puts mirrored nodes back where they were at the press. Needed when Shift is let go in mid-drag
// or the twin changes; without it they would stay at their last mirrored place. It reads
// pressNodes by mesh index, so both must have the same layout, which mouseDrag checks first.
void RollFreeTransform::restoreTwin ()
{
    if (gesture == Gesture::node && twinColumn >= 0)
        nodeAt (twinColumn, twinRow) = pressNodes[(std::size_t) mesh.nodeIndex (twinColumn, twinRow)];
    if ((gesture == Gesture::columnLine || gesture == Gesture::rowLine) && twinLine >= 0)
        for (int i = 0; i < (gesture == Gesture::columnLine ? mesh.rowLines () : mesh.columnLines ()); ++i)
        {
            const int c = gesture == Gesture::columnLine ? twinLine : i,
                      r = gesture == Gesture::columnLine ? i : twinLine;
            nodeAt (c, r) = pressNodes[(std::size_t) mesh.nodeIndex (c, r)];
        }
    twinColumn = twinRow = twinLine = -1;
}

bool RollFreeTransform::mouseDrag (const juce::MouseEvent& e)
{
    if (! mesh.active || pressPassedOn)
        return false;
    // A mesh whose node count changed since the press, for instance through an undo key during the
    // drag, no longer fits the saved nodes, so the rest of the drag does nothing.
    if (gesture == Gesture::none || pressNodes.size () != mesh.nodes.size ())
        return true;
    const bool ctrl = e.mods.isCtrlDown (), shift = e.mods.isShiftDown ();
    const auto p = e.position;
    const auto saved = [this] (int c, int r) { return pressNodes[(std::size_t) mesh.nodeIndex (c, r)]; };
    const int lastC = mesh.columnLines () - 1, lastR = mesh.rowLines () - 1;
    // Of the moved nodes (a column, a row, or all), the one saved nearest the press.
    const auto nearestSaved = [&] (int column, int row)
    {
        // A column or row of -1 lets every one through, so the same search serves a single line
        // and the whole mesh.
        MeshVector best = pressNodes.front ();
        float bestDistance = 1e30f;
        for (int r = 0; r <= lastR; ++r)
            for (int c = 0; c <= lastC; ++c)
                if ((column < 0 || c == column) && (row < 0 || r == row))
                {
                    const auto v = saved (c, r);
                    if (const float d = beatPitchToScreen (v.x, v.y).getDistanceFrom (pressPoint); d < bestDistance)
                        best = v, bestDistance = d;
                }
        return best;
    };
    // A delta that lands a reference point on the snapped position.
    const auto snappedDelta = [&] (MeshVector reference)
    {
        // Only the reference node is snapped and the others take the same shift, so the shape
        // between them stays. On a grid of one beat, a reference at 4.1 with the pointer moved by
        // 0.8 goes to 4.9, snaps to 5, and everything moves by 0.9.
        const auto pressed = screenToBeatPitch (pressPoint), now = screenToBeatPitch (p);
        const auto target = snapped ({reference.x + now.x - pressed.x, reference.y + now.y - pressed.y}, ctrl);
        return MeshVector{target.x - reference.x, target.y - reference.y};
    };
    switch (gesture)
    {
        case Gesture::node:
        {
            const auto from = saved (dragColumn, dragRow);
            const auto to = snapped (screenToBeatPitch (p), ctrl);
            nodeAt (dragColumn, dragRow) = to;
            if (! shift)
                restoreTwin ();
            else
            {
                // The axis is settled by the first 6 pixels of movement with Shift and then kept
                // until the release, so the twin does not jump between two nodes. Sideways gives
                // 1, up or down gives 2.
                if (mirrorAxis == 0 && (std::abs (p.x - pressPoint.x) >= 6.0f || std::abs (p.y - pressPoint.y) >= 6.0f))
                    mirrorAxis = std::abs (p.x - pressPoint.x) >= std::abs (p.y - pressPoint.y) ? 1 : 2;
                // The twin is counted from the other end: with four column lines, 0 pairs with 3
                // and 1 with 2. A node on the middle line of an odd number would be its own twin
                // and gets none.
                const int c = mirrorAxis == 1 ? lastC - dragColumn : dragColumn;
                const int r = mirrorAxis == 2 ? lastR - dragRow : dragRow;
                if (mirrorAxis != 0 && (c != dragColumn || r != dragRow))
                {
                    if (c != twinColumn || r != twinRow)
                        restoreTwin ();
                    twinColumn = c, twinRow = r;
                    const auto base = saved (c, r);
                    // The twin moves against the node along the mirror axis and with it along the
                    // other. For a move of (+0.5, +1), the sideways twin moves by (-0.5, +1) and
                    // the one above or below by (+0.5, -1).
                    const double dx = to.x - from.x, dy = to.y - from.y;
                    nodeAt (c, r) =
                        mirrorAxis == 1 ? MeshVector{base.x - dx, base.y + dy} : MeshVector{base.x + dx, base.y - dy};
                }
                else
                    restoreTwin ();
            }
            break;
        }
        case Gesture::columnLine:
        case Gesture::rowLine:
        {
            const bool columns = gesture == Gesture::columnLine;
            const int count = columns ? mesh.rowLines () : mesh.columnLines ();
            // All nodes of the line get one shift, taken from the node nearest the press, so a
            // bent line keeps its bend.
            const auto d = snappedDelta (nearestSaved (columns ? dragLine : -1, columns ? -1 : dragLine));
            for (int i = 0; i < count; ++i)
            {
                const int c = columns ? dragLine : i, r = columns ? i : dragLine;
                const auto base = saved (c, r);
                nodeAt (c, r) = {base.x + d.x, base.y + d.y};
            }
            // The line opposite, counted from the other end. The middle line of an odd number is
            // its own opposite and is dragged alone, even with Shift.
            const int twin = columns ? lastC - dragLine : lastR - dragLine;
            if (shift && twin != dragLine)
            {
                twinLine = twin;
                for (int i = 0; i < count; ++i)
                {
                    const int c = columns ? twin : i, r = columns ? i : twin;
                    const auto base = saved (c, r);
                    nodeAt (c, r) =
                        columns ? MeshVector{base.x - d.x, base.y + d.y} : MeshVector{base.x + d.x, base.y - d.y};
                }
            }
            else
                restoreTwin ();
            break;
        }
        case Gesture::wholeMesh:
        {
            const auto d = snappedDelta (nearestSaved (-1, -1));
            for (std::size_t i = 0; i < mesh.nodes.size (); ++i)
                mesh.nodes[i] = {pressNodes[i].x + d.x, pressNodes[i].y + d.y};
            break;
        }
        case Gesture::rotate:
        {
            double angle = std::atan2 ((double) (p.y - pivot.y), (double) (p.x - pivot.x)) - startAngle;
            // A twelfth of pi is 15 degrees. A turn of 20 degrees rounds to one step and becomes
            // 15.
            if (shift)
                angle = std::round (angle / (pi / 12.0)) * (pi / 12.0);
            angleDegrees = angle * 180.0 / pi;
            const float cs = (float) std::cos (angle), sn = (float) std::sin (angle);
            for (std::size_t i = 0; i < mesh.nodes.size (); ++i)
            {
                // Turned in pixels around the pivot and then projected back to beats and pitch.
                // The y axis points down on screen, so a positive angle turns clockwise.
                const auto s = beatPitchToScreen (pressNodes[i].x, pressNodes[i].y) - pivot;
                mesh.nodes[i] =
                    screenToBeatPitch (pivot + juce::Point<float> (s.x * cs - s.y * sn, s.x * sn + s.y * cs));
            }
            break;
        }
        case Gesture::handle:
            dragHandleTo (p, ctrl, shift);
            break;
        case Gesture::none:
            break;
    }
    // The notes follow on each drag event, worked out from the saved originals and the mesh as it
    // is now.
    reapply ();
    return true;
}

bool RollFreeTransform::mouseUp (const juce::MouseEvent& e)
{
    // A press the roll took over is released by the roll too; the exchange also clears the flag
    // for the next press.
    if (! mesh.active || std::exchange (pressPassedOn, false))
        return false;
    // Must run before the comparison below, as a click on a handle can still change the mesh.
    if (gesture == Gesture::handle)
        endHandleClick (e.position);
    if (std::exchange (gestureStepPushed, false) && ! mesh.undoSteps.empty ())
    {
        // An unchanged mesh means that the press did nothing: its step goes and redo stays
        // possible. Only a real change ends the redo list.
        if (mesh.equalsStep (mesh.undoSteps.back ()))
            mesh.undoSteps.pop_back ();
        else
            mesh.redoSteps.clear ();
        // The limit is applied here because the press pushed its step without trimming.
        while ((int) mesh.undoSteps.size () > FreeTransformMesh::maxUndoSteps)
            mesh.undoSteps.erase (mesh.undoSteps.begin ());
    }
    angleDegrees = 0.0;
    // The node grabbed last is not reset, so its handles stay on show and Delete still knows which
    // slices are meant.
    gesture = Gesture::none;
    mirrorAxis = 0, twinColumn = twinRow = twinLine = -1;
    dragHandle = -1;
    pendingPick = curvedByAlt = breakAtPress = shiftAtPress = false;
    pressNodes.clear ();
    roll.surface.repaint ();
    return true;
}

//==================================================================== overlay

void RollFreeTransform::drawFreeTransformPanel (juce::Graphics& g)
{
    if (! mesh.active || mesh.nodes.empty ())
        return;
    const auto& geo = roll.view.geometry;
    const auto area = geo.noteArea ();
    const auto accent = Theme::get ().accent (), accent2 = Theme::get ().accent2 ();
    const int columns = mesh.columnLines (), rows = mesh.rowLines ();
    const auto screen = [this] (MeshVector v) { return beatPitchToScreen (v.x, v.y); };
    // Everything, handles, readout and panel included, stays over the note area's columns.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (juce::Rectangle<float> (area.getX (), area.getY (), area.getWidth (),
                                                (float) roll.surface.getHeight () - area.getY ())
                            .getSmallestIntegerContainer ());
    const auto edge = [&] (int c, int r, bool alongColumns)
    {
        juce::Path path;
        path.startNewSubPath (screen (mesh.edgePoint (c, r, alongColumns, 0.0)));
        for (int i = 1; i <= 24; ++i)
            path.lineTo (screen (mesh.edgePoint (c, r, alongColumns, i / 24.0)));
        const int line = alongColumns ? r : c, lines = alongColumns ? rows : columns;
        // The border is drawn heavier than the slices. A hovered or dragged line, and the twin
        // that moves with it, is lit and heaviest.
        const bool outer = line == 0 || line == lines - 1;
        const bool lit = alongColumns ? (hover.horizontalLine == line
                                         || (gesture == Gesture::rowLine && (dragLine == line || twinLine == line)))
                                      : (hover.verticalLine == line
                                         || (gesture == Gesture::columnLine && (dragLine == line || twinLine == line)));
        const float width = lit ? 2.6f : outer ? 2.0f : 1.2f;
        // A dark copy, slightly wider and one pixel lower, goes down first and keeps the line
        // readable over bright notes.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
        g.strokePath (path, juce::PathStrokeType (width + 1.0f), juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (lit ? juce::Colour (amber) : accent2.withAlpha (outer ? 0.95f : 0.7f));
        g.strokePath (path, juce::PathStrokeType (width));
    };
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r + 1 < rows; ++r)
            edge (c, r, false);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
            edge (c, r, true);
    if (slicePreview != 0)
    {
        const auto dashedCurve = [&] (bool constantU)
        {
            juce::Path curve, dashed;
            // The line is sampled through the mesh's own mapping, so the dashed preview bends with
            // the warp as the slice will.
            for (int i = 0; i <= 24; ++i)
            {
                const auto w =
                    constantU ? mesh.mapUnitToWorld (previewU, i / 24.0) : mesh.mapUnitToWorld (i / 24.0, previewV);
                i == 0 ? curve.startNewSubPath (screen (w)) : curve.lineTo (screen (w));
            }
            const float dashes[] = {5.0f, 4.0f};
            juce::PathStrokeType (1.6f).createDashedStroke (dashed, curve, dashes, 2);
            g.setColour (juce::Colour (amber).withAlpha (0.9f));
            g.fillPath (dashed);
        };
        // A preview of 3 passes both tests and draws both lines; 1 and 2 draw one each.
        if (slicePreview != 2)
            dashedCurve (true);
        if (slicePreview != 1)
            dashedCurve (false);
    }
    // Joins the dragged node to its mirror, so that it is plain which node moves along.
    if (gesture == Gesture::node && twinColumn >= 0)
    {
        juce::Path link;
        link.startNewSubPath (screen (mesh.node (dragColumn, dragRow)));
        link.lineTo (screen (mesh.node (twinColumn, twinRow)));
        juce::Path dashed;
        const float dashes[] = {4.0f, 4.0f};
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, link, dashes, 2);
        g.setColour (juce::Colour (amber).withAlpha (0.6f));
        g.fillPath (dashed);
    }
    // Slightly larger than the note area, so that a node just past its edge is still drawn; nodes
    // further out are skipped.
    const auto nodeArea = area.expanded (7.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const auto s = screen (mesh.node (c, r));
            if (! nodeArea.contains (s))
                continue;
            const bool corner = (c == 0 || c == columns - 1) && (r == 0 || r == rows - 1);
            const bool lit = (hover.nodeColumn == c && hover.nodeRow == r)
                             || (gesture == Gesture::node
                                 && ((dragColumn == c && dragRow == r) || (twinColumn == c && twinRow == r)));
            // A lit corner gets 5 + 1 + 1.5 = 7.5 pixels, an ordinary inner node 5.
            const float radius = 5.0f + (corner ? 1.0f : 0.0f) + (lit ? 1.5f : 0.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
            g.fillEllipse (s.x - radius, s.y - radius + 1.0f, radius * 2.0f, radius * 2.0f);
            g.setColour (juce::Colours::white);
            g.fillEllipse (s.x - radius, s.y - radius, radius * 2.0f, radius * 2.0f);
            g.setColour (lit ? juce::Colour (amber) : corner ? accent2 : accent2.withAlpha ((juce::uint8) 217));
            g.drawEllipse (s.x - radius, s.y - radius, radius * 2.0f, radius * 2.0f, corner ? 2.0f : 1.4f);
        }
    // The same conditions as in the hit test, so a handle is drawn exactly when it can be grabbed.
    if (lastColumn >= 0 && lastRow >= 0 && lastColumn < columns && lastRow < rows
        && mesh.nodeHandlesAt (lastColumn, lastRow).custom)
    {
        const auto& h = mesh.nodeHandlesAt (lastColumn, lastRow);
        const auto from = screen (mesh.node (lastColumn, lastRow));
        for (const int i : {1, 0, 3, 2})
        {
            const bool lit = hover.handle == i || (gesture == Gesture::handle && dragHandle == i);
            const auto end = screen (meshHandlePosition (mesh, lastColumn, lastRow, i));
            juce::Path line;
            line.startNewSubPath (from);
            line.lineTo (end);
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.strokePath (line, juce::PathStrokeType (1.6f), juce::AffineTransform::translation (0.0f, 1.0f));
            const auto colour = juce::Colour (lit ? amber : 0xfff97316u);
            g.setColour (colour.withAlpha (0.7f));
            // A dashed arm shows a parted pair. Handles 0 and 1 follow the column flag, 2 and 3
            // the row flag.
            if (i < 2 ? h.columnPairBroken : h.rowPairBroken)
            {
                juce::Path dashed;
                const float dashes[] = {4.0f, 3.0f};
                juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
                g.fillPath (dashed);
            }
            else
                g.strokePath (line, juce::PathStrokeType (1.0f));
            const float radius = (4.0f + (lit ? 1.5f : 0.0f)) * 1.3f;
            drawStarMarker (g, end.translated (0.0f, 1.0f), radius, juce::Colours::black.withAlpha (0.5f), 0.0f, 0.0f);
            drawStarMarker (g, end, radius, colour, 0.8f, 1.0f);
        }
    }
    if (gesture == Gesture::rotate)
    {
        const auto text = juce::String (angleDegrees, 1) + juce::String::fromUTF8 ("\xc2\xb0");
        const auto font = makeUiFont (11.0f);
        const float w = font.getStringWidthFloat (text) + 14.0f;
        // The readout sits on the pivot, which stays still during the turn; the width leaves 7
        // pixels on either side of the text.
        const juce::Rectangle<float> pill (pivot.x - w / 2.0f, pivot.y - 10.0f, w, 20.0f);
        g.setColour (juce::Colour (0xe0101623));
        g.fillRoundedRectangle (pill, 5.0f);
        g.setColour (juce::Colour (amber));
        g.setFont (font);
        g.drawText (text, pill, juce::Justification::centred, false);
    }

    // The panel above the mesh, and the hint under it until it is dismissed.
    const float left = area.getX () + 6.0f, right = area.getRight ();
    // The panel is placed by the highest and the leftmost node, so it follows the mesh as it is
    // warped, not the first box.
    float meshTop = 1e9f, meshLeft = 1e9f;
    for (const auto& n : mesh.nodes)
    {
        const auto s = screen (n);
        meshTop = std::min (meshTop, s.y), meshLeft = std::min (meshLeft, s.x);
    }
    const auto hintText =
        juce::String ("Shift+drag a node: its mirror follows  |  Alt+drag a node: curve it, Alt+click: straighten");
    const auto hintFont = makeUiFont (11.0f);
    const bool hintShown = ! AppSettings::instance ().shiftScaleHintDismissed2;
    const float k = std::max (area.getWidth () - 12.0f, 120.0f);
    const float textW = hintFont.getStringWidthFloat (hintText);
    // The hint takes no height once dismissed, 26 pixels on one line and 44 when the text has to
    // break into two.
    const float hintH = ! hintShown ? 0.0f : k < textW + 32.0f ? 44.0f : 26.0f;
    // The panel starts level with the mesh but stays within the note area. With the area from x 60
    // to 860, left is 66 and the furthest start is 860 - 451 - 6 = 403: a mesh at 200 gives 200,
    // one at 500 gives 403. In an area too narrow for the panel, the left edge wins.
    const float px = meshLeft < left ? left : std::min (std::max (right - 451.0f - 6.0f, left), meshLeft);
    // Leaves 30 pixels between hint and mesh: with the mesh top at 300 and a hint of 26, the panel
    // starts at 300 - 36 - 26 - 30 = 208.
    float py = meshTop - 36.0f - hintH - 30.0f;
    // Without room above, the panel moves just inside the top of the mesh, but no lower than lets
    // panel and hint fit above the bottom of the area.
    if (py < area.getY () + 4.0f)
        py = std::min (meshTop + 16.0f, area.getBottom () - 36.0f - hintH - 4.0f);
    const juce::Rectangle<float> panel (px, py, 451.0f, 36.0f);
    // Emptied and laid out anew in each paint. The pointer methods read these rectangles, so a
    // part that is not drawn stays empty and cannot be pressed.
    rects = {};
    rects.panel = panel;
    g.setColour (juce::Colour (0x55000000));
    g.fillRoundedRectangle (panel.translated (0.0f, 2.0f), 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf4141c2c), px, py, juce::Colour (0xf40b111c), px,
                                             panel.getBottom (), false));
    g.fillRoundedRectangle (panel, 7.0f);
    g.setColour (juce::Colour (0x2affffff));
    g.drawRoundedRectangle (panel, 7.0f, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (px + 7.0f, py + 1.0f, 451.0f - 14.0f, 1.0f);

    const float y = py + 6.0f;
    const juce::Rectangle<float> modeSwitch (px + 8.0f, y, 166.0f, 24.0f);
    // The two halves fill the switch exactly: 104 + 62 = 166.
    rects.movePoints = {px + 8.0f, y, 104.0f, 24.0f};
    rects.refit = {px + 112.0f, y, 62.0f, 24.0f};
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRoundedRectangle (modeSwitch, 5.0f);
    g.setColour (juce::Colour (0x22ffffff));
    g.drawRoundedRectangle (modeSwitch, 5.0f, 0.8f);
    g.setFont (makeUiFont (10.5f));
    for (const bool refit : {false, true})
    {
        const auto r = refit ? rects.refit : rects.movePoints;
        // True for the half that matches the mode: in refit mode the test reads true == true for
        // REFIT and true == false for MOVE POINTS.
        const bool on = (mesh.mode == FreeTransformMesh::modeRefit) == refit;
        if (on)
        {
            const auto inner = r.reduced (1.5f);
            g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 140), inner.getX (), inner.getY (),
                                                     accent.withAlpha ((juce::uint8) 76), inner.getX (),
                                                     inner.getBottom (), false));
            g.fillRoundedRectangle (inner, 4.0f);
            g.setColour (accent.withAlpha ((juce::uint8) 0xe6));
            g.drawRoundedRectangle (inner, 4.0f, 0.8f);
        }
        g.setColour (on ? juce::Colours::white : juce::Colour (muted));
        g.drawText (refit ? "REFIT" : "MOVE POINTS", r, juce::Justification::centred, false);
    }
    rects.snapTime = {px + 180.0f, y, 30.0f, 24.0f};
    rects.snapPitch = {px + 212.0f, y, 30.0f, 24.0f};
    for (const bool pitch : {false, true})
    {
        const auto r = pitch ? rects.snapPitch : rects.snapTime;
        const bool on = pitch ? mesh.snapPitch : mesh.snapTime;
        if (on)
            g.setGradientFill (juce::ColourGradient (juce::Colour (amber).withAlpha ((juce::uint8) 107), r.getX (),
                                                     r.getY (), juce::Colour (amber).withAlpha ((juce::uint8) 56),
                                                     r.getX (), r.getBottom (), false));
        else
            g.setColour (juce::Colour (0x12ffffff));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (on ? juce::Colour (amber).withAlpha ((juce::uint8) 0xe6) : juce::Colour (0x22ffffff));
        g.drawRoundedRectangle (r, 5.0f, 0.8f);
        const auto icon = on ? juce::Colours::white : juce::Colour (muted);
        const float cx = r.getCentreX (), cy = r.getCentreY ();
        juce::Path magnet;
        // Off, the magnet is drawn 2 pixels higher with short legs; on, it sits lower with long
        // ones, so the state shows in the shape as well as in the colour.
        const float lift = on ? 0.0f : 2.0f, legs = on ? 4.0f : 1.0f;
        // The arc is the upper half of a circle of radius 2.6 around cx - 6, so its ends lie at cx
        // - 8.6 and cx - 3.4, where the two legs begin.
        magnet.addCentredArc (cx - 6.0f, cy - lift, 2.6f, 2.6f, 0.0f, -juce::MathConstants<float>::halfPi,
                              juce::MathConstants<float>::halfPi, true);
        magnet.startNewSubPath (cx - 8.6f, cy - lift);
        magnet.lineTo (cx - 8.6f, cy - lift + legs);
        magnet.startNewSubPath (cx - 3.4f, cy - lift);
        magnet.lineTo (cx - 3.4f, cy - lift + legs);
        juce::Path arrow;
        // The arrow shows the axis that snaps: upright for pitch, level for time.
        const juce::Point<float> a (pitch ? cx + 5.0f : cx, pitch ? cy - 5.0f : cy),
            b (pitch ? cx + 5.0f : cx + 10.0f, pitch ? cy + 5.0f : cy);
        arrow.startNewSubPath (a);
        arrow.lineTo (b);
        const float h = 2.4f;
        if (pitch)
        {
            arrow.startNewSubPath (a.x - h, a.y + h), arrow.lineTo (a), arrow.lineTo (a.x + h, a.y + h);
            arrow.startNewSubPath (b.x - h, b.y - h), arrow.lineTo (b), arrow.lineTo (b.x + h, b.y - h);
        }
        else
        {
            arrow.startNewSubPath (a.x + h, a.y - h), arrow.lineTo (a), arrow.lineTo (a.x + h, a.y + h);
            arrow.startNewSubPath (b.x - h, b.y - h), arrow.lineTo (b), arrow.lineTo (b.x - h, b.y + h);
        }
        g.setColour (icon);
        g.strokePath (magnet, juce::PathStrokeType (1.4f));
        g.strokePath (arrow, juce::PathStrokeType (1.4f));
    }
    g.setColour (juce::Colour (0x22ffffff));
    g.fillRect (px + 248.0f, y + 1.0f, 1.0f, 22.0f);
    rects.applyButton = {px + 255.0f, y, 92.0f, 24.0f};
    rects.cancelButton = {px + 351.0f, y, 92.0f, 24.0f};
    const auto channel = [&accent] (float k2, bool lighter)
    {
        // Shades one colour channel toward white or toward black; the nearer k2 is to 1, the
        // smaller the change. A channel of 100 becomes 255 - 155 * 0.926 = 111 when lightened and
        // 100 * 0.769 = 77 when darkened.
        const auto f = [&] (juce::uint8 c) {
            return (juce::uint8) juce::jlimit (0, 255,
                                               (int) std::lround (lighter ? 255.0f - (255.0f - c) * k2 : c * k2));
        };
        return juce::Colour (f (accent.getRed ()), f (accent.getGreen ()), f (accent.getBlue ()));
    };
    for (const bool isApply : {true, false})
    {
        const auto r = isApply ? rects.applyButton : rects.cancelButton;
        juce::Path shape;
        // The top right and bottom left corners are cut straight by 5 pixels, the other two
        // rounded by 4.
        const float cut = 5.0f, rad = 4.0f;
        shape.startNewSubPath (r.getX () + rad, r.getY ());
        shape.lineTo (r.getRight () - cut, r.getY ());
        shape.lineTo (r.getRight (), r.getY () + cut);
        shape.lineTo (r.getRight (), r.getBottom () - rad);
        shape.quadraticTo (r.getRight (), r.getBottom (), r.getRight () - rad, r.getBottom ());
        shape.lineTo (r.getX () + cut, r.getBottom ());
        shape.lineTo (r.getX (), r.getBottom () - cut);
        shape.lineTo (r.getX (), r.getY () + rad);
        shape.quadraticTo (r.getX (), r.getY (), r.getX () + rad, r.getY ());
        shape.closeSubPath ();
        g.setGradientFill (juce::ColourGradient (
            isApply ? channel (0.9259259f, true) : juce::Colour (0xff1c2534), r.getX (), r.getY (),
            isApply ? channel (0.7692308f, false) : juce::Colour (0xff101724), r.getX (), r.getBottom (), false));
        g.fillPath (shape);
        g.setColour (isApply ? channel (0.7407407f, true).withAlpha ((juce::uint8) 204) : juce::Colour (0xff475569));
        g.strokePath (shape, juce::PathStrokeType (0.9f));
        const juce::String label = isApply ? "APPLY" : "CANCEL", keyHint = isApply ? "Enter" : "Esc";
        const auto labelFont = makeUiFont (10.5f), hintFontSmall = makeUiFont (8.5f);
        const float lw = labelFont.getStringWidthFloat (label), hw = hintFontSmall.getStringWidthFloat (keyHint);
        // Label, a gap of 5 and the key name are centred as one group: widths of 40 and 20 make
        // 65, so the label starts 32.5 left of the centre.
        const float x0 = r.getCentreX () - (lw + 5.0f + hw) / 2.0f;
        g.setFont (labelFont);
        g.setColour (isApply ? juce::Colours::white : juce::Colour (0xffcbd5e1));
        g.drawText (label, juce::Rectangle<float> (x0, r.getY (), lw + 1.0f, r.getHeight ()),
                    juce::Justification::centredLeft, false);
        g.setFont (hintFontSmall);
        g.setColour (isApply ? juce::Colours::white.withAlpha ((juce::uint8) 0xb2) : juce::Colour (0xff7c8aa0));
        g.drawText (keyHint, juce::Rectangle<float> (x0 + lw + 5.0f, r.getY () + 1.0f, hw + 1.0f, r.getHeight ()),
                    juce::Justification::centredLeft, false);
    }
    // The hint's rectangles were emptied above, so returning here also leaves nothing for the
    // pointer methods to hit.
    if (! hintShown)
        return;
    // 30 lies between the two possible heights, 26 and 44, so the height alone tells how many
    // lines there are.
    const bool twoLines = hintH > 30.0f;
    const float hw = twoLines ? k : std::min (textW + 32.0f, k);
    const float hx = px < left ? left : std::min (std::max (right - hw - 6.0f, left), px);
    // The gap of 4 below the panel comes out of the hint's own height, which leaves 22 or 40
    // pixels, so the space reserved above is not exceeded.
    rects.hint = {hx, panel.getBottom () + 4.0f, hw, hintH - 4.0f};
    // Cutting all but 18 pixels from the left leaves the right end as the close button.
    rects.hintClose = rects.hint.withTrimmedLeft (hw - 18.0f);
    g.setColour (juce::Colour (0xe00b111c));
    g.fillRoundedRectangle (rects.hint, 4.0f);
    g.setColour (juce::Colour (0x1effffff));
    g.drawRoundedRectangle (rects.hint, 4.0f, 0.8f);
    g.setColour (juce::Colour (0xffb6c2d4));
    g.setFont (hintFont);
    // The text box begins 7 pixels in and ends 21 before the right edge, clear of the 18 pixels of
    // the close button.
    g.drawFittedText (
        hintText,
        juce::Rectangle<float> (hx + 7.0f, rects.hint.getY (), hw - 28.0f, rects.hint.getHeight ()).toNearestInt (),
        juce::Justification::centredLeft, 2, 1.0f);
    g.setColour (juce::Colour (0xff8a98ad));
    g.setFont (makeUiFont (10.0f));
    g.drawText (juce::String::fromUTF8 ("\xc3\x97"), rects.hintClose, juce::Justification::centred, false);
}

} // namespace quirkstave
