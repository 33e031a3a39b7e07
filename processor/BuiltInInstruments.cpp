#include "processor/BuiltInInstruments.h"

#include <cmath>
#include <limits>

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
    lastMidi.addEvents (midi, 0, -1, 0);
    audio.clear ();
    renderCount.fetch_add (1, std::memory_order_relaxed);
}

bool SoundFontPlayer::loadFont (const juce::String& path, juce::String& error)
{
    const juce::File file (path);
    if (! file.existsAsFile ())
    {
        error = "file not found";
        return false;
    }
    // No SoundFont reader yet: the file is remembered as a one-preset font.
    filePath = path;
    loaded = true;
    presetCount = 1;
    return true;
}

double BuiltInSynth::soundingOffsetSemitones () const noexcept
{
    double lowest = std::numeric_limits<double>::infinity ();
    for (const auto& osc : oscillators)
        if (osc.on.load ())
            lowest = juce::jmin (lowest, osc.octave.load () * 12.0 + osc.semitone.load () + osc.cents.load () / 100.0);
    if (subOn.load ())
        lowest = juce::jmin (lowest, subOctave.load () * 12.0);
    if (! std::isfinite (lowest))
        lowest = 0.0; // nothing sounds; the played note is shown as it is

    // A reference that is not a frequency leaves the tuning at 440 Hz.
    const double reference = tuningReferenceHz.load ();
    const double tuning = (std::isfinite (reference) && reference > 0.0) ? 12.0 * std::log2 (reference / 440.0) : 0.0;
    return lowest + tuning + transposeSemitones.load () + octaveShift.load () * 12.0;
}
