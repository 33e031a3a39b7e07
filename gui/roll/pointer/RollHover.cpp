/*
 * Turns a pointer move over the roll into a cursor, a status line text and highlights. hover tests
 * a list of regions, from modals and overlays through the bars and the expression lanes down to
 * the notes, and stops at the first that takes the pointer, so the order of its tests is the
 * precedence. Texts travel in hoverHint and contextHint, which statusLineText ranks against the
 * held eraser and the tool's own text. hoverPreamble refreshes state that some of those tests
 * read, and exit drops part of it. Delays are kept as readings of peers.tick's clock and compared
 * on later calls.
 */
#include "appearance/Theme.h"
#include "gui/paint/LanePanelState.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/paint/ToolBarLayout.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollDragCursor.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollIconArt.h"
#include "gui/roll/RollKeys.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/RollPlaybackHeader.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollStates.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/CcLaneClicks.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/HelpBarClicks.h"
#include "gui/roll/pointer/NoteLaneClicks.h"
#include "gui/roll/pointer/PerformHover.h"
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/pointer/QuickBarClicks.h"
#include "gui/roll/pointer/RecordArmClicks.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollDragOut.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollLfoGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "gui/roll/pointer/SettingsModalClicks.h"
#include "gui/tools/harmony/StampPalette.h"
#include "processor/RollHost.h"
#include "tools/harmony/ChordTypes.h"

#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Looked up anew for each text, so a changed binding shows in the next hint that is built. Callers
// test the result for emptiness where a missing key would leave an odd text, as eraseSuffix does.
juce::String keyOf (int action)
{
    return ShortcutRegistry::instance ().bindingKeyText (action);
}

// Maps the tool numbers used by view.currentTool to their shortcut actions. Tools 0 to 6 have one;
// the Camera tool (7) and unknown numbers give -1, and the texts of toolStatusText and
// toolIconHint for those numbers leave the key out.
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

// Names modifier binding 0, the same binding updateToolHint reads for its tip, so the status line
// and the tip speak of the same modifier.
juce::String highlightModifierName ()
{
    return modifierBindingName (ShortcutRegistry::instance ().modifierBinding (0));
}

// Ends a tool's text with the hold-to-erase key. Without a bound key the whole part is dropped,
// separator included, so the line does not end in a hint that names no key. With the key E it adds
// "  |  Hold E+Drag: Erase".
juce::String eraseSuffix ()
{
    const auto key = keyOf (ShortcutAction::holdErase);
    return key.isEmpty () ? juce::String () : "  |  Hold " + key + "+Drag: Erase";
}

// The palette object may not exist yet, and the chord's name depends on its custom chords, so the
// name is read from the palette state only once there is a palette. Until then a fixed name stands
// in the Stamp texts.
juce::String stampChordName (const GesturePeers& peers)
{
    if (const auto* palette = peers.stampPalette.get ())
        return chordFamilyName (peers.chordPaletteState.chordFamilyIndex) + " > "
               + peers.chordPaletteState.currentChordName (palette->custom);
    return "Triads > Major";
}
} // namespace

//============================================================================== texts
juce::String RollGestures::toolStatusText (int tool) const
{
    // The text for the status line while nothing more specific is hovered. Parts of it follow the
    // settings: rightClickMode and rightClickPointsMode change what the right button is said to
    // do, so a change to how those modes handle a press needs a matching change here and in
    // toolIconHint.
    const auto& settings = AppSettings::instance ();
    const auto k = keyOf (shortcutOfTool (tool));
    switch (tool)
    {
        case 0:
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
            return "(" + k + ") Stamp  |  Click: Place  |  "
                   + RollStampPalette::stampAuditionKeyText (RollStampPalette::stampAuditionKeyPress ())
                   + " / Hold Space: Preview active chord  |  Scroll: Type [" + stampChordName (peers)
                   + "]  |  Shift: Inv" + (settings.rightClickMode == 1 ? "  |  Hold RClick: Menu" : "");
        case 6:
        {
            // The wheel lane the take carries: 1 pressure, 2 slide, 3 pan.
            const auto& perform = peers.perform;
            // Values 1 to 3 are wheel lanes; any other value means the wheel carries nothing and
            // both texts below leave that part out.
            const int lane = perform.expressionTarget;
            // While a stroke is being recorded the text tells how to end it. The wheel value is a
            // fraction shown as a percentage cut to a whole number, so 0.756 reads 75%.
            if (perform.strokeActive)
                return juce::String ("REC  |  Release to place note  |  +RClick: Lock to note  |  Esc: Cancel")
                       + (lane >= 1 && lane <= 3
                              ? "  |  Wheel: " + juce::String ((int) (perform.expressionValue * 100.0)) + "%"
                              : juce::String ());
            static const char* const scrolls[] = {"", "  |  Scroll: Pressure", "  |  Scroll: Slide",
                                                  "  |  Scroll: Pan"};
            // Entry 0 of the table is empty, so a target outside 1 to 3 is sent there instead of
            // indexing past the four entries.
            return juce::String ("Perform  |  Press Play, then click+drag to record sliding pitch")
                   + scrolls[lane >= 1 && lane <= 3 ? lane : 0];
        }
        case 7:
            return "Camera  |  Click: Add pt  |  Drag: Move  |  RClick: Delete";
        default:
            return {};
    }
}

// The text for a tool's button in the header, shown through hoverHint. It differs from
// toolStatusText in wording and detail, for example in the Stamp's scroll modifiers, so the two
// are kept by hand side by side. A tool number above 6 gives an empty text, and the status line
// then falls through to its next source.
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
            return "(" + k + ") Stamp [" + stampChordName (peers) + "]  |  "
                   + RollStampPalette::stampAuditionKeyText (RollStampPalette::stampAuditionKeyPress ())
                   + " / Hold Space: Preview active chord  |  Scroll: Chord  |  Ctrl+Scroll: Family  "
                     "|  "
                     "Shift+Scroll: Inversion";
        case 6:
            return k.isEmpty () ? juce::String ("Perform  |  Play then click+drag to record sliding pitch")
                                : "(" + k + ") Perform  |  Play then click+drag to record sliding pitch";
        default:
            return {};
    }
}

// Picks the text by rank: the held eraser, then hoverHint, then contextHint, then the MIDI input
// notices, then the tool's own text. *icon is written on every path and stays null for the eraser,
// hoverHint and the notices, so the caller must pass a valid pointer and expect a null icon.
juce::String RollGestures::statusLineText (const juce::Drawable** icon) const
{
    const int tool = ctx.view.currentTool;
    const auto& art = calls.iconArt ();
    *icon = nullptr;
    // keyHeld is a callable that may be unset, so it is tested before it is called. The key is
    // asked for again besides the active flag: if the flag is still on after the key went up, the
    // line does not claim that the key is held.
    const auto& keys = peers.keyDispatch;
    if (keys.holdEraseActive && keys.keyHeld && keys.keyHeld (keys.holdEraseKey))
    {
        const auto k = keyOf (ShortcutAction::holdErase).toUpperCase ();
        return "Eraser (" + k + " held)  |  "
               + (AppSettings::instance ().holdEraseHover ? "Hover: Erase  |  Drag: Erase"
                                                          : "Click: Delete note  |  Drag: Erase")
               + "  |  Release " + k + ": Back to tool";
    }
    if (hoverHint.isNotEmpty ())
        return hoverHint;
    // contextHint comes with an icon: the drag-out picture over the export button, otherwise the
    // icon of the Point or Brush tool when one of those is chosen, and the icon of tool 0 for the
    // rest.
    if (contextHint.isNotEmpty ())
    {
        *icon = dragMidiHovered ? art.dragOutIcon () : art.icon (tool == 1 || tool == 4 ? tool : 0);
        return contextHint;
    }
    // Trigger mode gives its notice even while a take is recorded; the other notice stops as soon
    // as recording runs, and the tool's text returns.
    if (const auto* host = ctx.host (); host != nullptr && host->hasMidiInput ())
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
    // The font the tip is painted in, so that what is repainted is what is drawn.
    const auto font = ctx.view.fonts.get (RollFonts::app, 11.0f);
    // Rounded outward to whole pixels, so a repaint of these bounds also covers the tip's
    // fractional edges.
    return hoverTipBoundsFor (title, detail, hoverTipAnchor, ctx.surface.getWidth (), ctx.surface.getHeight (),
                              ctx.view.geometry.uiScale, font)
        .getSmallestIntegerContainer ();
}

// Needs no mouse event: it reads the modifiers and the pointer as they are now, so the tip can
// follow a key pressed or released while the pointer rests.
void RollGestures::updateToolHint ()
{
    updateToolHint (juce::ModifierKeys::getCurrentModifiersRealtime (), ctx.surface.getMouseXYRelative ().toFloat ());
}

