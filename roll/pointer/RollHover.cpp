/*
 * Turns pointer movement over the roll into cursor shapes, hint texts, ghost points and
 * highlights, and builds the status line from the result. hover passes a move down a ladder of
 * early returns: modals and panels, then the key column, badges, tool icons and box handles, then
 * a switch on the current tool, with the Pencil's tests at the bottom. It leaves hoverHint and
 * contextHint behind for statusLineText to rank, and exit resets that state. updateToolHint runs
 * beside the ladder and manages the delayed modifier tip. playheadCrossedNoteEdge stands apart and
 * keeps just the last playhead beat.
 */
#include "roll/PianoRollEditor.h"
#include "roll/paint/ToolBarLayout.h"
#include "roll/pointer/RollGestures.h"
#include "roll/pointer/RollHitTests.h"
#include "tools/harmony/windows/StampPalette.h"

#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
juce::String keyOf (int action)
{
    return ShortcutRegistry::instance ().bindingKeyText (action);
}

// Tools 0 to 6 have a shortcut action. Tool 7, the Camera, shares -1 with unknown numbers, and its
// status text prints no key.
int shortcutOfTool (int tool)
{
    switch (tool)
    {
        case 0:
            return ShortcutAction::toolPencil;
        case 1:
            return ShortcutAction::toolPoint;
        case 2:
            return ShortcutAction::toolSelect;
        case 3:
            return ShortcutAction::toolCut;
        case 4:
            return ShortcutAction::toolBrush;
        case 5:
            return ShortcutAction::toolStamp;
        case 6:
            return ShortcutAction::toolPerform;
        default:
            return -1;
    }
}

juce::String highlightModifierName ()
{
    // Binding 0 is also the one updateToolHint tests, so the Pencil's status text and the modifier
    // tip name the same key.
    return modifierBindingName (ShortcutRegistry::instance ().modifierBinding (0));
}

juce::String eraseSuffix ()
{
    // The suffix brings its own separator and is appended last, so with no key bound it vanishes
    // whole and leaves no dangling bar.
    const auto key = keyOf (ShortcutAction::holdErase);
    return key.isEmpty () ? juce::String () : "  |  Hold " + key + "+Drag: Erase";
}

juce::String stampChordName (const PianoRollEditor& roll)
{
    // The palette pointer can be null; the fixed name below then fills the text.
    if (const auto* palette = roll.stampPalette.get ())
        return chordFamilyName (palette->choice.chordFamilyIndex) + " > "
               + palette->choice.currentChordName (palette->custom);
    return "Triads > Major";
}
} // namespace

//============================================================================== texts
juce::String RollGestures::toolStatusText (int tool) const
{
    const auto& settings = AppSettings::instance ();
    // The key is looked up each time a text is built, so nothing here has to be refreshed after a
    // rebind.
    const auto k = keyOf (shortcutOfTool (tool));
    switch (tool)
    {
        case 0:
            // The erase wording follows rightClickMode: 1 erases on a right-click, any other value
            // on a right-drag.
            return "(" + k + ") Pencil  |  LClick: Draw  |  Shift+Drag: Set length  |  Shift+Click: Place pts  |  "
                   + (settings.rightClickMode == 1 ? "RClick: Erase" : "RDrag: Erase") + "  |  "
                   + highlightModifierName () + "+RDrag: Select pts  |  Esc: Stop all notes" + eraseSuffix ();
        case 1:
            return "(" + k
                   + ") Point  |  DblClick: Add pt  |  Shift: XY snap  |  Drag: Highlight  |  Ctrl+RDrag: Select pts  "
                     "|  "
                   + (settings.rightClickPointsMode == 1 ? "RClick: Delete pt  |  Hold RClick: Menu" : "RClick: Menu")
                   + eraseSuffix ();
        case 2:
            return "(" + k + ") Select  |  Drag: Select  |  Shift: Add  |  Ctrl+A: All  |  Del: Delete"
                   + eraseSuffix ();
        case 3:
            return "(" + k + ") Cut  |  Drag: Slice  |  Alt: Free  |  Ctrl: delete after  |  Shift: delete before";
        case 4:
            return "(" + k + ") Brush  |  Click+Drag: Paint pitch curve  |  +RClick: Lock to note  |  Ctrl+Q: Simplify";
        case 5:
            return "(" + k
                   + ") Stamp  |  Click: Place  |  Shift+Space / Hold Space: Preview active chord  |  Scroll: Type ["
                   + stampChordName (roll) + "]  |  Shift: Inv"
                   + (settings.rightClickMode == 1 ? "  |  Hold RClick: Menu" : "");
        case 6:
            return "Perform  |  Press Play, then click+drag to record sliding pitch";
        case 7:
            return "Camera  |  Click: Add pt  |  Drag: Move  |  RClick: Delete";
        default:
            return {};
    }
}

