#pragma once

namespace quirkstave
{

class PianoRollEditor;

/** The Expression panel's fold toward its open flag. Start measures the fold from now (not from
    the last tick before the roll went idle) and starts the tick; a step is the tick's: the whole
    way takes 0.17 s and a step moves at most 0.1 s of it; false, with no repaint, once the fold
    is still. Message thread. */
void startExpressionPanelFold (PianoRollEditor& roll);
bool stepExpressionPanelFold (PianoRollEditor& roll);

} // namespace quirkstave
