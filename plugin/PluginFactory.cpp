#include "processor/QuirkstaveAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
   #if QUIRKSTAVE_MIDI_FX_EDITION
    return new quirkstave::QuirkstaveAudioProcessor (quirkstave::QuirkstaveAudioProcessor::Edition::midiEffect);
   #else
    return new quirkstave::QuirkstaveAudioProcessor (quirkstave::QuirkstaveAudioProcessor::Edition::instrument);
   #endif
}
