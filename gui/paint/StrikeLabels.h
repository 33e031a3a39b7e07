#pragma once

#include "gui/paint/RollGeometry.h"

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The label that pops up over a note the playhead strikes: it rises, drifts up, follows the
    note's curve while it sounds and fades once the note ends. */
struct StrikeLabel
{
    int noteId = -1;
    double startBeat = 0.0, endBeat = 0.0;
    int noteNumber = 60;
    juce::String name;
    double birthMs = 0.0, fadeStartMs = 0.0; // high-resolution ms; fade 0: not fading
    double currentPitch = 60.0, strikePitch = 60.0;
    juce::Rectangle<float> lastBounds;
};

/** Where a label is drawn at a time, and how opaque (0..1). Any thread. */
juce::Rectangle<float> strikeLabelBounds (const StrikeLabel& label, double nowMs, const RollGeometry& geometry,
                                          float& opacity) noexcept;

} // namespace quirkstave
