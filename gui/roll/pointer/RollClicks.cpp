#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollAudition.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollDetune.h"
#include "gui/roll/RollDragAudition.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollLink.h"
#include "gui/roll/RollNotices.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollPlaybackHeader.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/design/BackgroundImagePanel.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/CcLaneClicks.h"
#include "gui/roll/pointer/ChromeClicks.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/ClickRules.h"
#include "gui/roll/pointer/ExportOverlay.h"
#include "gui/roll/pointer/HelpBarClicks.h"
#include "gui/roll/pointer/KeysColumnClicks.h"
#include "gui/roll/pointer/LfoHitTests.h"
#include "gui/roll/pointer/NoteLaneClicks.h"
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/pointer/QuickBarClicks.h"
#include "gui/roll/pointer/RecordArmClicks.h"
#include "gui/roll/pointer/RollDragOut.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollLfoGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "gui/roll/pointer/ScrubCalls.h"
#include "gui/roll/pointer/SettingsModalClicks.h"
#include "gui/roll/pointer/ShortcutEditorClicks.h"
#include "gui/tools/harmony/StampPalette.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"
#include "settings/Folders.h"
#include "settings/ShortcutRegistry.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace quirkstave
{

using clickrules::auditionChannel;
using clickrules::straightenOnSecondPress;

namespace clickrules
{
bool straightenOnSecondPress (RollPointerContext& ctx, RollPitchOps& pitchOps, PressRecords::SegmentPress& last,
                              juce::uint32 now, juce::Point<float> p, int noteId, int segment)
{
    auto& sequence = ctx.edits.sequence ();
    if (last.valid && now - last.ms < 400 && p.getDistanceFrom (last.at) < 20.0f)
    {
        last.valid = false;
        sequence.pushUndoSnapshot ();
        sequence.beginBatch ();
        sequence.setPitchPointHandle (noteId, segment, false, 0.0, 0.0);
        sequence.setPitchPointHandle (noteId, segment + 1, true, 0.0, 0.0);
        sequence.endBatch ();
        ctx.edits.syncFromModel ();
        pitchOps.refreshNoteAfterEdit (noteId);
        ctx.surface.repaint ();
        return true;
    }
    last = {true, now, p};
    return false;
}

} // namespace clickrules

//============================================================================== helpers
bool RollClicks::modifierHeld (int action, const juce::ModifierKeys& mods)
{
    return ShortcutRegistry::instance ().isModifierHeld (action, mods.getRawFlags ());
}

void RollClicks::audition (const NoteData& note, float x, bool drawn)
{
    RollSoundHost* host = ctx.host ();
    if (host == nullptr)
        return;
    auto& gestures = parts.gestures;
    const int sounding = previewNote >= 0 ? previewNote : gestures.auditionKey;
    if (sounding >= 0)
        host->pushGuiMidiMessage (juce::MidiMessage::noteOff (auditionChannel, sounding, (juce::uint8) 0));
    previewNote = gestures.auditionKey = -1;
    // A key MIDI cannot carry previews nothing: no other key stands in for it.
    if (! note.hasPlayableKey ())
    {
        ctx.view.soundingPreviewNote = -1;
        return;
    }
    ctx.view.soundingPreviewNote = note.nn;

    double offset = note.mp;
    if (! drawn && ! note.PP.empty ())
    {
        const auto box = hit::noteBox (ctx.view.geometry, note);
        offset += note.pitchOffsetAt (juce::jlimit (0.0, 1.0, (double) (x - box.x) / juce::jmax (1.0f, box.w)));
    }
    const int bend =
        juce::jlimit (0, 16383, (int) std::lround (8192.0 + offset * rollCalls.pitchBendUnitsPerSemitone ()));
    host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (auditionChannel, bend));
    gestures.sendExpressionDefaults (auditionChannel);

    // A drawn note stops at the release; a grabbed one is the drag's audition, bent as it moves.
    if (drawn)
    {
        previewNote = note.nn;
        gestures.previewNoteOn (note.nn, 0, 0);
    }
    else if (gestures.isPreviewKindOn (1))
    {
        gestures.auditionKey = note.nn;
        gestures.previewNoteOn (note.nn, 1, note.vel);
    }
}

