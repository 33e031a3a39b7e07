#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace quirkstave
{

/** A window size that fits the room from its top-left corner to the edges of a display's user
    area, less a margin: at least 320 x 240 when there is that much room, the minimum size when
    the room allows it, never more than the room. A user area of 199 px or less in either direction
    fits nothing (the size comes back unchanged). Any thread. */
juce::Point<int> clampSizeToDisplay (juce::Rectangle<int> userArea, juce::Point<int> topLeft, juce::Point<int> size,
                                     juce::Point<int> minimum, int margin = 8) noexcept;

/** Where a standalone window of the given screen bounds goes so that it starts at least margin
    inside the user area and, where it fits, ends margin inside; none when it already stands
    there. Any thread. */
std::optional<juce::Point<int>> windowPositionInside (juce::Rectangle<int> userArea, juce::Rectangle<int> window,
                                                      int margin) noexcept;

/** Resizes the component to w x h, cut to its display's user area less the window frame and the
    margin on both sides (the minimum still wins). In a plug-in (standalone false) the host's
    window is never moved; the standalone window is moved back inside the user area. Without a
    window on a display: just the size. Message thread. */
void fitWindowToDisplay (juce::Component& component, int w, int h, int minW, int minH, int margin, bool standalone);

/** The window size that shows a docked plug-in editor of the given size whole: the editor's room
    around the synth view, the view's chrome (28 px at the UI scale, at least 28), at least
    900 x 400 at the scale, at most the display's user area. Editors larger than 1400 x 900 on a
    display scaled above 1 are taken in logical pixels. None when the editor has no size. Any
    thread. */
struct PluginFitInputs
{
    juce::Point<int> pluginSize, editorSize, synthViewSize;
    double displayScale = 1.0;
    int uiScalePercent = 100;
    juce::Rectangle<int> userArea;
};
std::optional<juce::Point<int>> windowSizeForPlugin (const PluginFitInputs& in) noexcept;

} // namespace quirkstave
