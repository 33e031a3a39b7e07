/*
 * Lets tests work a component without a window: made-up mouse events are handed to its handlers,
 * and it is painted into an image in memory.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::test
{
/** A mouse event on a component: position, press position, modifiers and click count. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    // Both times are now, so the press has no duration, and c is also the original component, so
    // positions are in its own coordinates.
    return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, clicks, false);
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at)
{
    return mouseAt (c, at, at);
}

inline juce::Image paintOf (juce::Component& c, float scale = 1.0f)
{
    // The image starts cleared: a pixel nobody paints keeps alpha 0, which callers can test for.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth () * scale),
                       juce::roundToInt ((float) c.getHeight () * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace quirkstave::test