void RollClicks::clearSelections ()
{
    auto& view = ctx.view;
    view.focusedNoteId = -1;
    view.selectedNoteIds.clear ();
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    view.hoveredSegmentNoteId = view.hoveredSegmentIndex = -1;
}

void RollClicks::removeNotes (const std::vector<int>& ids)
{
    if (ids.empty ())
        return;
    rollCalls.spawnDeletePop (ids);
    {
        NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
        if (edit.removeNotes (std::set<int> (ids.begin (), ids.end ())) > 0)
            edit.publish ();
    }
    auto& view = ctx.view;
    for (int id : ids)
    {
        view.selectedNoteIds.erase (id);
        if (view.focusedNoteId == id)
            view.focusedNoteId = -1;
    }
    ctx.edits.syncFromModel ();
}

void RollClicks::deleteNoteWithUndo (int id)
{
    if (ctx.edits.findCachedNote (id) == nullptr)
        return;
    ctx.edits.sequence ().pushUndoSnapshot ();
    removeNotes ({id});
    ctx.surface.repaint ();
}

void RollClicks::deletePitchPointWithUndo (int noteId, int index)
{
    // The one point delete: end points stay, a selected point takes the selection with it, and
    // LFO anchors, chop ranges, end markers and smart links follow.
    parts.gestures.deletePitchPoints (noteId, index);
}

bool RollClicks::inGrid (juce::Point<float> p) const
{
    return ctx.view.geometry.noteArea ().contains (p);
}

