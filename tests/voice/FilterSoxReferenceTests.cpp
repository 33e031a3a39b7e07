// The input filters against sox's own highpass and lowpass (two-pole Butterworth sections) on noise.

#include "tests/voice/VoiceTestSignals.h"
#include "voice/InputConditioning.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// Writes x as one channel of 32-bit float, so the noise reaches sox without being rounded to
// integers. The writer owns the stream and completes the header when it is destroyed at the end of
// the function, so the file is whole only after the return.
void writeFloatWav (const juce::File& file, const std::vector<float>& x, double rate)
{
    // A FileOutputStream on an existing file appends, and the test writes in.wav once per case, so
    // the old file has to go first.
    file.deleteFile ();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
    const float* channels[] = {x.data ()};
    writer->writeFromFloatArrays (channels, 1, (int) x.size ());
}

std::vector<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true has it deleted as well when the header
    // cannot be parsed.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream ().release (), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b (1, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples (), 0, true, false);
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples ());
}
} // namespace

TEST (InputFilterReference, TheCutsMatchSoxOnNoise)
{
    if (! juce::File ("/usr/bin/sox").existsAsFile ())
        GTEST_SKIP () << "sox missing (scripts/install-deps.sh installs it)";
    struct Case
    {
        const char* effect;
        float hz;
        double rate;
    };
    const Case cases[] = {{"highpass", 55.0f, 48000.0},
                          {"highpass", 200.0f, 44100.0},
                          {"lowpass", 3000.0f, 48000.0},
                          {"lowpass", 12000.0f, 96000.0}};
    const auto dir = juce::File::createTempFile ("filter-reference");
    ASSERT_TRUE (dir.createDirectory ());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.effect) + " " + juce::String (c.hz) + " Hz at " + juce::String (c.rate));
        const auto noise = test::whiteNoise ((int) c.rate, 0.25f, 5);
        const auto in = dir.getChildFile ("in.wav"), out = dir.getChildFile ("out.wav");
        writeFloatWav (in, noise, c.rate);
        juce::ChildProcess sox;
        // -D turns dither off and the output is 32-bit float, so neither added noise nor integer
        // rounding enters the comparison.
        ASSERT_TRUE (sox.start (juce::StringArray{"sox", "-D", in.getFullPathName (), "-e", "floating-point", "-b",
                                                  "32", out.getFullPathName (), c.effect, juce::String (c.hz)}));
        // Emptied before the wait, since a child that fills its output pipe blocks and never
        // finishes.
        sox.readAllProcessOutput ();
        ASSERT_TRUE (sox.waitForProcessToFinish (30000));
        const auto reference = readWav (out);
        // The loop below indexes reference by the length of ours, so a shorter file must end the
        // test here.
        ASSERT_EQ (reference.size (), noise.size ());

        auto ours = noise;
        InputConditioning::Biquad filter;
        if (juce::String (c.effect) == "highpass")
            filter.setHighPass (c.hz, c.rate);
        else
            filter.setLowPass (c.hz, c.rate);
        filter.run (ours.data (), (int) ours.size ());
        double diff = 0.0, energy = 0.0;
        for (size_t i = 0; i < ours.size (); ++i)
        {
            diff += (ours[i] - reference[i]) * (double) (ours[i] - reference[i]);
            energy += (double) reference[i] * reference[i];
        }
        // The error is taken relative to the energy of sox's output, so 1e-3 means 60 dB below it,
        // however much the filter removes.
        EXPECT_LT (std::sqrt (diff / energy), 1e-3) << "relative RMS difference";
    }
    dir.deleteRecursively ();
}
