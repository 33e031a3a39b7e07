#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave::panelpaint
{

// The painting the timing panels share. Everything is in logical units: the panel scales the
// graphics context by its UI scale and divides pointer positions by it. Message thread.

/** The regular and bold UI faces at a logical height. */
juce::Font regular (float height);
juce::Font bold (float height);

/** Red, green and blue times 1 / (1 + k); alpha kept. */
juce::Colour darker (juce::Colour c, float k);
/** Each of red, green and blue c becomes 255 - (255 - c) / (1 + k); alpha kept. */
juce::Colour brighter (juce::Colour c, float k);

/** The dark rounded panel with its outline and top highlight. */
void drawPanel (juce::Graphics&, float width, float height, float corner);
/** Six 3 x 3 dots at the top centre. */
void drawGrip (juce::Graphics&, float width);
/** The close glyph centred in its square. */
void drawCloseGlyph (juce::Graphics&, juce::Rectangle<float> square, float fontHeight, bool hovered);
/** A 1-unit rule in the accent at alpha 0x33, inset on both sides, or two of them at y and y + 2. */
void drawRule (juce::Graphics&, float y, float width, float inset, bool twice, juce::Colour accent);

/** A row of equal pills laid on a tray; returns their rectangles. selected and ringed are indices
    (-1 none). */
std::vector<juce::Rectangle<float>> drawPillRow (juce::Graphics&, float x, float y, float pillWidth, float height,
                                                 const juce::StringArray& labels, int selected, int ringed,
                                                 juce::Point<float> pointer, juce::Colour colour,
                                                 float fontHeight = 12.5f);
/** Adjacent segments drawn as one control (outer corners rounded) on a tray. */
void drawSegments (juce::Graphics&, const std::vector<juce::Rectangle<float>>& rects, const juce::StringArray& labels,
                   int selected, int ringed, juce::Point<float> pointer, juce::Colour colour, float fontHeight);

/** What a segmented control may leave out or change of the usual look: the top lines, the dividers,
    the labels' shadows, the colour of unselected labels, and each segment's opacity (missing
    entries draw fully). */
struct SegmentLook
{
    bool topLines = true, dividers = true, labelShadows = true;
    juce::Colour idleLabel{0xFF94A3B8};
    std::vector<float> opacity;
};
void drawSegments (juce::Graphics&, const std::vector<juce::Rectangle<float>>& rects, const juce::StringArray& labels,
                   int selected, int ringed, juce::Point<float> pointer, juce::Colour colour, float fontHeight,
                   const SegmentLook& look);
/** A pill row's rectangles without painting. */
std::vector<juce::Rectangle<float>> pillRects (float x, float y, float pillWidth, float height, int count);
/** The widest label in the regular and the bold face at 12.5, rounded up, plus 20. */
float measurePillWidth (const juce::StringArray& labels);

/** A knob of the panels: the track sweeps 288 degrees with the gap at the bottom, the value arc
    runs from the reference position to the value (both 0..1) and its glow grows with their
    distance. */
void drawKnob (juce::Graphics&, juce::Rectangle<float> bounds, float value, float reference, juce::Colour accent);

/** A push button: primary filled with the accent, secondary outlined, disabled dark. */
void drawButton (juce::Graphics&, juce::Rectangle<float> r, const juce::String& text, bool primary, bool hovered,
                 bool enabled, juce::Colour accent);

/** The index of the rectangle holding the point, or -1. */
int indexAt (const std::vector<juce::Rectangle<float>>& rects, juce::Point<float> at);

} // namespace quirkstave::panelpaint
