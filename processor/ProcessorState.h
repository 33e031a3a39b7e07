#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class QuirkstaveAudioProcessor;

std::unique_ptr<juce::XmlElement> writeVoiceRoutes (QuirkstaveAudioProcessor&);
void readVoiceRoutes (QuirkstaveAudioProcessor&, const juce::XmlElement&);

/** The note part of the sketch: the main sequence's notes. */
namespace quirkstave::state
{
std::unique_ptr<juce::XmlElement> writeNotes (QuirkstaveAudioProcessor&);
void readNotes (QuirkstaveAudioProcessor&, const juce::XmlElement& root);
int mainSoloCount (QuirkstaveAudioProcessor&);
} // namespace quirkstave::state
