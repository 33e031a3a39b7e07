#pragma once

#include "instruments/soundfont/SoundFontPlayer.h"
#include "tests/support/SoundFontFixtures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quirkstave::test
{
/** A temporary folder of its own per test. */
struct SoundFontScratch
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-sf-test-" + juce::Uuid ().toString ());
    SoundFontScratch () { folder.createDirectory (); }
    ~SoundFontScratch () { folder.deleteRecursively (); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }
};

/** A player at 48 kHz, 128-sample blocks, with the given font loaded. */
struct LoadedPlayer
{
    SoundFontScratch scratch;
    SoundFontPlayer player;
    double rate = 48000.0;
    int block = 128;

    explicit LoadedPlayer (const SoundFontFixture& font, double sampleRate = 48000.0);

    /** Renders n samples with the events at their positions from now; returns the left channel. */
    std::vector<float> render (int samples, std::vector<std::pair<int, juce::MidiMessage>> events = {});
    std::vector<float> right;
    int rendered = 0;
};

/** Frequency from rising zero crossings with linear interpolation, over the signal after skip. */
double zeroCrossingHz (const std::vector<float>& x, double rate, size_t skip = 0);
double rms (const std::vector<float>& x, size_t from, size_t to);
} // namespace quirkstave::test
