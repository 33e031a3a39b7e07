/*
 * Turns each poll of a gamepad into cursor movement, note edits, selection, zoom and tool changes
 * on the roll. One call per poll moves the cursor first, snaps it to a grid that follows the zoom,
 * and only then acts on the buttons, so every action sees this poll's position. The A button runs
 * a small state machine: a press grabs or creates a note, and a long enough hold turns the D-pad
 * from moving the cursor to moving or resizing that note. Note edits go into the sequence, and the
 * view is then refreshed from it. Some buttons and menu items instead send a key press to the
 * roll's surface and so share the keyboard's path.
 */
#include "gui/roll/RollGamepad.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollSoundCalls.h"
#include "gui/roll/RollToolState.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"

#include "gui/roll/pointer/RollHitTests.h"
#include "model/NoteSequenceEdit.h"
#include "model/ThreadContract.h"
#include "settings/ShortcutRegistry.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Advances the unsnapped position by one poll; the snapped beat is left to the caller. Movement is
// per call and not per elapsed time, so the cursor's pace depends on how often this runs.
void GamepadCursor::update (float stickX, float stickY, bool stickMoves, double leftBeat, double rightBeat, int topNote,
                            int bottomNote, float speed, juce::int64 now) noexcept
{
    if (std::abs (stickX) > 0.01f || std::abs (stickY) > 0.01f)
    {
        lastActivityMs = now;
        // A hidden cursor reappears in the middle of the visible range, not where it was last
        // seen, so it can't come back off screen after a scroll.
        if (! visible)
        {
            visible = true;
            beatPos = (leftBeat + rightBeat) / 2.0;
            pitchPos = (topNote + bottomNote) / 2.0;
        }
    }
    if (visible && now - lastActivityMs > hideAfterMs)
        visible = false;
    if (! visible || ! stickMoves)
        return;
    // Squaring gives fine control near the centre while keeping the direction: at speed 1 a full
    // push moves 0.05 beats a call, a half push 0.0125.
    const auto signedSquare = [] (float v) { return (double) (v < 0.0f ? -v * v : v * v); };
    beatPos = juce::jmax (0.0, beatPos + signedSquare (stickX) * 0.05 * speed);
    // A positive stick Y lowers the pitch. The fraction is kept in pitchPos, since one step is far
    // less than a semitone and rounding it each call would stop the cursor from moving.
    pitchPos = juce::jlimit (0.0, 127.0, pitchPos - signedSquare (stickY) * 0.08 * speed);
    pitch = juce::jlimit (0, 127, (int) std::lround (pitchPos));
    pulsePhase += 0.02f;
    if (pulsePhase > 1.0f)
        pulsePhase -= 1.0f;
}

// A clock that has been set replaces the counter for all of the timing here.
juce::int64 RollGamepad::nowMs () const
{
    // The repeats and the cursor's timeout run on the monotonic counter: a wall clock set back
    // would hold a repeating D-pad for as long as it jumped.
    return clock ? clock () : (juce::int64) juce::Time::getMillisecondCounterHiRes ();
}

// Picks the grid step from the zoom, finer as a beat gets wider. At 150 pixels per beat the step
// is 1/8, about 19 pixels; exactly 200 still gives 1/8, as the upper tests are strict. The result
// is never zero, which the divisions by the step rely on.
double RollGamepad::stepBeats (float pixelsPerBeat) noexcept
{
    if (pixelsPerBeat > 200.0f)
        return 1.0 / 16.0;
    if (pixelsPerBeat > 100.0f)
        return 1.0 / 8.0;
    if (pixelsPerBeat > 40.0f)
        return 1.0 / 4.0;
    if (pixelsPerBeat >= 6.0f)
        return 1.0;
    return 4.0;
}

