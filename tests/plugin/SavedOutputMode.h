#pragma once

#include "instruments/BuiltInInstruments.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"

#include <optional>

namespace quirkstave::test
{

/** What a user sees of a saved processor state once a fresh processor restores it. */
struct SavedSketch
{
    int outputMode = 0;
    int notes = 0;
    float synthLevelDb = 0.0f;
};

/** The sketch a saved processor state holds; nothing when the state is not a sketch. Message
    thread, with JUCE initialised. */
inline std::optional<SavedSketch> savedSketchOf (const void* data, size_t size)
{
    QuirkstaveAudioProcessor restored;
    restored.setStateInformation (data, (int) size);
    if (! restored.getParts ().getEditorHandOver ().sketchStateRestored.load ())
        return std::nullopt;
    return SavedSketch{restored.getParts ().getSketchSettings ().midiOutputMode.load (),
                       restored.getParts ().getMainSequence ().getNoteCount (),
                       restored.getParts ().getBuiltInSynth ().getLevelDb ()};
}

/** The output mode a saved processor state holds. Message thread, with JUCE initialised. */
inline std::optional<int> outputModeOfState (const void* data, size_t size)
{
    const auto sketch = savedSketchOf (data, size);
    return sketch.has_value () ? std::optional<int> (sketch->outputMode) : std::nullopt;
}

} // namespace quirkstave::test
