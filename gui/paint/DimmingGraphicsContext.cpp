/*
 * Darkens colours on their way to the target: dim scales one colour, setFill applies it to solid
 * fills and gradient stops, and image fills or drawn images go on unchanged but set
 * sawUndimmableContent.
 */
#include "gui/paint/DimmingGraphicsContext.h"

#include <cmath>

namespace quirkstave
{

DimmingGraphicsContext::DimmingGraphicsContext (juce::LowLevelGraphicsContext& t, float f) noexcept
    : target (t), factor (f)
{
}

juce::Colour DimmingGraphicsContext::dim (juce::Colour colour, float f) noexcept
{
    // At a factor of 0.5 a channel of 201 gives 100.5 and rounds to 101; the clamp keeps factors
    // above 1 or below 0 inside a byte.
    const auto channel = [f] (juce::uint8 c)
    { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((double) c * (double) f)); };
    return juce::Colour (channel (colour.getRed ()), channel (colour.getGreen ()), channel (colour.getBlue ()),
                         colour.getAlpha ());
}

void DimmingGraphicsContext::setFill (const juce::FillType& fill)
{
    auto dimmed = fill;
    if (fill.isGradient ())
    {
        auto gradient = *fill.gradient;
        for (int i = 0; i < gradient.getNumColours (); ++i)
            gradient.setColour (i, dim (gradient.getColour (i), factor));
        dimmed.setGradient (gradient);
        dimmed.colour = fill.colour; // the fill's opacity
        dimmed.transform = fill.transform;
    }
    else if (fill.isTiledImage ())
        sawUndimmableContent = true;
    else
        dimmed.setColour (dim (fill.colour, factor));
    target.setFill (dimmed);
}

void DimmingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    // The flag stays set; nothing here clears it.
    sawUndimmableContent = true;
    target.drawImage (image, t);
}

} // namespace quirkstave