// Takes the tool whose button is under the pointer, which need not be the current one. Tool 7 has
// no case here and gives an empty hint.
juce::String RollGestures::toolIconHint (int tool) const
{
    const auto& settings = AppSettings::instance ();
    const auto k = keyOf (shortcutOfTool (tool));
    switch (tool)
    {
        case 0:
            return "(" + k
                   + (settings.rightClickMode == 1 ? ") Pencil  |  LClick: Draw  |  DblClick: Pitch pt  |  RClick: "
                                                     "Erase  |  Hold RClick: Menu  |  Esc: Stop all notes"
                                                   : ") Pencil  |  LClick: Draw  |  DblClick: Pitch pt  |  RDrag: "
                                                     "Delete  |  RClick: Menu  |  Esc: Stop all notes");
        case 1:
            return "(" + k
                   + ") Point  |  DblClick: Add pt  |  Shift: XY snap  |  Drag: Highlight  |  Ctrl+RDrag: Select pts  "
                     "|  "
                   + (settings.rightClickPointsMode == 1 ? "RClick: Delete pt  |  Hold RClick: Menu" : "RClick: Menu");
        case 2:
            return "(" + k + ") Select  |  Drag: Select  |  Shift: Add  |  Ctrl+A: All  |  Del: Delete";
        case 3:
            return "(" + k + ") Cut  |  Drag: Slice  |  Alt: Free  |  Ctrl: delete after  |  Shift: delete before";
        case 4:
            return "(" + k + ") Brush  |  Click+Drag: Paint  |  +RClick: Note lock  |  Ctrl+Q: Reduce pts";
        case 5:
            return "(" + k + ") Stamp [" + stampChordName (roll)
                   + "]  |  Shift+Space / Hold Space: Preview active chord  |  Scroll: Chord  |  Ctrl+Scroll: Family  "
                     "|  "
                     "Shift+Scroll: Inversion";
        case 6:
            // Without a bound key the brackets are left out and the hint starts with the tool's
            // name.
            return k.isEmpty () ? juce::String ("Perform  |  Play then click+drag to record sliding pitch")
                                : "(" + k + ") Perform  |  Play then click+drag to record sliding pitch";
        default:
            return {};
    }
}

// Picks one text by rank: hoverHint, contextHint, a MIDI notice, then the current tool's own text.
// The icon argument must not be null, since it is written before anything is tested. *icon stays
// null for hoverHint and for both MIDI notices.
juce::String RollGestures::statusLineText (const juce::Drawable** icon) const
{
    const int tool = roll.rollView.currentTool;
    const auto& art = roll.getIconArt ();
    *icon = nullptr;
    if (hoverHint.isNotEmpty ())
        return hoverHint;
    // Point and Brush keep their own icon beside a context hint; any other current tool shows icon
    // 0, so with tool 2 selected the hint still gets icon 0.
    if (contextHint.isNotEmpty ())
    {
        *icon = art.icon (tool == 1 || tool == 4 ? tool : 0);
        return contextHint;
    }
    // Once a take is being recorded outside trigger mode, neither notice applies and the tool's
    // text comes back.
    if (const auto* host = roll.getHost (); host != nullptr && host->hasMidiInput ())
    {
        if (host->playbackMode () == PlaybackMode::trigger)
            return "MIDI in - TRIGGER mode: notes launch cues. Switch to AUTO to play and record them.";
        if (! host->isRecordingTake ())
            return "MIDI in - press the transport RECORD dot to capture what you play.";
    }
    *icon = art.icon (tool);
    return toolStatusText (tool);
}

