#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

/** The chooser for a Scala scale or keyboard map to import, owned by the caller, which launches
    it for one existing file and reads it by its extension. Message thread. */
std::unique_ptr<juce::FileChooser> makeScalaFileChooser ();

} // namespace quirkstave
