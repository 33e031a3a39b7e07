#include "gui/roll/RollTick.h"
#include "model/ThreadContract.h"

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/ExpressionFold.h"
#include "gui/roll/HostMarkerRepaint.h"
#include "gui/roll/RollAudition.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollExpressionPanel.h"
#include "gui/roll/RollIconArt.h"
#include "gui/roll/RollLaneLfoRefresh.h"
#include "gui/roll/RollLaneLfos.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollStates.h"
#include "gui/roll/RollStrikeLabels.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/TickCalls.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"

#include "appearance/Theme.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

std::vector<juce::Rectangle<int>> hostMarkerRepaintAreas (const RollGeometry& geometry, int rollWidth, double from,
                                                          double to)
{
    std::vector<juce::Rectangle<int>> areas;
    const auto noteArea = geometry.noteArea ();
    for (const double beat : {from, to})
    {
        const float x = geometry.beatToX (beat);
        if (std::isfinite (x) && std::abs (x) < 1.0e6f)
            areas.push_back (juce::Rectangle<float> (x - 5.0f, noteArea.getY (), 10.0f, noteArea.getHeight ())
                                 .getSmallestIntegerContainer ());
        if (const auto marker = navBarPlayheadMarkerBounds (beat, geometry.headerNavRowHeight > 0,
                                                            (int) geometry.timelineBeats, rollWidth, geometry.keysWidth,
                                                            geometry.headerToolRowHeight, geometry.headerNavRowHeight);
            ! marker.isEmpty ())
            areas.push_back (marker);
    }
    return areas;
}

namespace
{
// An edit the user has not finished: a drag of the roll, a press held on it or its panels, the
// Note Design picker or range guide dragged, a preferences slider held, or typing in a field.
bool interactionBusy (const TickParts& parts, const TickCalls& calls)
{
    const auto& design = parts.noteDesignPanel;
    if (calls.isPointerDragActive () || parts.ctx.surface.isMouseButtonDown (true) || design.design.designDraggingSV
        || design.design.designDraggingHue || design.pitchRangeGrab != 0 || parts.preferences.heldSlider >= 0
        || parts.preferences.thumbDragging)
        return true;
    auto* focused = juce::Component::getCurrentlyFocusedComponent ();
    return dynamic_cast<juce::TextEditor*> (focused) != nullptr && parts.ctx.surface.isParentOf (focused);
}
} // namespace

