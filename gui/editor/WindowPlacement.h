#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** Where the floating mixer panel goes in an editor of editorW × editorH: at its saved place
    pulled back inside the editor, or, when either saved coordinate is negative, near the top
    right. Pure; any thread. */
juce::Rectangle<int> mixerPanelBounds (int editorW, int editorH, int panelHeight, int savedX, int savedY, float scale);

/** The synth quick-start card's geometry for an editor of W × H at a scale. Pure; any thread. */
struct QuickStartLayout
{
    juce::Rectangle<float> card, button, tickBox, tickHotArea;
    float padding = 0.0f, dividerY = 0.0f;

    /** Half-open tests, as the card's clicks use them. */
    static bool inside (juce::Rectangle<float> r, juce::Point<float> p) noexcept
    {
        return p.x >= r.getX () && p.y >= r.getY () && p.x < r.getRight () && p.y < r.getBottom ();
    }
};

QuickStartLayout quickStartLayout (int W, int H, float scale);

/** The card's third amber row, naming the processor's MPE pitch bend range. Any thread. */
juce::String quickStartBendRow (int semitones);

} // namespace quirkstave
