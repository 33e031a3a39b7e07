/*
 * Spreads one note into several detuned voices with a pull of the mouse. startDetunePull takes an
 * undo snapshot and swaps the note for preview voices, which are real notes in the sequence; each
 * change of spread, voice count or depth rail rebuilds them. Releasing the pull leaves the tool
 * armed for fine adjustment, until applyDetune keeps the voices or cancel brings the note back.
 * All of this works on the shared DetuneToolState. Painting also stores the rectangles and rail
 * points that the pointer methods test, so those see the layout of the last paint.
 */
#include "gui/roll/RollDetune.h"

#include "gui/kit/UiFonts.h"
#include "gui/paint/PanelChip.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollToolState.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"
#include "tools/generators/Unison.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
constexpr juce::uint32 amber = 0xFFF59E0Bu;
// Sizes at 100 %; the panel multiplies them by the interface scale, as its fonts are.
constexpr float railHeight = 18.0f, stripWidth = 300.0f, stripHeight = 26.0f, pointReach = 8.0f;

juce::Colour amberAlpha (float a)
{
    return juce::Colour (amber).withAlpha (a);
}

// Used for the stored setting as well as for live changes, so a saved value outside 2 to 9 can't
// reach the voice builder.
int clampVoices (int v)
{
    return juce::jlimit (2, 9, v);
}
} // namespace

RollDetune::RollDetune (RollPainter& painter, const RollPointerContext& c, RollToolState& tools,
                        RollToolWindows& windows, RollViewCalls& vc)
    : ctx (c), toolState (tools), toolWindows (windows), viewCalls (vc)
{
    painter.registerPass (RollPainter::OwnerSlot::detunePanel, panelPass);
}

DetuneToolState& RollDetune::state () noexcept
{
    return toolState.detune;
}

const DetuneToolState& RollDetune::state () const noexcept
{
    return toolState.detune;
}

bool RollDetune::isActive () const noexcept
{
    return state ().armed || state ().pulling;
}

// The hint lives in two places, the state and the tooltip. That is why applyDetune and cancel call
// this with an empty text after resetting the state: the reset alone doesn't touch the tooltip.
void RollDetune::setHint (const juce::String& hint)
{
    state ().statusHint = hint;
    viewCalls.setTooltip (hint);
}

juce::String RollDetune::spreadText () const
{
    return juce::String (state ().spread, 2);
}

//============================================================================== starting
bool RollDetune::startDetunePull (int handle)
{
    auto& d = state ();
    // Only handles 1 and 5 start a pull, and a tool that is already armed refuses a second start,
    // which would overwrite the stored source note.
    if (d.armed || d.pulling || (handle != 1 && handle != 5))
        return false;
    if (toolWindows.blockIfExpressionOpen ("Detune"))
        return false;
    auto& windows = toolWindows;
    if (RollToolWindows::isToolWindowShowing (windows.lfoDialog.get ())
        || RollToolWindows::isToolWindowShowing (windows.unisonDialog.get ()))
        return false;
    auto& view = ctx.view;
    // The tool works on one note: the single selected one or, with no selection, the focused one.
    // A negative id means there is neither.
    if (view.selectedNoteIds.size () > 1)
        return false;
    const int id = view.selectedNoteIds.empty () ? view.focusedNoteId : *view.selectedNoteIds.begin ();
    if (id < 0)
        return false;
    const auto bounds = selectionBounds (view.notes, {id});
    // A note whose bounds cover more than about one semitone is refused: 60 to 61 passes, 60 to
    // 61.5 doesn't. The extra 0.001 absorbs rounding.
    if (bounds.maxPitch - bounds.minPitch > 1.001)
        return false;
    const auto* note = ctx.edits.findCachedNote (id);
    if (note == nullptr)
        return false;

    auto& sequence = ctx.edits.sequence ();
    // Taken before the note is touched, so this one step covers everything the tool does. Its
    // serial is kept so that cancel can tell whether the step is still the newest.
    sequence.pushUndoSnapshot ();
    // The reset has to come before the fields are filled, or it would wipe them.
    d.reset ();
    d.undoSerial = sequence.getTopUndoSerial ();
    // Copied by value before the note is removed below: the pointer leads into the cached notes,
    // and both the voices and cancel need the original later.
    d.sourceNote = *note;
    d.sourceNoteId = id;
    d.voices = clampVoices (AppSettings::instance ().quickDetuneVoices);
    // Two end points at full depth, so the rail starts flat and has no effect until the user bends
    // it.
    d.depthRail = {AutomationPoint{0.0, 1.0}, AutomationPoint{1.0, 1.0}};
    d.pullUp = handle == 1;
    d.armed = d.pulling = true;

    // The original leaves the sequence first; the rebuild with a spread of 0 then puts it back as
    // the only preview voice, so the note doesn't vanish when the pull begins.
    sequence.removeNote (id);
    d.spread = 0.0;
    rebuildDetunePreview ();
    setHint ("Pull for spread  |  wheel: voices  |  Ctrl: free cents");
    ctx.surface.repaint ();
    return true;
}

