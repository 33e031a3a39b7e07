#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** Appends one circular SVG-style arc step from (x0, y0), the path's current point, to (x1, y1)
    as a single cubic; sweep true turns with increasing angle. A radius under half the chord is
    lifted to it. Any thread. */
void addArcSegment (juce::Path& path, float x0, float y0, float x1, float y1, float radius, bool sweep);

/** The text colour that reads best on a background: the background toned halfway towards itself
    divided by 1.3, then near-black 0xff05070a or white by the higher contrast ratio (near-black
    wins a tie). Any thread. */
juce::Colour readableTextColour (juce::Colour background) noexcept;

/** A label centred in the area in the graphics' current font: readableTextColour of the background
    when coloured, else 0xff94a3b8; light text gets a soft black shadow 1 px below. Message thread. */
void drawShadowedLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool coloured,
                        juce::Colour background);

/** The six-toothed gear of the header and the playback header: twelve arcs of radius 2.34 in a
    24-unit box centred on (12, 12), as one closed outline (the hub is drawn apart). Any thread. */
juce::Path gearIconPath ();

/** The playback header's thin divider at x: 1 px wide, 16 px (scaled) tall, centred in the header
    band, in the theme's secondary text colour at alpha 0x59. Message thread. */
void drawHeaderDivider (juce::Graphics& g, float x, float headerTop, float headerHeight, float scale);

/** Maps points of a 24-unit icon box to pixels. */
struct IconBoxMapping
{
    juce::Point<float> origin;
    float k = 1.0f;
    juce::Point<float> mapIconPoint (float u, float v) const noexcept { return {origin.x + u * k, origin.y + v * k}; }
};

/** The collapsible playback strip centred at the bottom of a roll of the given size: 280 wide,
    100 tall with its top 108 above the bottom when expanded, else 22 tall and 30 above. Unscaled.
    Any thread. */
juce::Rectangle<int> playbackStripBounds (int rollWidth, int rollHeight, bool expanded) noexcept;

} // namespace quirkstave
