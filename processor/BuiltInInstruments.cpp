#include "processor/BuiltInInstruments.h"

#include <juce_audio_formats/juce_audio_formats.h>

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
