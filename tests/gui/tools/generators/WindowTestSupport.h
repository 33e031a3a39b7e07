#pragma once

#include "tests/gui/kit/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::test
{

/** A left press at a point of the window, straight to its handler. */
inline juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> at)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    const auto p = at.toFloat ();
    return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

/** The window painted with its children, saved as a PNG in the build folder. */
inline juce::Image paintWindow (juce::Component& c, const juce::String& pngName)
{
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }
    auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile (pngName);
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
    return image;
}

} // namespace quirkstave::test