bool RollTick::step ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto nowMsCounter = msCounter ();
    auto& geometry = parts.ctx.view.geometry;
    auto* const host = hostSlot.host;
    auto& sequence = parts.ctx.edits.sequence ();
    auto& gestures = parts.gestures;

    parts.audition.clearHeldPreviewAfterNull ();
    parts.expression.updateExpressionAddChip ();

    calls.updateStrikeLabels ();
    parts.states.pollStateSwitch ();
    // The Stamp's chord build target follows the selection.
    // Another tool's selection is only noted, so switching to the Stamp is no change.
    const bool selectionMoved = parts.stampSound.selectionChanged (parts.ctx.view.selectedNoteIds);
    if (parts.ctx.view.currentTool == 5)
    {
        updateChordBuildTarget (parts.chordBuild);
        if (selectionMoved)
            parts.stampSound.selectionChangeAudition ();
        else
            parts.stampSound.updateChordGhost ();
    }
    else if (selectionMoved)
        parts.stampSound.updateChordGhost (); // no target here: the next one only appears

    // The equation's preview notes are mixed into the pattern again once the pattern changed.
    if (host != nullptr && parts.toolWindows.equationDialog != nullptr)
        host->refreshPreviewOverlay ();

    // A running MTS-ESP master is asked every 8th tick whether its tuning moved.
    if (parts.ctx.view.tuningSourceId == 900000 && ++mtsPollCounter > 7)
    {
        mtsPollCounter = 0;
        calls.pollMtsTuning ();
    }

    // The playhead's old and new columns, also when no frame callback of the window repaints it.
    if (parts.ctx.view.isPlaying.load ())
    {
        const double beat = parts.ctx.view.playheadBeat.load ();
        if (std::abs (beat - drawnPlayheadBeat) > 0.000001)
        {
            if (drawnPlayheadBeat >= 0.0)
                calls.repaintNoteAreaColumn (geometry.beatToX (drawnPlayheadBeat));
            calls.repaintNoteAreaColumn (geometry.beatToX (beat));
            drawnPlayheadBeat = beat;
        }
    }

    // The header tip shows once its time has come (the header-tip stage draws it).
    const bool headerTipWaiting = parts.ctx.panels.headerTipWaiting ();
    if (headerTipWaiting && hiResMs () >= parts.ctx.panels.headerTip.showAt)
        parts.ctx.surface.repaint ();

    // Scan layers that follow the tempo, also while a Perform stroke holds the rest of the tick back.
    parts.scans.followTempo (host != nullptr ? host->tempoBpm () : 0.0, hiResMs ());

    // Solo count: the processor learns it without refreshing the engine's note view.
    if (host != nullptr)
    {
        const auto& notes = parts.ctx.view.notes;
        const int solo = (int) std::count_if (notes.begin (), notes.end (), [] (const NoteData& n) { return n.solo; });
        if (solo != host->getSoloCount ())
            host->setSoloCount (solo, false);
    }

    // Theme: the tinted art follows the skin, the Pencil the skin's note colour.
    if (calls.iconArt ().build (Theme::get ()))
    {
        parts.ctx.surface.setMouseCursor (parts.cursors.forTool (parts.ctx.view.currentTool, calls.iconArt ()));
        parts.ctx.surface.repaint ();
    }
    else if (parts.cursors.pencilStale ())
        calls.rebuildPencilCursor ();

    stepExpressionPanelFold (*this, parts.ctx.view.geometry, parts.ctx.surface);

    if (gestures.is (GestureKind::none) && host != nullptr)
        host->setNotesBeingDragged (false);

    // Arming opens the panel under the REC ARMED chip, disarming closes it.
    if (host != nullptr)
        if (const bool armed = host->isRecordArmed (); armed != recArmSeen)
        {
            parts.ctx.panels.recArmPanelOpen = recArmSeen = armed;
            parts.ctx.surface.repaint ();
        }

    // Following the host's meter: a meter it reported is taken once nothing plays (the notice
    // tells when it must wait).
    bool hostMeterWaits = false;
    if (host != nullptr && host->followsHostTimeSignature ())
    {
        const auto [numerator, denominator] = host->hostTimeSignature ();
        if (numerator > 0
            && (numerator != parts.ctx.calls.viewSettings ().timeSigNumerator
                || denominator != parts.ctx.calls.viewSettings ().timeSigDenominator))
        {
            hostMeterWaits = host->isHostPlaying () || host->isTransportRunning ();
            if (! hostMeterWaits)
                parts.menus.showHostTimeChangeNotice (numerator, denominator, true);
        }
    }

    // Host stop marker, in a plug-in while the roll does not play.
    if (host != nullptr && host->isPlugin () && ! parts.ctx.view.isPlaying.load ())
        if (const auto beats = host->hostPositionBeats ())
        {
            const double w = *beats - (playbackStartBar - 1.0) * parts.ctx.calls.beatsPerBar ();
            if (std::abs (w - hostMarkerBeat) > 0.000001)
            {
                for (const auto& area :
                     hostMarkerRepaintAreas (geometry, parts.ctx.surface.getWidth (), hostMarkerBeat, w))
                    parts.ctx.surface.repaint (area);
                hostMarkerBeat = w;
                if (parts.ctx.view.followMode != 0 && w >= 0.0)
                {
                    const float v = (float) geometry.timelineBeats / geometry.zoomX;
                    if (w < geometry.scrollX + 0.1f * v || w > geometry.scrollX + 0.9f * v)
                    {
                        geometry.scrollX = geometry.clampScrollX (
                            (float) w - 0.5f * v, juce::jmax ((float) geometry.timelineBeats - v, 0.0f));
                        parts.ctx.surface.repaint ();
                    }
                }
            }
        }

    beatsPerBarCache = parts.ctx.calls.beatsPerBar ();

    // The REC ARMED chip pulses while armed.
    if (host != nullptr && host->isRecordArmed () && ! parts.ctx.painted.recArmChipBounds.isEmpty ())
        parts.ctx.surface.repaint (parts.ctx.painted.recArmChipBounds.expanded (2.0f).getSmallestIntegerContainer ());

    // Model changes: a smart-link group left with one note dissolves.
    if (const auto version = sequence.getVersion (); version != seenModelVersion && gestures.is (GestureKind::none))
    {
        if (sequence.dissolveLoneSmartLinks ())
        {
            parts.ctx.edits.syncFromModel ();
            parts.ctx.surface.repaint ();
        }
        // The focused note of a smart-link group carries its edit to the others.
        if (const int id = parts.ctx.view.focusedNoteId; id >= 0)
            if (const auto* note = parts.ctx.edits.findCachedNote (id); note != nullptr && note->sgrp >= 1)
            {
                const auto before = sequence.getVersion ();
                sequence.rebaseNoteOnFirstPointClamped (id);
                sequence.syncSmartLinkedNotes (id);
                if (sequence.getVersion () != before)
                {
                    parts.ctx.edits.syncFromModel ();
                    parts.ctx.surface.repaint ();
                }
            }
        seenModelVersion = sequence.getVersion ();
    }

    parts.ctx.edits.syncLanesFromModel ();
    parts.lanePanel.tick ();
    parts.ctx.edits.syncFromModel ();
    if (! calls.isPointerDragActive ())
        refreshLaneLfoDialogFromModel (parts.ctx.view, parts.laneLfos, parts.lfoWindow);

    // A Link edit of another instance follows this roll's edits.
    if (host != nullptr && ! interactionBusy (parts, calls))
    {
        host->followNoteLink ();
        if (++linkPollCounter > 7)
        {
            linkPollCounter = 0;
            if (host->countOthers () > 0 || parts.ctx.panels.linkPanelShown ())
                parts.ctx.surface.repaint ();
        }
    }

    if (linkNoticeAlpha > 0.0f)
    {
        linkNoticeAlpha -= 0.025f;
        if (linkNoticeAlpha <= 0.0f)
        {
            linkNoticeAlpha = 0.0f;
            linkNotice.clear ();
        }
        parts.ctx.surface.repaint ();
    }

    gestures.completeHolds (nowMsCounter);
    parts.clicks.openHeldContextMenus (nowMsCounter);
    parts.stampSound.step ();
    // While the Perform tool paints, the tick does nothing else.
    if (parts.perform.step ())
        return true;

    // Keys of the MIDI input: the keys column is repainted when they change.
    if (host != nullptr)
    {
        const auto held = host->heldInputNotes ();
        if (held != heldInputNotes)
        {
            heldInputNotes = held;
            parts.ctx.surface.repaint (0, geometry.headerHeight, geometry.keysWidth + 4,
                                       juce::jmax (0, parts.ctx.surface.getHeight () - geometry.headerHeight));
        }
    }

    // Scan layers: the end of an analysis, and the tick keeps running while any layer analyses.
    const bool analysing = parts.scans.finishScans ();

    // Idle: nothing moves, so the tick stops until something starts it again. A master followed
    // may retune at any time, so its poll keeps the tick going.
    return analysing || calls.followsMtsMaster () || parts.ctx.view.isPlaying.load () || heldInputNotes[0] != 0
           || heldInputNotes[1] != 0 || gestures.holdPending () || parts.clicks.timedPressPending ()
           || parts.stampSound.keepsTickRunning () || linkNoticeAlpha > 0.0f || ! calls.bottomPanelSettled ()
           || parts.toolWindows.isExpressionPanelVisible () || headerTipWaiting || parts.scans.tempoChangedAt > 0.0
           || parts.perform.strokeStartRequest || parts.strikeLabels.active () || hostMeterWaits
           || parts.audition.heldReleaseTime > 0.0;
}

