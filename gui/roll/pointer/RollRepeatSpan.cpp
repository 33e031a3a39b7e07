/*
 * Lets the user repeat the selected notes, spacing the copies by the length of a span of beats
 * around them. syncRepeatSpan derives that span from the selection, and hover, press, drag and
 * release then work on the shared view.repeatSpan state. A press stores the grabbed part in
 * activePart; drag and release do nothing while it is 0. Dragging an edge changes the length,
 * while dragging the badge only sets a count that release hands to repeatSelection. That method
 * adds the notes and moves the span onto the last copy, so a further repeat continues from there.
 */
#include "gui/paint/GridRules.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"

#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quirkstave
{

namespace
{
// Zeros are trimmed only behind a dot, so 1.500 gives "1.5 beats", while 10.000 stops at "10." and
// ends as "10 beats" with its own zero intact.
juce::String beatsText (double beats)
{
    auto text = juce::String (beats, 3);
    while (text.containsChar ('.') && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text + (std::abs (beats - 1.0) < 1e-9 ? " beat" : " beats");
}

const char* const duplicateHint =
    "Duplicate  |  Click: one copy after the span  |  Drag right: more copies  |  Drag left: copies before";
} // namespace

bool RollGestures::isRepeatSpanShown () const
{
    const auto& view = ctx.view;
    const int tool = view.currentTool;
    if (view.gestures.freeTransformActive || view.selectedNoteIds.empty () || box.active
        || ! (tool == 2 || (tool == 0 && view.gestures.pencilBoxSelected)))
        return false;
    // Once a handle is held the other gestures' flags no longer count, so they can't hide the span
    // in the middle of its own drag.
    return view.repeatSpan.activePart != 0
           || ! (move.active || resize.active || pointDrag.active || boxScale.active || groupMove.active
                 || pointTransform.active || segmentBend.active || handleDragActive);
}

// Works in two modes, told apart by repeatSpanAuto: an automatic span is rebuilt from the notes on
// each call, while one the user dragged follows the selection's edges. A changed set of selected
// ids switches back to automatic. While hidden, the last span stays as it was.
void RollGestures::syncRepeatSpan ()
{
    auto& view = ctx.view;
    auto& span = view.repeatSpan;
    span.shown = isRepeatSpanShown ();
    // The warp hint over the selection moves up to stay clear of the span's handles.
    view.gestures.repeatSpanVisible = span.shown;
    if (! span.shown)
        return;
    // The extremes start reversed, so with no matching note a stays above b: extent is false, and
    // repeatSpanRoomBefore finds no room.
    double a = 1e9, b = -1e9, low = 127.0, high = 0.0;
    std::vector<int> ids;
    for (const auto& n : ctx.view.notes)
        if (view.selectedNoteIds.count (n.id) != 0)
        {
            a = std::min (a, n.start), b = std::max (b, n.start + n.len);
            ids.push_back (n.id);
        }
    // The handles stand above the notes' pitch curves, not only their rows.
    if (! ids.empty ())
    {
        const auto bounds = selectionBounds (ctx.view.notes, view.selectedNoteIds);
        low = bounds.minPitch, high = bounds.maxPitch;
    }
    // Sorting makes the comparison with span.noteIds independent of note order, and
    // repeatSelection needs it for its binary search.
    std::sort (ids.begin (), ids.end ());
    const bool extent = a < b;
    auto snapFrom = [&]
    {
        // The raw extent stands whenever a later step gives up: snapping off, no usable grid step,
        // or an empty snapped range.
        span.start = a, span.end = b;
        if (! settings ().timeSnapping)
            return;
        double s = 0.0, en = 0.0;
        if (const double bar = ctx.calls.beatsPerBar (); view.gridDotted && view.gridDivision >= 1 && bar > 0.0)
        {
            // Dotted steps start again at every bar line, as the grid draws them.
            const double step = 1.5 / std::pow (2.0, view.gridDivision - 1);
            const double bars = std::floor (a / bar + 1e-9) * bar;
            s = bars + std::max (0.0, std::floor ((a - bars) / step + 1e-6)) * step;
            const double endBar = std::floor (b / bar) * bar;
            // The last dotted step of a bar can overshoot, so the end is capped at the next bar
            // line: 7.9 would round up to 8.5 but becomes 8.
            en = std::min (endBar + std::ceil ((b - endBar) / step - 1e-6) * step, endBar + bar);
        }
        else
        {
            const double e = calls.gridStepBeats ();
            if (! (e > 0.0))
                return;
            // The start rounds down and the end up, so the span covers the notes: with a step of
            // 0.5, notes from 0.3 to 2.1 give 0 to 2.5. The small tolerance keeps an edge already
            // on a line from jumping a whole step through rounding error.
            s = std::floor (a / e + 1e-6) * e, en = std::ceil (b / e - 1e-6) * e;
        }
        s = std::max (0.0, s);
        if (s < en)
            span.start = s, span.end = en;
    };
    if (ids != span.noteIds)
    {
        span.noteIds = ids;
        repeatSpanAuto = true;
        if (extent)
            snapFrom ();
    }
    else if (extent)
    {
        if (! repeatSpanAuto && (a != span.selectionStart || b != span.selectionEnd))
        {
            // A span the user set moves with the selection.
            span.start += a - span.selectionStart;
            // Each edge follows its own side: a span of 0 to 4 over notes from 0 to 3.5 ends at 5
            // once the last note is stretched to 4.5.
            span.end += b - span.selectionEnd;
            if (span.end - span.start < 0.001)
                span.start = a, span.end = b;
        }
        else if (repeatSpanAuto)
            snapFrom ();
    }
    span.selectionStart = a, span.selectionEnd = b;
    span.lowestPitch = low, span.highestPitch = high;
}

// Returns 3 for the badge, 2 for the right handle, 1 for the left and 0 for none; the badge wins
// where areas overlap. Empty rectangles are refused before growing, since the margin alone would
// make them hittable.
int RollGestures::repeatSpanHandleAt (float x, float y) const
{
    const auto& painted = ctx.painted;
    auto hits = [x, y] (juce::Rectangle<float> r, float grow)
    { return r.getWidth () > 0.0f && r.getHeight () > 0.0f && r.expanded (grow).contains (x, y); };
    if (hits (painted.repeatBadge, 2.0f))
        return 3;
    if (hits (painted.repeatRightHandle, 3.0f))
        return 2;
    if (hits (painted.repeatLeftHandle, 3.0f))
        return 1;
    return 0;
}

// True means the cursor and hint were set here. False leaves both alone, though a handle the
// pointer has just left is still repainted.
bool RollGestures::repeatSpanHover (juce::Point<float> position)
{
    auto& span = ctx.view.repeatSpan;
    const int h = span.shown ? repeatSpanHandleAt (position.x, position.y) : 0;
    if (h != span.hoveredPart)
    {
        span.hoveredPart = h;
        ctx.surface.repaint ();
    }
    if (h == 0)
        return false;
    ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    contextHint = h == 3 ? juce::String (duplicateHint)
                         : juce::String ("Repeat span ") + (h == 1 ? "start" : "end")
                               + "  |  Drag: a gap or an overlap between copies (snaps; Alt = free)";
    return true;
}

bool RollGestures::repeatSpanPress (juce::Point<float> position, juce::ModifierKeys mods)
{
    auto& span = ctx.view.repeatSpan;
    if (! span.shown || ! mods.isLeftButtonDown () || mods.isRightButtonDown ())
        return false;
    const int h = repeatSpanHandleAt (position.x, position.y);
    if (h == 0)
        return false;
    span.activePart = h;
    span.count = 0;
    repeatSpanPressX = position.x;
    contextHint = h == 3 ? juce::String (duplicateHint)
                         : juce::String ("Repeat span  |  Drag to add a gap or an overlap  |  Alt: no snap");
    ctx.surface.repaint ();
    return true;
}

int RollGestures::repeatSpanRoomBefore () const
{
    const auto& span = ctx.view.repeatSpan;
    const double length = span.end - span.start;
    if (! (length > 0.0) || ! (span.selectionStart < span.selectionEnd))
        return 0;
    // Measured from the first note rather than the span's edge, so no copy starts before beat 0: a
    // selection at beat 9 with a span of 4 has room for two, at 5 and 1.
    return juce::jlimit (0, 64, (int) std::floor (span.selectionStart / length + 1e-9));
}

bool RollGestures::repeatSpanDrag (const juce::MouseEvent& e)
{
    auto& span = ctx.view.repeatSpan;
    if (span.activePart == 0)
        return false;
    const auto& g = ctx.view.geometry;
    const bool alt = e.mods.isAltDown ();
    if (span.activePart == 3)
    {
        const float w = juce::jmax (8.0f, (float) (span.end - span.start) * g.pixelsPerBeat ());
        // Rounds to the nearest whole span width: at 100 pixels per span, a drag of 160 gives 2
        // copies, 49 gives none and -60 gives one before.
        const int k = (int) std::floor ((e.position.x - repeatSpanPressX) / w + 0.5f);
        span.count = juce::jlimit (-repeatSpanRoomBefore (), 64, k);
        const int n = std::abs (span.count);
        if (span.count != 0)
            contextHint =
                "Release: " + juce::String (n) + (n == 1 ? " copy" : " copies") + (span.count < 0 ? " before" : "");
        else
            contextHint = e.position.x < repeatSpanPressX - w / 2.0f
                              ? "No room before the song start  |  Drag right for copies after"
                              : "Drag right: copies after  |  Drag left: copies before  |  Back here: none";
    }
    else
    {
        // The handles keep one line of the straight grid apart, also under a dotted one.
        const auto& view = ctx.view;
        const double step = alt || ! settings ().timeSnapping ? 1.0 / 16.0
                            : view.gridDotted && view.gridDivision >= 1
                                ? 1.0 / gridSubdivisionsPerBeat ({view.gridDivision, view.gridTriplet, true}, 0.0)
                                : calls.gridStepBeats ();
        const double f = std::max (0.0, ctx.edits.snapBeatToGrid (g.xToBeat (e.position.x), alt));
        // From here syncRepeatSpan stops refitting the span to the notes, until a different set is
        // selected.
        repeatSpanAuto = false;
        // The dragged edge stops one step short of the other, so the length stays above zero: with
        // the end at 4 and a step of 0.5, the start gets no further than 3.5.
        if (span.activePart == 1)
            span.start = std::min (span.end - step, f);
        else
            span.end = std::max (span.start + step, f);
        contextHint = "Repeat span: " + beatsText (span.end - span.start);
    }
    ctx.surface.repaint ();
    return true;
}

bool RollGestures::repeatSpanRelease (const juce::MouseEvent& e)
{
    auto& span = ctx.view.repeatSpan;
    if (span.activePart == 0)
        return false;
    const int h = std::exchange (span.activePart, 0);
    // A press that moved less than 4 pixels counts as a click and makes one copy. After a longer
    // drag a count of 0 copies nothing, so dragging back cancels.
    if (h == 3)
        repeatSelection (e.getDistanceFromDragStart () < 4 ? 1 : span.count);
    span.count = 0;
    contextHint.clear ();
    ctx.surface.repaint ();
    return true;
}

// Positive counts copy after the span and negative ones before it, limited again to the room
// there.
void RollGestures::repeatSelection (int copies)
{
    auto& view = ctx.view;
    auto& span = view.repeatSpan;
    const double length = span.end - span.start;
    if (span.noteIds.empty () || ! (length > 0.0) || copies == 0)
        return;
    if (copies < 0)
        copies = -std::min (-copies, repeatSpanRoomBefore ());
    if (copies == 0)
        return;
    const double step = copies < 0 ? -length : length;
    const int rounds = std::abs (copies);
    std::vector<NoteData> sources;
    for (const auto& n : ctx.view.notes)
        if (std::binary_search (span.noteIds.begin (), span.noteIds.end (), n.id))
            sources.push_back (n);
    auto& sequence = ctx.edits.sequence ();
    // One snapshot ahead of all the rounds lets a single undo step take back every copy.
    sequence.pushUndoSnapshot ();
    std::vector<int> last;
    std::set<int> made;
    {
        NoteSequence::BatchScope batch (sequence);
        for (int i = 1; i <= rounds; ++i)
        {
            // Links between the notes of one copy point at that copy's notes.
            NoteIdRemapper remapper (sequence);
            last.clear ();
            for (auto n : sources)
            {
                remapper.apply (n);
                // Offsets are taken from the untouched source each round, so they don't add up:
                // with a length of 4, a note at 1 goes to 5, then 9.
                n.start += i * step;
                last.push_back (sequence.addNote (n));
                made.insert (last.back ());
            }
        }
    }
    std::sort (last.begin (), last.end ());
    view.selectedNoteIds = std::set<int> (last.begin (), last.end ());
    view.focusedNoteId = last.empty () ? -1 : last.front ();
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    ctx.edits.syncFromModel ();
    // With Tuning Snap on every copy lands on the loaded tuning.
    tools.retuneNoteSet (made);
    // With ids and edges matching the new selection, the next sync sees no change and keeps a gap
    // or overlap the user has set.
    span.noteIds = last;
    const double shift = rounds * step;
    span.start += shift, span.end += shift;
    span.selectionStart += shift, span.selectionEnd += shift;
}

} // namespace quirkstave