//============================================================================== the voices
void RollDetune::rebuildDetunePreview ()
{
    auto& d = state ();
    auto& sequence = ctx.edits.sequence ();
    // Takes out the previous voices in one edit. Without this each rebuild would stack new voices
    // on the old ones.
    if (! d.previewIds.empty ())
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.removeNotes ({d.previewIds.begin (), d.previewIds.end ()});
        edit.publish ();
    }
    d.previewIds.clear ();

    std::vector<NoteData> voices;
    // With practically no spread, or when the builder returns nothing, the source note stands in
    // as the single voice, so the preview is never empty.
    if (d.spread > 0.0001)
        voices = buildUnisonVoices (d.sourceNote, d.voices, d.spread, d.depthRail);
    if (voices.empty ())
        voices = {d.sourceNote};

    auto& view = ctx.view;
    // The selection follows the voices: the old ids have just been removed, and the new ones are
    // known only as the notes are added.
    view.selectedNoteIds.clear ();
    for (auto& voice : voices)
    {
        const int id = sequence.addNote (voice);
        d.previewIds.push_back (id);
        view.selectedNoteIds.insert (id);
    }
    view.focusedNoteId = d.previewIds.empty () ? -1 : d.previewIds.front ();
    // Records what the preview shows; detuneMouseDrag compares the pointer's spread with it to
    // decide whether a rebuild is due.
    d.builtSpread = d.spread;
    d.builtVoices = d.voices;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Keeps the preview notes as they stand; nothing is added to the sequence and no second undo
// snapshot is taken, since the one from the start already covers the change.
void RollDetune::applyDetune ()
{
    auto& d = state ();
    if (! d.armed)
        return;
    auto& settings = AppSettings::instance ();
    // Remembers the voice count for the next pull, which reads it back in startDetunePull.
    settings.set (&AppSettings::quickDetuneVoices, clampVoices (d.voices));
    settings.set (&AppSettings::quickDetuneSpread, d.spread);
    auto& view = ctx.view;
    // The ids are read before the reset below clears the state that holds them.
    view.selectedNoteIds = std::set<int> (d.previewIds.begin (), d.previewIds.end ());
    view.focusedNoteId = d.previewIds.empty () ? -1 : d.previewIds.front ();
    d.reset ();
    setHint ({});
    ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollDetune::cancel ()
{
    auto& d = state ();
    if (! d.armed && ! d.pulling)
        return;
    auto& sequence = ctx.edits.sequence ();
    // The voices are removed by hand first, because the revert below may decline, and they would
    // then stay beside the restored note.
    if (! d.previewIds.empty ())
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.removeNotes ({d.previewIds.begin (), d.previewIds.end ()});
        edit.publish ();
    }
    d.previewIds.clear ();
    // Only the step the tool took: a newer one (made behind its back) stays, and the note is put
    // back by hand instead.
    if (! sequence.revertToLastSnapshot (d.undoSerial) && d.sourceNoteId >= 0)
    {
        NoteData existing;
        // Adds the note only if its id is missing, so it can't end up in the sequence twice.
        if (! sequence.getNote (d.sourceNoteId, existing))
            sequence.addNote (d.sourceNote);
    }
    viewCalls.syncGrooveFromModel ();
    ctx.edits.syncFromModel ();
    auto& view = ctx.view;
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    // Looked up after the sync, which brings the cached notes up to date. If the id isn't found
    // there, nothing is selected and the focus stays at -1.
    if (ctx.edits.findCachedNote (d.sourceNoteId) != nullptr)
    {
        view.selectedNoteIds.insert (d.sourceNoteId);
        view.focusedNoteId = d.sourceNoteId;
    }
    // Comes last, as the lines above still need the source note and its id.
    d.reset ();
    setHint ({});
    ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    ctx.surface.repaint ();
}

