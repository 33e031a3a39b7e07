#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

#include <optional>

namespace quirkstave::test
{

/** The output mode a saved processor state holds, as a fresh processor restores it; nothing when
    the state is not a sketch. Message thread, with JUCE initialised. */
inline std::optional<int> outputModeOfState (const void* data, size_t size)
{
    QuirkstaveAudioProcessor restored;
    restored.setStateInformation (data, (int) size);
    if (! restored.sketchStateRestored.load ())
        return std::nullopt;
    return restored.getSketchSettings ().midiOutputMode.load ();
}

} // namespace quirkstave::test
