#pragma once

#include "gui/paint/RollTheme.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quirkstave
{

struct HoldRing;

/** The colours of trigger cues and song clips, by colour index (taken modulo 8). */
constexpr std::array<juce::uint32, 8> cuePalette{0xff22d3ee, 0xfff59e0b, 0xffa78bfa, 0xff34d399,
                                                 0xfff472b6, 0xff60a5fa, 0xfffbbf24, 0xfffb923c};

/** A rectangle with each of its numbers truncated to a whole pixel. Any thread. */
inline juce::Rectangle<int> truncated (juce::Rectangle<float> r) noexcept
{
    return {(int) r.getX (), (int) r.getY (), (int) r.getWidth (), (int) r.getHeight ()};
}

/** Each channel moved towards 255: 255 - (255 - c) x f, truncated, alpha kept. Any thread. */
juce::Colour lightened (juce::Colour c, float f) noexcept;

/** A raised button: a gradient of the colour from a little brighter to darker, a faint inner
    outline and top line, and a darker edge. Message thread (paint). */
void fillButtonGradient (juce::Graphics& g, const juce::Path& shape, juce::Colour colour);

/** A handle line, plain or dashed (dashes of 4 and 3 times unit). Message thread (paint). */
void drawLineSolidOrDashed (juce::Graphics& g, juce::Line<float> line, juce::Colour colour, float thickness,
                            bool dashed, float unit = 1.0f);

/** A four-pointed star (inner radius 0.62 of the outer), outlined in white at outlineAlpha when
    that is above 0. Message thread (paint). */
void drawStarMarker (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                     float outlineAlpha, float outlineWidth);

/** The face of a roll corner button: the theme's border colour at the top down to its button
    colour, a highlight line along the top and the hover colour as outline. Message thread. */
void drawCornerButtonBase (juce::Graphics& g, juce::Rectangle<float> r);
/** The press-and-hold ring of a held handle, the same in the notes layer and the lanes: nothing
    for the first 120 ms, then an arc from 12 o'clock that closes over 280 ms (closed once the
    hold fired), radius 6 s + baseRadius around the handle. Message thread (paint). */
void drawHoldProgressRing (juce::Graphics& g, const HoldRing& hold, juce::Point<float> centre, float baseRadius,
                           float s);

/** A polyline to be dashed: whole while it is no longer than 16384 px, so its dashes stay where
    they were; longer (points stored far outside their note), only its stretches inside clip, so
    that dashing costs what shows. Any thread. */
juce::Path polylineForDashing (const juce::Point<float>* points, size_t count, juce::Rectangle<float> clip);
/** The same for any path, flattened where it is cut. Any thread. */
juce::Path pathForDashing (const juce::Path& path, juce::Rectangle<float> clip);

} // namespace quirkstave
