#include "roll/paint/RollPainter.h"

namespace quirkstave
{
void RollPainter::drawDragAuditionHighlight (juce::Graphics&, bool) {}
void RollPainter::drawExportButton (juce::Graphics&) {}
void RollPainter::drawHelpBarFade (juce::Graphics&) {}
void RollPainter::drawBypassBanner (juce::Graphics&) {}
void RollPainter::drawKeyboardBanner (juce::Graphics&) {}
void RollPainter::drawShortcutsOverlay (juce::Graphics&) {}
void RollPainter::drawNavPopup (juce::Graphics&) {}
void RollPainter::drawSynthSwapDialog (juce::Graphics&) {}
void RollPainter::drawRecArmChip (juce::Graphics&) {}
void RollPainter::drawPlaybackOffsetChip (juce::Graphics&) {}
} // namespace quirkstave
