#pragma once

namespace juce
{
class Component;
}

namespace quirkstave
{

class RollTick;
struct RollGeometry;

/** The Expression panel's fold toward its open flag. Start measures the fold from now (not from
    the last tick before the roll went idle) and starts the tick; a step is the tick's: the whole
    way takes 0.17 s and a step moves at most 0.1 s of it, and repaints roll; false, with no
    repaint, once the fold is still. Message thread. */
void startExpressionPanelFold (RollTick& tick);
bool stepExpressionPanelFold (RollTick& tick, RollGeometry& geometry, juce::Component& roll);
/** The fold has reached its open flag. Message thread. */
bool expressionPanelSettled (const RollGeometry& geometry) noexcept;

} // namespace quirkstave