//============================================================================== the modifier tip
juce::Rectangle<int> RollGestures::tipBoundsFor (const juce::String& title, const juce::String& detail) const
{
    const float s = roll.getGeometry ().uiScale;
    const juce::Font font (11.0f);
    const float h = font.getHeight () > 0.0f ? font.getHeight () : font.getAscent () + font.getDescent ();
    const float width =
        14.0f * s + juce::jmax (font.getStringWidthFloat (title), font.getStringWidthFloat (detail)) + 2.0f;
    const int lines = detail.isNotEmpty () ? 2 : 1;
    // With s = 1 and a font height of 12, one line gives 15 + 11 = 26 pixels and two lines give 30
    // + 11 = 41.
    const float height = (3.0f * s + h) * (float) lines + 11.0f * s;
    float x = hoverTipAnchor.x + 24.0f;
    // The tip sits right of the pointer and flips left when it would come within 4 pixels of the
    // roll's edge. In a roll 800 wide, an anchor at 700 with a width of 150 would end at 874, past
    // 796, so x becomes 700 - 150 - 6 = 544.
    if (x + width > (float) roll.getWidth () - 4.0f)
        x = hoverTipAnchor.x - width - 6.0f;
    float y = hoverTipAnchor.y - 2.0f;
    if (y + height > (float) roll.getHeight () - 4.0f)
        y = hoverTipAnchor.y - height - 6.0f;
    // The flip upwards can pass the top of a low roll, so y is held at 2 or more.
    y = juce::jmax (2.0f, y);
    // Rounding outwards keeps the whole tip inside the rectangle that is later repainted; rounding
    // to nearest could leave a strip behind.
    return juce::Rectangle<float> (x, y, width, height).getSmallestIntegerContainer ();
}

void RollGestures::updateToolHint ()
{
    // Reads the live keys and mouse position, so the tip can change when a modifier is pressed
    // while the pointer rests and no mouse event arrives.
    updateToolHint (juce::ModifierKeys::getCurrentModifiersRealtime (), roll.getMouseXYRelative ().toFloat ());
}

void RollGestures::updateToolHint (juce::ModifierKeys mods, juce::Point<float> pointer)
{
    ++toolHintBuilds;
    const int tool = roll.rollView.currentTool;

    juce::String title, detail;
    const auto& binding = ShortcutRegistry::instance ().modifierBinding (0);
    // The condition below reads the Command or Ctrl key, so a binding with a modifier value other
    // than 0 or 3 gets no tip.
    const bool ctrlBinding = binding.modifier == 0 || binding.modifier == 3;
    // The tip is for starting a drag on empty note area: a held button, an extra Shift or Alt, an
    // open overlay or a note under the pointer each rule it out.
    if (! roll.anyOverlayOpen () && (roll.isMouseOver (true) || roll.tick.assumeShowing)
        && ! roll.isMouseButtonDown (true) && (tool == 0 || tool == 1) && ctrlBinding && mods.isCommandDown ()
        && ! mods.isShiftDown () && ! mods.isAltDown () && roll.getGeometry ().noteArea ().contains (pointer)
        && roll.noteAt (pointer.x, pointer.y) < 0)
    {
        const auto m = modifierBindingName (binding);
        title = m + " + drag: select notes";
        detail = m + " + right-drag: select points";
    }

    // Any failed condition leaves the title empty, and the tip is dropped at once; the delay
    // applies to showing it, not to hiding it.
    if (title.isEmpty ())
        return clearHoverTip ();
    const double now = roll.tick.clockMs ();
    if (title != hoverTipText || detail != hoverTipDetail)
    {
        // The old rectangle is repainted before the text changes, because the bounds are computed
        // from the text and the old area could not be found afterwards.
        roll.repaint (hoverTipPaintedBounds.expanded (4));
        hoverTipText = title;
        hoverTipDetail = detail;
        hoverTipImmediate = false;
        // New text restarts the wait: set at 1000 ms, the tip is due at 1450 ms. Moving the
        // pointer with the same text shifts the anchor but leaves this time alone.
        hoverTipShowMs = now + 450.0;
        hoverTipPainted = false;
    }
    if (pointer != hoverTipAnchor)
    {
        roll.repaint (hoverTipPaintedBounds.expanded (4));
        hoverTipAnchor = pointer;
    }
    hoverTipPaintedBounds = tipBoundsFor (hoverTipText, hoverTipDetail);
    // Before the due time the new bounds are stored but not repainted. A later call must come to
    // show the tip, as nothing here schedules one.
    if (now >= hoverTipShowMs)
        roll.repaint (hoverTipPaintedBounds.expanded (4));
}

