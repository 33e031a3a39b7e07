#include "processor/QuirkstaveAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
   #if QUIRKSTAVE_MIDI_FX_EDITION
    return new QuirkstaveAudioProcessor (QuirkstaveAudioProcessor::Edition::midiEffect);
   #else
    return new QuirkstaveAudioProcessor (QuirkstaveAudioProcessor::Edition::instrument);
   #endif
}
