#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave::state
{
std::unique_ptr<juce::XmlElement> writeNotes (QuirkstaveAudioProcessor& p)
{
    if (auto* kept = p.getKeptNotesElement())
        return std::make_unique<juce::XmlElement> (*kept);
    return std::make_unique<juce::XmlElement> ("Notes");
}

void readNotes (QuirkstaveAudioProcessor& p, const juce::XmlElement& root)
{
    if (auto* notes = root.getChildByName ("Notes"))
        p.keepNotesElement (std::make_unique<juce::XmlElement> (*notes));
    else
        p.keepNotesElement (nullptr);
}

int mainSoloCount (QuirkstaveAudioProcessor&)
{
    return 0;
}
} // namespace quirkstave::state