// Works in two steps: first it decides which tip the present state calls for, then it compares
// that with the tip already held and repaints what differs. It can be called over and over with
// the same state; an unchanged title and detail keep their original show time, so repeated calls
// do not push the tip back.
void RollGestures::updateToolHint (juce::ModifierKeys mods, juce::Point<float> pointer)
{
    ++toolHintBuilds;
    const int tool = ctx.view.currentTool;

    juce::String title, detail;
    bool immediate = false;
    const auto& binding = ShortcutRegistry::instance ().modifierBinding (0);
    // The condition below asks isCommandDown directly, so the tip is offered for these two binding
    // values alone. With another modifier bound, the test would answer to a key that does not do
    // what the tip says.
    const bool ctrlBinding = binding.modifier == 0 || binding.modifier == 3;
    // A Cut stroke tells at once what its release will delete.
    if (peers.clicks.records.razorActive)
    {
        // During a Cut stroke the mouse button is down, which the other tip's condition rules out,
        // so this case is decided first. Command is tested before Shift: with both held, the text
        // announces deletion after the cut.
        immediate = true;
        if (mods.isCommandDown ())
            title = "Release: delete the part after the cut";
        else if (mods.isShiftDown ())
            title = "Release: delete the part before the cut";
        else
            title = "Ctrl at release: delete after", detail = "Shift at release: delete before";
    }
    else if (! calls.anyOverlayOpen () && (ctx.surface.isMouseOver (true) || peers.tick.assumeShowing)
             && ! ctx.surface.isMouseButtonDown (true) && (tool == 0 || tool == 1) && ctrlBinding
             && mods.isCommandDown () && ! mods.isShiftDown () && ! mods.isAltDown ()
             && ctx.view.geometry.noteArea ().contains (pointer) && calls.noteAt (pointer.x, pointer.y) < 0)
    {
        // Reached over empty grid with the Pencil or the Point tool, with no button down, no
        // overlay open and no Shift or Alt. Over a note the tip stays away, as it describes drags
        // that begin on bare grid.
        const auto m = modifierBindingName (binding);
        title = m + " + drag: select notes";
        detail = m + " + right-drag: select points";
    }

    if (title.isEmpty ())
        return clearHoverTip ();
    // A new text restarts the delay: at clock 10000 an ordinary tip becomes due at 10450, while a
    // Cut tip is due at once. hoverTipPainted survives the change when the new tip is immediate,
    // as that one needs no fresh wait.
    const double now = peers.tick.clockMs ();
    if (title != hoverTipText || detail != hoverTipDetail)
    {
        // The old bounds must be repainted before they are replaced further down, or the previous
        // tip's pixels would stay on screen. The same holds for the moved anchor below. The 4 px
        // margin takes in what is drawn just outside the box.
        ctx.surface.repaint (hoverTipPaintedBounds.expanded (4));
        hoverTipText = title;
        hoverTipDetail = detail;
        hoverTipImmediate = immediate;
        hoverTipShowMs = immediate ? now : now + 450.0;
        hoverTipPainted = hoverTipPainted && immediate;
    }
    if (pointer != hoverTipAnchor)
    {
        ctx.surface.repaint (hoverTipPaintedBounds.expanded (4));
        hoverTipAnchor = pointer;
    }
    // Computed after text and anchor are both up to date, since the box depends on the two. Before
    // the show time nothing is repainted here; a later call past that time does it, so the tip
    // needs further calls to appear.
    hoverTipPaintedBounds = tipBoundsFor (hoverTipText, hoverTipDetail);
    if (now >= hoverTipShowMs)
        ctx.surface.repaint (hoverTipPaintedBounds.expanded (4));
}

