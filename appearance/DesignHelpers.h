#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** Where the colour picker's bars are drawn: the running position, the UI scale, the available
    width and the bar height. The letter font comes from the caller (the interface kit's app font
    at 10), so this stays below the kit. Each bar moves y down. */
struct PickerRowLayout
{
    juce::Graphics& g;
    float x = 0.0f, y = 0.0f, scale = 1.0f, width = 0.0f, barHeight = 14.0f;
    juce::Font letterFont;
};

/** One picker bar, "H", "S" or "B", a column of colour per pixel with the value's marker; returns
    the bar rectangle. Message thread (it paints). */
juce::Rectangle<float> drawHueRow (PickerRowLayout& layout, float hue);
juce::Rectangle<float> drawSaturationRow (PickerRowLayout& layout, float saturation, float hue, float brightness);
juce::Rectangle<float> drawBrightnessRow (PickerRowLayout& layout, float brightness, float hue, float saturation);

/** A note thickness (0.02..2.0, a factor of the row height) as the slider position 0..1 (square
    root, so thin notes get room) and as a percentage text. Any thread. */
float thicknessToSlider (float thickness) noexcept;
juce::String thicknessLabel (float thickness);

/** The appearance settings the panels read. Message thread. */
namespace appearance
{
int noteShading ();
float playheadImageSize ();
float playheadImageAnchorX ();
float playheadImageAnchorY ();
bool playheadImageTint ();
float gridDetail ();
float gridBeatPct ();
float gridRowPct ();
/** Level i clamped to 0..4. */
float gridSubPct (int i);
} // namespace appearance

} // namespace quirkstave
