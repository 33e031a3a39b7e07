/*
 * Checks that FeedbackWatch recognises the program's own output coming back at its input, and that
 * it reports nothing for silence or a short history. Noise made by sox is fed through as output
 * and, delayed, as input, and the resulting correlation is compared with one that numpy computes
 * separately from the same raw file. Both outside programs must be installed for the first test.
 * Within each block the input is noted first and endBlock then completes it with the output.
 */
#include "processor/FeedbackWatch.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quirkstave;

namespace
{
juce::String run (const juce::StringArray& args)
{
    juce::ChildProcess p;
    if (! p.start (args))
        return {};
    // Reading to the end first keeps the child from blocking on a full pipe before the wait.
    auto text = p.readAllProcessOutput ();
    p.waitForProcessToFinish (30000);
    return text;
}

/** Two seconds of sox's white noise at 48 kHz, as 32-bit floats. */
std::vector<float> soxNoise (const juce::File& raw)
{
    run ({"/usr/bin/sox", "-n", "-r", "48000", "-c", "1", "-t", "f32", raw.getFullPathName (), "synth", "2",
          "whitenoise", "vol", "0.5"});
    juce::MemoryBlock data;
    if (! raw.loadFileAsData (data))
        return {};
    // Whole division drops an incomplete float at the end of the file.
    std::vector<float> samples (data.getSize () / sizeof (float));
    std::memcpy (samples.data (), data.getData (), samples.size () * sizeof (float));
    return samples;
}

/** The output plays the noise; the input hears it delay samples later; blocks of 512. */
FeedbackWatch& fed (FeedbackWatch& watch, const std::vector<float>& noise, int delay)
{
    std::vector<float> heard (noise.size (), 0.0f);
    for (size_t i = (size_t) delay; i < noise.size (); ++i)
        heard[i] = noise[i - (size_t) delay];
    // A last partial block is left out: 96000 samples make 187 blocks, and the script cuts its
    // signals to the same length.
    for (size_t at = 0; at + 512 <= noise.size (); at += 512)
    {
        watch.noteInput (heard.data () + at, 512);
        watch.endBlock (noise.data () + at, 512);
    }
    return watch;
}

/** numpy's answer for the same signals: 16-sample means, the newest 4096 entries, the check's
    lags and terms. */
float numpyCorrelation (const juce::File& raw, int delay)
{
    // Entries run newest first, so a lag counts back into older output. Lags go from 0 to 900
    // entries in steps of 3, and 900 * 16 = 14400 samples is the longest delay covered. Only every
    // second of the 1024 input entries enters the sum, hence the factor 0.5 on the input energy.
    const auto script = juce::String (R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
d = int(sys.argv[2])
n = (len(x) // 512) * 512
x = x[:n]
y = np.concatenate([np.zeros(d), x[:n - d]]) if d > 0 else x.copy()
out = x.reshape(-1, 16).mean(axis=1)[::-1]
inp = y.reshape(-1, 16).mean(axis=1)[::-1]
ea = np.sum(inp[:1024] ** 2); eb = np.sum(out[:1024] ** 2)
best = 0.0
j = np.arange(0, 1024, 2)
for lag in range(0, 901, 3):
    b = out[j + lag]
    e = np.sum(b * b)
    if e > 1e-9:
        best = max(best, abs(np.sum(inp[j] * b) / np.sqrt(0.5 * ea * e)))
print(best)
)");
    // If Python cannot run, the empty text reads as 0, and the comparison fails for the delays
    // that should be found.
    return run ({"/usr/bin/python3", "-c", script, raw.getFullPathName (), juce::String (delay)})
        .trim ()
        .getFloatValue ();
}
} // namespace

TEST (FeedbackWatch, TheOwnOutputHeardWithADelayUpTo14400SamplesIsFoundAsNumpyFindsIt)
{
    const auto raw = juce::File::createTempFile (".f32");
    const auto noise = soxNoise (raw);
    ASSERT_GE (noise.size (), (size_t) 96000) << "sox made no noise";
    struct Case
    {
        int delay;
        bool found;
    };
    // The delays are multiples of 48 samples, one lag step of 3 entries, so each of the first four
    // falls exactly on a tested lag. 14448 would be lag 903, one step past the last.
    for (const auto& c : {Case{0, true}, Case{48, true}, Case{4800, true}, Case{14400, true}, Case{14448, false}})
    {
        FeedbackWatch watch;
        const float r = fed (watch, noise, c.delay).bestCorrelation ();
        EXPECT_EQ (r > 0.72f, c.found) << c.delay << " samples: r " << r;
        EXPECT_NEAR (r, numpyCorrelation (raw, c.delay), 1e-3) << c.delay;
    }
    raw.deleteFile ();
}

TEST (FeedbackWatch, SilenceOrTooLittleHistoryIsNeverAFeedbackLoop)
{
    std::vector<float> noise (96000), silence (96000, 0.0f);
    // A fixed seed gives the same noise on every run.
    juce::Random random (7);
    for (auto& s : noise)
        s = random.nextFloat () - 0.5f;
    FeedbackWatch quietInput;
    for (size_t at = 0; at + 512 <= noise.size (); at += 512)
    {
        quietInput.noteInput (silence.data () + at, 512);
        quietInput.endBlock (noise.data () + at, 512);
    }
    EXPECT_EQ (quietInput.bestCorrelation (), 0.0f) << "no input energy";
    FeedbackWatch quietOutput;
    fed (quietOutput, silence, 0);
    EXPECT_EQ (quietOutput.bestCorrelation (), 0.0f);
    FeedbackWatch young;
    // 16 * 1920 samples are exactly 60 blocks and give 1920 entries, short of entriesNeeded,
    // although input and output are identical.
    const std::vector<float> brief (noise.begin (), noise.begin () + 16 * 1920);
    fed (young, brief, 0);
    EXPECT_LT (young.entriesWritten (), FeedbackWatch::entriesNeeded);
    EXPECT_EQ (young.bestCorrelation (), 0.0f) << "too little history";
    FeedbackWatch unheard; // blocks without noted input count as silence
    for (size_t at = 0; at + 512 <= noise.size (); at += 512)
        unheard.endBlock (noise.data () + at, 512);
    EXPECT_EQ (unheard.bestCorrelation (), 0.0f);
}