// Runs once per poll, on the message thread. The order matters: cursor, snapping and scrolling
// come before the buttons, and the press of A before its hold.
void RollGamepad::handle (const GamepadState& state, const ButtonEdges& edges)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& cursor = toolState.gamepadCursor;
    if (! state.connected)
    {
        // The flags are cleared along with the repaint, so a pad that stays unplugged repaints
        // once and not on every poll.
        if (active || cursor.visible)
        {
            active = cursor.visible = false;
            holdMode = 0;
            boxSelecting = false;
            ctx.surface.repaint ();
        }
        return;
    }

    // These buttons mark the pad as in use at the moment of the press, while A and B count for as
    // long as they are held. Once set, active stays on until the pad disconnects.
    constexpr juce::uint32 activityPresses = padX | padY | padUp | padDown | padLeft | padRight | padLeftBumper
                                             | padRightBumper | padLeftStick | padRightStick | padStart;
    if (std::abs (state.leftX) > 0.01f || std::abs (state.leftY) > 0.01f || state.held (padA) || state.held (padB)
        || (edges.pressedButtons () & activityPresses) != 0 || state.leftTrigger > triggerThreshold)
        active = true;

    auto& geo = ctx.view.geometry;
    const double h = stepBeats (geo.pixelsPerBeat ());

    // During a hold the D-pad belongs to the note, so neither the stick nor the pad may move the
    // cursor, and its hide timeout is not checked either.
    if (holdMode == 0)
    {
        const double leftBeat = geo.xToBeat (0.0f), rightBeat = geo.xToBeat ((float) ctx.surface.getWidth ());
        const int topNote = geo.yToNoteNumber (0.0f), bottomNote = geo.yToNoteNumber ((float) ctx.surface.getHeight ());
        constexpr juce::uint32 pad = padUp | padDown | padLeft | padRight;
        // The first D-pad press on a hidden cursor steps from the middle of the view. The cursor's
        // own update centres it only for the stick, so the pad needs this.
        if (! cursor.visible && (edges.pressedButtons () & pad) != 0)
        {
            cursor.beatPos = (leftBeat + rightBeat) / 2.0;
            cursor.pitchPos = (topNote + bottomNote) / 2.0;
        }
        cursor.update (state.leftX, state.leftY, true, leftBeat, rightBeat, topNote, bottomNote, cursorSpeed, nowMs ());
        moveCursorByPad (state, edges, h);
    }

    cursor.length = juce::jmax (ctx.calls.viewSettings ().getNoteLength (), 0.125);
    // Snaps to the nearest grid line and leaves beatPos alone, so slow stick movement still adds
    // up. With a step of 0.25, beatPos 2.6 gives round (10.4) * 0.25 = 2.5.
    cursor.beat = h > 0.001 ? std::round (cursor.beatPos / h) * h : cursor.beatPos;

    // Within 40 pixels of an edge the view creeps after the cursor on every poll, even when the
    // stick is at rest, until the cursor is clear of the margin.
    if (cursor.visible)
    {
        const float x = geo.beatToX (cursor.beat);
        if (x < 40.0f)
            geo.scrollX = juce::jmax (geo.scrollX - 0.5f, -geo.scrollMarginBeforeStart ());
        else if (x > (float) ctx.surface.getWidth () - 40.0f)
            geo.scrollX += 0.5f;
        const float y = geo.noteNumberToY (cursor.pitch);
        if (y < 40.0f)
            geo.scrollY = geo.clampScrollY (geo.scrollY - 0.3f);
        else if (y > (float) ctx.surface.getHeight () - 40.0f)
            geo.scrollY = geo.clampScrollY (geo.scrollY + 0.3f);
    }

    // Zoom is multiplied, not added to, so it feels even at any level: a full push changes the
    // width by 2% a poll. The 0.1 dead zone keeps a slightly off-centre stick from drifting the
    // zoom.
    if (std::abs (state.rightX) > 0.1f)
        geo.zoomX =
            juce::jlimit (1.0f, (float) juce::jmax (128, geo.timelineBeats), geo.zoomX * (1.0f + 0.02f * state.rightX));
    if (std::abs (state.rightY) > 0.1f)
        geo.zoomY = juce::jlimit (1.0f, RollGeometry::maxZoomY, geo.zoomY * (1.0f - 0.015f * state.rightY));

    // A press during a hold is ignored. The press resets the frame count before the hold code
    // raises it, so the poll of the press is the first one counted.
    if (edges.wasPressed (padA) && holdMode == 0)
        pressA ();
    if (state.held (padA))
        holdA (edges, h);
    // Forgetting both ids keeps the next hold from acting on a note left over from this one.
    if (edges.wasReleased (padA))
    {
        holdMode = holdFrames = 0;
        grabbedId = createdId = -1;
        grabbedStart = createdStart = -1.0;
        grabbedNote = -1;
    }
    if (edges.wasPressed (padB))
        deleteSelection ();
    // Called on every poll, trigger held or not, because it notices the release itself. It follows
    // the delete, so a box still being drawn is refilled from the notes that remain.
    boxSelect (state);
    if (edges.wasPressed (padX))
        ctx.surface.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    if (edges.wasPressed (padY) && ! ctx.view.selectedNoteIds.empty ())
        viewCalls.showGamepadQuickMenu ();
    if (edges.wasPressed (padTouchpad))
    {
        // The callback is optional; the message appears either way.
        if (onRecentreSticks)
            onRecentreSticks ();
        ctx.edits.showToast ("Sticks re-centred - keep them still for a moment", 1800);
    }
    if (edges.wasPressed (padLeftBumper))
        cycleTool (-1);
    if (edges.wasPressed (padRightBumper))
        cycleTool (+1);
    if (edges.wasPressed (padLeftStick))
        undoOrRedo (false);
    if (edges.wasPressed (padRightStick))
        undoOrRedo (true);
    ctx.surface.repaint ();
}

