/*
 * Checks the synth against results computed independently by numpy. A test writes its input or its
 * rendered samples to a float file, passes the path to a Python script and parses the lines the
 * script prints, so the order of arguments and of printed lines must match. The renders drop their
 * beginning, so that the analysis sees the settled part of a note.
 */
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::test;

TEST (SynthReference, SoftClipperAndGainGlideMatchNumpy)
{
    std::vector<float> inputs;
    // Steps of 0.01 from -3 to 3 cross the knee at 0.8 on both sides and reach far into
    // saturation.
    for (int i = -300; i <= 300; ++i)
        inputs.push_back ((float) i / 100.0f);
    inputs.push_back (1.0f);
    const auto file = writeFloats ("clip-in.f32", inputs);
    const auto out = runPython (R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
m = np.abs(x)
y = np.where(m <= 0.8, x, np.sign(x) * (0.8 + 0.2 * np.tanh((m - 0.8) * 5)))
g = 0.398107; t = 0.0
for _ in range(48000): g += (t - g) * 0.004999995
print(' '.join(repr(v) for v in y)); print(g)
)",
                                {file.getFullPathName ()});
    auto lines = juce::StringArray::fromLines (out.trim ());
    // The script prints the clipped values on one line and the final gain on the next. Any other
    // count means it failed, and its output is then shown.
    ASSERT_EQ (lines.size (), 2) << out;
    auto expected = juce::StringArray::fromTokens (lines[0], " ", "");
    ASSERT_EQ (expected.size (), (int) inputs.size ());
    for (size_t i = 0; i < inputs.size (); ++i)
    {
        const float y = BuiltInSynth::softClip (inputs[i]);
        EXPECT_NEAR (y, expected[(int) i].getDoubleValue (), 2e-7) << inputs[i];
        // Near full saturation the sum 0.8 + 0.2 * tanh could round to just above 1 in float,
        // which is not allowed.
        EXPECT_LE (std::abs (y), 1.0f);
        if (std::abs (inputs[i]) <= 0.8f)
        {
            // Below the knee the signal must pass unchanged, so this comparison has no tolerance.
            EXPECT_EQ (y, inputs[i]);
        }
    }
    // 0.8 + 0.2 * tanh(1) = 0.8 + 0.2 * 0.761594 = 0.952319.
    EXPECT_NEAR (BuiltInSynth::softClip (1.0f), 0.952319, 1e-6);
    EXPECT_NEAR (BuiltInSynth::softClip (-1.0f), -0.952319, 1e-6);

    SynthRig rig;
    // -100 dB makes the target gain zero. The script starts at 0.398107, the gain of -8 dB, and
    // takes one step per sample, so both sides must run for 48000 samples.
    rig.synth.setLevel (-100.0f);
    rig.render (48000);
    EXPECT_NEAR (rig.synth.getCurrentGain (), lines[1].getDoubleValue (), 1e-6) << "the same one-pole glide";
}

namespace
{
/** Frequencies of the strongest partial in each rendered file, by numpy's FFT with parabolic
    interpolation of the log magnitude around the peak. */
const char* const pitchScript = R"(
import sys, numpy as np
rate = float(sys.argv[1])
for path in sys.argv[2:]:
    x = np.fromfile(path, dtype=np.float32).astype(np.float64)
    w = np.blackman(len(x))
    spectrum = np.abs(np.fft.rfft(x * w, n=len(x) * 4))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-30)
    p = 0.5 * (a - c) / (a - 2 * b + c)
    print((k + p) * rate / (len(x) * 4))
)";
} // namespace

TEST (SynthReference, NotesSoundAtTheirFrequencyWithinOneCent)
{
    // The keys span the piano. At key 21, 27.5 Hz, a cent is only 0.016 Hz while the padded FFT
    // has bins of 0.37 Hz, which is why the script interpolates around the peak.
    const int keys[] = {21, 33, 45, 57, 69, 76, 88, 100, 108};
    const double rate = 48000.0;
    juce::StringArray arguments{juce::String (rate)};
    for (int key : keys)
    {
        SynthRig rig (rate);
        rig.send (juce::MidiMessage::noteOn (2, key, (juce::uint8) 100));
        rig.render (48000 + 8192);
        // 56192 samples are rendered and the last 32768 kept, so about half a second of attack and
        // decay is left out.
        std::vector<float> tail (rig.left.end () - 32768, rig.left.end ());
        arguments.add (writeFloats ("pitch-" + juce::String (key) + ".f32", tail).getFullPathName ());
    }
    const auto lines = juce::StringArray::fromLines (runPython (pitchScript, arguments).trim ());
    ASSERT_EQ (lines.size (), (int) std::size (keys));
    for (int i = 0; i < lines.size (); ++i)
    {
        // Equal temperament from key 69 at 440 Hz: key 57 is an octave lower and gives 220 Hz.
        const double expected = 440.0 * std::pow (2.0, (keys[i] - 69) / 12.0);
        const double cents = 1200.0 * std::log2 (lines[i].getDoubleValue () / expected);
        EXPECT_LT (std::abs (cents), 1.0) << "key " << keys[i] << ": " << lines[i];
    }
}

