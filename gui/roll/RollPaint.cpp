/*
 * Paints one frame of the piano roll and keeps the state around it in step. paint first lets
 * preparePaint sync the model, settle zoom, scroll and the follow camera, and call refreshView,
 * which copies the state of the controllers, settings and host into rollView. The painter then
 * draws its stages from that view, with paintModalsAt drawing the panels and modals of one place
 * at a time. Afterwards paint hands the areas the painter laid out back to the ruler, menus, help
 * bar and gestures, and issues the repaints asked for meanwhile. The same paint also serves the
 * pixel probe and, nested inside itself, the benchmark's reference image.
 */
#include "appearance/Theme.h"
#include "gui/kit/VoiceStyle.h"
#include "gui/paint/GridShades.h"
#include "gui/paint/RollTheme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollPointRatios.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/roll/ShortcutTable.h"
#include "gui/roll/TimelineLength.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/ExportOverlayPaint.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/triggers/MidiTriggerDialog.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quirkstave
{

// Paints the whole roll once into an offscreen image while the probe is active, then returns the
// lines the passes left in profile.probe. The image has the component's size, at least 1 x 1, so x
// and y are roll coordinates. This is a real paint with its usual side effects on the view and the
// profile.
juce::StringArray PianoRollEditor::runPaintProbe (int x, int y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    profile.probe.lines.clear ();
    profile.probe.lastColour = 0;
    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth ()), juce::jmax (1, getHeight ()), true,
                       juce::SoftwareImageType ());
    // The probe holds a bare pointer to this local image, so it must be set back to null before
    // the function returns.
    profile.probe.target = &image;
    profile.probe.x = x;
    profile.probe.y = y;
    profile.probe.active = true;
    {
        // The inner block ends the Graphics before the probe is switched off, so all drawing is
        // finished by then.
        juce::Graphics g (image);
        paint (g);
    }
    profile.probe.active = false;
    profile.probe.target = nullptr;

    juce::StringArray report;
    report.add ("[1] roll paint passes, in order (* = this pass CHANGED the pixel)");
    report.addArray (profile.probe.lines);
    return report;
}

