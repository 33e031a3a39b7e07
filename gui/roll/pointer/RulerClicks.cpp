/*
 * Turns presses, drags and releases on the ruler into one gesture at a time: a playhead scrub, a
 * time range, a loop flag drag or a trigger cue drag. press () tries its targets in a fixed order;
 * the one that takes the press sets its own flag, and drag () and release () go by those flags
 * alone. Loop edits are written to the shared view and reported to the window through
 * onLoopEdited. Cues are edited in a local list that a press reloads from the host while the
 * trigger strip shows, and each step of a cue drag sends the whole list back.
 */
#include "gui/roll/pointer/RulerClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollDragAudition.h"
#include "gui/roll/RollLoopMenu.h"
#include "gui/roll/TimelineLength.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "processor/RollHost.h"

#include <cmath>
#include <tuple>

namespace quirkstave
{

namespace
{
// An empty rectangle takes no press, so a control whose rectangle has been reset cannot be hit
// until a new one is recorded.
bool hits (const juce::Rectangle<float>& r, juce::Point<float> p) noexcept
{
    return ! r.isEmpty () && r.contains (p);
}

// Distances in pixels, measured from the x where a flag or cue stands, so the targets keep their
// size at every zoom.
constexpr float flagReach = 12.0f, graceReach = 13.0f, graceStripHeight = 14.0f, waitingFlagOffset = 16.0f;
constexpr float cueReach = 20.0f, cueSelectReach = 10.0f;

/** The cue's handles once a press has placed one: the end at least a beat after the start, the
    loop-back inside [start + 1/4, end]: outside the cue its handle would show a loop that playback
    never makes. The release leaves them as the drag put them: a loop-back the start passed plays
    the whole cue. True when a handle moved. */
bool settleCue (TriggerCueRecord& cue, double contentEnd)
{
    // The four fields as they came in, compared with the same four at the end to tell whether a
    // handle moved.
    const auto before = std::make_tuple (cue.beat, cue.endBeat, cue.loopDur, cue.loopBack);
    cue.beat = juce::jmax (0.0, cue.beat);
    // An end of 0 or less means the cue has none, and then neither the end nor the duration is
    // touched.
    if (cue.endBeat > 0.0)
    {
        // The start is already clamped, so the end is measured from its final place: start 4 and
        // end 4.5 give end 5 and a duration of 1.
        cue.endBeat = juce::jmax (cue.beat + 1.0, cue.endBeat);
        cue.loopDur = cue.endBeat - cue.beat;
    }
    // A negative loop-back means none is set. Without an end on the cue, the content's end is the
    // upper limit.
    if (cue.loopBack >= 0.0)
    {
        const double top = cue.endBeat > 0.0 ? cue.endBeat : contentEnd;
        // jlimit needs its lower bound no higher than its upper one, hence the inner jmax: with
        // the start at 4 and content that ends at 4, both bounds become 4.25 and the loop-back
        // lands there.
        cue.loopBack = juce::jlimit (cue.beat + 0.25, juce::jmax (cue.beat + 0.25, top), cue.loopBack);
    }
    return before != std::make_tuple (cue.beat, cue.endBeat, cue.loopDur, cue.loopBack);
}
} // namespace

//============================================================================== loop
bool RulerClicks::loopDisabled () const noexcept
{
    return ! ctx.calls.isLoopOn ();
}

double RulerClicks::loopStart () const noexcept
{
    return juce::jmax (0.0, ctx.view.loopRangeStart);
}

bool RulerClicks::loopMarkersActive () const noexcept
{
    return ctx.view.loopEndBeat > 0.0 || ! loopDisabled ();
}

// With the loop on and its range not empty, the flag stands at the range's real end. Otherwise the
// range says nothing about the end, so the length is worked out from the pinned end, the bar
// length and the notes.
double RulerClicks::loopEndFlagBeat () const
{
    const auto& view = ctx.view;
    if (! loopDisabled () && view.loopRangeEnd > view.loopRangeStart)
        return view.loopRangeEnd;
    return loopOrContentLengthBeats (view.loopEndBeat, ctx.calls.beatsPerBar (), ctx.view.notes);
}

// Worked out anew from the view on each call, so the x values hold only until the next scroll,
// zoom or loop edit.
RulerClicks::LoopFlags RulerClicks::loopFlags () const
{
    const auto& g = ctx.view.geometry;
    LoopFlags flags;
    flags.startX = g.beatToX (loopStart ());
    flags.waiting = ! loopMarkersActive ();
    flags.endX = flags.waiting ? flags.startX + waitingFlagOffset : g.beatToX (loopEndFlagBeat ());
    return flags;
}

// The start is stored first because the end is held at least a beat after it: setLoop (6, 6.5,
// false) pins the end at 7. With an end of 0 or less the pinned end is left as it is, even when
// the start has changed.
void RulerClicks::setLoop (double start, double end, bool disabled)
{
    auto& view = ctx.view;
    view.loopRangeStart = juce::jmax (0.0, start);
    if (end > 0.0)
        view.loopEndBeat = juce::jmax (view.loopRangeStart + 1.0, end);
    view.loopRangeOn = ! disabled;
    // Off, the range collapses to nothing at its start while the pinned end survives in
    // loopEndBeat, so turning the loop on again finds the same end.
    view.loopRangeEnd = disabled
                            ? view.loopRangeStart
                            : loopOrContentLengthBeats (view.loopEndBeat, ctx.calls.beatsPerBar (), ctx.view.notes);
    // The window is given the pinned end, not the range's end, so a value of 0 or less tells it
    // that no end is pinned.
    if (ctx.calls.windowCallbacks ().onLoopEdited)
        ctx.calls.windowCallbacks ().onLoopEdited (view.loopRangeStart, view.loopEndBeat, disabled);
    ctx.surface.repaint ();
}

void RulerClicks::toggleLoop ()
{
    if (! loopMarkersActive ())
    {
        // No loop yet: from the start to the song's end, whole bars, a bar at least.
        const double bar = ctx.calls.beatsPerBar ();
        const auto& notes = ctx.view.notes;
        // With 4-beat bars and a last note ending at 9.5, 2.375 bars round up to 3, so the song is
        // 12 beats. The tiny subtraction keeps rounding noise from adding a bar: an end a hair
        // past 8 still gives 8. With no notes it is four bars.
        const double song =
            notes.empty () ? 4.0 * bar : juce::jmax (bar, std::ceil (latestNoteEnd (notes) / bar - 1.0e-9) * bar);
        // A loop start beyond the song still gets a beat of loop: start 20 and a song of 12 give
        // an end of 21.
        setLoop (loopStart (), juce::jmax (loopStart () + 1.0, song), false);
        return;
    }
    // The -1 keeps the pinned end, so only the on/off state changes.
    setLoop (loopStart (), -1.0, ! loopDisabled ());
}

// Writes the fields itself, because setLoop () would keep the pinned end when given an end of 0 or
// less.
void RulerClicks::clearLoop ()
{
    auto& view = ctx.view;
    view.loopRangeOn = false;
    view.loopRangeStart = view.loopRangeEnd = 0.0;
    view.loopEndBeat = -1.0;
    if (ctx.calls.windowCallbacks ().onLoopEdited)
        ctx.calls.windowCallbacks ().onLoopEdited (0.0, 0.0, true);
    ctx.surface.repaint ();
}

//============================================================================== trigger strip
bool RulerClicks::triggerStripShown () const
{
    const RollTransportHost* host = ctx.host ();
    return host != nullptr && host->playbackMode () == PlaybackMode::trigger;
}

// True lets the selected cue win over the time range and the loop flags in press (). A cue without
// an end has its end handle where the content ends. The index is checked here, and cuePress ()
// relies on that.
bool RulerClicks::nearSelectedCue (float x) const
{
    if (! triggerStripShown () || selectedCue < 0 || selectedCue >= (int) cues.size ())
        return false;
    const auto& g = ctx.view.geometry;
    const auto& cue = cues[(size_t) selectedCue];
    const double end = cue.endBeat > 0.0
                           ? cue.endBeat
                           : loopOrContentLengthBeats (ctx.view.loopEndBeat, ctx.calls.beatsPerBar (), ctx.view.notes);
    const auto near = [&] (double beat) { return std::abs (x - g.beatToX (beat)) < cueReach; };
    return near (cue.beat) || near (end) || (cue.loopBack >= 0.0 && near (cue.loopBack));
}

// Sends the whole list, not the one cue that changed; with no host only the repaint happens.
void RulerClicks::publishCues ()
{
    if (RollTriggerHost* host = ctx.host ())
        host->setTriggerCues (cues);
    ctx.surface.repaint ();
}

// cuePress () calls this once with settle on, then drag () calls it with settle off for each move.
void RulerClicks::dragCue (float x, bool alt, bool settle)
{
    if (selectedCue < 0 || selectedCue >= (int) cues.size ())
        return;
    auto& cue = cues[(size_t) selectedCue];
    const double b = ctx.edits.snapBeatToGrid (ctx.view.geometry.xToBeat (x), alt);
    const double contentEnd = loopOrContentLengthBeats (ctx.view.loopEndBeat, ctx.calls.beatsPerBar (), ctx.view.notes);
    // While the drag lasts only the dragged handle and the end it carries move; the press settled
    // the others, and the release leaves them as they are.
    if (cueDragMode == 2)
        cue.loopBack = juce::jmin (juce::jmax (cue.beat + 0.25, b), cue.endBeat > 0.0 ? cue.endBeat : contentEnd);
    else if (cueDragMode == 1)
    {
        // The dragged end stops a beat after the start: with the start at 4, a pointer at 4.2
        // gives end 5.
        cue.endBeat = juce::jmax (cue.beat + 1.0, b);
        cue.loopDur = cue.endBeat - cue.beat;
    }
    else
    {
        cue.beat = juce::jmax (0.0, b);
        if (cue.endBeat > 0.0)
        {
            // The start pushes the end ahead of it: a cue from 4 to 8 whose start is dragged to
            // 7.5 ends at 8.5, and loopDur follows.
            cue.endBeat = juce::jmax (cue.beat + 1.0, cue.endBeat);
            cue.loopDur = cue.endBeat - cue.beat;
        }
    }
    if (settle)
        settleCue (cue, contentEnd);
    publishCues ();
}

// nearCue must be the answer of nearSelectedCue () for this same press, since the selected cue is
// then indexed without another check.
bool RulerClicks::cuePress (float x, bool alt, bool nearCue)
{
    if (! triggerStripShown () || cues.empty ())
        return false;
    const auto& g = ctx.view.geometry;
    if (nearCue)
    {
        const auto& cue = cues[(size_t) selectedCue];
        const double end = cue.endBeat > 0.0 ? cue.endBeat
                                             : loopOrContentLengthBeats (ctx.view.loopEndBeat, ctx.calls.beatsPerBar (),
                                                                         ctx.view.notes);
        // The handle nearest the pointer is taken. The comparisons are strict, so on a tie the
        // start wins over the end and the end over the loop-back.
        int nearest = 0;
        float best = std::abs (x - g.beatToX (cue.beat));
        if (const float d = std::abs (x - g.beatToX (end)); d < best)
            best = d, nearest = 1;
        if (cue.loopBack >= 0.0)
            if (const float d = std::abs (x - g.beatToX (cue.loopBack)); d < best)
                nearest = 2;
        cueDragMode = nearest;
        cueDragActive = true;
        // The press itself already moves the handle to the snapped pointer position, and this is
        // the one step that settles the other handles too.
        dragCue (x, alt, true);
        ctx.edits.setActiveGesture ((int) GestureKind::loopMarker);
        return true;
    }
    // A press near another cue's start only selects it and begins no gesture; moving it takes a
    // second press. The first match in list order wins.
    for (int i = 0; i < (int) cues.size (); ++i)
        if (i != selectedCue && std::abs (x - g.beatToX (cues[(size_t) i].beat)) < cueSelectReach)
        {
            selectedCue = i;
            ctx.surface.repaint ();
            return true;
        }
    return false;
}

//============================================================================== loop flag presses
bool RulerClicks::loopPresses (juce::Point<float> p, const juce::ModifierKeys& mods, bool flagZone, bool nearCue)
{
    const auto& g = ctx.view.geometry;
    const bool right = mods.isRightButtonDown ();
    const auto flags = loopFlags ();
    const double start = loopStart ();

    // The start flag can be taken only while the loop is on. At beat 0 its reach shifts to the
    // right, from 4 px before it to 16 px after, instead of 12 px on both sides.
    if (! loopDisabled () && ! nearCue)
    {
        const bool hit = p.x >= (float) g.keysWidth - 1.0f
                         && (start > 0.001 ? std::abs (p.x - flags.startX) < flagReach
                                           : p.x >= flags.startX - 4.0f && p.x <= flags.startX + 16.0f);
        // Where the two flags stand close together the nearer one gets the press, and on a tie the
        // start flag does.
        if (hit && flagZone && std::abs (p.x - flags.startX) <= std::abs (p.x - flags.endX))
        {
            if (right)
                toggleLoop ();
            else
            {
                loopStartDrag = true;
                ctx.edits.setActiveGesture ((int) GestureKind::loopMarker);
            }
            return true;
        }
    }
    if (nearCue || ! flagZone || std::abs (p.x - flags.endX) >= flagReach)
        return false;
    // A right press on the waiting flag is not a loop gesture, so press () goes on to its later
    // targets.
    if (flags.waiting && right)
        return false;
    // The state before the drag is kept because the first move of the end flag already changes the
    // end and turns the loop on; a release that proves to be a click needs the old values.
    loopEndDrag = true;
    waitingFlagDrag = flags.waiting;
    disabledAtPress = loopDisabled ();
    endAtPress = ctx.view.loopEndBeat;
    ctx.edits.setActiveGesture ((int) GestureKind::loopMarker);
    return true;
}

// The bottom edge is outside, so a point exactly at headerHeight is not on the ruler.
bool RulerClicks::contains (juce::Point<float> p) const noexcept
{
    const auto& g = ctx.view.geometry;
    return p.x >= (float) g.keysWidth && p.y >= (float) g.headerToolRowHeight && p.y < (float) g.headerHeight;
}

double RulerClicks::beatAt (float x, bool alt) const
{
    return ctx.edits.snapBeatToGridNonNegative (ctx.view.geometry.xToBeat (x), alt);
}

// The marker takes the beat even during playback; only the live playhead is left alone then.
void RulerClicks::setPlayhead (double beat)
{
    ctx.calls.viewSettings ().playheadMarker = juce::jmax (0.0, beat);
    if (! ctx.view.isPlaying.load ())
        ctx.view.playheadBeat.store (ctx.calls.viewSettings ().playheadMarker);
    ctx.surface.repaint ();
}

void RulerClicks::startRange (double beat, bool right)
{
    // Read before the selection is overwritten below; afterwards there would be no old range left
    // to measure.
    modifyExisting = right && selection.exists && selection.end - selection.start > 1.0e-6;
    // Kept so that a right click without a drag can bring back the range it replaced.
    previous = selection;
    rangeDragActive = true;
    edgeDrag = false;
    rightPress = right;
    selectNotes = right || ctx.view.currentTool == 2;
    rangeAnchorBeat = beat;
    // The range starts with no length, so a release without a move can tell that nothing was
    // selected.
    selection = {true, beat, beat};
    ctx.edits.setActiveGesture ((int) GestureKind::rulerRange);
}

// The order of the tests is the behaviour: sound switch, clear button, selection edges, range or
// deferred loop toggle, loop flags, cues, and last the scrub. A press near the selected cue skips
// the range and the flags. False means the press was not on the ruler.
bool RulerClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount)
{
    const auto& g = ctx.view.geometry;
    // Just under the ruler, a press beside a loop flag still takes the flag.
    bool grace = false;
    if (p.x > (float) g.keysWidth && p.y >= (float) g.headerHeight && p.y < (float) g.headerHeight + graceStripHeight)
    {
        const auto flags = loopFlags ();
        grace = std::abs (p.x - flags.endX) < graceReach
                || (loopMarkersActive () && std::abs (p.x - flags.startX) < graceReach);
        // Lifts the point onto the ruler's last row, or contains () would turn it down.
        if (grace)
            p.y = (float) g.headerHeight - 1.0f;
    }
    // The sound switch lies beside the ruler, above the keys.
    if (ctx.calls.rulerSoundPress (p, mods))
        return true;
    if (! contains (p))
        return false;
    const bool right = mods.isRightButtonDown (), left = mods.isLeftButtonDown ();
    // The flags stand on the ruler's bottom row.
    const bool flagZone = grace || p.y >= (float) (g.headerHeight - g.headerTimelineRowHeight);
    if (triggerStripShown ())
    {
        // The list is not reloaded during a cue drag, which would replace the cue being edited.
        // The strip shows only with a host, so the pointer is not null here.
        if (const RollTriggerHost* host = ctx.host (); ! cueDragActive)
            cues = host->triggerCues ();
        // The host's list may have become shorter since the cue was selected.
        if (selectedCue >= (int) cues.size ())
            selectedCue = -1;
    }
    else
        selectedCue = -1;

    if (left && selection.exists && hits (clearButtonRect, p))
    {
        selection = {};
        rangeDragActive = false;
        clearButtonRect = {};
        ctx.surface.repaint ();
        return true;
    }
    if (left && ! grace && selection.exists && selection.end > selection.start)
        for (const bool startEdge : {true, false})
            if (hits (startEdge ? startHandleRect : endHandleRect, p))
            {
                modifyExisting = selectNotes = rightPress = loopTogglePending = false;
                // The edge opposite the handle stays put: on a range from 4 to 8, pressing the
                // start handle anchors 8, so a drag to 2 gives 2 to 8 and a drag past it to 10
                // gives 8 to 10.
                rangeAnchorBeat = startEdge ? selection.end : selection.start;
                edgeDrag = rangeDragActive = true;
                ctx.edits.setActiveGesture ((int) GestureKind::rulerRange);
                ctx.surface.repaint ();
                return true;
            }

    const int tool = ctx.view.currentTool;
    const bool pencilOrPoint = tool == 0 || tool == 1;
    loopTogglePending = false;
    if (right && flagZone && loopMarkersActive ())
    {
        const auto flags = loopFlags ();
        if (std::abs (p.x - flags.endX) < flagReach
            || (! loopDisabled () && loopStart () > 0.001 && std::abs (p.x - flags.startX) < flagReach))
        {
            if (! pencilOrPoint)
            {
                toggleLoop ();
                return true;
            }
            // With these tools a right press may also begin a range, so the toggle waits: a click
            // toggles the loop on release, a drag makes a range instead.
            loopTogglePending = true;
        }
    }

    const bool nearCue = nearSelectedCue (p.x);
    if (! nearCue && (tool == 2 || (pencilOrPoint && (right || clickCount >= 2))))
    {
        startRange (beatAt (p.x, mods.isAltDown ()), right);
        ctx.surface.repaint ();
        return true;
    }
    // Reached only when a nearby cue kept the range from starting. No range release will follow to
    // carry out the toggle, so it is done now.
    if (loopTogglePending)
    {
        loopTogglePending = false;
        toggleLoop ();
        return true;
    }

    if (loopPresses (p, mods, flagZone, nearCue))
        return true;
    if (cuePress (p.x, mods.isAltDown (), nearCue))
        return true;
    // While a cue is selected, a press that hit no handle is used up here and does not move the
    // playhead.
    if (triggerStripShown () && selectedCue >= 0)
        return true;

    setPlayhead (beatAt (p.x, mods.isAltDown ()));
    scrubActive = true;
    ctx.edits.setActiveGesture ((int) GestureKind::rulerScrub);
    return true;
}