//============================================================================== the dispatcher
void RollClicks::handleMouseDown (const juce::MouseEvent& e)
{
    Press press{e.getPosition ().toFloat (), e.mods, e.getNumberOfClicks ()};
    // A press before the last one's release drops that gesture (the press restarts them all).
    stamp.stampGestureBusy = false;
    // Every press starts without a segment click, whichever stage takes it.
    records.pendingSegmentClick = false;
    // The notice's close box, the paint probe and the scrub come before every panel.
    if (prologue (press))
        return;

    // The Scan Audio dialog is modal (every press is its own); then a running Free Transform and the
    // Scan panel. An open modal takes every press before the panels under it.
    if (rollCalls.scanDialogPress (e.position))
        return;
    auto& menus = parts.menus;
    const bool overlay = menus.anyOverlayOpen ();
    // The open help bar lies over Free Transform, Detune and the Scan panel: a press on it is the
    // bar's. The Link card and the navigator are drawn over the bar.
    const bool inHelpBar = ctx.panels.helpBarOpen && menus.helpBarArea.contains (press.p);
    if (! overlay)
    {
        if (! inHelpBar && rollCalls.freeTransformMouseDown (e))
            return;
        // The panels and the navigator lie over the roll, so the stages that act under them wait; but
        // ending an LFO edit acts on nothing hidden, and that is all the first press off the LFO does.
        if (parts.lfoGestures.editOpen ()
            && ((! inHelpBar && (rollCalls.scanPanelHolds (press.p, press.mods) || parts.link.panelHolds (press.p)))
                || rollCalls.navigatorHolds (press.p)))
        {
            parts.lfoGestures.endEdit ();
            ctx.surface.repaint ();
            return;
        }
        // The Link card and the synth swap card are drawn over the Scan panel: their presses come first.
        if (parts.link.mouseDown (e))
            return;
        if (! inHelpBar && rollCalls.scanPanelPress (e.position, e.mods))
            return;
        if (rollCalls.navigatorMouseDown (e))
            return;
        // The armed Detune tool first: a press away from it applies it and goes on.
        if (! inHelpBar && parts.detuneTool.detuneMouseDown (e))
            return;
        if (! inHelpBar && parts.gestures.startHoldErase (press.p, press.mods))
            return;
    }
    if (overlay || inHelpBar)
        takeFocus (-1);

    if (! overlay && ! inHelpBar)
    {
        if (parts.chromeClicks.warpHintPress (press.p))
            return;
        // The repeat handles beside the selection, double presses included.
        if (parts.gestures.repeatSpanPress (press.p, press.mods))
            return;
        // Every press the later stages take wakes the roll first.
        const bool belowHeader = press.p.y >= (float) ctx.view.geometry.headerHeight;
        takeFocus (belowHeader ? hit::noteAt (ctx.view, press.p.x, press.p.y, false, false) : -1);
        if (parts.recordArm.press (press.p, press.mods))
            return;

        // A pending segment click is recorded afresh by every press; the release turns it into a
        // segment selection.
        recordPendingSegmentClick (press);

        if (rollCalls.scanGripPress (e.position, e.mods))
            return;
        if (altClickJoin (press))
            return;

        // Box selection of pitch points: the Highlight Select modifier with the right button.
        if (press.right () && modifierHeld (0, press.mods) && ctx.view.lfo.lfoEditNoteId < 0 && pencilSubMode == 0
            && inGrid (press.p))
        {
            if (! press.mods.isShiftDown ())
                ctx.view.selectedPoints.clear ();
            records.boxAnchorX = press.p.x, records.boxAnchorY = press.p.y;
            records.boxAnchorBeat = ctx.view.geometry.xToBeat (press.p.x);
            records.boxAnchorRow = ctx.view.geometry.pitchToRowPosition (ctx.view.geometry.yToPitch (press.p.y));
            parts.gestures.armBoxSelect (press.p, true);
            ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
            ctx.surface.repaint ();
            return;
        }

        // The curve under the LFO Generator's run belongs to the window's edit first.
        if (const int runTool = ctx.view.currentTool;
            inGrid (press.p) && press.clicks <= 1 && press.left () && (runTool == 0 || runTool == 1)
            && pencilSubMode == 0
            && (parts.gestures.rangePointPress (press.p)
                || ((press.mods.isAltDown () || (runTool == 1 && ! press.mods.isShiftDown ()))
                    && parts.gestures.rangeCurvePress (press.p, press.mods))))
            return;

        // The edited LFO's own controls; a press anywhere that misses them ends the edit. A press off
        // an LFO that is only selected ends the selection and goes on.
        const bool lfoTook = parts.lfoGestures.editPress (press.p, press.mods, press.clicks);
        parts.lfoGestures.dropSelectionOff (press.p);
        if (lfoTook)
            return;
    }

    if (! overlay)
    {
        // Marks left by an earlier press that never saw its release.
        records.clearRightPresses ();
        records.moveActive = records.resizeActive = records.drawArmed = false;
        records.pendingPointPress = false;

        // The open help bar is drawn over the quick bar (at a large scale the bar reaches under
        // its close box): a press on the help bar is the help bar's.
        if (! inHelpBar && parts.quickBar.press (press.p, press.mods))
            return;
        if (parts.saveAsPattern.press (press.p))
            return;
        if (parts.helpBar.press (press.p))
            return;
    }

    if (modalStages (press))
        return;

    if (parts.exportOverlay.press (press.p))
        return;
    if (parts.designPanel.press (press.p, press.mods))
        return;
    if (! overlay && parts.chromeClicks.bannerPress (press.p))
        return;
    if (rollCalls.scanCancelPress (press.p))
        return;
    if (parts.imagePanel.press (press.p))
        return;
    if (parts.noteDesignPanel.press (press.p, press.mods))
        return;

    if (parts.shortcutEditor.press (press.p, press.mods))
        return;
    if (overlay)
        return;
    // The roll's own buttons, then the expression panel under the notes. The playback box lies
    // over the bottom strips: its own controls come first, the rest of the open box goes on to the
    // expression panel and is kept from the grid below.
    if (rollCalls.playbackBoxPress (press.p) == BoxPress::took)
        return;
    if (parts.chromeClicks.buttonPress (press.p, press.mods, press.clicks))
        return;
    if (parts.lanePanel.press (press.p, press.mods))
        return;
    if (parts.ccLane.press (press.p, press.mods, press.clicks))
        return;
    if (parts.noteLane.press (press.p, press.mods, press.clicks))
        return;
    if (parts.chromeClicks.pillPress (press.p, press.mods))
        return;

    // The header row's targets answer any button, before the middle button's pan.
    if (parts.playbackHeader.press (press.p))
        return;
    // The rest of the row is the row's too, whatever the button, but for the tool buttons.
    if (parts.playbackHeader.rowRect.contains (press.p) && toolButtons ().buttonAt (press.p) < 0)
        return;
    if (press.middle () && middlePress (press))
        return;

    // A right double press in the grid sweeps ghosts while the last right press cleared nothing.
    const auto& g = ctx.view.geometry;
    if (press.right () && press.clicks > 1 && ! records.selectionClearing && press.p.y >= (float) g.headerHeight
        && press.p.x >= (float) g.keysWidth)
    {
        records.ghostSweepActive = true;
        records.ghostSweepDecided = records.ghostLastValid = false;
        records.ghostSweepDone.clear ();
        records.pendingNote = {};
        ctx.edits.setActiveGesture ((int) GestureKind::ghostSweep);
        // The sweep is one undo step from its press, whatever it then passes.
        ctx.edits.sequence ().pushUndoSnapshot ();
        sweepGhostsTo (press.p);
        ctx.surface.setMouseCursor (parts.cursors.ghostBadgeCursor ());
        ctx.surface.repaint ();
        return;
    }

    if (toolIconPress (press))
        return;
    if (parts.ruler.press (press.p, press.mods, press.clicks))
        return;
    if (parts.keysColumn.press (press.p, press.mods, press.clicks))
        return;

    if (rollCalls.playbackBoxHolds (press.p))
        return;
    // Double presses belong to the double-click handler.
    if (press.clicks > 1 || ! inGrid (press.p))
        return;

    if (gridPressBeforeTools (press))
        return;
    if (press.right ())
    {
        gridRightPress (press);
        return;
    }
    if (! press.left ())
        return;
    if (ctx.view.currentTool == 0 && pencilSubMode != 0)
    {
        lanePress (press);
        return;
    }
    // LFO brackets, rate handles and depth lines; off the notes the Pencil grabs an LFO's band
    // too. An Alt press bends the curve under the band first, and the Point tool tests the band
    // among its own presses, after the points and segments.
    const int tool = ctx.view.currentTool;
    const bool offNotes = hit::noteAt (ctx.view, press.p.x, press.p.y, false, false) < 0;
    if ((tool == 0 || tool == 1)
        && parts.lfoGestures.gridPress (press.p, press.mods, offNotes && tool == 0 && ! press.mods.isAltDown ()))
        return;
    if (pointPress (press))
        return;
    if (tool == 0 && offNotes && press.mods.isAltDown () && parts.lfoGestures.gridPress (press.p, press.mods, true))
        return;
    switch (ctx.view.currentTool)
    {
        case 2:
            selectPress (press);
            break;
        case 3:
            cutPress (press);
            break;
        case 4:
            brushPress (press);
            break;
        case 5:
            stampPress (press);
            break;
        case 6:
            performPress (press);
            break;
        case 7:
            cameraPathPress (press);
            break;
        default:
            pencilPress (press);
            break;
    }
}

