#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{
class QuirkstaveAudioProcessor;

/** Builds the main editor window for a processor. The deliverables in plugin/ register the real
    one; the processor library never links the interface, so a processor without a registered
    factory (headless tests) shows a bare window. */
using EditorFactory = juce::AudioProcessorEditor* (*) (QuirkstaveAudioProcessor&);

/** Any thread; call before the first editor is asked for. */
void setEditorFactory (EditorFactory factory) noexcept;
EditorFactory getEditorFactory () noexcept;

} // namespace quirkstave
