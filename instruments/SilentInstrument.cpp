/*
 * Records what each block was given and outputs silence.
 */
#include "instruments/SilentInstrument.h"

namespace quirkstave
{

SilentInstrument::SilentInstrument ()
{
    lastMidi.ensureSize (32768);
}

void SilentInstrument::prepareToPlay (double newRate, int)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
}

void SilentInstrument::renderBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    lastMidi.clear ();
    // A sample count of −1 takes every event from sample 0 on, with positions unshifted.
    lastMidi.addEvents (midi, 0, -1, 0);
    audio.clear ();
    renderCount.fetch_add (1, std::memory_order_relaxed);
}

} // namespace quirkstave
