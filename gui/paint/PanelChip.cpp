/*
 * Draws one small button of a panel's row and moves the row on, so calls made in order lay the
 * chips out from left to right.
 */
#include "gui/paint/PanelChip.h"

namespace quirkstave
{

void drawPanelChip (PanelChipRow& row, juce::Rectangle<float>& out, float width, const juce::String& label,
                    bool highlight, juce::Colour colour, const RollFonts& fonts)
{
    const float s = row.scale;
    out = {row.x, row.y, width * s, row.height};
    auto& g = row.g;
    g.setColour (highlight ? colour.withAlpha ((juce::uint8) 0x59) : juce::Colour (0x12FFFFFF));
    g.fillRoundedRectangle (out, 4.0f * s);
    g.setColour (highlight ? colour.withAlpha ((juce::uint8) 0xE6) : juce::Colour (0x22FFFFFF));
    g.drawRoundedRectangle (out, 4.0f * s, 0.8f * s);
    g.setColour (juce::Colours::white);
    g.setFont (fonts.get (RollFonts::ui, 9.5f));
    g.drawText (label, out.toNearestInt (), juce::Justification::centred, false);
    // A chip 40 wide at scale 1.5 with a gap of 6 moves x on by 66.
    row.x += out.getWidth () + row.gap;
}

} // namespace quirkstave