void RollDetune::addVoices (int delta)
{
    auto& d = state ();
    // Stops at the limits: 9 voices plus one stays 9. It works during the pull too, where the
    // wheel and the arrow keys end up here.
    d.voices = clampVoices (d.voices + delta);
    rebuildDetunePreview ();
}

//============================================================================== the pointer
double RollDetune::spreadAt (float y, bool free) const
{
    const auto& d = state ();
    const auto& g = ctx.view.geometry;
    // Notes are centred half a row below the y of their pitch, so that half row is taken off
    // before converting back.
    const double p = g.yToPitch (y - g.pixelsPerRow () * 0.5f);
    // The distance counts in both directions, so pulling past the note to its other side widens
    // the spread again.
    double spread = std::abs (p - (d.sourceNote.nn + d.sourceNote.mp));
    // Snaps to half semitones: 1.3 doubles to 2.6, rounds to 3 and gives 1.5. With Ctrl the value
    // stays continuous.
    if (! free)
        spread = std::round (2.0 * spread) / 2.0;
    return juce::jlimit (0.0, 12.0, spread);
}

bool RollDetune::detuneMouseDown (const juce::MouseEvent& e)
{
    // Tells detuneMouseUp whether this press belonged to the tool. Apply and Cancel disarm it at
    // once, so the release couldn't tell from the state alone.
    pressTaken = false;
    auto& d = state ();
    if (! d.armed || d.pulling)
        return false;
    pressTaken = true;
    const auto p = e.position;
    // The buttons are tested before the panel that contains them; the panel test further down only
    // swallows presses on the gaps and the voice count.
    if (d.applyRect.contains (p))
    {
        applyDetune ();
        return true;
    }
    if (d.cancelRect.contains (p))
    {
        cancel ();
        return true;
    }
    if (d.minusRect.contains (p) || d.plusRect.contains (p))
    {
        addVoices (d.minusRect.contains (p) ? -1 : 1);
        return true;
    }
    if (d.panelRect.contains (p))
        return true;
    // The points come from the last paint and the rail may have changed since, so the index is
    // checked against both lists. Points are tested before the rail, or a press on one would add
    // another on top.
    for (int i = 0; i < (int) d.railPoints.size () && i < (int) d.depthRail.size (); ++i)
        if (d.railPoints[(size_t) i].getDistanceFrom (p) <= pointReach * currentUiScale ())
        {
            if (e.mods.isAltDown () || e.mods.isRightButtonDown ())
            {
                // Only inner points can be removed. Alt or a right click on an end point is
                // swallowed without a change, so the rail keeps both ends.
                if (i > 0 && i + 1 < (int) d.depthRail.size ())
                {
                    d.depthRail.erase (d.depthRail.begin () + i);
                    rebuildDetunePreview ();
                }
            }
            else
                d.draggedPoint = i;
            return true;
        }
    const auto rail = d.railRect;
    if (! rail.isEmpty () && rail.expanded (0.0f, 6.0f * currentUiScale ()).contains (p))
    {
        // The limits keep a new point strictly between the ends at 0 and 1, so these stay first
        // and last after the sort. On a rail 200 wide, a press 50 from its left gives t = 0.25.
        const double t = juce::jlimit (0.001, 0.999, (double) ((p.x - rail.getX ()) / rail.getWidth ()));
        // The bottom is 0 and the top 1. The rail takes presses a little above and below it, and
        // the limit turns those into exactly 1 or 0.
        const double v = juce::jlimit (0.0, 1.0, (double) ((rail.getBottom () - p.y) / rail.getHeight ()));
        d.depthRail.push_back (AutomationPoint{t, v});
        std::stable_sort (d.depthRail.begin (), d.depthRail.end (),
                          [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; });
        // Sorting has moved the new point, so its index is found again by its t and the same press
        // can go on to drag it. Among equal times the stable sort leaves the new point last, and
        // the last match wins here.
        for (int i = 0; i < (int) d.depthRail.size (); ++i)
            if (std::abs (d.depthRail[(size_t) i].t - t) <= 1e-9)
                d.draggedPoint = i;
        rebuildDetunePreview ();
        return true;
    }
    // A press away from the tool applies it, and the roll goes on with the press.
    applyDetune ();
    pressTaken = false;
    return false;
}