// The order matters: tools and overlays are synced first, then the benchmark's nested paint runs,
// then the view is prepared, the stages are drawn, and the painted areas are handed out. Anything
// that copies from painter.painted has to come after paintStages, or it would get the areas of an
// earlier frame.
void PianoRollEditor::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    dropStaleHoverPoint ();
    gestures.syncRepeatSpan ();
    stampPalette.sync (); // the palette follows the tool: every tool change repaints
    // Opening or closing a modal repaints the roll; the windows over it step aside meanwhile.
    toolWindows.keepUnderModals (anyOverlayOpen () || panels.shortcutsOverlayOpen);
    // The nested benchmark paint skips this, as the outer paint has already cleared the areas.
    if (! benchSnapshot.renderingStaleCheck)
        painter.clearPaintedAreas ();
    handOver.beforeFrame (! benchSnapshot.renderingStaleCheck);
    // While a sweep runs, the same clip is first painted from scratch into the reference image.
    // The nested call sees renderingStaleCheck set, so this condition fails there and the
    // recursion stops at one level. The setter puts the flag back when the block ends.
    if (benchSnapshot.sweepActive && ! benchSnapshot.renderingStaleCheck && benchSnapshot.staleReference.isValid ())
    {
        // Only the part of the clip that lies inside the reference image is cleared and repainted,
        // since the image may differ in size from the roll.
        const auto area = g.getClipBounds ().getIntersection (benchSnapshot.staleReference.getBounds ());
        benchSnapshot.staleReference.clear (area);
        {
            juce::Graphics bench (benchSnapshot.staleReference);
            bench.reduceClipRegion (area);
            const juce::ScopedValueSetter<bool> recursion (benchSnapshot.renderingStaleCheck, true);
            paint (bench);
        }
        // Notes where the playhead stood in this frame, in whole pixels, next to the reference it
        // belongs to.
        if (rollView.isPlaying.load ())
            benchSnapshot.playheadMarks.push_back (geometry.beatToXInt (rollView.playheadBeat.load ()));
    }

    // Written after the nested paint, which passes through these same lines and leaves
    // paintingBenchSnapshot true. Moved above it, the outer paint would go on with the benchmark's
    // value.
    rollView.occludersDirty = handOver.occludersDirty;
    rollView.paintingBenchSnapshot = benchSnapshot.renderingStaleCheck;
    rollView.playheadHalfWidth = playheadHalfWidth ();

    // The profile's scopes open before anything is drawn.
    const bool timed = tick.timingOn ();
    const double paintStart = juce::Time::getMillisecondCounterHiRes ();
    // Covers the work up to the explicit close after preparePaint, so the painter's stages are not
    // counted as preparation.
    PaintStageTimer prepTimer (&profile.groupMs[PaintProfile::prep], timed);

    const auto clip = g.getClipBounds ();
    // At least 1, so a roll without a size does not divide by zero. A 400 x 300 clip in an 800 x
    // 600 roll gives 120000 / 480000 = 0.25.
    const double area = juce::jmax (1.0, (double) getWidth () * (double) getHeight ());
    const float redrawFraction = (float) juce::jlimit (0.0, 1.0, (double) clip.getWidth () * clip.getHeight () / area);
    ++profile.paintCount;

    // The geometry needs the present size before noteArea is asked for, or the full-frame test
    // below would use the old one.
    geometry.width = getWidth ();
    geometry.height = getHeight ();
    const auto noteAreaNow = geometry.noteArea ();
    // The header's timeline row counts as part of the roll area, so a frame is full only when that
    // row is repainted too.
    const int rollTop = geometry.headerHeight - geometry.headerTimelineRowHeight;
    // The grown area is cut to the component: a paint's clip never reaches outside it, so a
    // whole-roll repaint would otherwise never count.
    const auto rollArea =
        juce::Rectangle<int> ((int) noteAreaNow.getX (), rollTop, (int) noteAreaNow.getWidth (), getHeight () - rollTop)
            .expanded (1)
            .getIntersection (getLocalBounds ());
    // The benchmark's own paint is no frame of the screen: it counts as a paint only.
    const bool fullFrame = ! benchSnapshot.renderingStaleCheck && clip.contains (rollArea);
    if (fullFrame)
        ++profile.fullFrameCount;
    const double fullFrameStart = juce::Time::getMillisecondCounterHiRes ();

    // Set after the nested paint, which ends by switching the profile off.
    profile.active = timed;
    profile.lastMarkMs = juce::Time::getMillisecondCounterHiRes ();
    painter.markPaintStage ("start");

    // Fills rollView and settles the scroll. The stages after it draw from both, so it cannot be
    // moved below them.
    preparePaint (g);
    prepTimer.close ();
    painter.markPaintStage ("prep (background, scroll clamp)");

    painter.paintStages (g);
    panels.clearClosedPanelAreas ();
    // The benchmark's paint draws into its own image and must not move the real status bar.
    if (! benchSnapshot.renderingStaleCheck)
        setStatusBarArea (lanePanel.state ().stripFreeArea.toNearestInt ());
    // The stored scroll comes down to the largest this view allows (the window may have grown),
    // so a press finds the row the overlay shows under it.
    if (panels.shortcutsOverlayOpen)
        panels.shortcutListScroll = juce::jmin (panels.shortcutListScroll, painter.painted.shortcutScrollMax);
    // The ruler gets the rectangles exactly as this frame laid them out, so its button and handles
    // match what is on the screen.
    ruler.clearButtonRect = painter.painted.timeSelectionClear;
    ruler.startHandleRect = painter.painted.timeSelectionHandles[0];
    ruler.endHandleRect = painter.painted.timeSelectionHandles[1];
    panels.headerTip.visible = painter.painted.headerTipVisible;
    {
        const auto& bar = painter.painted.helpBar;
        auto& l = helpBar.layout;
        // An open bar that was not laid out has empty bounds and counts as closed here.
        const bool open = panels.helpBarOpen && ! bar.bounds.isEmpty ();
        menus.helpBarArea = open ? bar.bounds : juce::Rectangle<float> ();
        // Emptied first, so a closed help bar leaves no link, tab or button area behind.
        l = {};
        if (open)
        {
            l.docsLink = bar.docs;
            l.allShortcuts = bar.allShortcuts;
            l.closeBox = bar.close;
            l.showOnStartup = bar.showOnStartup;
            l.themeButton = bar.theme;
            l.laggy = bar.laggy;
            l.renderer = bar.renderer;
            l.tabs = bar.tabs;
            l.uiScalePills = bar.scales;
        }
    }
    // The exchange takes the requests and leaves the list empty, so a request is handed on once,
    // not again with every later frame.
    scans.handOn (std::exchange (painter.painted.scanFineRequests, {}));
    // Reading the result also resets it to notPainted for the next frame. A tip that was hidden or
    // painted whole updates the record. A paint that missed the tip or cut through it says nothing
    // certain about its full bounds, so the last record stays.
    switch (std::exchange (painter.painted.hoverTip, PaintedAreas::TipPaint::notPainted))
    {
        case PaintedAreas::TipPaint::hidden:
            gestures.hoverTipPainted = false;
            gestures.hoverTipPaintedBounds = {};
            break;
        case PaintedAreas::TipPaint::whole:
            gestures.hoverTipPainted = true;
            gestures.hoverTipPaintedBounds = painter.painted.hoverTipBounds;
            break;
        case PaintedAreas::TipPaint::notPainted:
        case PaintedAreas::TipPaint::partly:
            break;
    }
    // Empty bounds leave the last known popup area in place; refreshView passes it back to the
    // view at the next frame.
    if (! painter.painted.navPopupBounds.isEmpty ())
        chrome.navPopupBounds = painter.painted.navPopupBounds;
    // Repaints wished for during the stages are asked for here, once drawing is done. Each wish is
    // reset as it is read, so one wish gives one repaint and not an endless chain.
    if (std::exchange (painter.painted.repaintAgain, false))
        repaint ();
    if (const auto strip = std::exchange (painter.painted.playheadStripAgain, {}); ! strip.isEmpty ())
        repaint (strip);
    if (std::exchange (painter.painted.repaintAreaAgain, false))
        repaint (painter.quickActionBar.quickBarRepaintBounds ());

    // End of paint.
    if (fullFrame)
    {
        const double d = juce::Time::getMillisecondCounterHiRes () - fullFrameStart;
        // A running average: the first full frame sets it, and later ones pull it a tenth of the
        // way. With 10 ms stored, a 20 ms frame gives 11 ms.
        profile.fullFrameMsAverage =
            profile.fullFrameMsAverage <= 0.0 ? d : profile.fullFrameMsAverage + 0.1 * (d - profile.fullFrameMsAverage);
    }
    const double end = juce::Time::getMillisecondCounterHiRes ();
    if (! benchSnapshot.renderingStaleCheck)
        profile.lastPaintMs = end - paintStart;
    // The log stops growing at its limit, so the entries kept are the earliest ones. The
    // benchmark's own paint is left out.
    if (timed && ! benchSnapshot.renderingStaleCheck
        && (int) profile.frameLog.size () < PaintProfile::maxFrameLogEntries)
        profile.frameLog.push_back ({paintStart, (float) (end - paintStart), redrawFraction});
    if (timed)
    {
        const auto d = (float) (end - paintStart);
        // A peak that sinks by half a percent per timed paint: 20 ms followed by an 8 ms paint
        // shows 19.9 ms. worstMs beside it does not sink.
        profile.totalMs = juce::jmax (profile.totalMs * 0.995f, d);
        profile.worstMs = juce::jmax (profile.worstMs, d);
    }
    profile.active = false;
}

