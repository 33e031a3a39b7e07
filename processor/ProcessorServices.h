#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

/** What the processor asks of its neighbours (settings, model, engine, diagnostics).
    Each is the least the processor needs until the neighbour provides it. */
namespace services
{
struct ProcessorPreferences
{
    bool clapNoteExpressions = false;
    int previewsToMidiOut = 0;
    int recordOffsetMs = 0;
    bool highSampleCapture = false;
};

ProcessorPreferences processorPreferences (); // message thread, or the host's thread that prepares
void installModelHooks ();
void raiseProcessPriorityOnce ();

/** The two metronome click files the program carries (accent and normal). */
const juce::MemoryBlock& clickWavData (bool accent);
} // namespace services

} // namespace quirkstave