// Steps the cursor by one semitone or one grid step, with auto-repeat while a direction is held.
// The step h must be above zero, as the snapping divides by it.
void RollGamepad::moveCursorByPad (const GamepadState& state, const ButtonEdges& edges, double h)
{
    auto& cursor = toolState.gamepadCursor;
    const auto now = nowMs ();
    bool moved = false;
    // A press moves at once and delays the first repeat by firstRepeatMs; later ones follow every
    // repeatMs. All four directions share nextRepeatMs, so a fresh press also postpones the repeat
    // of one already held.
    const auto step = [&] (juce::uint32 button, auto&& move)
    {
        if (edges.wasPressed (button))
        {
            move ();
            nextRepeatMs = now + firstRepeatMs;
            moved = true;
        }
        else if (state.held (button) && now >= nextRepeatMs)
        {
            move ();
            nextRepeatMs = now + repeatMs;
            moved = true;
        }
    };
    step (padUp, [&] { cursor.pitchPos = juce::jmin (127.0, cursor.pitchPos + 1.0); });
    step (padDown, [&] { cursor.pitchPos = juce::jmax (0.0, cursor.pitchPos - 1.0); });
    step (padRight, [&] { cursor.beatPos += h; });
    step (padLeft, [&] { cursor.beatPos = juce::jmax (0.0, cursor.beatPos - h); });
    if (! moved)
        return;
    // Refreshes the snapped values and the activity time, which the stick's path would otherwise
    // do, so that the pad alone also shows the cursor and keeps it from timing out.
    cursor.pitch = juce::jlimit (0, 127, (int) std::lround (cursor.pitchPos));
    cursor.beat = std::round (cursor.beatPos / h) * h;
    cursor.lastActivityMs = now;
    cursor.visible = true;
}

// Makes one note the whole selection and drops selected pitch points, so a later command can't act
// on points of another note.
void RollGamepad::selectOnly (int id)
{
    auto& view = ctx.view;
    view.selectedNoteIds = {id};
    view.focusedNoteId = id;
    view.selectedPoints.clear ();
}

