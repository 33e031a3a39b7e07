#pragma once

namespace quirkstave
{

class RollLanePanel;
class RollSimplify;
struct RollView;

namespace simplifykey
{
/** Ctrl+Q, the first case that applies: the shown CC lane when no note is selected or focused;
    with the Point tool, a run of three or more selected points of one note, or the notes of points
    selected on several notes; the selected or focused notes' pitch points, or their shown
    expression lane when lane points are selected. False when none applies (the key goes on).
    Message thread. */
bool simplifyShortcut (RollView& view, RollSimplify& simplify, const RollLanePanel& lanePanel);
} // namespace simplifykey

} // namespace quirkstave
