#pragma once

#include "roll/paint/RollPainter.h"

namespace quirkstave
{
// This program's way to single stages of the painter.
struct RollPaintAccess
{
    static void outlines (RollPainter& painter, juce::Graphics& g) { painter.drawOutputChannelBadges (g); }
    static void repeatSpan (RollPainter& painter, juce::Graphics& g) { painter.drawRepeatSpan (g); }
};
} // namespace quirkstave