// Grabs the note under the cursor, or creates one if the place is free. Which of the two ids it
// sets decides whether a hold moves the note or changes its length.
void RollGamepad::pressA ()
{
    auto& cursor = toolState.gamepadCursor;
    auto& view = ctx.view;
    const auto& geo = ctx.view.geometry;
    holdFrames = 0;
    const float x = geo.beatToX (cursor.beat);
    // The row's Y is its top edge, so half a row is added to test the middle and not the border
    // with the row above.
    const float y = geo.noteNumberToY (cursor.pitch) + geo.pixelsPerRow () / 2.0f;
    const int hit = hit::noteAt (view, x, y, false, false);
    if (hit >= 0)
    {
        for (const auto& note : view.notes)
            if (note.id == hit)
            {
                selectOnly (hit);
                grabbedId = hit;
                grabbedStart = note.start;
                grabbedNote = note.nn;
                break;
            }
        return;
    }

    // Snapping to the scale can leave the row that was just tested, so the target row needs its
    // own check. A note from beat 1 to 2 blocks a cursor at 1 but not at 2; ghosted notes don't
    // block, nor does a note whose pitch curve is more than 1.0 away from its row there.
    const int noteNumber = soundCalls.snapPitchToScale (cursor.pitch);
    for (const auto& note : ctx.view.notes)
        if (! note.ghosted && note.nn == noteNumber && note.start <= cursor.beat && cursor.beat < note.endBeat ()
            && (note.PP.empty () || std::abs (note.pitchOffsetAtBeat (cursor.beat)) <= 1.0))
            return;

    auto& sequence = ctx.edits.sequence ();
    // Taken before the note is added, so one undo removes it. A hold that follows takes no further
    // snapshot, which keeps the length changes in the same step.
    sequence.pushUndoSnapshot ();
    const int id = sequence.addNoteAt (noteNumber, cursor.beat, cursor.length);
    design.applyExpressionDefaults (id);
    design.copySourceDesignToNote (id);
    ctx.edits.syncFromModel ();
    selectOnly (id);
    createdId = id;
    createdStart = cursor.beat;
    grabbedId = -1;
}

void RollGamepad::holdA (const ButtonEdges& edges, double h)
{
    ++holdFrames;
    // The equality makes the switch happen once per hold. If the press neither grabbed nor created
    // a note, the mode stays 0 and the D-pad goes on moving the cursor.
    if (holdFrames == holdPolls && holdMode == 0)
    {
        if (grabbedId >= 0)
        {
            holdMode = 2;
            // One snapshot on entering the mode covers all moves of this hold, and a short press
            // that only selects leaves no undo step.
            ctx.edits.sequence ().pushUndoSnapshot ();
        }
        else if (createdId >= 0)
            holdMode = 1;
    }
    auto& cursor = toolState.gamepadCursor;
    if (holdMode == 2)
    {
        // Only fresh presses count here, with no auto-repeat: each one moves the note by a grid
        // step or a semitone.
        double dBeat = 0.0;
        int dNote = 0;
        if (edges.wasPressed (padRight))
            dBeat = h;
        if (edges.wasPressed (padLeft))
            dBeat = -h;
        if (edges.wasPressed (padUp))
            dNote = 1;
        if (edges.wasPressed (padDown))
            dNote = -1;
        if (dBeat == 0.0 && dNote == 0)
            return;
        double start = 0.0;
        int noteNumber = 0;
        {
            NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
            auto* note = edit.findNoteForEdit (grabbedId);
            // The note can be gone while A is still held, for instance after B deleted it; the
            // edit then ends unpublished.
            if (note == nullptr)
                return;
            // The shift is relative, so a note off the grid keeps its offset: 1.1 plus a step of
            // 0.25 gives 1.35. The start stops at 0 and the pitch at 0 and 127.
            note->start = start = juce::jmax (0.0, note->start + dBeat);
            note->nn = noteNumber = juce::jlimit (0, 127, note->nn + dNote);
            edit.publish ();
        }
        // The cursor goes along with the note, so releasing A carries on from where the note now
        // lies.
        cursor.beatPos = cursor.beat = start;
        cursor.pitchPos = noteNumber;
        cursor.pitch = noteNumber;
        ctx.edits.syncFromModel ();
    }
    else if (holdMode == 1)
    {
        const bool longer = edges.wasPressed (padRight), shorter = edges.wasPressed (padLeft);
        if (! longer && ! shorter)
            return;
        double length = 0.0;
        {
            NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
            auto* note = edit.findNoteForEdit (createdId);
            if (note == nullptr)
                return;
            // Shortening stops at one grid step, so the length can't reach zero: with a step of
            // 0.25, 0.5 becomes 0.25 and then stays there.
            note->len = length = longer ? note->len + h : juce::jmax (h, note->len - h);
            edit.publish ();
        }
        // The new length becomes the view's note length, from which the cursor takes the length of
        // the next note it creates.
        ctx.calls.viewSettings ().setNoteLength (length);
        ctx.edits.syncFromModel ();
    }
}