namespace
{
// The root the keys column marks a root-dependent tuning from (-1: no such tuning in force): the
// scale key when Tuning Snap follows it, else the bass under the note being worked on, else under
// the playhead or its marker.
int keysTuningRoot (const PianoRollEditor& roll)
{
    const auto& preset = roll.tuningSnap.loadedPreset;
    // Tuning Snap must be on with a root-dependent preset loaded. Past this test the preset can be
    // dereferenced freely.
    if (! roll.getTuneSnap ().on || ! preset.has_value () || ! preset->rootDependent)
        return -1;
    const int scaleRoot = roll.getScale ().root;
    // Folds any root into 0..11: 14 gives 2, and the second modulo turns -1 into 11, where a
    // single one would leave it negative. This is also the answer when no note sounds at the beat
    // looked at below.
    int root = ((scaleRoot % 12) + 12) % 12;
    // A negative rootSource in the roll means it has no choice of its own, and the application's
    // setting decides.
    const int source =
        roll.getTuneSnap ().rootSource < 0 ? AppSettings::instance ().jiRootSource : roll.getTuneSnap ().rootSource;
    if (source == 1 && scaleRoot >= 0)
        return root;

    const auto& view = roll.rollView;
    const auto& notes = roll.getNotes ();
    const double shift = preset->referenceOffsetSemitones (roll.getTuneSnap ().hz);
    // The focused note comes first, then the first id in the selection, else -1. An id that is no
    // longer among the cached notes finds nothing, and the search falls through to the playhead.
    const int id = view.focusedNoteId >= 0 ? view.focusedNoteId
                                           : (view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ());
    if (const auto* note = id >= 0 ? roll.findCachedNote (id) : nullptr)
        return otherNoteSoundsAt (notes, note->start, *note) ? soundingPitchAt (notes, note->start, id, shift, false)
                                                             : ((note->nn % 12) + 12) % 12;
    const double beat = view.playheadBeat.load ();
    // The moving playhead counts only during playback and from beat 0 on; otherwise the start
    // marker is used.
    const double t = view.isPlaying.load () && beat >= 0.0 ? beat : roll.playheadMarker;
    // A note covers its start but not its end: one from beat 0 to 4 counts at 0 and at 3.9, not at
    // 4.
    if (std::any_of (notes.begin (), notes.end (),
                     [t] (const NoteData& n) { return n.start <= t && t < n.endBeat (); }))
        root = soundingPitchAt (notes, t, -1, shift, false);
    return root;
}

// Beside each row, the degree's name or just ratio counted from that root; nothing outside the
// tuning mode.
void fillKeyDegreeTexts (PianoRollEditor& roll, KeysState& keys)
{
    const auto& preset = roll.tuningSnap.loadedPreset;
    // Needs keys.tuningRoot from keysTuningRoot, so refreshView sets that first. Without a root,
    // old texts are emptied so no degree names outlive the tuning mode.
    if (keys.tuningRoot >= 0 && preset.has_value ())
        roll.tuningSnap.modal ().keyDegreeTexts.fill (*preset, keys.tuningRoot, keys.degreeTexts);
    else
        for (auto& text : keys.degreeTexts)
            if (text.isNotEmpty ())
                text.clear ();
}
} // namespace

// Draws what belongs to one place in the painting order, so a modal's case decides what it covers
// and what covers it. Each case that draws settles the held background first; otherwise that
// background could be written later, on top of the modal. Stage marks follow the drawing they
// measure.
void PianoRollEditor::paintModalsAt (juce::Graphics& g, RollPainter::ModalPlace place)
{
    using Place = RollPainter::ModalPlace;
    // What the painting threads hold is written out before a modal covers it.
    const auto settle = [this] { painter.settleHeldBackground (); };
    switch (place)
    {
        case Place::saveAsPattern:
            if (saveAsPattern.isOpen ())
            {
                settle ();
                saveAsPattern.drawSaveAsPatternPanel (g);
            }
            break;
        case Place::pitchRangeGuides:
            // Under the edge controls and the card: the guides run across the whole note area.
            if (isPitchRangeShown ())
            {
                settle ();
                paintPitchRangeGuides (g);
            }
            break;
        case Place::colourPicker:
            // The edge controls lie over the strips and the grid, under every panel and modal.
            settle ();
            // These two controls are drawn whether or not the note design panel is open, and the
            // open panel then goes over them.
            paintRulerSoundButton (pointerContext, g);
            paintPlaybackBox (pointerContext, g);
            if (! noteDesignPanel.open)
            {
                // A closed panel forgets its layout, so no areas of it remain to be found. The
                // design panel does the same with its areas in the next case.
                noteDesignPanel.layout = {};
                break;
            }
            settle ();
            paintNoteDesignPanel (g);
            painter.markPaintStage ("drawColorPicker");
            break;
        case Place::designAndExport:
            if (designPanel.open)
            {
                settle ();
                paintDesignPanel (g);
                painter.markPaintStage ("drawDesignModal");
            }
            else
                designPanel.areas = {};
            if (exportOverlay.isOpen ())
            {
                settle ();
                // With the pointer elsewhere the overlay gets a point far outside the roll, so
                // nothing in it looks hovered.
                paintExportOverlay ({pointerContext, exportOverlay, dragOut}, g,
                                    isMouseOverOrDragging () ? getMouseXYRelative ().toFloat ()
                                                             : juce::Point<float> (-1.0e6f, -1.0e6f));
                painter.markPaintStage ("drawExportModal");
            }
            break;
        case Place::preferencesCameraAndScan:
            // paint is called whether or not the preferences are open; only settling and the stage
            // mark depend on it. The camera settings and expression defaults follow the same
            // pattern.
            if (preferences.isOpen ())
                settle ();
            preferences.paint (g);
            if (preferences.isOpen ())
                painter.markPaintStage ("drawPreferencesModal");
            if (panels.cameraSettingsOpen)
                settle ();
            drawCameraSettings (g);
            if (panels.cameraSettingsOpen)
                painter.markPaintStage ("drawCameraModal");
            // The Scan Audio dialog covers the whole roll and takes every press while open.
            if (scans.dialogOpen)
            {
                settle ();
                paintScanAudioDialog (pointerContext, scans, g);
                painter.markPaintStage ("drawScanConfirmModal");
            }
            break;
        case Place::expressionDefaults:
            if (menus.overlays.mpeDefaults)
                settle ();
            drawExpressionDefaults (g);
            if (menus.overlays.mpeDefaults)
                painter.markPaintStage ("drawMpeDefaultsModal");
            break;
        case Place::settings:
            // Several modals are drawn here, so the test is the broad one for any open overlay.
            if (anyOverlayOpen ())
                settle ();
            pointEditing.drawSetPitchPanel (g);
            if (pointEditing.isSetPitchOpen ())
                painter.markPaintStage ("drawSetPitchModal");
            modals.paint (g);
            break;
    }
}

