#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace quirkstave::test
{
/** A colour's relative luminance (sRGB channels made linear, alpha ignored). Any thread. */
inline float relativeLuminance (juce::Colour c)
{
    const auto linear = [] (float v) { return v <= 0.04045f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear (c.getFloatRed ()) + 0.7152f * linear (c.getFloatGreen ())
           + 0.0722f * linear (c.getFloatBlue ());
}

/** The contrast ratio of two colours, 1 (none) to 21 (black on white). Any thread. */
inline float contrastRatio (juce::Colour a, juce::Colour b)
{
    const float la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

/** How far the ink in an area of a painted image stands out from its background: the largest
    contrast ratio of any of its pixels to that colour. Small anti-aliased text reaches its full
    colour in its stems, so this is the text's own contrast. Pixels are made opaque over black. */
inline float inkContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    float best = 1.0f;
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            best = juce::jmax (best,
                               contrastRatio (juce::Colours::black.overlaidWith (image.getPixelAt (x, y)), background));
    return best;
}
} // namespace quirkstave::test
