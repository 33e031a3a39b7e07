#include "roll/RollTick.h"
#include "model/ThreadContract.h"

#include "roll/ExpressionFold.h"
#include "roll/HostMarkerRepaint.h"
#include "roll/PianoRollEditor.h"
#include "roll/RollChordBuild.h"
#include "roll/RollLaneLfoRefresh.h"
#include "roll/RollToolWindowTypes.h"
#include "roll/paint/RollQueries.h"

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
bool interactionBusy (PianoRollEditor& roll)
{
    const auto& design = roll.noteDesignPanel;
    if (roll.isPointerDragActive () || roll.isMouseButtonDown (true) || design.design.draggingSV
        || design.design.draggingHue || design.pitchRangeGrab != 0 || roll.preferences.heldSlider >= 0
        || roll.preferences.thumbDragging)
        return true;
    auto* focused = juce::Component::getCurrentlyFocusedComponent ();
    return dynamic_cast<juce::TextEditor*> (focused) != nullptr && roll.isParentOf (focused);
}
} // namespace

bool RollTick::step ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto nowMsCounter = msCounter ();
    auto& geometry = roll.geometry;
    auto* const host = roll.host;
    auto& sequence = *roll.sequence;
    auto& gestures = roll.gestures;

    roll.audition.clearHeldPreviewAfterNull ();
    roll.expression.updateExpressionAddChip ();

    roll.updateStrikeLabels ();
    roll.states.pollStateSwitch ();
    // The Stamp's chord build target follows the selection.
    if (roll.rollView.currentTool == 5)
        updateChordBuildTarget (roll);

    // The equation's preview notes are mixed into the pattern again once the pattern changed.
    if (host != nullptr && roll.toolWindows.equationDialog != nullptr)
        host->refreshPreviewOverlay ();

    // A running MTS-ESP master is asked every 8th tick whether its tuning moved.
    if (roll.rollView.tuningSourceId == 900000 && ++mtsPollCounter > 7)
    {
        mtsPollCounter = 0;
        roll.pollMtsTuning ();
    }

    // The playhead's old and new columns, also when no frame callback of the window repaints it.
    if (roll.rollView.isPlaying.load ())
    {
        const double beat = roll.rollView.playheadBeat.load ();
        if (std::abs (beat - drawnPlayheadBeat) > 0.000001)
        {
            if (drawnPlayheadBeat >= 0.0)
                roll.repaintNoteAreaColumn (geometry.beatToX (drawnPlayheadBeat));
            roll.repaintNoteAreaColumn (geometry.beatToX (beat));
            drawnPlayheadBeat = beat;
        }
    }

    // The header tip shows once its time has come (the header-tip stage draws it).
    const bool headerTipWaiting = roll.panels.headerTipWaiting ();
    if (headerTipWaiting && hiResMs () >= roll.panels.headerTip.showAt)
        roll.repaint ();

    // Solo count: the processor learns it without refreshing the engine's note view.
    if (host != nullptr)
    {
        const auto& notes = roll.notes;
        const int solo = (int) std::count_if (notes.begin (), notes.end (), [] (const NoteData& n) { return n.solo; });
        if (solo != host->getSoloCount ())
            host->setSoloCount (solo, false);
    }

    // Theme: the tinted art follows the skin, the Pencil the skin's note colour.
    if (roll.iconArt.build (Theme::get ()))
    {
        roll.setMouseCursor (roll.cursors.forTool (roll.rollView.currentTool, roll.iconArt));
        roll.repaint ();
    }
    else if (roll.cursors.pencilStale ())
        roll.rebuildPencilCursor ();

    stepExpressionPanelFold (*this, roll.getGeometry (), roll);

    if (gestures.is (GestureKind::none) && host != nullptr)
        host->setNotesBeingDragged (false);

    // Arming opens the panel under the REC ARMED chip, disarming closes it.
    if (host != nullptr)
        if (const bool armed = host->isRecordArmed (); armed != recArmSeen)
        {
            roll.panels.recArmPanelOpen = recArmSeen = armed;
            roll.repaint ();
        }

    // Following the host's meter: a meter it reported is taken once nothing plays (the notice
    // tells when it must wait).
    bool hostMeterWaits = false;
    if (host != nullptr && host->followsHostTimeSignature ())
    {
        const auto [numerator, denominator] = host->hostTimeSignature ();
        if (numerator > 0 && (numerator != roll.timeSigNumerator || denominator != roll.timeSigDenominator))
        {
            hostMeterWaits = host->isHostPlaying () || host->isTransportRunning ();
            if (! hostMeterWaits)
                roll.menus.showHostTimeChangeNotice (numerator, denominator, true);
        }
    }

    // Host stop marker, in a plug-in while the roll does not play.
    if (host != nullptr && host->isPlugin () && ! roll.rollView.isPlaying.load ())
        if (const auto beats = host->hostPositionBeats ())
        {
            const double w = *beats - (playbackStartBar - 1.0) * roll.beatsPerBar ();
            if (std::abs (w - hostMarkerBeat) > 0.000001)
            {
                for (const auto& area : hostMarkerRepaintAreas (geometry, roll.getWidth (), hostMarkerBeat, w))
                    roll.repaint (area);
                hostMarkerBeat = w;
                if (roll.rollView.followMode != 0 && w >= 0.0)
                {
                    const float v = (float) geometry.timelineBeats / geometry.zoomX;
                    if (w < geometry.scrollX + 0.1f * v || w > geometry.scrollX + 0.9f * v)
                    {
                        geometry.scrollX = juce::jlimit (0.0f, juce::jmax ((float) geometry.timelineBeats - v, 0.0f),
                                                         (float) w - 0.5f * v);
                        roll.repaint ();
                    }
                }
            }
        }

    beatsPerBarCache = roll.beatsPerBar ();

    // The REC ARMED chip pulses while armed.
    if (host != nullptr && host->isRecordArmed () && ! roll.painter.painted.recArmChipBounds.isEmpty ())
        roll.repaint (roll.painter.painted.recArmChipBounds.expanded (2.0f).getSmallestIntegerContainer ());

    // Model changes: a smart-link group left with one note dissolves.
    if (const auto version = sequence.getVersion (); version != seenModelVersion && gestures.is (GestureKind::none))
    {
        if (sequence.dissolveLoneSmartLinks ())
        {
            roll.syncFromModel ();
            roll.repaint ();
        }
        // The focused note of a smart-link group carries its edit to the others.
        if (const int id = roll.rollView.focusedNoteId; id >= 0)
            if (const auto* note = roll.findCachedNote (id); note != nullptr && note->sgrp >= 1)
            {
                const auto before = sequence.getVersion ();
                sequence.rebaseNoteOnFirstPointClamped (id);
                sequence.syncSmartLinkedNotes (id);
                if (sequence.getVersion () != before)
                {
                    roll.syncFromModel ();
                    roll.repaint ();
                }
            }
        seenModelVersion = sequence.getVersion ();
    }

    roll.syncLanesFromModel ();
    roll.lanePanel.tick ();
    roll.syncFromModel ();
    if (! roll.isPointerDragActive ())
        refreshLaneLfoDialogFromModel (roll.rollView, roll.laneLfos, roll.lfoWindow);

    // A Link edit of another instance follows this roll's edits.
    if (host != nullptr && ! interactionBusy (roll))
    {
        host->followNoteLink ();
        if (++linkPollCounter > 7)
        {
            linkPollCounter = 0;
            if (host->otherInstanceCount () > 0)
                roll.repaint ();
        }
    }

    if (linkMessageAlpha > 0.0f)
    {
        linkMessageAlpha -= 0.025f;
        if (linkMessageAlpha <= 0.0f)
        {
            linkMessageAlpha = 0.0f;
            linkMessage.clear ();
        }
        roll.repaint ();
    }

    gestures.completeHolds (nowMsCounter);
    roll.clicks.completeTimedPresses (nowMsCounter);
    roll.stampSound.step ();
    // While the Perform tool paints, the tick does nothing else.
    if (roll.perform.step ())
        return true;

    // Keys of the MIDI input: the keys column is repainted when they change.
    if (host != nullptr)
    {
        const auto held = host->heldInputNotes ();
        if (held != heldInputNotes)
        {
            heldInputNotes = held;
            roll.repaint (0, geometry.headerHeight, geometry.keysWidth + 4,
                          juce::jmax (0, roll.getHeight () - geometry.headerHeight));
        }
    }

    // Scan layers: the tempo they follow, and the end of an analysis (each analyser's new picture
    // restarts the tick, so a finished one is seen).
    roll.scans.tick (host != nullptr ? host->tempoBpm () : 0.0, hiResMs ());

    // Idle: nothing moves, so the tick stops until something starts it again.
    return roll.rollView.isPlaying.load () || heldInputNotes[0] != 0 || heldInputNotes[1] != 0
           || gestures.holdPending () || roll.clicks.timedPressPending () || roll.stampSound.keepsTickRunning ()
           || linkMessageAlpha > 0.0f || ! roll.bottomPanelSettled () || roll.toolWindows.isExpressionPanelVisible ()
           || headerTipWaiting || roll.scans.tempoChangedAt > 0.0 || roll.perform.strokeStartRequest
           || roll.strikeLabels.active () || hostMeterWaits;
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

void PianoRollEditor::timerCallback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ProfileScope scope (tick, profile, "timer: roll");
    if (! tick.step ())
    {
        stopTimer ();
        repaint ();
    }
}

void RollTick::restart ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! roll.isTimerRunning ())
        roll.startTimer (intervalMs);
}

bool RollTick::timingOn () const noexcept
{
    if (timingFlagOverride != nullptr)
        return timingFlagOverride->load (std::memory_order_relaxed);
    return roll.host != nullptr && roll.host->isTimingOn ();
}

} // namespace quirkstave
