#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave::test
{

/** Runs a program with an argument list; returns its exit code, its output in `output`. */
int runTool (const juce::StringArray& command, juce::String* output = nullptr);

/** A sound made by sox in `folder`: `sox -n -r RATE -c CHANNELS -b BITS NAME synth ARGS...`. */
juce::File soxSound (const juce::File& folder, const juce::String& name, double rate, int channels,
                     const juce::StringArray& synthArgs, int bits = 16);

/** 700 s of stereo silence at 48 kHz, from a file of 12 MB: past the ten minutes a sound may
    last, so it decodes to longSilenceBytes. Two fit a kit, three do not. */
juce::File longSilence (const juce::File& file);
constexpr juce::int64 longSilenceBytes = (juce::int64) 600 * 48000 * 2 * sizeof (float);

/** A second of stereo FLAC at 48 kHz made by sox, whose stream header then claims `frames`
    frames: a header that lies about its length. */
juce::File flacClaimingFrames (const juce::File& file, juce::int64 frames);

/** A FLAC of 65,536 frames of 65,535 silent mono samples at 48 kHz, about 1 MB: 4,294,901,760
    frames, some 17 GB decoded, and all of them there. */
juce::File flacOfFourBillionFrames (const juce::File& file);

/** The fundamental of a mono signal, by a Hann-windowed, zero-padded FFT peak in numpy. */
double numpyF0 (const std::vector<float>& signal, double sampleRate);

/** The first index whose magnitude passes `threshold`, or -1. */
int firstOnset (const float* data, int n, float threshold = 1e-7f);

/** A scratch folder that goes away with the test. */
class ScratchFolder
{
public:
    ScratchFolder ();
    ~ScratchFolder ();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& path () const { return folder; }

private:
    juce::File folder;
};

} // namespace quirkstave::test
