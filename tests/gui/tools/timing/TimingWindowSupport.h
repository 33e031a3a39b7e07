#pragma once

#include "tests/gui/tools/generators/WindowTestSupport.h"

namespace quirkstave::test
{

/** A mouse event at a logical point of a panel (pixels = logical x the scale), left button down. */
inline juce::MouseEvent pressAtLogical (juce::Component& c, juce::Point<float> logical, float scale, int clicks = 1)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    const auto p = logical * scale;
    return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, p, now, clicks, false);
}

/** The brightness of a panel picture at a logical point. */
inline float brightnessAt (const juce::Image& image, juce::Point<float> logical, float scale)
{
    return image.getPixelAt ((int) (logical.x * scale), (int) (logical.y * scale)).getBrightness ();
}

} // namespace quirkstave::test
