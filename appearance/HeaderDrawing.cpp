/*
 * Builds the shapes and picks the colours and rectangles for header and playback drawing. Text
 * colour comes from a contrast comparison on linear light, while the label shadow depends on a
 * separate, cheaper brightness estimate. The gear outline is chained from arc steps, each starting
 * where the last one ended. Nothing is kept between calls.
 */
#include "appearance/HeaderDrawing.h"
#include "appearance/Theme.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Undoes the sRGB curve, so that luminance can add the channels as light; the lowest values use
// the curve's straight part.
float linear (juce::uint8 channel) noexcept
{
    const float c = (float) channel / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}

float luminance (juce::Colour c) noexcept
{
    return 0.2126f * linear (c.getRed ()) + 0.7152f * linear (c.getGreen ()) + 0.0722f * linear (c.getBlue ());
}

// Takes the two luminances in either order. The 0.05 keeps the divisor above zero: black against
// white gives 1.05 / 0.05 = 21.
float contrastRatio (float a, float b) noexcept
{
    return (juce::jmax (a, b) + 0.05f) / (juce::jmin (a, b) + 0.05f);
}

// Weighs the gamma-encoded channels directly. The weights add up to 1, so white gives 1 and black
// 0.
float perceived (juce::Colour c) noexcept
{
    const auto r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace

void addArcSegment (juce::Path& path, float x0, float y0, float x1, float y1, float radius, bool sweep)
{
    const float hx = (x0 - x1) * 0.5f, hy = (y0 - y1) * 0.5f;
    // q is the squared half chord. From (0, 0) to (2, 0) with radius 1, q is 1 and k is 0, so the
    // centre is the chord's middle, (1, 0).
    const float q = hx * hx + hy * hy;
    const float t = q > 0.0f ? juce::jmax ((juce::jmax (q, radius * radius) - q) / q, 0.0f) : 0.0f;
    const float k = std::sqrt (t);
    // The sign puts the centre on the side that makes the turn at most half a circle.
    const float s = sweep ? 1.0f : -1.0f;
    const float cx = (x0 + x1) * 0.5f + s * k * hy;
    const float cy = (y0 + y1) * 0.5f - s * k * hx;
    const float a0 = std::atan2 (y0 - cy, x0 - cx);
    const float a1 = std::atan2 (y1 - cy, x1 - cx);
    float d = a1 - a0;
    // atan2 jumps at pi, so the difference can have the wrong sign for the wanted direction. In
    // the example above d is -pi, and with sweep it becomes +pi.
    if (sweep && d < 0.0f)
        d += juce::MathConstants<float>::twoPi;
    else if (! sweep && d > 0.0f)
        d -= juce::MathConstants<float>::twoPi;
    // The usual cubic approximation of an arc: both control points lie on the end tangents, this
    // far out.
    const float arm = (4.0f / 3.0f) * std::tan (d / 4.0f) * radius;
    path.cubicTo (x0 - std::sin (a0) * arm, y0 + std::cos (a0) * arm, x1 + std::sin (a1) * arm,
                  y1 - std::cos (a1) * arm, x1, y1);
}

juce::Colour readableTextColour (juce::Colour background) noexcept
{
    const auto divided = juce::Colour ((juce::uint8) ((float) background.getRed () / 1.3f),
                                       (juce::uint8) ((float) background.getGreen () / 1.3f),
                                       (juce::uint8) ((float) background.getBlue () / 1.3f), background.getAlpha ());
    const float l = luminance (background.interpolatedWith (divided, 0.5f));
    const juce::Colour dark (0xff05070a), light (0xffffffff);
    return contrastRatio (l, luminance (light)) > contrastRatio (l, luminance (dark)) ? light : dark;
}

void drawShadowedLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool coloured,
                        juce::Colour background)
{
    const auto colour = coloured ? readableTextColour (background) : juce::Colour (0xff94a3b8);
    // White and the grey 0xff94a3b8 (about 0.63) pass this test; near-black text gets no shadow.
    // The shadow is drawn first so that the text covers it.
    if (perceived (colour) > 0.5f)
    {
        g.setColour (juce::Colour (0x66000000));
        g.drawText (text, area.translated (0, 1), juce::Justification::centred, false);
    }
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}

juce::Path gearIconPath ()
{
    struct Step
    {
        float x, y;
        bool sweep;
    };
    // Long outward arcs (sweep true) form the teeth and alternate with short inward ones. The long
    // chords are about 4.66, so their half just fits within the radius of 2.34.
    static constexpr Step steps[] = {{14.33f, 4.136f, true},    {17.649f, 6.051f, false}, {19.979f, 10.084f, true},
                                     {19.979f, 13.915f, false}, {17.649f, 17.948f, true}, {14.33f, 19.863f, false},
                                     {9.671f, 19.863f, true},   {6.351f, 17.948f, false}, {4.021f, 13.915f, true},
                                     {4.021f, 10.084f, false},  {6.35f, 6.051f, true},    {9.669f, 4.136f, false}};
    juce::Path gear;
    gear.startNewSubPath (9.671f, 4.136f);
    float px = 9.671f, py = 4.136f;
    for (const auto& s : steps)
    {
        addArcSegment (gear, px, py, s.x, s.y, 2.34f, s.sweep);
        px = s.x, py = s.y;
    }
    gear.closeSubPath ();
    return gear;
}

void drawHeaderDivider (juce::Graphics& g, float x, float headerTop, float headerHeight, float scale)
{
    g.setColour (Theme::get ().secondaryTextColour ().withAlpha ((juce::uint8) 0x59));
    // Rounding x keeps the 1 px line on one pixel column instead of blurring it over two.
    g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), headerTop + headerHeight / 2.0f - 8.0f * scale,
                                        1.0f, 16.0f * scale));
}

juce::Rectangle<int> playbackStripBounds (int rollWidth, int rollHeight, bool expanded) noexcept
{
    // Both states leave 8 px below the strip. A roll narrower than 280 gives a negative x.
    const int x = (rollWidth - 280) / 2;
    return expanded ? juce::Rectangle<int> (x, rollHeight - 108, 280, 100)
                    : juce::Rectangle<int> (x, rollHeight - 30, 280, 22);
}

} // namespace quirkstave
