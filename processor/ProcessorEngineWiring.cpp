#include "processor/QuirkstaveAudioProcessor.h"

// The note-to-MIDI engine's entry points as the block calls them.

void QuirkstaveAudioProcessor::engineRender (juce::MidiBuffer&, double, double, int, bool) {}

void QuirkstaveAudioProcessor::engineSetSubBlockOffset (int) {}

void QuirkstaveAudioProcessor::engineAllNotesOff (juce::MidiBuffer&) {}

void QuirkstaveAudioProcessor::engineRequestFullReset() {}