TEST (SynthReference, NotesFollowTheirBend)
{
    SynthRig rig;
    rig.synth.setPitchBendRange (48);
    // A bend of 2048 / 8192 is a quarter of the range of 48, 12 semitones. It is sent before the
    // note, which then sounds key 57 at the 440 Hz of key 69.
    rig.send (juce::MidiMessage::pitchWheel (3, 8192 + 2048)); // +12 semitones
    rig.send (juce::MidiMessage::noteOn (3, 57, (juce::uint8) 100), 1);
    rig.render (48000 + 8192);
    std::vector<float> tail (rig.left.end () - 32768, rig.left.end ());
    const auto out = runPython (pitchScript, {"48000", writeFloats ("bend.f32", tail).getFullPathName ()}).trim ();
    EXPECT_LT (std::abs (1200.0 * std::log2 (out.getDoubleValue () / 440.0)), 1.0) << out;
}

TEST (SynthReference, SawsStayBandLimitedUpToAQuarterOfTheRateAndKey127KeepsTwoHarmonics)
{
    // Every rendered partial that is not a harmonic of the note below Nyquist is an alias. Above a
    // quarter of the rate the highest level still holds the second harmonic, which folds back to
    // rate - 2 f0 at half the fundamental; it is measured apart and nothing else may alias.
    const char* const aliasScript = R"(
import sys, numpy as np
rate = float(sys.argv[1])
for arg in sys.argv[2:]:
    path, f0 = arg.split('@'); f0 = float(f0)
    x = np.fromfile(path, dtype=np.float32).astype(np.float64)
    n = len(x)
    spectrum = np.abs(np.fft.rfft(x * np.kaiser(n, 38)))
    freqs = np.arange(len(spectrum)) * rate / n
    fundamental = spectrum[np.abs(freqs - f0) < 40].max()
    harmonics = np.arange(1, int(rate / 2 / f0) + 1) * f0
    near = np.zeros(len(spectrum), dtype=bool)
    for h in harmonics: near |= np.abs(freqs - h) < 40
    near |= freqs < 40
    folded = 0.0
    if 2 * f0 > rate / 2:
        at = np.abs(freqs - (rate - 2 * f0)) < 40
        folded = spectrum[at].max()
        near |= at
    worst = spectrum[~near].max() if (~near).any() else 0.0
    print(20 * np.log10(worst / fundamental + 1e-300), 20 * np.log10(folded / fundamental + 1e-300))
)";
    for (double rate : {44100.0, 48000.0})
    {
        juce::StringArray arguments{juce::String (rate)};
        std::vector<int> keys;
        for (int key = 60; key <= 127; key += 7)
            keys.push_back (key);
        // The highest key whose fundamental stays at or below a quarter of the rate: 124 at 44100
        // Hz and 126 at 48000 Hz. Key 127, about 12544 Hz, is above it at both.
        const int topBelowAQuarter = (int) std::floor (69.0 + 12.0 * std::log2 (rate / 4.0 / 440.0));
        keys.push_back (topBelowAQuarter);
        keys.push_back (127);
        for (int key : keys)
        {
            SynthRig rig (rate, 256);
            rig.synth.setWaveform (1, 0);
            // One unison voice keeps a single harmonic series; detuned copies would blur the peaks
            // that the script masks.
            rig.synth.setUnison (1, 0);
            rig.send (juce::MidiMessage::noteOn (2, key, (juce::uint8) 100));
            rig.render (65536 + 8192);
            std::vector<float> tail (rig.left.end () - 65536, rig.left.end ());
            const double f0 = 440.0 * std::pow (2.0, (key - 69) / 12.0);
            // The path and the fundamental travel as one argument joined by @, where the script
            // splits them. Rate and key are in the file name so that no render overwrites another
            // before the script runs.
            arguments.add (writeFloats ("alias-" + juce::String ((int) rate) + "-" + juce::String (key) + ".f32", tail)
                               .getFullPathName ()
                           + "@" + juce::String (f0, 6));
        }
        const auto lines = juce::StringArray::fromLines (runPython (aliasScript, arguments).trim ());
        ASSERT_EQ (lines.size (), (int) keys.size ());
        for (size_t i = 0; i < keys.size (); ++i)
        {
            // The first field is the strongest alias and the second the folded second harmonic,
            // both in dB relative to the fundamental.
            const auto fields = juce::StringArray::fromTokens (lines[(int) i], " ", "");
            ASSERT_EQ (fields.size (), 2) << lines[(int) i];
            EXPECT_LT (fields[0].getDoubleValue (), -90.0) << "key " << keys[i] << " at " << rate << " Hz";
            // For key 127 at 48000 Hz the second harmonic, 25088 Hz, folds to 48000 - 25088 =
            // 22912 Hz. A saw's second harmonic has half the amplitude of its first, and 20
            // log10(0.5) is -6.02 dB.
            if (keys[i] > topBelowAQuarter)
            {
                EXPECT_NEAR (fields[1].getDoubleValue (), -6.02, 0.5) << "key 127's second harmonic at " << rate;
            }
        }
    }
}
