/*
 * Works out the colours of grid rows, gradient positions and toned colours, and keeps one shared
 * flag for tinting bands of bars. The row helpers read the current theme on each call and hand its
 * background and lightness to rowShade, while a RollGradient takes its stops and background once
 * and is then sampled without the theme.
 */
#include "gui/paint/GridShades.h"

#include <atomic>

namespace quirkstave
{

namespace
{
std::atomic<bool> barGroupsShaded{false};
} // namespace

void setBarGroupShading (bool on) noexcept
{
    // Relaxed order is enough because the flag stands alone: no other data is published through
    // it.
    barGroupsShaded.store (on, std::memory_order_relaxed);
}

bool barGroupShading () noexcept
{
    return barGroupsShaded.load (std::memory_order_relaxed);
}

juce::Colour rowShade (int kind, juce::Colour base, bool light) noexcept
{
    switch (kind)
    {
        case 0:
            return light ? darkerBy (base, 0.02f) : brighterBy (base, 0.08f);
        case 1:
            return light ? darkerBy (base, 0.07f) : brighterBy (base, 0.03f);
        case 2:
            return light ? darkerBy (base, 0.055f) : brighterBy (base, 0.06f).withMultipliedSaturation (1.1f);
        // Kind 3 and any unlisted value land here; on a dark skin this is the one shade that goes
        // below the base.
        default:
            return light ? darkerBy (base, 0.11f) : darkerBy (base, 0.02f);
    }
}

RollGradient::RollGradient (const Skin& skin) : stops (skin.rollGradientStops ()), background (skin.background) {}

juce::Colour RollGradient::rollGradientColourAt (float position) const noexcept
{
    if (stops.size () < 2)
        return background;
    const float p = juce::jlimit (0.0f, 1.0f, position);
    if (p <= stops.front ().position)
        return juce::Colour (stops.front ().colour);
    // p is past the first stop here, so stops[i - 1] exists and lies before p. With stops at 0.2
    // and 0.6, p = 0.3 blends a quarter of the way.
    for (size_t i = 1; i < stops.size (); ++i)
        if (p <= stops[i].position)
        {
            const auto& a = stops[i - 1];
            const auto& b = stops[i];
            return juce::Colour (a.colour).interpolatedWith (
                juce::Colour (b.colour), (p - a.position) / juce::jmax (b.position - a.position, 1e-6f));
        }
    return juce::Colour (stops.back ().colour);
}

static juce::Colour shadeOfBackground (int kind)
{
    const auto& theme = Theme::get ();
    return rowShade (kind, theme.background (), theme.isLight ());
}

juce::Colour blackKeyRowShade ()
{
    return shadeOfBackground (1);
}
juce::Colour oddBandRowShade ()
{
    return shadeOfBackground (2);
}
juce::Colour oddBandBlackKeyRowShade ()
{
    return shadeOfBackground (3);
}

juce::Colour applyGridBrightness (juce::Colour colour)
{
    // The tone is the share of the blend: 0.25 goes a quarter of the way to white. Tones within
    // 0.001 of zero change nothing.
    const float x = Theme::get ().gridTone;
    if (x > 0.001f)
        return colour.interpolatedWith (juce::Colours::white.withAlpha (colour.getFloatAlpha ()), x);
    if (x < -0.001f)
        return colour.interpolatedWith (juce::Colours::black.withAlpha (colour.getFloatAlpha ()), -x);
    return colour;
}

} // namespace quirkstave
