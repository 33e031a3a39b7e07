/*
 * Opens at 1280 by 640 and paints a dark background with the processor's name centred in white on
 * one line, asking for the name at each paint.
 */
#include "processor/ProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

QuirkstaveAudioProcessorEditor::QuirkstaveAudioProcessorEditor (QuirkstaveAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (1280, 640);
}

void QuirkstaveAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d23));
    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    g.drawFittedText (processor.getName (), getLocalBounds (), juce::Justification::centred, 1);
}

} // namespace quirkstave
