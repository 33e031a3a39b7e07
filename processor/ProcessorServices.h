#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

/** What the processor asks of its neighbours (settings, model, engine, displays, diagnostics).
    Each is the least the processor needs until the neighbour provides it. */
namespace services
{
struct ProcessorPreferences
{
    bool clapNoteExpressions = false;
    int previewsToMidiOut = 0;
    int recordOffsetMs = 0;
};

ProcessorPreferences processorPreferences (); // message thread
void installModelHooks ();
void raiseProcessPriorityOnce ();

/** The UI scale suggested for the main display: 100, 125, 150, 175 or 200, from its physical size
    (millimetres per logical pixel and an assumed viewing distance), stepped down until the
    window's minimum fits its user area. Message thread. */
int recommendedUiScalePercent ();
/** The rule itself, for a display of the given physical size (0 when unknown) and areas. */
int recommendedUiScaleFor (double widthMm, double heightMm, juce::Rectangle<int> totalArea,
                           juce::Rectangle<int> userArea) noexcept;
/** The display that contains the mouse pointer, else the main display, else none. Message thread. */
const juce::Displays::Display* displayUnderMouse ();
std::optional<juce::Rectangle<int>> displayUnderMouseArea ();
void applyStandaloneUiScale (int percent);
void applyPluginUiScale (int fit, int defaultPercent);

/** The two metronome click files the program carries (accent and normal). */
const juce::MemoryBlock& clickWavData (bool accent);
} // namespace services

} // namespace quirkstave
