/*
 * Gives the silent instruments their behaviour: a rendered block is copied as MIDI and cleared as
 * audio, and loading a font or sample only checks the file and records facts about it. The
 * sampler's state sits behind one lock, with a frame count above zero standing for "a sample is
 * loaded". Setters tied to the sample test that count under the lock and then clamp, while level,
 * octave and semitone are stored regardless. The synth's offset is worked out from atomics without
 * a lock.
 */
#include "processor/BuiltInInstruments.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

SilentInstrument::SilentInstrument ()
{
    // Reserved up front so that copying an ordinary block's events in renderBlock need not
    // allocate on the audio thread.
    lastMidi.ensureSize (32768);
}

void SilentInstrument::prepareToPlay (double newRate, int)
{
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
}

void SilentInstrument::renderBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    lastMidi.clear ();
    // A sample count of -1 takes every event from position 0 on, whatever the block length.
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
    setFilePath (path);
    // Set after the path, so a thread that sees a first load finish also finds its path.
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
    // Taken only once the file has been opened and checked, so readers never wait on disk access,
    // and a failed load leaves the previous sample and its settings in place.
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
    // Call with the lock held. The minimum is taken in 64 bits because casting 3,000,000,000
    // frames straight to int would turn negative. The length itself is allowed: with 1000 frames,
    // -5 gives 0 and 1200 gives 1000.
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
    // Finiteness is tested first because NaN fails both of jlimit's comparisons and would pass
    // through.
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
    // One lock spans all four copies; separate getter calls could pair one sample's path with
    // another's settings.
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

double BuiltInSynth::soundingOffsetSemitones () const noexcept
{
    double lowest = std::numeric_limits<double>::infinity ();
    // Octave 1, semitone -5 and 50 cents make 12 - 5 + 0.5 = 7.5; a sub at octave -1 makes -12 and
    // wins.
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