// Rebuilds the view's copy of everything the stages need. preparePaint calls it in every paint,
// after the model sync and the zoom changes, so what is copied belongs to this frame. Most values
// are overwritten in place; lists are cleared before they are refilled, or they would grow with
// every frame. Without a host each field that depends on one gets a neutral value.
void PianoRollEditor::refreshView ()
{
    auto& v = rollView;
    const auto& settings = AppSettings::instance ();
    v.settings.bentGradient = settings.bentGradient;
    v.settings.bentNoteShading = settings.bentNoteShading;
    v.settings.noteShading = settings.noteShading;
    v.settings.noteShadingDepth = settings.noteShadingDepth;
    v.settings.hideGhostsDuringPlayback = settings.hideGhostsDuringPlayback;
    v.settings.deleteAnimation = settings.deleteAnimation;
    v.settings.scanGhostNotes = settings.scanGhostNotes;
    v.settings.scanOverlayOnTop = settings.scanOverlayOnTop;
    v.settings.gridDetail = settings.gridDetail;
    v.settings.gridBeatPct = settings.gridBeatPct;
    v.settings.gridRowPct = settings.gridRowPct;
    v.settings.gridSubPct = settings.gridSubPct;
    v.settings.gridAppear = settings.gridAppear;
    v.settings.scaleWashBrightness = settings.scaleWashBrightness;
    v.settings.useSoftwareRenderer = settings.useSoftwareRenderer;
    v.settings.showStopLine3 = settings.showStopLine3;
    v.settings.showStartLine = settings.showStartLine;
    v.settings.realisticPianoKeys = settings.realisticPianoKeys;
    // This one goes through its setter instead of a plain copy into v.settings.
    setBarGroupShading (settings.barGroupShading);
    v.settings.pitchLabelsCents = settings.pitchLabelsCents;
    v.settings.showLfoGenesis = settings.showLfoGenesis;
    v.settings.showPitchPoints = settings.showPitchPoints;
    v.settings.warpHintDismissed = settings.warpHintDismissed;
    v.settings.playheadImageSize = settings.playheadImageSize;
    v.settings.playheadImageAnchorX = settings.playheadImageAnchorX;
    v.settings.playheadImageAnchorY = settings.playheadImageAnchorY;
    v.settings.playheadImageTint = settings.playheadImageTint;
    v.settings.exportMidiRange = settings.exportMidiRange;

    auto& grid = v.timeGrid;
    grid.flatBackground = v.flatBackground; // the Design panel's "Flat Background"
    // A broken signature counts as 4/4, as everywhere.
    const bool meterValid =
        timeSigNumerator >= 1 && timeSigNumerator <= 32 && timeSigDenominator >= 1 && timeSigDenominator <= 32;
    // One bad half discards both: 7/0 is counted as 4/4, not as 7/4. The start bar falls back to 1
    // when it is not finite, and is raised to 1 when it is lower.
    grid.counting = {meterValid ? timeSigNumerator : 4, meterValid ? timeSigDenominator : 4,
                     std::isfinite (tick.playbackStartBar) ? juce::jmax (1.0, tick.playbackStartBar) : 1.0};
    grid.division = {v.gridDivision, v.gridTriplet, v.gridDotted};
    grid.scalePredictor = scaleView.predictor;
    // The grid swings with a live groove; the open Groove window shows its steps stronger.
    grid.grooveActive = groove.isActive ();
    grid.grooveDivision = juce::jmax (1, groove.division);
    grid.grooveDialogOpen = RollToolWindows::isToolWindowShowing (toolWindows.grooveDialog.get ());
    // Reset in every frame, so a groove that was switched off leaves neither its hash nor its warp
    // behind.
    grid.grooveHash = 0;
    grid.grooveWarp = nullptr;
    if (grid.grooveActive)
    {
        // Folds the exact bits of a double into the hash by xor and multiply. The order counts, so
        // swapping two values gives another hash, and even a tiny change of one value shows.
        // memcpy reads the bits without breaking the aliasing rules.
        const auto mix = [&grid] (double value)
        {
            std::uint64_t bits = 0;
            std::memcpy (&bits, &value, sizeof bits);
            grid.grooveHash = (grid.grooveHash ^ bits) * 1099511628211u;
        };
        for (const double value : {(double) groove.division, (double) groove.swing, (double) groove.amount,
                                   (double) groove.tighten, (double) groove.accent, groove.cycleBeats})
            mix (value);
        // The template's offsets are part of the groove's shape, so two grooves with equal
        // settings but different templates get different hashes.
        for (const double offset : groove.templateOffsets)
            mix (offset);
        // The function keeps its own copy of the groove, so later edits to the member do not
        // change a warp already handed out. The next refresh makes a new one.
        grid.grooveWarp = [shape = groove] (double beat) { return grooveWarpBeat (beat, shape); };
    }

    // The timeline bar and the cursor.
    auto& line = v.timeline;
    line.triggerPlayback = host != nullptr && host->playbackMode () == PlaybackMode::trigger;
    line.loopOrContentLengthBeats = loopOrContentLengthBeats (v.loopEndBeat, beatsPerBar (), notes);
    line.dragAuditionActive = clicks.records.auditionScrubActive;
    // A selection without length, or with its end before its start, is treated as none.
    line.timeSelection = ruler.selection.exists && ruler.selection.end > ruler.selection.start;
    line.timeSelectionStart = ruler.selection.start;
    line.timeSelectionEnd = ruler.selection.end;
    line.hoveredTimeSelectionHandle = gestures.hoveredTimeSelectionHandle;
    line.dragAuditionX = clicks.records.auditionScrubX;
    // The start marker stands where Play starts, lit while a ruler press holds it.
    v.playCursorBeat = playheadMarker;
    line.playStartDragging = ruler.scrubActive;
    // A dragged loop flag is lit, told from the other by the beat that stays.
    line.hoveredLoopFlag = gestures.loopFlagHovered ? 1 : -1;
    line.loopFlagDragActive = ruler.loopStartDrag || ruler.loopEndDrag || ruler.waitingFlagDrag;
    // The anchor is the beat that stays. With a loop from 4 to 12, dragging the start gives 12;
    // dragging the end, or the waiting flag, gives 4.
    line.loopFlagDragAnchor = ruler.loopStartDrag ? v.loopRangeEnd : v.loopRangeStart;
    {
        auto& marks = v.gestures;
        marks.dragAuditionBeat = dragAudition.dragAuditionBeat;
        // Both lists are filled in the same loop, so entry i of one belongs to entry i of the
        // other.
        marks.dragAuditionNoteIds.clear ();
        marks.dragAuditionNoteNumbers.clear ();
        for (const auto& voice : dragAudition.dragAuditionNotes)
        {
            marks.dragAuditionNoteIds.push_back (voice.noteId);
            marks.dragAuditionNoteNumbers.push_back (voice.noteNumber);
        }
    }
    // An open setup window's working list and selected row, else the processor's cues with the
    // cue the ruler selected.
    const auto* setup = triggerPanel.window ();
    line.cuesFromDialog = setup != nullptr || ruler.selectedCue >= 0;
    line.selectedCue = setup != nullptr ? setup->state.selectedRow : ruler.selectedCue;
    // Cleared in every mode, so leaving trigger playback removes the cues from the ruler.
    // triggerPlayback already implies a host, which is why the loop can use host without testing
    // it.
    line.cues.clear ();
    if (line.triggerPlayback)
        for (const auto& cue : setup != nullptr ? setup->cues : host->triggerCues ())
            line.cues.push_back (
                {cue.beat, cue.endBeat, cue.enabled, cue.anyKey, cue.colorIndex, cue.note, cue.loopBack, cue.name});
    auto& shownCursor = v.cursor;
    shownCursor.plugin = host != nullptr && host->isPlugin ();
    shownCursor.hostPlaying = host != nullptr && host->isHostPlaying ();
    // Stays empty when no host is attached or the host gives no position; hostQuarterNotes turns
    // that into 0.
    shownCursor.hostPositionMarker = host != nullptr ? host->hostPositionBeats () : std::nullopt;
    shownCursor.hostQuarterNotes = shownCursor.hostPositionMarker.value_or (0.0);
    shownCursor.ownTransportFlag = host != nullptr && host->isTransportRunning ();
    shownCursor.playStartBeat = host != nullptr ? host->playStartBeat () : -1.0;
    shownCursor.song = playingSlots ();
    // An address, not a copy: the view refers to the roll's own picture, so that picture has to
    // stay in place while the view is in use.
    shownCursor.playheadPicture = &playheadPicture.playheadPicture;
    v.hostAttached = host != nullptr;
    v.songArrangementPlays = host != nullptr && ! host->isArrangementTrivial ();
    // Children count as part of the roll here. With the pointer elsewhere, the far-off point keeps
    // anything from being drawn as hovered.
    v.mouse = isMouseOver (true) ? getMouseXYRelative ().toFloat () : juce::Point<float> (-1.0e6f, -1.0e6f);

    auto& keys = v.keys;
    keys.heldInputNotes = host != nullptr ? host->heldInputNotes () : std::array<juce::uint64, 2>{};
    {
        const auto held = host != nullptr ? host->heldInputPitches () : RollInputHost::HeldInputChannels{};
        keys.heldInputPitches.mask = held.mask;
        keys.heldInputPitches.pitches = held.pitches;
    }
    keys.instrumentKeys = host != nullptr ? host->instrumentKeys () : std::array<juce::uint64, 2>{};
    keys.computerKeyboardHeld.clear ();
    for (int n : readouts.heldPreviewNotes)
        keys.computerKeyboardHeld.insert (n);
    keys.computerKeyboardMode = keyboardNotes.computerKeyboardMidiOn;
    keys.chordPreviewNotes = stampSound.chordPreviewNotes;
    // The keys light for the play-along's held chord and a plain-MIDI audition alike.
    keys.auditionNotes = stampSound.auditionNotes;
    keys.auditionNotes.insert (keys.auditionNotes.end (), stampSound.previewMidiNotes.begin (),
                               stampSound.previewMidiNotes.end ());
    keys.keyboardAuditionNote = keysColumn.glissKey;
    keys.dragPreviewNote = gestures.auditionKey;
    v.gestures.cameraPath = cameraPath;
    {
        const auto& r = clicks.records;
        v.gestures.razorActive = r.razorActive;
        v.gestures.razorStart = r.razorStart, v.gestures.razorEnd = r.razorEnd;
        v.gestures.cameraDragIndex = r.cameraDragIndex;
    }
    // The Stamp palette is a child of the roll: what the roll draws under it is kept clear of it.
    {
        const auto* palette = stampPalette.get ();
        // getBounds is relative to the parent, so the palette's bounds are roll coordinates only
        // while it is a direct child of the roll.
        const bool shown = palette != nullptr && palette->isVisible () && palette->getParentComponent () == this;
        v.gestures.stampPanelBounds = shown ? palette->getBounds ().toFloat () : juce::Rectangle<float> ();
    }
    {
        // The end being dragged lights its handle too; a start-edge resize leaves it alone.
        const auto& r = clicks.records;
        const auto& drag = gestures.resize;
        // Hover is the starting value. A right-edge drag from gestures replaces it, then one from
        // the click records; while a start edge is dragged, the hovered note keeps its handle lit.
        int hot = gestures.hoveredChevronNoteId;
        if (drag.active && ! drag.leftEdge)
            hot = drag.noteId;
        else if (r.resizeActive && ! r.resizeLeftEdge)
            hot = r.resizeNoteId;
        v.gestures.endHandleHotNoteId = hot;
    }
    v.runner.enabled = chrome.runnerEnabled;
    {
        auto& tips = v.tips;
        const auto& header = panels.headerTip;
        tips.heading = header.heading, tips.body = header.body, tips.note = header.note;
        tips.anchor = header.anchor;
        tips.explicitX = header.explicitX, tips.explicitY = header.explicitY;
        tips.explicitWidth = header.explicitWidth, tips.explicitHeight = header.explicitHeight;
        tips.showAt = header.showAt;
        tips.hoverText = gestures.hoverTipText, tips.hoverDetail = gestures.hoverTipDetail;
        tips.hoverWarning = gestures.hoverTipRed;
        tips.hoverShowAt = gestures.hoverTipShowMs;
        tips.hoverAnchor = gestures.hoverTipAnchor;
    }
    {
        auto& o = v.overlays;
        const auto& pad = toolState.gamepadCursor;
        o.gamepadActive = gamepad.active;
        o.gamepadCursorShown = pad.visible;
        o.gamepadBeat = pad.beat;
        o.gamepadLength = pad.length;
        o.gamepadNote = pad.pitch;
        o.gamepadPulse = pad.pulsePhase;
        o.gamepadDpadMode = gamepad.holdMode;
        o.gamepadBoxSelect = gamepad.boxSelecting;
        o.gamepadBoxAnchorBeat = gamepad.anchorBeat;
        o.gamepadBoxAnchorNote = gamepad.anchorRow;

        // A file dragged over the roll: its notes where they would land, or the hint of what it takes.
        const auto& drops = fileDrops;
        o.fileDragOver = drops.fileDragActive;
        o.dropPreviewReady = drops.fileDragActive && drops.dropPreviewActive;
        // The notes are copied only while a preview is ready. Otherwise the view's list is
        // emptied, so the notes of an earlier drag are not shown for the next file.
        if (o.dropPreviewReady)
            o.dropPreviewNotes = drops.dropPreviewNotes;
        else
            o.dropPreviewNotes.clear ();
        o.dropPreviewBeat = drops.dropPreviewBeat;
        o.dropPreviewTranspose = drops.dropPreviewTranspose;
        o.dropMouseX = drops.dropPreviewX;
        o.dropMouseY = drops.dropPreviewY;
    }
    // 120 stands in when no host supplies a tempo.
    v.runner.tempoBpm = host != nullptr ? host->tempoBpm () : 120.0;

    auto& shown = v.panels;
    shown.helpBarOpen = panels.helpBarOpen;
    shown.designPanelOpen = designPanel.open;
    shown.preferencesOpen = panels.preferencesOpen;
    shown.cameraSettingsOpen = panels.cameraSettingsOpen;
    shown.shortcutsOverlayOpen = panels.shortcutsOverlayOpen;
    shown.exportModalOpen = panels.exportModalOpen;
    shown.linkPanelOpen = panels.linkPanelOpen;
    // The help bar's contents are gathered only while it is open; a closed bar keeps its old
    // values, with helpBarOpen telling that they are not shown.
    if (panels.helpBarOpen)
    {
        // A tab outside 0..6 is pulled to the nearest end, so 9 becomes 6, before it is used to
        // pick the rows.
        shown.helpBarTab = juce::jlimit (0, 6, HelpBarClicks::currentTab);
        shown.helpBarScale = currentUiScale ();
        shown.helpRows = HelpBarClicks::rowsFor (shown.helpBarTab);
        shown.helpHoverButton = helpBar.hoverButton;
        shown.helpRendererRowOpen = helpBar.laggyRowOpen;
        shown.showQuickStartOnOpen = AppSettings::instance ().showQuickStartOnOpen;
        shown.softwareRenderer = AppSettings::instance ().useSoftwareRenderer;
    }
    shown.exportButtonPressed = chrome.exportButtonPressed;
    shown.exportButtonHover = gestures.dragMidiHovered;
    // Falls back to the right edge of the keys column when the expression panel is hidden, so
    // expressionPanel is dereferenced only when it is visible.
    shown.expressionPanelRight =
        isExpressionPanelVisible () ? (float) toolWindows.expressionPanel->getRight () : (float) geometry.keysWidth;
    auto& corner = v.chrome;
    corner.hostBypassed = host != nullptr && host->isHostBypassed ();
    corner.computerKeyboardMode = keyboardNotes.computerKeyboardMidiOn;
    corner.recordArmed = host != nullptr && host->isRecordArmed ();
    corner.recArmPanelOpen = panels.recArmPanelOpen;
    corner.playbackOffsetMs = host != nullptr ? host->playbackOffsetMs () : 0;
    corner.otherInstances = host != nullptr ? host->countOthers () : 0;
    corner.synthSwapOpen = panels.synthSwapOpen;
    corner.synthSwapRestore = panels.synthSwapRestore;
    corner.synthSwapTargetName = panels.synthSwapTargetName;
    auto& modes = v.modes;
    modes.timeSnapOn = timeSnapping;
    modes.pitchSnapOn = pitchSnapping;
    // Asked for at paint time, so the view shows the modifiers held now and not those of the last
    // mouse event.
    const auto keysNow = juce::ModifierKeys::currentModifiers;
    modes.altDown = keysNow.isAltDown ();
    modes.ctrlDown = keysNow.isCtrlDown ();
    modes.tuningEnabled = tuneSnap.on;
    modes.tuningLoaded = tuningSnap.loadedPreset.has_value ();
    modes.tuningName = tuningSnap.loadedPreset.has_value () ? tuningSnap.loadedPreset->name : juce::String ();
    modes.scaleLockOn = scaleView.lock;
    v.navDock.popupBounds = chrome.navPopupBounds;
    // The speed panel belongs to the edit: it closes once another LFO (or none) is edited.
    if (auto& l = v.lfo; l.speedPanelNoteId != l.lfoEditNoteId || l.speedPanelIndex != l.lfoEditIndex)
        l.speedPanelNoteId = l.speedPanelIndex = -1;
    v.navDock.hoverButton = chrome.navBarHoverButton;
    // The icon paths are made once. An empty first path means none exist yet, as the loop fills
    // all of them together.
    if (v.toolIcons.paths[0].isEmpty ())
        for (int tool = 0; tool < RollIconArt::numTools; ++tool)
            v.toolIcons.paths[(size_t) tool] = RollIconArt::toolPath (tool);
    // Unlike the shapes, the colour is read anew in every frame, so a change of theme shows at the
    // next paint.
    v.toolIcons.colour = Theme::get ().textColour ();
    if (v.toolIcons.gearIcon.isEmpty ())
        v.toolIcons.gearIcon = juce::Drawable::parseSVGPath (
            "M12.22 2h-.44a2 2 0 0 0-2 2v.18a2 2 0 0 1-1 1.73l-.43.25a2 2 0 0 1-2 0l-.15-.08a2 2 0 0 "
            "0-2.73.73l-.22.38a2 2 "
            "0 0 0 .73 2.73l.15.1a2 2 0 0 1 1 1.72v.51a2 2 0 0 1-1 1.74l-.15.09a2 2 0 0 0-.73 2.73l.22.38a2 2 0 0 0 "
            "2.73.73l.15-.08a2 2 0 0 1 2 0l.43.25a2 2 0 0 1 1 1.73V20a2 2 0 0 0 2 2h.44a2 2 0 0 0 2-2v-.18a2 2 0 0 1 "
            "1-1.73l.43-.25a2 2 0 0 1 2 0l.15.08a2 2 0 0 0 2.73-.73l.22-.39a2 2 0 0 0-.73-2.73l-.15-.08a2 2 0 0 "
            "1-1-1.74v-.5a2 "
            "2 0 0 1 1-1.74l.15-.09a2 2 0 0 0 .73-2.73l-.22-.38a2 2 0 0 0-2.73-.73l-.15.08a2 2 0 0 1-2 0l-.43-.25a2 2 "
            "0 0 "
            "1-1-1.73V4a2 2 0 0 0-2-2z M15 12a3 3 0 1 1-6 0 3 3 0 0 1 6 0");
    // Testing the closed lock is enough for both, since they are made together. They share the
    // body and differ in the shackle.
    if (v.toolIcons.lockClosedIcon.isEmpty ())
    {
        static constexpr const char* body = "M5 11h14a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-7a2 2 0 0 1 2-2z ";
        v.toolIcons.lockClosedIcon = juce::Drawable::parseSVGPath (juce::String (body) + "M7 11V7a5 5 0 0 1 10 0v4");
        v.toolIcons.lockOpenIcon = juce::Drawable::parseSVGPath (juce::String (body) + "M7 11V7a5 5 0 0 1 9.9-1");
    }
    // The overlay's table follows the bindings at once; it is made only while it shows.
    if (panels.shortcutsOverlayOpen)
    {
        auto& o = v.shortcuts;
        const auto& registry = ShortcutRegistry::instance ();
        o.search = panels.shortcutSearchText;
        o.category = panels.shortcutOverlayIndex;
        o.scroll = panels.shortcutListScroll;
        o.customize = panels.shortcutEditorOpen;
        o.customizeTab = panels.shortcutCustomizeTab;
        o.rebindActive = panels.shortcutCaptureArmed;
        o.rebindAction = panels.shortcutEditAction;
        o.rebindSecond = panels.shortcutCaptureAlt;
        o.status = panels.shortcutEditorStatus;
        o.thumbDragging = shortcutEditor.scrollDragActive;
        o.thumbHovered = panels.shortcutThumbHovered;
        o.rows = buildShortcutRows (registry);
        o.keyRows = buildShortcutKeyRows (registry);
        o.modifierRows = buildShortcutModifierRows (registry);
    }
    auto& bar = v.quickBar;
    bar.collapsed = quickBarCollapsed;
    bar.flipMode = quickBar.lastFlip;
    // helpBarArea was set at the end of an earlier paint, as this runs before the help bar is laid
    // out again. -1 means there is no bar to keep clear of.
    bar.helpBarTop = panels.helpBarOpen && ! menus.helpBarArea.isEmpty () ? menus.helpBarArea.getY () : -1.0f;
    bar.extensionsChecked = chrome.extensionsNoticed;
    bar.extensionsButtonShown = chrome.extensionsButtonShown;
    // The first expanded bar looks at the extensions once: this frame lays out nine buttons, and
    // the repaint it asks for has the Extensions button.
    if (! quickBarCollapsed && ! chrome.extensionsNoticed)
        markExtensionsChanged ();
    bar.expressionPanelActive = isExpressionPanelVisible ();
    bar.extensionPanelOpen = toolWindows.extState != nullptr && toolWindows.extState->openToolPanel != nullptr;
    // The keys column's resize strip leaves the lane panel's title button, where it last painted, to it.
    geometry.expressionButtonBounds = rollView.lanePanel.layout.toggle;
    if (v.toolIcons.linkIcon.isEmpty ())
        v.toolIcons.linkIcon = VoiceStyle::gridIconPath ();
    // The root has to be known before the degree texts are filled, since those are counted from
    // it. Both need the synced notes and selection, which preparePaint has brought in before.
    keys.tuningRoot = keysTuningRoot (*this);
    fillKeyDegreeTexts (*this, keys);
    v.fonts = RollFonts::installed (currentUiScale ());
    v.imageBaseBeats = frameState.baseBeats;
    v.frameMs = tick.clockMs ();

    v.soloInForce = host != nullptr && host->getSoloCount () > 0;
    v.monoBendOutput = host != nullptr && host->outputMode () == OutputMode::monoBend;
    v.linkEditTint = host != nullptr ? host->linkedInstanceColour () : 0;
    // A take being written while the roll reads it is drawn at the next frame.
    v.liveTakesShown = host != nullptr && host->isRecordArmed () && host->readLiveTakes (v.liveTakes);

    const auto& windows = toolWindows;
    v.lfoDialogShown = windows.lfoDialog != nullptr && windows.lfoDialog->isVisible ();
    v.lfoDialogLfoIndex = lfoWindow.editedLfoIndex ();
    lfoWindow.fillView (v.lfo);
    v.lfo.chopDialogOpen = windows.chopDialog != nullptr;
    scans.fillView (v);
    v.hoveredPointNoteId = gestures.hoverPointNoteId;
    v.hoveredPointIndex = gestures.hoverPointIndex;
    v.quantizeDialogOpen = windows.quantizeDialog != nullptr;
    v.expressionPanelShown = windows.isExpressionPanelVisible ();
    // The help bar takes precedence: while it is open, the states panel counts as not shown.
    v.statesPanelShown = panels.statesPanelOpen && ! panels.helpBarOpen;
    v.linkPanelShown = panels.linkPanelShown ();
    v.mpeRecordModalOpen = panels.mpeRecordModalOpen;
    v.tuningSnapModalOpen = panels.tuningSnapModalOpen;
    v.playbackSettingsOpen = panels.playbackSettingsOpen;
    {
        // A grabbed point of the note being edited is labelled while it drags.
        const auto& drag = gestures.pointDrag;
        // The drag must belong to the focused note; in every other case the index is -1, so no
        // stale point is labelled.
        v.gestures.pitchPointDragActive = drag.active && drag.noteId >= 0 && drag.noteId == v.focusedNoteId;
        v.gestures.pitchPointDragIndex = v.gestures.pitchPointDragActive ? drag.index : -1;
        // A moved note's points are labelled while it moves.
        v.gestures.noteMoveActive = gestures.move.active && gestures.move.noteId >= 0;
        v.gestures.movedNoteId = v.gestures.noteMoveActive ? gestures.move.noteId : -1;
    }
    fillPointRatioNames (pointerContext, tuningSnap);
    lanePanel.refreshView ();
}