void RollClicks::recordPendingSegmentClick (const Press& press)
{
    auto& view = ctx.view;
    const auto& g = view.geometry;
    records.pendingSegmentClick = false;
    records.pendingSegmentNoteId = records.pendingSegmentIndex = -1;
    if (! press.left () || press.right () || press.p.y < (float) g.headerHeight || press.p.x < (float) g.keysWidth
        || view.lfo.lfoEditNoteId >= 0 || pencilSubMode != 0
        || hit::pitchPointAt (view, press.p.x, press.p.y).first >= 0)
        return;
    auto segment = hit::curveSegmentAt (view, press.p.x, press.p.y);
    if (segment.first < 0)
        segment = hit::lfoBaseSegmentAt (view, press.p.x, press.p.y);
    if (segment.first < 0)
        return;
    records.pendingSegmentClick = true;
    records.pendingSegmentNoteId = segment.first;
    records.pendingSegmentIndex = segment.second;
    records.pointsBeforeSegmentClick = view.selectedPoints;
    records.segmentsBeforeSegmentClick = view.selectedSegments;
}

bool RollClicks::prologue (const Press& press)
{
    parts.dragOut.overlayDragStarted = false;
    if (parts.notices.handleClick (press.p))
        return true;

    records.pressX = press.p.x, records.pressY = press.p.y;
    records.pressValid = true;
    records.dragOutArmed = records.dragOutStarted = false;
    parts.gestures.clearHoverTip ();
    // The audition-key field waits for a key only until a press lands outside it.
    if (auto* palette = parts.stampPalette.get (); palette != nullptr && palette->capturingKey)
    {
        palette->capturingKey = false;
        palette->repaint ();
        ctx.surface.repaint ();
    }
    records.maxDragDistance = 0.0f;
    records.pendingSegmentClick = records.pendingPointPress = false;

    const auto& mods = press.mods;
    if (press.left () && mods.isCtrlDown () && mods.isShiftDown () && mods.isAltDown ())
    {
        writePaintProbe (press.p);
        return true;
    }
    if (press.right () && mods.isAltDown () && ! parts.menus.anyOverlayOpen () && inGrid (press.p))
    {
        startScrub (press.p);
        return true;
    }
    return false;
}

