#include "gui/roll/pointer/RollClicks.h"

#include "appearance/Theme.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/paint/GridRules.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollAudition.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollDetune.h"
#include "gui/roll/RollDragAudition.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollLink.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollNoteMenu.h"
#include "gui/roll/RollNotices.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollPlaybackHeader.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/design/BackgroundImagePanel.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/CcLaneClicks.h"
#include "gui/roll/pointer/ChromeClicks.h"
#include "gui/roll/pointer/ClickCalls.h"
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
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "settings/ShortcutRegistry.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
constexpr double shortestNote = 1.0 / 32.0;
constexpr int auditionChannel = 16;

// The end zone of a plain note: within clamp (0.15 x width, 3, 6) px of its right edge.
float endZone (float width) noexcept
{
    return juce::jlimit (3.0f, 6.0f, 0.15f * width);
}

// Where the Cut tool's razor line meets x: on the grid, unless Alt is held.
float razorX (RollPointerContext& ctx, float x, bool alt)
{
    const auto& g = ctx.view.geometry;
    return alt ? x : g.beatToX (ctx.edits.snapBeatToGrid (g.xToBeat (x), false));
}
} // namespace

namespace
{
juce::Point<float> cameraPointAt (const RollGeometry& g, const AutomationPoint& point)
{
    return {g.beatToX (point.t), cameraPathY (g, point.v)};
}

juce::Point<float> cameraHandleAt (const RollGeometry& g, const AutomationPoint& point, bool outSide)
{
    return cameraPointAt (g, point)
           + juce::Point<float> ((float) (outSide ? point.hox : point.hix) * g.pixelsPerBeat (),
                                 (float) (outSide ? point.hoy : point.hiy) * g.pixelsPerRow ());
}

// The Point tool on the camera path: a handle end within 10 px is grabbed (its point's handles
// become independent); a point within 10 px loses its handles, or, having none, has a mirrored
// pair pulled out of it.
bool pressCameraHandle (RollPointerContext& ctx, PressRecords& records, juce::Point<float> p)
{
    auto& path = ctx.calls.viewSettings ().cameraPath;
    const auto& g = ctx.view.geometry;
    for (int i = 0; i < (int) path.size (); ++i)
    {
        auto& point = path[(size_t) i];
        for (const bool outSide : {false, true})
        {
            const bool shown =
                outSide ? (point.hox != 0.0 || point.hoy != 0.0) : (point.hix != 0.0 || point.hiy != 0.0);
            if (shown && p.getDistanceFrom (cameraHandleAt (g, point, outSide)) <= 10.0f)
            {
                point.broken = true;
                records.cameraHandleIndex = i;
                records.cameraHandleOutSide = outSide;
                records.cameraHandleFresh = false;
                ctx.surface.repaint ();
                return true;
            }
        }
        if (p.getDistanceFrom (cameraPointAt (g, point)) <= 10.0f)
        {
            if (point.hix != 0.0 || point.hiy != 0.0 || point.hox != 0.0 || point.hoy != 0.0)
            {
                point.hix = point.hiy = point.hox = point.hoy = 0.0;
                point.broken = false;
            }
            else
            {
                records.cameraHandleIndex = i;
                records.cameraHandleOutSide = false;
                records.cameraHandleFresh = true;
                records.cameraHandlePress = p;
            }
            ctx.surface.repaint ();
            return true;
        }
    }
    return false;
}

// A second press of a kind (middle, or Point tool and Alt) on a segment within 400 ms and 20 px
// of the last straightens it (true); otherwise the press is remembered as the last one.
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

void dragCameraHandle (RollPointerContext& ctx, PressRecords& records, juce::Point<float> p, bool shift)
{
    if (records.cameraHandleFresh && p.getDistanceFrom (records.cameraHandlePress) < 8.0f)
        return;
    auto& point = ctx.calls.viewSettings ().cameraPath[(size_t) records.cameraHandleIndex];
    const auto& g = ctx.view.geometry;
    const auto at = cameraPointAt (g, point);
    double dx = (p.x - at.x) / juce::jmax (1.0e-3f, g.pixelsPerBeat ());
    double dv = (p.y - at.y) / juce::jmax (1.0e-3f, g.pixelsPerRow ());
    if (shift) // the smaller displacement goes
        (std::abs (p.x - at.x) < std::abs (p.y - at.y) ? dx : dv) = 0.0;
    if (point.broken)
    {
        (records.cameraHandleOutSide ? point.hox : point.hix) = dx;
        (records.cameraHandleOutSide ? point.hoy : point.hiy) = dv;
    }
    else
    {
        point.hix = dx, point.hiy = dv;
        point.hox = -dx, point.hoy = -dv;
    }
    ctx.surface.repaint ();
}
} // namespace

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

    // The Scan Audio dialog is modal (every press is its own); then a running Free Transform, the
    // Scan panel and the scan grip. An open modal takes every press before the panels under it.
    if (rollCalls.scanDialogPress (e.position))
        return;
    auto& menus = parts.menus;
    const bool overlay = menus.anyOverlayOpen ();
    // The open help bar lies over Free Transform, Detune and the Scan panel: a press on it is the
    // bar's. The Link card and the navigator are drawn over the bar.
    const bool inHelpBar = ctx.panels.helpBarOpen && menus.helpBarArea.contains (press.p);
    if (! overlay)
    {
        if (! inHelpBar && (rollCalls.freeTransformMouseDown (e) || rollCalls.scanPanelPress (e.position, e.mods)))
            return;
        if (parts.link.mouseDown (e) || rollCalls.navigatorMouseDown (e))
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
        if (parts.recordArm.press (press.p, press.mods))
            return;

        // A pending segment click is recorded afresh by every press; the release turns it into a
        // segment selection.
        recordPendingSegmentClick (press);

        if (altClickJoin (press))
            return;

        // Box selection of pitch points: the Highlight Select modifier with the right button.
        if (press.right () && modifierHeld (0, press.mods) && pencilSubMode == 0 && inGrid (press.p))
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

        // The edited LFO's own controls; a press that misses them ends the edit.
        if (inGrid (press.p) && parts.lfoGestures.editPress (press.p, press.mods, press.clicks))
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

    if (! overlay && ! inHelpBar)
    {
        const bool belowHeader = press.p.y >= (float) ctx.view.geometry.headerHeight;
        takeFocus (belowHeader ? hit::noteAt (ctx.view, press.p.x, press.p.y, false, false) : -1);
    }

    if (modalStages (press))
        return;

    if (parts.exportOverlay.press (press.p))
        return;
    if (parts.designPanel.press (press.p, press.mods))
        return;
    if (! overlay && parts.chromeClicks.bannerPress (press.p))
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
        records.ghostSweepDecided = records.ghostLastValid = records.ghostUndoTaken = false;
        records.ghostSweepDone.clear ();
        records.pendingNote = {};
        ctx.edits.setActiveGesture ((int) GestureKind::ghostSweep);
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
        || view.lfo.activeNoteId >= 0 || pencilSubMode != 0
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
    const auto layout = toolButtons ();
    for (int i = 0; i < ToolButtonLayout::count; ++i)
    {
        const float x0 = layout.left + (layout.width + ToolButtonLayout::gap) * (float) i;
        if (press.p.x >= x0 && press.p.x <= x0 + layout.width && press.p.y >= layout.top
            && press.p.y <= layout.top + layout.height)
        {
            rollCalls.setTool (i, ctx.calls.viewSettings ().getSecondaryTool ());
            parts.gestures.restoreToolCursor ();
            ctx.surface.repaint ();
            return true;
        }
    }
    return false;
}

