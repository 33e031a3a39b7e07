#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class QuirkstaveAudioProcessor;

std::unique_ptr<juce::XmlElement> writeVoiceRoutes (QuirkstaveAudioProcessor&);
void readVoiceRoutes (QuirkstaveAudioProcessor&, const juce::XmlElement&);

/** The note part of the sketch. Until the sequence model is wired, the "Notes" element of the
    last loaded sketch is kept and written back as it came. */
namespace quirkstave::state
{
std::unique_ptr<juce::XmlElement> writeNotes (QuirkstaveAudioProcessor&);
void readNotes (QuirkstaveAudioProcessor&, const juce::XmlElement& root);
int mainSoloCount (QuirkstaveAudioProcessor&);
} // namespace quirkstave::state
