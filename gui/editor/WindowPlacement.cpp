/*
 * Works out pixel geometry for two pieces of the editor window, and one line of card text, from
 * its arguments alone. Lengths written for scale 1 are multiplied by the scale; fixed gaps such as
 * the 56 px right margin are not.
 */
#include "gui/editor/WindowPlacement.h"

namespace quirkstave
{

juce::Rectangle<int> mixerPanelBounds (int editorW, int editorH, int panelHeight, int savedX, int savedY, float scale)
{
    const int panelW = (int) (330.0f * scale);
    const int maxX = juce::jmax (editorW - panelW, 0);
    int x = 0, y = 0;
    if (savedX >= 0 && savedY >= 0)
    {
        x = juce::jmin (savedX, maxX);
        y = savedY;
    }
    else
    {
        // At scale 1 an editor 1200 wide gives 1200 - 330 - 56 = 814.
        x = juce::jmin (juce::jmax (editorW - panelW - 56, 0), maxX);
        y = 60 + (int) (40.0f * scale);
    }
    // An editor lower than the panel still keeps the panel's top 40 px in reach.
    const int maxY = editorH >= panelHeight ? editorH - panelHeight : juce::jmax (editorH - 40, 0);
    // A panel 600 high in an editor 500 high may start no lower than 460.
    y = juce::jlimit (0, juce::jmax (maxY, 0), y);
    return {x, y, panelW, panelHeight};
}

QuickStartLayout quickStartLayout (int W, int H, float s)
{
    QuickStartLayout q;
    const float cw = 560.0f * s, ch = 484.0f * s;
    q.card = {((float) W - cw) / 2.0f, ((float) H - ch) / 2.0f, cw, ch};
    q.padding = 32.0f * s;
    q.button = {q.card.getRight () - q.padding - 124.0f * s, q.card.getBottom () - 30.0f * s - 38.0f * s, 124.0f * s,
                38.0f * s};
    // Centred on the button's height: at scale 1 it starts 11 px below the button's top.
    q.tickBox = {q.card.getX () + q.padding, q.button.getY () + (38.0f * s - 16.0f * s) / 2.0f, 16.0f * s, 16.0f * s};
    q.tickHotArea = {q.card.getX () + q.padding, q.tickBox.getY () - 4.0f, 200.0f * s, 16.0f * s + 8.0f};
    q.dividerY = q.button.getY () - 16.0f * s;
    return q;
}

juce::String quickStartBendRow (int semitones)
{
    return "Set MPE pitch bend range to " + juce::String (semitones) + " semitones";
}

} // namespace quirkstave
