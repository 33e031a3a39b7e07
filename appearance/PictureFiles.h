#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace quirkstave
{

/** JUCE's image readers allocate whatever width and height a file's header states, so a small
    damaged or crafted file can ask for gigabytes. These read the stated size first. */

/** The width and height a PNG, JPEG or GIF file states, or nothing for any other or a damaged
    header. Reads at most the header. Any thread. */
std::optional<juce::Rectangle<int>> statedPictureSize (const juce::File& file);
std::optional<juce::Rectangle<int>> statedPictureSize (juce::InputStream& in);

/** Loads a PNG, JPEG or GIF file of at most maxBytes whose stated size is within the budget, PNGs
    through the checked decoder; an invalid image for anything else. Any thread. */
juce::Image loadPictureWithin (const juce::File& file, int maxSide = 16384, juce::int64 maxPixels = 50'000'000,
                               size_t maxBytes = 64 * 1024 * 1024);

} // namespace quirkstave
