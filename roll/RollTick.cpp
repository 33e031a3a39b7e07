#include "roll/PianoRollEditor.h"

#include "appearance/Theme.h"
#include "model/NoteSequenceEdit.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// The held side keeps its handle; the other becomes its mirror. A non-zero side is the in-handle.
void linkHandles (PitchPoint& p, int side) noexcept
{
    if (side != 0)
        p.hox = -p.hix, p.hoy = -p.hiy;
    else
        p.hix = -p.hox, p.hiy = -p.hoy;
    p.broken = false;
}
} // namespace

void PianoRollEditor::timerCallback ()
{
    ProfileScope scope (*this, "timer: roll");
    const auto nowMsCounter = juce::Time::getMillisecondCounter ();

    // The header tip shows once its time has come (the header-tip stage draws it).
    const bool headerTipWaiting = headerTip.heading.isNotEmpty () && ! headerTip.visible;
    if (headerTipWaiting && juce::Time::getMillisecondCounterHiRes () >= headerTip.showAt)
        repaint ();

    // Solo count: the processor learns it without refreshing the engine's note view.
    if (host != nullptr)
    {
        const int solo = (int) std::count_if (notes.begin (), notes.end (), [] (const NoteData& n) { return n.solo; });
        if (solo != host->getSoloCount ())
            host->setSoloCount (solo, false);
    }

    // Theme: the tinted art follows the skin.
    if (iconArt.build (Theme::get ()))
    {
        setMouseCursor (iconArt.cursorFor (rollView.currentTool));
        repaint ();
    }

    // Bottom panel slide: 0.17 s for the whole way, a stall advances at most 0.1 s.
    const float target = geometry.expressionPanelOpen ? 1.0f : 0.0f;
    if (geometry.expressionPanelReveal != target)
    {
        const float d = juce::jlimit (0.0f, 0.1f, (float) (nowMsCounter - bottomPanelAnimMs) * 0.001f);
        bottomPanelAnimMs = nowMsCounter;
        const float step = d / 0.17f;
        auto& anim = geometry.expressionPanelReveal;
        anim = anim < target ? juce::jmin (target, anim + step) : juce::jmax (target, anim - step);
        repaint ();
    }
    else
        bottomPanelAnimMs = nowMsCounter;

    if (activeGesture == 0 && host != nullptr)
        host->setNotesBeingDragged (false);

    // Arming opens the panel under the REC ARMED chip, disarming closes it.
    if (host != nullptr)
        if (const bool armed = host->isRecordArmed (); armed != recArmSeen)
        {
            recArmPanelOpen = recArmSeen = armed;
            repaint ();
        }

    // Host stop marker, in a plug-in while the roll does not play.
    if (host != nullptr && host->isPlugin () && ! rollView.isPlaying.load ())
        if (const auto beats = host->hostPositionBeats ())
        {
            const double w = *beats - (playbackStartBar - 1.0) * beatsPerBar ();
            if (std::abs (w - hostMarkerBeat) > 0.000001)
            {
                const auto area = geometry.noteArea ();
                for (const double beat : {hostMarkerBeat, w})
                {
                    const float x = geometry.beatToX (beat);
                    if (std::isfinite (x) && std::abs (x) < 1.0e6f)
                        repaint (juce::Rectangle<float> (x - 5.0f, area.getY (), 10.0f, area.getHeight ())
                                     .getSmallestIntegerContainer ());
                }
                hostMarkerBeat = w;
                if (rollView.followMode != 0 && w >= 0.0)
                {
                    const float v = (float) geometry.timelineBeats / geometry.zoomX;
                    if (w < geometry.scrollX + 0.1f * v || w > geometry.scrollX + 0.9f * v)
                    {
                        geometry.scrollX = juce::jlimit (0.0f, juce::jmax ((float) geometry.timelineBeats - v, 0.0f),
                                                         (float) w - 0.5f * v);
                        repaint ();
                    }
                }
            }
        }

    beatsPerBarCache = beatsPerBar ();

    // Model changes: a smart-link group left with one note dissolves.
    if (const auto version = sequence->getVersion (); version != seenModelVersion && activeGesture == 0)
    {
        if (sequence->dissolveLoneSmartLinks ())
        {
            syncFromModel ();
            repaint ();
        }
        seenModelVersion = sequence->getVersion ();
    }

    syncLanesFromModel ();
    bottomPanelHeaderHeight = (int) (40.0f * juce::jmax (1.0f, 1.0f + 0.4f * (uiScaleFactor () - 1.0f)));
    syncFromModel ();

    // A Link edit of another instance follows this roll's edits.
    if (host != nullptr && activeGesture == 0)
    {
        host->followNoteLink ();
        if (++linkPollCounter > 7)
        {
            linkPollCounter = 0;
            if (host->otherInstanceCount () > 0)
                repaint ();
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
        repaint ();
    }

    completeHolds (nowMsCounter);

    // Keys of the MIDI input: the keys column is repainted when they change.
    if (host != nullptr)
    {
        const auto held = host->heldInputNotes ();
        if (held != heldInputNotes)
        {
            heldInputNotes = held;
            repaint (0, geometry.headerHeight, geometry.keysWidth + 4,
                     juce::jmax (0, getHeight () - geometry.headerHeight));
        }
    }

    // Idle: nothing moves, so the tick stops until something starts it again.
    const bool idle = ! rollView.isPlaying.load () && heldInputNotes[0] == 0 && heldInputNotes[1] == 0
                      && ! pointSelectHoldArmed && ! noteMenuHoldArmed && rollView.hold.action == 0
                      && ! (linkMessageAlpha > 0.0f) && bottomPanelSettled () && ! isExpressionPanelVisible ()
                      && ! headerTipWaiting;
    if (idle)
    {
        stopTimer ();
        repaint ();
    }
}

void PianoRollEditor::completeHolds (juce::uint32 nowMsCounter)
{
    if (rollView.hold.action != 0 && ! rollView.hold.armed && nowMsCounter - rollView.hold.startMs > 399)
    {
        const int kind = std::exchange (rollView.hold.action, 0), id = rollView.hold.targetId,
                  index = rollView.hold.pointIndex, side = rollView.hold.handleSide;
        rollView.hold.armed = false;
        if (kind == 1 && handleDragActive && handleDragNoteId == id && handleDragPointIndex == index)
        {
            bool linked = false, found = false;
            {
                NoteSequence::ScopedEdit edit (*sequence);
                if (auto* note = edit.findNoteForEdit (id);
                    note != nullptr && index >= 0 && index < (int) note->PP.size ())
                {
                    auto& point = note->PP[(size_t) index];
                    found = true;
                    linked = point.broken;
                    if (point.broken)
                        linkHandles (point, side);
                    else
                        point.broken = true;
                    edit.publish ();
                }
            }
            if (found)
            {
                showToast (linked ? "Handles linked" : "Handles independent", 1500);
                syncFromModel ();
            }
        }
        repaint ();
    }

    if (noteMenuHoldArmed && noteMenuHoldNoteId >= 0 && juce::Time::currentTimeMillis () - noteMenuHoldStartMs > 249)
    {
        noteMenuHoldArmed = false;
        noteMenuHoldNoteId = -1;
        postNoteMenuLongPress ();
    }

    if (pointSelectHoldArmed && pointSelectHoldNoteId >= 0 && nowMsCounter - pointSelectHoldStartMs > 249)
    {
        pointSelectHoldArmed = false;
        rollView.selectedPoints.clear ();
        for (const auto& n : notes)
            if (n.id == pointSelectHoldNoteId)
            {
                for (int i = 0; i < (int) n.PP.size (); ++i)
                    rollView.selectedPoints.insert ({n.id, i});
                break;
            }
        rollView.hoveredSegmentNoteId = rollView.hoveredSegmentIndex = -1;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        repaint ();
    }
}

void PianoRollEditor::restartTick ()
{
    if (! isTimerRunning ())
        startTimer (tickIntervalMs);
}

} // namespace quirkstave
