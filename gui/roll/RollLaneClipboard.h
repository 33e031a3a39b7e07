#pragma once

namespace quirkstave
{

class RollLanePanel;
class RollPitchOps;
struct RollPointerContext;

/** Ctrl+C and Ctrl+V of lane points over the lane panel's ruler: the shown CC lane's range or the
    primary note's range on a pressure, slide or pan lane is copied as points on 0..1 of the span;
    a paste replaces the points of the shown lane inside the range, or from the paste cursor (the
    playhead without one) over the copied span, as one undo step. The copied points are one
    clipboard for the whole program run, so they paste into any lane of any roll. Message thread. */
namespace laneclipboard
{
/** True when a ruler range of the shown lane was copied (the note copy is then not run). */
bool copyRange (RollPointerContext& roll, RollLanePanel& lanePanel);
/** True when lane points were pasted into the shown lane (the note paste is then not run). */
bool paste (RollPointerContext& roll, RollLanePanel& lanePanel, RollPitchOps& pitchOps);
/** Delete over the lane panel: the selected points of the shown CC lane, or of the shown lane of
    the note they belong to, highest index first, while more than 2 points remain; one undo step.
    True when such a selection was there (the note delete is then not run). */
bool deleteSelectedPoints (RollPointerContext& roll, RollLanePanel& lanePanel, RollPitchOps& pitchOps);
/** Takes away both rulers' ranges and paste cursors; true when one was shown. */
bool clearRulers (RollPointerContext& roll, RollLanePanel& lanePanel);
} // namespace laneclipboard

} // namespace quirkstave
