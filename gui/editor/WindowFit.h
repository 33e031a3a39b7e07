#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace quirkstave
{

/** The editor's size limits and the bounds of the standalone window's fit mode (F11), from the
    displays. Plain functions; any thread. */
namespace windowfit
{
/** max(2000, union width + 64) and max(1200, union height + 64); 2000 x 1200 without displays. */
int maxEditorWidth (juce::Rectangle<int> displayUnion) noexcept;
int maxEditorHeight (juce::Rectangle<int> displayUnion) noexcept;

struct Limits
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool operator== (const Limits& o) const noexcept
    {
        return minWidth == o.minWidth && minHeight == o.minHeight && maxWidth == o.maxWidth && maxHeight == o.maxHeight;
    }
};
/** The resize limits on a display's usable area (none: no display), the union of the displays,
    the UI scale and a wanted size (0: none) that the maximum must leave 200 px beyond. */
Limits resizeLimits (std::optional<juce::Rectangle<int>> usableArea, juce::Rectangle<int> displayUnion, float scale,
                     int wantWidth, int wantHeight) noexcept;

/** Where the window goes when fit mode ends: the saved bounds when they are more than 8 px
    smaller than the area each way, else at most 1280 x 860 centred; always inside the area. */
juce::Rectangle<int> boundsAfterFit (juce::Rectangle<int> saved, juce::Rectangle<int> usableArea) noexcept;
} // namespace windowfit

} // namespace quirkstave