// Selects by a rectangle between the cursor's place when the trigger was pulled and its place now.
// The selection is rebuilt on each poll, so notes drop out again when the box shrinks.
void RollGamepad::boxSelect (const GamepadState& state)
{
    auto& view = ctx.view;
    const auto& cursor = toolState.gamepadCursor;
    if (state.leftTrigger > triggerThreshold)
    {
        if (! boxSelecting)
        {
            boxSelecting = true;
            anchorBeat = cursor.beat;
            anchorRow = cursor.pitch;
            view.selectedNoteIds.clear ();
            view.focusedNoteId = -1;
        }
        // The extra 0.001 gives a box with no width some extent: at beat 2 it spans 2 to 2.001 and
        // catches a note starting at 2. A note that ends exactly at the left edge stays out. The
        // rows count at both ends.
        const double from = juce::jmin (anchorBeat, cursor.beat), to = juce::jmax (anchorBeat, cursor.beat) + 0.001;
        const int low = juce::jmin (anchorRow, cursor.pitch), high = juce::jmax (anchorRow, cursor.pitch);
        view.selectedNoteIds.clear ();
        view.focusedNoteId = -1;
        for (const auto& note : ctx.view.notes)
            if (! note.ghosted && note.start < to && note.endBeat () > from && note.nn >= low && note.nn <= high)
            {
                view.selectedNoteIds.insert (note.id);
                if (view.focusedNoteId < 0)
                    view.focusedNoteId = note.id;
            }
        return;
    }
    // Reached with the trigger released; the flag makes the menu open once per box, and an empty
    // box opens none.
    if (boxSelecting)
    {
        boxSelecting = false;
        if (! view.selectedNoteIds.empty ())
            viewCalls.showGamepadQuickMenu ();
    }
}

void RollGamepad::undoOrRedo (bool redo)
{
    // An open tool window's own history comes first, as for the keys and the header buttons.
    if (toolWindows.undoRedo (redo))
    {
        ctx.surface.repaint ();
        return;
    }
    auto& sequence = ctx.edits.sequence ();
    // With nothing to step to, it leaves before the syncs below.
    if (redo ? ! sequence.canRedo () : ! sequence.canUndo ())
        return;
    if (redo)
        sequence.redo ();
    else
        sequence.undo ();
    viewCalls.syncGrooveFromModel ();
    ctx.edits.syncFromModel ();
}

// With no notes selected it only clears the focus and the selected points, and takes no undo
// snapshot.
void RollGamepad::deleteSelection ()
{
    auto& view = ctx.view;
    if (view.selectedNoteIds.empty ())
    {
        view.focusedNoteId = -1;
        view.selectedPoints.clear ();
        return;
    }
    // A copy, as the ids are needed by both the animation and the removal, whatever happens to the
    // view's selection in between.
    const auto ids = view.selectedNoteIds;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    viewCalls.spawnDeletePopForIds (ids);
    {
        NoteSequence::ScopedEdit edit (sequence);
        if (edit.removeNotes (ids) > 0)
            edit.publish ();
    }
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    ctx.edits.syncFromModel ();
}