//============================================================================== the grid
bool RollClicks::gridPressBeforeTools (const Press& press)
{
    const auto& g = ctx.view.geometry;
    if (ctx.view.currentTool == 0 && pencilSubMode != 0 && press.left () && ! press.right () && ! press.middle ())
        return false;

    // Outside the song or the keyboard.
    const double row = (press.p.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY;
    const bool outsideRows = row < 0.0 || row >= (double) g.rowCount ();
    const double beat = g.xToBeat (press.p.x);
    const bool boxSelectBeforeBarOne = press.left () && ! press.right () && modifierHeld (0, press.mods);
    if (outsideRows || (beat < 0.0 && ! boxSelectBeforeBarOne))
    {
        ctx.edits.showToast (beat < 0.0 ? "Before bar 1 - the song starts at the bright line"
                                        : "Past the end of the keyboard - no notes out here",
                             4000);
        return true;
    }

    if (selectionFramePress (press))
        return true;

    // The points box: its handles scale the selected points, its centre moves them.
    const int tool = ctx.view.currentTool;
    auto& view = ctx.view;
    if ((tool == 0 || tool == 1) && ! press.right ())
        if (const int handle = hit::pointBoxHandleAt (view, press.p.x, press.p.y, view.gestures.pointGroupSelected,
                                                      view.selectedSegments);
            handle >= 0)
        {
            parts.gestures.armPointTransform (handle);
            ctx.surface.repaint ();
            return true;
        }
    // The first or last point of one of several selected notes grabs those of them all.
    if (tool == 0 && pencilSubMode == 0 && view.selectedNoteIds.size () > 1 && press.left () && ! press.right ()
        && ! press.mods.isShiftDown () && parts.gestures.dragFirstOrLastPoints (press.p))
        return true;
    if (selectionFrameMove (press))
        return true;

    // Start and end points: Alt (or Add Pitch Points) on a note with at most one pitch point
    // gives it a flat curve from 0 to 1 at its first point's value.
    if ((tool == 0 || tool == 1) && pencilSubMode == 0 && press.left () && ! press.right ()
        && (press.mods.isAltDown () || modifierHeld (1, press.mods)))
    {
        const int id = hit::noteAt (ctx.view, press.p.x, press.p.y, false, false);
        if (const auto* note = ctx.edits.findCachedNote (id); note != nullptr && note->PP.size () <= 1)
        {
            const double value = note->PP.empty () ? 0.0 : note->PP.front ().p;
            PitchCurve points (2);
            points[0].t = 0.0, points[0].p = value;
            points[1].t = 1.0, points[1].p = value;
            auto& sequence = ctx.edits.sequence ();
            sequence.pushUndoSnapshot ();
            parts.gestures.undoTaken = true; // the press's one undo step
            sequence.setPitchPoints (id, points);
            ctx.edits.syncFromModel ();
        }
    }

    if (handleTipPress (press))
        return true;
    if (tool == 0 && pencilSubMode == 0 && ! press.right () && modifierHeld (1, press.mods)
        && ! modifierHeld (0, press.mods) && addPitchPointClick (press))
        return true;
    return pointButtonPress (press) || unlinkBadgePress (press) || smartCopyPress (press);
}

bool RollClicks::selectionFramePress (const Press& press)
{
    auto& view = ctx.view;
    if (ctx.view.currentTool != 0 || ! view.gestures.pencilBoxSelected || press.right ())
        return false;
    const int handle = hit::selectionBoxHandleAt (view, press.p.x, press.p.y);
    if (handle < 0)
        return false;
    if (! parts.detuneTool.startDetunePull (handle))
        parts.gestures.beginSelectionBoxScale (handle, press.p);
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::selectionFrameMove (const Press& press)
{
    auto& view = ctx.view;
    if (ctx.view.currentTool != 0 || ! view.gestures.pencilBoxSelected || press.right ())
        return false;
    const int id = hit::noteAt (view, press.p.x, press.p.y, false, false);
    if (view.selectedNoteIds.count (id) == 0)
    {
        view.gestures.pencilBoxSelected = false;
        return false;
    }
    // A press on a selected note's own end handles resizes it instead.
    const auto& g = ctx.view.geometry;
    for (const auto& n : view.notes)
    {
        if (view.selectedNoteIds.count (n.id) == 0)
            continue;
        const auto box = hit::noteBox (g, n);
        if (n.PP.empty ())
        {
            if (std::abs (press.p.x - (box.x + box.w)) <= endZone (box.w) && press.p.y >= box.rowY
                && press.p.y <= box.rowY + g.pixelsPerRow ())
                return false;
            continue;
        }
        juce::Rectangle<float> chevron, chevronHit;
        if (hit::noteEndChevronBox (view, n, chevron, chevronHit) && chevronHit.contains (press.p))
            return false;
        if (n.id == id)
        {
            double last = 0.0;
            for (const auto& p : n.PP)
                last = juce::jmax (last, p.t);
            const double f = box.w > 0.0f ? (double) (press.p.x - box.x) / box.w : 0.0;
            if (f > last + 0.02 && last < 0.95)
                return false;
        }
    }
    armSelectionMove (id, press);
    view.focusedNoteId = id;
    if (const auto* note = ctx.edits.findCachedNote (id); note != nullptr && view.selectedNoteIds.size () <= 1)
        audition (*note, press.p.x, false);
    ctx.surface.repaint ();
    return true;
}

namespace
{
// The tips of the handles of the points a press may take: the selected ones, the ends of the
// segment under the press and the point whose handle is dragged.
hit::HandleHit selectedHandleTipAt (const RollView& view, const RollGestures& gestures, juce::Point<float> p)
{
    const auto& g = view.geometry;
    std::pair<int, int> segment{-1, -1};
    if (hit::pitchPointAt (view, p.x, p.y).first < 0)
    {
        segment = hit::curveSegmentAt (view, p.x, p.y);
        if (segment.first < 0)
            segment = hit::lfoBaseSegmentAt (view, p.x, p.y);
    }
    for (const auto& n : view.notes)
    {
        const auto box = hit::noteBox (g, n);
        for (int i = 0; i < (int) n.PP.size (); ++i)
        {
            const auto& point = n.PP[(size_t) i];
            const bool taken = view.selectedPoints.count ({n.id, i}) > 0
                               || (segment.first == n.id && (i == segment.second || i == segment.second + 1))
                               || (gestures.handleDragActive && gestures.handleDragNoteId == n.id
                                   && gestures.handleDragPointIndex == i);
            if (! taken)
                continue;
            const juce::Point<float> at{box.xAt (point.t), box.curveY (g, n, point.p)};
            for (const bool inSide : {true, false})
            {
                const double hx = inSide ? point.hix : point.hox, hy = inSide ? point.hiy : point.hoy;
                if (hx == 0.0 && hy == 0.0)
                    continue;
                const juce::Point<float> tip{at.x + (float) hx * box.w, at.y - (float) hy * g.pixelsPerRow ()};
                if (tip.getDistanceFrom (p) < 11.0f)
                    return {n.id, i, inSide};
            }
        }
    }
    return {};
}
} // namespace

bool RollClicks::handleTipPress (const Press& press)
{
    if (! (press.mods.isAltDown () || modifierHeld (1, press.mods)) || press.right () || press.middle ()
        || pencilSubMode != 0)
        return false;
    const auto tip = selectedHandleTipAt (ctx.view, parts.gestures, press.p);
    if (! tip.found ())
        return false;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    parts.gestures.undoTaken = true; // the press's one undo step holds the drag
    ctx.view.focusedNoteId = tip.noteId;
    sequence.setPitchPointHandlesBroken (tip.noteId, tip.index, true);
    parts.gestures.armHandleDrag (tip.noteId, tip.index, tip.inSide, false, parts.gestures.handleDragPress);
    ctx.edits.syncFromModel ();
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::pointButtonPress (const Press& press)
{
    auto& view = ctx.view;
    const bool lfo = view.gestures.pointLfoButton.contains (press.p);
    if (! lfo && ! view.gestures.pointChopButton.contains (press.p))
        return false;
    auto& sequence = ctx.edits.sequence ();
    if (! view.selectedSegments.empty ())
    {
        const auto [noteId, segment] = *view.selectedSegments.begin ();
        if (lfo)
            parts.lfoWindow.showLfoDialog (noteId, segment, segment + 1);
        else if (const auto* note = ctx.edits.findCachedNote (noteId);
                 note != nullptr && segment + 1 < (int) note->PP.size ())
        {
            view.focusedNoteId = noteId;
            view.selectedNoteIds = {noteId};
            parts.launchers.showChopDialog (segment, segment + 1);
        }
    }
    else if (const auto* note = ctx.edits.findCachedNote (view.focusedNoteId))
    {
        const int id = note->id;
        if (lfo)
        {
            sequence.ensurePitchStartPoint (id);
            ctx.edits.syncFromModel ();
            parts.lfoWindow.showLfoDialog (id, 0, 1);
        }
        else
        {
            const int count = (int) note->PP.size ();
            view.selectedNoteIds = {id};
            parts.launchers.showChopDialog (count >= 2 ? 0 : -1, count >= 2 ? count - 1 : -1);
        }
    }
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::unlinkBadgePress (const Press& press)
{
    const auto& mods = press.mods;
    if (! press.left () || press.right () || press.middle () || mods.isShiftDown () || mods.isCtrlDown ()
        || mods.isAltDown ())
        return false;
    auto& view = ctx.view;
    const int badge = hit::smartLinkBadgeAt (view, press.p.x, press.p.y);
    if (badge < 0)
        return false;
    std::set<int> candidates{badge};
    if (view.isNoteSelected (badge))
    {
        candidates.insert (view.selectedNoteIds.begin (), view.selectedNoteIds.end ());
        if (view.focusedNoteId >= 0)
            candidates.insert (view.focusedNoteId);
    }
    std::vector<int> linked;
    for (const int id : candidates)
        if (const auto* note = ctx.edits.findCachedNote (id); note != nullptr && note->sgrp > 0)
            linked.push_back (id);
    if (linked.empty ())
        return true;

    auto& slot = parts.toolWindows.confirmDialog;
    if (auto* old = dynamic_cast<ConfirmDialog*> (slot.get ()))
        old->onResult = nullptr;
    parts.toolWindows.deleteLater (slot);
    const int count = (int) linked.size ();
    auto dialog =
        std::make_unique<ConfirmDialog> ("Unlink Smart Copies",
                                         juce::String (count)
                                             + (count == 1 ? " note will break free and become independent."
                                                           : " notes will break free and become independent."),
                                         "Unlink", 0, "Cancel");
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    dialog->onResult = [this, safe, linked] (bool confirmed)
    {
        if (safe == nullptr)
            return;
        if (confirmed)
            unlinkSmartCopies (linked);
        parts.toolWindows.deleteLater (parts.toolWindows.confirmDialog);
        ctx.surface.repaint ();
    };
    auto* shown = dialog.get ();
    slot = std::move (dialog);
    ctx.surface.addAndMakeVisible (shown);
    shown->setBounds (ctx.surface.getLocalBounds ());
    shown->toFront (true);
    return true;
}

void RollClicks::unlinkSmartCopies (const std::vector<int>& ids)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    for (const int id : ids)
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* note = edit.findNoteForEdit (id);
        if (note == nullptr || note->sgrp <= 0)
            continue;
        const int group = std::exchange (note->sgrp, 0);
        // A group never keeps a single member.
        int members = 0, member = -1;
        for (int i = 0; i < edit.getNoteCount (); ++i)
            if (edit.getNote (i).sgrp == group && members++ == 0)
                member = i;
        if (members == 1)
            edit.editNote (member).sgrp = 0;
        edit.publish ();
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

bool RollClicks::smartCopyPress (const Press& press)
{
    if (! press.right () || ! press.mods.isShiftDown () || modifierHeld (0, press.mods))
        return false;
    auto& view = ctx.view;
    const auto* source = ctx.edits.findCachedNote (hit::noteAt (view, press.p.x, press.p.y, false, false));
    if (source == nullptr)
        return false;
    const int sourceId = source->id;
    NoteData copy = *source;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    const int group = sequence.ensureSmartLinkGroup (sourceId);
    NoteIdRemapper remapper (sequence);
    remapper.apply (copy);
    copy.sgrp = group;
    const int id = sequence.addNote (copy);
    ctx.edits.syncFromModel ();
    const auto* added = ctx.edits.findCachedNote (id);
    if (added == nullptr)
        return true;
    view.focusedNoteId = id;
    view.selectedNoteIds = {id};
    armMove (*added, press, false, false);
    parts.gestures.ccCarriedShift = 0.0;
    parts.gestures.ccCarriedPoints.clear ();
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::addPitchPointClick (const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    const auto& grid = view.naming.grid;
    // Only on open grid: a curve, a curve under an LFO or a handle tip (taken by the step before)
    // has its own presses.
    if (hit::noteAt (view, press.p.x, press.p.y, false, false) >= 0
        || hit::pitchPointAt (view, press.p.x, press.p.y).first >= 0
        || hit::curveSegmentAt (view, press.p.x, press.p.y).first >= 0
        || hit::lfoBaseSegmentAt (view, press.p.x, press.p.y).first >= 0)
        return false;

    auto& sequence = ctx.edits.sequence ();
    const double beat = ctx.edits.snapBeatToGrid (juce::jmax (0.0, g.xToBeat (press.p.x)), press.mods.isShiftDown ());
    const auto* current = ctx.edits.findCachedNote (view.focusedNoteId);
    if (current == nullptr)
    {
        // No note yet: a tiny one starts the curve.
        const double pitch = grid.isEdoGrid () ? grid.snapPitchToDivision (g.yToPitch (press.p.y))
                                               : (double) rollCalls.snapPitchToScale (g.yToNoteNumber (press.p.y));
        sequence.pushUndoSnapshot ();
        sequence.beginBatch ();
        const int id = addDrawnNote (pitch, beat, shortestNote);
        sequence.insertPitchPointAt (id, 0.0, 0.0);
        sequence.endBatch ();
        rollCalls.retuneForRootChange (id);
        ctx.edits.syncFromModel ();
        view.focusedNoteId = id;
        ctx.surface.repaint ();
        return true;
    }

    // The current note's curve grows to the press.
    const NoteData note = *current;
    const float rowCentre = g.pitchToY (note.exactPitch ()) + g.pixelsPerRow () * 0.5f;
    double offset = g.deltaYToPitchOffset (note.exactPitch (), press.p.y - rowCentre);
    const bool ctrl = press.mods.isCtrlDown ();
    const auto& settings = ctx.calls.viewSettings ();
    if (settings.pitchSnapping && ! ctrl)
        offset = grid.snapPitchOffset (note.exactPitch (), offset);
    if (settings.getScale ().highlight && settings.getScale ().lock && ! grid.isEdoGrid () && ! ctrl)
        offset = rollCalls.snapPitchToScale ((int) std::lround (note.exactPitch () + offset)) - note.exactPitch ();

    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();
    // The curve drawn so far keeps its beats while the note grows to the press.
    if (beat > note.endBeat ())
        sequence.setNoteLength (note.id, beat - note.start);
    NoteData now;
    if (! sequence.getNote (note.id, now) || ! (now.len > 0.0))
    {
        sequence.endBatch ();
        return true;
    }
    const double t = juce::jlimit (0.0, 1.0, (beat - now.start) / now.len);
    if (now.PP.empty () && t > 0.01)
        sequence.insertPitchPointAt (note.id, 0.0, 0.0);
    sequence.insertPitchPointAt (note.id, t, offset);
    sequence.endBatch ();
    rollCalls.retunePointAt (note.id, t);
    ctx.edits.syncFromModel ();

    int nearest = -1;
    if (const auto* grown = ctx.edits.findCachedNote (note.id))
        for (int i = 0; i < (int) grown->PP.size (); ++i)
            if (nearest < 0 || std::abs (grown->PP[(size_t) i].t - t) < std::abs (grown->PP[(size_t) nearest].t - t))
                nearest = i;
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    view.hoveredSegmentNoteId = view.hoveredSegmentIndex = -1;
    if (nearest >= 0)
        view.selectedPoints.insert ({note.id, nearest});
    records.pendingHandlePull = true;
    records.pendingHandlePullNoteId = note.id;
    records.pendingHandlePullPoint = nearest;
    records.pendingHandlePullTime = t;
    parts.gestures.armHandlePull (note.id, nearest, press.p);
    ctx.surface.repaint ();
    return true;
}

void RollClicks::gridRightPress (const Press& press)
{
    auto& view = ctx.view;
    const auto& settings = AppSettings::instance ();
    const int tool = ctx.view.currentTool;
    const auto at = press.p;

    auto startEraser = [this, at]
    {
        records.eraseStrokeActive = true;
        records.eraseDeletedAny = false;
        parts.gestures.armRightPress (-1, at);
        ctx.surface.repaint ();
    };
    auto arm = [&] (PressRecords::RightPress& record, int noteId, int index)
    { record = {true, noteId, index, at.x, at.y, nowMs ()}; };
    // The camera point nearest the press within 14 px goes.
    auto removeCameraPoint = [this, at]
    {
        auto& path = ctx.calls.viewSettings ().cameraPath;
        const auto& g = ctx.view.geometry;
        auto nearest = path.end ();
        float best = 14.0f;
        for (auto it = path.begin (); it != path.end (); ++it)
        {
            const float d = at.getDistanceFrom ({g.beatToX (it->t), cameraPathY (g, it->v)});
            if (d < best)
                best = d, nearest = it;
        }
        if (nearest != path.end ())
            path.erase (nearest);
        ctx.view.gestures.cameraHoverIndex = -1;
        ctx.surface.repaint ();
    };

    // A trace being drawn keeps the pointer to itself.
    if (rollCalls.scanTraceActive ())
        return;

    // Stamp: a right press deletes the note under it at once, whatever the settings say; on
    // empty grid with a chord chosen it only cancels the placement.
    if (tool == 5)
    {
        const int id = hit::noteAt (view, at.x, at.y, false, false);
        if (auto* palette = parts.stampPalette.get ();
            id < 0 && palette != nullptr && ! parts.saveAsPattern.patternsViewShown && rollCalls.hasChordBuildTarget ())
        {
            palette->buildTargetId = -1;
            parts.stampSound.stopChordPreview ();
            view.selectedNoteIds.clear ();
            view.focusedNoteId = -1;
            ctx.surface.repaint ();
            return;
        }
        if (id >= 0)
            deleteNoteWithUndo (id);
        records.stampRightPress = true;
        stamp.stampGestureBusy = true;
        startEraser ();
        return;
    }

    // Point tool: a pitch point under the press.
    if (tool == 1)
    {
        const auto [noteId, index] = hit::pitchPointAt (view, at.x, at.y);
        if (noteId >= 0 && index >= 0)
        {
            if (settings.rightClickPointsMode == 1)
                arm (records.timedPoint, noteId, index);
            else
            {
                if (view.selectedPoints.count ({noteId, index}) == 0)
                {
                    view.selectedPoints.clear ();
                    view.selectedSegments.clear ();
                    view.selectedPoints.insert ({noteId, index});
                }
                view.focusedNoteId = noteId;
                arm (records.pendingPoint, noteId, index);
            }
            ctx.surface.repaint ();
            return;
        }
    }

    int clicked = hit::noteAt (view, at.x, at.y, false, false);
    if (clicked < 0)
        clicked = hit::lfoBaseSegmentAt (view, at.x, at.y).first;
    if (clicked < 0)
    {
        if (const int ghost = hit::noteAt (view, at.x, at.y, false, true); ghost >= 0)
        {
            parts.menus.showGhostNoteMenu (ghost);
            return;
        }
    }

    if (clicked < 0 && ! view.selectedNoteIds.empty ())
    {
        records.selectionClearing = true;
        clearSelections ();
        records.pendingNote = {};
        startEraser ();
        return;
    }

    if (view.selectedNoteIds.size () >= 2)
    {
        const bool selected = view.selectedNoteIds.count (clicked) > 0;
        if (selected || hit::selectionBoundsRect (view).contains (at))
        {
            parts.menus.showSelectionMenu (selected ? clicked : *view.selectedNoteIds.begin ());
            return;
        }
    }

    if (tool == 0 && pencilSubMode != 0)
    {
        // The point under the press goes at once; the sweep that starts here takes the rest.
        records.laneEraseLane = pencilSubMode;
        records.laneEraseUndone = false;
        eraseLanePointAt (at);
        return;
    }

    if (tool == 3 || tool == 5 || tool == 7)
    {
        if (tool == 7 && ! ctx.calls.viewSettings ().cameraPath.empty ())
        {
            removeCameraPoint ();
            return;
        }
        clearSelections ();
        ctx.surface.repaint ();
        return;
    }

    const auto point = pencilSubMode == 0 ? hit::pitchPointAt (view, at.x, at.y) : std::pair<int, int> (-1, -1);
    if (point.first < 0 && clicked < 0)
    {
        records.selectionClearing = view.focusedNoteId >= 0 || ! view.selectedNoteIds.empty ()
                                    || ! view.selectedPoints.empty () || ! view.selectedSegments.empty ();
        clearSelections ();
        records.pendingNote = {};
        if (! ctx.calls.viewSettings ().cameraPath.empty ())
        {
            removeCameraPoint ();
            return;
        }
        startEraser ();
        return;
    }
    if (point.first < 0)
    {
        if (! view.isNoteSelected (clicked))
        {
            view.selectedNoteIds = {clicked};
            view.focusedNoteId = clicked;
        }
        arm (settings.rightClickMode == 1 ? records.timedNote : records.pendingNote, clicked, -1);
        ctx.surface.repaint ();
        return;
    }
    if (view.selectedPoints.count (point) == 0)
    {
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
        view.selectedPoints.insert (point);
    }
    view.focusedNoteId = point.first;
    arm (settings.rightClickPointsMode == 1 ? records.timedPoint : records.pendingPoint, point.first, point.second);
    ctx.surface.repaint ();
}

//============================================================================== the Pencil
void RollClicks::armResize (const NoteData& note, bool leftEdge)
{
    auto& view = ctx.view;
    const bool group = view.selectedNoteIds.size () > 1 && view.selectedNoteIds.count (note.id) > 0;
    if (! group)
        view.selectedNoteIds = {note.id};
    view.focusedNoteId = note.id;
    ctx.edits.sequence ().pushUndoSnapshot ();
    records.resizeActive = true;
    records.resizeLeftEdge = leftEdge;
    records.resizeNoteId = note.id;
    records.resizeStarts.clear ();
    records.resizeEnds.clear ();
    for (const auto& n : view.notes)
        if (n.id == note.id || (group && view.selectedNoteIds.count (n.id) > 0))
        {
            records.resizeStarts[n.id] = n.start;
            if (leftEdge)
                records.resizeEnds[n.id] = n.endBeat ();
        }
    ctx.edits.setActiveGesture ((int) GestureKind::noteResize);
    parts.gestures.armResize (note.id, leftEdge, {records.pressX, records.pressY});
    parts.gestures.undoTaken = true; // the press took the gesture's undo step
    // The arrow the hover showed, its half lit when two notes meet there.
    ctx.surface.setMouseCursor (parts.cursors.toolCursor (leftEdge ? 0 : 1, parts.gestures.resizeJunction,
                                                          Theme::get ().currentSkin ().noteColour ()));
}

void RollClicks::armMove (const NoteData& note, const Press& press, bool duplicate, bool takeUndo)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    view.focusedNoteId = note.id;
    if (takeUndo)
        ctx.edits.sequence ().pushUndoSnapshot ();
    records.moveActive = true;
    records.duplicateArmed = duplicate;
    records.moveNoteId = note.id;
    records.duplicateNoteId = duplicate ? note.id : -1;
    records.moveOrigPitch = note.nn;
    records.moveOrigFine = note.mp;
    records.moveOrigStart = note.start;
    records.moveGrabBeat = g.xToBeat (press.p.x);
    records.moveGrabPitch = g.yToPitch (press.p.y);
    records.moveStarts.clear ();
    for (const auto& n : view.notes)
        if (view.isNoteSelected (n.id))
            records.moveStarts[n.id] = n.start;
    ctx.edits.setActiveGesture ((int) GestureKind::noteMove);
    parts.gestures.armNoteMove (note.id, press.p, duplicate);
    parts.gestures.undoTaken = true; // the press took the gesture's undo step
    parts.design.inheritExpressionFrom (note);
    if (view.selectedNoteIds.size () <= 1)
        audition (note, press.p.x, false);
}

void RollClicks::pencilPress (const Press& press)
{
    const int tool = ctx.view.currentTool;
    if (tool != 0 && tool != 1)
        return;
    if (tool == 0 && pencilSubMode != 0)
        return;

    auto& view = ctx.view;
    const auto at = press.p;

    // Note edges: a plain note's end, any note's start; where two notes meet, the pointer's side.
    const auto& g = ctx.view.geometry;
    const NoteData* endEdge = nullptr;
    for (const auto& n : view.notes)
    {
        const auto box = hit::noteBox (g, n);
        const bool rendered =
            std::any_of (n.LFO.begin (), n.LFO.end (), [] (const auto& l) { return ! l.GP.empty (); });
        if (n.PP.empty () && ! rendered && std::abs (at.x - (box.x + box.w)) <= endZone (box.w) && at.y >= box.rowY
            && at.y <= box.rowY + box.rowH)
        {
            endEdge = &n;
            break;
        }
    }
    const NoteData* startEdge = ctx.edits.findCachedNote (hit::noteStartEdgeAt (view, at.x, at.y));
    if (endEdge != nullptr && startEdge != nullptr && endEdge != startEdge)
    {
        const auto endBox = hit::noteBox (g, *endEdge);
        const float endX = endBox.x + endBox.w, startX = hit::noteBox (g, *startEdge).x;
        if (std::abs (endX - startX) < 3.0f)
        {
            if ((endX + startX) * 0.5f > at.x)
                startEdge = nullptr;
            else
                endEdge = nullptr;
        }
        else if (parts.gestures.resizeEndHovered)
            startEdge = nullptr; // the end the hover offered
    }
    const bool nothingSelected = view.focusedNoteId < 0 && view.selectedNoteIds.empty ();
    if (startEdge != nullptr && (nothingSelected || view.isNoteSelected (startEdge->id)))
    {
        armResize (*startEdge, true);
        return;
    }
    if (view.focusedNoteId >= 0 || ! view.selectedNoteIds.empty ())
        if (const int chevron = hit::noteEndChevronAt (view, at.x, at.y); chevron >= 0 && view.isNoteSelected (chevron))
        {
            // Dragged 4 px it resizes the note's end; a click adds a note there.
            records.pendingResizeNoteId = chevron;
            parts.gestures.armNewNoteZone (chevron);
            ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            ctx.surface.repaint ();
            return;
        }
    if (endEdge != nullptr)
    {
        armResize (*endEdge, false);
        return;
    }

    const int id = hit::noteAt (view, at.x, at.y, false, false);
    const auto* note = ctx.edits.findCachedNote (id);
    if (note == nullptr)
    {
        if (modifierHeld (0, press.mods))
        {
            startBoxSelection (press);
            return;
        }
        view.focusedNoteId = -1;
        view.selectedPoints.clear ();
        drawNote (press);
        return;
    }

    const NoteData grabbed = *note; // the roll's copy changes with the syncs below
    if (modifierHeld (1, press.mods) && ! press.mods.isCtrlDown ())
    {
        records.addPointNoteId = grabbed.id;
        records.addPointX = at.x, records.addPointY = at.y;
        // Dragged past 4 px instead, the press bends the segment it lies over.
        if (grabbed.PP.size () >= 2)
        {
            const auto box = hit::noteBox (g, grabbed);
            const double f = juce::jlimit (0.0, 1.0, (double) (at.x - box.x) / juce::jmax (1.0f, box.w));
            int segment = (int) grabbed.PP.size () - 2;
            for (int i = 0; i + 1 < (int) grabbed.PP.size (); ++i)
                if (grabbed.PP[(size_t) i].t - 1e-9 <= f && f <= grabbed.PP[(size_t) i + 1].t + 1e-9)
                {
                    segment = i;
                    break;
                }
            parts.gestures.armSegmentBend (grabbed.id, segment, at, true);
        }
        if (! press.mods.isShiftDown ())
        {
            ctx.surface.repaint ();
            return;
        }
    }

    if (press.mods.isShiftDown ())
    {
        if (view.selectedNoteIds.count (grabbed.id) == 0)
        {
            if (view.focusedNoteId >= 0)
                view.selectedNoteIds.insert (view.focusedNoteId);
            view.selectedNoteIds.insert (grabbed.id);
        }
        armMove (grabbed, press, true);
        ctx.surface.repaint ();
        return;
    }

    if (! view.isNoteSelected (grabbed.id))
        view.selectedNoteIds = {grabbed.id};
    view.focusedNoteId = grabbed.id;
    if (parts.gestures.segmentBend.noteId != grabbed.id) // a pending bend's segment stays selected
        view.selectedPoints.clear ();
    ctx.calls.viewSettings ().setNoteLength (juce::jmax (shortestNote, grabbed.len));

    const auto box = hit::noteBox (g, grabbed);
    const double f = box.w > 0.0f ? (double) (at.x - box.x) / box.w : 0.0;
    if (! grabbed.PP.empty ())
    {
        double last = 0.0;
        for (const auto& p : grabbed.PP)
            last = juce::jmax (last, p.t);
        if (f > last + 0.02 && last < 0.95)
        {
            armResize (grabbed, false);
            ctx.surface.repaint ();
            return;
        }
    }
    else if (at.x >= box.x + box.w - endZone (box.w))
    {
        armResize (grabbed, false);
        ctx.surface.repaint ();
        return;
    }

    armMove (grabbed, press, false);
    if (press.mods.isAltDown () && pencilSubMode == 0)
        records.addPointNoteId = grabbed.id, records.addPointX = at.x, records.addPointY = at.y;
    else
        records.addPointNoteId = -1;
    // On a curved note alone the drag moves the segment under the press (a press on the curve
    // line bends it instead once past 4 px); held still, the press grabs the whole note.
    if ((tool == 0 || tool == 1) && grabbed.PP.size () >= 2 && view.selectedNoteIds.size () <= 1)
        parts.gestures.armSegmentHold (grabbed, at, juce::Time::getMillisecondCounter ());
    ctx.surface.repaint ();
}

bool RollClicks::pointPress (const Press& press)
{
    const int tool = ctx.view.currentTool;
    const bool pointsShown = (tool == 0 || tool == 1 || tool == 4 || tool == 5) && pencilSubMode == 0;
    auto& view = ctx.view;
    auto& gestures = parts.gestures;
    const bool shift = press.mods.isShiftDown ();
    const auto point = pointsShown ? hit::pitchPointAt (view, press.p.x, press.p.y) : std::pair<int, int> (-1, -1);
    // The Point tool: a note's handle off the points (or with Alt) before the camera path's.
    if (tool == 1 && pointsShown && (point.first < 0 || press.mods.isAltDown ())
        && grabHandle (press, point.first >= 0))
        return true;
    if (tool == 1 && pressCameraHandle (ctx, records, press.p))
        return true;
    if (! pointsShown)
        return false;
    if (grabHandle (press, point.first >= 0))
        return true;
    if (press.mods.isAltDown ())
    {
        if (point.first >= 0)
        {
            // Alt on a point pulls new handles out of it; with Shift the Point tool keeps the
            // larger selection the point belongs to.
            view.focusedNoteId = point.first;
            if (! (tool == 1 && shift && view.selectedPoints.size () > 1 && view.selectedPoints.count (point) > 0))
            {
                view.selectedPoints.clear ();
                view.selectedSegments.clear ();
            }
            view.selectedPoints.insert (point);
            gestures.armHandleDrag (point.first, point.second, false, true, press.p);
            ctx.surface.repaint ();
            return true;
        }
        auto found = hit::curveSegmentAt (view, press.p.x, press.p.y);
        if (found.first < 0)
            found = hit::lfoBaseSegmentAt (view, press.p.x, press.p.y);
        const auto [noteId, segment] = found;
        if (noteId >= 0)
        {
            // Alt on a segment bends it at once; released as a click it adds a point there. It counts
            // as the last segment press; only the Point tool straightens on a quick second one.
            if (tool == 1)
            {
                if (straightenOnSecondPress (ctx, parts.pitchOps, records.segmentPress, nowMs (), press.p, noteId,
                                             segment))
                    return true;
            }
            else
            {
                records.segmentPress = {true, nowMs (), press.p};
            }
            gestures.takeUndoStep ();
            gestures.armSegmentBend (noteId, segment, press.p, false);
            if (! shift)
            {
                view.selectedPoints.clear ();
                view.selectedSegments.clear ();
            }
            view.selectedSegments.insert ({noteId, segment});
            view.selectedPoints.insert ({noteId, segment});
            view.selectedPoints.insert ({noteId, segment + 1});
            records.addPointNoteId = noteId;
            records.addPointX = press.p.x, records.addPointY = press.p.y;
            auto& sequence = ctx.edits.sequence ();
            sequence.setPitchPointHandlesBroken (noteId, segment, true);
            sequence.setPitchPointHandlesBroken (noteId, segment + 1, true);
            ctx.edits.syncFromModel ();
            ctx.surface.repaint ();
            return true;
        }
        // Off every point and segment the Point tool goes on to its other presses; the others
        // to the note presses.
        if (tool != 1)
            return false;
    }

    if (point.first >= 0)
    {
        const bool selected = view.selectedPoints.count (point) > 0;
        // With Shift the Point tool grabs only a point of a larger selection; the Pencil grabs
        // points of one note without Shift.
        const bool grab = tool == 1 ? ! shift || (view.selectedPoints.size () > 1 && selected)
                                    : ! shift && view.selectedNoteIds.size () < 2;
        if (grab)
        {
            view.focusedNoteId = point.first;
            if (! shift && ! selected)
                view.selectedPoints.clear ();
            view.selectedPoints.insert (point);
            // The Point tool's grab settles every selected trailing point, the others' only this one.
            gestures.armPointDrag (point.first, point.second, press.p,
                                   tool == 1 ? RollGestures::TrailFix::everySelected
                                             : RollGestures::TrailFix::grabbedOnly);
            ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
            ctx.surface.repaint ();
            return true;
        }
        return false;
    }

    // The Point tool bends a segment once dragged 4 px; pressed twice quickly it straightens it.
    if (tool == 1 && ! shift)
    {
        auto segment = hit::curveSegmentAt (view, press.p.x, press.p.y);
        if (segment.first < 0)
            segment = hit::lfoBaseSegmentAt (view, press.p.x, press.p.y);
        if (segment.first >= 0)
        {
            if (! straightenOnSecondPress (ctx, parts.pitchOps, records.segmentPress, nowMs (), press.p, segment.first,
                                           segment.second))
                gestures.armSegmentBend (segment.first, segment.second, press.p, true);
            ctx.surface.repaint ();
            return true;
        }
    }

    if (tool == 1)
    {
        const int under = hit::noteAt (view, press.p.x, press.p.y, false, false);
        // Add Pitch Points on a selected note: the point goes in where it was pressed, at the
        // press, and the selection stays as it was; a drag after it moves nothing.
        if (modifierHeld (1, press.mods) && under >= 0 && view.isNoteSelected (under))
        {
            records.addPointNoteId = under;
            records.addPointX = press.p.x, records.addPointY = press.p.y;
            gestures.addCandidatePoint (press.mods, false);
            ctx.surface.repaint ();
            return true;
        }
        // A selected note's end chevron is still the note presses' (its resize).
        const int chevron = hit::noteEndChevronAt (view, press.p.x, press.p.y);
        const bool onChevron = chevron >= 0 && (view.focusedNoteId >= 0 || ! view.selectedNoteIds.empty ())
                               && view.isNoteSelected (chevron);
        if (under < 0 && ! onChevron)
        {
            if (parts.lfoGestures.gridPress (press.p, press.mods, true))
                return true;
            // Off the notes the Point tool frames points; it draws no notes.
            if (! shift)
            {
                view.selectedPoints.clear ();
                view.selectedSegments.clear ();
            }
            const auto& g = ctx.view.geometry;
            records.boxAnchorX = press.p.x, records.boxAnchorY = press.p.y;
            records.boxAnchorBeat = g.xToBeat (press.p.x);
            records.boxAnchorRow = (press.p.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY;
            gestures.armBoxSelect (press.p, false);
            ctx.surface.repaint ();
            return true;
        }
        if (! shift && ! onChevron)
            if (const auto* n = ctx.edits.findCachedNote (under))
            {
                view.focusedNoteId = under;
                ctx.calls.viewSettings ().setNoteLength (juce::jmax (shortestNote, n->len));
            }
        // On a note that owns selected points the press drags those points, not the note.
        for (const auto& [id, k] : view.selectedPoints)
            if (id == under)
            {
                view.focusedNoteId = under;
                gestures.armPointDrag (under, k, press.p, RollGestures::TrailFix::none);
                ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
                ctx.surface.repaint ();
                return true;
            }
    }

    // A Pencil press on a segment bends it once dragged 4 px; the note presses still run.
    if (tool == 0)
        if (const auto [noteId, segment] = hit::curveSegmentAt (view, press.p.x, press.p.y); noteId >= 0)
        {
            if (! shift && view.selectedSegments.count ({noteId, segment}) != 0)
            {
                // A selected segment is grabbed whole: both its points follow the pointer.
                view.focusedNoteId = noteId;
                view.selectedPoints.insert ({noteId, segment});
                view.selectedPoints.insert ({noteId, segment + 1});
                gestures.armPointDrag (noteId, segment, press.p);
                gestures.pointDrag.segmentFlag = true;
                ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
                ctx.surface.repaint ();
                return true;
            }
            gestures.armSegmentBend (noteId, segment, press.p, true);
            if (! shift)
            {
                view.focusedNoteId = noteId;
                view.selectedPoints = {{noteId, segment}, {noteId, segment + 1}};
                view.selectedSegments = {{noteId, segment}};
            }
        }
    return false;
}

bool RollClicks::grabHandle (const Press& press, bool pointUnderPress)
{
    // The Point tool takes a handle over a point too, breaking it when it lies off the points;
    // the other tools leave a handle over a point to the point unless Alt, and break with Alt.
    const bool pointTool = ctx.view.currentTool == 1, alt = press.mods.isAltDown ();
    if (! press.left () || (! pointTool && pointUnderPress && ! alt))
        return false;
    auto& view = ctx.view;
    const auto handle = hit::bezierHandleAtAnyNote (view, press.p.x, press.p.y);
    if (! handle.found ())
        return false;
    auto& gestures = parts.gestures;
    gestures.takeUndoStep ();
    view.focusedNoteId = handle.noteId;
    if (pointTool ? (! pointUnderPress || alt) : alt)
    {
        NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
        if (auto* note = edit.findNoteForEdit (handle.noteId);
            note != nullptr && handle.index < (int) note->PP.size () && ! note->PP[(size_t) handle.index].broken)
        {
            note->PP[(size_t) handle.index].broken = true;
            edit.publish ();
        }
    }
    ctx.edits.syncFromModel ();
    gestures.armHandleDrag (handle.noteId, handle.index, handle.inSide, false, press.p);
    gestures.armPressAndHold (HoldRing::pitchPointHandle, handle.noteId, handle.index, handle.inSide, press.mods,
                              press.clicks, press.p, nowMs ());
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    ctx.surface.repaint ();
    return true;
}

void RollClicks::startBoxSelection (const Press& press)
{
    if (! press.mods.isShiftDown ())
        clearSelections ();
    const auto& g = ctx.view.geometry;
    records.boxAnchorX = press.p.x, records.boxAnchorY = press.p.y;
    records.boxAnchorBeat = g.xToBeat (press.p.x);
    records.boxAnchorRow = (press.p.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY;
    parts.gestures.armBoxSelect (press.p, false);
    ctx.surface.repaint ();
}

void RollClicks::selectPress (const Press& press)
{
    auto& view = ctx.view;
    if (const int handle = hit::selectionBoxHandleAt (view, press.p.x, press.p.y); handle >= 0)
    {
        if (parts.detuneTool.startDetunePull (handle))
            return;
        parts.gestures.beginSelectionBoxScale (handle, press.p);
        ctx.surface.repaint ();
        return;
    }
    const int id = rollCalls.noteAt (press.p.x, press.p.y);
    if (view.selectedNoteIds.empty () || view.selectedNoteIds.count (id) == 0)
    {
        startBoxSelection (press);
        return;
    }
    armSelectionMove (id, press);
    ctx.surface.repaint ();
}

void RollClicks::armSelectionMove (int id, const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    ctx.edits.sequence ().pushUndoSnapshot ();
    records.moveActive = true;
    records.moveNoteId = id;
    records.moveGrabBeat = g.xToBeat (press.p.x);
    records.moveGrabPitch = g.yToPitch (press.p.y);
    records.duplicateArmed = press.mods.isShiftDown ();
    records.duplicateNoteId = records.duplicateArmed ? id : -1;
    records.moveStarts.clear ();
    for (const auto& n : view.notes)
        if (view.selectedNoteIds.count (n.id) > 0)
            records.moveStarts[n.id] = n.start;

    if (const auto* grabbed = ctx.edits.findCachedNote (id))
        parts.design.inheritExpressionFrom (*grabbed);
    // A chord of the selection sounds where it was grabbed.
    parts.gestures.previewSelectionAt (press.p.x);
    parts.gestures.armGroupMove (press.p, records.duplicateArmed);
    parts.gestures.undoTaken = true; // the press took the gesture's undo step
    ctx.edits.setActiveGesture ((int) GestureKind::noteMove);
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void RollClicks::cutPress (const Press& press)
{
    const float x = razorX (ctx, press.p.x, press.mods.isAltDown ());
    records.razorActive = true;
    records.razorStart = records.razorEnd = {x, press.p.y};
    ctx.surface.repaint ();
}

void RollClicks::cameraPathPress (const Press& press)
{
    auto& path = ctx.calls.viewSettings ().cameraPath;
    const auto& g = ctx.view.geometry;
    for (int i = 0; i < (int) path.size (); ++i)
        if (press.p.getDistanceFrom ({g.beatToX (path[(size_t) i].t), cameraPathY (g, path[(size_t) i].v)}) < 12.0f)
        {
            records.cameraDragIndex = i;
            return;
        }
    // Where the painter draws a keyframe is where it steers the view (rows from the centre, down
    // positive), so a point lands where it was pressed.
    AutomationPoint point;
    point.t =
        juce::jmax (0.0, ctx.edits.snapBeatToGrid (juce::jmax (0.0, g.xToBeat (press.p.x)), press.mods.isAltDown ()));
    point.v = cameraPathValueAtY (g, press.p.y);
    auto at = std::find_if (path.begin (), path.end (), [&] (const AutomationPoint& p) { return p.t >= point.t; });
    records.cameraDragIndex = (int) std::distance (path.begin (), path.insert (at, point));
    ctx.surface.repaint ();
}

int RollClicks::addDrawnNote (double pitch, double beat, double length)
{
    auto& sequence = ctx.edits.sequence ();
    const int noteNumber = juce::jlimit (0, 127, (int) std::lround (pitch));
    const int id = sequence.addNoteAt (noteNumber, beat, length);
    if (ctx.view.naming.grid.isEdoGrid () && pitch != (double) noteNumber)
    {
        NoteSequence::ScopedEdit edit (sequence);
        if (auto* added = edit.findNoteForEdit (id))
        {
            added->mp = pitch - noteNumber;
            edit.publish ();
        }
    }
    parts.design.applyExpressionDefaults (id);
    parts.design.copySourceDesignToNote (id);
    rollCalls.applyRowColourToNote (id, noteNumber);
    return id;
}

void RollClicks::drawNote (const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    const auto& grid = view.naming.grid;
    const bool alt = press.mods.isAltDown ();

    const double pointerBeat = g.xToBeat (press.p.x);
    const double pitch = grid.isEdoGrid () ? grid.snapPitchToDivision (g.yToPitch (press.p.y))
                                           : (double) rollCalls.snapPitchToScale (g.yToNoteNumber (press.p.y));
    double beat = juce::jmax (0.0, ctx.edits.snapBeatToGrid (pointerBeat, alt));

    // A snapped start inside a note of this pitch that ended before the pointer moves to its end.
    if (hit::isPitchOccupiedAt (view, pitch, beat))
    {
        const double halfStep = grid.pitchDivisionStep () * 0.5 - 0.000001;
        for (const auto& n : view.notes)
            if (! n.ghosted && std::abs (n.exactPitch () - pitch) <= halfStep && n.start <= beat && beat < n.endBeat ()
                && n.endBeat () <= pointerBeat)
                beat = n.endBeat ();
        if (hit::isPitchOccupiedAt (view, pitch, beat))
            return;
    }

    const double length = alt ? shortestNote : juce::jmax (shortestNote, ctx.calls.viewSettings ().getNoteLength ());
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // The note and its defaults reach the audio thread in one publication.
    sequence.beginBatch ();
    const int id = addDrawnNote (pitch, beat, length);
    rollCalls.retuneForRootChange (id);
    sequence.endBatch ();
    ctx.edits.syncFromModel ();

    view.focusedNoteId = id;
    view.selectedNoteIds = {id};
    view.selectedPoints.clear ();
    records.drawArmed = true;
    records.drawNoteId = id;
    parts.gestures.armDrawDrag (id);
    parts.gestures.undoTaken = true; // the drawn note's undo step holds the drag too
    if (const auto* drawn = ctx.edits.findCachedNote (id))
        audition (*drawn, press.p.x, true);
    ctx.surface.repaint ();
}

//============================================================================== drag, release, hold
void RollClicks::handleMouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ().toFloat ();
    records.maxDragDistance =
        juce::jmax (records.maxDragDistance, p.getDistanceFrom ({records.pressX, records.pressY}));

    // The MIDI drag-out: the DRAG MIDI button past 4 px, the export overlay's handle past 5 px.
    const float fromPress = p.getDistanceFrom ({records.pressX, records.pressY});
    if (records.dragOutArmed && ! records.dragOutStarted && fromPress > 4.0f)
    {
        records.dragOutStarted = true;
        parts.dragOut.start (parts.dragOut.dragOutSelectionCount () >= 1 ? 1 : 2);
        return;
    }
    if (records.dragOutStarted)
        return;
    if (parts.exportOverlay.isOpen ())
    {
        if (! parts.dragOut.overlayDragStarted && fromPress > 5.0f && parts.exportOverlay.tab == ExportOverlay::midi
            && parts.exportOverlay.layout ().dragOut.contains (records.pressX, records.pressY))
        {
            parts.dragOut.overlayDragStarted = true;
            parts.dragOut.start (0);
        }
        return;
    }

    if (parts.shortcutEditor.dragScrollBar (p) || parts.preferences.drag (p) || parts.settingsModals.drag (p)
        || parts.keysColumn.drag (p) || parts.ruler.drag (p, e.mods.isAltDown ()))
        return;

    for (auto* record : {&records.timedNote, &records.pendingNote, &records.timedPoint, &records.pendingPoint})
        if (record->armed && p.getDistanceFrom ({record->x, record->y}) > PressRecords::eraseAfterPx)
        {
            const int id = record->noteId;
            const juce::Point<float> from{record->x, record->y};
            records.clearRightPresses ();
            records.eraseStrokeActive = true;
            records.eraseDeletedAny = true;
            deleteNoteWithUndo (id);
            // The sweep goes on from the press; this stroke has taken its undo step.
            parts.gestures.armRightPress (-1, from);
            parts.gestures.eraser.deletedAny = true;
            break;
        }

    if (dragLanePoint (p, e.mods))
        return;
    if (records.ghostSweepActive)
    {
        sweepGhostsTo (p);
        return;
    }

    if (records.razorActive)
    {
        // The end lands on the grid as the start did, unless Alt is held.
        records.razorEnd = {razorX (ctx, p.x, e.mods.isAltDown ()), p.y};
        parts.gestures.updateToolHint (e.mods, p);
        ctx.surface.repaint ();
    }

    const auto& cameraPath = ctx.calls.viewSettings ().cameraPath;
    if (records.cameraDragIndex >= 0 && records.cameraDragIndex < (int) cameraPath.size ())
        dragCameraPoint (p, e.mods.isAltDown ());
    if (records.cameraHandleIndex >= 0 && records.cameraHandleIndex < (int) cameraPath.size ())
        dragCameraHandle (ctx, records, p, e.mods.isShiftDown ());
}

void RollClicks::dragCameraPoint (juce::Point<float> p, bool alt)
{
    auto& path = ctx.calls.viewSettings ().cameraPath;
    const auto& g = ctx.view.geometry;
    auto& point = path[(size_t) records.cameraDragIndex];
    point.t = ctx.edits.snapBeatToGrid (juce::jmax (0.0, g.xToBeat (p.x)), alt);
    point.v = cameraPathValueAtY (g, p.y);
    const auto moved = point;
    std::stable_sort (path.begin (), path.end (),
                      [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; });
    for (int i = 0; i < (int) path.size (); ++i)
        if (std::abs (path[(size_t) i].t - moved.t) < 1e-4 && std::abs (path[(size_t) i].v - moved.v) < 1e-4)
            records.cameraDragIndex = i;
    ctx.surface.repaint ();
}

void RollClicks::handleMouseUp (const juce::MouseEvent& e)
{
    // The ghosts come back under the pointer as soon as a Stamp press's gesture ends.
    stamp.stampGestureBusy = false;
    if (parts.chromeClicks.release (e.position))
        return;
    parts.gestures.clearHoverTip ();
    parts.ruler.release ();
    placeChord (e.position, e.mods.isAltDown ());
    parts.shortcutEditor.scrollDragActive = false;
    parts.preferences.release ();
    parts.settingsModals.release ();
    parts.keysColumn.release ();
    const auto now = nowMs ();
    auto& menus = parts.menus;
    // A timed press released before its hold deletes; one held past it whose tick has not come
    // yet opens the menu the tick would have opened.
    openHeldContextMenus (now, e.getLengthOfMousePress ());
    if (records.timedNote.armed)
        deleteNoteWithUndo (records.timedNote.noteId);
    else if (records.timedPoint.armed)
        deletePitchPointWithUndo (records.timedPoint.noteId, records.timedPoint.pointIndex);
    else if (records.pendingNote.armed)
    {
        parts.noteMenu.request (records.pendingNote.noteId, records.pendingNote.x, records.pendingNote.y);
        menus.showNoteContextMenu ();
    }
    else if (records.pendingPoint.armed)
        menus.showPitchPointMenu (records.pendingPoint.noteId, records.pendingPoint.pointIndex);
    records.clearRightPresses ();

    records.drawArmed = false;
    records.eraseStrokeActive = records.stampRightPress = false;
    records.laneEraseLane = 0;
    records.moveActive = records.resizeActive = records.duplicateArmed = false;
    records.viewPanActive = records.ghostSweepActive = false;
    if (records.razorActive && records.razorStart.getDistanceFrom (records.razorEnd) > 5.0f
        && ! parts.toolWindows.blockIfToolWindowOpen ("Slice"))
    {
        ctx.edits.sequence ().pushUndoSnapshot ();
        rollCalls.applyRazorCut (records.razorStart, records.razorEnd,
                                 e.mods.isCtrlDown ()    ? 2
                                 : e.mods.isShiftDown () ? 1
                                                         : 0);
        ctx.surface.repaint ();
    }
    records.razorActive = records.pendingHandlePull = false;
    records.cameraDragIndex = records.cameraHandleIndex = -1;
    records.cameraHandleFresh = false;
    if (records.laneDrag.active)
    {
        records.laneDrag = {};
        ctx.edits.clearActiveGesture ();
    }
    if (parts.perform.strokeActive)
        parts.perform.finishStroke ();
    parts.perform.endStroke (); // a press that waited for playback ends with it
    if (previewNote >= 0)
    {
        if (RollSoundHost* host = ctx.host ())
            host->pushGuiMidiMessage (juce::MidiMessage::noteOff (auditionChannel, previewNote, (juce::uint8) 0));
        previewNote = -1;
        ctx.view.soundingPreviewNote = -1;
    }
    ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
}

void RollClicks::openHeldContextMenus (juce::uint32 nowMsCounter, juce::int64 pressLengthMs)
{
    auto& menus = parts.menus;
    const auto held = [&] (const auto& press) {
        return nowMsCounter - press.startMs >= PressRecords::holdForMenuMs
               || pressLengthMs >= PressRecords::holdForMenuMs;
    };
    if (records.timedNote.armed && held (records.timedNote))
    {
        records.timedNote.armed = false;
        parts.noteMenu.request (records.timedNote.noteId, records.timedNote.x, records.timedNote.y);
        menus.showNoteContextMenu ();
    }
    if (records.timedPoint.armed && held (records.timedPoint))
    {
        records.timedPoint.armed = false;
        menus.showPitchPointMenu (records.timedPoint.noteId, records.timedPoint.pointIndex);
    }
}

} // namespace quirkstave