void startExpressionPanelFold (RollTick& tick)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    tick.bottomPanelAnimMs = tick.msCounter ();
    tick.restart ();
}

bool expressionPanelSettled (const RollGeometry& geometry) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return geometry.expressionPanelReveal == (geometry.expressionPanelOpen ? 1.0f : 0.0f);
}

bool stepExpressionPanelFold (RollTick& tick, RollGeometry& geometry, juce::Component& roll)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto now = tick.msCounter ();
    if (expressionPanelSettled (geometry))
    {
        tick.bottomPanelAnimMs = now;
        return false;
    }
    const double dt = (double) (juce::uint32) (now - tick.bottomPanelAnimMs) * 0.001;
    tick.bottomPanelAnimMs = now;
    geometry.expressionPanelReveal = stepLaneReveal (geometry.expressionPanelReveal, geometry.expressionPanelOpen, dt);
    roll.repaint ();
    return true;
}

void RollTick::restart ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! calls.isTimerRunning ())
        calls.startTimer (intervalMs);
}

void RollTick::restartAt (int ms)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    calls.startTimer (ms);
}

bool RollTick::timingOn () const noexcept
{
    if (timingFlagOverride != nullptr)
        return timingFlagOverride->load (std::memory_order_relaxed);
    return hostSlot.host != nullptr && hostSlot.host->isTimingOn ();
}

} // namespace quirkstave
