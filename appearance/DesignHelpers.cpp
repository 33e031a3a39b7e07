/*
 * Paints the colour picker's bars, converts note thickness for display and passes on appearance
 * settings. The three public row functions share one template and differ in the letter and in the
 * function that colours a position. Each call advances the layout, so the order of calls sets the
 * order of rows on screen.
 */
#include "appearance/DesignHelpers.h"

#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{
namespace
{
template <typename ColourAt>
juce::Rectangle<float> drawPickerRow (PickerRowLayout& l, const char* letter, float value, ColourAt colourAt)
{
    auto& g = l.g;
    const float s = l.scale;
    const int box = (int) (14.0f * s);
    g.setFont (l.letterFont);
    g.setColour (juce::Colour (0xff94a3b8));
    g.drawText (letter, juce::Rectangle<float> (l.x, l.y, (float) box, (float) box), juce::Justification::centredLeft,
                false);

    // The letter takes the first 16 scaled units: at scale 1 a width of 200 leaves a bar of 184,
    // drawn as 184 columns. A width of 16 or less leaves no columns.
    const juce::Rectangle<float> bar (l.x + 16.0f * s, l.y, l.width - 16.0f * s, l.barHeight);
    const int columns = (int) bar.getWidth ();
    for (int i = 0; i < columns; ++i)
    {
        g.setColour (colourAt ((float) i / bar.getWidth ()));
        g.fillRect (juce::Rectangle<float> (bar.getX () + (float) i, bar.getY (), 1.0f, bar.getHeight ()));
    }
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (bar, 2.0f, 0.6f);

    g.setColour (juce::Colours::white);
    // Rounded down to a whole coordinate so that the marker lines up with a pixel column.
    const float markerX = std::floor (bar.getX () + value * bar.getWidth ());
    g.fillRect (juce::Rectangle<float> (markerX, l.y - 1.0f, 1.0f, l.barHeight + 2.0f));

    // Moves on for the next row: at scale 1 and bar height 14, y grows by 17.
    l.y += l.barHeight + 3.0f * s;
    return bar;
}
} // namespace

juce::Rectangle<float> drawHueRow (PickerRowLayout& layout, float hue)
{
    return drawPickerRow (layout, "H", hue, [] (float f) { return juce::Colour::fromHSV (f, 1.0f, 1.0f, 1.0f); });
}

juce::Rectangle<float> drawSaturationRow (PickerRowLayout& layout, float saturation, float hue, float brightness)
{
    return drawPickerRow (layout, "S", saturation,
                          [=] (float f) { return juce::Colour::fromHSV (hue, f, brightness, 1.0f); });
}

juce::Rectangle<float> drawBrightnessRow (PickerRowLayout& layout, float brightness, float hue, float saturation)
{
    return drawPickerRow (layout, "B", brightness,
                          [=] (float f) { return juce::Colour::fromHSV (hue, saturation, f, 1.0f); });
}

float thicknessToSlider (float thickness) noexcept
{
    // The clamp comes before the root, which would give NaN for a thickness below 0.02. A
    // thickness of 0.515 becomes 0.25, then 0.5.
    return std::sqrt (juce::jlimit (0.0f, 1.0f, (thickness - 0.02f) / 1.98f));
}

juce::String thicknessLabel (float thickness)
{
    // Thin values keep one decimal, so 0.05 reads 5.0%; from 0.1 the fraction is dropped, so 0.5
    // reads 50%.
    if (thickness < 0.1f)
        return juce::String (thickness * 100.0f, 1) + "%";
    return juce::String ((int) (thickness * 100.0f)) + "%";
}

namespace appearance
{
int noteShading ()
{
    return AppSettings::instance ().noteShading;
}
float playheadImageSize ()
{
    return AppSettings::instance ().playheadImageSize;
}
float playheadImageAnchorX ()
{
    return AppSettings::instance ().playheadImageAnchorX;
}
float playheadImageAnchorY ()
{
    return AppSettings::instance ().playheadImageAnchorY;
}
bool playheadImageTint ()
{
    return AppSettings::instance ().playheadImageTint;
}
float gridDetail ()
{
    return AppSettings::instance ().gridDetail;
}
float gridBeatPct ()
{
    return AppSettings::instance ().gridBeatPct;
}
float gridRowPct ()
{
    return AppSettings::instance ().gridRowPct;
}
float gridSubPct (int i)
{
    return AppSettings::instance ().gridSubPct[(size_t) juce::jlimit (0, 4, i)];
}
} // namespace appearance

} // namespace quirkstave