void RollClicks::writePaintProbe (juce::Point<float> p)
{
    const auto text = parts.audition.buildPaintProbeReport (p.toInt ()).replace ("\n", "\r\n");
    const auto folder = documentsDataFolder ();
    folder.createDirectory ();
    const auto file = folder.getChildFile ("paint_probe.txt");
    if (file.replaceWithText (text, false, false, "\r\n"))
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        ctx.edits.showToast ("Paint probe: copied to clipboard + " + file.getFullPathName (), 4000);
    }
    else
    {
        ctx.edits.showToast ("Paint probe: could not write " + file.getFullPathName (), 4000);
    }
}

void RollClicks::startScrub (juce::Point<float> p)
{
    records.auditionScrubActive = true;
    scrubTo (p);
}

void RollClicks::scrubTo (juce::Point<float> p)
{
    records.auditionScrubX = p.x;
    scrubCalls.auditionDraggedNotes (juce::jmax (0.0, ctx.view.geometry.xToBeat (p.x)));
    if (ctx.view.currentTool == 5)
    {
        parts.stampPalette.pointerMoved (p);
        scrubCalls.auditionChordPlacement ();
    }
    ctx.surface.setMouseCursor (scrubCalls.themedCursor (parts.dragAudition.sounding ()));
    ctx.surface.repaint ();
}

bool RollClicks::dragScrub (juce::Point<float> p)
{
    if (! records.auditionScrubActive)
        return false;
    const auto area = ctx.view.geometry.noteArea ();
    scrubTo ({juce::jlimit (area.getX (), area.getRight (), p.x), p.y});
    return true;
}

bool RollClicks::releaseScrub ()
{
    if (! records.auditionScrubActive)
        return false;
    records.auditionScrubActive = false;
    records.auditionScrubX = -1.0f;
    ctx.calls.stopDragAudition ();
    ctx.surface.repaint ();
    return true;
}

