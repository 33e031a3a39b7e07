#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The row widgets the Design panel's tabs are built from. Each draws at the running row position
    y between x and x + width, at the UI scale s, and gives back its hit rectangle; the ones that
    say so move y down. Message thread (they paint). */
struct PanelRows
{
    juce::Graphics& g;
    float s = 1.0f;
    float x = 0.0f, width = 0.0f;
    float y = 0.0f;
    juce::Colour accent;

    /** "THEMES", "NOTES": bold 13 in the accent; y += 18. */
    void sectionHeader (const juce::String& text);
    /** A labelled slider with its value text; the hit rectangle is 24 high. y stays. */
    juce::Rectangle<float> slider (float left, float rowWidth, const juce::String& label, float value,
                                   const juce::String& valueText);
    /** A title, a subtitle and a switch at the right; y += 22. */
    juce::Rectangle<float> toggle (const juce::String& title, const juce::String& subtitle, bool on);
    /** A label and segments sharing the rest of the width; fills the rectangles; y += 28. */
    void segments (const juce::String& label, const juce::StringArray& labels, int selected,
                   juce::Rectangle<float>* rects);
    /** A plain button. */
    void button (juce::Rectangle<float> r, const juce::String& text);
    /** A sub-tab label at a running x on a line; advances x. */
    juce::Rectangle<float> subTab (float& runningX, float lineTop, float lineHeight, const juce::String& text,
                                   bool active);
};

/** A rounded rectangle whose corners are rounded only on the given sides (for segment groups and
    tab buttons). */
juce::Path partlyRoundedRect (juce::Rectangle<float> r, float radius, bool topLeft, bool topRight, bool bottomLeft,
                              bool bottomRight);

/** A rounded rectangle filled with a vertical gradient as bands of solid colour, one per level the
    channels step through: the same picture as a gradient fill at a fraction of its cost over a
    large area. */
void fillVerticalBands (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top,
                        juce::Colour bottom);

/** Each channel multiplied by f, alpha kept (the segment and pill tones). */
juce::Colour timesChannels (juce::Colour c, float f);

} // namespace quirkstave
