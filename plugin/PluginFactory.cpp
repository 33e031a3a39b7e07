#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/EditorFactory.h"
#include "processor/QuirkstaveAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    // The deliverables are where the interface meets the processor: the processor library itself
    // never links the editor.
    quirkstave::setEditorFactory (&quirkstave::createMainEditor);
#if QUIRKSTAVE_MIDI_FX_EDITION
    return new quirkstave::QuirkstaveAudioProcessor (quirkstave::QuirkstaveAudioProcessor::Edition::midiEffect);
#else
    return new quirkstave::QuirkstaveAudioProcessor (quirkstave::QuirkstaveAudioProcessor::Edition::instrument);
#endif
}