void RollClicks::takeFocus (int hoveredNote)
{
    if (ctx.surface.isShowing () && ! ctx.surface.hasKeyboardFocus (false))
        ctx.surface.grabKeyboardFocus ();
    parts.tick.restart ();
    parts.menus.hoveredNoteId = hoveredNote;
}

bool RollClicks::modalStages (const Press& press)
{
    auto& menus = parts.menus;
    auto& panels = ctx.panels;
    auto& modals = parts.settingsModals;
    if (menus.overlays.setPitch)
    {
        parts.pointEditing.pressSetPitchPanel (press.p);
        return true;
    }
    return modals.pressStretch (press.p) || modals.pressPlayback (press.p)
           || (panels.tuningSnapModalOpen && parts.tuningSnap.press (press.p))
           || modals.pressExpressionDefaults (press.p) || modals.pressRecord (press.p)
           || parts.preferences.press (press.p) || modals.pressCamera (press.p);
}

//============================================================================== middle button, tool icons
bool RollClicks::middlePress (const Press& press)
{
    auto& view = ctx.view;
    auto& gestures = parts.gestures;
    const auto [noteId, index] = hit::pitchPointAt (view, press.p.x, press.p.y);
    if (noteId >= 0 && view.isNoteSelected (noteId))
    {
        view.focusedNoteId = noteId;
        view.selectedPoints = {{noteId, index}};
        view.selectedSegments.clear ();
        view.gestures.pointGroupSelected = false;
        ctx.edits.sequence ().pushUndoSnapshot ();
        gestures.armHandleDrag (noteId, index, false, true, press.p);
        gestures.undoTaken = true; // the press took the gesture's undo step
        ctx.surface.repaint ();
        return true;
    }
    // The curve under an LFO counts as its note's segment. An inactive note's curve lying nearer
    // must not hide an active note's segment under the press.
    auto segment = hit::curveSegmentAt (view, press.p.x, press.p.y, true);
    if (segment.first < 0)
        segment = hit::lfoBaseSegmentAt (view, press.p.x, press.p.y, true);
    if (segment.first >= 0)
    {
        middleSegmentPress (press, segment.first, segment.second);
        return true;
    }
    startViewPan (press.p);
    return true;
}

void RollClicks::startViewPan (juce::Point<float> at)
{
    const auto& g = ctx.view.geometry;
    records.viewPanActive = true;
    records.viewPanPressX = at.x, records.viewPanPressY = at.y;
    records.viewPanScrollX = g.scrollX, records.viewPanScrollY = g.scrollY;
    parts.gestures.armViewPan (at);
}

void RollClicks::middleSegmentPress (const Press& press, int noteId, int segment)
{
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    // A second middle press close by in time and place straightens what the first bent.
    if (straightenOnSecondPress (ctx, parts.pitchOps, records.middleSegmentPress, nowMs (), press.p, noteId, segment))
        return;
    sequence.pushUndoSnapshot ();
    parts.gestures.armSegmentBend (noteId, segment, press.p, false);
    parts.gestures.undoTaken = true; // the press took the gesture's undo step
    if (! press.mods.isShiftDown ())
    {
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
    }
    view.selectedSegments.insert ({noteId, segment});
    view.selectedPoints.insert ({noteId, segment});
    view.selectedPoints.insert ({noteId, segment + 1});
    sequence.setPitchPointHandlesBroken (noteId, segment, true);
    sequence.setPitchPointHandlesBroken (noteId, segment + 1, true);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

ToolButtonLayout RollClicks::toolButtons () const
{
    // Where the icons are drawn, so a press lands on the icon the user sees.
    return rollCalls.toolIconLayout ();
}

bool RollClicks::toolIconPress (const Press& press)
{
    const int i = toolButtons ().buttonAt (press.p);
    if (i < 0)
        return false;
    rollCalls.setTool (i, ctx.calls.viewSettings ().getSecondaryTool ());
    parts.gestures.restoreToolCursor ();
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
