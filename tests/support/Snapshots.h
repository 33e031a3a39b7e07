#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave::test
{
/** Keeps a painted image as build/test-snapshots/NAME.png for a person to look at. Message thread
    (or the test's only thread). */
inline void writePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    folder.createDirectory ();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
}
} // namespace quirkstave::test