bool RulerClicks::drag (juce::Point<float> p, bool alt)
{
    auto& g = ctx.view.geometry;
    if (scrubActive)
    {
        if (! dragAudition.dragAuditionNotes.empty ())
            ctx.calls.stopDragAudition ();
        setPlayhead (beatAt (p.x, alt));
        return true;
    }
    if (cueDragActive)
    {
        dragCue (p.x, alt, false);
        return true;
    }
    if (loopStartDrag || loopEndDrag)
    {
        ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        if (loopStartDrag)
        {
            // The start stays a beat before the end flag, so with the flag at 8 it stops at 7. The
            // -1 keeps the pinned end, and the loop stays on or off as it was.
            const double s = juce::jmin (beatAt (p.x, alt), loopEndFlagBeat () - 1.0);
            setLoop (juce::jmax (0.0, s), -1.0, loopDisabled ());
        }
        else
        {
            const double rightEdge = g.xToBeat ((float) ctx.surface.getWidth ());
            // The beat is capped at the surface's right edge before it is snapped, so a pointer
            // far outside the window cannot throw the end far ahead; the edge scroll carries it
            // further.
            const double a = ctx.edits.snapBeatToGrid (juce::jmin (juce::jmax (1.0, g.xToBeat (p.x)), rightEdge), alt);
            setLoop (loopStart (), juce::jmax (a, loopStart () + 1.0), false);
        }
        g.autoScrollAtEdges (p.x, p.y, true);
        ctx.surface.repaint ();
        return true;
    }
    if (! rangeDragActive)
        return false;
    // Past 4 px the right press counts as a range drag, and coming back to the flag does not
    // restore the toggle.
    if (loopTogglePending && clicks.records.maxDragDistance > 4.0f)
        loopTogglePending = false;
    const double a = beatAt (p.x, alt);
    // Sorting the pointer and the anchor keeps start <= end on whichever side the pointer is.
    selection = {true, juce::jmin (a, rangeAnchorBeat), juce::jmax (a, rangeAnchorBeat)};
    g.autoScrollAtEdges (p.x, p.y, true);
    ctx.surface.repaint ();
    return true;
}

