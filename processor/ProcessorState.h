#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

std::unique_ptr<juce::XmlElement> writeVoiceRoutes (QuirkstaveAudioProcessor&);
void readVoiceRoutes (QuirkstaveAudioProcessor&, const juce::XmlElement&);

/** The sketch document of a host state blob, or none when the blob is damaged, larger than any
    sketch, or nested deeper than maxDepth (the XML reader recurses once per level). Any thread. */
std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int sizeInBytes, int maxDepth = 256);
/** True when JUCE's XML reader would not recurse deeper than maxDepth on the text. */
bool xmlNestingWithin (const juce::String& text, int maxDepth);

/** The note part of the sketch: the main sequence's notes. */
namespace state
{
std::unique_ptr<juce::XmlElement> writeNotes (QuirkstaveAudioProcessor&);
void readNotes (QuirkstaveAudioProcessor&, const juce::XmlElement& root);
int mainSoloCount (QuirkstaveAudioProcessor&);
/** The sampler's file and source settings; reading posts the sampler's load or clear to the
    message thread. */
void writeSampler (QuirkstaveAudioProcessor&, juce::XmlElement& root);
void readSampler (QuirkstaveAudioProcessor&, const juce::XmlElement& root);
} // namespace state

} // namespace quirkstave
