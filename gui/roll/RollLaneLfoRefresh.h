#pragma once

namespace quirkstave
{

class RollLaneLfos;
class RollLfoWindow;
struct CCAutomationLane;
struct RollView;

/** Renders again the LFOs of a CC lane that already have rendered points, over their spans
    against the lane's points as they now are, from their stored end values (which stay). LFOs
    never rendered and spans of 0.001 beat or less are left alone. Works on the lane it is given
    (the caller holds the sequence's edit); any thread that owns the lane. */
void rerenderLaneLfos (CCAutomationLane& lane);

/** Keeps an open lane LFO window's base in step with its lane: points outside the LFO's own run
    that changed (an undo, a drag on the lane panel), and the run's ends when they moved, go into
    the copy the window previews against, and the window is handed the new span. Does nothing
    while no lane edit shows or the live lane no longer fits the run. True when the window was
    told. Message thread (the roll tick). */
bool refreshLaneLfoDialogFromModel (const RollView& view, RollLaneLfos& laneLfos, RollLfoWindow& lfoWindow);

} // namespace quirkstave