//============================================================================== hover
namespace
{
// Whether the pointer is on one of the record modal's controls as its last frame laid them out.
bool recordModalControlAt (const SettingsModalClicks::Record& r, juce::Point<float> p)
{
    // The frame test comes first, so a control rectangle reaching outside the modal cannot claim
    // the pointer.
    if (! r.frame.contains (p))
        return false;
    // Generic so that one test serves each of the rectangle groups; an empty group gives false.
    const auto any = [p] (const auto& rects)
    { return std::any_of (rects.begin (), rects.end (), [p] (const auto& b) { return b.contains (p); }); };
    for (const auto& b : {r.midiSettings, r.captureLfos, r.preserveFineTuning, r.rawAndSimplified, r.offsetMinus,
                          r.offsetPlus, r.countIn})
        if (b.contains (p))
            return true;
    return any (r.closeBoxes) || any (r.bendRanges) || any (r.expressionSwitches) || any (r.capture)
           || any (r.simplifyModes) || any (r.strengthSliders);
}
} // namespace

// The order of the tests is the order of priority: a branch that claims the pointer returns, so
// moving a test changes what wins where areas overlap. contextHint is cleared once the overlays
// have been passed, and hoverHint after the key edge and the link badge, which set it themselves.
void RollGestures::hover (const juce::MouseEvent& e)
{
    auto& view = roll.rollView;
    const auto& g = roll.getGeometry ();
    const auto pos = e.position;
    const float x = pos.x, y = pos.y;
    const int tool = view.currentTool;
    auto setCursor = [this] (const juce::MouseCursor& c) { roll.setMouseCursor (c); };
    const auto grab = juce::MouseCursor (juce::MouseCursor::DraggingHandCursor);

    // Started at the first move and left running. Calling startTimer again on each move would
    // reset its countdown, and steady movement could keep it from firing.
    if (! modTipPoll.isTimerRunning ())
        modTipPoll.startTimer (33);
    // Runs ahead of the early returns, so a tip that is still up goes away when an overlay takes
    // the pointer.
    updateToolHint (e.mods, pos);

    // The Stamp's ghost and audition follow the pointer.
    if (tool == 5)
        roll.stampPalette.pointerMoved (pos);

    // The help bar is asked only if the preferences did not take the pointer.
    if (roll.preferences.hover (pos) || roll.helpBar.hover (pos))
        return;
    if (roll.panels.cameraSettingsOpen)
    {
        const auto& c = roll.settingsModals.camera;
        const bool over = c.closeBox.contains (pos) || c.rightClickFollow.contains (pos) || c.smoothness.contains (pos)
                          || c.shake.contains (pos);
        setCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        roll.repaint ();
        return;
    }
    // The record modal and the Set Pitch panel draw their hovered looks: each move repaints.
    if (roll.panels.mpeRecordModalOpen)
    {
        setCursor (recordModalControlAt (roll.settingsModals.record, pos) ? juce::MouseCursor::PointingHandCursor
                                                                          : juce::MouseCursor::NormalCursor);
        roll.repaint ();
        return;
    }
    if (roll.pointEditing.isSetPitchOpen ())
    {
        const auto& r = roll.pointEditing.rects;
        const bool over = r.close.contains (pos) || r.apply.contains (pos) || r.cancel.contains (pos)
                          || r.noteToggle.contains (pos) || r.frequencyToggle.contains (pos);
        setCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        roll.repaint ();
        return;
    }
    // Overlays without a branch above end the hover here, with the cursor left as it was.
    if (roll.anyOverlayOpen ())
        return;
    if (roll.panels.recArmPanelOpen && roll.recordArm.frame.contains (pos))
    {
        contextHint = "Click a row to arm or disarm it";
        setCursor (juce::MouseCursor::PointingHandCursor);
        roll.repaint ();
        return;
    }
    if (continueHoldEraseHover (pos))
        return;
    if (const auto close = roll.painter.painted.noticeClose; view.notice.visible && close.contains (pos))
        return setCursor (juce::MouseCursor::PointingHandCursor);
    contextHint = {};
    if (repeatSpanHover (pos))
        return;

    if (g.isKeysEdgeAt (x, y))
    {
        hoverHint = "Drag: resize key column  |  Double-click: auto-fit";
        return setCursor (juce::MouseCursor::LeftRightResizeCursor);
    }
    if (hit::smartLinkBadgeAt (view, x, y) >= 0)
    {
        hoverHint = "Smart copy link  |  Click: unlink";
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }
    hoverHint = {};

    if (const int icon = roll.toolIconLayout ().buttonAt (pos); icon >= 0)
    {
        hoverHint = toolIconHint (icon);
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }

    // Select offers its box handles at any time, the Pencil only while notes are selected.
    if ((tool == 2 || (tool == 0 && ! view.selectedNoteIds.empty ())) && hit::selectionBoxHandleAt (view, x, y) >= 0)
    {
        roll.repaint ();
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }
    if (tool == 0 || tool == 1)
        if (const int handle =
                hit::pointBoxHandleAt (view, x, y, view.gestures.pointGroupSelected, view.selectedSegments);
            handle >= 0)
        {
            // Handle 8 moves the selection and must return here, because the cursor table below
            // has entries for 0 to 7 only.
            if (handle == 8)
            {
                contextHint = "Drag to move selected points";
                return setCursor (grab);
            }
            contextHint = "Drag to scale selected points";
            using C = juce::MouseCursor;
            // Indexed by handle number. Entries four apart are opposite handles and share a
            // cursor: 1 and 5 both resize up and down.
            static constexpr C::StandardCursorType byHandle[] = {
                C::TopLeftCornerResizeCursor,  C::UpDownResizeCursor,        C::TopRightCornerResizeCursor,
                C::LeftRightResizeCursor,      C::TopLeftCornerResizeCursor, C::UpDownResizeCursor,
                C::TopRightCornerResizeCursor, C::LeftRightResizeCursor};
            return setCursor (byHandle[handle]);
        }

    // Everything below works on beats and rows, so the pointer has to be inside the note area from
    // here on.
    if (! g.noteArea ().contains (pos))
        return setCursor (juce::MouseCursor::NormalCursor);

    // The tools' own rules.
    auto hideGhost = [&]
    {
        // exchange clears the flag and reports its old value, so the repaint happens once, when a
        // shown ghost goes away.
        if (std::exchange (ghostPointShown, false))
            roll.repaint ();
    };
    const auto art = roll.getIconArt ().cursorFor (tool);
    switch (tool)
    {
        case 1:
        {
            setCursor (art);
            if (roll.noteAt (x, y) >= 0)
                setCursor (grab);
            const bool ctrl = e.mods.isCommandDown (), alt = e.mods.isAltDown ();
            // Each axis snaps by its own key: Ctrl puts x on the grid, Alt puts y in the middle of
            // the row. With a row drawn from y = 200 and 16 pixels high, Alt gives 208.
            ghostPoint.x = ctrl ? g.beatToX (roll.snapBeatToGrid (g.xToBeat (x), false)) : x;
            ghostPoint.y = alt ? g.noteNumberToY (g.yToNoteNumber (y)) + g.pixelsPerRow () * 0.5f : y;
            ghostPointShown = alt || ctrl;
            if (ghostPointShown)
                roll.repaint ();
            return;
        }
        case 2:
            hideGhost ();
            // The grab cursor marks a note that is already selected; over an unselected note the
            // tool's own cursor stays.
            return setCursor (view.selectedNoteIds.count (roll.noteAt (x, y)) != 0 ? grab : art);
        case 3:
        {
            setCursor (art);
            const bool alt = e.mods.isAltDown (), shift = e.mods.isShiftDown ();
            // The cut snaps to the grid unless Alt is held, the reverse of the Point tool, where a
            // key turns snapping on.
            ghostPoint.x = alt ? x : g.beatToX (roll.snapBeatToGrid (g.xToBeat (x), false));
            ghostPoint.y = shift ? g.noteNumberToY (g.yToNoteNumber (y)) + g.pixelsPerRow () * 0.5f : y;
            // Alt alone hides the ghost, as neither axis is snapped then. Alt with Shift shows it
            // at a free x and a row's middle.
            ghostPointShown = shift || ! alt;
            if (ghostPointShown)
                roll.repaint ();
            return;
        }
        case 4:
        {
            hideGhost ();
            // The brush panel is asked before the notes, so a note beneath it does not change the
            // cursor.
            if (roll.paintTools.brushPanelHover (e.position))
                return;
            if (roll.noteAt (x, y) >= 0)
                return setCursor (grab);
            // The brush shows the colour a stroke over this row would paint.
            const int row = juce::jlimit (0, 127, g.yToNoteNumber (y));
            roll.setMouseCursor (roll.cursors.brushCursor (juce::Colour (roll.paintTools.brushColourForPitch (row))));
            return;
        }
        case 5:
            hideGhost ();
            return setCursor (roll.noteAt (x, y) >= 0 ? grab : art);
        case 6:
            hideGhost ();
            return setCursor (art);
        case 7:
            hideGhost ();
            return setCursor (juce::MouseCursor::CrosshairCursor);
        // The Pencil leaves the switch here, and so does any tool number without a case.
        default:
            break;
    }
    hideGhost ();

    // Pencil.
    const auto k = keyOf (ShortcutAction::toolPencil);
    const auto point = hit::pitchPointAt (view, x, y);
    // Compares with the last hovered point, so moving about on the same point asks for no repaint.
    if (point.first != hoverPointNoteId || point.second != hoverPointIndex)
        roll.repaint ();
    hoverPointNoteId = point.first, hoverPointIndex = point.second;
    // The sequence and its clear count are stored with the note id and index, recording which
    // contents the pair was read from.
    hoverPointSequence = &roll.getSequence ();
    hoverPointGeneration = roll.getSequence ().getClearCount ();

    int chevron = hit::noteEndChevronAt (view, x, y);
    // A pitch point beats the chevron where the two overlap, so the point stays reachable.
    if (chevron >= 0 && point.first >= 0)
        chevron = -1;
    if (chevron != hoveredChevronNoteId)
    {
        hoveredChevronNoteId = chevron;
        roll.repaint ();
    }
    if (chevron >= 0)
        return setCursor (grab);

    int endEdge = -1;
    for (const auto& n : view.notes)
    {
        // Notes with pitch points, or with an LFO that has points, offer no end edge here. Their
        // end is set by dragging the last pitch point, see dragPoint.
        const bool lfoPoints =
            std::any_of (n.LFO.begin (), n.LFO.end (), [] (const auto& l) { return ! l.GP.empty (); });
        if (! n.PP.empty () || lfoPoints)
            continue;
        const auto b = hit::noteBox (g, n);
        // The grab zone is 15 percent of the note's width, held between 3 and 6 pixels: a width of
        // 10 gives 3, 30 gives 4.5 and 100 gives 6. It reaches to both sides of the edge.
        const float tolerance = juce::jlimit (3.0f, 6.0f, 0.15f * b.w);
        if (b.w > 0.0f && std::abs (x - (b.x + b.w)) <= tolerance && y >= b.rowY && y <= b.rowY + b.rowH)
        {
            // The first match in the order of view.notes wins.
            endEdge = n.id;
            break;
        }
    }
    // The Pencil's lane sub-modes (which have no start edges) come with the lane presses.
    int startEdge = hit::noteStartEdgeAt (view, x, y);
    resizeJunction = false;
    if (endEdge >= 0 && startEdge >= 0 && startEdge != endEdge)
    {
        const auto* ending = roll.findCachedNote (endEdge);
        const auto* starting = roll.findCachedNote (startEdge);
        const float endX = g.beatToX (ending->start + ending->len), startX = g.beatToX (starting->start);
        // Two different notes meeting within 3 pixels form a junction, and the nearer half
        // decides. With an end at 100 and a start at 102 the middle is 101: the pointer at 100.5
        // takes the end, at 101 or beyond the start.
        if (std::abs (endX - startX) < 3.0f)
        {
            resizeJunction = true;
            if (x >= (endX + startX) * 0.5f)
                endEdge = -1;
        }
    }
    // Outside a junction a start edge beats an end edge, so the end is taken if it stands alone or
    // won its half.
    if (endEdge >= 0 && (startEdge < 0 || resizeJunction))
    {
        resizeEndHovered = true;
        contextHint = "Drag: Extend/shorten end  |  Alt+Drag: Unsnapped";
        return setCursor (roll.getIconArt ().resizeCursor (RollIconArt::resizeHorizontal));
    }
    // Tested before the start edge, because a note's first pitch point lies on its start and would
    // otherwise be covered by the trim zone.
    if (point.first >= 0)
    {
        contextHint =
            "(" + k
            + ") Pencil  |  Pitch Point: Drag to bend  |  Alt/MidBtn+Drag: Bezier  |  Alt/MidBtn Click: Remove "
              "bezier  |  Ctrl+Drag: Free (unsnapped)";
        return setCursor (grab);
    }
    if (startEdge >= 0)
    {
        resizeEndHovered = false;
        contextHint = "Drag: Trim start  |  Alt+Drag: Unsnapped";
        return setCursor (roll.getIconArt ().resizeCursor (RollIconArt::resizeHorizontal));
    }
    const auto segment = hit::curveSegmentAt (view, x, y);
    // The hovered segment is kept in the view, and a repaint follows only when the pair changes.
    if (segment.first != view.hoveredSegmentNoteId || segment.second != view.hoveredSegmentIndex)
    {
        view.hoveredSegmentNoteId = segment.first, view.hoveredSegmentIndex = segment.second;
        roll.repaint ();
    }
    if (segment.first >= 0)
    {
        contextHint = "(" + k + ") Pencil  |  Segment: Hold+Drag to move note  |  Alt/MidBtn+Drag: Bend curve";
        return setCursor (grab);
    }
    // The note's body comes last, since a point, edge or curve segment on it has a more specific
    // action.
    if (roll.noteAt (x, y) >= 0)
    {
        contextHint =
            "(" + k + ") Pencil  |  Note: Drag to move  |  Shift+Drag: Duplicate  |  DblClick: Add pitch point";
        return setCursor (grab);
    }
    contextHint = "(" + k + ") Pencil  |  Click: Place note  |  DblClick note: Add pitch point";
    setCursor (art);
}

