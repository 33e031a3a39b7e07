/*
 * Gives RollPainter its shortcuts overlay member, which leaves the graphics context unused.
 */
#include "roll/paint/RollPainter.h"

namespace quirkstave
{
void RollPainter::drawShortcutsOverlay (juce::Graphics&)
{
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes (the shortcuts overlay)");
}
} // namespace quirkstave