// Brings geometry and view up to date before the first stage. Scale and margin come first, then
// the model sync, the row fold and the timeline length, then refreshView and the background, and
// the camera last. Each step uses results of earlier ones, so the order should stay.
void PianoRollEditor::preparePaint (juce::Graphics& g)
{
    // A scale set elsewhere (another window, a test, a restored setting) reaches the strips as it
    // reaches the fonts below.
    if (const float scale = currentUiScale (); geometry.uiScale != scale)
    {
        geometry.uiScale = scale;
        geometry.updateHeaderLayout ();
    }
    // The margin before beat 0 follows the preference however it was changed; the clamps below
    // and every scroll gesture read it from here.
    geometry.viewBeforeBarOne = AppSettings::instance ().viewBeforeBarOne;
    syncFromModel ();
    design.followPrimarySelection (rollView.focusedNoteId);
    rollView.pitchColourGlobal = getExprPitch ().global;
    rollView.pitchColourMin = getExprPitch ().min;
    rollView.pitchColourMax = getExprPitch ().max;
    // Told whether a mouse button is held, as refolding the rows during a press would move them
    // under the pointer.
    refoldRows (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown ());

    // Timeline length: a longer timeline keeps the visible beats by zooming in with it, unless
    // the user asked for the view to grow.
    const auto& settings = AppSettings::instance ();
    // zoomX is relative to the whole timeline, so it has to grow with it. Going from 32 to 64
    // beats, a zoomX of 1.5 becomes 3 and the same beats stay in view.
    const int n = timelineViewBeats ();
    const int old = geometry.timelineBeats;
    const bool dragging = gestures.movesNotes ();
    if (dragging)
    {
        // While notes are being dragged the timeline only grows. A shorter length waits until the
        // drag is over, so the scale does not shift back and forth under the pointer.
        if (n > old && old >= 1)
        {
            geometry.zoomX *= (float) n / (float) old;
            geometry.timelineBeats = n;
        }
    }
    else
    {
        // A shorter timeline leaves zoomX as it is; the clamp below brings it back into range if
        // needed.
        if (! settings.autoExpandTimeline && n > old && old > 0)
            geometry.zoomX *= (float) n / (float) old;
        geometry.timelineBeats = n;
    }
    geometry.clampZoomX ();
    refreshView ();

    painter.fillBackground (g, RollTheme::themeBackgroundColour ());
    painter.markPaintStage ("prep: fillAll(background)");

    // Follow camera.
    const float visible = geometry.visibleBeats ();
    // 0 when the whole timeline fits the view, so the clamp below never gets a negative limit.
    const float maxScroll = juce::jmax (0.0f, (float) geometry.timelineBeats - visible);
    const int followMode = rollView.followMode;
    if (followMode != 0 && rollView.isPlaying.load ())
    {
        // Puts the playhead in the middle of the view. With 16 beats visible and the playhead at
        // 20, the scroll is 12. It is not clamped here, so at beat 4 it is -4 and the playhead
        // still stays centred.
        geometry.scrollX = (float) rollView.displayedPlayheadBeat () - visible / 2.0f;
        // A path needs two points or more to lead the camera; with fewer, the vertical scroll
        // stays where it was.
        if (followMode == 2 && cameraPath.size () >= 2)
            geometry.scrollY =
                geometry.clampScrollY ((float) cameraPathValueAt (rollView.displayedPlayheadBeat ()) + 55.0f);
        if (followMode == 3 && followNoteId >= 0)
        {
            const double p = rollView.playheadBeat.load ();
            for (const auto& note : rollView.notes)
                if (note.id == followNoteId)
                {
                    // The camera follows from one beat before the note to one beat after it. For a
                    // note at 8 with a length of 4 that is beat 7 to 13; outside it the vertical
                    // scroll rests.
                    if (p >= note.start - 1.0 && p <= note.start + note.len + 1.0)
                    {
                        // The pitch includes the bend at this beat, so the camera moves along the
                        // curve and not just to the note's row.
                        const double pitch = note.nn + note.pitchOffsetAtBeat (p);
                        const float rows = geometry.visibleRows ();
                        const float total = (float) geometry.rowCount ();
                        // Centres the pitch but stays within the rows. With 128 rows and 40
                        // visible the limits are 0 and 88, so a row position of 10 wants -10 and
                        // gets 0.
                        const float target = juce::jlimit (0.0f, juce::jmax (0.0f, total - rows),
                                                           (float) geometry.pitchToRowPosition (pitch) - rows / 2.0f);
                        // Covers part of the remaining way in each paint: all of it at smoothing
                        // 0, 51 percent at 0.5 and 2 percent at 1. The factor never reaches 0, so
                        // the camera cannot get stuck.
                        geometry.scrollY +=
                            (1.0f - 0.98f * settings.cameraFollowSmoothing) * (target - geometry.scrollY);
                    }
                    break;
                }
        }
        const float k = settings.cameraShake;
        if (k > 0.0f)
        {
            const double t = tick.clockMs () * 0.001;
            constexpr double tau = 6.2832;
            // Three sines at unrelated speeds, so the motion does not visibly repeat. Their
            // weights add up to 1, which limits a frame's offset to 1.5 x k rows here and 0.8 x k
            // beats for scrollX.
            geometry.scrollY +=
                (float) (1.5 * k
                         * (0.3 * std::sin (tau * 1.41 * t + 2.3) + 0.5 * std::sin (tau * 0.37 * t + 1.7)
                            + 0.2 * std::sin (tau * 4.13 * t + 0.9)));
            geometry.scrollX += (float) (0.8 * k
                                         * (0.3 * std::sin (tau * 1.17 * t) + 0.5 * std::sin (tau * 0.31 * t)
                                            + 0.2 * std::sin (tau * 3.73 * t)));
        }
        // Keeps the scroll of the last followed frame and arms the one-time restore in the branch
        // below.
        frameState.savedScrollX = geometry.scrollX;
        frameState.savedScrollY = geometry.scrollY;
        frameState.cameraScrollRestored = false;
    }
    else
    {
        // With following switched off, a pending restore is dropped, so switching it on again
        // later while stopped does not jump to an old place.
        if (followMode == 0)
            frameState.cameraScrollRestored = true;
        else if (! frameState.cameraScrollRestored)
        {
            // The first paint after playback stops puts the camera back where it last stood. The
            // flag then stays set, so the user can scroll freely from there.
            geometry.scrollX = frameState.savedScrollX;
            geometry.scrollY = frameState.savedScrollY;
            frameState.cameraScrollRestored = true;
        }
        geometry.scrollX = geometry.clampScrollX (geometry.scrollX, maxScroll);
    }
}

// Gives the playheads to draw. The roll's own song cursors win when they are on; otherwise the
// host's trigger voices are translated into slots of the same kind. Without a host the song
// cursors are returned as they are, switched off.
SongPlayback PianoRollEditor::playingSlots () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (songCursors.on || host == nullptr)
        return songCursors;
    // Poly trigger playback: each voice plays its cue with a playhead of its own.
    SongPlayback slots;
    std::array<CuePlayhead, 8> voices;
    // The voices are read only after the host reports success; otherwise the slots go back in
    // their default state.
    if (! host->triggerPlayheads (voices))
        return slots;
    slots.on = true;
    slots.clipLoop = true;
    // Voice i goes into slot i even when it is inactive, so a voice keeps its slot for as long as
    // it plays.
    for (size_t i = 0; i < voices.size (); ++i)
        slots.slots[i] = {voices[i].active, voices[i].origin,   voices[i].cueBeat,
                          voices[i].length, voices[i].loopBack, voices[i].colour};
    return slots;
}

} // namespace quirkstave