// Undoes what hover left behind, both in this class and in the view. A new piece of hover state
// has to be reset here too, or it stays on screen after the pointer has gone.
void RollGestures::exit ()
{
    auto& view = roll.rollView;
    // The hover eraser starts afresh where the pointer comes back, not from where it left.
    eraser.lastValid = false;
    clearHoverTip ();
    hoverHint = contextHint = {};
    forgetHover ();
    hoveredChevronNoteId = -1;
    resizeEndHovered = resizeJunction = false;
    ghostPointShown = false;
    view.hoveredSegmentNoteId = view.hoveredSegmentIndex = -1;
    // A position outside the roll, so the Stamp no longer follows a place inside it.
    roll.stampPalette.pointerMoved ({-1.0f, -1.0f});
    roll.repaint ();
}

bool RollGestures::playheadCrossedNoteEdge (double playheadBeat)
{
    // Stores the new beat and yields the old one in a single step, so every path out of the method
    // leaves the memory current.
    const double a = std::exchange (lastPlayheadBeat, playheadBeat), b = playheadBeat;
    // A negative stored beat or a jump backwards gives no usable interval, so the answer is true
    // and the caller acts as if an edge was passed.
    if (a < 0.0 || b < a)
        return true;
    for (const auto& n : roll.getNotes ())
        if ((a < n.start && n.start <= b) || (a < n.start + n.len && n.start + n.len <= b))
            return true;
    return false;
}

} // namespace quirkstave