bool RulerClicks::releaseLoop ()
{
    if (cueDragActive)
    {
        cueDragActive = false;
        cueDragMode = 0;
        ctx.edits.clearActiveGesture ();
        ctx.surface.repaint ();
        return true;
    }
    if (! loopStartDrag && ! loopEndDrag)
        return false;
    const bool click = clicks.records.maxDragDistance < 4.0f;
    if (loopEndDrag && click)
    {
        if (waitingFlagDrag)
            toggleLoop ();
        else
        {
            // A click on the flag: the loop there was, on or off the other way.
            auto& view = ctx.view;
            // Written directly because setLoop () ignores an end of 0 or less: if none was pinned
            // at the press (-1) and a tiny move pinned 8, the 8 would otherwise stay.
            view.loopEndBeat = endAtPress;
            setLoop (loopStart (), endAtPress, ! disabledAtPress);
            ctx.edits.showToast (disabledAtPress ? "Loop on" : "Loop off", 1500);
        }
    }
    loopStartDrag = loopEndDrag = waitingFlagDrag = false;
    ctx.edits.clearActiveGesture ();
    ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    ctx.surface.repaint ();
    return true;
}

bool RulerClicks::release ()
{
    // Cue and loop flag drags are finished first; the code below deals only with the scrub and the
    // range.
    if (releaseLoop ())
        return true;
    if (scrubActive)
    {
        scrubActive = false;
        ctx.edits.clearActiveGesture ();
        ctx.surface.repaint ();
        return true;
    }
    if (! rangeDragActive)
        return false;
    rangeDragActive = edgeDrag = false;
    ctx.edits.clearActiveGesture ();
    const bool click = clicks.records.maxDragDistance < 4.0f;
    if (loopTogglePending && click)
    {
        loopTogglePending = false;
        // The range this press began is dropped, since the click was meant for the flag.
        selection = {};
        toggleLoop ();
    }
    else if (rightPress && click)
    {
        // The click made no selection: the one before it is what the menu acts on.
        selection = previous;
        loopMenu.showLoopTriggerMenu ({clicks.records.pressX, clicks.records.pressY});
    }
    else if (selection.end - selection.start < 1.0e-6)
    {
        // Both ends snapped to the same beat, whether from a click or from an edge dragged onto
        // its opposite.
        selection = {};
    }
    else
    {
        setPlayhead (selection.start);
        if (selectNotes)
        {
            auto& view = ctx.view;
            view.selectedNoteIds.clear ();
            view.selectedPoints.clear ();
            int first = -1;
            // Any overlap counts, but touching does not: for a range from 4 to 8, a note from 3 to
            // 5 is selected, while one ending at 4 or starting at 8 is not.
            for (const auto& n : ctx.view.notes)
                if (n.start < selection.end && selection.start < n.endBeat ())
                {
                    view.selectedNoteIds.insert (n.id);
                    if (first < 0)
                        first = n.id;
                }
            // The first hit in the list's order gets the focus. With no hit the focus stays where
            // it was, though the selection has been emptied.
            if (first >= 0)
                view.focusedNoteId = first;
        }
    }
    rightPress = selectNotes = modifyExisting = loopTogglePending = false;
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
