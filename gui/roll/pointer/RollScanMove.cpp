/*
 * Moves the active audio scan layer along the time axis by dragging. Arming records the starting
 * point, dragging only updates a preview shift in the view, and release writes the shift to the
 * analyzer's offset and reloads its file. The layer is looked up afresh at each stage, so it may
 * be gone by the time of release.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "scan/AudioLayerSet.h"

#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
AudioLayer* activeScanLayer (const RollPointerContext& ctx)
{
    RollSketchHost* host = ctx.host ();
    return host != nullptr ? host->getAudioLayers ().activeLayer () : nullptr;
}
} // namespace

void RollGestures::armScanMove (juce::Point<float> position, bool snap)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* layer = activeScanLayer (ctx);
    if (layer == nullptr)
        return;
    scanMoveActive = true;
    scanMoveSnap = snap;
    scanMoveAnchorBeat = ctx.view.geometry.xToBeat (position.x);
    scanMoveLayerOffset = layer->analyzer->offsetBeats.load ();
    scanMoveDelta = 0.0;
    setActiveGesture ((int) GestureKind::scanMove);
    ctx.view.scanLayerDragging = true;
    ctx.view.scanLayerDragBeats = 0.0;
    ctx.edits.showToast (snap ? "Drag to move the scan (snapping - ALIGN > Snap anchor)"
                              : "Drag to move the scan (free - ALIGN > Snap anchor)",
                         4000);
    ctx.surface.repaint ();
}

bool RollGestures::dragScanMove (const juce::MouseEvent& e)
{
    if (! scanMoveActive)
        return false;
    double delta = ctx.view.geometry.xToBeat (e.position.x) - scanMoveAnchorBeat;
    if (const auto* layer = activeScanLayer (ctx); layer != nullptr && scanMoveSnap)
    {
        // The layer's new start lands on the grid (where its audio begins, not its offset alone).
        const double start = layer->analyzer->scanStartBeat () + scanMoveLayerOffset;
        // Snapping the start and subtracting it again turns the grid position back into a shift:
        // if a start at 1.3 dragged by 0.5 snaps from 1.8 to 2, delta becomes 0.7.
        delta = ctx.edits.snapBeatToGrid (start + delta, e.mods.isAltDown ()) - start;
    }
    scanMoveDelta = delta;
    ctx.view.scanLayerDragBeats = delta;
    autoScroll (e.position, true);
    return true;
}

bool RollGestures::releaseScanMove ()
{
    if (! scanMoveActive)
        return false;
    clearActiveGesture ();
    // The gesture state is cleared before the layer is checked, so the drag ends even without a
    // layer.
    scanMoveActive = false;
    const double delta = std::exchange (scanMoveDelta, 0.0);
    ctx.view.scanLayerDragging = false;
    ctx.view.scanLayerDragBeats = 0.0;
    // A press without real movement leaves the offset alone and avoids a reload.
    if (auto* layer = activeScanLayer (ctx); layer != nullptr && std::abs (delta) > 1.0e-6)
    {
        layer->analyzer->offsetBeats = layer->analyzer->offsetBeats.load () + delta;
        layer->analyzer->loadFile ();
        peers.tick.restart ();
        ctx.edits.showToast ("Scan offset " + juce::String (delta, 2) + " b", 4000);
    }
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
