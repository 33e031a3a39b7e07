#pragma once

#include "gui/paint/RollFonts.h"

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** Where a panel's row of small buttons has got to while it paints. */
struct PanelChipRow
{
    juce::Graphics& g;
    float x = 0.0f, y = 0.0f, height = 0.0f, gap = 0.0f;
    float scale = 1.0f; // the interface scale the chip widths and corners are multiplied by
};

/** One chip of a panel's button row (the Detune panel's steps, voice count, APPLY and CANCEL):
    drawn at the row's x, its rectangle written to out for the panel's click test, the row moved
    on by the width and the gap. The width is in panel units, multiplied by the row's scale as
    the label's font is; the row's position, height and gap come scaled. A highlighted chip takes
    the colour's red, green and blue at the alphas 0x59 (fill) and 0xE6 (outline); the outline
    is 0.8 wide at 100 %. Message thread. */
void drawPanelChip (PanelChipRow& row, juce::Rectangle<float>& out, float width, const juce::String& label,
                    bool highlight, juce::Colour colour, const RollFonts& fonts);

} // namespace quirkstave
