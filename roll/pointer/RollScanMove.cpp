/*
 * Drags the active audio layer's scan along the beat axis in three steps: arm, drag, release.
 * During the drag only a delta is kept and mirrored into the roll view for display; the layer's
 * own offset is written once, on release. The layer is looked up anew in each step, so no pointer
 * to it is held between events.
 */
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "roll/PianoRollEditor.h"
#include "roll/pointer/RollGestures.h"
#include "scan/AudioLayerSet.h"

#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
AudioLayer* activeScanLayer (PianoRollEditor& roll)
{
    RollSketchHost* host = roll.getHost ();
    return host != nullptr ? host->getAudioLayers ().activeLayer () : nullptr;
}
} // namespace

void RollGestures::armScanMove (juce::Point<float> position, bool snap)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* layer = activeScanLayer (roll);
    if (layer == nullptr)
        return;
    scanMoveActive = true;
    scanMoveSnap = snap;
    scanMoveAnchorBeat = roll.getGeometry ().xToBeat (position.x);
    // The offset at press time is the fixed base that later snapping is measured from.
    scanMoveLayerOffset = layer->analyzer->offsetBeats.load ();
    scanMoveDelta = 0.0;
    setActiveGesture ((int) GestureKind::scanMove);
    roll.rollView.scanLayerDragging = true;
    roll.rollView.scanLayerDragBeats = 0.0;
    roll.showToast (snap ? "Drag to move the scan (snapping - ALIGN > Snap anchor)"
                         : "Drag to move the scan (free - ALIGN > Snap anchor)",
                    4000);
    roll.repaint ();
}

bool RollGestures::dragScanMove (const juce::MouseEvent& e)
{
    if (! scanMoveActive)
        return false;
    // Measured from the press position and not from the previous event, so rounding and snapping
    // do not pile up over a long drag.
    double delta = roll.getGeometry ().xToBeat (e.position.x) - scanMoveAnchorBeat;
    if (const auto* layer = activeScanLayer (roll); layer != nullptr && scanMoveSnap)
    {
        // The layer's new start lands on the grid (where its audio begins, not its offset alone).
        const double start = layer->analyzer->scanStartBeat () + scanMoveLayerOffset;
        // The start is snapped and the delta derived from it. With a start of 1.3, a raw delta of
        // 0.6 and a grid of whole beats, 1.9 snaps to 2.0 and the delta becomes 0.7.
        delta = roll.snapBeatToGrid (start + delta, e.mods.isAltDown ()) - start;
    }
    scanMoveDelta = delta;
    roll.rollView.scanLayerDragBeats = delta;
    autoScroll (e.position, true);
    return true;
}

bool RollGestures::releaseScanMove ()
{
    if (! scanMoveActive)
        return false;
    clearActiveGesture ();
    scanMoveActive = false;
    // Reads the delta and zeroes it in one step, so it cannot be applied a second time.
    const double delta = std::exchange (scanMoveDelta, 0.0);
    roll.rollView.scanLayerDragging = false;
    roll.rollView.scanLayerDragBeats = 0.0;
    // A press without real movement skips both the offset change and the reload.
    if (auto* layer = activeScanLayer (roll); layer != nullptr && std::abs (delta) > 1.0e-6)
    {
        // The new offset is stored before loadFile () is called.
        layer->analyzer->offsetBeats = layer->analyzer->offsetBeats.load () + delta;
        layer->analyzer->loadFile ();
        roll.tick.restart ();
        roll.showToast ("Scan offset " + juce::String (delta, 2) + " b", 4000);
    }
    roll.repaint ();
    return true;
}

} // namespace quirkstave