bool RollDetune::detuneMouseDrag (const juce::MouseEvent& e)
{
    auto& d = state ();
    if (! d.armed)
        return false;
    if (d.pulling)
    {
        const double spread = spreadAt (e.position.y, e.mods.isCtrlDown ());
        // Mouse moves that leave the spread as it was, common with half-semitone snapping, skip
        // the costly swap of notes in the sequence.
        if (std::abs (spread - d.builtSpread) > 0.005)
        {
            d.spread = spread;
            rebuildDetunePreview ();
        }
        setHint ("Detune  " + spreadText () + " st  |  " + juce::String (d.voices)
                 + " voices (wheel)  |  Ctrl: free cents");
        return true;
    }
    // No point grabbed, or a rail not painted yet: the drag is still taken, so the roll doesn't
    // act on it.
    const int i = d.draggedPoint;
    if (i < 0 || i >= (int) d.depthRail.size () || d.railRect.isEmpty ())
        return true;
    const auto rail = d.railRect;
    auto& point = d.depthRail[(size_t) i];
    point.v = juce::jlimit (0.0, 1.0, (double) ((rail.getBottom () - e.position.y) / rail.getHeight ()));
    // End points move only up and down. An inner one also moves sideways, held between its
    // neighbours to keep the rail in time order.
    if (i > 0 && i + 1 < (int) d.depthRail.size ())
    {
        const double g = (e.position.x - rail.getX ()) / rail.getWidth ();
        const double before = d.depthRail[(size_t) i - 1].t, after = d.depthRail[(size_t) i + 1].t;
        // With neighbours at 0.2 and 0.6, a pointer at 0.1 gives 0.205 and one at 0.7 gives 0.595.
        point.t = g < before ? before + 0.005 : std::min (g, after - 0.005);
    }
    rebuildDetunePreview ();
    return true;
}

bool RollDetune::detuneMouseUp ()
{
    auto& d = state ();
    // The press itself may have applied or cancelled the tool. Its release is still claimed, once,
    // so the roll doesn't see a release without its press.
    if (! d.armed)
        return std::exchange (pressTaken, false);
    pressTaken = false;
    if (d.pulling)
    {
        d.pulling = false;
        // A press with no real pull counts as a change of mind: cancel restores the note and the
        // undo state instead of leaving an armed tool with nothing to show.
        if (d.spread < 0.01)
        {
            cancel ();
            return true;
        }
        setHint ("Detune armed  |  drag rail points: depth  |  click rail: add  |  wheel: voices  |  Enter: "
                 "apply  |  Esc: cancel");
    }
    // Ends a point drag; the tool stays armed until it is applied or cancelled.
    d.draggedPoint = -1;
    ctx.surface.repaint ();
    return true;
}

bool RollDetune::detuneMouseMove (const juce::MouseEvent& e)
{
    auto& d = state ();
    if (! d.armed)
        return false;
    const auto p = e.position;
    // Cleared on each move, so a point loses its highlight as soon as the pointer leaves its
    // reach.
    d.hoveredPoint = -1;
    for (int i = 0; i < (int) d.railPoints.size (); ++i)
        if (d.railPoints[(size_t) i].getDistanceFrom (p) <= pointReach * currentUiScale ())
            d.hoveredPoint = i;
    const bool over = d.hoveredPoint >= 0 || d.railRect.contains (p) || d.panelRect.contains (p);
    ctx.surface.setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    ctx.surface.repaint ();
    return over;
}

bool RollDetune::detuneMouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto& d = state ();
    if (! d.armed)
        return false;
    // During the pull the wheel counts wherever the pointer is, as it is then away from the panel.
    // Afterwards only the rail and the panel take it, and elsewhere the wheel is left to the roll.
    if (! d.pulling && ! d.railRect.contains (e.position) && ! d.panelRect.contains (e.position))
        return false;
    // One event changes the count by one voice, however large the movement. Near-zero movements
    // are taken but change nothing.
    if (std::abs (wheel.deltaY) >= 0.001f)
    {
        addVoices (wheel.deltaY > 0.0f ? 1 : -1);
        setHint ("Detune  " + spreadText () + " st  |  " + juce::String (d.voices) + " voices");
    }
    return true;
}

bool RollDetune::detuneKeyPressed (const juce::KeyPress& key)
{
    auto& d = state ();
    if (! d.armed)
        return false;
    // Mouse buttons are left out of the comparison, so Enter and Escape also work while a button
    // is held, as during a pull. The arrow keys accept modifiers.
    const bool plain = key.getModifiers ().withoutMouseButtons () == juce::ModifierKeys ();
    const int code = key.getKeyCode ();
    if (plain && code == juce::KeyPress::returnKey)
        applyDetune ();
    else if (plain && code == juce::KeyPress::escapeKey)
        cancel ();
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        addVoices (code == juce::KeyPress::upKey ? 1 : -1);
    else
        return false; // the roll's: undo and redo cancel the tool on their way
    return true;
}

