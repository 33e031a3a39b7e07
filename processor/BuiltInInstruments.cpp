#include "processor/BuiltInInstruments.h"

#include <juce_audio_formats/juce_audio_formats.h>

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

bool BuiltInSampler::loadSample (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1)
        return false;
    samplePath = file.getFullPathName ();
    sampleFrames = reader->lengthInSamples;
    settings = {};
    ++loadCount;
    return true;
}

void BuiltInSampler::clear ()
{
    samplePath.clear ();
    sampleFrames = 0;
    settings = {};
}

void BuiltInSampler::setRootNote (int note)
{
    if (hasSample ())
        settings.rootNote = juce::jlimit (0, 127, note);
}

void BuiltInSampler::setOctave (int octave)
{
    if (hasSample ())
        settings.octave = octave;
}

void BuiltInSampler::setSemitone (int semitones)
{
    if (hasSample ())
        settings.semitone = semitones;
}

void BuiltInSampler::setLoopStart (int start, int end)
{
    if (! hasSample ())
        return;
    const auto frames = (int) juce::jmin (sampleFrames, (juce::int64) std::numeric_limits<int>::max ());
    settings.loopStart = juce::jlimit (0, frames, start);
    settings.loopEnd = juce::jlimit (0, frames, end);
}

void BuiltInSampler::setLoopMode (int mode)
{
    if (hasSample ())
        settings.loopMode = mode;
}

void BuiltInSampler::setLoopCrossfade (int frames)
{
    if (hasSample ())
        settings.loopCrossfade = frames;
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
