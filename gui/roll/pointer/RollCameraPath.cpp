/*
 * Edits the camera path, a list of keyframes over time with optional curve handles, kept in the
 * view settings. A press either grabs a handle, removes or starts handles on a keyframe, or picks
 * or inserts a keyframe, and it leaves an index in the press records that the drag functions then
 * use. Keyframes are kept in time order, so inserting and dragging both look after their place in
 * the list.
 */
#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/pointer/ClickRules.h"
#include "gui/roll/pointer/RollPointerContext.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
juce::Point<float> cameraPointAt (const RollGeometry& g, const AutomationPoint& point)
{
    return {g.beatToX (point.t), cameraPathY (g, point.v)};
}

// Handle offsets are stored in beats and rows from their keyframe, so they scale with the zoom: a
// hox of 0.5 at 80 px per beat is drawn 40 px to the right.
juce::Point<float> cameraHandleAt (const RollGeometry& g, const AutomationPoint& point, bool outSide)
{
    return cameraPointAt (g, point)
           + juce::Point<float> ((float) (outSide ? point.hox : point.hix) * g.pixelsPerBeat (),
                                 (float) (outSide ? point.hoy : point.hiy) * g.pixelsPerRow ());
}

} // namespace

namespace clickrules
{
// Returns true when the press was taken. For each keyframe its handles are tried before the point
// itself, so a handle lying close to its keyframe can still be grabbed.
bool pressCameraHandle (RollPointerContext& ctx, PressRecords& records, juce::Point<float> p)
{
    auto& path = ctx.calls.viewSettings ().cameraPath;
    const auto& g = ctx.view.geometry;
    for (int i = 0; i < (int) path.size (); ++i)
    {
        auto& point = path[(size_t) i];
        for (const bool outSide : {false, true})
        {
            // A handle with both offsets at zero is not shown. It would sit on the keyframe and
            // take the presses meant for it.
            const bool shown =
                outSide ? (point.hox != 0.0 || point.hoy != 0.0) : (point.hix != 0.0 || point.hiy != 0.0);
            if (shown && p.getDistanceFrom (cameraHandleAt (g, point, outSide)) <= 10.0f)
            {
                // From here on the two sides move independently; dragCameraHandle mirrors them
                // only while this is false.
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
            // A press on a keyframe with handles removes them and arms no drag. On a bare one it
            // prepares a new pair, which appears once the pointer is pulled away.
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

// The caller checks that cameraHandleIndex lies inside the path. A fresh pull changes nothing
// within 8 px of the press, so a slightly shaky click makes no handles.
void dragCameraHandle (RollPointerContext& ctx, PressRecords& records, juce::Point<float> p, bool shift)
{
    if (records.cameraHandleFresh && p.getDistanceFrom (records.cameraHandlePress) < 8.0f)
        return;
    auto& point = ctx.calls.viewSettings ().cameraPath[(size_t) records.cameraHandleIndex];
    const auto& g = ctx.view.geometry;
    const auto at = cameraPointAt (g, point);
    // The floor on the divisor prevents a division by zero at an extreme zoom.
    double dx = (p.x - at.x) / juce::jmax (1.0e-3f, g.pixelsPerBeat ());
    double dv = (p.y - at.y) / juce::jmax (1.0e-3f, g.pixelsPerRow ());
    // The condition picks which of the two variables is zeroed: 30 px across and 5 px down clears
    // dv and leaves a level handle. Pixels are compared, as beats and rows have different scales.
    if (shift) // the smaller displacement goes
        (std::abs (p.x - at.x) < std::abs (p.y - at.y) ? dx : dv) = 0.0;
    if (point.broken)
    {
        (records.cameraHandleOutSide ? point.hox : point.hix) = dx;
        (records.cameraHandleOutSide ? point.hoy : point.hiy) = dv;
    }
    else
    {
        // A new pair stays symmetric: the side under the pointer is the in handle, and the out
        // handle is its opposite. Pulling to dx = -0.5 gives hix -0.5 and hox 0.5.
        point.hix = dx, point.hiy = dv;
        point.hox = -dx, point.hoy = -dv;
    }
    ctx.surface.repaint ();
}

} // namespace clickrules

void RollClicks::cameraPathPress (const Press& press)
{
    auto& path = ctx.calls.viewSettings ().cameraPath;
    const auto& g = ctx.view.geometry;
    for (int i = 0; i < (int) path.size (); ++i)
        if (press.p.getDistanceFrom ({g.beatToX (path[(size_t) i].t), cameraPathY (g, path[(size_t) i].v)}) < 12.0f)
        {
            // An existing keyframe within 12 px is picked up as it is; nothing is inserted on top
            // of it.
            records.cameraDragIndex = i;
            return;
        }
    // Where the painter draws a keyframe is where it steers the view (rows from the centre, down
    // positive), so a point lands where it was pressed.
    AutomationPoint point;
    point.t =
        juce::jmax (0.0, ctx.edits.snapBeatToGrid (juce::jmax (0.0, g.xToBeat (press.p.x)), press.mods.isAltDown ()));
    point.v = cameraPathValueAtY (g, press.p.y);
    // Inserting before the first keyframe at or after the new time keeps the order: a point at
    // beat 3 goes between those at 2 and 4.
    auto at = std::find_if (path.begin (), path.end (), [&] (const AutomationPoint& p) { return p.t >= point.t; });
    records.cameraDragIndex = (int) std::distance (path.begin (), path.insert (at, point));
    ctx.surface.repaint ();
}

// Needs cameraDragIndex inside the path, which handleMouseDrag checks before the call.
void RollClicks::dragCameraPoint (juce::Point<float> p, bool alt)
{
    auto& path = ctx.calls.viewSettings ().cameraPath;
    const auto& g = ctx.view.geometry;
    auto& point = path[(size_t) records.cameraDragIndex];
    point.t = ctx.edits.snapBeatToGrid (juce::jmax (0.0, g.xToBeat (p.x)), alt);
    point.v = cameraPathValueAtY (g, p.y);
    // Copied because the sort moves elements around, after which the reference may name another
    // keyframe.
    const auto moved = point;
    std::stable_sort (path.begin (), path.end (),
                      [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; });
    // The dragged keyframe is found again by its time and value, so the drag stays with it when it
    // passes a neighbour: index 0 dragged beyond index 1 goes on as 1.
    for (int i = 0; i < (int) path.size (); ++i)
        if (std::abs (path[(size_t) i].t - moved.t) < 1e-4 && std::abs (path[(size_t) i].v - moved.v) < 1e-4)
            records.cameraDragIndex = i;
    ctx.surface.repaint ();
}

} // namespace quirkstave