//============================================================================== painting
void RollDetune::drawDetunePanel (juce::Graphics& g)
{
    // Lays out and draws in one pass and writes railRect, railPoints, panelRect and the chip
    // rectangles back into the state, where the pointer methods read them. A layout change here
    // therefore moves the clickable areas with it.
    auto& d = state ();
    if (! d.armed)
        return;
    const auto& geometry = ctx.view.geometry;
    const auto area = geometry.noteArea ();
    const float s = currentUiScale ();
    const float railH = railHeight * s, stripW = stripWidth * s, stripH = stripHeight * s;
    const auto& note = d.sourceNote;
    const double base = note.nn + note.mp;

    // The rail: over the note, above its highest detuned pitch.
    const float railX = geometry.beatToX (note.start);
    // A short note still gets a rail 40 units wide at 100 %, enough to grab its points.
    const float railW = juce::jmax (geometry.beatToX (note.start + note.len) - railX, 40.0f * s);
    // The note's own pitch curve counts too: a base of 60 with a curve point at +3 and a spread of
    // 2 puts the highest pitch at 65.
    double highest = base + d.spread;
    for (const auto& point : note.PP)
        highest = juce::jmax (highest, base + point.p + d.spread);
    // Sits 28 units above that pitch but not above the note area; the next test lifts it again if
    // it would run out at the bottom.
    float railTop = juce::jmax (geometry.pitchToY (highest) - 28.0f * s, area.getY () + 2.0f * s);
    if (railTop + railH > area.getBottom () - 2.0f * s)
        railTop = area.getBottom () - railH - 2.0f * s;
    // The full rail, which may reach beyond the view; points and times map to this width. The
    // values vl, vr and vw describe only its visible part, used for the background, the label and
    // the strip.
    d.railRect = {railX, railTop, railW, railH};
    const float vl = juce::jmax (area.getX () + 2.0f * s, railX);
    const float vr = juce::jmin (area.getRight () - 2.0f * s, railX + railW);
    const float vw = juce::jmax (vr - vl, 10.0f * s);
    const float railBottom = d.railRect.getBottom ();

    {
        // Limits the clip below to this block, so the strip drawn afterwards isn't cut by it.
        juce::Graphics::ScopedSaveState saved (g);
        const float height = (float) ctx.surface.getHeight ();
        // Keeps the clip's height from going negative when the component is shorter than the note
        // area's top. The clip stops the rail from painting above or beside the note area.
        const float clipTop = juce::jmin (area.getY (), height);
        g.reduceClipRegion (juce::Rectangle<float> (area.getX (), clipTop, area.getWidth (), height - clipTop)
                                .getSmallestIntegerContainer ());

        // How far the pull reaches, while it lasts.
        if (d.pulling && d.spread > 0.0)
        {
            const float rowH = geometry.pixelsPerRow ();
            const float x = railX - 8.0f * s;
            const float y0 = geometry.pitchToY (base) + rowH * 0.5f;
            // The spread has no sign, so the direction comes from the handle the pull began with.
            // The half row puts the marks on the middle of the note rows, as in spreadAt.
            const float y1 = geometry.pitchToY (base + (d.pullUp ? d.spread : -d.spread)) + rowH * 0.5f;
            g.setColour (amberAlpha (0.9f));
            g.drawLine (x, y0, x, y1, 1.6f * s);
            g.drawLine (x - 4.0f * s, y0, x + 4.0f * s, y0, 1.6f * s);
            g.drawLine (x - 4.0f * s, y1, x + 4.0f * s, y1, 1.6f * s);
        }

        const juce::Rectangle<float> body (vl, railTop, vw, railH);
        g.setColour (juce::Colour (0xE00B111Cu));
        g.fillRoundedRectangle (body, 4.0f * s);
        g.setColour (amberAlpha (0.45f));
        g.drawRoundedRectangle (body, 4.0f * s, 0.8f * s);

        // Rebuilt on each paint in the order of depthRail, so that one index means the same point
        // in both lists.
        d.railPoints.clear ();
        juce::Path curve, fill;
        for (const auto& point : d.depthRail)
        {
            // The reverse of the conversion in detuneMouseDown; the two must change together, or a
            // point would jump when grabbed.
            const juce::Point<float> at (railX + (float) point.t * railW,
                                         railBottom - railH * (float) juce::jlimit (0.0, 1.0, point.v));
            if (d.railPoints.empty ())
            {
                curve.startNewSubPath (at);
                fill.startNewSubPath (at.x, railBottom);
            }
            else
                curve.lineTo (at);
            fill.lineTo (at);
            d.railPoints.push_back (at);
        }
        if (! d.railPoints.empty ())
        {
            // The fill began on the baseline under the first point and returns to it under the
            // last, so the area below the curve closes with a straight bottom.
            fill.lineTo (d.railPoints.back ().x, railBottom);
            fill.closeSubPath ();
            g.setColour (amberAlpha (0.18f));
            g.fillPath (fill);
            g.setColour (amberAlpha (0.95f));
            g.strokePath (curve, juce::PathStrokeType (1.6f * s));
        }
        for (int i = 0; i < (int) d.railPoints.size (); ++i)
        {
            // The dragged point stays lit even when the pointer runs off it.
            const bool lit = i == d.hoveredPoint || i == d.draggedPoint;
            const float r = (lit ? 6.5f : 5.0f) * s;
            const auto at = d.railPoints[(size_t) i];
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillEllipse (at.x - r, at.y - r + s, 2.0f * r, 2.0f * r);
            g.setColour (juce::Colours::white);
            g.fillEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r);
            g.setColour (juce::Colour (lit ? 0xFFFBBF24u : amber));
            g.drawEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r, 1.4f * s);
        }

        const juce::String dot = juce::String::charToString ((juce::juce_wchar) 0x00B7);
        g.setColour (juce::Colour (0xFFFDE68Au));
        g.setFont (makeUiFont (8.5f));
        // Written from the visible left edge, so the text can be read when the note begins outside
        // the view.
        g.drawText ("DETUNE  " + spreadText () + " st  " + dot + "  " + juce::String (d.voices) + " voices  " + dot
                        + "  depth",
                    juce::Rectangle<float> (vl + 6.0f * s, railTop, vw - 12.0f * s, railH).toNearestInt (),
                    juce::Justification::centredLeft, false);
    }

    // The strip, right-aligned with the visible rail, below it or above when it would not fit.
    const float e = vl + vw - stripW;
    // At 100 % with the area from 0 to 1000: a rail ending at 800 puts the strip at 500, one
    // ending at 200 would give -100 and is held at 4, and one ending at 998 is pulled back to 696.
    const float x = area.getX () + 4.0f * s > e
                        ? area.getX () + 4.0f * s
                        : juce::jmin (e, juce::jmax (area.getRight () - stripW - 4.0f * s, area.getX () + 4.0f * s));
    float y = railBottom + 6.0f * s;
    // Below the rail by default; without room there it goes above, with the same gap of 6.
    if (y + stripH > area.getBottom () - 2.0f * s)
        y = railTop - stripH - 6.0f * s;
    d.panelRect = {x, y, stripW, stripH};
    g.setColour (juce::Colour (0x55000000u));
    g.fillRoundedRectangle (d.panelRect.translated (0.0f, 2.0f * s), 6.0f * s);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF4141C2Cu), x, y, juce::Colour (0xF40B111Cu), x, y + stripH, false));
    g.fillRoundedRectangle (d.panelRect, 6.0f * s);
    g.setColour (juce::Colour (0x2AFFFFFFu));
    g.drawRoundedRectangle (d.panelRect, 6.0f * s, s);

    // The row carries the x position from chip to chip, so the order of the calls is the order on
    // screen. The chip widths add up to 268; with the margin of 6 and the extra gap of 8, that
    // leaves 18 of the strip's 300 for spacing.
    PanelChipRow row{g, x + 6.0f * s, y + 4.0f * s, 18.0f * s, 4.0f * s, s};
    const auto& fonts = ctx.view.fonts;
    juce::Rectangle<float> voicesChip;
    drawPanelChip (row, d.minusRect, 22.0f, juce::String::charToString ((juce::juce_wchar) 0x2212), false, {}, fonts);
    // Its rectangle isn't kept, as the count is only a display; a press on it is swallowed by the
    // panel test.
    drawPanelChip (row, voicesChip, 60.0f, juce::String (d.voices) + " VOICES", true, juce::Colour (amber), fonts);
    drawPanelChip (row, d.plusRect, 22.0f, "+", false, {}, fonts);
    row.x += 8.0f * s;
    drawPanelChip (row, d.applyRect, 82.0f, "APPLY  Enter", true, juce::Colour (amber), fonts);
    drawPanelChip (row, d.cancelRect, 82.0f, "CANCEL  Esc", false, {}, fonts);
}

} // namespace quirkstave
