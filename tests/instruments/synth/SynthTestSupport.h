#pragma once

#include "instruments/BuiltInSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>
#include <vector>

namespace quirkstave::test
{

/** Renders a synth block by block and keeps the left and right output. */
struct SynthRig
{
    explicit SynthRig (double rate = 48000.0, int block = 128);

    /** Renders `samples` samples; events go into the first block. */
    void render (int samples, const juce::MidiBuffer& firstBlockEvents = {});
    void send (const juce::MidiMessage& message, int position = 0);
    void block () { render (blockSize); }

    BuiltInSynth synth;
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer pending;
    std::vector<float> left, right;
};

/** Runs a python script (numpy available) with the given arguments and returns its output. */
juce::String runPython (const juce::String& script, const juce::StringArray& arguments = {});

/** Bins first..last of the discrete Fourier transform of n samples, summed directly in double:
    a measure that shares nothing with the transform the tables are built with. */
std::vector<std::complex<double>> directSpectrum (const double* samples, int n, int first, int last);

/** Writes floats as raw little-endian float32 into the build folder and returns the file. */
juce::File writeFloats (const juce::String& name, const std::vector<float>& samples);

} // namespace quirkstave::test
