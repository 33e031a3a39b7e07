#include "instruments/BuiltInSampler.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace quirkstave
{

bool BuiltInSampler::loadSample (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1)
        return false;
    const juce::ScopedLock sl (lock);
    samplePath = file.getFullPathName ();
    sampleFrames = reader->lengthInSamples;
    settings = {};
    ++loadCount;
    return true;
}

void BuiltInSampler::clear ()
{
    const juce::ScopedLock sl (lock);
    samplePath.clear ();
    sampleFrames = 0;
    settings = {};
}

int BuiltInSampler::clampToSample (int frame) const noexcept
{
    const auto frames = (int) juce::jmin (sampleFrames, (juce::int64) std::numeric_limits<int>::max ());
    return juce::jlimit (0, frames, frame);
}

void BuiltInSampler::setRootNote (int note)
{
    const juce::ScopedLock sl (lock);
    if (sampleFrames > 0)
        settings.rootNote = juce::jlimit (0, 127, note);
}

void BuiltInSampler::setLoopStart (int start, int end)
{
    const juce::ScopedLock sl (lock);
    if (sampleFrames < 1)
        return;
    settings.loopStart = clampToSample (start);
    settings.loopEnd = clampToSample (end);
}

void BuiltInSampler::setPlayRange (int start, int end)
{
    const juce::ScopedLock sl (lock);
    if (sampleFrames < 1)
        return;
    settings.playStart = clampToSample (start);
    settings.playEnd = clampToSample (end);
}

void BuiltInSampler::setLoopMode (int mode)
{
    const juce::ScopedLock sl (lock);
    if (sampleFrames > 0)
        settings.loopMode = juce::jmax (0, mode);
}

void BuiltInSampler::setLoopCrossfade (int frames)
{
    const juce::ScopedLock sl (lock);
    if (sampleFrames > 0)
        settings.loopCrossfade = juce::jmax (-1, frames);
}

void BuiltInSampler::setLevel (double dB)
{
    const juce::ScopedLock sl (lock);
    sound.levelDb = std::isfinite (dB) ? juce::jlimit (-96.0, 24.0, dB) : 0.0; // below -96 dB is silence anyway
}

void BuiltInSampler::setOctave (int octave)
{
    const juce::ScopedLock sl (lock);
    sound.octave = juce::jlimit (-maxOctave, maxOctave, octave);
}

void BuiltInSampler::setSemitone (int semitones)
{
    const juce::ScopedLock sl (lock);
    sound.semitone = juce::jlimit (-maxSemitone, maxSemitone, semitones);
}

BuiltInSampler::Snapshot BuiltInSampler::snapshot () const
{
    const juce::ScopedLock sl (lock);
    return {samplePath, sampleFrames, settings, sound};
}

bool BuiltInSampler::hasSample () const
{
    const juce::ScopedLock sl (lock);
    return sampleFrames > 0;
}

juce::String BuiltInSampler::getSamplePath () const
{
    const juce::ScopedLock sl (lock);
    return samplePath;
}

BuiltInSampler::Settings BuiltInSampler::getSettings () const
{
    const juce::ScopedLock sl (lock);
    return settings;
}

BuiltInSampler::Sound BuiltInSampler::getSound () const
{
    const juce::ScopedLock sl (lock);
    return sound;
}

} // namespace quirkstave
