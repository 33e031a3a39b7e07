#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The row of the seven tool buttons at the right end of the roll's tool bar. Painting, hovering
    and pressing all take it from layoutToolButtons, so they always agree. */
struct ToolButtonLayout
{
    static constexpr int count = 7;
    static constexpr float gap = 5.0f;
    float width = 26.0f, height = 24.0f, left = 0.0f, top = 0.0f;

    juce::Rectangle<float> button (int i) const noexcept { return {left + i * (width + gap), top, width, height}; }
    /** The button under a point (its edges inside), or -1. Any thread. */
    int buttonAt (juce::Point<float> p) const noexcept;
};

/** What the layout depends on. */
struct ToolBarFacts
{
    int rollWidth = 0;
    int toolBarHeight = 40;
    float uiScale = 1.0f;
    float playbackLabelWidth = 0.0f; // "Playback:" in the bold UI font at 15
    bool plugin = false;             // inside a host: the header leaves room for the host chip
    float playbackHeaderRight = 0.0f;
};

/** The buttons' width (26 to 36 px x scale, narrower in a host when that is all the room there is),
    right-aligned 6 px from the roll's edge and centred in the tool bar. Any thread. */
ToolButtonLayout layoutToolButtons (const ToolBarFacts& facts) noexcept;

} // namespace quirkstave