// Wraps at both ends: one step on from 5 gives 0, one back from 0 gives 5. A current tool outside
// 0 to 5 counts as 0 before the step.
void RollGamepad::cycleTool (int step)
{
    constexpr int tools = 6; // Pencil, Point, Highlight, Cut, Brush, Stamp
    const int current = ctx.view.currentTool;
    int i = (current >= 0 && current < tools ? current : 0) + step;
    if (i < 0)
        i = tools - 1;
    else if (i >= tools)
        i = 0;
    ctx.view.currentTool = i; // the second tool stays
    // Guides that were showing survive only a change to tool 3; this never turns them on.
    ctx.view.overlays.guidesVisible = ctx.view.overlays.guidesVisible && i == 3;
    ctx.surface.repaint ();
}

// The item numbers are the cases in quickMenuResult, so the two must change together. The menu
// opens at the cursor, converted from surface to screen coordinates.
void RollGamepad::showQuickMenu ()
{
    const auto& view = ctx.view;
    const int count = (int) view.selectedNoteIds.size ();
    if (count == 0)
        return;
    const juce::String n (count), plural = count > 1 ? "s" : "";
    juce::PopupMenu menu;
    menu.addItem (1, "Delete " + n + " note" + plural);
    menu.addItem (2, "Copy " + n + " note" + plural);
    menu.addSeparator ();
    menu.addItem (3, "Ghost " + n + " note" + plural);
    menu.addItem (4, "Simplify Pitch Points");
    menu.addSeparator ();
    menu.addItem (5, "Join notes");
    const auto& cursor = toolState.gamepadCursor;
    const auto& geo = ctx.view.geometry;
    const auto at = ctx.surface.localPointToGlobal (
        juce::Point<int> ((int) geo.beatToX (cursor.beat), (int) geo.noteNumberToY (cursor.pitch)));
    menus.showMenu (
        menu, RollMenus::Kind::selection, [this] (int result) { quickMenuResult (result); },
        juce::Rectangle<int> (at.x, at.y, 1, 1));
}

// Acts on the selection as it is when the result arrives, not on the one counted for the menu's
// labels. Cases that hand the work on return early and skip the sync and repaint at the end.
void RollGamepad::quickMenuResult (int result)
{
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    switch (result)
    {
        case 1:
        {
            const auto ids = view.selectedNoteIds;
            // The single snapshot before the loop lets one undo bring all the notes back, although
            // each is removed in an edit of its own.
            sequence.pushUndoSnapshot ();
            viewCalls.spawnDeletePopForIds (ids);
            for (int id : ids)
            {
                NoteSequence::ScopedEdit edit (sequence);
                if (edit.removeNotes ({id}) > 0)
                    edit.publish ();
            }
            view.selectedNoteIds.clear ();
            view.focusedNoteId = -1;
            break;
        }
        case 2:
            ctx.surface.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0));
            return;
        // Ghosting is only switched on here, never toggled; ids that no longer have a note are
        // passed over.
        case 3:
        {
            NoteSequence::ScopedEdit edit (sequence);
            bool changed = false;
            for (int id : view.selectedNoteIds)
                if (auto* note = edit.findNoteForEdit (id))
                    note->ghosted = changed = true;
            if (changed)
                edit.publish ();
            break;
        }
        case 4:
            menus.requestLauncher ("Simplify Pitch Points");
            return;
        case 5:
        {
            // Looks the key up on each use, so a changed shortcut still works from the menu;
            // without a bound key the item does nothing. A letter is sent in upper case, 'j' as
            // 'J'.
            const int key = ShortcutRegistry::instance ().binding (ShortcutAction::quickJoin).key;
            if (key > 0)
                ctx.surface.keyPressed (
                    juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key)));
            return;
        }
        default:
            return;
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