//============================================================================== hover
namespace
{
// Whether the pointer is on one of the record modal's controls as its last frame laid them out.
bool recordModalControlAt (const SettingsModalClicks::Record& r, juce::Point<float> p)
{
    // The early exit keeps rectangles that lie outside the frame from counting. The rectangles are
    // those of the last layout, so the answer is as fresh as the last paint of the modal; hover
    // repaints the modal on each move.
    if (! r.frame.contains (p))
        return false;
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

namespace
{
// Indexed by the button's place in painted.quickBarButtonRects, so the order here must match the
// bar's and there must be an entry for every rectangle. Buttons 6, 8 and 9 mention no gear, in
// step with hoverQuickBar, which opens no flyout for them.
const char* const quickActionHints[] = {
    "Ramp  |  Click: ramp the selection  |  Gear: settings",
    "LFO  |  Click: add the last LFO  |  Gear: settings",
    "Strum  |  Click: strum with the last settings  |  Gear: settings",
    "Join  |  Click: join the selected notes  |  Gear: settings",
    "Chop  |  Click: chop with the last settings  |  Gear: settings",
    "Detune  |  Click: detuned unison with the last settings  |  Gear: settings",
    "Arpeggiate  |  Generate arpeggiation from selected notes",
    "Quantize  |  Click: quantize with the last settings  |  Gear: settings",
    "Expression  |  Click: shape Velocity / Pressure / Slide / Pan across the selection",
    "Extensions  |  Click: your starred extensions and the Extension Library"};
// Indexed by gearFlyoutButton. Entry 6 fills the gap between Detune and Quantize: button 6 opens
// no flyout in hoverQuickBar, but Quantize has to stay at index 7.
const char* const gearTargetNames[] = {"Ramp", "LFO", "Strum", "Join", "Chop", "Detune", "Arp", "Quantize"};
constexpr double foldDelayMs = 150.0;

// Away from the flip pair: the first move starts its fold, a later one past the delay ends it.
// True when the bar wants a repaint.
bool foldFlipPair (QuickBarState& q, double now)
{
    if (q.flipPairOpen && ! q.flipPairClosePending)
    {
        q.flipPairClosePending = true;
        q.flipPairPendingSince = now;
        return true;
    }
    if (q.flipPairOpen && now - q.flipPairPendingSince > foldDelayMs)
    {
        q.flipPairOpen = q.flipPairClosePending = false;
        return true;
    }
    return false;
}
} // namespace

// Returns true when the pointer is on one of the bar's parts, with cursor and hoverHint set; on
// false hoverHint is left alone, and the caller may clear it. The parts are tried in order:
// buttons, flip pair, gear flyout, chevron. Even a miss has work to do, since it drops highlights
// and moves the folding along, so callers should not skip the call because the pointer looks far
// away.
bool RollGestures::hoverQuickBar (juce::Point<float> p)
{
    auto& view = ctx.view;
    auto& q = view.quickBar;
    const auto& painted = ctx.painted;
    const auto& panels = ctx.panels;
    const double now = peers.tick.clockMs ();
    const auto repaintBar = [this] { ctx.surface.repaint (peers.painter.quickActionBar.quickBarRepaintBounds ()); };
    const auto pointing = [this]
    {
        ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        return true;
    };
    // Decides whether the hints add the reminder to select notes. A focused note counts as a
    // selection here.
    const bool nothingSelected = view.focusedNoteId < 0 && view.selectedNoteIds.empty ();
    const juce::String selectFirst = nothingSelected ? "  |  (Select notes first)" : "";

    // An open side panel over the bar keeps the pointer, as it keeps the presses.
    bool underPanel = false;
    // The help bar hides the side panels' claim: while it is open, neither the states panel nor
    // the link panel covers the bar. The corner buttons count either way, as they are added after
    // this block.
    if (! panels.helpBarOpen)
    {
        if (panels.statesPanelOpen)
            for (const auto& r : panels.statesPanelHitRects)
                underPanel = underPanel || r.contains (p);
        underPanel = underPanel || (panels.linkPanelShown () && panels.linkPanelRect.contains (p));
    }
    // The corner buttons are drawn over the bar where it runs under them: the pointer there is theirs.
    const bool onCorner = painted.cornerButtonAt (p);
    underPanel = underPanel || onCorner;
    int hovered = -1;
    // Stops at the first rectangle that holds the pointer. When something lies over the bar the
    // loop is skipped and hovered stays -1, which clears the highlight just as leaving the bar
    // does.
    if (! underPanel)
        for (int i = 0; i < (int) painted.quickBarButtonRects.size () && hovered < 0; ++i)
            if (painted.quickBarButtonRects[(size_t) i].contains (p))
                hovered = i;
    // Opacity changes along with the hovered button: full while a button is under the pointer,
    // half otherwise. A move within the same button repaints nothing here.
    if (hovered != q.hoveredButton)
    {
        q.hoveredButton = hovered;
        q.opacity = hovered >= 0 ? 1.0f : 0.5f;
        repaintBar ();
    }
    if (hovered >= 0)
    {
        // Buttons 0 to 5 and 7 own a settings gear. Moving from one to another hands the open
        // flyout over at once and cancels a pending close. The repaint test has to come before the
        // assignments, as it compares with the old state.
        if (hovered <= 5 || hovered == 7)
        {
            if (! q.gearFlyoutOpen || q.gearFlyoutClosePending || q.gearFlyoutButton != hovered)
                repaintBar ();
            q.gearFlyoutButton = hovered;
            q.gearFlyoutOpen = true;
            q.gearFlyoutClosePending = false;
        }
        else if (q.gearFlyoutOpen && ! q.gearFlyoutClosePending)
        {
            // A button without a gear starts the countdown for a flyout still open from its
            // neighbour. The pending test keeps the first time stamp, so further moves on this
            // button do not extend the wait.
            q.gearFlyoutClosePending = true;
            q.gearFlyoutPendingSince = now;
            repaintBar ();
        }
        hoverHint = quickActionHints[hovered] + (hovered == 9 ? juce::String () : selectFirst);
        return pointing ();
    }

    // The flip pair unfolds while the pointer is on either part and folds a moment after it left.
    const bool onMain = ! onCorner && painted.flipButtonRect.contains (p),
               onSide = ! onCorner && painted.flipPairRect.contains (p);
    if (onMain || onSide)
    {
        if (! q.flipPairOpen || q.flipPairClosePending)
            repaintBar ();
        q.flipPairOpen = true;
        q.flipPairClosePending = false;
        // The main part repeats the last flip used and the side part offers the other one. With
        // lastFlip at 1 the main part reads Flip Vertical and the side part, 1 - 1 = 0, reads Flip
        // Horizontal.
        const int direction = onMain ? peers.quickBar.lastFlip : 1 - peers.quickBar.lastFlip;
        hoverHint = (direction == 0 ? juce::String ("Flip Horizontal  |  Reverse note order")
                                    : juce::String ("Flip Vertical  |  Mirror pitch (up/down)"))
                    + selectFirst;
        return pointing ();
    }
    if (foldFlipPair (q, now))
        repaintBar ();

    if (! onCorner && painted.gearFlyoutRect.contains (p))
    {
        // Reaching the flyout itself cancels a pending close, so the pointer can cross the space
        // between button and flyout as long as it arrives before the delay has run out. The index
        // is clamped to the eight names of the table.
        q.gearFlyoutClosePending = false;
        hoverHint = juce::String (gearTargetNames[juce::jlimit (0, 7, q.gearFlyoutButton)]) + " settings";
        repaintBar ();
        return pointing ();
    }
    // A pending flyout repaints the bar on each move, also before it closes; once the delay is
    // past, the same call closes it and the repaint removes it.
    if (q.gearFlyoutOpen && q.gearFlyoutClosePending)
    {
        if (now - q.gearFlyoutPendingSince > foldDelayMs)
            q.gearFlyoutOpen = q.gearFlyoutClosePending = false;
        repaintBar ();
    }

    const bool onToggle = ! onCorner && painted.quickBarChevronRect.contains (p);
    if (onToggle != q.chevronHovered)
    {
        q.chevronHovered = onToggle;
        ctx.surface.repaint (painted.quickBarChevronRect.expanded (2.0f).getSmallestIntegerContainer ());
    }
    if (! onToggle)
        return false;
    hoverHint = q.collapsed ? "Expand toolbar  |  Show RAMP / LFO / STRUM / JOIN / CHOP / UNISON"
                            : "Collapse toolbar  |  Hide action buttons";
    return pointing ();
}

// Takes the whole tool row: within it the result is true even between the chips, with an empty
// hint and the normal cursor. A hoverHint set earlier in the same move makes it step aside, so
// callers clear that hint beforehand, or a text left from the previous move would block the row.
bool RollGestures::hoverHeaderWidgets (juce::Point<float> p)
{
    const auto& g = ctx.view.geometry;
    if (hoverHint.isNotEmpty () || p.y < 0.0f || p.y >= (float) g.headerToolRowHeight)
        return false;
    const auto& header = peers.playbackHeader;
    const RollTransportHost* host = ctx.host ();
    const bool trigger = host != nullptr && host->playbackMode () == PlaybackMode::trigger;
    juce::String hint;
    // The rectangles come from the header's last drawing, and an empty one stands for a part that
    // is not shown. The tests below run one after another without returning, so where two chips
    // overlap the later test overwrites the hint.
    const auto on = [p] (juce::Rectangle<float> r) { return ! r.isEmpty () && r.contains (p); };
    if (on (header.offRect))
        hint = "Playback Off  |  No MIDI output - mode is remembered, AUTO or TRIGGER re-enables";
    if (on (header.spaceRect))
        hint = header.spaceDrivesDaw ? "DAW: Space triggers DAW transport (host-dependent)  |  PLUGIN: Space plays "
                                       "in-plugin preview"
                                     : "PLUGIN: Space plays in-plugin preview  |  DAW: Space triggers DAW transport "
                                       "(host-dependent)";
    if (on (header.autoRect))
        hint = "Auto Mode  |  Playback follows DAW transport automatically";
    if (on (header.triggerRect))
        hint = "Trigger Mode  |  Play MIDI notes on your keyboard to start/stop playback from cue points";
    if (on (header.cogRect))
        hint = trigger ? "Configure Triggers  |  Set up MIDI note cues for trigger mode"
                       : "Playback Settings  |  Configure start bar and loop count";
    if (on (header.menuRect))
        hint = "Grid settings  |  Current: " + peers.menus.gridDivisionLabel ();
    // Names the loaded tuning only when tuning snap is on and a preset is loaded; either one
    // missing gives the general text, and the preset is not read.
    if (on (header.iconRects[0]))
        hint = settings ().getTuneSnap ().on && peers.tuningSnap.loadedPreset.has_value ()
                   ? "Tuning  |  " + peers.tuningSnap.loadedPreset->name + "  -  click to change"
                   : juce::String ("Tuning  |  just intonation, scales and reference pitch  -  click to open");
    // The groove chip is tested before the snapping and scale chips and wins over them.
    const auto& groove = settings ().grooveSettings ();
    const bool onGroove = on (header.iconRects[2]);
    if (onGroove)
        hint = groove.isActive () ? "Groove  |  swing " + juce::String (juce::roundToInt (groove.swing * 100.0f))
                                        + "%  -  click to change or remove"
                                  : juce::String ("Groove  |  swing, accent and feel  (Shift+G)");
    if (! onGroove && on (header.iconRects[1]))
        hint = settings ().timeSnapping || settings ().pitchSnapping ? "Snapping  (On)  |  Click to configure"
                                                                     : "Snapping  (Off)  |  Click to configure";
    // Scale Lock is announced when highlight and lock are both on. A lock without the highlight
    // reads as off, since highlight is the condition for both of the other texts.
    if (! onGroove && on (header.iconRects[3]))
    {
        const auto& scale = settings ().getScale ();
        hint = scale.highlight && scale.lock ? "Scale Lock  (On)  |  Click to configure"
               : scale.highlight             ? "Scale Highlight  (On)  |  Click to configure"
                                             : "Scale Highlight  (Off)  |  Click to configure";
    }
    hoverHint = hint;
    ctx.surface.setMouseCursor (hint.isNotEmpty () ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
    return true;
}

// The flag answers in a band 14 px high from the header's lower edge and less than 13 px to either
// side of the loop end: with endX at 400, x from just above 387 to just below 413. That band lies
// in the note area, which is why hover asks here before it tests the notes.
bool RollGestures::hoverLoopFlag (juce::Point<float> p)
{
    const auto& g = ctx.view.geometry;
    auto& ruler = peers.ruler;
    const auto flags = ruler.loopFlags ();
    const float top = (float) g.headerHeight;
    const bool hovered = p.y >= top && p.y < top + 14.0f && std::abs (p.x - flags.endX) < 13.0f;
    // Stores the new state and compares it with the old one in a single step, so the repaint
    // happens on entering and on leaving but not on the moves between.
    if (hovered != std::exchange (loopFlagHovered, hovered))
        ctx.surface.repaint ();
    if (! hovered)
        return false;
    const auto dot = juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    // The cases run from strongest to weakest: the host's loop overrides the roll's markers,
    // missing markers come before disabled ones, and a loop end of 0 or less means that the end
    // follows the last note.
    if (ctx.view.hostLoopInCharge)
        hoverHint = "Loop  |  Your DAW's loop is in charge while it plays";
    else if (! ruler.loopMarkersActive ())
        hoverHint = "Loop  |  Click the flag = loop to the last bar" + dot + "Drag it right = set the end";
    else if (ruler.loopDisabled ())
        hoverHint = "Loop (off)  |  Click = on" + dot + "Drag = move the end";
    else if (ctx.view.loopEndBeat > 0.0)
        hoverHint = "Loop end  |  Click = off" + dot + "Drag = move" + dot + "Right-click = menu";
    else
        hoverHint = "Loop end (follows the last note)  |  Click = off" + dot + "Drag = pin it";
    ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return true;
}

// Keeps hoveredTimeSelectionHandle: 0 for the start, 1 for the end, -1 for neither.
// hoverTimeSelection reads it, so it has to be refreshed before that call on the same move. Where
// the two handles overlap on a short selection the end wins, as the loop tests it last. An open
// overlay counts as no handle, which also removes a highlight left from before.
void RollGestures::trackTimeSelectionHandle (juce::Point<float> p)
{
    const auto& ruler = peers.ruler;
    int hovered = -1;
    if (ruler.selection.exists && ! calls.anyOverlayOpen ())
        for (int i = 0; i < 2; ++i)
            if ((i == 0 ? ruler.startHandleRect : ruler.endHandleRect).contains (p))
                hovered = i;
    const int old = std::exchange (hoveredTimeSelectionHandle, hovered);
    if (old == hovered)
        return;
    // Repaints the handle that lost the highlight and the one that gained it; the -1 for neither
    // is skipped.
    for (const int i : {old, hovered})
        if (i >= 0)
            ctx.surface.repaint (
                (i == 0 ? ruler.startHandleRect : ruler.endHandleRect).expanded (3.0f).getSmallestIntegerContainer ());
}

bool RollGestures::hoverTimeSelection (juce::Point<float> p)
{
    const auto& ruler = peers.ruler;
    if (! ruler.selection.exists)
        return false;
    const auto& g = ctx.view.geometry;
    const float top = (float) (g.headerHeight - g.headerTimelineRowHeight), bottom = (float) g.headerHeight;
    // The band is cut to what is visible between the key column and the right edge. A selection
    // scrolled wholly behind the keys ends up with right less than left, and a rectangle of
    // negative width contains no point.
    const float left = juce::jmax ((float) g.keysWidth, g.beatToX (ruler.selection.start));
    const float right = juce::jmin ((float) ctx.surface.getWidth (), g.beatToX (ruler.selection.end));
    // A handle over the band's edge is the handle's.
    if (hoveredTimeSelectionHandle < 0 && juce::Rectangle<float> (left, top, right - left, bottom - top).contains (p))
    {
        hoverHint = "Time selection  |  Click: clear it";
        ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        ctx.surface.repaint ();
        return true;
    }
    if (hoveredTimeSelectionHandle < 0)
        return false;
    hoverHint = "Time selection  |  Drag: extend or shorten it";
    ctx.surface.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    return true;
}

// Safe to call on every move: the anchor is always refreshed, but with unchanged texts the rest is
// kept, so the 500 ms wait is not restarted while the pointer moves within one control. New texts
// hide the tip and start the wait again. Entering at clock 2000 makes it due at 2500.
void RollGestures::setHeaderTip (juce::Rectangle<float> anchor, const juce::String& title,
                                 const juce::String& description, const juce::String& tip)
{
    auto& h = ctx.panels.headerTip;
    h.anchor = anchor;
    if (h.heading == title && h.body == description && h.note == tip)
        return;
    h.heading = title, h.body = description, h.note = tip;
    // Drops an explicit place and size left by an earlier tip, so the new one is not laid out with
    // them.
    h.explicitX = h.explicitY = h.explicitWidth = h.explicitHeight = 0.0f;
    h.showAt = peers.tick.clockMs () + 500.0;
    h.visible = false;
    ctx.surface.repaint ();
}

// An empty heading means that no tip is held. hover calls this once the pointer is off the tip's
// anchor, and the early return keeps moves without a tip free of repaints.
void RollGestures::clearHeaderTip ()
{
    auto& h = ctx.panels.headerTip;
    if (h.heading.isEmpty ())
        return;
    h = {};
    ctx.surface.repaint ();
}

// Covers the mode pills, the tab strip, the ruler row and the lane body. True means that cursor
// and hint are settled. False lets hover go on, which happens for a closed panel, a place outside
// the lanes and the bare parts of the tab strip; the strip lies below the note area, so hover then
// ends with the normal cursor.
bool RollGestures::hoverExpressionPanel (juce::Point<float> p)
{
    const auto& view = ctx.view;
    const auto& lanes = view.lanePanel;
    const auto& layout = lanes.layout;
    const auto& painted = ctx.painted;
    const auto on = [p] (juce::Rectangle<float> r) { return ! r.isEmpty () && r.contains (p); };
    const auto showing = [this] (const juce::String& hint, juce::MouseCursor::StandardCursorType cursor)
    {
        contextHint = hint;
        ctx.surface.setMouseCursor (cursor);
        ctx.surface.repaint ();
        return true;
    };
    const auto pointing = [&showing] (const juce::String& hint)
    { return showing (hint, juce::MouseCursor::PointingHandCursor); };
    const auto grabbing = [&showing] (const juce::String& hint)
    { return showing (hint, juce::MouseCursor::DraggingHandCursor); };

    // The mode pills, on the bottom strip or on the header's free area.
    static const std::pair<int, const char*> pills[] = {
        {7, "Pitch Division  |  Click to open Tuning Snap (EDO, tunings, reference)"},
        {6, "Grid  |  Click to pick the snap division (straight, triplet, dotted)"},
        {1, "Time Snap  |  Click to toggle snapping options"},
        {2, "Pitch Snap  |  Click to toggle snapping options"},
        {5, "Tuning  |  Click: tuning settings"},
        {3, "Scale Lock  |  Click: key & scale settings"},
        {4, "Points  |  Click: show or hide the pitch point dots"}};
    for (const auto& [id, hint] : pills)
        if (on (painted.pillRects[(size_t) id]))
            return pointing (hint);
    if (! peers.lanePanel.isOpen ())
        return false;

    // The tab strip on top, the ruler row under it, then the lane body.
    const auto& g = ctx.view.geometry;
    // The strip has no bounds function of its own: it is built from the ruler's x and width and
    // starts at the lower edge of the note area.
    const auto ruler = expressionHeaderBounds (view), body = expressionLaneBounds (view);
    const juce::Rectangle<float> strip (ruler.getX (), g.noteArea ().getBottom (), ruler.getWidth (),
                                        (float) g.expressionTabStripHeight);
    // The edge between notes and lanes answers less than 3 px above and below the line. It comes
    // before the tabs, so the topmost pixels of a tab resize the panel instead of naming the tab.
    if (p.x >= strip.getX () && p.x < strip.getRight () && std::abs (p.y - strip.getY ()) < 3.0f)
    {
        ctx.surface.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        return true;
    }
    const int tab = lanes.activeLaneTab;
    const bool hasNote = view.focusedNoteId >= 0;
    // The ruler offers paste and range selection only with a focused note and outside the velocity
    // lane. Otherwise the move goes on to the tests below.
    if (ruler.contains (p) && tab != velocityTab && hasNote)
        return pointing ("Ruler  |  LClick: Set paste cursor  |  RDrag: Select range  |  Ctrl+C: Copy selection");
    if (strip.contains (p))
    {
        if (on (layout.keep))
            return pointing ("Resize: Keep  |  Dragging a note's edge keeps its curves in time (Shift: stretch)");
        if (on (layout.stretch))
            return pointing ("Resize: Stretch  |  Dragging a note's edge scales its curves with it (Shift: keep)");
        static const char* const tabHints[] = {
            "Velocity  |  Note strike intensity (MIDI velocity 0-127)",
            "Pressure / MPE Z  |  Aftertouch per note (channel pressure or MPE Z-axis)",
            "Slide / MPE Y  |  Timbre control per note (CC74 or MPE Y-axis)",
            "Pan / MPE X  |  Left-right stereo position (CC10 or MPE X-axis)"};
        for (int i = 0; i < 4; ++i)
            if (on (layout.tabs[(size_t) i]))
                return pointing (tabHints[i]);
        for (const auto& r : layout.ccTabs)
            if (on (r))
                return pointing ("Automation lane  |  LClick: Show  |  RClick: Lane options");
        if (on (layout.plusTab))
            return pointing (ctx.host () != nullptr && ctx.host ()->isMidiEffectEdition ()
                                 ? "Add an automation lane  |  MIDI CC, or Learn one from a controller"
                                 : "Add an automation lane  |  MIDI CC, or Learn a synth parameter");
        // Strike and release belong to the velocity lane. The check on the tab keeps their
        // rectangles from answering while another lane is shown.
        if (tab == velocityTab && on (layout.strike))
            return pointing ("Strike  |  Edit note-on velocity (how hard the note is hit)");
        if (tab == velocityTab && on (layout.release))
            return pointing ("Release  |  Edit note-off velocity (how fast the key is released)");
        // This button and the three after it also raise a header tip with a longer text besides
        // the status line hint. The tip has its own delay and stays until the pointer leaves the
        // rectangle given as its anchor.
        if (on (layout.snap))
        {
            setHeaderTip (layout.snap, "Snap", "Expression points land on the beat grid as you draw and drag them.",
                          lanes.laneSnap ? "TIP: Click to draw freely, off the grid."
                                         : "TIP: Click to snap points to the grid.");
            return pointing ("Snap expression points to beat grid");
        }
        if (on (layout.lock))
        {
            setHeaderTip (layout.lock, "Lock to notes",
                          "CC points travel with their notes when the notes move. Unlocked, the automation stays put "
                          "in time.",
                          lanes.ccLockToNotes ? "TIP: Click to unlock." : "TIP: Click to lock.");
            return pointing (lanes.ccLockToNotes ? "Locked: CC points move with notes  |  Click to unlock"
                                                 : "Lock CC points to move with notes when dragged");
        }
        if (on (layout.rec))
        {
            // Arming is kept per lane, and for a controller lane the tab alone does not tell which
            // one is meant, so the active controller lane's id goes along.
            const bool armed = lanes.isArmed (tab, lanes.activeCcLaneId);
            setHeaderTip (layout.rec, "Record arm",
                          "Arms this lane for recording. With it armed, press Record on the transport and Play to "
                          "capture incoming expression here.",
                          armed ? "TIP: Click to disarm." : "TIP: Only armed lanes are written to.");
            return pointing (armed ? "Recording armed  |  Press Record on transport + Play to capture  |  Click to "
                                     "disarm"
                                   : "Arm recording for this lane  |  Also enable Record on transport bar to capture");
        }
        if (on (layout.simp))
        {
            setHeaderTip (layout.simp, "Simplify",
                          "Thins out the automation points in this lane while keeping its shape, so the curve is "
                          "easier to edit.",
                          "TIP: Ctrl+Q does the same.");
            return pointing ("Simplify  |  Reduce automation points while preserving shape  |  Ctrl+Q");
        }
        // Says that the row scrolls once it has been scrolled by more than half a pixel. The hint
        // is set although the result is false, so the text shows while the cursor is left to
        // hover.
        if (lanes.tabScroll > 0.5f)
            contextHint = "Lane tabs  |  Wheel: scroll the row (more lanes than fit)";
        return false;
    }
    if (! body.contains (p))
        return false;
    // The lane body names the lane and what a click does there.
    if (tab == velocityTab)
        contextHint = "Velocity  |  Click/Drag: Set velocity  |  Ctrl+A: Select all";
    else
    {
        const juce::String name = tab == pressureTab ? "Pressure / Z (Aftertouch)"
                                  : tab == slideTab  ? "Slide / Y (CC74)"
                                                     : "Pan / X (CC10)";
        // Controller lanes keep their selected points apart from the notes' expression lanes. The
        // count decides the text below: two or more selected points win over two or more selected
        // notes, and both win over the general help. A missing focused note comes first of all,
        // except in a controller lane, which needs no note.
        const int points =
            (int) (tab == ccTab ? lanes.ccMarks.selected.size () : lanes.expressionMarks.selected.size ());
        const int notes = (int) view.selectedNoteIds.size ();
        if (! hasNote && tab != ccTab)
            contextHint = name + "  |  Select a note to edit expression";
        else if (points >= 2)
            contextHint = name + "  |  " + juce::String (points)
                          + " pts selected  |  RClick: Add LFO  |  Del: Delete  |  Ctrl+C: Copy  |  Drag: Move";
        else if (notes >= 2)
            contextHint = name + "  |  " + juce::String (notes)
                          + " notes selected  |  Click + drag: paint the point onto ALL of them (one Undo)  |  Select "
                            "one note to edit it alone";
        else
            contextHint =
                name
                + "  |  Click: Add point  |  Drag point: Move  |  Ctrl+Click: Select multi  |  RClick: Add LFO "
                  "(2+ pts)  |  Ruler: Time select";
        // A selected point's handle tip first, then the points and curves, each as a press takes them.
        const bool noteLaneShown = tab >= pressureTab && tab <= panTab;
        // handleUnder is asked of the lane that is shown. This test stands ahead of the point and
        // curve hints because a handle tip can lie over either, and a press would take the tip.
        if (tab == ccTab ? peers.ccLane.handleUnder (p) : noteLaneShown && peers.noteLane.handleUnder (p))
            return pointing ("Drag: mirrored handle  |  Alt+Drag: independent handle  |  Alt+Click: remove it");
        if (tab == ccTab)
            if (const auto hint = peers.ccLane.hoverHint (p); hint.isNotEmpty ())
                return grabbing (hint);
        // The notes' lanes: the current note's first, then the others'.
        if (noteLaneShown)
        {
            // Puts the focused note first so that it wins where several notes' points or curves
            // lie on top of each other; the others follow in the view's order. A focused id that
            // the cache does not know simply adds nothing. The pointers refer to notes held
            // elsewhere, so the list must not outlive this block.
            std::vector<const NoteData*> order;
            if (const auto* current = ctx.edits.findCachedNote (view.focusedNoteId))
                order.push_back (current);
            for (const auto& n : view.notes)
                if (n.id != view.focusedNoteId)
                    order.push_back (&n);
            for (const auto* n : order)
                if (const auto hint = peers.noteLane.noteLaneHover (*n, p); hint.isNotEmpty ())
                    return grabbing (hint);
        }
    }
    // A free spot in a lane shows the Pencil's cursor whatever the tool, since this method also
    // serves the Camera tool and a click in the lane draws there.
    ctx.surface.setMouseCursor (peers.cursors.forTool (0, calls.iconArt ()));
    ctx.surface.repaint ();
    return true;
}

// Acts on the change alone: entering sets the tooltip, leaving or opening an overlay clears it.
// lastDragMidiHint is emptied both ways, so the next hoverDragMidi over the button sees a new text
// and repaints.
void RollGestures::hoverDragMidiTooltip (juce::Point<float> p)
{
    const auto& button = ctx.painted.exportButtonRect;
    const bool hovered = ! button.isEmpty () && button.contains (p) && ! calls.anyOverlayOpen ();
    if (hovered == dragMidiHovered)
        return;
    dragMidiHovered = hovered;
    lastDragMidiHint = {};
    calls.setTooltip (hovered ? "Drag MIDI into your DAW - uses your last export settings (or the defaults). Click for "
                                "all export options."
                              : "");
    ctx.surface.repaint (button.expanded (2.0f).getSmallestIntegerContainer ());
}

bool RollGestures::hoverDragMidi (juce::Point<float> p)
{
    const auto& button = ctx.painted.exportButtonRect;
    if (button.isEmpty () || ! button.contains (p))
        return false;
    // The hand cursor for dragging appears when the range chosen in the export settings holds
    // notes that would sound; otherwise the button still takes a click and shows the pointing
    // hand.
    const auto& view = ctx.view;
    const bool audible =
        hasAudibleNotes (view.notes, AppSettings::instance ().exportMidiRange, peers.dragOut.songPlays ());
    ctx.surface.setMouseCursor (audible ? juce::MouseCursor::DraggingHandCursor
                                        : juce::MouseCursor::PointingHandCursor);
    // hover empties contextHint on each move before it gets here, so contextHint cannot tell
    // whether the text is new. The copy in lastDragMidiHint does that and spares a repaint of the
    // whole surface per move.
    contextHint = peers.dragOut.dragMidiHoverText ();
    if (contextHint != lastDragMidiHint)
    {
        lastDragMidiHint = contextHint;
        ctx.surface.repaint ();
    }
    return true;
}

// The thumb answers 4 px beyond its drawn edge. With the overlay closed or no thumb drawn, the
// method returns before it touches the highlight flag.
bool RollGestures::hoverShortcutThumb (juce::Point<float> p)
{
    auto& panels = ctx.panels;
    const auto thumb = ctx.painted.shortcutScrollThumb;
    if (! panels.shortcutsOverlayOpen || thumb.isEmpty ())
        return false;
    const bool hovered = thumb.expanded (4.0f).contains (p);
    if (hovered != std::exchange (panels.shortcutThumbHovered, hovered))
        ctx.surface.repaint ();
    if (! hovered)
        return false;
    ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return true;
}

// Hints for the four legend rows below the header. It yields to a hint that is already set, and it
// sets no cursor, so hoverToolIcons still returns false and the remaining tests run.
void RollGestures::hoverCurveLegend (juce::Point<float> p)
{
    if (hoverHint.isNotEmpty ())
        return;
    static const char* const rows[] = {"Pitch - note pitch bend curve (semitones)", "MPE (X) - Pan / stereo position",
                                       "MPE (Y) - Slide / Timbre (CC74)", "MPE (Z) - Pressure / Aftertouch"};
    const auto& g = ctx.view.geometry;
    const float s = g.uiScale;
    const auto icons = calls.toolIconLayout ();
    // Right-aligned under the tool icons, edges inside.
    const float right = icons.left + (float) ToolButtonLayout::count * (icons.width + ToolButtonLayout::gap);
    const float left = right - 50.0f * s;
    for (int i = 0; i < 4; ++i)
    {
        const float top = (float) g.headerHeight + 4.0f + (float) i * (20.0f * s + 2.0f);
        if (p.x >= left && p.x <= right && p.y >= top && p.y <= top + 20.0f * s)
        {
            hoverHint = rows[i];
            return;
        }
    }
}

// Answers in the header below the tool row, right of the keys, and in trigger mode alone. The
// first cue in list order within 10 px wins, not the nearest: with cues drawn at x 100 and 112, a
// pointer at 109 names cue 1. Cues are counted from 1 in the text.
bool RollGestures::hoverTriggerCue (juce::Point<float> p)
{
    const RollHost* host = ctx.host ();
    const auto& g = ctx.view.geometry;
    if (host == nullptr || host->playbackMode () != PlaybackMode::trigger || p.y < (float) g.headerToolRowHeight
        || p.y >= (float) g.headerHeight || p.x < (float) g.keysWidth)
        return false;
    // The cues as the strip last drew them, else the processor's.
    std::vector<double> beats;
    if (const auto& drawn = ctx.view.timeline.cues; ! drawn.empty ())
        for (const auto& cue : drawn)
            beats.push_back (cue.beat);
    else
        for (const auto& cue : host->triggerCues ())
            beats.push_back (cue.beat);
    for (int i = 0; i < (int) beats.size (); ++i)
        if (std::abs (g.beatToX (beats[(size_t) i]) - p.x) <= 10.0f)
        {
            hoverHint = "Cue " + juce::String (i + 1) + "  |  Click to select, drag to move start point";
            ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
            return true;
        }
    return false;
}

// The open panel takes the pointer over its whole area, gaps included, so nothing beneath it
// reacts. Chips, close, log and help give the pointing hand without a text of their own, while the
// timing chips and the automation row also set contextHint.
bool RollGestures::hoverStatesPanel (juce::Point<float> p)
{
    const auto& states = peers.states;
    if (! ctx.panels.statesPanelOpen || states.panelRect.isEmpty () || ! states.panelRect.contains (p))
        return false;
    const auto on = [p] (juce::Rectangle<float> r) { return ! r.isEmpty () && r.contains (p); };
    const bool onTiming = std::any_of (states.timingRects.begin (), states.timingRects.end (), on);
    const bool onRow = on (states.automationRowRect);
    if (onTiming)
        contextHint = "When a DAW-automated state change lands: instantly, on the next bar line, or at the next loop";
    else if (onRow)
        contextHint = "States from your DAW: automate the \"State\" parameter - Off, 1, 2, 3... picks the numbered row "
                      "(click for more)";
    const bool onChip =
        std::any_of (states.chips.begin (), states.chips.end (), [&on] (const auto& chip) { return on (chip.box); });
    const bool over =
        onTiming || onRow || onChip || on (states.closeRect) || on (states.logRect) || on (states.helpRect);
    ctx.surface.setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    ctx.surface.repaint (states.automationRowRect.expanded (3.0f).getSmallestIntegerContainer ());
    return true;
}

// Upkeep for a move that does not depend on which region takes the pointer. It has to run before
// hover on the same move, since hoverTimeSelection relies on the handle found here.
void RollGestures::hoverPreamble (const juce::MouseEvent& e)
{
    // Started on the first move and left running after that; the check keeps each further move
    // from restarting the interval, which would hold the timer back while the pointer keeps
    // moving.
    if (! modTipPoll.isTimerRunning ())
        modTipPoll.startTimer (33);
    updateToolHint (e.mods, e.position);
    trackTimeSelectionHandle (e.position);
    hoverDragMidiTooltip (e.position);
}

// The icons come first, the legend second. The legend may set hoverHint although the result is
// false, so a caller must not take false to mean that no hint was set.
bool RollGestures::hoverToolIcons (juce::Point<float> pos)
{
    if (const int icon = calls.toolIconLayout ().buttonAt (pos); icon >= 0)
    {
        hoverHint = toolIconHint (icon);
        ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        return true;
    }
    hoverCurveLegend (pos);
    return false;
}

bool RollGestures::hoverHeaderButtons (juce::Point<float> pos)
{
    const auto pointing = [this]
    {
        ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        return true;
    };
    // The order matters in the tool row: hoverHeaderWidgets answers for all of it unless a hint is
    // already there, so the later tests get the rows below. Each helper sets its own cursor and
    // hint before it returns true.
    if (hoverHeaderWidgets (pos) || hoverTimeSelection (pos) || hoverTriggerCue (pos) || hoverDragMidi (pos))
        return true;
    // The STATES, Link and help buttons are hidden under the open help bar.
    if (const auto& painted = ctx.painted;
        ! ctx.panels.helpBarOpen
        && (painted.statesButtonRect.contains (pos) || painted.linkButtonBounds.contains (pos)
            || painted.helpButtonRect.contains (pos)))
        return pointing ();
    if (hoverStatesPanel (pos))
        return true;
    // The customize button belongs to the shortcuts overlay and stops answering while the shortcut
    // editor is open above it.
    if (const auto& customize = ctx.painted.shortcutCustomizeButtonRect;
        ctx.panels.shortcutsOverlayOpen && ! ctx.panels.shortcutEditorOpen && customize.contains (pos))
        return pointing ();
    // The banner is drawn only while the computer keyboard plays; the whole of it is a button.
    if (const auto& banner = ctx.painted.keyboardBannerRect; banner.contains (pos))
    {
        ctx.surface.repaint (banner.expanded (2.0f).getSmallestIntegerContainer ());
        return pointing ();
    }
    return false;
}

// Puts the bar back to rest when something else takes the pointer, so that no button stays lit.
// The fold runs first and on each call, because the early return below would otherwise stop it
// once no button is hovered, and the fold needs a second call after its delay to finish.
void RollGestures::quickBarLetGo ()
{
    auto& q = ctx.view.quickBar;
    // A pair unfolded beside the overlay folds while the pointer rests over it.
    if (foldFlipPair (q, peers.tick.clockMs ()))
        ctx.surface.repaint (peers.painter.quickActionBar.quickBarRepaintBounds ());
    if (q.hoveredButton < 0 && ! q.chevronHovered)
        return;
    q.hoveredButton = -1;
    q.opacity = 0.5f;
    q.chevronHovered = false;
    ctx.surface.repaint (peers.painter.quickActionBar.quickBarRepaintBounds ());
    ctx.surface.repaint (ctx.painted.quickBarChevronRect.expanded (2.0f).getSmallestIntegerContainer ());
}

// For a pointer beside an open overlay: the quick bar answers in any case, the header parts when
// the caller says so. hoverHint is emptied in between, since a text left from an earlier move
// would make hoverHeaderWidgets step aside.
bool RollGestures::hoverBesideOverlay (juce::Point<float> pos, bool header)
{
    if (hoverQuickBar (pos))
        return true;
    if (! header)
        return false;
    hoverHint = {};
    return hoverToolIcons (pos) || hoverHeaderButtons (pos) || peers.helpBar.hover (pos);
}

// Each test returns as soon as its region takes the pointer, so moving a block changes which of
// two overlapping regions wins and which state gets updated. contextHint and hoverHint are emptied
// at different points on the way: a block that returns before such a point leaves the old text in
// place unless it sets its own.
void RollGestures::hover (const juce::MouseEvent& e)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    const auto pos = e.position;
    const float x = pos.x, y = pos.y;
    const int tool = view.currentTool;
    auto setCursor = [this] (const juce::MouseCursor& c) { ctx.surface.setMouseCursor (c); };
    const auto grab = juce::MouseCursor (juce::MouseCursor::DraggingHandCursor);

    // The Perform tool's row and tag follow the pointer.
    performHover.onBareGrid = false;
    if (tool == 6)
        trackPerformHover (ctx, performHover, pos);

    if (peers.preferences.hover (pos) || peers.helpBar.hover (pos))
        return;
    // The camera modal takes every move while it is open, also those beside its controls, so
    // nothing behind it lights up.
    if (ctx.panels.cameraSettingsOpen)
    {
        const auto& c = peers.settingsModals.camera;
        const bool over = c.closeBox.contains (pos) || c.rightClickFollow.contains (pos) || c.smoothness.contains (pos)
                          || c.shake.contains (pos);
        setCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        ctx.surface.repaint ();
        return;
    }
    // The record modal and the Set Pitch panel draw their hovered looks: each move repaints. Beside
    // the record modal's panel the roll hovers on.
    if (ctx.panels.mpeRecordModalOpen)
    {
        ctx.surface.repaint ();
        if (calls.overlayTakesHover (pos))
            return setCursor (recordModalControlAt (peers.settingsModals.record, pos)
                                  ? juce::MouseCursor::PointingHandCursor
                                  : juce::MouseCursor::NormalCursor);
    }
    // Beside the Set Pitch panel the notice, the held cursor and the REC chips still answer.
    const bool setPitch = peers.pointEditing.isSetPitchOpen ();
    // Shared by two paths: the panel answers here both when it takes the pointer as an overlay and
    // when the pointer is beside it. In the second case it also ends hover, so the roll itself
    // stays still while the panel is open.
    const auto hoverSetPitch = [&]
    {
        const auto& r = peers.pointEditing.rects;
        const bool over = r.close.contains (pos) || r.apply.contains (pos) || r.cancel.contains (pos)
                          || r.noteToggle.contains (pos) || r.frequencyToggle.contains (pos);
        setCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        ctx.surface.repaint ();
    };
    if (calls.overlayTakesHover (pos))
    {
        // A held eraser that crosses the panel starts afresh beside it: its next stretch would cut
        // straight through what the panel covers.
        if (setPitch)
        {
            eraser.lastValid = false;
            hoverSetPitch ();
        }
        return;
    }
    if (continueHoldEraseHover (pos))
        return;
    // Stands before the held cursor test, so the close box shows its pointing hand even while the
    // roll holds a cursor of its own.
    if (const auto close = ctx.painted.noticeClose; view.notice.visible && close.contains (pos))
        return setCursor (juce::MouseCursor::PointingHandCursor);
    if (ctx.panels.headerTip.heading.isNotEmpty () && ! ctx.panels.headerTip.anchor.contains (pos))
        clearHeaderTip ();
    // A cursor the roll put up for a moment stays while the pointer rests near where it was.
    if (auto& held = peers.dragCursor; held.isHeld ())
    {
        // The distance is cut to a whole number before the comparison: a move by 3 and 2 px is
        // about 3.6, counts as 3 and keeps the held cursor, while a move by 4 px cancels it and
        // the normal hover resumes.
        if ((int) e.getScreenPosition ().getDistanceFrom (held.lastPosition ()) <= 3)
            return;
        held.cancel ();
    }
    if (hoverShortcutThumb (pos))
        return;
    // The REC chip of the expression header, then its open panel.
    if (const auto chip = ctx.painted.recArmChipBounds; ! chip.isEmpty () && chip.contains (pos))
    {
        contextHint = "Click: what gets recorded  |  Right-click: capture + reduction settings";
        setCursor (juce::MouseCursor::PointingHandCursor);
        ctx.surface.repaint ();
        return;
    }
    if (ctx.panels.recArmPanelOpen && peers.recordArm.frame.contains (pos))
    {
        contextHint = "Click a row to arm or disarm it";
        setCursor (juce::MouseCursor::PointingHandCursor);
        ctx.surface.repaint ();
        return;
    }
    // From here on each move builds the context text anew, so a region that sets none leaves the
    // status line to the lower ranks.
    contextHint = {};
    if (setPitch)
        return hoverSetPitch ();
    if (tools.scanPanelHover (pos))
        return;
    // The Stamp's ghost and play-along chord follow the moves that the regions before the loop
    // flag leave (the Note Design panel takes them all); the repeat span and the ruler's sound
    // toggle, tested early, come after it.
    const auto stampFollows = [&]
    {
        // Called at three places instead of once at the top, because the stamp must not follow
        // moves that the regions between them take. It does nothing for other tools or while the
        // Note Design panel is open.
        if (tool == 5 && ! peers.noteDesignPanel.open)
            peers.stampPalette.hoverMoved (pos);
    };
    if (repeatSpanHover (pos))
        return stampFollows ();

    if (const auto& pill = view.lanePanel.layout.toggle; ! pill.isEmpty () && pill.contains (pos))
    {
        contextHint = peers.lanePanel.isOpen () ? "Expression  |  Click to collapse the panel"
                                                : "Expression  |  Click to expand the panel";
        ctx.surface.repaint ();
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }
    // Asked before the grid's own tests, as the key column's edge borders on the note area and a
    // note starting there would otherwise take the pointer.
    if (g.isKeysEdgeAt (x, y))
    {
        hoverHint = "Drag: resize key column  |  Double-click: auto-fit";
        return setCursor (juce::MouseCursor::LeftRightResizeCursor);
    }
    if (peers.lfoGestures.hoverGenesisBracket (pos, hoverHint))
        return;
    if (hit::smartLinkBadgeAt (view, x, y) >= 0)
    {
        hoverHint = "Smart copy link  |  Click: unlink";
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }
    if (peers.lfoGestures.hover (pos, e.mods, hoverHint) || hoverQuickBar (pos))
        return;
    // Placed after the tests that fill hoverHint and return, so their texts survive, and before
    // hoverToolIcons and hoverHeaderButtons, whose helpers step aside when the hint is not empty.
    hoverHint = {};

    if (hoverToolIcons (pos))
        return;
    const auto& edges = tools.edgeControls ();
    if (const auto& sound = edges.rulerSound; ! sound.isEmpty () && sound.contains (pos))
    {
        stampFollows ();
        contextHint = juce::String ("Hear the ruler: ") + (AppSettings::instance ().rulerSound ? "ON" : "OFF")
                      + "  |  Click: toggle  |  Drag the ruler to hear what's under it  |  Alt+Right-drag the grid: "
                        "hear any moment";
        ctx.surface.repaint ();
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }
    // The strip and the two mode chips beside the selection box need no text, just the cursor that
    // marks them as clickable.
    if (edges.boxStrip.contains (pos) || edges.boxModes[0].contains (pos) || edges.boxModes[1].contains (pos))
        return setCursor (juce::MouseCursor::PointingHandCursor);
    if (hoverHeaderButtons (pos))
        return;
    stampFollows ();
    if (hoverLoopFlag (pos))
        return;
    // The warp hint beside the selection box starts Free Transform; its close box dismisses it.
    if (ctx.painted.warpHintRect.contains (pos))
        return setCursor (juce::MouseCursor::PointingHandCursor);

    // The Pencil's handles exist only while its box shows, as its press has them.
    if ((tool == 2 || (tool == 0 && view.gestures.pencilBoxSelected)) && hit::selectionBoxHandleAt (view, x, y) >= 0)
    {
        ctx.surface.repaint ();
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }
    if (tool == 0 || tool == 1)
        if (const int handle =
                hit::pointBoxHandleAt (view, x, y, view.gestures.pointGroupSelected, view.selectedSegments);
            handle >= 0)
        {
            // The centre is sorted out first: the cursor table below has eight entries, for
            // handles 0 to 7, and index 8 would read past its end.
            if (handle == 8)
            {
                contextHint = "Drag to move selected points";
                return setCursor (grab);
            }
            contextHint = "Drag to scale selected points";
            using C = juce::MouseCursor;
            // Runs clockwise from the top-left corner. Opposite corners share a diagonal, so
            // handle 4, the bottom right, has the same cursor as handle 0, and handle 6 the same
            // as handle 2.
            static constexpr C::StandardCursorType byHandle[] = {
                C::TopLeftCornerResizeCursor,  C::UpDownResizeCursor,        C::TopRightCornerResizeCursor,
                C::LeftRightResizeCursor,      C::TopLeftCornerResizeCursor, C::UpDownResizeCursor,
                C::TopRightCornerResizeCursor, C::LeftRightResizeCursor};
            return setCursor (byHandle[handle]);
        }

    if ((tool == 0 || tool == 7) && hoverExpressionPanel (pos))
        return;
    // Everything below works on beats and pitches, which mean something within the note area
    // alone. Header, keys and lane places that no test above took end here.
    if (! g.noteArea ().contains (pos))
        return setCursor (juce::MouseCursor::NormalCursor);

    // The tools' own rules.
    auto hideGhost = [&]
    {
        if (std::exchange (ghostPointShown, false))
            ctx.surface.repaint ();
    };
    // The open Save-as-pattern panel's controls, with every tool but the Point tool.
    if (tool != 1 && peers.saveAsPattern.isOpen ())
    {
        hideGhost ();
        const auto l = peers.saveAsPattern.layout ();
        if (l.nameField.contains (pos))
            return setCursor (juce::MouseCursor::IBeamCursor);
        const bool onControl = l.cancel.contains (pos) || l.save.contains (pos)
                               || std::any_of (l.tagChips.begin (), l.tagChips.end (),
                                               [pos] (const auto& chip) { return chip.contains (pos); });
        return setCursor (onControl ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }
    const auto art = peers.cursors.forTool (tool, calls.iconArt ());
    switch (tool)
    {
        case 1:
        {
            setCursor (art);
            // The strip just right of a note's last point grabs the note's end.
            bool onLastPointStrip = false;
            // The strip runs from 8 to 28 px right of a note's last pitch point, and up to 0.7 of
            // a row above or below the curve there: with rows of 20 px that is 14 px. Notes
            // without points have no such strip, and the first match in list order is enough,
            // since the cursor does not depend on the note.
            for (const auto& n : view.notes)
            {
                if (n.PP.empty ())
                    continue;
                const auto b = hit::noteBox (g, n);
                const float lastX = b.xAt (n.PP.back ().t);
                if (x >= lastX + 8.0f && x <= lastX + 28.0f
                    && std::abs (y - b.curveY (g, n, n.PP.back ().p)) <= 0.7f * g.pixelsPerRow ())
                {
                    onLastPointStrip = true;
                    break;
                }
            }
            if (onLastPointStrip)
                setCursor (grab);
            else if (hit::bezierHandleAtAnyNote (view, x, y).found ())
            {
                contextHint = "Drag to adjust bezier handle  |  Alt+Click point: reset handles";
                setCursor (juce::MouseCursor::PointingHandCursor);
            }
            else if (calls.noteAt (x, y) >= 0)
                setCursor (grab);
            // Each modifier ties one axis of the ghost: Ctrl (Command on a Mac) snaps x to the
            // time grid, Alt centres y in the row under the pointer. The other axis follows the
            // pointer, and with neither modifier no ghost is shown. Half a row is added because
            // noteNumberToY gives the row's upper edge.
            const bool ctrl = e.mods.isCommandDown (), alt = e.mods.isAltDown ();
            ghostPoint.x = ctrl ? g.beatToX (ctx.edits.snapBeatToGrid (g.xToBeat (x), false)) : x;
            ghostPoint.y = alt ? g.noteNumberToY (g.yToNoteNumber (y)) + g.pixelsPerRow () * 0.5f : y;
            ghostPointShown = alt || ctrl;
            if (ghostPointShown)
                ctx.surface.repaint ();
            return;
        }
        case 2:
            hideGhost ();
            // noteAt gives -1 over empty grid, which is no note's id, so the lookup in the
            // selection fails and the tool's own cursor stays.
            return setCursor (view.selectedNoteIds.count (calls.noteAt (x, y)) != 0 ? grab : art);
        case 3:
        {
            setCursor (art);
            // The reverse of the Point tool: the cut position is snapped to the grid unless Alt is
            // held, and Shift centres y in the row. The ghost is hidden in one case, Alt without
            // Shift, where it would sit exactly under the pointer.
            const bool alt = e.mods.isAltDown (), shift = e.mods.isShiftDown ();
            ghostPoint.x = alt ? x : g.beatToX (ctx.edits.snapBeatToGrid (g.xToBeat (x), false));
            ghostPoint.y = shift ? g.noteNumberToY (g.yToNoteNumber (y)) + g.pixelsPerRow () * 0.5f : y;
            ghostPointShown = shift || ! alt;
            if (ghostPointShown)
                ctx.surface.repaint ();
            return;
        }
        case 4:
        {
            hideGhost ();
            if (peers.paintTools.brushPanelHover (e.position))
                return;
            if (calls.noteAt (x, y) >= 0)
                return setCursor (grab);
            // The brush shows the colour a stroke over this row would paint.
            const int row = juce::jlimit (0, 127, g.yToNoteNumber (y));
            ctx.surface.setMouseCursor (
                peers.cursors.brushCursor (juce::Colour (peers.paintTools.brushColourForPitch (row))));
            return;
        }
        case 5:
        {
            hideGhost ();
            // The "Add chord" button of the chord built on the selected note takes a click.
            if (const auto* palette = peers.stampPalette.get ();
                palette != nullptr && ! palette->addChordButton.isEmpty ())
            {
                ctx.surface.repaint (palette->addChordButton.expanded (4.0f).getSmallestIntegerContainer ());
                if (palette->addChordButton.contains (pos))
                    return setCursor (juce::MouseCursor::PointingHandCursor);
            }
            return setCursor (calls.noteAt (x, y) >= 0 ? grab : art);
        }
        case 6:
        {
            hideGhost ();
            const auto& r = peers.paintTools.pitchRects;
            // The gear is there at all times; the track, the LFO row and the segments count while
            // the panel is open. Their rectangles from an earlier opening would otherwise still
            // catch the pointer after it closed.
            bool onControl = r.gear.contains (pos);
            if (peers.paintTools.pitchPaintPanelOpen)
                onControl = onControl || r.track.contains (pos) || r.lfoRow.contains (pos)
                            || std::any_of (r.segments.begin (), r.segments.end (),
                                            [pos] (const auto& segment) { return segment.contains (pos); });
            performHover.onBareGrid = ! onControl;
            return setCursor (onControl ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor) : art);
        }
        case 7:
            hideGhost ();
            return setCursor (juce::MouseCursor::CrosshairCursor);
        default:
            break;
    }
    hideGhost ();

    // Pencil.
    const int subMode = peers.clicks.pencilSubMode;
    // In sub-mode 2 the lane's points come ahead of all note parts, as a press in that mode takes
    // them first.
    if (subMode == 2 && peers.clicks.lanePointAt (pos, 2).first >= 0)
        return setCursor (juce::MouseCursor::PointingHandCursor);
    const auto k = keyOf (ShortcutAction::toolPencil);
    const auto point = hit::pitchPointAt (view, x, y);
    // The hovered point is drawn highlighted, so a change of note or of index needs a repaint.
    // Moving along the same note from point 2 to point 3 counts as a change.
    if (point.first != hoverPointNoteId || point.second != hoverPointIndex)
        ctx.surface.repaint ();
    hoverPointNoteId = point.first, hoverPointIndex = point.second;
    // Note id and index mean something only within the sequence they were read from. Its address
    // and clear count are stored beside them, so a later reader can tell a replaced or cleared
    // sequence from the one hovered here.
    hoverPointSequence = &ctx.edits.sequence ();
    hoverPointGeneration = ctx.edits.sequence ().getClearCount ();

    int chevron = hit::noteEndChevronAt (view, x, y);
    // A pitch point under the pointer beats the chevron. Dropping it here, before the comparison
    // below, also takes its highlight away.
    if (chevron >= 0 && point.first >= 0)
        chevron = -1;
    if (chevron != hoveredChevronNoteId)
    {
        hoveredChevronNoteId = chevron;
        ctx.surface.repaint ();
    }
    if (chevron >= 0)
        return setCursor (grab);

    // Looks for the right edge of a plain note. Notes with pitch points or with an LFO that has
    // points are passed over; they have no edge of this kind here.
    int endEdge = -1;
    for (const auto& n : view.notes)
    {
        const bool lfoPoints =
            std::any_of (n.LFO.begin (), n.LFO.end (), [] (const auto& l) { return ! l.GP.empty (); });
        if (! n.PP.empty () || lfoPoints)
            continue;
        const auto b = hit::noteBox (g, n);
        // The reach grows with the note, at 15 percent of its width, held between 3 and 6 px: a
        // note 10 px wide gives 3, one of 30 px gives 4.5, one of 100 px gives 6. A fixed reach
        // would cover much of a very short note and leave little to move it by.
        const float tolerance = juce::jlimit (3.0f, 6.0f, 0.15f * b.w);
        if (b.w > 0.0f && std::abs (x - (b.x + b.w)) <= tolerance && y >= b.rowY && y <= b.rowY + b.rowH)
        {
            endEdge = n.id;
            break;
        }
    }
    // The lane sub-modes trim no starts: their presses belong to the lanes.
    int startEdge = subMode == 0 ? hit::noteStartEdgeAt (view, x, y) : -1;
    resizeJunction = false;
    // Two notes that meet within 3 px form a junction, and the half the pointer is on decides.
    // With an end at 200 and a start at 201 the middle is 200.5: at x 200 the end edge stays, at x
    // 201 it is dropped and the start edge is left for the test further down. resizeJunction stays
    // true in both cases and selects the junction cursor.
    if (endEdge >= 0 && startEdge >= 0 && startEdge != endEdge)
    {
        const auto* ending = ctx.edits.findCachedNote (endEdge);
        const auto* starting = ctx.edits.findCachedNote (startEdge);
        const float endX = g.beatToX (ending->start + ending->len), startX = g.beatToX (starting->start);
        if (std::abs (endX - startX) < 3.0f)
        {
            resizeJunction = true;
            if (x >= (endX + startX) * 0.5f)
                endEdge = -1;
        }
    }
    // The end edge is taken before pitch points and handles are considered, the start edge after
    // them. resizeEndHovered tells a later press which edge was offered, so it must agree with the
    // cursor set here.
    if (endEdge >= 0 && (startEdge < 0 || resizeJunction))
    {
        resizeEndHovered = true;
        contextHint = "Drag: Extend/shorten end  |  Alt+Drag: Unsnapped";
        return setCursor (peers.cursors.toolCursor (1, resizeJunction, Theme::get ().currentSkin ().noteColour ()));
    }
    // Gets here with both edges in reach and no junction. When both belong to the same short note
    // the condition fails, and the start edge further down wins unless a pitch point or a handle
    // is nearer at hand.
    if (endEdge >= 0 && startEdge != endEdge)
    {
        // Two edges of two notes in reach well apart: the edge the pointer came from stays the one
        // a press takes, so the flag keeps its value.
        contextHint = resizeEndHovered ? "Drag: Extend/shorten end  |  Alt+Drag: Unsnapped"
                                       : "Drag: Extend/shorten  |  Alt+Drag: Unsnapped";
        return setCursor (peers.cursors.toolCursor (1, false, Theme::get ().currentSkin ().noteColour ()));
    }
    if (point.first >= 0)
    {
        contextHint =
            "(" + k
            + ") Pencil  |  Pitch Point: Drag to bend  |  Alt/MidBtn+Drag: Bezier  |  Alt/MidBtn Click: Remove "
              "bezier  |  Ctrl+Drag: Free (unsnapped)";
        return setCursor (grab);
    }
    // Handles are looked for on the focused note alone, unlike the Point tool, which tries them on
    // every note.
    if (view.focusedNoteId >= 0 && hit::bezierHandleAt (view, view.focusedNoteId, x, y).found ())
    {
        contextHint = "Drag to adjust bezier handle  |  Alt+Click point: reset handles";
        return setCursor (juce::MouseCursor::PointingHandCursor);
    }
    // Also serves the right half of a junction, where the end edge was dropped above;
    // resizeJunction then still selects the junction cursor.
    if (startEdge >= 0)
    {
        resizeEndHovered = false;
        contextHint = "Drag: Trim start  |  Alt+Drag: Unsnapped";
        return setCursor (peers.cursors.toolCursor (0, resizeJunction, Theme::get ().currentSkin ().noteColour ()));
    }
    // Ranks above curve segments and note bodies, so the playhead can be grabbed where it crosses
    // a note, but below edges, points and handles.
    if (hit::isOnPlayheadMarker (view, x, y))
    {
        contextHint = {};
        return setCursor (grab);
    }
    // The hovered segment is kept in the view, which the painter reads, and so needs a repaint
    // when note or index changes. Off every curve the result is -1 for both, which removes the
    // highlight.
    const auto segment = hit::curveSegmentAt (view, x, y);
    if (segment.first != view.hoveredSegmentNoteId || segment.second != view.hoveredSegmentIndex)
    {
        view.hoveredSegmentNoteId = segment.first, view.hoveredSegmentIndex = segment.second;
        ctx.surface.repaint ();
    }
    if (segment.first >= 0)
    {
        contextHint = "(" + k + ") Pencil  |  Segment: Hold+Drag to move note  |  Alt/MidBtn+Drag: Bend curve";
        return setCursor (grab);
    }
    // The note's body comes last of the note parts, since it lies under all of them; placed
    // earlier it would hide edges, points and segments from the pointer.
    if (calls.noteAt (x, y) >= 0)
    {
        contextHint =
            "(" + k + ") Pencil  |  Note: Drag to move  |  Shift+Drag: Duplicate  |  DblClick: Add pitch point";
        return setCursor (grab);
    }
    contextHint = "(" + k + ") Pencil  |  Click: Place note  |  DblClick note: Add pitch point";
    setCursor (art);
}

// Called when the pointer leaves the roll. Tips and the Perform row are tied to a pointer position
// and have to go.
void RollGestures::exit ()
{
    auto& view = ctx.view;
    // The hover eraser starts afresh where the pointer comes back, not from where it left.
    eraser.lastValid = false;
    clearHoverTip ();
    // Only hover state goes: the hints and highlights stay until a later move changes them.
    if (view.repeatSpan.hoveredPart != 0)
    {
        view.repeatSpan.hoveredPart = 0;
        ctx.surface.repaint ();
    }
    clearHeaderTip ();
    if (view.currentTool == 6)
        clearPerformHover (ctx, performHover);
}

// Tells whether a note started or ended since the last call, and remembers the new beat for the
// next one. A negative last beat, or a playhead that jumped back as in a loop, returns true
// without looking, because the stretch between the two beats then says nothing about what sounds
// now.
bool RollGestures::playheadCrossedNoteEdge (double playheadBeat)
{
    const double a = std::exchange (lastPlayheadBeat, playheadBeat), b = playheadBeat;
    if (a < 0.0 || b < a)
        return true;
    // The stretch leaves out its start and includes its end, so an edge is counted once. With a
    // note starting at 4, the step from 3.9 to 4.0 reports it and the step from 4.0 to 4.1 does
    // not. Starts and ends are both tested, and a playhead at rest gives false.
    for (const auto& n : ctx.view.notes)
        if ((a < n.start && n.start <= b) || (a < n.start + n.len && n.start + n.len <= b))
            return true;
    return false;
}

juce::Rectangle<int> performRowArea (const RollPointerContext& ctx, int row)
{
    const auto& g = ctx.view.geometry;
    const int top = (int) std::floor (g.noteNumberToY (row)) - 2;
    return {g.keysWidth, top, juce::jmax (0, ctx.surface.getWidth () - g.keysWidth),
            (int) std::ceil (g.pixelsPerRow ()) + 5};
}

// A fixed box right of the pointer: for a label at 300, 200 it spans x 308 to 528 and y 180 to
// 222. What is painted as the tag has to fit inside, or moving would leave traces of it.
juce::Rectangle<int> performLabelArea (juce::Point<int> label) noexcept
{
    return {label.x + 8, label.y - 20, 220, 42};
}

// Builds the marks for the new position and compares them with the stored ones. Outside the note
// area the new marks keep their default, none, so leaving the grid erases row and tag by the same
// path as moving does. clearPerformHover relies on that default too.
void trackPerformHover (const RollPointerContext& ctx, PerformHoverMarks& marks, juce::Point<float> position)
{
    constexpr int none = PerformHoverMarks::none;
    const auto& g = ctx.view.geometry;
    const auto before = marks;
    PerformHoverMarks now;
    if (g.noteArea ().contains (position))
    {
        now.row = juce::jlimit (0, 127, g.yToNoteNumber (position.y));
        // Rounded to whole pixels, so a move of a fraction of a pixel leaves the label equal and
        // repaints nothing.
        now.label = position.roundToInt ();
    }
    // Both the row left and the row entered are repainted. While the pointer stays within a row
    // this is skipped and just the smaller tag area is redrawn.
    if (now.row != before.row)
    {
        if (before.row != none)
            ctx.surface.repaint (performRowArea (ctx, before.row));
        if (now.row != none)
            ctx.surface.repaint (performRowArea (ctx, now.row));
    }
    if (now.label != before.label)
    {
        if (before.label.x != none)
            ctx.surface.repaint (performLabelArea (before.label));
        if (now.label.x != none)
            ctx.surface.repaint (performLabelArea (now.label));
    }
    // Written last, as the old marks are needed for the repaints above. The repaints are requests
    // carried out later, so the painter already finds the new marks.
    marks = now;
}

// Repaints where row and tag were before the marks are emptied; the other way round their places
// would be lost. With empty marks it requests nothing, so a second call does no harm.
void clearPerformHover (const RollPointerContext& ctx, PerformHoverMarks& marks)
{
    constexpr int none = PerformHoverMarks::none;
    if (marks.row != none)
        ctx.surface.repaint (performRowArea (ctx, marks.row));
    if (marks.label.x != none && marks.label.y != none)
        ctx.surface.repaint (performLabelArea (marks.label));
    marks = {};
}

} // namespace quirkstave
